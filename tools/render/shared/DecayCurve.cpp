/*
 * Turns an impulse response into a decay curve in dB and reads a reverberation time from its
 * slope. analyseDecay sums the energy from the end, fills levelDb, then finds its fit range
 * through timeAt, so levelDb and sampleRate must be set before that call.
 */
#include "DecayCurve.h"

#include <cmath>

double DecayCurve::timeAt (float db) const
{
    // Remaining energy never rises with time, so the first sample at or below `db` marks the
    // crossing.
    for (size_t i = 0; i < levelDb.size(); ++i)
        if (levelDb[i] <= db)
            return (double) i / sampleRate;
    return (double) levelDb.size() / sampleRate;
}

DecayCurve analyseDecay (const juce::AudioBuffer<float>& impulseResponse, double sampleRate)
{
    DecayCurve curve;
    curve.sampleRate = sampleRate;

    const auto numSamples = (size_t) impulseResponse.getNumSamples();
    curve.levelDb.resize (numSamples, -200.0f);

    // E(t) = sum over tau >= t of h^2(tau): summed from the end, in double so the quiet end keeps its precision.
    std::vector<double> remaining (numSamples + 1, 0.0);
    for (auto i = numSamples; i-- > 0;)
    {
        double energy = 0.0;
        for (int channel = 0; channel < impulseResponse.getNumChannels(); ++channel)
            energy += juce::square ((double) impulseResponse.getSample (channel, (int) i));
        remaining[i] = remaining[i + 1] + energy;
    }

    const auto total = remaining[0];
    // An empty or silent response has no reference level: the curve stays at -200 dB and t60 at 0.
    if (total <= 0.0)
        return curve;

    for (size_t i = 0; i < numSamples; ++i)
        curve.levelDb[i] = remaining[i] > 0.0 ? (float) (10.0 * std::log10 (remaining[i] / total)) : -200.0f;

    // Rounding recovers the sample index that timeAt divided by the rate.
    const auto first = (size_t) std::round (curve.timeAt (curve.fitTopDb) * sampleRate);
    const auto last = (size_t) std::round (curve.timeAt (curve.fitBottomDb) * sampleRate);
    // An index at the end means -35 dB was never reached; otherwise the fit needs at least three
    // samples.
    if (last >= numSamples || last <= first + 1)
        return curve;

    // Least squares of dB on seconds over the fit range.
    double n = 0.0, sumT = 0.0, sumL = 0.0, sumTT = 0.0, sumTL = 0.0;
    for (auto i = first; i <= last; ++i)
    {
        const auto t = (double) i / sampleRate;
        const auto l = (double) curve.levelDb[i];
        n += 1.0;
        sumT += t;
        sumL += l;
        sumTT += t * t;
        sumTL += t * l;
    }

    curve.slopeDbPerSecond = (n * sumTL - sumT * sumL) / (n * sumTT - sumT * sumT);
    curve.interceptDb = (sumL - curve.slopeDbPerSecond * sumT) / n;
    // A slope of -120 dB per second gives 0.5 s.
    if (curve.slopeDbPerSecond < 0.0)
        curve.t60 = -60.0 / curve.slopeDbPerSecond;

    return curve;
}
