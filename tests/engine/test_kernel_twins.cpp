// Kernels restructured for speed, against their plain one-frame-at-a-time forms: on random
// inputs, settings and block lengths both must give the same output bits, in every build of the
// hot loops this CPU can run.
#include "engine_test_support.hpp"

#include <fv3/delay.hpp>
#include <fv3/delayline.hpp>
#include <fv3/earlyref.hpp>
#include <fv3/filters.hpp>
#include <fv3/instructionset.hpp>
#include <fv3/progenitor2.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace
{
/** The early reflections as they were first written: every tap of a frame read from a plain
    delay line, frame after frame. */
class plainearlyref : public fv3::earlyref_f
{
public:
    // The two lines held here carry past input just as the base's state does. Left out, a muted
    // plain form would still sound its old taps and part from the fast one.
    void mute() override
    {
        earlyref_f::mute();
        lineL.mute();
        lineR.mute();
    }

    void processreplace (float* inputL, float* inputR, float* outputL, float* outputR, long numsamples) override
    {
        // With no frames, or no taps on one of the sides, the outputs keep what they held, because
        // nothing is written before this return.
        if (numsamples < 1 || tapCountL == 0 || tapCountR == 0)
            return;

        // the lines follow the table's sizes; a new table always comes muted
        if (lineL.getsize() != tapLineL.getsize() || lineR.getsize() != tapLineR.getsize())
        {
            // The base sizes its own tap lines when a table is loaded. Taking the same sizes here
            // keeps the delays in tapDelayL and tapDelayR within these lines too.
            lineL.setsize (tapLineL.getsize());
            lineR.setsize (tapLineR.getsize());
            lineL.mute();
            lineR.mute();
        }

        for (long i = 0; i < numsamples; ++i)
        {
            const float inL = inputL[i];
            const float inR = inputR[i];

            // A delay of size 0 means no delay at all, so process is not called on it and the
            // sample goes straight through. The wet and cross delays below follow the same rule.
            const float dryL = dryDelayL.getsize() > 0 ? dryDelayL.process (inL) : inL;
            const float dryR = dryDelayR.getsize() > 0 ? dryDelayR.process (inR) : inR;

            // The frame is written before its taps are read, so the sums below see a line that
            // already holds the current input.
            lineL.process (inL);
            lineR.process (inR);
            float sumL = 0.0f, sumR = 0.0f;

            // Taps are added in table order, starting from 0.0f. Float addition rounds at each
            // step, so another order could change the last bits, and the tests compare bits.
            for (long k = 0; k < tapCountL; ++k)
                sumL += tapGainL.get()[k] * lineL.tap (static_cast<long> (tapDelayL.get()[k]));

            for (long k = 0; k < tapCountR; ++k)
                sumR += tapGainR.get()[k] * lineR.tap (static_cast<long> (tapDelayR.get()[k]));

            if (wetDelayL.getsize() > 0)
                sumL = wetDelayL.process (sumL);

            if (wetDelayR.getsize() > 0)
                sumR = wetDelayR.process (sumR);

            // Each cross path starts from the other side: the right input, before any dry delay,
            // plus the right sum after its wet delay goes to the left output, and the reverse.
            float crossL = inR + sumR;
            float crossR = inL + sumL;

            if (crossDelayRL.getsize() > 0)
                crossL = crossDelayRL.process (crossL);

            if (crossDelayLR.getsize() > 0)
                crossR = crossDelayLR.process (crossR);

            crossL = crossAllpassL.process (crossL);
            crossR = crossAllpassR.process (crossR);

            // The direct and crossed sums are weighted and joined first, then run through the
            // all-pass, the high-pass and the low-pass. These filters keep state, so each takes
            // one step per frame and their order is part of the result.
            const float wetL = outputLowpassL.process (outputHighpassL.process (outputAllpassL.process (wetDirect * sumL + wetCross * crossL)));
            const float wetR = outputLowpassR.process (outputHighpassR.process (outputAllpassR.process (wetDirect * sumR + wetCross * crossR)));

            // Both inputs of the frame were copied to locals at the top of the loop, so outputL
            // and outputR may be the same buffers as inputL and inputR.
            outputL[i] = dryL * dryLinear + wetL;
            outputR[i] = dryR * dryLinear + wetR;
        }
    }

private:
    fv3::delayline_f lineL, lineR;
};

/** The late reverb as it was first written: the whole network, frame after frame. */
class plainprogenitor2 : public fv3::progenitor2_f
{
public:
    void processreplace (float* inputL, float* inputR, float* outputL, float* outputR, long numsamples) override
    {
        if (!issized())
        {
            processdry (inputL, inputR, outputL, outputR, numsamples);
            return;
        }

        for (long i = 0; i < numsamples; ++i)
        {
            // Flushing here, ahead of any filter, turns a NaN, an infinity or a subnormal into 0,
            // so it cannot settle in the feedback paths. The output stage takes the same flushed
            // values as its dry signal.
            const float dryL = fv3::flush (inputL[i]);
            const float dryR = fv3::flush (inputR[i]);

            float bL = dcBlockL.process (dryL);
            float bR = dcBlockR.process (dryR);

            // One noise value is drawn per frame and used twice, for the delay modulation and for
            // the feedback. A second draw would move the generator on and change each later frame.
            const float r = noise.process();
            // The clamp covers the oscillator but not the noise added to it. With the oscillator
            // at 1, noiseModMix 0.02 and r 0.5, v is 1.01 times delayModDepth.
            const float v = (std::clamp (delayModOscillator.process(), -1.0f, 1.0f) + noiseModMix * r) * delayModDepth;
            const float o = delayModSmoother.process (v);
            const float n = r * noiseFeedbackDepth;

            // Stages are taken in pairs, an even one and the odd one after it, so inputStages has
            // to be even or k + 1 would run past the last all-pass.
            for (int k = 0; k < inputStages; k += 2)
            {
                auto& evenL = inputAllpassL[k];
                auto& evenR = inputAllpassR[k];
                // The offset is added to the base feedback, not to the current one, so it does not
                // pile up from frame to frame. Within a pair the signs differ: the even left stage
                // takes -o as its modulation and the even right stage takes -n on its feedback,
                // while the rest is positive.
                evenL.setfeedback (evenL.getbasefeedback() + n);
                bL = evenL.process (bL, -o);
                evenR.setfeedback (evenR.getbasefeedback() - n);
                bR = evenR.process (bR, o);

                auto& oddL = inputAllpassL[k + 1];
                auto& oddR = inputAllpassR[k + 1];
                oddL.setfeedback (oddL.getbasefeedback() + n);
                bL = oddL.process (bL, o);
                oddR.setfeedback (oddR.getbasefeedback() + n);
                bR = oddR.process (bR, o);
            }

            float cL = bL;
            float cR = bR;

            for (int k = 0; k < crossStages; ++k)
            {
                cL = crossDiffuserL[k].process (cL);
                cR = crossDiffuserR[k].process (cR);
            }

            // The diffused copies change sides here: cR goes into the left tank input and cL into
            // the right one. With crossMix at 0 each side hears its own signal alone.
            const float inL = inputLowpassL.process (bL + crossMix * cR);
            const float inR = inputLowpassR.process (bR + crossMix * cL);

            // The tank moves on by one frame before the output taps are read, so the taps below
            // belong to this frame. Reading them first would put the wet signal one step behind.
            tankstep (inL, inR, o, n, &phaseAllpassL, &phaseAllpassR);

            const auto& L = tankL;
            const auto& R = tankR;

            // Taps from a side's own tank are added and those from the opposite tank are
            // subtracted, here and in the three sums like it below.
            const float directL = L.delay3.tap (taps[T8]) - R.delay3.tap (taps[T10]) + L.delay3.tap (taps[T1]) - R.delay2.tap (moreTaps[U1]) - R.delay3.tap (taps[T2]);
            const float nestedL = L.delay4.tap (taps[T11]) + L.nestAP2.innertap (moreTaps[U5]) + L.nestAP2.outertap (moreTaps[U7]) - R.nestAP2.outertap (moreTaps[U9]) + L.nestAP3.innertap (moreTaps[U11]) + L.nestAP3.middletap (moreTaps[U13]) + L.nestAP3.outertap (moreTaps[U15]) - R.nestAP3.middletap (moreTaps[U19]);
            // The weights are double constants, so this sum is worked out in double and rounded to
            // float once, at the cast. Writing them as float constants would round at more places
            // and could change the output bits.
            const auto mixL = static_cast<float> (0.469 * L.delay2.tap (taps[T9]) + 0.219 * directL + 0.064 * nestedL + 0.045 * L.delay4.tap (moreTaps[U17]));

            const float directR = R.delay3.tap (taps[T2]) - L.delay3.tap (taps[T4]) + R.delay3.tap (taps[T6]) - L.delay4.tap (taps[T7]) - L.delay2.tap (moreTaps[U2]) - L.delay3.tap (moreTaps[U4]);
            const float nestedR = R.delay4.tap (taps[T5]) + R.nestAP2.innertap (moreTaps[U6]) + R.nestAP2.outertap (moreTaps[U8]) - L.nestAP2.outertap (moreTaps[U10]) + R.nestAP3.innertap (moreTaps[U12]) + R.nestAP3.middletap (moreTaps[U14]) + R.nestAP3.outertap (moreTaps[U16]) - L.nestAP3.middletap (moreTaps[U20]);
            const auto mixR = static_cast<float> (0.469 * R.delay2.tap (taps[T3]) + 0.219 * directR + 0.064 * nestedR + 0.045 * R.delay4.tap (moreTaps[U18]));

            outputstage (mixL, mixR, dryL, dryR, outputL[i], outputR[i]);
        }
    }
};

/** flush as first written: std::fpclassify's verdict. */
float plainflush (float value)
{
    // Zeros pass with their sign, so -0.0f stays -0.0f. NaNs, infinities and subnormals of either
    // sign all become positive zero.
    const int kind = std::fpclassify (value);
    return (kind == FP_NORMAL || kind == FP_ZERO) ? value : 0.0f;
}

// Comparing bits tells -0.0f from 0.0f and lets a NaN equal itself, which == on floats does not.
// The copy through memcpy avoids reading a float through an integer pointer, which the language
// does not define.
std::uint32_t bitsof (float value)
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

// The way back from bitsof; it can build values that arithmetic would not readily give, such as a
// NaN with a chosen payload.
float floatof (std::uint32_t bits)
{
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

/** Runs `body` with the FPU as the engine's tests run it, then as the plug-in runs it (where the
    CPU has the modes): subnormal inputs read as zero and results flushed to zero. */
template <typename Body>
void ineachfpumode (Body&& body)
{
    body ("plain arithmetic");
#if defined(__SSE__)
    const auto saved = _mm_getcsr();
    // 0x8040 sets two bits of the SSE control register, 0x8000 to flush results to zero and 0x0040
    // to read subnormal inputs as zero. The or leaves the rounding mode and exception masks as
    // they were.
    _mm_setcsr (saved | 0x8040);
    body ("subnormals as zero");
    // The register belongs to the thread, so without this the tests that follow would run in the
    // changed mode. An ASSERT that fails inside body returns from body alone, so this line is
    // still reached.
    _mm_setcsr (saved);
#endif
}

/** Runs body (set) for each build of the hot loops this CPU can run; says which it cannot. */
template <typename Body>
void ineachinstructionset (Body&& body)
{
    for (const auto& [set, name] : {std::pair {fv3::instructionset::baseline, "baseline"}, std::pair {fv3::instructionset::avx2, "avx2"}})
    {
        // Code built for AVX2 would stop the process with an illegal instruction on a CPU without
        // it, so the build is passed over before body runs.
        if (! fv3::canrun (set))
        {
            std::cout << "this CPU cannot run the " << name << " build: not compared\n";
            continue;
        }
        SCOPED_TRACE (name);
        body (set);
    }
}

// The mode is the outer loop and the build the inner one. With SSE and AVX2 both there, body runs
// four times: two builds in plain arithmetic, then the same two with subnormals as zero.
template <typename Body>
void ineachfpumodeandinstructionset (Body&& body)
{
    ineachfpumode ([&] (const char* mode) { ineachinstructionset ([&] (fv3::instructionset set) { body (mode, set); }); });
}

/** Calls run (start, n) over frames 0 .. length - 1 in blocks of 1 to 300 frames, many shorter
    and many longer than the fast forms' own blocks. */
template <typename Run>
void inrandomblocks (std::size_t length, std::mt19937& engine, Run&& run)
{
    std::uniform_int_distribution<long> blockLength (1, 300);
    for (std::size_t start = 0; start < length;)
    {
        // The last block is cut to what is left: with length 24000 and start 23900 it has at most
        // 100 frames. Since n is at least 1 the loop moves on each time, and for length 0 run is
        // not called.
        const auto n = std::min<long> (blockLength (engine), static_cast<long> (length - start));
        run (start, n);
        start += static_cast<std::size_t> (n);
    }
}

/** A stereo signal and what a reverb made of it, block by block: read from the input, or in
    place from the output the block is first copied to. */
struct stereorun
{
    // The inputs are held by reference, so the vectors must outlive this object. They are declared
    // before the outputs because members are initialised in order of declaration and the output
    // sizes are read from them.
    const std::vector<float>& inL;
    const std::vector<float>& inR;
    std::vector<float> outL = std::vector<float> (inL.size()), outR = std::vector<float> (inR.size());

    template <typename Process>
    void block (std::size_t start, long n, bool inPlace, Process&& process)
    {
        // The block is copied in both modes. When not in place, the outputs therefore begin as the
        // dry input, and frames that a call leaves unwritten hold the same values in both runs.
        std::copy (inL.begin() + (long) start, inL.begin() + (long) start + n, outL.begin() + (long) start);
        std::copy (inR.begin() + (long) start, inR.begin() + (long) start + n, outR.begin() + (long) start);
        // The reverbs take pointers to non-const input, hence the cast. Unless inPlace is set,
        // process may only read through l and r: the fast and the plain run share these vectors,
        // and a write would change what the other hears.
        auto* l = (inPlace ? outL.data() : const_cast<float*> (inL.data())) + start;
        auto* r = (inPlace ? outR.data() : const_cast<float*> (inR.data())) + start;
        process (l, r, outL.data() + start, outR.data() + start);
    }
};

// The sizes are compared first so that memcmp does not read past the shorter vector. Bytes are
// compared, so 0.0f and -0.0f count as different and a NaN matches one with the same bits.
bool samebits (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

void expectsameoutput (const stereorun& fast, const stereorun& plain)
{
    EXPECT_TRUE (samebits (fast.outL, plain.outL));
    EXPECT_TRUE (samebits (fast.outR, plain.outR));
    // Equal bits alone would also be met by two outputs spoiled in the same way, so the left one
    // has to be finite as well.
    EXPECT_TRUE (fv3test::allfinite (fast.outL));
}

/** A reflection table of `count` random taps up to `longest` seconds (some at 0 s). */
struct randomtable
{
    randomtable (std::mt19937& engine, long count, float longest)
    {
        std::uniform_real_distribution<float> delay (0.0f, longest), gain (-1.0f, 1.0f);
        for (long k = 0; k < count; ++k)
        {
            // Taps 3, 10, 17 and so on get a delay of 0, and no number is drawn for them. A table
            // of three taps or fewer has none. The delays are not sorted, so the order of the taps
            // is random too.
            delays.push_back (k % 7 == 3 ? 0.0f : delay (engine));
            gains.push_back (gain (engine));
        }
    }

    std::vector<float> delays, gains;
};
} // namespace

TEST (KernelTwins, EarlyReflectionsMatchTheirPlainForm)
{
    struct Case
    {
        float rate;
        float factor;
        long preset;      // -1: a random table instead
        float preDelayMs; // negative delays the dry signal
        bool inPlace;
    };

    const Case cases[] {
        {48000.0f, 0.5f, 0, 0.0f, false},   {44100.0f, 1.0f, 1, 12.0f, false}, {96000.0f, 0.12f, 2, 0.0f, true},
        {48000.0f, 0.8f, 11, -5.0f, false}, {8000.0f, 1.0f, 22, 30.0f, true},  {384000.0f, 0.3f, 17, 0.0f, false},
        {48000.0f, 0.5f, -1, 3.0f, false},  {1234.5678f, 1.0f, -1, 0.0f, true},
    };

    ineachinstructionset ([&] (fv3::instructionset set)
    {
        // Seeding inside the body gives each build the same tables and block lengths, so a failure
        // seen in one build alone comes from that build and not from other data.
        std::mt19937 engine (7);
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.rate << " Hz, factor " << c.factor << ", preset " << c.preset);
            fv3::earlyref_f fast;
            plainearlyref plain;
            fast.setinstructionset (set);
            // The plain form stays on the baseline whichever build the fast one runs, so each
            // build is held against the same reference.
            plain.setinstructionset (fv3::instructionset::baseline);

            // A braced list needs one element type, and the two addresses have different ones, so
            // the second is cast to the base. Both then get the same settings in the same order.
            for (fv3::earlyref_f* er : {&fast, static_cast<fv3::earlyref_f*> (&plain)})
            {
                // A preset of -1 becomes 0 here, so a table is in place while the rates are set;
                // the random one replaces it afterwards.
                er->setPresetNumber (std::max (0L, c.preset));
                er->setSampleRate (c.rate);
                er->setRSFactor (c.factor);
                er->setPreDelay (c.preDelayMs);
            }

            if (c.preset < 0)
            {
                // The right table has three taps more than the left, so a loop that used one
                // side's count for both would show. The count, the left table and the right table
                // are drawn in that order from the engine that later picks the block lengths.
                const auto count = std::uniform_int_distribution<long> (1, 90) (engine);
                const randomtable left (engine, count, 0.2f), right (engine, count + 3, 0.15f);
                for (fv3::earlyref_f* er : {&fast, static_cast<fv3::earlyref_f*> (&plain)})
                    er->loadReflection (left.delays.data(), left.gains.data(), right.delays.data(), right.gains.data(),
                                        count, count + 3);
            }

            // Half a second and 1000 frames more: 25000 frames at 48000 Hz, and 617 + 1000 = 1617
            // at 1234.5678 Hz. The longest random delay, 0.2 s, is about 247 frames at that low
            // rate, so late taps are heard too.
            const auto length = static_cast<std::size_t> (c.rate / 2.0f) + 1000;
            const auto inL = fv3test::noise (length, 11), inR = fv3test::noise (length, 12);
            stereorun fastRun {inL, inR}, plainRun {inL, inR};

            inrandomblocks (length, engine, [&] (std::size_t start, long n)
            {
                fastRun.block (start, n, c.inPlace, [&] (float* l, float* r, float* outL, float* outR) { fast.processreplace (l, r, outL, outR, n); });
                plainRun.block (start, n, c.inPlace, [&] (float* l, float* r, float* outL, float* outR) { plain.processreplace (l, r, outL, outR, n); });
            });

            expectsameoutput (fastRun, plainRun);
        }
    });
}

