/*
 * Checks that choosing a room writes that room's row of values, leaves the other settings alone
 * and cuts the running tail. The choosers move the "verbAlgo" parameter as an editor or a host
 * would, and expectRow then compares the processor with expectedRows. A host-style choice is
 * compared after loadPendingRooms has run, an editor-style choice straight away. The tail helpers
 * need an order: ringTail prepares the processor and fills it with sound, and each later tailRms
 * call moves the tail on as it measures it.
 */
#include "ProcessorTestSupport.h"
#include "RoomPresets.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

using namespace chaintest;

namespace
{
// The 18 parameters a room writes, in the columns of the table below.
const char* const presetIds[] { "roomSize", "width", "decay", "diffusion", "preDelay", "modDepth", "modRate",
                                "dampingHiMult", "dampingLoMult", "dampingLoFreq", "dampingHiFreq", "inHiCut",
                                "inLoCut", "eqHiCut", "eqLoCut" };

// Written out independently of the code's table, so that a typo there shows up here.
const std::array<std::array<float, 15>, 21> expectedRows { {
    { 33, 65, 0.8f, 60, 20, 30, 0.15f, 0.6f, 0, 200, 3000, 18000, 40, 17000, 80 },
    { 45, 65, 1.2f, 65, 25, 35, 0.18f, 0.6f, 0, 200, 3000, 17500, 40, 16000, 80 },
    { 60, 65, 1.8f, 70, 30, 40, 0.2f, 0.6f, 0, 200, 3000, 17000, 40, 15000, 80 },
    { 30, 100, 0.7f, 75, 12, 40, 0.22f, 0.45f, 0, 160, 8000, 18000, 80, 16000, 120 },
    { 40, 100, 1.1f, 75, 15, 45, 0.25f, 0.45f, 0, 160, 8000, 17500, 80, 15000, 120 },
    { 52, 100, 1.75f, 75, 18, 50, 0.28f, 0.45f, 0, 160, 8000, 17000, 80, 14000, 120 },
    { 30, 30, 0.9f, 55, 8, 25, 0.12f, 0.8f, 0.5f, 80, 1500, 10000, 60, 6500, 150 },
    { 42, 30, 1.35f, 55, 10, 30, 0.15f, 0.8f, 0.5f, 80, 1500, 10000, 60, 6500, 150 },
    { 55, 30, 2, 55, 12, 35, 0.18f, 0.8f, 0.5f, 80, 1500, 10000, 60, 6500, 150 },
    { 45, 65, 1.3f, 70, 16, 40, 0.25f, 0.55f, 0.3f, 200, 4500, 17000, 80, 15500, 120 },
    { 57, 65, 1.85f, 70, 19, 45, 0.28f, 0.55f, 0.3f, 200, 4500, 16500, 80, 15000, 120 },
    { 70, 65, 2.6f, 70, 22, 50, 0.3f, 0.55f, 0.3f, 200, 4500, 16000, 80, 14500, 120 },
    { 45, 30, 1.4f, 60, 14, 45, 0.25f, 0.75f, 0.55f, 90, 1700, 9000, 60, 7000, 150 },
    { 58, 30, 2.05f, 60, 17, 50, 0.28f, 0.75f, 0.55f, 90, 1700, 9000, 60, 7000, 150 },
    { 70, 30, 2.8f, 60, 20, 55, 0.3f, 0.75f, 0.55f, 90, 1700, 9000, 60, 7000, 150 },
    { 40, 65, 1, 90, 10, 60, 0.3f, 0.55f, 0.25f, 250, 6000, 14000, 80, 10000, 120 },
    { 52, 65, 1.45f, 90, 12, 65, 0.33f, 0.55f, 0.25f, 250, 6000, 13500, 80, 9500, 120 },
    { 65, 65, 2, 90, 14, 70, 0.35f, 0.55f, 0.25f, 250, 6000, 13000, 80, 9000, 120 },
    { 25, 65, 0.6f, 70, 6, 35, 0.18f, 0.5f, 0.2f, 120, 6500, 14000, 100, 12000, 150 },
    { 35, 65, 0.9f, 70, 8, 40, 0.2f, 0.5f, 0.2f, 120, 6500, 14000, 100, 12000, 150 },
    { 45, 65, 1.2f, 70, 10, 45, 0.22f, 0.5f, 0.2f, 120, 6500, 14000, 100, 12000, 150 },
} };

// Every room is expected to put these at exactly 1, so they have no column in the table; with its
// 15 columns they make up the 18.
const char* const levelIds[] { "earlySend", "earlyLvl", "lateLvl" };
// The order matters: the room-by-room test pairs these ids by position with its own list of eight
// values.
const char* const untouchedIds[] { "mix", "inputGain", "outputGain", "colorAir", "colorWarmth",
                                   "focusStrength", "focusRecovery", "pageNum" };

float plain (QuellarRoomAudioProcessor& processor, const char* id)
{
    // This is the value in the parameter's own units, not its 0 to 1 form. The lookup gives a null
    // pointer for an unknown id, so ids must match the processor's exactly.
    return processor.parameters.getRawParameterValue (id)->load();
}

/** Chooses a room the way the editor's selector does: one gesture on the message thread. */
void chooseRoomInEditor (QuellarRoomAudioProcessor& processor, int index)
{
    auto* room = processor.parameters.getParameter ("verbAlgo");
    room->beginChangeGesture();
    // The setter takes 0 to 1, so the index is scaled by the last one: with 21 rooms, index 9 goes
    // in as 9 / 20 = 0.45.
    room->setValueNotifyingHost (room->convertTo0to1 ((float) index));
    room->endChangeGesture();
}

/** Chooses a room the way a host does: no gesture; the load follows on the message thread. */
void chooseRoomFromHost (QuellarRoomAudioProcessor& processor, int index)
{
    auto* room = processor.parameters.getParameter ("verbAlgo");
    room->setValueNotifyingHost (room->convertTo0to1 ((float) index));
}

void expectRow (QuellarRoomAudioProcessor& processor, int index)
{
    // The tolerance grows with the value: 18000 may be off by about 1.8, while an expected 0
    // allows just 0.00001. The index must lie within the table, 0 to 20.
    for (size_t column = 0; column < std::size (presetIds); ++column)
        EXPECT_NEAR (plain (processor, presetIds[column]), expectedRows[(size_t) index][column],
                     1.0e-4f * std::abs (expectedRows[(size_t) index][column]) + 1.0e-5f)
            << presetIds[column] << " of room " << index;
    for (auto* id : levelIds)
        EXPECT_EQ (plain (processor, id), 1.0f) << id << " of room " << index;
}

/** A tail ringing through a wet-only processor; returns its RMS over the next `seconds`. */
double tailRms (QuellarRoomAudioProcessor& processor, double seconds)
{
    // Processing is in place, so silence goes in and the tail comes out in the same buffer; 0.05 s
    // is 2400 frames. The channels are joined by power: levels of 0.3 and 0.4 give sqrt (0.5 *
    // (0.09 + 0.16)), about 0.354.
    juce::AudioBuffer<float> silence (2, (int) (seconds * 48000.0));
    silence.clear();
    processInBlocks (processor, silence, 512);
    return std::sqrt (0.5 * (std::pow (rms (silence.getReadPointer (0), silence.getNumSamples()), 2)
                             + std::pow (rms (silence.getReadPointer (1), silence.getNumSamples()), 2)));
}

/** The tail's level once a change has reached the audio thread (the first block after it
    still carries the reverb's output filters' last few milliseconds). */
double tailAfterAChange (QuellarRoomAudioProcessor& processor)
{
    // 0.02 s is 960 frames, which is past the end of the first 512-frame block.
    tailRms (processor, 0.02);
    return tailRms (processor, 0.05);
}

// Plays half a second of noise at the rate and block size that tailRms assumes; another rate here
// would make its seconds wrong.
void ringTail (QuellarRoomAudioProcessor& processor)
{
    setPlain (processor, "mix", 100.0f);
    processor.prepareToPlay (48000.0, 512);
    auto burst = makeNoise (24000, 0.5f);
    processInBlocks (processor, burst, 512);
    tailRms (processor, 0.3); // past the reflections, into the late tail
}
} // namespace

