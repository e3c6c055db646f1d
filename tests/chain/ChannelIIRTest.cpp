// The chain's own filter kernel against the framework's filter it stands in for: the same designs
// and inputs must give the same bits, channel by channel.
#include "ChannelIIR.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
// The compile-time order must match the design passed in, since it fixes the kernel type while the
// design arrives at run time. The engine comes by reference, so each call draws new samples and
// moves the state that later designs are drawn from.
template <size_t order>
void expectSameBitsAsTheFramework (const juce::dsp::IIR::Coefficients<float>& design, std::mt19937& engine)
{
    constexpr int numChannels = 2;
    constexpr int numSamples = 4096;

    ChannelIIR<float, order> ours;
    ours.prepare (numChannels);
    ours.setCoefficients (design);

    std::vector<juce::dsp::IIR::Filter<float>> theirs (numChannels);
    // One framework filter holds the state of one channel, so each channel needs its own, while a
    // single ChannelIIR serves both.
    for (auto& filter : theirs)
        filter.coefficients = new juce::dsp::IIR::Coefficients<float> (design);

    std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
    std::vector<float> left (numSamples), right (numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        left[(size_t) i] = sample (engine);
        // Exact zeros at 0, 97, 194 and so on, amid values up to 1000, give this channel data
        // unlike the left's, so state mixed between channels would show.
        right[(size_t) i] = i % 97 == 0 ? 0.0f : 1000.0f * sample (engine);
    }

    // Copied before the kernel overwrites left and right in place.
    auto expectedLeft = left, expectedRight = right;
    for (int i = 0; i < numSamples; ++i)
    {
        expectedLeft[(size_t) i] = theirs[0].processSample (expectedLeft[(size_t) i]);
        expectedRight[(size_t) i] = theirs[1].processSample (expectedRight[(size_t) i]);
    }

    // half frame by frame, half as one run
    float* channels[] { left.data(), right.data() };
    // The end index is exclusive: 2048 one-sample calls, then one call for 2048 to 4095. The
    // filter state has to carry over between them.
    for (int i = 0; i < numSamples / 2; ++i)
        ours.process (channels, numChannels, i, i + 1);
    ours.process (channels, numChannels, numSamples / 2, numSamples);

    // Comparing bytes also tells -0.0 from 0.0, which == would not.
    EXPECT_EQ (std::memcmp (left.data(), expectedLeft.data(), sizeof (float) * numSamples), 0);
    EXPECT_EQ (std::memcmp (right.data(), expectedRight.data(), sizeof (float) * numSamples), 0);
}
} // namespace

TEST (ChannelIIR, GivesTheFrameworkFiltersBitsForRandomDesigns)
{
    using Array = juce::dsp::IIR::ArrayCoefficients<float>;
    std::mt19937 engine (17);
    std::uniform_real_distribution<double> unit (0.0, 1.0);

    for (int round = 0; round < 40; ++round)
    {
        SCOPED_TRACE (round);
        const auto rate = 8000.0 + 376000.0 * unit (engine);
        // Stays below half the rate: at 8000 Hz the corner reaches at most about 3636 Hz.
        const auto corner = (float) (10.0 + (rate / 2.2 - 10.0) * unit (engine));
        const auto q = (float) (0.3 + 4.0 * unit (engine));
        const auto gain = (float) (0.1 + 4.0 * unit (engine));

        // second order, normalised from a0 != 1 as the framework normalises
        expectSameBitsAsTheFramework<2> (juce::dsp::IIR::Coefficients<float> (Array::makeHighShelf (rate, corner, q, gain)), engine);
        expectSameBitsAsTheFramework<2> (juce::dsp::IIR::Coefficients<float> (Array::makeLowPass (rate, corner, q)), engine);
        expectSameBitsAsTheFramework<1> (juce::dsp::IIR::Coefficients<float> (Array::makeFirstOrderHighPass (rate, corner)), engine);
        expectSameBitsAsTheFramework<1> (juce::dsp::IIR::Coefficients<float> (Array::makeFirstOrderLowPass (rate, corner)), engine);
    }
}
