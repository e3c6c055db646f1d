#include "SignalChain.h"
#include "ChainLimits.h"
#include "Subnormals.h"
#include "TailLength.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr float wetTrimDb = -9.0f;
} // namespace

RoomSettings SignalChain::roomSettingsFor (const ChainSettings& s)
{
    RoomSettings room;
    room.preDelayMs = s.preDelayMs;
    room.decay = s.decaySeconds;
    room.roomSize = quellar::fractionOfPercent (s.roomSizePercent);
    room.width = quellar::fractionOfPercent (s.widthPercent);
    room.diffusion = s.diffusionPercent * 0.0095f;
    room.modRate = s.modRateHz;
    // The depth is kept below what would push the modulated delays past the diffusers' feedback.
    const auto depth = 0.008f * s.modDepthPercent;
    room.modDepth = depth < 0.0f ? 0.0f : juce::jmin ((1.0f - room.diffusion) / room.modRate, depth);
    room.dampingHiFreq = s.dampingHiFreqHz;
    room.dampingLoFreq = s.dampingLoFreqHz;
    room.dampingHiMult = s.dampingHiMult;
    room.dampingLoMult = s.dampingLoMult;
    room.earlySend = s.earlySend;
    room.earlyLevel = s.earlyLevel;
    room.lateLevel = s.lateLevel;
    return room;
}

namespace
{
/** std::isfinite as a compare, which vectorises: a NaN fails it too. */
bool isFiniteSample (float x) noexcept
{
    return std::abs (x) <= std::numeric_limits<float>::max();
}

/** A non-finite sample would lodge in every filter state downstream: it enters as silence. A
    finite but huge one is limited, so nothing inside the reverb overflows, and a subnormal one
    enters as zero. */
void limitInput (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);
        for (int i = 0; i < numSamples; ++i)
        {
            const auto limited = juce::jlimit (-quellar::maximumInputLevel, quellar::maximumInputLevel, samples[i]);
            samples[i] = isFiniteSample (samples[i]) ? quellar::flushSubnormal (limited) : 0.0f;
        }
    }
}

/** Whether frames from .. to - 1 of every channel are exactly zero. */
bool isSilent (const juce::AudioBuffer<float>& buffer, int from, int to)
{
    // every sample counted (no early way out), so the loop runs in vector lanes
    int sounding = 0;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel);
        for (int i = from; i < to; ++i)
            sounding += samples[i] != 0.0f ? 1 : 0;
    }
    return sounding == 0;
}

// Searches for sounding frames look at stretches this long, then at the frames of one.
constexpr int searchStretch = 64;

/** The first frame from `from` on where any channel sounds; `to` if none does. */
int firstSoundingFrame (const juce::AudioBuffer<float>& buffer, int from, int to)
{
    for (int i = from; i < to; i += searchStretch)
    {
        const auto end = juce::jmin (to, i + searchStretch);
        if (isSilent (buffer, i, end))
            continue;
        for (int j = i;; ++j)
            if (! isSilent (buffer, j, j + 1))
                return j;
    }
    return to;
}

/** The last frame before `to` where any channel sounds; `from` - 1 if none does. */
int lastSoundingFrame (const juce::AudioBuffer<float>& buffer, int from, int to)
{
    for (int i = to; i > from; i -= searchStretch)
    {
        const auto begin = juce::jmax (from, i - searchStretch);
        if (isSilent (buffer, begin, i))
            continue;
        for (int j = i - 1;; --j)
            if (! isSilent (buffer, j, j + 1))
                return j;
    }
    return from - 1;
}

/** Whether the first numSamples of every channel stay below `level`. */
bool staysBelow (const juce::AudioBuffer<float>& buffer, int numSamples, float level)
{
    int above = 0;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel);
        for (int i = 0; i < numSamples; ++i)
            above += std::abs (samples[i]) < level ? 0 : 1;
    }
    return above == 0;
}

bool allFinite (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    // every sample is counted (no early way out), so the loop runs in vector lanes
    int nonFinite = 0;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel);
        for (int i = 0; i < numSamples; ++i)
            nonFinite += isFiniteSample (samples[i]) ? 0 : 1;
    }
    return nonFinite == 0;
}
} // namespace

