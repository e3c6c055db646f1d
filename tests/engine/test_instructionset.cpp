// Which build of the hot loops a reverb runs, and the switch tests use to force one.
#include <fv3/earlyref.hpp>
#include <fv3/instructionset.hpp>
#include <fv3/progenitor2.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

TEST (InstructionSets, ReverbsRunTheWidestBuildTheCpuRunsUnlessTheEnvironmentAsksForTheBaseline)
{
    // CTest runs this once more with QUELLAR_INSTRUCTION_SET=baseline
    const char* const requested = std::getenv ("QUELLAR_INSTRUCTION_SET");
    // getenv gives null when the variable is unset, so the pointer is tested before strcmp reads
    // it. Any text other than exactly "baseline" leaves the choice to the CPU.
    const bool baselineAsked = requested != nullptr && std::strcmp (requested, "baseline") == 0;
    const auto expected = !baselineAsked && fv3::canrun (fv3::instructionset::avx2) ? fv3::instructionset::avx2
                                                                                    : fv3::instructionset::baseline;

    EXPECT_EQ (fv3::defaultinstructionset(), expected);
    // Fresh objects are asked, so this is the build a reverb starts with before setinstructionset
    // is called.
    EXPECT_EQ (fv3::progenitor2_f().getinstructionset(), expected);
    EXPECT_EQ (fv3::earlyref_f().getinstructionset(), expected);
}

TEST (InstructionSets, AReverbAskedForABuildTheCpuCannotRunRunsTheBaseline)
{
    fv3::progenitor2_f reverb;
    for (const auto set : {fv3::instructionset::baseline, fv3::instructionset::avx2})
    {
        const auto used = reverb.setinstructionset (set);
        // The return value names the build now in use, not the one asked for: without AVX2 the
        // second pass expects baseline.
        EXPECT_EQ (used, fv3::canrun (set) ? set : fv3::instructionset::baseline);
        EXPECT_EQ (reverb.getinstructionset(), used);
    }
}
