// Two bounces of the same session are the same bits: in a second instance, and while another
// instance processes on another thread.
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace chaintest;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;

/** Every stage busy, and the glides running from the start. */
void configure (QuellarRoomAudioProcessor& processor)
{
    for (const auto& [id, value] : { std::pair { "inLoCut", 120.0f }, { "eqHiCut", 7000.0f }, { "colorAir", 70.0f },
                                     { "colorWarmth", 60.0f }, { "focusStrength", 40.0f }, { "modRate", 3.0f },
                                     { "width", 30.0f }, { "mix", 60.0f } })
        setPlain (processor, id, value);
}

juce::AudioBuffer<float> bounce (QuellarRoomAudioProcessor& processor)
{
    auto audio = makeNoise ((int) rate / 2, 0.4f, 2, 21);
    processInBlocks (processor, audio, blockSize);
    return audio;
}
} // namespace

TEST (RepeatableRender, ASecondInstanceGivesTheSameBounce)
{
    QuellarRoomAudioProcessor processor;
    configure (processor);
    processor.prepareToPlay (rate, blockSize);
    const auto first = bounce (processor);

    QuellarRoomAudioProcessor fresh;
    configure (fresh);
    fresh.prepareToPlay (rate, blockSize);
    EXPECT_EQ (firstDifferentFrame (bounce (fresh), first), -1) << "a second instance";
}

TEST (RepeatableRender, TwoInstancesOnTwoThreadsEachGiveWhatTheyGiveAlone)
{
    const auto alone = [] (bool configured)
    {
        QuellarRoomAudioProcessor processor;
        if (configured)
            configure (processor);
        processor.prepareToPlay (rate, blockSize);
        return bounce (processor);
    };
    const auto expectedBusy = alone (true), expectedPlain = alone (false);

    juce::AudioBuffer<float> busy, plain;
    std::thread one ([&] { busy = alone (true); });
    std::thread two ([&] { plain = alone (false); });
    one.join();
    two.join();

    EXPECT_EQ (firstDifferentFrame (busy, expectedBusy), -1);
    EXPECT_EQ (firstDifferentFrame (plain, expectedPlain), -1);
}

TEST (RepeatableRender, AResetOrANewPrepareGivesTheFirstBounceAgain)
{
    // How much ran before the restart must not matter: a single sample, part of a glide, a tail.
    const std::pair<const char*, std::function<void (QuellarRoomAudioProcessor&)>> restarts[] {
        { "reset", [] (QuellarRoomAudioProcessor& p) { p.reset(); } },
        { "prepareToPlay", [] (QuellarRoomAudioProcessor& p) { p.prepareToPlay (rate, blockSize); } },
        { "releaseResources and prepareToPlay", [] (QuellarRoomAudioProcessor& p)
          {
              p.releaseResources();
              p.prepareToPlay (rate, blockSize);
          } },
    };

    QuellarRoomAudioProcessor processor;
    configure (processor);
    processor.prepareToPlay (rate, blockSize);
    const auto first = bounce (processor);

    for (const auto& [name, restart] : restarts)
        for (const auto ranBefore : { 1, 100, (int) rate }) // a second: past a rebuild of the noise table
        {
            auto before = makeNoise (ranBefore, 0.4f, 2, 5);
            processInBlocks (processor, before, blockSize);
            restart (processor);
            EXPECT_EQ (firstDifferentFrame (bounce (processor), first), -1) << name << " after " << ranBefore << " samples";
        }
}
