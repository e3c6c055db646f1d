/*
 * Checks the bookkeeping of the reverb base class without running audio: length conversion, rate
 * and room factors, delay line sizes, level and width gains, and frequency limits. A small
 * subclass counts two virtual calls and forwards them to the base, so base behaviour stays intact
 * while its calls become visible. Tests drive the public setters, then compare getters, the
 * derived wet gains or the delay line sizes. Every probe starts from the defaults, so no state
 * passes from one test to another.
 */
#include <fv3/revbase.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
// A do-nothing reverb that counts the calls the base makes to setFsFactors and mute, and lets
// the tests read the protected gains and lines.
class probe : public fv3::revbase_f
{
public:
    // Calls made while the base constructor runs cannot reach these overrides, so both counters
    // start from zero for a finished object.
    int fsFactorCalls = 0;
    int muteCalls = 0;

    void setFsFactors() override
    {
        ++fsFactorCalls;
        revbase_f::setFsFactors();
    }

    void mute() override
    {
        ++muteCalls;
        revbase_f::mute();
    }

    void processreplace (float*, float*, float*, float*, long) override {}

    float direct() const { return wetDirect; }
    float cross() const { return wetCross; }
    long wetLength() const { return wetDelayL.getsize(); }
    long wetLengthR() const { return wetDelayR.getsize(); }
    long dryLength() const { return dryDelayL.getsize(); }
    long dryLengthR() const { return dryDelayR.getsize(); }
};
} // namespace

TEST (RevbaseF, Defaults)
{
    probe p;
    EXPECT_EQ (p.getSampleRate(), 48000.0f);
    EXPECT_EQ (p.getRSFactor(), 1.0f);
    EXPECT_EQ (p.getwet(), 0.0f);
    EXPECT_EQ (p.getwetr(), 1.0f);
    EXPECT_EQ (p.getdry(), 0.0f);
    EXPECT_EQ (p.getdryr(), 1.0f);
    EXPECT_EQ (p.getwidth(), 1.0f);
    // Full width sends the whole wet gain straight through: 1 x (1 + 1) / 2 = 1 direct and 1 x (1
    // - 1) / 2 = 0 across.
    EXPECT_EQ (p.direct(), 1.0f);
    EXPECT_EQ (p.cross(), 0.0f);
    EXPECT_TRUE (p.getPrimeMode());
    EXPECT_FALSE (p.getMuteOnChange());
    EXPECT_EQ (p.getReverbType(), 0u);
    EXPECT_EQ (p.getInitialDelay(), 0);
    EXPECT_EQ (p.getLatency(), 0);
    EXPECT_EQ (p.wetLength(), 0);
}

TEST (RevbaseF, LengthConversion)
{
    probe p;

    struct Case
    {
        float x;
        float k;
        long f;
    };

    // truncated toward zero, never below 1
    for (const auto& c : {Case {0.4f, 1.0f, 1}, Case {1.9f, 1.0f, 1}, Case {2.0f, 1.0f, 2}, Case {0.0f, 1.0f, 1},
                          Case {1572.0f, 48000.0f / 34125.0f, 2211}, Case {10.0f, 0.5f, 5}})
    {
        SCOPED_TRACE (testing::Message() << c.x << " x " << c.k);
        // The product is cut, not rounded: 1572 x 1.40659 = 2211.17 gives 2211, and 1.9 gives 1.
        // The floor of 1 applies even to an input of 0.
        EXPECT_EQ (p.f_ (c.x, c.k), c.f);
    }

    EXPECT_EQ (p.f_ (7L, 2.0f), 14);
}

