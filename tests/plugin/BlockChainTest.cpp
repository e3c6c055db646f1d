#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace chaintest;

namespace
{
struct Setting
{
    const char* id;
    float value;
};

/** Every stage doing something audible: cuts in, colour on, focus on, half wet. */
const std::initializer_list<Setting> busyChain {
    { "inLoCut", 80.0f },       { "inHiCut", 12000.0f },  { "eqLoCut", 150.0f },      { "eqHiCut", 9000.0f },
    { "colorAir", 60.0f },      { "colorWarmth", 40.0f }, { "focusStrength", 40.0f }, { "preDelay", 20.0f },
    { "modDepth", 60.0f },      { "decay", 0.3f },        { "mix", 50.0f },
};

/** A fresh processor with `settings`, prepared, and the late reverb's noise source seeded so
    that two runs of the same audio produce the same reverb. */
std::unique_ptr<QuellarRoomAudioProcessor> makeChain (std::initializer_list<Setting> settings, double rate = 48000.0,
                                                      int preparedBlockSize = 512)
{
    auto processor = std::make_unique<QuellarRoomAudioProcessor>();
    for (const auto& setting : settings)
        setPlain (*processor, setting.id, setting.value);
    processor->prepareToPlay (rate, preparedBlockSize);
    return processor;
}

/** One second of noise in blocks of 32: long enough, in enough blocks and chunks, for every
    glide of the chain (cuts, levels, air boost, modulation rate, cross-feed) to be over. */
void settle (QuellarRoomAudioProcessor& processor)
{
    auto audio = makeNoise (48000, 0.3f, 2, 99);
    processInBlocks (processor, audio, 32);
}
} // namespace

TEST (BlockChain, MixAtZeroIsTheInputTimesBothGainsBitForBit)
{
    auto chain = makeChain ({ { "mix", 0.0f }, { "inputGain", -6.0f }, { "outputGain", 3.0f }, { "colorWarmth", 50.0f } });
    const auto input = makeNoise (4800, 0.7f);
    auto output = input;
    processInBlocks (*chain, output, 512);

    const auto inputGain = juce::Decibels::decibelsToGain (-6.0f);
    const auto outputGain = juce::Decibels::decibelsToGain (3.0f);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (channel, i), input.getSample (channel, i) * inputGain * outputGain)
                << "channel " << channel << ", sample " << i;
}

TEST (BlockChain, MixIsALinearCrossFadeAndFullMixIsTheWetSignalAlone)
{
    const auto input = makeNoise (12000, 0.5f);
    const auto run = [&] (float mix, float outputGainDb)
    {
        auto chain = makeChain ({ { "mix", mix }, { "outputGain", outputGainDb }, { "colorWarmth", 30.0f },
                                  { "focusStrength", 30.0f } });
        auto output = input;
        processInBlocks (*chain, output, 512);
        return output;
    };

    const auto dry = run (0.0f, 0.0f), half = run (50.0f, 0.0f), wet = run (100.0f, 0.0f);
    auto wetFromHalf = half;
    wetFromHalf.applyGain (2.0f);
    for (int channel = 0; channel < 2; ++channel)
        wetFromHalf.addFrom (channel, 0, dry, channel, 0, dry.getNumSamples(), -1.0f);

    EXPECT_LT (maxAbsDifference (wetFromHalf, wet), 1.0e-6f);
    EXPECT_GT (rms (wet.getReadPointer (0), wet.getNumSamples()), 0.01); // the reverb is really there
    EXPECT_GT (maxAbsDifference (wet, input), 0.1f);

    // The output gain scales the wet signal as well as the dry one.
    auto quieterWet = wet;
    quieterWet.applyGain (juce::Decibels::decibelsToGain (-6.0f));
    EXPECT_LT (maxAbsDifference (run (100.0f, -6.0f), quieterWet), 1.0e-6f);
}

TEST (BlockChain, MonoInputFeedsTheReverbWhileTheRightDryPathStaysSilent)
{
    const auto run = [] (float mix)
    {
        auto chain = std::make_unique<QuellarRoomAudioProcessor>();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::mono());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        EXPECT_TRUE (chain->setBusesLayout (layout));
        setPlain (*chain, "mix", mix);
        chain->prepareToPlay (48000.0, 512);

        // A burst on the left, then silence; the host leaves rubbish on the unused right channel.
        auto buffer = makeNoise (24000, 0.5f);
        buffer.clear (0, 4800, 24000 - 4800);
        processInBlocks (*chain, buffer, 512);
        return buffer;
    };

    const auto dry = run (0.0f);
    EXPECT_EQ (dry.getMagnitude (1, 0, dry.getNumSamples()), 0.0f);

    const auto wet = run (100.0f);
    EXPECT_GT (rms (wet.getReadPointer (1), 4800), 0.01);
    EXPECT_GT (rms (wet.getReadPointer (1, 9600), 4800), 1.0e-4) << "the right channel carries the tail";
}