TEST (Presets, NamesAreTheRoomSelectorItems)
{
    QuellarRoomAudioProcessor processor;
    auto* room = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter ("verbAlgo"));
    // The loop below walks the table alone, so an extra item at the end of the selector would go
    // unseen without this size check.
    ASSERT_EQ (room->choices.size(), (int) quellar::RoomPresets.size());
    for (size_t i = 0; i < quellar::RoomPresets.size(); ++i)
        EXPECT_EQ (room->choices[(int) i], quellar::RoomPresets[i].name);
}

TEST (Presets, AFreshInstanceShowsClassicRoomM)
{
    // Nothing is chosen here, so the starting values themselves must equal row 1: a roomSize of
    // 45, a decay of 1.2 and so on.
    QuellarRoomAudioProcessor processor;
    EXPECT_EQ (plain (processor, "verbAlgo"), 1.0f);
    expectRow (processor, 1);
}

TEST (Presets, EachRoomSetsItsRowAndLeavesTheRestAlone)
{
    for (int index = 0; index < (int) expectedRows.size(); ++index)
    {
        SCOPED_TRACE (quellar::RoomPresets[(size_t) index].name);
        QuellarRoomAudioProcessor processor;

        // Values no room touches, away from their defaults.
        const float others[] { 35.0f, -7.0f, 4.5f, 20.0f, 30.0f, 60.0f, 500.0f, 1.0f };
        for (size_t i = 0; i < std::size (untouchedIds); ++i)
            setPlain (processor, untouchedIds[i], others[i]);

        // From another room first, so every index is a change.
        chooseRoomInEditor (processor, index == 0 ? 20 : 0);
        // No loadPendingRooms call follows, so the row must be in place by the time the gesture
        // has ended.
        chooseRoomInEditor (processor, index);

        EXPECT_EQ (plain (processor, "verbAlgo"), (float) index);
        expectRow (processor, index);
        for (size_t i = 0; i < std::size (untouchedIds); ++i)
            EXPECT_NEAR (plain (processor, untouchedIds[i]), others[i], 1.0e-3f) << untouchedIds[i];
    }
}

