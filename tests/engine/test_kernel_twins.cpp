// Kernels restructured for speed, against their plain one-frame-at-a-time forms: on random
// inputs, settings and block lengths both must give the same output bits.
#include "engine_test_support.hpp"

#include <fv3/delayline.hpp>
#include <fv3/earlyref.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace
{
/** The early reflections as they were first written: every tap of a frame read from a plain
    delay line, frame after frame. */
class plainearlyref : public fv3::earlyref_f
{
public:
    void mute() override
    {
        earlyref_f::mute();
        lineL.mute();
        lineR.mute();
    }

    void processreplace (float* inputL, float* inputR, float* outputL, float* outputR, long numsamples) override
    {
        if (numsamples < 1 || tapCountL == 0 || tapCountR == 0)
            return;

        // the lines follow the table's sizes; a new table always comes muted
        if (lineL.getsize() != tapLineL.getsize() || lineR.getsize() != tapLineR.getsize())
        {
            lineL.setsize (tapLineL.getsize());
            lineR.setsize (tapLineR.getsize());
            lineL.mute();
            lineR.mute();
        }

        for (long i = 0; i < numsamples; ++i)
        {
            const float inL = inputL[i];
            const float inR = inputR[i];

            const float dryL = dryDelayL.getsize() > 0 ? dryDelayL.process (inL) : inL;
            const float dryR = dryDelayR.getsize() > 0 ? dryDelayR.process (inR) : inR;

            lineL.process (inL);
            lineR.process (inR);
            float sumL = 0.0f, sumR = 0.0f;

            for (long k = 0; k < tapCountL; ++k)
                sumL += tapGainL.get()[k] * lineL.tap (static_cast<long> (tapDelayL.get()[k]));

            for (long k = 0; k < tapCountR; ++k)
                sumR += tapGainR.get()[k] * lineR.tap (static_cast<long> (tapDelayR.get()[k]));

            if (wetDelayL.getsize() > 0)
                sumL = wetDelayL.process (sumL);

            if (wetDelayR.getsize() > 0)
                sumR = wetDelayR.process (sumR);

            float crossL = inR + sumR;
            float crossR = inL + sumL;

            if (crossDelayRL.getsize() > 0)
                crossL = crossDelayRL.process (crossL);

            if (crossDelayLR.getsize() > 0)
                crossR = crossDelayLR.process (crossR);

            crossL = crossAllpassL.process (crossL);
            crossR = crossAllpassR.process (crossR);

            const float wetL = outputLowpassL.process (outputHighpassL.process (outputAllpassL.process (wetDirect * sumL + wetCross * crossL)));
            const float wetR = outputLowpassR.process (outputHighpassR.process (outputAllpassR.process (wetDirect * sumR + wetCross * crossR)));

            outputL[i] = dryL * dryLinear + wetL;
            outputR[i] = dryR * dryLinear + wetR;
        }
    }

private:
    fv3::delayline_f lineL, lineR;
};

bool samebits (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

/** A reflection table of `count` random taps up to `longest` seconds (some at 0 s). */
struct randomtable
{
    randomtable (std::mt19937& engine, long count, float longest)
    {
        std::uniform_real_distribution<float> delay (0.0f, longest), gain (-1.0f, 1.0f);
        for (long k = 0; k < count; ++k)
        {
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

    std::mt19937 engine (7);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, factor " << c.factor << ", preset " << c.preset);
        fv3::earlyref_f fast;
        plainearlyref plain;

        for (fv3::earlyref_f* er : {&fast, static_cast<fv3::earlyref_f*> (&plain)})
        {
            er->setPresetNumber (std::max (0L, c.preset));
            er->setSampleRate (c.rate);
            er->setRSFactor (c.factor);
            er->setPreDelay (c.preDelayMs);
        }

        if (c.preset < 0)
        {
            const auto count = std::uniform_int_distribution<long> (1, 90) (engine);
            const randomtable left (engine, count, 0.2f), right (engine, count + 3, 0.15f);
            for (fv3::earlyref_f* er : {&fast, static_cast<fv3::earlyref_f*> (&plain)})
                er->loadReflection (left.delays.data(), left.gains.data(), right.delays.data(), right.gains.data(),
                                    count, count + 3);
        }

        const auto length = static_cast<std::size_t> (c.rate / 2.0f) + 1000;
        const auto inL = fv3test::noise (length, 11), inR = fv3test::noise (length, 12);
        std::vector<float> fastL (length), fastR (length), plainL (length), plainR (length);

        // random block lengths, many shorter and many longer than the fast form's blocks
        std::uniform_int_distribution<long> blockLength (1, 300);
        for (std::size_t start = 0; start < length;)
        {
            const auto n = std::min<long> (blockLength (engine), static_cast<long> (length - start));
            auto run = [&] (fv3::earlyref_f& er, std::vector<float>& outL, std::vector<float>& outR)
            {
                std::copy (inL.begin() + (long) start, inL.begin() + (long) start + n, outL.begin() + (long) start);
                std::copy (inR.begin() + (long) start, inR.begin() + (long) start + n, outR.begin() + (long) start);
                auto* l = (c.inPlace ? outL.data() : const_cast<float*> (inL.data())) + start;
                auto* r = (c.inPlace ? outR.data() : const_cast<float*> (inR.data())) + start;
                er.processreplace (l, r, outL.data() + start, outR.data() + start, n);
            };
            run (fast, fastL, fastR);
            run (plain, plainL, plainR);
            start += static_cast<std::size_t> (n);
        }

        EXPECT_TRUE (samebits (fastL, plainL));
        EXPECT_TRUE (samebits (fastR, plainR));
        EXPECT_TRUE (fv3test::allfinite (fastL));
    }
}