void SignalChain::prepare (const juce::dsp::ProcessSpec& spec)
{
    const auto numChannels = (int) spec.numChannels;
    const auto blockSize = juce::jmax (1, (int) spec.maximumBlockSize);
    const juce::dsp::ProcessSpec stageSpec { spec.sampleRate, (juce::uint32) blockSize, spec.numChannels };

    focus.prepare (stageSpec);
    air.prepare (stageSpec);
    warmth.prepare (stageSpec);
    reverb.setSettings (roomSettingsFor (settings));
    reverb.prepare (stageSpec);
    inputHighCut.prepare (stageSpec);
    inputLowCut.prepare (stageSpec);
    eqHighCut.prepare (stageSpec);
    eqLowCut.prepare (stageSpec);

    // Kept when large enough: a reset prepares again after blocks have shrunk these.
    sendBuffer.setSize (numChannels, blockSize, false, false, true);
    wetBuffer.setSize (numChannels, blockSize, false, false, true);

    // Each cut starts fully open and glides to its setting over its ramp.
    applySettingsToStages();
    preparedSpec = stageSpec;
    prepared = true;
    asleep = false;
    tailWatch.restart();
}

void SignalChain::reset()
{
    // Prepared again for the same rate, channels and block size, no stage allocates.
    if (prepared)
        prepare (preparedSpec);
}

void SignalChain::setSettings (const ChainSettings& newSettings)
{
    static_assert (sizeof (ChainSettings) == 25 * sizeof (float), "ChainSettings is compared byte-wise: no padding");
    const bool changed = std::memcmp (&newSettings, &settings, sizeof (ChainSettings)) != 0;

    settings = newSettings;
    if (prepared) // otherwise prepare hands them on
        applySettingsToStages();

    // A setting takes effect as it would awake; whatever it moves is looked at afresh.
    if (changed)
        wake();
}

void SignalChain::setTailEnd (TailEnd end) noexcept
{
    tailEnd = end;
    wake();
}

void SignalChain::wake() noexcept
{
    asleep = false;
    tailWatch.restartPass();
}

void SignalChain::applySettingsToStages()
{
    inputHighCut.setCutoff (settings.inputHighCutHz);
    inputLowCut.setCutoff (settings.inputLowCutHz);
    eqHighCut.setCutoff (settings.eqHighCutHz);
    eqLowCut.setCutoff (settings.eqLowCutHz);
    reverb.setSettings (roomSettingsFor (settings));
    focus.setAmount (settings.focusStrengthPercent, settings.focusRecoveryMs);
    air.setAmount (settings.airPercent);
    warmth.setAmount (settings.warmthPercent);
}

void SignalChain::restartReverb()
{
    reverb.reset();
    wake();
}

void SignalChain::resetStages()
{
    for (auto* cut : { &inputHighCut, &eqHighCut })
        cut->reset();
    for (auto* cut : { &inputLowCut, &eqLowCut })
        cut->reset();
    reverb.reset();
    focus.reset();
    air.reset();
    warmth.reset();
}

void SignalChain::process (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();

    if (! prepared || numChannels < 2 || numSamples == 0)
        return;

    juce::ScopedNoDenormals noDenormals;

    limitInput (buffer);

    buffer.applyGain (juce::Decibels::decibelsToGain (settings.inputGainDb));

    if (tailEnd == TailEnd::runForEver)
    {
        processAwake (buffer);
        return;
    }

    for (int start = 0; start < numSamples;)
    {
        if (asleep)
        {
            // The first sounding frame wakes the chain there: nothing of it is lost or late.
            const auto end = firstSoundingFrame (buffer, start, numSamples);
            sleepThrough (buffer, start, end - start);
            if (end < numSamples)
                wake();
            start = end;
            continue;
        }

        const auto soundingEnd = lastSoundingFrame (buffer, start, numSamples) + 1;
        if (soundingEnd > start)
        {
            // In one run up to the end of the slice that holds the last sounding frame.
            auto end = start + tailWatch.framesToSliceEnd();
            if (end < soundingEnd)
                end += (soundingEnd - end + TailWatch::sliceFrames - 1) / TailWatch::sliceFrames * TailWatch::sliceFrames;
            end = juce::jmin (end, numSamples);

            juce::AudioBuffer<float> part (buffer.getArrayOfWritePointers(), numChannels, start, end - start);
            processAwake (part);
            tailWatch.passSounding (end - start);
            start = end;
            continue;
        }

        const auto end = juce::jmin (numSamples, start + tailWatch.framesToSliceEnd());
        processQuietStretch (buffer, start, end - start);
        start = end;
    }
}

void SignalChain::processQuietStretch (juce::AudioBuffer<float>& buffer, int start, int numSamples)
{
    juce::AudioBuffer<float> part (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, numSamples);
    processAwake (part);

    const auto quiet = staysBelow (wetBuffer, numSamples, TailWatch::threshold);
    if (! tailWatch.advance (numSamples, quiet))
        return;

    const auto visitState = [this] (fv3::statevisitor& visitor) { reverb.visitReverbState (visitor); };
    if (! tailWatch.finishSlice (isSettledForSleep(), visitState) || ! areStagesQuiet())
        return;

    // What is left lies far below anything heard, yet would keep the reverb busy for minutes,
    // and the output never quite reaches zero: it is cleared here, at a place that depends on
    // the audio alone. With every state silent, resting changes no bit of what follows.
    clearTail();
    asleep = tailEnd == TailEnd::sleep;
}

