// Cost of the whole processBlock and of its heaviest stages, at 48 kHz stereo in 512-sample
// blocks on the default room. Reports ns per stereo sample and the real-time factor.
#include "AnalogWarmth.h"
#include "PluginProcessor.h"
#include "QuellarRoomDSP.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// One random sequence fills channel 0 completely, then channel 1, so the two channels carry
// different noise.
juce::AudioBuffer<float> noiseBlocks (int numBlocks)
{
    juce::AudioBuffer<float> buffer (2, blockSize * numBlocks);
    juce::Random random (5);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, 0.25f * (random.nextFloat() * 2.0f - 1.0f));
    return buffer;
}

/** Runs `processOneBlock (block)` over blocks of noise and reports per-sample figures. */
template <typename Process>
void measure (benchmark::State& state, Process&& processOneBlock)
{
    // Sixteen blocks are 8192 frames, about 171 ms, after which the noise repeats.
    const auto source = noiseBlocks (16);
    juce::AudioBuffer<float> block (2, blockSize);
    int next = 0;

    for (auto _ : state)
    {
        // The copy stays out of the measured time. It is needed on each iteration because
        // processing may overwrite the block, and the next pass would otherwise be fed its output.
        state.PauseTiming();
        for (int channel = 0; channel < 2; ++channel)
            block.copyFrom (channel, 0, source, channel, next * blockSize, blockSize);
        next = (next + 1) % 16;
        state.ResumeTiming();

        processOneBlock (block);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    const auto samples = (double) state.iterations() * blockSize;
    // kIsRate divides the samples by the elapsed time and kInvert turns that over into time per
    // sample.
    state.counters["ns_per_sample"] = benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Seconds of audio per second of processing: 48000 samples done in 5 ms give 200.
    state.counters["realtime_factor"] = benchmark::Counter (samples / sampleRate, benchmark::Counter::kIsRate);
}

// The benchmark argument is the warmth in percent, normalised before it is set and in place before
// preparation.
void processBlock (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    QuellarRoomAudioProcessor processor;
    auto* warmth = processor.parameters.getParameter ("colorWarmth");
    warmth->setValueNotifyingHost (warmth->convertTo0to1 ((float) state.range (0)));
    processor.prepareToPlay (sampleRate, blockSize);
    juce::MidiBuffer midi;

    measure (state, [&] (juce::AudioBuffer<float>& block) { processor.processBlock (block, midi); });
}

// The room is fixed here rather than read from a processor, so a change of the parameter defaults
// does not reach this benchmark.
void reverbSection (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    QuellarRoomDSP dsp;
    RoomSettings room;
    room.roomSize = 0.45f;
    room.decay = 1.2f;
    dsp.setSettings (room);
    dsp.prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
    juce::AudioBuffer<float> wet (2, blockSize);

    measure (state, [&] (juce::AudioBuffer<float>& block) { dsp.process (block, wet, blockSize); });
}

void warmthStage (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    AnalogWarmth<float> warmth;
    warmth.prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
    warmth.setAmount (50.0f);

    measure (state, [&] (juce::AudioBuffer<float>& block) { warmth.process (block); });
}
} // namespace

// Registers two runs, at 0 and 50 percent, whose difference shows what warmth adds to the whole
// block.
BENCHMARK (processBlock)->ArgName ("warmth")->Arg (0)->Arg (50);
BENCHMARK (reverbSection);
BENCHMARK (warmthStage);

BENCHMARK_MAIN();
