#include "QuellarRoomDSP.h"
#include "SignalTestSupport.h"

#include <gtest/gtest.h>


using namespace chaintest;

TEST (ReverbSection, OutputIsClippedEvenForAHugeSend)
{
    auto dsp = std::make_unique<QuellarRoomDSP>();
    dsp->prepare (specFor (48000.0));
    RoomSettings room;
    room.decay = 6.0f;
    dsp->setSettings (room);

    auto send = makeNoise (9600, 50.0f);
    for (int i = 0; i < 2400; ++i) // and a full-scale square burst
        for (int channel = 0; channel < 2; ++channel)
            send.setSample (channel, i, (i / 24) % 2 == 0 ? 50.0f : -50.0f);

    juce::AudioBuffer<float> wet (2, send.getNumSamples());
    dsp->process (send, wet, send.getNumSamples());

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto range = wet.findMinMax (channel, 0, wet.getNumSamples());
        EXPECT_GE (range.getStart(), -1.1f);
        EXPECT_LE (range.getEnd(), 1.1f);
        EXPECT_EQ (range.getEnd(), 1.1f) << "the clip is what holds it";
    }
}

namespace
{
/** The largest sample-to-sample step of either channel within [from, to). */
float largestStep (const juce::AudioBuffer<float>& audio, int from, int to)
{
    auto largest = 0.0f;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = juce::jmax (1, from); i < to; ++i)
            largest = juce::jmax (largest, std::abs (audio.getSample (channel, i) - audio.getSample (channel, i - 1)));
    return largest;
}

/** The reverb section fed `send` in blocks, the room size moving to `newSize` at `changeAt`. */
juce::AudioBuffer<float> renderRoom (const juce::AudioBuffer<float>& send, float size, float newSize, int changeAt)
{
    constexpr int blockSize = 512;
    auto dsp = std::make_unique<QuellarRoomDSP>();
    RoomSettings room;
    room.roomSize = size;
    dsp->setSettings (room);
    dsp->prepare (specFor (48000.0, 2, blockSize));

    juce::AudioBuffer<float> wet (2, send.getNumSamples());
    for (int start = 0; start < send.getNumSamples(); start += blockSize)
    {
        if (start == changeAt)
        {
            room.roomSize = newSize;
            dsp->setSettings (room);
        }
        const auto length = juce::jmin (blockSize, send.getNumSamples() - start);
        juce::AudioBuffer<float> in (const_cast<float* const*> (send.getArrayOfReadPointers()), 2, start, length);
        juce::AudioBuffer<float> out (wet.getArrayOfWritePointers(), 2, start, length);
        dsp->process (in, out, length);
    }
    return wet;
}
} // namespace

TEST (ReverbSection, ARoomSizeChangeStepsNoMoreThanTheSignalItself)
{
    // A low, steady tone: its reverb moves little from one sample to the next, so a cut shows.
    constexpr int change = 100 * 512, settled = change + 4800, end = change + 48000;
    const auto send = makeSine (110.0, 48000.0, end, 0.05f);

    for (const auto& [from, to] : { std::pair { 0.3f, 0.8f }, { 0.9f, 0.1f } })
    {
        const auto wet = renderRoom (send, from, to, change);

        // The signal's own steps: the old room's before the change, the new room's once it rings.
        const auto ownSteps = juce::jmax (largestStep (wet, change - 24000, change), largestStep (wet, settled, end));
        EXPECT_LE (largestStep (wet, change, settled), ownSteps) << from << " to " << to;
        EXPECT_GT (rms (wet.getReadPointer (0, settled), end - settled), 0.01) << "the new room sounds";
    }
}
