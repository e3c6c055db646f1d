#pragma once

#include "TestSignals.h"
#include "WebReverb.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

/** Whole-chain renders pinned by a hash of their float output: any change to what the plug-in
    sounds like, however small, breaks one of these. The processor's tests, the web reverb's and
    the browser's run the same cases against the same hashes. */
namespace golden
{
struct Setting
{
    const char* id;
    float value;
};

/** Something that happens at the start of the block holding `atSample`. */
struct Event
{
    enum Kind
    {
        setParameter,
        loadRoom,
        nanBlock
    };

    int atSample;
    Kind kind;
    const char* id = nullptr;
    float value = 0.0f;
};

struct GoldenCase
{
    const char* name;
    double rate;
    std::vector<Setting> settings;
    std::vector<Event> events;
    const char* juce7Hash;
    const char* juce8Hash;
    double silenceSeconds = 0.0; // then the programme again: the tail dies, the chain sleeps and wakes
};

/** Built with JUCE 7, the processor holds a few written values a unit in the last place away
    from where JUCE 8's parameters hold them, so each framework version has its own hashes (the
    chain itself gives the same bits with either: the web reverb, which does its parameters' sums
    itself, gives JUCE 8's hashes in both). Each holds on x86-64 and on aarch64. */
inline const char* expectedHash (const GoldenCase& c)
{
#if JUCE_MAJOR_VERSION >= 8
    return c.juce8Hash;
#else
    return c.juce7Hash;
#endif
}

inline constexpr int blockSize = 512;

inline std::uint64_t fnv1a (const juce::AudioBuffer<float>& buffer)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            std::uint32_t bits;
            const auto sample = buffer.getSample (channel, i);
            std::memcpy (&bits, &sample, sizeof (bits));
            for (int byte = 0; byte < 4; ++byte)
            {
                hash ^= (bits >> (8 * byte)) & 0xffu;
                hash *= 0x100000001b3ull;
            }
        }
    return hash;
}

/** Noise bursts with silences and a tone, so that tails, onsets and the ducker all show. */
inline juce::AudioBuffer<float> makeProgramme (double rate)
{
    const auto numSamples = (int) (1.5 * rate);
    auto audio = chaintest::makeNoise (numSamples, 0.5f, 2, 7);
    const auto tone = chaintest::makeSine (330.0, rate, numSamples, 0.4f);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < numSamples; ++i)
        {
            const auto t = (double) i / rate;
            const auto burst = t < 0.15 || (t >= 0.6 && t < 0.7);
            const auto sung = t >= 0.9 && t < 1.2;
            audio.setSample (channel, i, (burst ? audio.getSample (channel, i) : 0.0f) + (sung ? tone.getSample (channel, i) : 0.0f));
        }
    return audio;
}

/** Case `c` through `reverb`, a fresh instance driven as a host drives the plug-in: it takes
    setPlain (id, value), prepare (rate, blockSize), loadRoom (index) and process (block). */
template <typename Reverb>
juce::AudioBuffer<float> render (const GoldenCase& c, Reverb& reverb)
{
    for (const auto& setting : c.settings)
        reverb.setPlain (setting.id, setting.value);
    reverb.prepare (c.rate, blockSize);

    auto audio = makeProgramme (c.rate);
    if (c.silenceSeconds > 0.0)
    {
        const auto programme = audio;
        const auto gap = (int) (c.silenceSeconds * c.rate);
        audio.setSize (2, 2 * programme.getNumSamples() + gap);
        audio.clear();
        for (int channel = 0; channel < 2; ++channel)
        {
            audio.copyFrom (channel, 0, programme, channel, 0, programme.getNumSamples());
            audio.copyFrom (channel, programme.getNumSamples() + gap, programme, channel, 0, programme.getNumSamples());
        }
    }
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const auto length = juce::jmin (blockSize, audio.getNumSamples() - start);
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start, length);

        for (const auto& event : c.events)
        {
            if (event.atSample < start || event.atSample >= start + length)
                continue;
            if (event.kind == Event::setParameter)
                reverb.setPlain (event.id, event.value);
            else if (event.kind == Event::loadRoom)
                reverb.loadRoom ((int) event.value);
            else
                block.setSample (1, length / 2, std::numeric_limits<float>::quiet_NaN());
        }

        reverb.process (block);
    }
    return audio;
}