TEST (RevbaseF, PrimeRounding)
{
    probe p;

    struct Case
    {
        long n;
        float k;
        long prime;
        long plain;
    };

    // Scaling and truncation come first, then the search upward for a prime: 1572 becomes 2211,
    // then 2213. A length that is already prime stays, and 1 is left alone. The squares 25 and 49
    // catch a divisor search that stops just short of the root.
    for (const auto& c : {Case {239, 1.0f, 239, 239}, Case {1944, 1.0f, 1949, 1944}, Case {9, 1.0f, 11, 9},
                          Case {1, 1.0f, 1, 1}, Case {2, 1.0f, 2, 2}, Case {4, 1.0f, 5, 4}, Case {25, 1.0f, 29, 25},
                          Case {49, 1.0f, 53, 49}, Case {1572, 48000.0f / 34125.0f, 2213, 2211}})
    {
        SCOPED_TRACE (testing::Message() << c.n << " x " << c.k);
        p.setPrimeMode (true);
        EXPECT_EQ (p.p_ (c.n, c.k), c.prime);
        EXPECT_EQ (p.p_ (static_cast<float> (c.n), c.k), c.prime);
        p.setPrimeMode (false);
        EXPECT_EQ (p.p_ (c.n, c.k), c.plain);
    }
}

TEST (RevbaseF, NonPositiveRateOrFactorIsIgnored)
{
    probe p;
    p.setSampleRate (44100.0f);
    p.setRSFactor (0.5f);
    // Two accepted changes give one recalculation each. This is the baseline that the four
    // rejected calls below must leave at 2.
    ASSERT_EQ (p.fsFactorCalls, 2);

    p.setSampleRate (0.0f);
    p.setSampleRate (-48000.0f);
    p.setRSFactor (-1.0f);
    p.setRSFactor (0.0f);

    EXPECT_EQ (p.getSampleRate(), 44100.0f);
    EXPECT_EQ (p.getRSFactor(), 0.5f);
    EXPECT_EQ (p.fsFactorCalls, 2);
    EXPECT_EQ (p.getTotalSampleRate(), 44100.0f) << "the factor is not part of the total rate";
    EXPECT_EQ (p.getTotalFactorFs(), 22050.0f);
}

TEST (RevbaseF, MuteOnChangeMutesAfterTheNewLengths)
{
    probe p;
    p.setSampleRate (44100.0f);
    EXPECT_EQ (p.muteCalls, 0);

    p.setMuteOnChange (true);
    p.setSampleRate (48000.0f);
    p.setRSFactor (2.0f);
    // Only the two changes made after the flag was set mute, while all three recalculate the
    // factors.
    EXPECT_EQ (p.muteCalls, 2);
    EXPECT_EQ (p.fsFactorCalls, 3);
}

TEST (RevbaseF, PreDelayInSamplesAndBack)
{
    probe p;
    p.setSampleRate (44100.0f);

    p.setPreDelay (10.0f);
    // 10 ms x 44.1 samples per ms = 441.
    EXPECT_EQ (p.getInitialDelay(), 441);
    EXPECT_EQ (p.getPreDelay(), 10.0f);
    EXPECT_EQ (p.wetLength(), 441);
    EXPECT_EQ (p.wetLengthR(), 441);

    // 0.01 ms is 0.441 of a sample, which becomes a delay of 0. The getter works back from the
    // stored sample count, so the requested time is lost.
    p.setPreDelay (0.01f);
    EXPECT_EQ (p.getInitialDelay(), 0);
    EXPECT_EQ (p.getPreDelay(), 0.0f) << "reported rounded to whole samples";

    // A long delay goes in first so that the following zero has filled lines to empty.
    p.setPreDelay (100.0f);
    p.setPreDelay (0.0f);
    EXPECT_EQ (p.wetLength(), 0) << "the wet signal is no longer delayed";
    EXPECT_EQ (p.wetLengthR(), 0);
}

TEST (RevbaseF, PreDelayKeepsItsDurationAcrossRates)
{
    probe p;
    p.setSampleRate (48000.0f);
    p.setPreDelay (20.0f);
    ASSERT_EQ (p.getInitialDelay(), 960);

    p.setSampleRate (96000.0f);
    // The duration is what is kept, so the sample count doubles with the rate: 20 ms is 960
    // samples at 48 kHz and 1920 at 96 kHz.
    EXPECT_EQ (p.getInitialDelay(), 1920);
    EXPECT_FLOAT_EQ (p.getPreDelay(), 20.0f);
}