TEST (KernelTwins, EarlyReflectionsMatchTheirPlainFormThroughValuesFlushChanges)
{
    // a NaN, an infinity, an overflow and a run of subnormals on their way through the filters
    const std::size_t length = 24000;
    auto inL = fv3test::noise (length, 13), inR = fv3test::noise (length, 14);
    // These values are put in before the FPU mode is changed, so the subnormals are made in plain
    // arithmetic. With subnormals read as zero, denorm_min times i would give 0. At i = 15399 the
    // product is about 2.2e-41, still far below FLT_MIN.
    inL[3000] = std::numeric_limits<float>::quiet_NaN();
    inR[7000] = -std::numeric_limits<float>::infinity();
    inL[11000] = 3.0e38f;
    for (std::size_t i = 15000; i < 15400; ++i)
        (i % 2 == 0 ? inL : inR)[i] = std::numeric_limits<float>::denorm_min() * static_cast<float> (i);

    ineachfpumodeandinstructionset ([&] (const char* mode, fv3::instructionset set)
    {
        SCOPED_TRACE (mode);
        fv3::earlyref_f fast;
        plainearlyref plain;
        fast.setinstructionset (set);
        plain.setinstructionset (fv3::instructionset::baseline);
        for (fv3::earlyref_f* er : {&fast, static_cast<fv3::earlyref_f*> (&plain)})
        {
            er->setSampleRate (48000.0f);
            er->setRSFactor (0.5f);
            er->setPreDelay (2.0f);
            er->mute();
        }

        std::mt19937 engine (5);
        stereorun fastRun {inL, inR}, plainRun {inL, inR};
        inrandomblocks (length, engine, [&] (std::size_t start, long n)
        {
            fastRun.block (start, n, false, [&] (float* l, float* r, float* outL, float* outR) { fast.processreplace (l, r, outL, outR, n); });
            plainRun.block (start, n, false, [&] (float* l, float* r, float* outL, float* outR) { plain.processreplace (l, r, outL, outR, n); });
        });

        // Only the bits are compared. The input holds a NaN and an infinity, so the output need
        // not be finite, which expectsameoutput would ask for.
        EXPECT_TRUE (samebits (fastRun.outL, plainRun.outL));
        EXPECT_TRUE (samebits (fastRun.outR, plainRun.outR));
    });
}

