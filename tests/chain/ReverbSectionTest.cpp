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