TEST (RevbaseF, NegativeInitialDelayDelaysTheDrySignal)
{
    probe p;
    p.setInitialDelay (100);
    ASSERT_EQ (p.wetLength(), 100);

    p.setInitialDelay (-30);
    EXPECT_EQ (p.dryLength(), 30);
    EXPECT_EQ (p.dryLengthR(), 30);
    EXPECT_EQ (p.wetLength(), 0) << "both wet lines are emptied";
    EXPECT_EQ (p.wetLengthR(), 0);
    // The sign survives the conversion to time: -30 samples at 48 kHz read back as -0.625 ms.
    EXPECT_FLOAT_EQ (p.getPreDelay(), -30.0f * 1000.0f / 48000.0f);

    p.setInitialDelay (5);
    EXPECT_EQ (p.dryLength(), 0) << "back at n >= 0 the dry lines are emptied";
    EXPECT_EQ (p.dryLengthR(), 0);
    EXPECT_EQ (p.wetLength(), 5);
}

TEST (RevbaseF, LevelLaws)
{
    probe p;

    p.setwetr (0.0f);
    // Silence has no finite decibel value, so this 1 is a marker and must not be read as a gain of
    // about 1.12.
    EXPECT_EQ (p.getwet(), 1.0f) << "r = 0 is marked as 1 dB";

    p.setwet (-6.0f);
    // Decibels convert as 10^(dB / 20), so -6 dB is 10^-0.3, about 0.501.
    EXPECT_FLOAT_EQ (p.getwetr(), static_cast<float> (std::pow (10.0, -0.3)));
    EXPECT_EQ (p.getwet(), -6.0f);

    p.setwetr (0.5f);
    EXPECT_NEAR (p.getwet(), -6.0206f, 1e-4f);

    p.setdry (-20.0f);
    EXPECT_FLOAT_EQ (p.getdryr(), 0.1f);
    p.setdryr (0.0f);
    EXPECT_EQ (p.getdry(), 1.0f);
}

TEST (RevbaseF, WidthSplitsTheWetGain)
{
    struct Case
    {
        float wet;
        float width;
        float direct;
        float cross;
    };

    // Direct is wet x (1 + width) / 2 and cross is wet x (1 - width) / 2. For wet 0.5 and width
    // 0.2 that is 0.3 and 0.2. A width of -1 swaps the channels completely, and the two gains add
    // up to the wet gain in each case.
    for (const auto& c : {Case {0.5f, 0.2f, 0.3f, 0.2f}, Case {1.0f, 1.0f, 1.0f, 0.0f}, Case {1.0f, 0.0f, 0.5f, 0.5f},
                          Case {2.0f, -1.0f, 0.0f, 2.0f}})
    {
        SCOPED_TRACE (testing::Message() << "wet " << c.wet << " width " << c.width);
        probe p;
        p.setwidth (c.width);
        p.setwetr (c.wet); // either order recomputes the gains
        EXPECT_FLOAT_EQ (p.direct(), c.direct);
        EXPECT_FLOAT_EQ (p.cross(), c.cross);
        EXPECT_EQ (p.getwidth(), c.width);
    }
}

TEST (RevbaseF, LimitsFrequenciesToHalfTheRate)
{
    probe p;
    p.setSampleRate (44100.0f);
    EXPECT_EQ (p.limFs2 (-5.0f), 0.0f);
    EXPECT_EQ (p.limFs2 (1000.0f), 1000.0f);
    // The upper limit follows the current rate, 44100 / 2 = 22050, and negative input stops at 0.
    EXPECT_EQ (p.limFs2 (30000.0f), 22050.0f);
}

TEST (RevbaseF, PrintsItsConfiguration)
{
    probe p;
    p.setSampleRate (44100.0f);
    p.setwetr (0.5f);
    // Capture has to begin before the print, and reading the captured text ends it.
    testing::internal::CaptureStderr();
    p.printconfig();
    EXPECT_EQ (testing::internal::GetCapturedStderr(),
               "*** revbase config ***\nFs = 44100.000000[Hz]\nWet 0.500000 Dry 1.000000 Width 1.000000\n");
}
