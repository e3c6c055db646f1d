#include "instructionset.hpp"

#include <cstdlib>
#include <cstring>

namespace fv3
{

namespace
{
bool cpuhasavx2() noexcept
{
#if FV3_AVX2_BUILD
    // also checks that the system saves the wide registers
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
#else
    return false;
#endif
}

const bool avx2runs = cpuhasavx2();

instructionset choose() noexcept
{
    const char* const requested = std::getenv ("QUELLAR_INSTRUCTION_SET");

    if (requested != nullptr && std::strcmp (requested, "baseline") == 0)
        return instructionset::baseline;

    return avx2runs ? instructionset::avx2 : instructionset::baseline;
}

// at load, so that no audio thread waits on a first-use guard
const instructionset chosen = choose();
} // namespace

instructionset defaultinstructionset() noexcept
{
    return chosen;
}

bool canrun (instructionset set) noexcept
{
    return set == instructionset::baseline || avx2runs;
}

} // namespace fv3
