#include "DemoSignal.h"

#include <cmath>
#include <vector>

namespace
{
/** Adds `mono` into both channels at `startSeconds`, with an equal-power pan (-1 left .. 1 right). */
void place (juce::AudioBuffer<float>& out, const std::vector<float>& mono, double startSeconds, double sampleRate, float pan)
{
    const auto angle = (pan + 1.0f) * juce::MathConstants<float>::pi * 0.25f;
    const float gains[] { std::cos (angle), std::sin (angle) };
    const auto start = (int) std::round (startSeconds * sampleRate);
    for (int channel = 0; channel < 2; ++channel)
        for (size_t i = 0; i < mono.size() && start + (int) i < out.getNumSamples(); ++i)
            out.addSample (channel, start + (int) i, gains[channel] * mono[i]);
}

/** A click: two samples of opposite sign, so it carries no DC. */
std::vector<float> click() { return { 0.9f, -0.9f }; }

/** Karplus-Strong: a noise burst circulating in a delay line one period long, averaged with its
    neighbour on every pass so the highs die first, as on a plucked string. */
std::vector<float> pluck (double hz, double seconds, double sampleRate, juce::Random& random)
{
    const auto period = juce::jmax (2, (int) std::round (sampleRate / hz));
    std::vector<float> line ((size_t) period);
    for (auto& sample : line)
        sample = random.nextFloat() * 2.0f - 1.0f;

    constexpr float loss = 0.996f;
    std::vector<float> out ((size_t) (seconds * sampleRate));
    for (size_t i = 0; i < out.size(); ++i)
    {
        const auto here = i % (size_t) period;
        const auto next = (i + 1) % (size_t) period;
        out[i] = line[here];
        line[here] = loss * 0.5f * (line[here] + line[next]);
    }

    // A short fade at the end: no step when the note is cut.
    const auto fade = juce::jmin (out.size(), (size_t) (0.02 * sampleRate));
    for (size_t i = 0; i < fade; ++i)
        out[out.size() - 1 - i] *= (float) i / (float) fade;
    return out;
}

/** A snare: high-passed noise decaying over about 0.15 s on top of a 190 Hz body decaying faster. */
std::vector<float> snare (double sampleRate, juce::Random& random)
{
    std::vector<float> out ((size_t) (0.35 * sampleRate));
    const auto noiseDecay = std::exp (-1.0 / (0.05 * sampleRate));
    const auto bodyDecay = std::exp (-1.0 / (0.03 * sampleRate));
    const auto step = juce::MathConstants<double>::twoPi * 190.0 / sampleRate;
    double noiseEnvelope = 1.0, bodyEnvelope = 1.0;
    float previous = 0.0f;
    for (size_t i = 0; i < out.size(); ++i)
    {
        const auto white = random.nextFloat() * 2.0f - 1.0f;
        const auto highPassed = white - 0.7f * previous; // first difference: the snare wires' hiss
        previous = white;
        out[i] = (float) (0.45 * noiseEnvelope * highPassed + 0.6 * bodyEnvelope * std::sin (step * (double) i));
        noiseEnvelope *= noiseDecay;
        bodyEnvelope *= bodyDecay;
    }
    return out;
}
} // namespace

juce::AudioBuffer<float> makeDemoSignal (double sampleRate)
{
    juce::AudioBuffer<float> out (2, (int) std::round (6.0 * sampleRate));
    out.clear();
    juce::Random random (20261213);

    for (const auto seconds : { 0.1, 0.6, 1.1 })
        place (out, click(), seconds, sampleRate, 0.0f);

    // A minor phrase: note (Hz), start (s), length (s), pan.
    struct Note
    {
        double hz, start, length;
        float pan;
    };
    const Note phrase[] { { 220.00, 1.7, 0.6, -0.3f }, { 261.63, 1.95, 0.6, 0.3f }, { 329.63, 2.2, 0.6, -0.2f },
                          { 440.00, 2.45, 0.8, 0.2f }, { 392.00, 2.95, 0.5, 0.1f }, { 329.63, 3.2, 0.5, -0.1f },
                          { 293.66, 3.45, 0.5, 0.2f }, { 329.63, 3.7, 1.2, 0.0f } };
    for (const auto& note : phrase)
        place (out, pluck (note.hz, note.length, sampleRate, random), note.start, sampleRate, note.pan);

    for (const auto seconds : { 4.4, 4.8, 5.05, 5.3 })
        place (out, snare (sampleRate, random), seconds, sampleRate, 0.1f);

    // Peak at -3 dBFS.
    const auto peak = out.getMagnitude (0, out.getNumSamples());
    if (peak > 0.0f)
        out.applyGain (juce::Decibels::decibelsToGain (-3.0f) / peak);
    return out;
}
