// Plays a host's session, read from the fuzzer's bytes, on the built bundle loaded as a DAW loads
// it: preparations at 8 to 384 kHz, blocks of 0 to 8192 samples holding noise, silence, huge, NaN,
// infinite or subnormal samples, any parameter at any normalised value, room choices, saved and
// restored states, resets. After every action a block must come out finite and within the
// loudest output the processor can give, and a restored state must read back byte for byte.
//
// Each session plays on an instance of its own, prepared at 48 kHz for blocks of 512 first, as a
// host's new track would: nothing one session leaves behind (a pending edit, a room still to
// load) reaches the next, so every finding replays on its own.
#include "BundlePath.h"
#include "Parameters.h"
#include "RoomPresets.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

// libFuzzer's entry points, as its own header declares them.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace
{
constexpr int largestBlockSize = 8192;
constexpr int checkBlockSize = 64;
constexpr int lowestRate = 8000, highestRate = 384000;
constexpr int numRooms = (int) quellar::parameterTable.front().maximum + 1;
constexpr int roomLoadTimeoutMilliseconds = 5000;

juce::ScopedJuceInitialiser_GUI* juceInitialiser = nullptr;
juce::VST3PluginFormat* format = nullptr;
juce::PluginDescription* description = nullptr;
// Held for the whole run, so that the module stays loaded between sessions.
juce::AudioPluginInstance* moduleKeeper = nullptr;
juce::AudioBuffer<float>* buffer = nullptr;

[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "session fuzzer: %s\n", what);
    std::abort();
}

enum class Action
{
    prepare,
    process,
    setParameter,
    chooseRoom,
    saveAndRestore,
    reset,
    kMaxValue = reset // the name FuzzedDataProvider reads
};

enum class Samples
{
    noise,
    silence,
    huge,
    notANumber,
    infinite,
    subnormal,
    noiseWithOddOnes,
    kMaxValue = noiseWithOddOnes
};

std::unique_ptr<juce::AudioPluginInstance> newInstance()
{
    juce::String error;
    return format->createInstanceFromDescription (*description, 48000.0, 512, error);
}

/** One session: the host's calls in the order the bytes give them. */
class Session
{
public:
    explicit Session (FuzzedDataProvider& bytesToUse) : bytes (bytesToUse)
    {
        if (plugin == nullptr)
            fail ("the bundle does not load");
    }

    void play()
    {
        prepare (48000.0, 512);

        while (bytes.remaining_bytes() > 0)
        {
            switch (bytes.ConsumeEnum<Action>())
            {
                case Action::prepare:
                    prepare ((double) bytes.ConsumeIntegralInRange (lowestRate, highestRate),
                             bytes.ConsumeIntegralInRange (1, largestBlockSize));
                    break;
                case Action::process:
                    process (bytes.ConsumeIntegralInRange (0, maximumBlockSize), bytes.ConsumeEnum<Samples>());
                    continue; // checked as it comes out
                case Action::setParameter:   setParameter(); break;
                case Action::chooseRoom:     chooseRoom (anyNormalisedValue()); break;
                case Action::saveAndRestore: saveAndRestore(); break;
                case Action::reset:          plugin->reset(); break;
            }
            process (juce::jmin (checkBlockSize, maximumBlockSize), Samples::noise);
        }
    }

private:
    void prepare (double sampleRate, int blockSize)
    {
        plugin->releaseResources();
        plugin->prepareToPlay (sampleRate, blockSize);
        maximumBlockSize = blockSize;
    }

