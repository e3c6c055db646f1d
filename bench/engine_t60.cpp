// Measures the reverb time of the late reverb: an impulse into both inputs of a progenitor2_f
// at 48 kHz, size factor 0.565, wet output only; Schroeder backward integration of the squared
// output summed over both channels; a least-squares line through the decay curve between -5 and
// -35 dB, extrapolated to 60 dB (T30 x 2).

#include <fv3/progenitor2.hpp>

#include <cmath>
#include <cstdio>
#include <vector>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace
{
constexpr float sampleRate = 48000.0f;
constexpr float sizeFactor = 0.565f;

/** Squared wet impulse response, both channels summed. */
std::vector<double> squaredresponse (float decayTime, std::size_t length)
{
    fv3::progenitor2_f reverb;
    reverb.setSampleRate (sampleRate);
    reverb.setRSFactor (sizeFactor);
    reverb.setdecaytime (decayTime);
    reverb.setdryr (0.0f);
    reverb.mute();

    constexpr std::size_t chunk = 1024;
    std::vector<float> inL (chunk, 0.0f), inR (chunk, 0.0f), outL (chunk), outR (chunk);
    inL[0] = inR[0] = 1.0f;

    std::vector<double> squared;
    squared.reserve (length);

    while (squared.size() < length)
    {
        reverb.processreplace (inL.data(), inR.data(), outL.data(), outR.data(), static_cast<long> (chunk));
        inL[0] = inR[0] = 0.0f;

        for (std::size_t i = 0; i < chunk; ++i)
            squared.push_back (static_cast<double> (outL[i]) * outL[i] + static_cast<double> (outR[i]) * outR[i]);
    }

    return squared;
}

struct decayfit
{
    double t60 = 0.0;   // s
    double start = 0.0; // s, where the curve crosses -5 dB
    double end = 0.0;   // s, where it crosses -35 dB
};

decayfit measuret60 (const std::vector<double>& squared)
{
    // energy decay curve in dB: 10 log10 (sum of the energy from t on / total energy)
    std::vector<double> curve (squared.size());
    double remaining = 0.0;

    for (std::size_t i = squared.size(); i-- > 0;)
    {
        remaining += squared[i];
        curve[i] = remaining;
    }

    const double total = curve.front();

    for (auto& c : curve)
        c = c > 0.0 ? 10.0 * std::log10 (c / total) : -400.0;

    std::size_t first = 0;

    while (first < curve.size() && curve[first] > -5.0)
        ++first;

    std::size_t last = first;

    while (last < curve.size() && curve[last] > -35.0)
        ++last;

    decayfit fit;
    fit.start = static_cast<double> (first) / sampleRate;
    fit.end = static_cast<double> (last) / sampleRate;

    if (last >= curve.size() || last - first < 2)
        return fit;

    // least-squares slope of dB against seconds
    double st = 0.0, sd = 0.0, stt = 0.0, std_ = 0.0;
    const auto n = static_cast<double> (last - first);

    for (std::size_t i = first; i < last; ++i)
    {
        const double t = static_cast<double> (i) / sampleRate;
        st += t;
        sd += curve[i];
        stt += t * t;
        std_ += t * curve[i];
    }

    const double slope = (n * std_ - st * sd) / (n * stt - st * st);
    fit.t60 = -60.0 / slope;
    return fit;
}
} // namespace

int main()
{
#if defined(__SSE__)
    _mm_setcsr (_mm_getcsr() | 0x8040); // flush-to-zero and denormals-are-zero, as in the plug-in
#endif

    std::printf ("progenitor2_f, %.0f Hz, size factor %.3f, impulse into both inputs, wet only\n", static_cast<double> (sampleRate), static_cast<double> (sizeFactor));
    std::printf ("%10s %10s %10s %10s %10s\n", "decay (s)", "T60 (s)", "T60/decay", "-5 dB at", "-35 dB at");

    for (const float decayTime : {0.5f, 1.0f, 2.0f, 4.0f})
    {
        // long enough for the curve to pass -35 dB well before the truncated end
        const auto length = static_cast<std::size_t> ((10.0f * decayTime + 2.0f) * sampleRate);
        const auto fit = measuret60 (squaredresponse (decayTime, length));
        std::printf ("%10.2f %10.3f %10.3f %10.3f %10.3f\n", static_cast<double> (decayTime), fit.t60,
                     fit.t60 / static_cast<double> (decayTime), fit.start, fit.end);
    }

    return 0;
}
