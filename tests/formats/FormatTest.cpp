// One table of host-level cases, run through every format's host: identity, parameters, state,
// latency and tail, and the audio, which must be the processor's own bit for bit.
#include "FormatHost.h"
#include "MessageLoop.h"
#include "Parameters.h"
#include "RoomPresets.h"
#include "SameBitsCases.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

using namespace quellar::test;

namespace
{
const auto allFormats = testing::Values (Format::vst3, Format::lv2, Format::clap);

std::string nameOf (const testing::TestParamInfo<Format>& row) { return formatName (row.param); }

class FormatTest : public testing::TestWithParam<Format>
{
protected:
    void SetUp() override { host = open(); }

    std::unique_ptr<FormatHost> open()
    {
        std::string error;
        auto opened = openFormat (GetParam(), error);
        EXPECT_NE (opened, nullptr) << error;
        return opened;
    }

    std::unique_ptr<FormatHost> host;
};

/** Runs the plug-in's main-thread work until `done()`, with a generous deadline. */
template <typename Predicate>
bool runMainThreadUntil (FormatHost& host, Predicate&& done)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    while (! done() && std::chrono::steady_clock::now() < giveUp)
        host.runMainThread();
    return done();
}

float normalisedDefault (const quellar::ParameterSpec& spec)
{
    return (spec.defaultValue - spec.minimum) / (spec.maximum - spec.minimum);
}

/** Chooses a room as a host does and waits until the plug-in has loaded its row. */
bool chooseRoom (FormatHost& host, int room)
{
    const auto& roomSpec = quellar::parameterTable[0];
    host.setNormalised (0, (float) room / roomSpec.maximum);
    const auto& decaySpec = quellar::parameterSpec (quellar::ParamID::decay);
    const auto decayIndex = (int) (&decaySpec - quellar::parameterTable.data());
    const auto expected = (quellar::RoomPresets[(size_t) room].decay - decaySpec.minimum) / (decaySpec.maximum - decaySpec.minimum);
    return runMainThreadUntil (host, [&] { return std::abs (host.normalisedValue (decayIndex) - expected) < 1.0e-4f; });
}
} // namespace

TEST_P (FormatTest, NamesTheProductItsMakerAndVersion)
{
    ASSERT_NE (host, nullptr);
    EXPECT_EQ (host->name(), "Quellar Room Reverb Free Demo");
    EXPECT_EQ (host->vendor(), "Brenvale");
    EXPECT_EQ (host->version(), "1.3.0");
}

TEST_P (FormatTest, ShowsTheTwentySevenParametersWithTheirNamesAndDefaults)
{
    ASSERT_NE (host, nullptr);
    const auto hosted = host->parameters();
    ASSERT_EQ (hosted.size(), quellar::parameterTable.size());
    for (size_t i = 0; i < hosted.size(); ++i)
    {
        const auto& spec = quellar::parameterTable[i];
        EXPECT_EQ (hosted[i].name, spec.name) << i;
        EXPECT_NEAR (hosted[i].defaultNormalised, normalisedDefault (spec), 1.0e-6f) << spec.id;
    }
}

TEST_P (FormatTest, ReportsNoLatency)
{
    ASSERT_NE (host, nullptr);
    host->prepare (48000.0, 512);
    EXPECT_EQ (host->latencySamples(), 0);
}

TEST_P (FormatTest, AStateComesBackInAnotherInstanceByteForByte)
{
    ASSERT_NE (host, nullptr);
    ASSERT_TRUE (chooseRoom (*host, 14));
    host->setNormalised (24, 0.25f); // mix
    host->setNormalised (4, 0.75f);  // decay
    host->prepare (48000.0, 512);
    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    host->process (block); // the values reach the plug-in
    const auto saved = host->saveState();
    ASSERT_FALSE (saved.empty());

    auto other = open();
    ASSERT_NE (other, nullptr);
    other->loadState (saved);
    EXPECT_EQ (other->saveState(), saved);
    for (size_t i = 0; i < quellar::parameterTable.size(); ++i)
        EXPECT_EQ (other->normalisedValue ((int) i), host->normalisedValue ((int) i)) << quellar::parameterTable[i].id;
}

INSTANTIATE_TEST_SUITE_P (Formats, FormatTest, allFormats, nameOf);

//==============================================================================
class SameBitsTest : public testing::TestWithParam<std::tuple<Format, size_t>>
{
};

namespace
{
/** The processor's own output for case `index`, rendered in-process by the reference renderer. */
juce::AudioBuffer<float> referenceOutput (size_t index)
{
    const auto file = juce::File::createTempFile (".f32");
    juce::ChildProcess renderer;
    juce::StringArray command { QUELLAR_REFERENCE_RENDER, juce::String ((int) index), file.getFullPathName() };
    juce::AudioBuffer<float> output;
    if (renderer.start (command) && renderer.waitForProcessToFinish (120000) && renderer.getExitCode() == 0)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        const auto length = (int) (bytes.getSize() / sizeof (float) / 2);
        output.setSize (2, length);
        for (int channel = 0; channel < 2; ++channel)
            std::memcpy (output.getWritePointer (channel), static_cast<const float*> (bytes.getData()) + channel * length,
                         (size_t) length * sizeof (float));
    }
    file.deleteFile();
    return output;
}

juce::AudioBuffer<float> hostedOutput (FormatHost& host, const SameBitsCase& row)
{
    auto audio = sameBitsInput();
    if (! chooseRoom (host, row.room))
        return {};
    host.prepare (row.sampleRate, sameBitsBlockSize);
    for (int block = 0; block < sameBitsBlocks; ++block)
    {
        for (const auto& move : row.moves)
            if (move.block == block)
                host.setNormalised (move.parameterIndex, move.normalised);
        juce::AudioBuffer<float> slice (audio.getArrayOfWritePointers(), 2, block * sameBitsBlockSize, sameBitsBlockSize);
        host.process (slice);
    }
    host.release();
    return audio;
}
} // namespace

TEST_P (SameBitsTest, TheOutputIsTheProcessorsOwnBitForBit)
{
    const auto [format, index] = GetParam();
    const auto& row = sameBitsCases()[index];
    std::string error;
    auto host = openFormat (format, error);
    ASSERT_NE (host, nullptr) << error;

    const auto expected = referenceOutput (index);
    ASSERT_EQ (expected.getNumSamples(), sameBitsBlockSize * sameBitsBlocks) << "the reference renderer failed";
    const auto actual = hostedOutput (*host, row);
    ASSERT_EQ (actual.getNumSamples(), expected.getNumSamples()) << "the room did not load";

    int differing = 0, first = -1;
    float largest = 0.0f;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < expected.getNumSamples(); ++i)
        {
            const auto a = actual.getSample (channel, i), e = expected.getSample (channel, i);
            if (std::memcmp (&a, &e, sizeof (float)) != 0)
            {
                ++differing;
                first = first < 0 ? i : std::min (first, i);
                largest = std::max (largest, std::abs (a - e));
            }
        }
    EXPECT_EQ (differing, 0) << "first at sample " << first << ", largest difference " << largest << " ("
                             << juce::Decibels::gainToDecibels (largest, -400.0f) << " dB)";
}

INSTANTIATE_TEST_SUITE_P (Formats, SameBitsTest,
                          testing::Combine (allFormats, testing::Range<size_t> (0, sameBitsCases().size())),
                          [] (const testing::TestParamInfo<std::tuple<Format, size_t>>& row)
                          {
                              return std::string (formatName (std::get<0> (row.param))) + "_"
                                     + sameBitsCases()[std::get<1> (row.param)].name;
                          });