TEST (KernelTwins, FlushGivesWhatTheClassifierGivesInEitherFpuModeAlsoInBlocks)
{
    constexpr float smallest = std::numeric_limits<float>::denorm_min();
    constexpr float infinity = std::numeric_limits<float>::infinity();
    // The list stands on both sides of each border: FLT_MIN - smallest is the largest subnormal
    // and must become 0, while FLT_MIN and the value after it must stay. The last two are a
    // signalling and a quiet NaN with payloads of their own.
    std::vector<float> values {0.0f, -0.0f, 1.0f, -1.0f, FLT_MIN, -FLT_MIN, FLT_MAX, -FLT_MAX,
                               smallest, -smallest, FLT_MIN - smallest, -(FLT_MIN - smallest),
                               std::nextafter (FLT_MIN, 1.0f), infinity, -infinity,
                               std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                               floatof (0x7f800001u), floatof (0xffc12345u)};

    std::mt19937 engine (3);
    // Random bit patterns cover the exponents evenly, unlike random numbers from a range. About
    // one in 256 has the exponent of NaN and infinity and as many that of the subnormals, so some
    // 780 of each are expected.
    for (int k = 0; k < 200000; ++k)
        values.push_back (floatof (static_cast<std::uint32_t> (engine())));

    ineachfpumode ([&] (const char* mode)
    {
        SCOPED_TRACE (mode);
        // flushblock works in place, so it gets a copy for each mode, and values keeps the inputs
        // that the single-value check below needs.
        auto block = values;
        fv3::flushblock (block.data(), static_cast<long> (block.size()));

        for (std::size_t i = 0; i < values.size(); ++i)
        {
            volatile float input = values[i]; // read at run time, in the mode set
            const float x = input;
            const auto expected = bitsof (plainflush (x));
            // An ASSERT ends the lambda at the first difference instead of printing thousands of
            // them, and the next FPU mode is still tried.
            ASSERT_EQ (bitsof (fv3::flush (x)), expected) << "input bits " << std::hex << bitsof (x);
            ASSERT_EQ (bitsof (block[i]), expected) << "input bits " << std::hex << bitsof (x) << ", in a block";
        }
    });
}