/** The web page's reverb, driven as the plug-in's host drives the processor. */
struct WebReverbDriver
{
    WebReverb reverb;

    void setPlain (const char* id, float value) { reverb.setValue (quellar::indexOfParameter (id), value); }
    void prepare (double rate, int size) { reverb.prepare (rate, size); }
    void loadRoom (int index) { reverb.loadRoom (index); }
    void process (juce::AudioBuffer<float>& block)
    {
        reverb.process (block.getWritePointer (0), block.getWritePointer (1), block.getNumSamples(), 2);
    }
};

inline std::string toHex (std::uint64_t value)
{
    char text[17];
    std::snprintf (text, sizeof (text), "%016llx", (unsigned long long) value);
    return text;
}

inline const std::vector<GoldenCase> goldenCases {
    { "DefaultRoom48k", 48000.0, {}, {}, "f1e41a907261bb9e", "fa06ce57225619f7" },
    { "DefaultRoom44k", 44100.0, {}, {}, "b24d16e2fbb95ec6", "537c65a258b07ed4" },
    { "DefaultRoom96k", 96000.0, {}, {}, "9e506aef97d52b35", "6cca502b8738f0ed" },
    { "HalfWetWarmth50", 48000.0, { { "mix", 50.0f }, { "colorWarmth", 50.0f } }, {}, "69c79c2c78e8a343", "04f4a10727f27d2e" },
    { "Warmth100Air", 48000.0, { { "colorWarmth", 100.0f }, { "colorAir", 80.0f } }, {}, "8804ec0240244627", "cf26809903714db7" },
    { "FocusAndGains44k", 44100.0, { { "focusStrength", 70.0f }, { "focusRecovery", 300.0f }, { "inputGain", 6.0f }, { "outputGain", -3.0f } }, {}, "9dad680635c8d098", "cb4c7f159a27b43a" },
    { "FocusCutsAndAir", 48000.0, { { "focusStrength", 80.0f }, { "eqLoCut", 250.0f }, { "eqHiCut", 6000.0f }, { "colorAir", 90.0f } }, {}, "838fe4622e6fdd88", "838fe4622e6fdd88" },
    { "DarkChamberL96k", 96000.0, {}, { { 0, Event::loadRoom, nullptr, 14.0f } }, "38e251f73dd9b6b4", "38e251f73dd9b6b4" },
    { "VocalRoomSWide", 48000.0, { { "width", 30.0f } }, { { 0, Event::loadRoom, nullptr, 18.0f } }, "9c05bd2ef7b23886", "9c05bd2ef7b23886" },
    { "DenseRoomLDeepModulation", 44100.0, { { "modDepth", 100.0f }, { "modRate", 3.0f } }, { { 0, Event::loadRoom, nullptr, 17.0f } }, "03872303e582f858", "03872303e582f858" },
    { "MovesMidStream", 48000.0, { { "mix", 60.0f } },
      { { 12000, Event::setParameter, "preDelay", 120.0f },
        { 20000, Event::setParameter, "inLoCut", 400.0f },
        { 24000, Event::setParameter, "eqHiCut", 3000.0f },
        { 30000, Event::setParameter, "colorAir", 100.0f },
        { 36000, Event::setParameter, "decay", 4.0f },
        { 40000, Event::setParameter, "dampingHiMult", 0.9f } },
      "cf3a034c49cae1db", "f0c245c9a9a90619" },
    { "RoomChangeMidStream", 48000.0, {}, { { 30000, Event::loadRoom, nullptr, 5.0f } }, "fccebf3cf39b0f32", "6676d6fdaba5d052" },
    { "SizeChangeMidStream96k", 96000.0, {}, { { 50000, Event::setParameter, "roomSize", 90.0f } }, "65bedfd52f130b79", "05e3f03ad85e4386" },
    { "NaNBlock", 48000.0, { { "colorWarmth", 30.0f } }, { { 10240, Event::nanBlock } }, "9c306ff17d8452c5", "369c45fce7627209" },
    { "MusicThirtySecondsOfSilenceMusic", 48000.0, { { "colorWarmth", 20.0f }, { "focusStrength", 40.0f } }, {},
      "c0603eb44db4b992", "8813d807b2774b4b", 30.0 },
};
} // namespace golden