    void process (int numSamples, Samples kind)
    {
        juce::AudioBuffer<float> block (buffer->getArrayOfWritePointers(), 2, numSamples);
        fill (block, kind);
        const juce::AudioBuffer<float> input (block);
        juce::MidiBuffer midi;
        plugin->processBlock (block, midi);

        // The host's bypass passes the block through as it came, whatever it holds.
        if (const auto* bypass = plugin->getBypassParameter(); bypass != nullptr && bypass->getValue() >= 0.5f)
        {
            for (int channel = 0; channel < 2; ++channel)
                if (std::memcmp (block.getReadPointer (channel), input.getReadPointer (channel), sizeof (float) * (size_t) numSamples) != 0)
                    fail ("a bypassed block does not come out as it went in");
            return;
        }

        static const auto bound = quellar::loudestPossibleOutput();
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < numSamples; ++i)
                if (! (std::abs (block.getSample (channel, i)) <= bound)) // NaN fails this too
                    fail ("an output sample is not finite or beyond the loudest possible output");
    }

    void fill (juce::AudioBuffer<float>& block, Samples kind)
    {
        const auto oddEvery = kind == Samples::noiseWithOddOnes ? bytes.ConsumeIntegralInRange (1, 512) : 0;
        const auto odd = bytes.ConsumeEnum<Samples>();

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                const auto which = oddEvery > 0 && i % oddEvery == 0 ? odd : kind;
                block.setSample (channel, i, sample (which, i));
            }
    }

    float sample (Samples kind, int index)
    {
        const auto sign = (index & 1) != 0 ? -1.0f : 1.0f;
        switch (kind)
        {
            case Samples::silence:    return 0.0f;
            case Samples::huge:       return sign * ((index & 2) != 0 ? std::numeric_limits<float>::max() : 1.0e30f);
            case Samples::notANumber: return std::numeric_limits<float>::quiet_NaN();
            case Samples::infinite:   return sign * std::numeric_limits<float>::infinity();
            case Samples::subnormal:  return sign * std::numeric_limits<float>::denorm_min() * (float) (index % 100 + 1);
            case Samples::noise:
            case Samples::noiseWithOddOnes:
                break;
        }
        noise = noise * 1664525u + 1013904223u; // the same noise in every run of an input
        return (float) (noise >> 8) / (float) (1u << 23) - 1.0f;
    }


    float anyNormalisedValue()
    {
        switch (bytes.ConsumeIntegralInRange (0, 3))
        {
            case 0:  return 0.0f;
            case 1:  return 1.0f;
            default: return bytes.ConsumeProbability<float>();
        }
    }

    void setParameter()
    {
        const auto& all = plugin->getParameters();
        const auto index = bytes.ConsumeIntegralInRange (0, all.size() - 1);
        const auto value = anyNormalisedValue();
        if (index == roomSelector)
            chooseRoom (value);
        else
            all[index]->setValue (value);
    }

    static int roomAt (float normalised) { return juce::roundToInt (normalised * (float) (numRooms - 1)); }

    /** The room reaches the processor with the next block and loads on the plug-in's message
        thread (the host's, under JUCE 8), which reports the values it changes to the host. The session goes on once the
        host shows the whole row: a room still loading while the host restores a state would come
        back through the host's queue of the plug-in's own edits, after the restore, whatever the
        plug-in does. */
    void chooseRoom (float normalised)
    {
        auto& room = *plugin->getParameters()[roomSelector];
        const auto loads = roomAt (normalised) != roomAt (room.getValue());
        room.setValue (normalised);
        process (juce::jmin (checkBlockSize, maximumBlockSize), Samples::noise);

        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds (roomLoadTimeoutMilliseconds);
        while (loads && ! hostShowsRoom (roomAt (normalised)))
        {
            if (std::chrono::steady_clock::now() > giveUp)
                fail ("a chosen room did not load");
            // JUCE 8's plug-in runs its timers on the host's run loop, JUCE 7's on a thread of its own.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }
    }

    bool hostShowsRoom (int index) const
    {
        auto shows = true;
        quellar::forEachPresetValue (quellar::RoomPresets[(size_t) index], [&] (const char* id, float value)
        {
            const auto& spec = quellar::parameterSpec (id);
            const auto& hosted = *plugin->getParameters()[(int) (&spec - quellar::parameterTable.data())];
            const auto shown = spec.minimum + hosted.getValue() * (spec.maximum - spec.minimum);
            shows = shows && std::abs (shown - value) <= 1.0e-4f * (spec.maximum - spec.minimum);
        });
        return shows;
    }

    /** Saves, moves some parameters, restores what it saved: the state read back must be the one saved. */
    void saveAndRestore()
    {
        juce::MemoryBlock saved;
        plugin->getStateInformation (saved);

        for (auto moves = bytes.ConsumeIntegralInRange (0, 3); moves > 0; --moves)
            setParameter();

        juce::MemoryBlock moved;
        plugin->getStateInformation (moved); // the host hands its pending edits to the plug-in first

        plugin->setStateInformation (saved.getData(), (int) saved.getSize());
        juce::MemoryBlock readBack;
        plugin->getStateInformation (readBack);
        if (readBack != saved)
            fail ("a restored state reads back other than it was saved");
    }

    static constexpr int roomSelector = 0;

    FuzzedDataProvider& bytes;
    std::unique_ptr<juce::AudioPluginInstance> plugin = newInstance();
    int maximumBlockSize = 0;
    std::uint32_t noise = 1;
};
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    juceInitialiser = new juce::ScopedJuceInitialiser_GUI();
    format = new juce::VST3PluginFormat();
    juce::OwnedArray<juce::PluginDescription> found;
    format->findAllTypesForFile (found, juce::String (quellar::test::bundlePath()));
    if (found.isEmpty())
        fail ("the bundle does not load");
    description = found.removeAndReturn (0);
    moduleKeeper = newInstance().release();
    buffer = new juce::AudioBuffer<float> (2, largestBlockSize);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider bytes (data, size);
    Session (bytes).play();
    return 0;
}