TEST (KernelTwins, LateReverbMatchesItsPlainForm)
{
    struct Case
    {
        float rate;
        float factor;
        float diffusion;
        float modDepth, modRate;
        float noiseAmount;
        bool inPlace;
    };

    const Case cases[] {
        {48000.0f, 0.565f, 0.74f, 0.3f, 0.5f, 0.01f, false}, {44100.0f, 0.25f, 0.9f, 0.8f, 5.0f, 0.025f, true},
        {96000.0f, 0.95f, 0.1f, 0.0f, 0.05f, 0.002f, false}, {8000.0f, 0.4f, 0.5f, 1.0f, 2.0f, 0.02f, true},
        {192000.0f, 0.7f, 0.95f, 0.5f, 1.0f, 0.01f, false},
        // lengths of a sample or two, where the modulation is clamped differently per all-pass
        {1234.5678f, 0.25f, 0.74f, 0.8f, 0.5f, 0.02f, false},
    };

    ineachinstructionset ([&] (fv3::instructionset set)
    {
        std::mt19937 engine (9);
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.rate << " Hz, factor " << c.factor);
            fv3::progenitor2_f fast;
            plainprogenitor2 plain;
            fast.setinstructionset (set);
            plain.setinstructionset (fv3::instructionset::baseline);

            for (fv3::progenitor2_f* reverb : {&fast, static_cast<fv3::progenitor2_f*> (&plain)})
            {
                reverb->setSampleRate (c.rate);
                reverb->setRSFactor (c.factor);
                reverb->setidiffusion1 (c.diffusion);
                reverb->setcrossdiffusion (c.diffusion);
                reverb->setdelaymoddepth (c.modDepth);
                reverb->setdelaymodrate (c.modRate);
                reverb->setnoisemodmix (c.noiseAmount);
                reverb->setnoisefeedbackdepth (1.618f * c.noiseAmount);
                reverb->setdecaytime (2.0f);
                reverb->mute();
            }

            const auto length = static_cast<std::size_t> (c.rate / 4.0f) + 777;
            auto inL = fv3test::noise (length, 21), inR = fv3test::noise (length, 22);

            // the second half glides the modulation rate and the cross mix, a new value each frame
            // (the plain form takes them one call per frame), with stretches of the same value
            std::vector<float> rates (length), crossMixes (length);
            float rate = c.modRate, crossMix = 0.4f;
            for (std::size_t i = 0; i < length; ++i)
            {
                // In each 500 frames the values move for 400 and then stand still for 100. The
                // steps are small and clamped to the ends of the range, which matters at once in
                // the cases that start at a rate of 5.0 or 0.05.
                if (i % 500 < 400)
                {
                    rate = std::clamp (rate + std::uniform_real_distribution<float> (-0.01f, 0.01f) (engine), 0.05f, 5.0f);
                    crossMix = std::clamp (crossMix + std::uniform_real_distribution<float> (-0.002f, 0.002f) (engine), 0.0f, 1.0f);
                }
                rates[i] = rate;
                crossMixes[i] = crossMix;
            }
            // A third of the way in lies before the glide. At 48000 Hz the length is 12777, so the
            // NaN is at frame 4259 and gliding begins with the first block that starts at 6388 or
            // later.
            inL[length / 3] = std::numeric_limits<float>::quiet_NaN(); // read as silence by both
            stereorun fastRun {inL, inR}, plainRun {inL, inR};

            inrandomblocks (length, engine, [&] (std::size_t start, long n)
            {
                // The start decides for the whole block, so one that starts just before the middle
                // is run without glides to its end. Starts only grow, so once gliding has begun it
                // goes on.
                const bool gliding = start >= length / 2;
                fastRun.block (start, n, c.inPlace, [&] (float* l, float* r, float* outL, float* outR)
                {
                    if (gliding)
                        fast.processreplace (l, r, outL, outR, n, {rates.data() + start, crossMixes.data() + start});
                    else
                        fast.processreplace (l, r, outL, outR, n);
                });
                plainRun.block (start, n, c.inPlace, [&] (float* l, float* r, float* outL, float* outR)
                {
                    // The setters are called ahead of each single frame, so frame i is made with
                    // the values at start + i. Without gliding the loop ends before its first pass
                    // and the block below runs instead.
                    for (long i = 0; i < n && gliding; ++i)
                    {
                        plain.setdelaymodrate (rates[start + (std::size_t) i]);
                        plain.setcrossmix (crossMixes[start + (std::size_t) i]);
                        plain.processreplace (l + i, r + i, outL + i, outR + i, 1);
                    }
                    if (! gliding)
                        plain.processreplace (l, r, outL, outR, n);
                });
            });

            expectsameoutput (fastRun, plainRun);

            // The feedback changes with the noise in each frame. The fast form has to leave the
            // left input all-passes with the last frame's value, as the plain one does, and not
            // just give the same sound.
            for (int k = 0; k < fv3::progenitor2_f::inputStages; ++k)
                EXPECT_EQ (fast.getinputallpassl (k).getfeedback(), plain.getinputallpassl (k).getfeedback());
        }
    });
}