void SignalChain::clearTail()
{
    inputLowCut.reset();
    inputHighCut.reset();
    reverb.clearTail();
    eqLowCut.reset();
    eqHighCut.reset();
    focus.clearEnvelopes();
    air.reset();
    warmth.reset();
}

void SignalChain::sleepThrough (juce::AudioBuffer<float>& buffer, int start, int numSamples)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        juce::FloatVectorOperations::clear (buffer.getWritePointer (channel, start), numSamples);

    reverb.keepTime (numSamples);
    tailWatch.skip (numSamples);
}

bool SignalChain::isSettledForSleep() const noexcept
{
    return inputLowCut.isSettled() && inputHighCut.isSettled() && eqLowCut.isSettled() && eqHighCut.isSettled()
           && air.isSettled() && warmth.isSettled() && reverb.isSettledButForSlowGlides();
}

bool SignalChain::areStagesQuiet() noexcept
{
    const auto largest = std::max ({ inputLowCut.getFilters().largestState(), inputHighCut.getFilters().largestState(),
                                     eqLowCut.getFilters().largestState(), eqHighCut.getFilters().largestState(),
                                     air.getFilters().largestState(), reverb.largestFilterState() });
    return largest < TailWatch::threshold && focus.isAtRest();
}

void SignalChain::processAwake (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();

    wetBuffer.setSize (numChannels, numSamples, false, false, true);
    sendBuffer.makeCopyOf (buffer, true);

    inputLowCut.processThen (inputHighCut, sendBuffer);

    reverb.process (sendBuffer, wetBuffer, numSamples);

    wetBuffer.applyGain (juce::Decibels::decibelsToGain (wetTrimDb));

    processWetStages (buffer);
    warmth.process (wetBuffer);

    // Should a state have gone non-finite all the same, every stage starts afresh and the
    // stretch's wet signal is dropped: the next one is clean.
    if (! allFinite (wetBuffer, numSamples))
    {
        resetStages();
        wetBuffer.clear();
    }

    const auto m = quellar::fractionOfPercent (settings.mixPercent);
    const auto g = juce::Decibels::decibelsToGain (settings.outputGainDb);
    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* out = buffer.getWritePointer (channel);
        const auto* wet = wetBuffer.getReadPointer (channel);
        for (int i = 0; i < numSamples; ++i)
            out[i] = (out[i] * (1.0f - m) + wet[i] * m) * g;
    }
}

void SignalChain::processWetStages (const juce::AudioBuffer<float>& dry)
{
    const bool stereo = wetBuffer.getNumChannels() == 2 && dry.getNumChannels() == 2 && focus.getNumChannels() == 2
                        && eqLowCut.getFilters().getNumChannels() == 2 && eqHighCut.getFilters().getNumChannels() == 2
                        && air.getFilters().getNumChannels() == 2;

    if (! (stereo && eqLowCut.isSettled() && eqHighCut.isSettled() && air.isSettled()))
    {
        eqLowCut.processThen (eqHighCut, wetBuffer);
        focus.process (dry, wetBuffer);
        air.process (wetBuffer);
        return;
    }

    // Settled and in stereo, the cuts, focus and air take each frame in turn, in one loop: their
    // recursions then run side by side rather than one stage after another. Each sample goes
    // through the same steps in the same order as through the stages' own process calls.
    focus.beginBlock();
    auto lowCut = eqLowCut.getFilters().loadPair();
    auto highCut = eqHighCut.getFilters().loadPair();
    auto shelf = air.getFilters().loadPair();
    const auto* const* drySamples = dry.getArrayOfReadPointers();
    auto* const left = wetBuffer.getWritePointer (0);
    auto* const right = wetBuffer.getWritePointer (1);

    for (int i = 0; i < wetBuffer.getNumSamples(); ++i)
    {
        const auto cutLeft = highCut.processLeft (lowCut.processLeft (left[i]));
        const auto cutRight = highCut.processRight (lowCut.processRight (right[i]));
        const auto gain = focus.nextGain (drySamples, 2, i);
        left[i] = shelf.processLeft (cutLeft * gain);
        right[i] = shelf.processRight (cutRight * gain);
    }

    eqLowCut.getFilters().storePair (lowCut);
    eqHighCut.getFilters().storePair (highCut);
    air.getFilters().storePair (shelf);
}

double SignalChain::tailSeconds (const ChainSettings& s)
{
    // Hosts stop processing after this, so it must cover the whole audible tail.
    return reverbTailSeconds (s.preDelayMs, s.roomSizePercent, s.decaySeconds, s.inputGainDb, s.outputGainDb);
}
