// Renders one of the same-bits cases through the processor in-process, as the formats' reference:
//   quellar_reference_render CASE-INDEX OUTPUT-FILE
// writes the output's left then right channel as raw 32-bit floats.
#include "ProcessorTestSupport.h"
#include "SameBitsCases.h"

#include <cstdio>
#include <cstdlib>

using namespace quellar::test;
using chaintest::loadPendingRooms;

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: quellar_reference_render CASE-INDEX OUTPUT-FILE\n");
        return 2;
    }
    const auto index = (size_t) std::atoi (argv[1]);
    if (index >= sameBitsCases().size())
        return 2;
    const auto& row = sameBitsCases()[index];

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    QuellarRoomAudioProcessor processor;

    // The room as a host chooses it: the plug-in loads it from its message thread.
    auto* room = processor.parameters.getParameter ("verbAlgo");
    room->setValueNotifyingHost (room->convertTo0to1 ((float) row.room));
    if (! loadPendingRooms (processor))
        return 1;

    processor.prepareToPlay (row.sampleRate, sameBitsBlockSize);
    auto& parameters = processor.getParameters();
    auto audio = sameBitsInput();
    juce::MidiBuffer midi;
    for (int block = 0; block < sameBitsBlocks; ++block)
    {
        for (const auto& move : row.moves)
            if (move.block == block)
                parameters[move.parameterIndex]->setValueNotifyingHost (move.normalised);

        juce::AudioBuffer<float> slice (audio.getArrayOfWritePointers(), 2, block * sameBitsBlockSize, sameBitsBlockSize);
        processor.processBlock (slice, midi);
    }

    auto* file = std::fopen (argv[2], "wb");
    if (file == nullptr)
        return 1;
    for (int channel = 0; channel < 2; ++channel)
        std::fwrite (audio.getReadPointer (channel), sizeof (float), (size_t) audio.getNumSamples(), file);
    return std::fclose (file) == 0 ? 0 : 1;
}