TEST (KernelTwins, ModulatedAllpassBlocksMatchOneFrameAtATime)
{
    struct Case
    {
        long n, m;
        float swing; // modulation amplitude: within -1 .. 1 the block passes read ahead
    };

    // rings shorter and longer than a pass, and reads that leave the reach now and then
    const Case cases[] {{5, 2, 0.99f}, {40, 17, 0.99f}, {40, 17, 1.3f}, {300, 47, 0.99f}, {300, 47, 1.05f}, {9, 0, 0.5f}};

    std::mt19937 engine (17);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "n " << c.n << ", m " << c.m << ", swing " << c.swing);
        fv3::allpassm_f fast, plain;
        for (auto* allpass : {&fast, &plain})
        {
            allpass->setsize (c.n, c.m);
            allpass->setdecay (0.9f);
        }

        const std::size_t length = 4000;
        auto signal = fv3test::noise (length, 5);
        std::vector<float> feedbacks (length), expected (length);
        std::vector<fv3::allpassm_f::modulatedread> reads (length);
        for (std::size_t i = 0; i < length; ++i)
        {
            feedbacks[i] = 0.6f + 0.05f * std::sin (0.002f * static_cast<float> (i));
            // One swing takes about 209 frames. At 1.05 the modulation passes 1 for about 20
            // frames around each peak, so blocks that stay within -1 .. 1 and blocks that leave it
            // both occur.
            const float modulation = c.swing * std::sin (0.03f * static_cast<float> (i));
            reads[i] = fv3::allpassm_f::readfor (fast.getmodulationdepth(), modulation);

            plain.setfeedback (feedbacks[i]);
            // The plain result is taken here, before the blocks below overwrite signal in place.
            // Moving this loop after them would feed it the output of the fast form.
            expected[i] = plain.process (signal[i], reads[i]);
        }

        inrandomblocks (length, engine, [&] (std::size_t start, long n)
        {
            const auto* blockReads = reads.data() + start;
            // Reach is asked for block by block, so one read outside it affects its own block and
            // later blocks are judged afresh.
            fast.processblock (signal.data() + start, feedbacks.data() + start, blockReads, n, fast.staysinreach (blockReads, n));
        });

        EXPECT_TRUE (samebits (signal, expected));
    }
}

