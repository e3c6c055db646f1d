#include "QuellarRoomDSP.h"
#include "ChainLimits.h"
#include "fv3/portablemath.hpp"

#include <utility>

namespace
{
constexpr float wetClip = 1.1f;

void setFactorIfChanged (fv3::revbase_f& reverb, float factor)
{
    // Resizing restarts the modulated all-passes and mutes the reflections: only a new room size may do that.
    if (factor > 0.0f && reverb.getRSFactor() != factor)
        reverb.setRSFactor (factor);
}
} // namespace

float QuellarRoomDSP::lateScaleFor (float roomSize) { return 0.25f + 0.7f * roomSize; }

float QuellarRoomDSP::earlyScaleFor (float lateScale) { return ((lateScale - 0.25f) * 0.88f) / 0.7f + 0.12f; }

float QuellarRoomDSP::lateDecayFor (float decaySeconds, float lateScale)
{
    return juce::jmin (juce::jlimit (0.1f, 10.0f, decaySeconds), maximumDecayPerLateScale * lateScale);
}

void QuellarRoomDSP::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;

    // Size the reverb objects for the current room at once, so the first block need not resize them.
    resizeForRoom (settings.roomSize);

    early.setSampleRate ((float) sampleRate);
    late.setSampleRate ((float) sampleRate);
    // Every line sized once for the largest room, so that a new room size resizes them in place.
    const auto largestLateScale = lateScaleFor (1.0f);
    early.reserveRSFactor (earlyScaleFor (largestLateScale));
    late.reserveRSFactor (largestLateScale);
    early.reserveInitialDelay ((long) (quellar::maximumPreDelayMs * sampleRate / 1000.0) + 1);

    // Glide times, a step per sample frame: the levels and the send quickly, the cross-feed and
    // the modulation rate over seconds, as slow changes of the room's character.
    const std::pair<juce::SmoothedValue<float>*, double> glides[] {
        { &earlySendSmoothed, 0.01 },       { &earlyLevelSmoothed, 0.01 }, { &lateLevelSmoothed, 0.01 },
        { &widthComplementSmoothed, 5.0 }, { &modRateSmoothed, 10.0 },
    };
    // Every preparation starts from the same place, whatever ran before: each glide from 0 to
    // its setting, which the next block applies again.
    for (auto [smoother, seconds] : glides)
    {
        smoother->reset (sampleRate, seconds);
        smoother->setCurrentAndTargetValue (0.0f);
    }
    settings.bumpVersion();
    appliedModRate = appliedCrossMix = -1.0f;

    fadeLength = juce::jmax (1, juce::roundToInt (sizeFadeSeconds * sampleRate));
    fadePosition = fadeLength;
    fadeDirection = 0;
    resizeAtOnce = true;

    for (auto* filter : { &lateInputLowPass, &lateHighBand, &lateLowBand })
        filter->prepare (2);
    mute();
    updateFilters();
}

void QuellarRoomDSP::reset()
{
    mute();
    settings.bumpVersion();
    fadePosition = fadeLength;
    fadeDirection = 0;
    resizeAtOnce = true;
}

void QuellarRoomDSP::setSettings (const RoomSettings& newSettings)
{
    auto next = newSettings;
    next.version = settings.version;
    if (! next.sameBytesAs (settings))
    {
        settings = next;
        settings.bumpVersion();
    }
}

void QuellarRoomDSP::mute()
{
    early.mute();
    late.mute();
}

void QuellarRoomDSP::resetDampingFilters()
{
    for (auto* filter : { &lateInputLowPass, &lateHighBand, &lateLowBand })
        filter->reset();
}

void QuellarRoomDSP::updateFilters()
{
    const auto rate = (float) sampleRate;
    const auto hiFreq = quellar::limitCorner (settings.dampingHiFreq, rate);
    const auto loFreq = quellar::limitCorner (settings.dampingLoFreq, rate);

    // The framework's first-order designs (bilinear, n = tan (pi f / fs)), with a tan that gives
    // the same bits on every machine. Normalised in place, as the framework normalises a design:
    // no allocation after the first.
    const auto warped = [rate] (float f) { return fv3::portabletan (juce::MathConstants<float>::pi * f / rate); };
    const auto hiN = warped (hiFreq);
    firstOrderDesign = std::array<float, 4> { hiN, hiN, hiN + 1.0f, hiN - 1.0f };
    lateInputLowPass.setCoefficients (firstOrderDesign);
    lateInputLowPass.reset();
    lateLowBand.setCoefficients (firstOrderDesign);
    const auto loN = warped (loFreq);
    firstOrderDesign = std::array<float, 4> { 1.0f, -1.0f, loN + 1.0f, loN - 1.0f };
    lateHighBand.setCoefficients (firstOrderDesign);

    highBandGain = juce::Decibels::decibelsToGain (-20.0f * settings.dampingHiMult);
    lowBandGain = juce::Decibels::decibelsToGain (-10.0f * settings.dampingLoMult);
}

