/*
 * Turns the settings shared by reverb generators into wet and dry gains, scaled lengths and
 * pre-delay line sizes. Setters store a value and at once recompute what depends on it: wet level
 * and width go through update_wet, rate and size factor through setFsFactors, which sizes the
 * delay lines again by way of setPreDelay and setInitialDelay. Lengths pass through f_ or p_, so
 * they never fall below one sample.
 */
#include "revbase.hpp"

#include "primes.hpp"

#include <cmath>
#include <cstdio>

namespace fv3
{

namespace
{
constexpr double ln10_f = 2.3025851249694824; // ln 10 rounded to single precision

// 20 log10 (r), or 1 for r = 0 (a marker, not a level)
float todecibels (float r)
{
    // Zero is caught first because its logarithm is minus infinity. Dividing by ln 10 gives the
    // base 10 logarithm: r = 0.5 yields about -6.02.
    return r == 0.0f ? 1.0f : static_cast<float> (20.0 * std::log (static_cast<double> (r)) / ln10_f);
}

float fromdecibels (float dB)
{
    return static_cast<float> (std::pow (10.0, static_cast<double> (dB) / 20.0));
}
} // namespace

revbase_f::revbase_f()
{
    // Virtual calls made here run this class's own versions, since the derived part does not exist
    // yet. A derived class has to set up its own lengths in its own constructor.
    setwetr (1.0f);
    setdryr (1.0f);
    setwidth (1.0f);
    primeMode = true;
    muteOnChange = false;
    sampleRate = 48000.0f;
    rsFactor = 1.0f;
    // Needs sampleRate, which converts the milliseconds to samples.
    setPreDelay (0.0f);
    setReverbType (0);
}

revbase_f::~revbase_f() = default;

//==============================================================================
void revbase_f::setSampleRate (float fs)
{
    if (fs <= 0.0f)
        return;

    sampleRate = fs;
    setFsFactors();

    if (muteOnChange)
        mute();
}

void revbase_f::setRSFactor (float factor)
{
    if (factor <= 0.0f)
        return;

    rsFactor = factor;
    setFsFactors();

    if (muteOnChange)
        mute();
}

void revbase_f::reserveRSFactor (float largest)
{
    // Kept aside because setRSFactor overwrites rsFactor. Both calls below recompute all lengths,
    // and mute too if muteOnChange is set.
    const float factor = rsFactor;
    if (largest <= factor)
        return;

    // Growing allocates, shrinking back keeps what was allocated.
    setRSFactor (largest);
    setRSFactor (factor);
}

void revbase_f::setFsFactors()
{
    // keeps the pre-delay's duration in ms across rate changes
    setPreDelay (getPreDelay());
}

//==============================================================================
void revbase_f::setInitialDelay (long n)
{
    initialDelay = n;
    preDelay = static_cast<float> (n) * 1000.0f / sampleRate;

    // One pair is always set to 0, so only one side is delayed: n = -480 delays the dry signal by
    // 480 samples.
    if (n >= 0)
    {
        dryDelayL.setsize (0);
        dryDelayR.setsize (0);
        wetDelayL.setsize (n);
        wetDelayR.setsize (n);
    }
    else
    {
        // a negative pre-delay delays the dry signal instead; the wet one passes undelayed
        wetDelayL.setsize (0);
        wetDelayR.setsize (0);
        dryDelayL.setsize (-n);
        dryDelayR.setsize (-n);
    }
}

void revbase_f::setPreDelay (float ms)
{
    preDelay = ms;
    // The count is truncated and setInitialDelay then stores the duration of whole samples: 0.03
    // ms at 48000 Hz is 1.44 samples, becomes 1, and preDelay ends as about 0.0208.
    setInitialDelay (static_cast<long> (static_cast<double> (ms * sampleRate) / 1000.0));
}

void revbase_f::mute()
{
    // The qualified name bypasses virtual dispatch, so an overriding clearsignal is not run from
    // here.
    revbase_f::clearsignal();
}

void revbase_f::clearsignal()
{
    dryDelayL.mute();
    dryDelayR.mute();
    wetDelayL.mute();
    wetDelayR.mute();
}

void revbase_f::visitstate (statevisitor& visitor) const
{
    // Must name the same lines as clearsignal, or a remaining tail would go unseen.
    for (const auto* line : {&dryDelayL, &dryDelayR, &wetDelayL, &wetDelayR})
        line->visitstate (visitor);
}

void revbase_f::keeptime (long) noexcept {}

//==============================================================================
void revbase_f::setwet (float dB)
{
    wetDb = dB;
    // Has to be set before update_wet, which derives both wet gains from it.
    wetLinear = fromdecibels (dB);
    update_wet();
}

void revbase_f::setwetr (float value)
{
    wetLinear = value;
    wetDb = todecibels (value);
    update_wet();
}

void revbase_f::setdry (float dB)
{
    dryDb = dB;
    dryLinear = fromdecibels (dB);
}

void revbase_f::setdryr (float value)
{
    dryLinear = value;
    dryDb = todecibels (value);
}

void revbase_f::setwidth (float value)
{
    width = value;
    update_wet();
}

void revbase_f::printconfig()
{
    std::fprintf (stderr, "*** revbase config ***\n");
    std::fprintf (stderr, "Fs = %f[Hz]\n", static_cast<double> (sampleRate));
    std::fprintf (stderr, "Wet %f Dry %f Width %f\n", static_cast<double> (wetLinear), static_cast<double> (dryLinear), static_cast<double> (width));
}

void revbase_f::update_wet()
{
    // The two gains add up to wetLinear at any width: width 1 gives 1 and 0 of it, 0.5 gives 0.75
    // and 0.25, 0 gives half each.
    wetDirect = wetLinear * (0.5f * width + 0.5f);
    wetCross = wetLinear * (0.5f * (1.0f - width));
}

float revbase_f::limFs2 (float freq)
{
    if (freq < 0.0f)
        freq = 0.0f;

    const float half = getTotalSampleRate() / 2.0f;
    return freq > half ? half : freq;
}

//==============================================================================
long revbase_f::f_ (long n, float factor)
{
    return f_ (static_cast<float> (n), factor);
}

long revbase_f::f_ (float x, float factor)
{
    // Truncates rather than rounds, so 2.9 becomes 2; zero and negative results become 1.
    const auto n = static_cast<long> (x * factor);
    return n >= 2 ? n : 1;
}

long revbase_f::p_ (long n, float factor)
{
    return p_ (static_cast<float> (n), factor);
}

long revbase_f::p_ (float x, float factor)
{
    const long n = f_ (x, factor);
    // The prime is sought after scaling, since the factor would undo it: 7 times 1.5 truncates to
    // 10.
    return primeMode ? nextprime (n) : n;
}

} // namespace fv3