TEST (Presets, AHostsChoiceLoadsFromTheMessageLoop)
{
    QuellarRoomAudioProcessor processor;
    chooseRoomFromHost (processor, 6);
    // The selector shows the new room at once; its row is looked at after the pending load.
    EXPECT_EQ (plain (processor, "verbAlgo"), 6.0f);
    ASSERT_TRUE (loadPendingRooms (processor));
    expectRow (processor, 6);
}

TEST (Presets, AChoiceOnTheAudioThreadLoadsToo)
{
    QuellarRoomAudioProcessor processor;
    std::thread audio ([&] { chooseRoomFromHost (processor, 12); });
    // The join makes the choice complete before this thread runs the load.
    audio.join();
    ASSERT_TRUE (loadPendingRooms (processor));
    expectRow (processor, 12);
}

TEST (Presets, IndicesOutsideTheTableChangeNothingButStopTheTail)
{
    // One past the last row and one before the first. They go straight to loadPreset because the
    // selector can hold nothing outside its own items.
    for (int index : { 21, -1 })
    {
        SCOPED_TRACE (index);
        QuellarRoomAudioProcessor processor;
        ringTail (processor);

        std::map<juce::String, float> before;
        for (auto* p : processor.getParameters())
            before[dynamic_cast<juce::RangedAudioParameter*> (p)->getParameterID()] = p->getValue();

        // The reference level has to be taken before the call; -40 dB below it is a hundredth of
        // the amplitude.
        const auto ringing = tailRms (processor, 0.05);
        processor.loadPreset (index);
        const auto after = tailAfterAChange (processor);

        for (auto* p : processor.getParameters())
            EXPECT_EQ (p->getValue(), before[dynamic_cast<juce::RangedAudioParameter*> (p)->getParameterID()]);
        EXPECT_LT (toDb (after / ringing), -40.0);
    }
}

TEST (Presets, ANewRoomCutsTheRunningTailButTheSameRoomDoesNot)
{
    QuellarRoomAudioProcessor processor;
    ringTail (processor);

    const auto ringing = tailRms (processor, 0.05);
    chooseRoomInEditor (processor, 1); // already chosen: no change
    // The -6 dB limit leaves space for the tail's natural fall between two neighbouring 50 ms
    // windows.
    EXPECT_GT (toDb (tailRms (processor, 0.05) / ringing), -6.0);

    chooseRoomInEditor (processor, 9);
    EXPECT_LT (toDb (tailAfterAChange (processor) / ringing), -40.0);
}