TEST (BlockChain, SettledOutputDoesNotDependOnTheHostBlockSize)
{
    // A burst and its whole tail: a short decay lets the tail fade far down within the second,
    // where a stage that acts on block boundaries (such as flushing small filter states at the
    // end of each block) would make the output depend on where the host splits it.
    auto input = makeNoise (48000, 0.5f, 2, 5);
    for (int channel = 0; channel < 2; ++channel)
        input.clear (channel, 12000, 36000);

    const auto run = [&] (std::initializer_list<int> blockSizes)
    {
        auto chain = makeChain (busyChain, 48000.0, 4096);
        settle (*chain);
        auto output = input;
        processInBlocks (*chain, output, blockSizes);
        return output;
    };

    const auto reference = run ({ 4096 });
    ASSERT_GT (rms (reference.getReadPointer (0), 12000), 0.01);

    for (auto blockSize : { 1, 64, 509 })
    {
        SCOPED_TRACE ("blocks of " + std::to_string (blockSize));
        EXPECT_EQ (maxAbsDifference (run ({ blockSize }), reference), 0.0f);
    }

    // One block of 2500 is worked through in reverb chunks of 1024, 1024 and 452.
    SCOPED_TRACE ("2500 against 1024 + 1024 + 452");
    EXPECT_EQ (maxAbsDifference (run ({ 2500 }), run ({ 1024, 1024, 452, 2500 })), 0.0f);
}

TEST (BlockChain, BlockLongerThanPreparedIsProcessedCompletely)
{
    // Prepared for 256 samples, then handed 1000 at once: with warmth on, every sample must come
    // out processed, the same as the audio split into blocks the processor was prepared for.
    const std::initializer_list<Setting> settings { { "colorWarmth", 70.0f }, { "mix", 100.0f } };
    const auto input = makeNoise (1000, 0.5f, 2, 11);
    const auto run = [&] (int blockSize)
    {
        auto chain = makeChain (settings, 48000.0, 256);
        settle (*chain);
        auto output = input;
        processInBlocks (*chain, output, blockSize);
        return output;
    };

    const auto once = run (1000);
    EXPECT_TRUE (allFiniteAndWithin (once, 2.0f));
    for (int start = 0; start < 1000; start += 100)
        EXPECT_GT (rms (once.getReadPointer (0, start), 100), 0.01) << "samples " << start << "..";

    EXPECT_EQ (maxAbsDifference (once, run (250)), 0.0f);
}

//==============================================================================
namespace
{
class RateAndBlockSizeTest : public testing::TestWithParam<std::tuple<double, int>>
{
};
} // namespace

TEST_P (RateAndBlockSizeTest, OutputIsFiniteAndBounded)
{
    const auto [rate, blockSize] = GetParam();

    // Top settings of the frequency ranges: at the low rates they lie above half the rate.
    auto chain = makeChain ({ { "inHiCut", 20000.0f }, { "eqHiCut", 20000.0f }, { "dampingHiFreq", 20000.0f },
                              { "dampingLoFreq", 1000.0f }, { "colorAir", 100.0f }, { "colorWarmth", 100.0f },
                              { "focusStrength", 50.0f }, { "mix", 50.0f } },
                            rate, blockSize);

    auto audio = makeNoise (juce::jlimit (2048, 24000, (int) (0.2 * rate)), 0.5f);
    if (blockSize == 0)
    {
        // Announced as 0, then real blocks arrive after some empty ones.
        juce::AudioBuffer<float> empty (2, 0);
        juce::MidiBuffer midi;
        chain->processBlock (empty, midi);
        processInBlocks (*chain, audio, 300);
    }
    else
    {
        processInBlocks (*chain, audio, blockSize);
    }

    EXPECT_TRUE (allFiniteAndWithin (audio, 10.0f));
}

INSTANTIATE_TEST_SUITE_P (Hosts, RateAndBlockSizeTest,
                          testing::Combine (testing::Values (22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 1234.5678,
                                                             8000.0, 384000.0, 1234567.8),
                                            testing::Values (0, 1, 17, 512, 8192)),
                          [] (const auto& paramInfo)
                          {
                              const auto rate = juce::String (std::get<0> (paramInfo.param), 1).replaceCharacter ('.', '_');
                              return ("rate" + rate + "_block" + juce::String (std::get<1> (paramInfo.param))).toStdString();
                          });

//==============================================================================
TEST (BlockChain, NonFiniteInputDoesNotPoisonTheChain)
{
    auto chain = makeChain ({ { "mix", 50.0f }, { "colorWarmth", 30.0f }, { "focusStrength", 50.0f } });
    auto audio = makeNoise (4 * 512, 0.5f);
    const auto bad = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity() };
    int i = 512 + 10;
    for (auto value : bad)
    {
        audio.setSample (0, i, value);
        audio.setSample (1, i + 100, value);
        i += 37;
    }

    processInBlocks (*chain, audio, 512);

    juce::AudioBuffer<float> badBlock (audio.getArrayOfWritePointers(), 2, 512, 512);
    EXPECT_TRUE (allFiniteAndWithin (badBlock, 10.0f));
    juce::AudioBuffer<float> nextBlocks (audio.getArrayOfWritePointers(), 2, 1024, 1024);
    EXPECT_TRUE (allFiniteAndWithin (nextBlocks, 10.0f));
    EXPECT_GT (rms (nextBlocks.getReadPointer (0), 1024), 0.05);
    EXPECT_GT (rms (nextBlocks.getReadPointer (1), 1024), 0.05);
}

TEST (BlockChain, ProcessingBeforePreparationPassesAudioThrough)
{
    QuellarRoomAudioProcessor processor;
    const auto input = makeNoise (700, 0.5f);
    auto audio = input;
    processInBlocks (processor, audio, 700);
    EXPECT_EQ (maxAbsDifference (audio, input), 0.0f);
}
