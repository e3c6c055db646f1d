#include "progenitor2.hpp"

#include <algorithm>

namespace fv3
{

namespace
{
constexpr float referenceRate = 34125.0f; // base lengths are in samples at this rate
constexpr long inputModulation = 10;      // input all-pass excursion, scaled by the rate alone

constexpr long crossLengthsL[] {430, 341, 264, 174};
constexpr long crossLengthsR[] {447, 324, 247, 191};

// U1 .. U20, not rounded to primes
constexpr long moreTapLengths[] {110, 790, 2, 189, 121, 10, 480, 359, 103, 30,
                                 26, 10, 780, 109, 1200, 1310, 780, 10, 310, 800};

// reverbType that selects the plain progenitor_f network
constexpr unsigned int firstGeneration = 30;
} // namespace

progenitor2_f::progenitor2_f()
{
    noise.setroughness (noiseRoughness);
    noise.setsize (noiseLength);

    setidiffusion1 (0.78f);
    setcrossdiffusion (0.78f);
    setnoisemodmix (0.09f);
    setnoisefeedbackdepth (0.06f);
    setcrossmix (0.4f);
    setphaseallpass (150.0f, 4.0f);
}

progenitor2_f::~progenitor2_f() = default;

//==============================================================================
void progenitor2_f::setFsFactors()
{
    progenitor_f::setFsFactors();

    const float F = getTotalFactorFs() / referenceRate;
    const float Fm = getTotalSampleRate() / referenceRate;

    for (int k = 0; k < inputStages; ++k)
    {
        inputAllpassL[k].setsize (p_ (iAllpassLCo[k], F), p_ (inputModulation, Fm));
        inputAllpassR[k].setsize (p_ (iAllpassRCo[k], F), p_ (inputModulation, Fm));
    }

    for (int k = 0; k < moreTapCount; ++k)
        moreTaps[k] = f_ (moreTapLengths[k], F);

    for (int k = 0; k < crossStages; ++k)
    {
        crossDiffuserL[k].setsize (p_ (crossLengthsL[k], F));
        crossDiffuserR[k].setsize (p_ (crossLengthsR[k], F));
    }

    setidiffusion1 (inputDiffusion);
    setcrossdiffusion (crossDiffusion);
    updatephaseallpass();
}

void progenitor2_f::mute()
{
    progenitor_f::mute();
    clearinputsection();
    noise.mute();
}

void progenitor2_f::clearsignal()
{
    progenitor_f::clearsignal();
    clearinputsection();
}

void progenitor2_f::clearinputsection() noexcept
{
    phaseAllpassL.mute();
    phaseAllpassR.mute();

    for (int k = 0; k < inputStages; ++k)
    {
        inputAllpassL[k].mute();
        inputAllpassR[k].mute();
    }

    for (int k = 0; k < crossStages; ++k)
    {
        crossDiffuserL[k].mute();
        crossDiffuserR[k].mute();
    }
}

void progenitor2_f::visitstate (statevisitor& visitor) const
{
    progenitor_f::visitstate (visitor);

    phaseAllpassL.visitstate (visitor);
    phaseAllpassR.visitstate (visitor);

    for (int k = 0; k < inputStages; ++k)
    {
        inputAllpassL[k].visitstate (visitor);
        inputAllpassR[k].visitstate (visitor);
    }

    for (int k = 0; k < crossStages; ++k)
    {
        crossDiffuserL[k].visitstate (visitor);
        crossDiffuserR[k].visitstate (visitor);
    }
}

void progenitor2_f::keeptime (long frames) noexcept
{
    if (reverbType == firstGeneration)
        progenitor_f::keeptime (frames);
    else if (issized())
        keepmodulationtime (frames, nullptr);
}

void progenitor2_f::keeptime (long frames, const glide& perFrame) noexcept
{
    if (reverbType == firstGeneration || !issized())
    {
        for (long i = 0; i < frames; ++i)
        {
            setdelaymodrate (perFrame.rates[i]);
            setcrossmix (perFrame.crossMixes[i]);
            progenitor2_f::keeptime (1);
        }
        return;
    }

    keepmodulationtime (frames, &perFrame);
    if (frames > 0)
        crossMix = perFrame.crossMixes[frames - 1];
}

void progenitor2_f::keepmodulationtime (long frames, const glide* perFrame) noexcept
{
    // The steps runinput and runoutputblock take for each frame, in the same arithmetic: the
    // noise first, a block at a time, then the recursions in locals, side by side.
    auto delayOscillator = delayModOscillator, combOscillator = combModOscillator;
    auto delaySmoother = delayModSmoother, combSmoother = combModSmoother;
    float r[inputblock::frames];

    for (long start = 0; start < frames; start += inputblock::frames)
    {
        const long count = std::min (inputblock::frames, frames - start);
        noise.process (r, count);

        for (long j = 0; j < count; ++j)
        {
            // the oscillator is designed again only for a new rate, as runinput does it
            if (perFrame != nullptr && perFrame->rates[start + j] != requested.delayModRate)
            {
                delayModOscillator = delayOscillator;
                setdelaymodrate (perFrame->rates[start + j]);
                delayOscillator = delayModOscillator;
            }

            delaySmoother.process ((std::clamp (delayOscillator.process(), -1.0f, 1.0f) + noiseModMix * r[j]) * delayModDepth);
            combSmoother.process (std::clamp (combOscillator.process(), -1.0f, 1.0f) * combModDepth);
        }
    }

    delayModOscillator = delayOscillator;
    combModOscillator = combOscillator;
    delayModSmoother = delaySmoother;
    combModSmoother = combSmoother;
}

//==============================================================================
void progenitor2_f::setidiffusion1 (float value)
{
    inputDiffusion = value;

    for (int k = 0; k < inputStages; ++k)
    {
        for (auto* allpass : {&inputAllpassL[k], &inputAllpassR[k]})
        {
            allpass->setbasefeedback (-value);
            allpass->setfeedback (-value);
        }
    }
}

void progenitor2_f::setcrossdiffusion (float value)
{
    crossDiffusion = value;

    for (int k = 0; k < crossStages; ++k)
    {
        crossDiffuserL[k].setfeedback (value);
        crossDiffuserR[k].setfeedback (value);
    }
}

void progenitor2_f::setphaseallpass (float hz, float octaves)
{
    phaseFreq = hz;
    phaseBandwidth = octaves;
    updatephaseallpass();
}

void progenitor2_f::updatephaseallpass() noexcept
{
    phaseAllpassL.setallpass (phaseFreq, phaseBandwidth, getTotalSampleRate());
    phaseAllpassR.setallpass (phaseFreq, phaseBandwidth, getTotalSampleRate());
}

//==============================================================================
void progenitor2_f::processreplace (float* inputL, float* inputR, float* outputL, float* outputR, long numsamples)
{
    if (reverbType == firstGeneration)
    {
        progenitor_f::processreplace (inputL, inputR, outputL, outputR, numsamples);
        return;
    }

    if (!issized())
    {
        processdry (inputL, inputR, outputL, outputR, numsamples);
        return;
    }

    processblocks (inputL, inputR, outputL, outputR, numsamples, nullptr);
}

void progenitor2_f::processreplace (float* inputL, float* inputR, float* outputL, float* outputR, long numsamples, const glide& perFrame)
{
    if (reverbType == firstGeneration || !issized())
    {
        // a network without the input section: one call per frame
        for (long i = 0; i < numsamples; ++i)
        {
            setdelaymodrate (perFrame.rates[i]);
            setcrossmix (perFrame.crossMixes[i]);
            processreplace (inputL + i, inputR + i, outputL + i, outputR + i, 1);
        }
        return;
    }

    processblocks (inputL, inputR, outputL, outputR, numsamples, &perFrame);
}

void progenitor2_f::processblocks (float* inputL, float* inputR, float* outputL, float* outputR, long numsamples, const glide* perFrame)
{
    runbuiltfor (instructions, [&] { runblocks (inputL, inputR, outputL, outputR, numsamples, perFrame); });
}

void progenitor2_f::runblocks (float* inputL, float* inputR, float* outputL, float* outputR, long numsamples, const glide* perFrame) noexcept
{
    for (long start = 0; start < numsamples; start += inputblock::frames)
    {
        const long frames = std::min (inputblock::frames, numsamples - start);
        const glide glideHere {perFrame != nullptr ? perFrame->rates + start : nullptr, perFrame != nullptr ? perFrame->crossMixes + start : nullptr};
        runinput (inputL + start, inputR + start, frames, perFrame != nullptr ? &glideHere : nullptr);

        // the tank in pieces short enough for its taps and cross-feeds to be read around them
        for (long piece = 0, length = 0; piece < frames; piece += length)
        {
            length = std::min (tankreach(), frames - piece);
            runtank (piece, length);

            for (long j = 0; j < length; ++j)
            {
                const auto& v = tapRows;
                const float directL = v[0][j] - v[1][j] + v[2][j] - v[3][j] - v[4][j];
                const float nestedL = v[5][j] + v[6][j] + v[7][j] - v[8][j] + v[9][j] + v[10][j] + v[11][j] - v[12][j];
                const auto mixL = static_cast<float> (0.469 * v[13][j] + 0.219 * directL + 0.064 * nestedL + 0.045 * v[14][j]);

                const float directR = v[15][j] - v[16][j] + v[17][j] - v[18][j] - v[19][j] - v[20][j];
                const float nestedR = v[21][j] + v[22][j] + v[23][j] - v[24][j] + v[25][j] + v[26][j] + v[27][j] - v[28][j];
                const auto mixR = static_cast<float> (0.469 * v[29][j] + 0.219 * directR + 0.064 * nestedR + 0.045 * v[30][j]);

                block.mixL[j] = mixL;
                block.mixR[j] = mixR;
            }

            const long at = start + piece;
            outputblock (block.mixL, block.mixR, block.dryL + piece, block.dryR + piece, outputL + at, outputR + at, length);
        }
    }
}

void progenitor2_f::runtank (long piece, long length) noexcept
{
    const auto& L = tankL;
    const auto& R = tankR;

    // the output taps, in the order the mix adds them
    const ringtap blockTaps[outputTapCount] {
        // left: direct, nested, then the two weighted on their own
        L.delay3.tapat (taps[T8]), R.delay3.tapat (taps[T10]), L.delay3.tapat (taps[T1]), R.delay2.tapat (moreTaps[U1]),
        R.delay3.tapat (taps[T2]),
        delay4tapat (L, taps[T11]), L.nestAP2.innertapat (moreTaps[U5]), L.nestAP2.outertapat (moreTaps[U7]),
        R.nestAP2.outertapat (moreTaps[U9]), L.nestAP3.innertapat (moreTaps[U11]), L.nestAP3.middletapat (moreTaps[U13]),
        L.nestAP3.outertapat (moreTaps[U15]), R.nestAP3.middletapat (moreTaps[U19]),
        L.delay2.tapat (taps[T9]), delay4tapat (L, moreTaps[U17]),
        // right
        R.delay3.tapat (taps[T2]), L.delay3.tapat (taps[T4]), R.delay3.tapat (taps[T6]), delay4tapat (L, taps[T7]),
        L.delay2.tapat (moreTaps[U2]), L.delay3.tapat (moreTaps[U4]),
        delay4tapat (R, taps[T5]), R.nestAP2.innertapat (moreTaps[U6]), R.nestAP2.outertapat (moreTaps[U8]),
        L.nestAP2.outertapat (moreTaps[U10]), R.nestAP3.innertapat (moreTaps[U12]), R.nestAP3.middletapat (moreTaps[U14]),
        R.nestAP3.outertapat (moreTaps[U16]), L.nestAP3.middletapat (moreTaps[U20]),
        R.delay2.tapat (taps[T3]), delay4tapat (R, moreTaps[U18]),
    };

    float* rows[outputTapCount];
    for (int t = 0; t < outputTapCount; ++t)
        rows[t] = tapRows[t];

    const auto& b = block;
    tankblock (b.inL + piece, b.inR + piece, b.o + piece, b.n + piece, length, &phaseAllpassL, &phaseAllpassR, blockTaps, rows, outputTapCount);
}

void progenitor2_f::runinput (const float* inputL, const float* inputR, long frames, const glide* perFrame) noexcept
{
    auto& b = block;

    // Copied out for the loop, the filters keep their states in registers (through the object,
    // any store to the block could be a store to them); they go back after it.
    auto dcL = dcBlockL, dcR = dcBlockR;
    auto oscillator = delayModOscillator;
    auto smoother = delayModSmoother;

    // The noise in a call of its own, across which the filters' states would have to leave the
    // registers. b.n holds it until the offsets replace it.
    noise.process (b.n, frames);

    for (long j = 0; j < frames; ++j)
    {
        // the oscillator is designed again only for a new rate, as one call per frame would
        if (perFrame != nullptr && perFrame->rates[j] != requested.delayModRate)
        {
            delayModOscillator = oscillator;
            setdelaymodrate (perFrame->rates[j]);
            oscillator = delayModOscillator;
        }

        // the caller's samples stay as they are; a NaN, infinity or subnormal is read as 0 so it
        // cannot settle in the DC blockers' state
        b.dryL[j] = flush (inputL[j]);
        b.dryR[j] = flush (inputR[j]);
        b.diffusedL[j] = dcL.process (b.dryL[j]);
        b.diffusedR[j] = dcR.process (b.dryR[j]);

        const float r = b.n[j];
        const float v = (std::clamp (oscillator.process(), -1.0f, 1.0f) + noiseModMix * r) * delayModDepth;
        b.o[j] = smoother.process (v);
        b.n[j] = r * noiseFeedbackDepth;
    }

    dcBlockL = dcL;
    dcBlockR = dcR;
    delayModOscillator = oscillator;
    delayModSmoother = smoother;

    // the stages share their depth, so each of the two reads is worked out once a frame
    const float depth = inputAllpassL[0].getmodulationdepth();

    for (long j = 0; j < frames; ++j)
    {
        b.ahead[j] = allpassm_f::readfor (depth, b.o[j]);
        b.behind[j] = allpassm_f::readfor (depth, -b.o[j]);
    }

    b.aheadInReach = inputAllpassL[0].staysinreach (b.ahead, frames);
    b.behindInReach = inputAllpassL[0].staysinreach (b.behind, frames);

    // The stages alternate the sign of the left modulation and of the right feedback offset.
    // Every all-pass sees its samples in order, with each frame's feedback offset and read.
    if (inputsharedepth (depth) && b.aheadInReach && b.behindInReach)
        runinputlanes (depth, frames);
    else
        runinputgroups (depth, frames);

    std::copy (b.diffusedL, b.diffusedL + frames, b.crossL);
    std::copy (b.diffusedR, b.diffusedR + frames, b.crossR);

    for (int k = 0; k < crossStages; ++k)
    {
        crossDiffuserL[k].processblock (b.crossL, frames);
        crossDiffuserR[k].processblock (b.crossR, frames);
    }

    auto lowpassL = inputLowpassL, lowpassR = inputLowpassR;

    for (long j = 0; j < frames; ++j)
    {
        if (perFrame != nullptr)
            crossMix = perFrame->crossMixes[j];

        b.inL[j] = lowpassL.process (b.diffusedL[j] + crossMix * b.crossR[j]);
        b.inR[j] = lowpassR.process (b.diffusedR[j] + crossMix * b.crossL[j]);
    }

    inputLowpassL = lowpassL;
    inputLowpassR = lowpassR;
}

bool progenitor2_f::inputsharedepth (float depth) const noexcept
{
    bool shared = true;
    for (int k = 0; k < inputStages; ++k)
        shared = shared && inputAllpassL[k].getmodulationdepth() == depth && inputAllpassR[k].getmodulationdepth() == depth;
    return shared;
}

void progenitor2_f::runinputlanes (float depth, long frames) noexcept
{
    // In three sets, so that the long first stages are not held to the short passes the last
    // ones' rings allow; a set of two vectors keeps enough recursions going side by side.
    runinputlanes<4> (0, depth, frames);
    runinputlanes<4> (4, depth, frames);
    runinputlanes<2> (8, depth, frames);
}

template <std::size_t stages>
void progenitor2_f::runinputlanes (int first, float depth, long frames) noexcept
{
    // The stages read side by side, a pass at a time, then write in turn down each side's
    // cascade. A pass only reads samples written before it, so each stage still sees the one
    // before it. Lane 0 of each four, a left stage of even index, reads at -o.
    auto& b = block;
    allpassm_f* allpasses[2 * stages];
    float* signals[2 * stages];
    const float* feedbacks[2 * stages];

    for (std::size_t s = 0; s < stages; ++s)
    {
        const int k = first + static_cast<int> (s);
        const bool even = k % 2 == 0;
        planinputstage (inputAllpassL[k], b.feedbacks[2 * k], nullptr, false, even, depth, frames);
        planinputstage (inputAllpassR[k], b.feedbacks[2 * k + 1], nullptr, even, false, depth, frames);

        allpasses[2 * s] = &inputAllpassL[k];
        allpasses[2 * s + 1] = &inputAllpassR[k];
        signals[2 * s] = b.diffusedL;
        signals[2 * s + 1] = b.diffusedR;
        feedbacks[2 * s] = b.feedbacks[2 * k];
        feedbacks[2 * s + 1] = b.feedbacks[2 * k + 1];
    }

    allpassm_f::processlanes<0b0001> (allpasses, signals, feedbacks, b.ahead, b.behind, frames);
}

void progenitor2_f::runinputgroups (float depth, long frames) noexcept
{
    // Each stage takes the whole block before the next; two stages of each side go at a time,
    // their reads side by side.
    auto& b = block;

    for (int k = 0; k < inputStages; k += 2)
    {
        const auto evenL = planinputstage (inputAllpassL[k], b.feedbacks[0], b.ownReads[0], false, true, depth, frames);
        const auto evenR = planinputstage (inputAllpassR[k], b.feedbacks[1], b.ownReads[1], true, false, depth, frames);
        const auto oddL = planinputstage (inputAllpassL[k + 1], b.feedbacks[2], b.ownReads[2], false, false, depth, frames);
        const auto oddR = planinputstage (inputAllpassR[k + 1], b.feedbacks[3], b.ownReads[3], false, false, depth, frames);

        allpassm_f::processgroup<4> ({&inputAllpassL[k], &inputAllpassR[k], &inputAllpassL[k + 1], &inputAllpassR[k + 1]},
                                     {b.diffusedL, b.diffusedR, b.diffusedL, b.diffusedR},
                                     {b.feedbacks[0], b.feedbacks[1], b.feedbacks[2], b.feedbacks[3]},
                                     {evenL.reads, evenR.reads, oddL.reads, oddR.reads}, frames,
                                     evenL.inReach && evenR.inReach && oddL.inReach && oddR.inReach);
    }
}

progenitor2_f::stageplan progenitor2_f::planinputstage (const allpassm_f& allpass, float* feedbacks, allpassm_f::modulatedread* ownReads,
                                                        bool offsetDown, bool modulationDown, float depth, long frames) noexcept
{
    const auto& b = block;
    const float base = allpass.getbasefeedback();

    if (offsetDown)
        for (long j = 0; j < frames; ++j)
            feedbacks[j] = base - b.n[j];
    else
        for (long j = 0; j < frames; ++j)
            feedbacks[j] = base + b.n[j];

    // an all-pass of another depth works out its own reads
    if (allpass.getmodulationdepth() != depth)
    {
        for (long j = 0; j < frames; ++j)
            ownReads[j] = allpassm_f::readfor (allpass.getmodulationdepth(), modulationDown ? -b.o[j] : b.o[j]);

        return {ownReads, allpass.staysinreach (ownReads, frames)};
    }

    return modulationDown ? stageplan {b.behind, b.behindInReach} : stageplan {b.ahead, b.aheadInReach};
}

} // namespace fv3
