#pragma once

namespace fv3
{

/** The builds of the engine's hot loops. Each gives the same output bits: the wider one only
    lets the compiler use three-operand and wider vector forms of the same operations (no fused
    multiply-add), chosen at run time so that the library still loads on any x86-64 CPU. */
enum class instructionset
{
    baseline,
    avx2
};

/** The widest set this CPU and build can run, unless the environment variable
    QUELLAR_INSTRUCTION_SET names another they can run ("baseline" or "avx2"): a switch for tests
    and comparisons. Worked out once, when the library loads. */
instructionset defaultinstructionset() noexcept;

/** Whether this CPU and build can run `set`. */
bool canrun (instructionset set) noexcept;

} // namespace fv3

// What marks a second build of a hot loop for AVX2: the attribute compiles the function for AVX2
// and inlines every call it makes, so the loops it reaches are built for AVX2 inside it, while
// any copy of them compiled on its own stays baseline.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define FV3_AVX2_BUILD 1
#define FV3_AVX2_FUNCTION __attribute__ ((target ("avx2"), flatten))
#else
#define FV3_AVX2_BUILD 0
#endif

namespace fv3
{

#if FV3_AVX2_BUILD
/** work() built for AVX2, everything it calls inlined into it. */
template <typename Work>
FV3_AVX2_FUNCTION void runbuiltforavx2 (Work&& work)
{
    work();
}
#endif

/** work() in the build for `set` (one that canrun). Only the AVX2 entry is built for AVX2: what
    it calls is inlined into it and built for AVX2 there, while any copy compiled on its own keeps
    the baseline build, so no AVX2 code can run where the baseline was chosen. */
template <typename Work>
void runbuiltfor (instructionset set, Work&& work)
{
#if FV3_AVX2_BUILD
    if (set == instructionset::avx2)
    {
        runbuiltforavx2 (work);
        return;
    }
#else
    (void) set;
#endif
    work();
}

} // namespace fv3