/** processlanes on eight all-passes down two cascades, against one all-pass and one frame at a
    time. The input holds values flush would change on their way through the rings. */
template <unsigned behindLanes>
void expectlanesmatchoneframeatatime (const long (&lengths)[8], long m, std::mt19937& engine)
{
    constexpr std::size_t count = 8, length = 3000;
    fv3::allpassm_f fast[count], plain[count];
    for (std::size_t k = 0; k < count; ++k)
        for (auto* allpass : {&fast[k], &plain[k]})
        {
            allpass->setsize (lengths[k], m);
            allpass->setdecay (0.9f);
        }

    // The reads made from this depth are shared by the eight all-passes, which is why they are all
    // given the same m and differ in length alone.
    const float depth = fast[0].getmodulationdepth();
    std::vector<fv3::allpassm_f::modulatedread> ahead (length), behind (length);
    std::vector<float> feedbacks[count];
    for (std::size_t i = 0; i < length; ++i)
    {
        const float modulation = 0.99f * std::sin (0.031f * static_cast<float> (i));
        ahead[i] = fv3::allpassm_f::readfor (depth, modulation);
        behind[i] = fv3::allpassm_f::readfor (depth, -modulation);
        // Each all-pass has its own level and speed of feedback, so lanes that were mixed up would
        // show: all-pass 0 moves between 0.35 and 0.45, all-pass 7 between 0.63 and 0.73.
        for (std::size_t k = 0; k < count; ++k)
            feedbacks[k].push_back (0.4f + 0.04f * static_cast<float> (k) + 0.05f * std::sin (0.002f * static_cast<float> (i * (k + 1))));
    }

    // The input is made once, outside the FPU modes, and stays const. Its subnormals are thus real
    // ones in both modes, and the two forms start from equal copies.
    const std::array<std::vector<float>, 2> input = [&]
    {
        std::array<std::vector<float>, 2> signals {fv3test::noise (length, 7), fv3test::noise (length, 8)};
        signals[0][500] = std::numeric_limits<float>::quiet_NaN();
        signals[1][900] = std::numeric_limits<float>::infinity();
        signals[0][1400] = 3.0e38f; // overflows to infinity on its way through the cascade
        for (std::size_t i = 2000; i < 2100; ++i)
            signals[i % 2][i] = std::numeric_limits<float>::denorm_min() * static_cast<float> (i);
        return signals;
    }();

    ineachfpumode ([&] (const char* mode)
    {
        SCOPED_TRACE (mode);
        for (std::size_t k = 0; k < count; ++k)
        {
            // The all-passes outlive one FPU mode, so their rings are emptied here; otherwise the
            // second mode would begin with the tail of the first.
            fast[k].mute();
            plain[k].mute();
        }

        auto expected = input;
        for (std::size_t i = 0; i < length; ++i)
            for (std::size_t k = 0; k < count; ++k)
            {
                // The mask has four bits and repeats after four all-passes. With 0b0110, k = 5
                // looks at bit 1 and reads behind, as do 1, 2 and 6.
                const bool readsBehind = ((behindLanes >> (k % 4)) & 1) != 0;
                plain[k].setfeedback (feedbacks[k][i]);
                // Even all-passes work on signal 0 and odd ones on signal 1, so 0, 2, 4, 6 and 1,
                // 3, 5, 7 form two cascades. A frame goes through its whole cascade before the
                // next frame starts.
                expected[k % 2][i] = plain[k].process (expected[k % 2][i], readsBehind ? behind[i] : ahead[i]);
            }

        auto signal = input;
        inrandomblocks (length, engine, [&] (std::size_t start, long n)
        {
            fv3::allpassm_f* const allpasses[count] {&fast[0], &fast[1], &fast[2], &fast[3], &fast[4], &fast[5], &fast[6], &fast[7]};
            // Four entries share each buffer, so what one all-pass writes is what the next of its
            // cascade reads. The lanes must keep that order within a block although they work side
            // by side.
            float* const signals[count] {signal[0].data() + start, signal[1].data() + start, signal[0].data() + start, signal[1].data() + start,
                                         signal[0].data() + start, signal[1].data() + start, signal[0].data() + start, signal[1].data() + start};
            const float* blockFeedbacks[count];
            for (std::size_t k = 0; k < count; ++k)
                blockFeedbacks[k] = feedbacks[k].data() + start;

            fv3::allpassm_f::processlanes<behindLanes> (allpasses, signals, blockFeedbacks, ahead.data() + start, behind.data() + start, n);
        });

        EXPECT_TRUE (samebits (signal[0], expected[0]));
        EXPECT_TRUE (samebits (signal[1], expected[1]));
        EXPECT_FALSE (fv3test::allfinite (expected[0])); // the NaN and the overflow went through
    });
}

