#include <fv3/earlyref.hpp>
#include <fv3/portablemath.hpp>
#include <fv3/progenitor2.hpp>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace
{
constexpr float sampleRate = 48000.0f;
constexpr float sizeFactor = 0.565f;
constexpr long chunk = 1024;
constexpr int chunksOfNoise = 16; // different noise per chunk, so nothing settles into a pattern

/** Flush-to-zero and denormals-are-zero, as the plug-in runs the engine. */
void flushdenormals()
{
#if defined(__SSE__)
    _mm_setcsr (_mm_getcsr() | 0x8040);
#endif
}

std::vector<float> noise (std::size_t count, unsigned seed)
{
    std::mt19937 engine (seed);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    std::vector<float> out (count);

    for (auto& x : out)
        x = dist (engine);

    return out;
}

/** processreplace on 1024-sample stereo chunks of noise; reports ns per stereo sample and the
    real-time factor (seconds of audio per second of processing). */
template <typename Reverb>
void runreverb (benchmark::State& state)
{
    flushdenormals();

    Reverb reverb;
    reverb.setSampleRate (sampleRate);
    reverb.setRSFactor (sizeFactor);
    reverb.mute();

    const auto length = static_cast<std::size_t> (chunk * chunksOfNoise);
    const auto sourceL = noise (length, 1);
    const auto sourceR = noise (length, 2);
    std::vector<float> inL (sourceL), inR (sourceR), outL (chunk), outR (chunk);

    std::size_t offset = 0;
    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        reverb.processreplace (inL.data() + offset, inR.data() + offset, outL.data(), outR.data(), chunk);
        benchmark::DoNotOptimize (outL.data());
        benchmark::DoNotOptimize (outR.data());
        benchmark::ClobberMemory();
        offset = (offset + chunk) % length;
    }

    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    const auto samples = static_cast<double> (state.iterations()) * chunk;
    const double nsPerSample = elapsed.count() / samples;

    state.SetItemsProcessed (static_cast<int64_t> (samples));
    state.counters["ns_per_sample"] = nsPerSample;
    state.counters["realtime_factor"] = 1e9 / (sampleRate * nsPerSample);
}
/** One filter design's tan, as a gliding cut asks for it: arguments pi f / fs across the band. */
template <float (*function) (float)>
void runtan (benchmark::State& state)
{
    std::vector<float> arguments (4096);
    for (std::size_t i = 0; i < arguments.size(); ++i)
        arguments[i] = 3.14159265f * (20.0f + 19980.0f * static_cast<float> (i) / 4096.0f) / sampleRate;

    for (auto _ : state)
        for (const auto x : arguments)
            benchmark::DoNotOptimize (function (x));
    state.SetItemsProcessed (state.iterations() * static_cast<long> (arguments.size()));
}

float cLibraryTan (float x) { return std::tan (x); }

/** log10 as the focus stage asks for it: levels from -60 dBFS to full scale. */
template <float (*function) (float)>
void runlog10 (benchmark::State& state)
{
    std::vector<float> arguments (4096);
    for (std::size_t i = 0; i < arguments.size(); ++i)
        arguments[i] = std::pow (10.0f, -3.0f * static_cast<float> (i) / 4096.0f);

    for (auto _ : state)
        for (const auto x : arguments)
            benchmark::DoNotOptimize (function (x));
    state.SetItemsProcessed (state.iterations() * static_cast<long> (arguments.size()));
}

float cLibraryLog10 (float x) { return std::log10 (x); }
} // namespace

BENCHMARK_TEMPLATE (runtan, fv3::portabletan)->Name ("tan/portabletan");
BENCHMARK_TEMPLATE (runtan, cLibraryTan)->Name ("tan/C library tanf");
BENCHMARK_TEMPLATE (runlog10, fv3::portablelog10)->Name ("log10/portablelog10");
BENCHMARK_TEMPLATE (runlog10, cLibraryLog10)->Name ("log10/C library log10f");
BENCHMARK_TEMPLATE (runreverb, fv3::earlyref_f)->Name ("earlyref_f/processreplace/48k/0.565/1024");
BENCHMARK_TEMPLATE (runreverb, fv3::progenitor2_f)->Name ("progenitor2_f/processreplace/48k/0.565/1024");