void QuellarRoomDSP::applySettingsIfChanged()
{
    if (settings.sameBytesAs (appliedSettings))
        return;

    const auto& s = settings;
    const auto width = juce::jlimit (0.0f, 1.0f, s.width);

    earlySendSmoothed.setTargetValue (juce::jlimit (0.0f, 1.0f, s.earlySend));
    earlyLevelSmoothed.setTargetValue (juce::jlimit (0.0f, 1.0f, s.earlyLevel));
    lateLevelSmoothed.setTargetValue (juce::jlimit (0.0f, 1.0f, s.lateLevel));
    widthComplementSmoothed.setTargetValue (1.0f - width);

    const auto lateScale = lateScaleFor (s.roomSize);
    if (resizeAtOnce)
        resizeForRoom (s.roomSize);
    else if (lateScale != late.getRSFactor())
        fadeDirection = -1; // the resize waits for the fade-out's silence
    else if (fadeDirection < 0)
        fadeDirection = 1;  // back to the size the objects have: no resize needed

    early.setPreDelay (juce::jlimit (0.0f, quellar::maximumPreDelayMs, s.preDelayMs));

    late.setidiffusion1 (0.95f * s.diffusion);
    late.setcrossdiffusion (0.95f * s.diffusion);
    late.setdecaytime (lateDecayFor (s.decay, lateScale));

    const auto rate = juce::jlimit (0.05f, 5.0f, s.modRate);
    modRateSmoothed.setTargetValue (rate);
    const auto v = 25.0f - 23.0f * (rate - 0.05f) / 4.95f;
    const auto noiseAmount = juce::jlimit (0.002f, 0.025f, 0.001f * v);
    late.setnoisemodmix (noiseAmount);
    late.setnoisefeedbackdepth (1.618f * noiseAmount);
    late.setdelaymoddepth (s.modDepth);

    late.setphaseallpass (200.0f, 0.7f);

    if (s.dampingHiFreq != appliedSettings.dampingHiFreq || s.dampingLoFreq != appliedSettings.dampingLoFreq
        || s.dampingHiMult != appliedSettings.dampingHiMult || s.dampingLoMult != appliedSettings.dampingLoMult)
        updateFilters();

    appliedSettings = settings;
}

void QuellarRoomDSP::resizeForRoom (float roomSize)
{
    const auto lateScale = lateScaleFor (roomSize);
    setFactorIfChanged (early, earlyScaleFor (lateScale));
    setFactorIfChanged (late, lateScale);
}

float QuellarRoomDSP::nextFadeGain() noexcept
{
    const auto gain = (float) fadePosition / (float) fadeLength;
    fadePosition += fadeDirection;
    if (fadeDirection > 0 && fadePosition >= fadeLength)
        fadeDirection = 0;
    return gain;
}

void QuellarRoomDSP::applyModulation (float rate, float crossMix)
{
    // The oscillator's redesign (a sine and a cosine) is only worth doing for a new rate.
    if (rate != appliedModRate)
    {
        late.setdelaymodrate (rate);
        appliedModRate = rate;
    }
    if (crossMix != appliedCrossMix)
    {
        late.setcrossmix (crossMix);
        appliedCrossMix = crossMix;
    }
}

void QuellarRoomDSP::processLate (int n)
{
    // Settled, the late reverb takes the chunk with the values it has. While the modulation rate
    // or the cross-feed glides, each frame takes that frame's values, inside the reverb's blocks.
    if (! modRateSmoothed.isSmoothing() && ! widthComplementSmoothed.isSmoothing())
    {
        applyModulation (modRateSmoothed.getCurrentValue(), widthComplementSmoothed.getCurrentValue());
        late.processreplace (lateInL.data(), lateInR.data(), lateOutL.data(), lateOutR.data(), n);
        return;
    }

    if (n <= 0)
        return;

    for (size_t i = 0; i < (size_t) n; ++i)
    {
        glideRates[i] = modRateSmoothed.getNextValue();
        glideCrossMixes[i] = widthComplementSmoothed.getNextValue();
    }

    late.processreplace (lateInL.data(), lateInR.data(), lateOutL.data(), lateOutR.data(), n,
                         { glideRates.data(), glideCrossMixes.data() });
    appliedModRate = glideRates[(size_t) n - 1];
    appliedCrossMix = glideCrossMixes[(size_t) n - 1];
}

bool QuellarRoomDSP::isSettledButForSlowGlides() const noexcept
{
    return settings.sameBytesAs (appliedSettings) && fadeDirection == 0 && ! earlySendSmoothed.isSmoothing()
           && ! earlyLevelSmoothed.isSmoothing() && ! lateLevelSmoothed.isSmoothing();
}

void QuellarRoomDSP::visitReverbState (fv3::statevisitor& visitor) const
{
    early.visitstate (visitor);
    late.visitstate (visitor);
}