/** processlanes on two all-passes of one cascade with a delay between them, which takes each
    pass after the first all-pass writes it: one vector, half of it spare. */
template <unsigned behindLanes>
void expectpairwithdelaymatchesoneframeatatime (long firstLength, long secondLength, long delayLength, std::mt19937& engine)
{
    constexpr std::size_t length = 3000;
    fv3::allpassm_f fast[2], plain[2];
    fv3::delay_f fastDelay, plainDelay;
    for (std::size_t k = 0; k < 2; ++k)
        for (auto* allpass : {&fast[k], &plain[k]})
        {
            allpass->setsize (k == 0 ? firstLength : secondLength, 47);
            allpass->setdecay (0.8f);
        }
    for (auto* delay : {&fastDelay, &plainDelay})
        delay->setsize (delayLength);

    const float depth = fast[0].getmodulationdepth();
    std::vector<fv3::allpassm_f::modulatedread> ahead (length), behind (length);
    std::vector<float> feedbacks[2];
    for (std::size_t i = 0; i < length; ++i)
    {
        const float modulation = 0.9f * std::sin (0.013f * static_cast<float> (i));
        ahead[i] = fv3::allpassm_f::readfor (depth, modulation);
        behind[i] = fv3::allpassm_f::readfor (depth, -modulation);
        feedbacks[0].push_back (0.5f + 0.05f * std::sin (0.004f * static_cast<float> (i)));
        feedbacks[1].push_back (0.3f - 0.05f * std::sin (0.004f * static_cast<float> (i)));
    }

    auto signal = fv3test::noise (length, 9);
    signal[700] = std::numeric_limits<float>::quiet_NaN();
    auto expected = signal;
    for (std::size_t i = 0; i < length; ++i)
    {
        for (std::size_t k = 0; k < 2; ++k)
        {
            const bool readsBehind = ((behindLanes >> k) & 1) != 0;
            plain[k].setfeedback (feedbacks[k][i]);
            expected[i] = plain[k].process (expected[i], readsBehind ? behind[i] : ahead[i]);
            // The delay sits between the two all-passes, so it runs after k = 0 has written the
            // frame and before k = 1 reads it.
            if (k == 0)
                expected[i] = plainDelay.process (expected[i]);
        }
    }

    inrandomblocks (length, engine, [&] (std::size_t start, long n)
    {
        float* const x = signal.data() + start;
        fv3::allpassm_f::processlanes<behindLanes> ({&fast[0], &fast[1]}, {x, x}, {feedbacks[0].data() + start, feedbacks[1].data() + start},
                                                    ahead.data() + start, behind.data() + start, n,
                                                    [&] (std::size_t k, long passStart, long frames)
                                                    {
                                                        // The callback is told which all-pass has finished
                                                        // which frames, and passStart counts from the start
                                                        // of the block, hence x + passStart. Delaying the
                                                        // whole block afterwards would be too late, since
                                                        // the second all-pass reads the same buffer.
                                                        if (k == 0)
                                                            fastDelay.processblock (x + passStart, frames);
                                                    });
    });

    EXPECT_TRUE (samebits (signal, expected));
}

TEST (KernelTwins, AllpassesInLanesMatchOneFrameAtATime)
{
    // rings shorter and longer than a pass; every read in reach, as the lanes need
    const long mixedRings[8] {40, 300, 57, 128, 999, 45, 31, 200};
    const long longRings[8] {617, 603, 535, 547, 434, 416, 347, 364};

    std::mt19937 engine (23);
    // The masks cover mixed and uniform lanes: 0b0001 makes all-passes 0 and 4 read behind, 0b0110
    // makes it 1, 2, 5 and 6, and 0b1111 makes it all eight.
    expectlanesmatchoneframeatatime<0b0001> (mixedRings, 14, engine);
    expectlanesmatchoneframeatatime<0b0110> (longRings, 14, engine);
    expectlanesmatchoneframeatatime<0b1111> (mixedRings, 3, engine);
    expectpairwithdelaymatchesoneframeatatime<0b10> (238, 358, 127, engine);
    // Here the first all-pass reads behind and the second ahead, the reverse of the line above. A
    // delay of 3 is shorter than most blocks, so samples that enter it come out again within the
    // same block.
    expectpairwithdelaymatchesoneframeatatime<0b01> (210, 310, 3, engine);
}

TEST (KernelTwins, FloorWholeGivesStdFloorBitForBit)
{
    // 8388607.5 is the largest float with a fraction; from 8388608 on they are all whole and must
    // come back unchanged. 1.0e12f would not fit a 32-bit integer. -0.0f must keep its sign, and
    // the tiny negative value must give -1.
    const float cases[] {0.0f, -0.0f, 0.25f, -0.25f, 1.0f, -1.0f, 16.999998f, 17.0f, -33.5f, 8388607.5f, -8388607.5f,
                         8388609.0f, 1.0e12f, -1.0e12f, std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::min()};

    const auto check = [] (float value)
    {
        // The bytes are compared because == would take 0.0f for -0.0f.
        const float expected = std::floor (value), got = fv3::floorwhole (value);
        return std::memcmp (&expected, &got, sizeof (float)) == 0;
    };

    for (const float value : cases)
        EXPECT_TRUE (check (value)) << value;

    std::mt19937 engine (3);
    std::uniform_real_distribution<float> depths (-40.0f, 80.0f);
    for (int i = 0; i < 100000; ++i)
    {
        const float value = depths (engine);
        // Unlike the listed cases above, which are reported one by one, the random ones stop at
        // the first difference.
        ASSERT_TRUE (check (value)) << value;
    }
}