float QuellarRoomDSP::largestFilterState() const noexcept
{
    return juce::jmax (lateInputLowPass.largestState(), lateHighBand.largestState(), lateLowBand.largestState());
}

void QuellarRoomDSP::clearTail()
{
    early.clearsignal();
    late.clearsignal();
    resetDampingFilters();
}

void QuellarRoomDSP::keepTime (int numSamples)
{
    // Chunk by chunk as processLate takes them: the frames of a glide one by one, settled ones together.
    for (int p = 0; p < numSamples; p += chunkSize)
    {
        if (! modRateSmoothed.isSmoothing() && ! widthComplementSmoothed.isSmoothing())
        {
            applyModulation (modRateSmoothed.getCurrentValue(), widthComplementSmoothed.getCurrentValue());
            late.keeptime (numSamples - p);
            return;
        }

        const auto n = (size_t) juce::jmin (chunkSize, numSamples - p);
        for (size_t i = 0; i < n; ++i)
        {
            glideRates[i] = modRateSmoothed.getNextValue();
            glideCrossMixes[i] = widthComplementSmoothed.getNextValue();
        }

        late.keeptime ((long) n, { glideRates.data(), glideCrossMixes.data() });
        appliedModRate = glideRates[n - 1];
        appliedCrossMix = glideCrossMixes[n - 1];
    }
}

void QuellarRoomDSP::process (const juce::AudioBuffer<float>& send, juce::AudioBuffer<float>& wet, int numSamples)
{
    applySettingsIfChanged();

    earlyOutL.fill (0.0f);
    earlyOutR.fill (0.0f);
    lateOutL.fill (0.0f);
    lateOutR.fill (0.0f);

    // The reverb objects take non-const input pointers but do not write them.
    auto* send0 = const_cast<float*> (send.getReadPointer (0));
    auto* send1 = const_cast<float*> (send.getReadPointer (1));
    auto* wet0 = wet.getWritePointer (0);
    auto* wet1 = wet.getWritePointer (1);

    resizeAtOnce = false;

    for (int p = 0, n = 0; p < numSamples; p += n)
    {
        // Silent now: the new size starts empty, as a fresh room would. What a resize keeps of
        // the old tail would come back cut up into the new line lengths.
        if (fadeDirection < 0 && fadePosition == 0)
        {
            resizeForRoom (settings.roomSize);
            mute();
            resetDampingFilters();
            fadeDirection = 1;
        }

        // A fade-out ends a chunk where it reaches silence, so the resize lands on that sample.
        n = juce::jmin (chunkSize, numSamples - p);
        if (fadeDirection < 0)
            n = juce::jmin (n, fadePosition);

        // Fading in, the send itself rises: every delay line fills from a ramp, so no reflection
        // starts with a step, however late it arrives.
        auto* in0 = send0 + p;
        auto* in1 = send1 + p;
        if (fadeDirection > 0)
        {
            for (int i = 0; i < n; ++i)
            {
                const auto gain = nextFadeGain();
                fadedSendL[(size_t) i] = in0[i] * gain;
                fadedSendR[(size_t) i] = in1[i] * gain;
            }
            in0 = fadedSendL.data();
            in1 = fadedSendR.data();
        }

        early.processreplace (in0, in1, earlyOutL.data(), earlyOutR.data(), n);

        auto lowPass = lateInputLowPass.loadPair();
        for (int i = 0; i < n; ++i)
        {
            const auto e = earlySendSmoothed.getNextValue();
            lateInL[(size_t) i] = lowPass.processLeft (earlyOutL[(size_t) i] * e + in0[i]);
            lateInR[(size_t) i] = lowPass.processRight (earlyOutR[(size_t) i] * e + in1[i]);
        }
        lateInputLowPass.storePair (lowPass);

        processLate (n);

        auto highBand = lateHighBand.loadPair();
        auto lowBand = lateLowBand.loadPair();
        for (int i = 0; i < n; ++i)
        {
            const auto lateL = highBand.processLeft (lateOutL[(size_t) i]) * highBandGain + lowBand.processLeft (lateOutL[(size_t) i]) * lowBandGain;
            const auto lateR = highBand.processRight (lateOutR[(size_t) i]) * highBandGain + lowBand.processRight (lateOutR[(size_t) i]) * lowBandGain;
            const auto a = earlyLevelSmoothed.getNextValue();
            const auto b = lateLevelSmoothed.getNextValue();
            wet0[p + i] = juce::jlimit (-wetClip, wetClip, earlyOutL[(size_t) i] * a + lateL * b);
            wet1[p + i] = juce::jlimit (-wetClip, wetClip, earlyOutR[(size_t) i] * a + lateR * b);
        }
        lateHighBand.storePair (highBand);
        lateLowBand.storePair (lowBand);

        if (fadeDirection < 0)
            for (int i = 0; i < n; ++i)
            {
                const auto gain = nextFadeGain();
                wet0[p + i] *= gain;
                wet1[p + i] *= gain;
            }
    }
}
