#pragma once

#include "buffer.hpp"
#include "filters.hpp"
#include "lanes.hpp"

#include <cmath>
#include <cstddef>
#include <memory>

namespace fv3
{

/** Schroeder all-pass: u = x + g d, y = d - g u, with d the u of `length` samples ago. */
class allpass_f
{
public:
    /** Resizes to n samples keeping the stored signal, passed once more through the all-pass
        on the way; n < 1 is ignored. On allocation failure prints
        "allpass::setsize(n) bad_alloc", rethrows and keeps the all-pass as it was. */
    void setsize (long n);
    long getsize() const noexcept { return length; }

    /** Zeroes the buffer and rewinds the position. */
    void mute() noexcept;
    void visitstate (statevisitor& visitor) const noexcept { visitor.visit (samples.get(), length, position); }

    void setfeedback (float value) noexcept { feedback = value; }
    float getfeedback() const noexcept { return feedback; }

    float process (float input) noexcept
    {
        const float delayed = samples.get()[position];
        const float u = input + feedback * delayed;
        const float output = flush (delayed - feedback * u);
        samples.get()[position] = u;

        if (++position >= length)
            position = 0;

        return output;
    }

    /** `count` samples of `signal` in place, as as many process calls. Within one pass round the
        buffer no sample reads what another of the pass wrote, so each is worked out on its own
        and the pass vectorises. */
    void processblock (float* signal, long count) noexcept
    {
        float* const s = samples.get();
        const float g = feedback;

        position = ringruns (position, length, count, [=] (long at, long frame, long n)
        {
            float* const ring = s + at;
            float* const x = signal + frame;

            for (long j = 0; j < n; ++j)
            {
                const float delayed = ring[j];
                const float u = x[j] + g * delayed;
                ring[j] = u;
                x[j] = flushselect (delayed - g * u);
            }
        });
    }

    /** The u of k samples ago, read after a process call (k = 1 is the newest). */
    float tap (long k) const noexcept
    {
        return length > 0 ? samples.get()[wrapindex (position - k, length)] : 0.0f;
    }

private:
    float feedback = 0.0f;
    samplestore samples;
    long length = 0;
    long position = 0;
};

//==============================================================================
/** Modulated all-pass: the delay is n + m' v samples (v in -1 .. 1), its fraction read through
    a first-order all-pass interpolator. The owner may change `feedback` per sample around
    `baseFeedback`; mute restores it. */
class allpassm_f
{
public:
    /** Buffer of n + m' samples with m' = m clamped to 0 .. n; the content is discarded.
        n <= 0 is ignored. On allocation failure prints "allpassm::setsize(n + m') bad_alloc",
        rethrows and keeps the all-pass as it was. */
    void setsize (long n, long m);
    void setsize (long n) { setsize (n, 0); }
    long getsize() const noexcept { return length; }
    long getmodulationsize() const noexcept { return modulationLength; }

    /** Zeroes the buffer and the interpolator, rewinds the positions, restores `baseFeedback`. */
    void mute() noexcept;
    void visitstate (statevisitor& visitor) const noexcept
    {
        // the guards either side of the ring only repeat some of its slots
        visitor.visit (samples.get() + headGuard, length, writePosition);
        visitor.visit (readState);
    }

    void setfeedback (float value) noexcept { feedback = value; }
    float getfeedback() const noexcept { return feedback; }
    void setbasefeedback (float value) noexcept { baseFeedback = value; }
    float getbasefeedback() const noexcept { return baseFeedback; }
    void setdecay (float value) noexcept { decay = value; }
    float getdecay() const noexcept { return decay; }

    /** Where a modulated read falls: `whole` samples behind the read position, with the
        interpolator's weight `mu`. */
    struct modulatedread
    {
        long whole;
        float mu;
    };

    static modulatedread readfor (float depthScale, float modulation) noexcept
    {
        const auto depth = static_cast<float> (static_cast<double> (depthScale) * (static_cast<double> (modulation) + 1.0));
        const float whole = floorwhole (depth);
        return {static_cast<long> (whole), whole - depth + 1.0f};
    }

    /** A read worked out once per sample for every all-pass of the same depth scale m' and
        modulation; an all-pass of another depth works out its own. */
    struct sharedread
    {
        sharedread (float scale, float v) noexcept : depthScale (scale), modulation (v), read (readfor (scale, v)) {}

        float depthScale;
        float modulation;
        modulatedread read;
    };

    /** One step of the interpolator (before flush), from the sample at the read, its state
        and the sample before: one expression for every form, scalar or in vector lanes. */
    template <typename Value>
    static Value interpolate (Value mu, Value now, Value state, Value before) noexcept
    {
        return mu * (now - state) + before;
    }

    /** The depth scale m' of this all-pass's reads. */
    float getmodulationdepth() const noexcept { return modulationDepth; }

    float process (float input, float modulation) noexcept { return process (input, readfor (modulationDepth, modulation)); }

    float process (float input, const sharedread& shared) noexcept
    {
        return process (input, modulationDepth == shared.depthScale ? shared.read : readfor (modulationDepth, shared.modulation));
    }

    float process (float input, const modulatedread& read) noexcept
    {
        // one add in the usual range; a modulation outside -1 .. 1 still reads inside the buffer
        const long r = wrapindex (readPosition - read.whole, length);
        const long rp = r > 0 ? r - 1 : r - 1 + length;

        const float* const ring = samples.get() + headGuard;
        const float delayed = flush (interpolate (read.mu, ring[r], readState, ring[rp]));
        readState = delayed;

        if (++readPosition >= length)
            readPosition = 0;

        const float w = input + feedback * delayed;
        samples.get()[headGuard + writePosition] = w;
        mirror (writePosition, 1);

        if (++writePosition >= length)
            writePosition = 0;

        return decay * delayed - feedback * w;
    }

    float process (float input) noexcept { return process (input, 0.0f); }

    /** The most frames processblock takes in one pass: n - m', at least 1. Reads that stay within
        -1 .. 1 of modulation (whole in 0 .. 2 m' - 1) then never reach a sample of the same pass. */
    long blockreach() const noexcept { return std::max (1L, length - 2 * modulationLength); }

    /** Whether every read keeps whole within 0 .. 2 m' - 1, as processblock's passes need. */
    bool staysinreach (const modulatedread* reads, long count) const noexcept
    {
        // one unsigned compare: a negative whole reads as a huge one
        const auto reach = static_cast<unsigned long> (2 * modulationLength);
        bool inside = true;
        for (long j = 0; j < count; ++j)
            inside &= static_cast<unsigned long> (reads[j].whole) < reach;
        return inside;
    }

    /** `count` samples of `signal` in place, as as many process calls: sample j with the
        feedback feedbacks[j] and the read reads[j]; `inReach` when staysinreach (reads, count).
        The feedback stays at the last one. A pass first reads the delayed samples of up to
        blockreach() frames, none of which the pass writes, then writes them all, vectorised. */
    void processblock (float* signal, const float* feedbacks, const modulatedread* reads, long count, bool inReach) noexcept
    {
        processgroup<1> ({this}, {signal}, {feedbacks}, {reads}, count, inReach);
    }

    /** processblock of `count` all-passes, all-pass k on signals[k] with feedbacks[k] and
        reads[k], their reads side by side: recursions that do not wait for one another. The
        writes follow in the order given, so a signal may pass through several of them.
        `inReach` for every set of reads. */
    template <std::size_t count>
    static void processgroup (allpassm_f* const (&allpasses)[count], float* const (&signals)[count], const float* const (&feedbacks)[count],
                              const modulatedread* const (&reads)[count], long frames, bool inReach) noexcept
    {
        runpasses (allpasses, signals, feedbacks, frames, inReach ? passreach (allpasses) : 1,
                   [&] (float (&delayed)[count][maxpass], long start, long n) { readgroup (allpasses, reads, delayed, start, n, inReach); },
                   [] (std::size_t, long, long) {});
    }

    /** processgroup for all-passes that each read at one of two shared sets of reads, all of
        them in reach (staysinreach): all-pass k reads at behind[j] where bit k % 4 of
        behindLanes is set, else at ahead[j]. Their interpolators run four to a vector, a frame
        at a time (the last vector's spare lanes repeat the first all-pass). */
    template <unsigned behindLanes, std::size_t count>
    static void processlanes (allpassm_f* const (&allpasses)[count], float* const (&signals)[count], const float* const (&feedbacks)[count],
                              const modulatedread* ahead, const modulatedread* behind, long frames) noexcept
    {
        processlanes<behindLanes> (allpasses, signals, feedbacks, ahead, behind, frames, [] (std::size_t, long, long) {});
    }

    /** processlanes calling afterWrite (k, start, n) after all-pass k writes frames start ..
        start + n - 1 of a pass, for what runs between the all-passes of a cascade. */
    template <unsigned behindLanes, std::size_t count, typename AfterWrite>
    static void processlanes (allpassm_f* const (&allpasses)[count], float* const (&signals)[count], const float* const (&feedbacks)[count],
                              const modulatedread* ahead, const modulatedread* behind, long frames, AfterWrite&& afterWrite) noexcept
    {
        runpasses (allpasses, signals, feedbacks, frames, passreach (allpasses),
                   [&] (float (&delayed)[count][maxpass], long start, long n) { readlanes<behindLanes> (allpasses, ahead + start, behind + start, delayed, n); },
                   afterWrite);
    }

    /** The most frames one pass takes. */
    static constexpr long maxpass = 128;

    /** The most frames one pass of these all-passes takes with every read in reach. */
    template <std::size_t count>
    static long passreach (allpassm_f* const (&allpasses)[count]) noexcept
    {
        long reach = maxpass;
        for (const auto* allpass : allpasses)
            reach = std::min (reach, allpass->blockreach());
        return reach;
    }

    /** One pass of processlanes in two halves, for all-passes whose reads may go ahead of their
        writes (nothing written in between reaches their buffers): readahead gives the delayed
        samples of the next `frames` frames (at most passreach (allpasses)) into delayed[k], then
        all-pass k takes them with writeahead, as that pass would. */
    template <unsigned behindLanes, std::size_t count>
    static void readahead (allpassm_f* const (&allpasses)[count], const modulatedread* ahead, const modulatedread* behind,
                           float (&delayed)[count][maxpass], long frames) noexcept
    {
        readlanes<behindLanes> (allpasses, ahead, behind, delayed, frames);
    }

    void writeahead (float* signal, const float* feedbacks, const float* delayed, long count) noexcept
    {
        writepass (signal, feedbacks, delayed, count);
    }

private:
    /** The passes of processgroup and processlanes, `reach` frames at most: read (delayed, start,
        n) gives the delayed samples of frames start .. start + n - 1, which the all-passes then
        write in turn, afterWrite (k, start, n) following all-pass k. */
    template <std::size_t count, typename Read, typename AfterWrite>
    static void runpasses (allpassm_f* const (&allpasses)[count], float* const (&signals)[count], const float* const (&feedbacks)[count],
                           long frames, long reach, Read&& read, AfterWrite&& afterWrite) noexcept
    {
        float delayed[count][maxpass];

        for (long start = 0; start < frames; start += reach)
        {
            const long n = std::min (reach, frames - start);
            read (delayed, start, n);

            for (std::size_t k = 0; k < count; ++k)
            {
                allpasses[k]->writepass (signals[k] + start, feedbacks[k] + start, delayed[k], n);
                afterWrite (k, start, n);
            }
        }
    }

    /** A pass's second half, after its reads (readgroup): writes the frames' samples and turns `signal` into
        the output, with the feedback feedbacks[j] for frame j. The feedback stays at the last. */
    void writepass (float* signal, const float* feedbacks, const float* delayed, long count) noexcept
    {
        float* const s = samples.get() + headGuard;
        const float g = decay;

        writePosition = ringruns (writePosition, length, count, [=] (long at, long frame, long n)
        {
            float* const ring = s + at;
            float* const x = signal + frame;
            const float* const f = feedbacks + frame;
            const float* const d = delayed + frame;

            for (long j = 0; j < n; ++j)
            {
                const float w = x[j] + f[j] * d[j];
                ring[j] = w;
                x[j] = g * d[j] - f[j] * w;
            }

            mirror (at, n);
        });

        if (count > 0)
            feedback = feedbacks[count - 1];
    }

    /** A pass's first half for several all-passes: the delayed samples of frames start ..
        start + n - 1 into `delayed`, a frame of each in turn. n is at most every all-pass's
        blockreach() and maxpass with reads in reach (`inReach`, see staysinreach), else 1. The
        buffers are only read. */
    template <std::size_t count>
    static void readgroup (allpassm_f* const (&allpasses)[count], const modulatedread* const (&reads)[count], float (&delayed)[count][maxpass],
                           long start, long n, bool inReach) noexcept
    {
        float state[count];

        for (std::size_t k = 0; k < count; ++k)
            state[k] = allpasses[k]->readState;

        if (inReach)
        {
            // The pass's reads fall within the guards around the ring: each all-pass reads on
            // from its position without a wrap.
            const float* from[count];

            for (std::size_t k = 0; k < count; ++k)
                from[k] = allpasses[k]->samples.get() + allpasses[k]->headGuard + allpasses[k]->readPosition;

            for (long j = 0; j < n; ++j)
            {
                for (std::size_t k = 0; k < count; ++k)
                {
                    const auto& read = reads[k][start + j];
                    const float* const at = from[k] + (j - read.whole);

                    state[k] = flush (interpolate (read.mu, at[0], state[k], at[-1]));
                    delayed[k][j] = state[k];
                }
            }

            for (std::size_t k = 0; k < count; ++k)
            {
                auto& allpass = *allpasses[k];
                allpass.readPosition += n;
                if (allpass.readPosition >= allpass.length)
                    allpass.readPosition -= allpass.length;
            }
        }
        else
        {
            for (long j = 0; j < n; ++j)
            {
                for (std::size_t k = 0; k < count; ++k)
                {
                    auto& allpass = *allpasses[k];
                    const auto& read = reads[k][start + j];
                    const long r = wrapindex (allpass.readPosition - read.whole, allpass.length);
                    const long rp = r > 0 ? r - 1 : r - 1 + allpass.length;
                    const float* const ring = allpass.samples.get() + allpass.headGuard;

                    state[k] = flush (interpolate (read.mu, ring[r], state[k], ring[rp]));
                    delayed[k][j] = state[k];

                    if (++allpass.readPosition >= allpass.length)
                        allpass.readPosition = 0;
                }
            }
        }

        for (std::size_t k = 0; k < count; ++k)
            allpasses[k]->readState = state[k];
    }

    /** The interpolator steps of readlanes over a pass, states in `state`, each frame's values
        into `byFrame`; each step flushed if `flushed`. Returns the lanes that held only values
        flush leaves as they are. */
    template <unsigned behindLanes, bool flushed, std::size_t groups, std::size_t count>
    static lanes::ints readlanespass (const float* const (&from)[count], const modulatedread* ahead, const modulatedread* behind,
                                      lanes::floats (&state)[groups], lanes::floats (&byFrame)[maxpass][groups], long n) noexcept
    {
        constexpr auto reads = [] (std::size_t l) { return ((behindLanes >> l) & 1) != 0; };
        lanes::ints kept = ~lanes::ints {};

        for (long j = 0; j < n; ++j)
        {
            const long offsetAhead = j - ahead[j].whole;
            const long offsetBehind = j - behind[j].whole;
            const float muAhead = ahead[j].mu;
            const float muBehind = behind[j].mu;
            const lanes::floats mu {reads (0) ? muBehind : muAhead, reads (1) ? muBehind : muAhead,
                                    reads (2) ? muBehind : muAhead, reads (3) ? muBehind : muAhead};

            for (std::size_t g = 0; g < groups; ++g)
            {
                const float* const* const base = from + g * lanes::width;
                const float* const at0 = base[0] + (reads (0) ? offsetBehind : offsetAhead);
                const float* const at1 = base[1] + (reads (1) ? offsetBehind : offsetAhead);
                const float* const at2 = base[2] + (reads (2) ? offsetBehind : offsetAhead);
                const float* const at3 = base[3] + (reads (3) ? offsetBehind : offsetAhead);

                lanes::floats now, before;
                lanes::splitpairs (at0 - 1, at1 - 1, at2 - 1, at3 - 1, before, now);
                lanes::floats next = interpolate (mu, now, state[g], before);

                if constexpr (flushed)
                    for (std::size_t l = 0; l < lanes::width; ++l)
                        next[l] = flush (next[l]);
                else
                    kept &= lanes::normalorzero (next);

                state[g] = next;
                byFrame[j][g] = next;
            }
        }

        return kept;
    }

    /** readgroup's in-reach pass with the reads at ahead[j] or behind[j] (see processlanes):
        the interpolator steps of four all-passes go side by side in a vector, each lane as the
        scalar step. */
    template <unsigned behindLanes, std::size_t count>
    static void readlanes (allpassm_f* const (&allpasses)[count], const modulatedread* ahead, const modulatedread* behind,
                           float (&delayed)[count][maxpass], long n) noexcept
    {
        constexpr std::size_t groups = (count + lanes::width - 1) / lanes::width;

        lanes::floats state[groups] {};
        const float* from[groups * lanes::width];

        for (std::size_t k = 0; k < groups * lanes::width; ++k)
        {
            const auto& allpass = *allpasses[k < count ? k : 0];
            state[k / lanes::width][k % lanes::width] = allpass.readState;
            from[k] = allpass.samples.get() + allpass.headGuard + allpass.readPosition;
        }

        // Run first without flush, checking only that every value is one flush leaves as it is:
        // the bits are then flush's. Otherwise (a NaN, an infinity or a subnormal on the way)
        // the pass runs again with flush on every lane, from the same states.
        lanes::floats byFrame[maxpass][groups];
        lanes::floats initial[groups];
        std::copy (state, state + groups, initial);

        if (! lanes::all (readlanespass<behindLanes, false> (from, ahead, behind, state, byFrame, n)))
        {
            std::copy (initial, initial + groups, state);
            readlanespass<behindLanes, true> (from, ahead, behind, state, byFrame, n);
        }

        // back to a row per all-pass, four frames at a time
        long j = 0;
        for (; j + 4 <= n; j += 4)
            for (std::size_t g = 0; g < groups; ++g)
            {
                lanes::floats rows[lanes::width] {byFrame[j][g], byFrame[j + 1][g], byFrame[j + 2][g], byFrame[j + 3][g]};
                lanes::transpose (rows);
                for (std::size_t l = 0; l < lanes::width && g * lanes::width + l < count; ++l)
                    std::memcpy (delayed[g * lanes::width + l] + j, &rows[l], sizeof rows[l]);
            }

        for (; j < n; ++j)
            for (std::size_t k = 0; k < count; ++k)
                delayed[k][j] = byFrame[j][k / lanes::width][k % lanes::width];

        for (std::size_t k = 0; k < count; ++k)
        {
            auto& allpass = *allpasses[k];
            allpass.readState = state[k / lanes::width][k % lanes::width];
            allpass.readPosition += n;
            if (allpass.readPosition >= allpass.length)
                allpass.readPosition -= allpass.length;
        }
    }

    /** Copies slots at .. at + n - 1 of the ring, just written, into the guards that repeat them:
        the head guard before the ring holds its last headGuard slots, the tail guard after it its
        first tailGuard slots. */
    void mirror (long at, long n) noexcept
    {
        float* const s = samples.get();
        const float* const ring = s + headGuard;

        const long headFrom = std::max (at, length - headGuard);
        if (headFrom < at + n)
            std::copy (ring + headFrom, ring + at + n, s + headFrom - (length - headGuard));

        const long tailTo = std::min (at + n, tailGuard);
        if (at < tailTo)
            std::copy (ring + at, ring + tailTo, s + headGuard + length + at);
    }

    long startposition() const noexcept;

    float baseFeedback = 0.0f;
    float feedback = 0.0f;
    samplestore samples;
    float readState = 0.0f;
    float decay = 1.0f;
    float modulationDepth = 0.0f;
    long length = 0;
    long readPosition = 0;
    long writePosition = 0;
    long modulationLength = 0;

    // Around the ring of `length` slots, copies of its last 2 m' slots before it and of its
    // first slots after it (as many as a pass takes): a pass whose reads stay in reach then reads
    // straight on, whatever slot it starts from.
    long headGuard = 0;
    long tailGuard = 0;
};

//==============================================================================
/** Two nested all-passes: an inner all-pass (length Li) inside the loop of an outer one (Lo). */
class allpass2_f
{
public:
    /** Inner buffer of Li and outer buffer of Lo samples, content discarded; ignored when
        either is <= 0. On allocation failure prints "allpass2::setsize(Li,Lo) bad_alloc",
        rethrows and keeps the all-pass as it was. */
    void setsize (long innerSize, long outerSize);
    long getinnersize() const noexcept { return innerLength; }
    long getoutersize() const noexcept { return outerLength; }

    /** Zeroes both buffers (when both exist); the positions stay. */
    void mute() noexcept;
    void visitstate (statevisitor& visitor) const noexcept
    {
        visitor.visit (innerSamples.get(), innerLength, innerPosition);
        visitor.visit (outerSamples.get(), outerLength, outerPosition);
    }

    void setinnerfeedback (float value) noexcept { innerFeedback = value; }
    float getinnerfeedback() const noexcept { return innerFeedback; }
    void setouterfeedback (float value) noexcept { outerFeedback = value; }
    float getouterfeedback() const noexcept { return outerFeedback; }
    void setinnerdecay (float value) noexcept { innerDecay = value; }
    float getinnerdecay() const noexcept { return innerDecay; }
    void setouterdecay (float value) noexcept { outerDecay = value; }
    float getouterdecay() const noexcept { return outerDecay; }

    float process (float input) noexcept
    {
        const float outerDelayed = outerSamples.get()[outerPosition];
        const float u = input + outerFeedback * outerDelayed;
        const float output = flush (outerDecay * outerDelayed - outerFeedback * u);

        const float innerDelayed = innerSamples.get()[innerPosition];
        const float s = u + innerFeedback * innerDelayed;
        outerSamples.get()[outerPosition] = flush (innerDecay * innerDelayed - innerFeedback * s);
        innerSamples.get()[innerPosition] = s;

        if (++innerPosition >= innerLength)
            innerPosition = 0;

        if (++outerPosition >= outerLength)
            outerPosition = 0;

        return output;
    }

    /** `count` samples of `signal` in place, as as many process calls. Within a pass round
        either buffer no sample reads what another of the pass wrote, so the pass vectorises. */
    void processblock (float* signal, long count) noexcept
    {
        while (count > 0)
        {
            const long n = std::min ({count, innerLength - innerPosition, outerLength - outerPosition});
            float* const inner = innerSamples.get() + innerPosition;
            float* const outer = outerSamples.get() + outerPosition;

            for (long j = 0; j < n; ++j)
            {
                const float outerDelayed = outer[j];
                const float u = signal[j] + outerFeedback * outerDelayed;
                signal[j] = outerDecay * outerDelayed - outerFeedback * u;

                const float innerDelayed = inner[j];
                const float s = u + innerFeedback * innerDelayed;
                outer[j] = innerDecay * innerDelayed - innerFeedback * s;
                inner[j] = s;
            }

            flushblock (signal, n);
            flushblock (outer, n);
            innerPosition = innerPosition + n >= innerLength ? 0 : innerPosition + n;
            outerPosition = outerPosition + n >= outerLength ? 0 : outerPosition + n;
            signal += n;
            count -= n;
        }
    }

    /** Buffer contents k samples back from the own position, read after a process call (k = 1 is the newest). */
    float innertap (long k) const noexcept
    {
        return innerLength > 0 ? innerSamples.get()[wrapindex (innerPosition - k, innerLength)] : 0.0f;
    }

    float outertap (long k) const noexcept
    {
        return outerLength > 0 ? outerSamples.get()[wrapindex (outerPosition - k, outerLength)] : 0.0f;
    }

    /** Where innertap (k) and outertap (k) read, for a block's taps. */
    ringtap innertapat (long k) const noexcept { return {innerSamples.get(), innerLength, wrapindex (innerPosition - k, innerLength), innerPosition}; }
    ringtap outertapat (long k) const noexcept { return {outerSamples.get(), outerLength, wrapindex (outerPosition - k, outerLength), outerPosition}; }

private:
    float innerFeedback = 0.0f;
    float outerFeedback = 0.0f;
    float innerDecay = 1.0f;
    float outerDecay = 1.0f;
    samplestore innerSamples;
    samplestore outerSamples;
    long innerLength = 0;
    long innerPosition = 0;
    long outerLength = 0;
    long outerPosition = 0;
};

//==============================================================================
/** Three nested all-passes: outer (Lo) around middle (Lm) around a modulated inner one whose
    delay is Li + m' v samples (v in -1 .. 1), read with linear interpolation. */
class allpass3_f
{
public:
    /** Inner buffer of Li + m' (m' = m clamped to 0 .. Li), middle of Lm and outer of Lo samples,
        content discarded; ignored when Li, Lm or Lo is <= 0. On allocation failure prints
        "allpass3::setsize(Li,Lm,Lo) bad_alloc", rethrows and keeps the all-pass as it was. */
    void setsize (long innerSize, long modulation, long middleSize, long outerSize);
    long getinnersize() const noexcept { return innerLength; }
    long getmiddlesize() const noexcept { return middleLength; }
    long getoutersize() const noexcept { return outerLength; }
    long getmodulationsize() const noexcept { return modulationLength; }

    /** Zeroes the three buffers (when all exist) and rewinds the inner positions. */
    void mute() noexcept;
    void visitstate (statevisitor& visitor) const noexcept
    {
        visitor.visit (innerSamples.get(), innerLength, writePosition);
        visitor.visit (middleSamples.get(), middleLength, middlePosition);
        visitor.visit (outerSamples.get(), outerLength, outerPosition);
    }

    void setinnerfeedback (float value) noexcept { innerFeedback = value; }
    float getinnerfeedback() const noexcept { return innerFeedback; }
    void setmiddlefeedback (float value) noexcept { middleFeedback = value; }
    float getmiddlefeedback() const noexcept { return middleFeedback; }
    void setouterfeedback (float value) noexcept { outerFeedback = value; }
    float getouterfeedback() const noexcept { return outerFeedback; }
    void setinnerdecay (float value) noexcept { innerDecay = value; }
    float getinnerdecay() const noexcept { return innerDecay; }
    void setmiddledecay (float value) noexcept { middleDecay = value; }
    float getmiddledecay() const noexcept { return middleDecay; }
    void setouterdecay (float value) noexcept { outerDecay = value; }
    float getouterdecay() const noexcept { return outerDecay; }

    float _process (float input, float modulation) noexcept
    {
        const auto depth = static_cast<float> (static_cast<double> (modulationDepth) * (static_cast<double> (modulation) + 1.0));
        const float whole = floorwhole (depth);
        const float frac = depth - whole;

        // one add in the usual range; a modulation outside -1 .. 1 still reads inside the buffer
        const long r = wrapindex (readPosition - static_cast<long> (whole), innerLength);
        const long rp = r > 0 ? r - 1 : r - 1 + innerLength;

        const float outerDelayed = outerSamples.get()[outerPosition];
        const float u = input + outerFeedback * outerDelayed;
        const float output = flush (outerDecay * outerDelayed - outerFeedback * u);

        const float middleDelayed = middleSamples.get()[middlePosition];
        const float s = u + middleFeedback * middleDelayed;
        outerSamples.get()[outerPosition] = flush (middleDecay * middleDelayed - middleFeedback * s);

        const float innerDelayed = (1.0f - frac) * innerSamples.get()[r] + frac * innerSamples.get()[rp];
        const float w = s + innerFeedback * innerDelayed;
        middleSamples.get()[middlePosition] = flush (innerDecay * innerDelayed - innerFeedback * w);
        innerSamples.get()[writePosition] = w;

        if (++writePosition >= innerLength)
            writePosition = 0;

        if (++readPosition >= innerLength)
            readPosition = 0;

        if (++middlePosition >= middleLength)
            middlePosition = 0;

        if (++outerPosition >= outerLength)
            outerPosition = 0;

        return output;
    }

    float process (float input, float modulation) noexcept { return _process (input, modulation); }
    float process (float input) noexcept { return _process (input, 0.0f); }

    /** Where a modulated read of the inner buffer falls: `whole` samples behind the read
        position, `frac` of the way to the next older one. */
    struct linearread
    {
        long whole;
        float frac;
    };

    linearread readfor (float modulation) const noexcept
    {
        const auto depth = static_cast<float> (static_cast<double> (modulationDepth) * (static_cast<double> (modulation) + 1.0));
        const float whole = floorwhole (depth);
        return {static_cast<long> (whole), depth - whole};
    }

    /** As the modulated all-pass's: how many frames one pass of processblock may take. */
    long blockreach() const noexcept { return std::max (1L, innerLength - 2 * modulationLength); }

    bool staysinreach (const linearread* reads, long count) const noexcept
    {
        // one unsigned compare: a negative whole reads as a huge one
        const auto reach = static_cast<unsigned long> (2 * modulationLength);
        bool inside = true;
        for (long j = 0; j < count; ++j)
            inside &= static_cast<unsigned long> (reads[j].whole) < reach;
        return inside;
    }

    /** `count` samples of `signal` in place, as as many process calls with the reads `reads`
        (from readfor); `inReach` when staysinreach (reads, count). A pass first reads the inner
        buffer for up to blockreach() frames, then writes all three buffers, vectorised. */
    void processblock (float* signal, const linearread* reads, long count, bool inReach) noexcept
    {
        constexpr long maxpass = 128;
        const long reach = inReach ? std::min (blockreach(), maxpass) : 1;
        float innerDelayed[maxpass];

        for (long start = 0; start < count; start += reach)
        {
            const long n = std::min (reach, count - start);
            const float* const inner = innerSamples.get();

            for (long j = 0; j < n; ++j)
            {
                const long r = wrapindex (readPosition - reads[start + j].whole, innerLength);
                const long rp = r > 0 ? r - 1 : r - 1 + innerLength;
                const float frac = reads[start + j].frac;
                innerDelayed[j] = (1.0f - frac) * inner[r] + frac * inner[rp];

                if (++readPosition >= innerLength)
                    readPosition = 0;
            }

            writepass (signal + start, innerDelayed, n);
        }
    }

    /** Buffer contents k samples back from the own position (the read position for the inner
        buffer), read after a process call. */
    float innertap (long k) const noexcept
    {
        return innerLength > 0 ? innerSamples.get()[wrapindex (readPosition - k, innerLength)] : 0.0f;
    }

    float middletap (long k) const noexcept
    {
        return middleLength > 0 ? middleSamples.get()[wrapindex (middlePosition - k, middleLength)] : 0.0f;
    }

    float outertap (long k) const noexcept
    {
        return outerLength > 0 ? outerSamples.get()[wrapindex (outerPosition - k, outerLength)] : 0.0f;
    }

    /** Where innertap (k), middletap (k) and outertap (k) read, for a block's taps. */
    ringtap innertapat (long k) const noexcept { return {innerSamples.get(), innerLength, wrapindex (readPosition - k, innerLength), writePosition}; }
    ringtap middletapat (long k) const noexcept { return {middleSamples.get(), middleLength, wrapindex (middlePosition - k, middleLength), middlePosition}; }
    ringtap outertapat (long k) const noexcept { return {outerSamples.get(), outerLength, wrapindex (outerPosition - k, outerLength), outerPosition}; }

private:
    long startposition() const noexcept;

    /** processblock's second half: the three buffers written for `count` frames whose inner
        reads are in `innerDelayed`; no slot is written twice in one segment. */
    void writepass (float* signal, const float* innerDelayed, long count) noexcept
    {
        while (count > 0)
        {
            const long n = std::min ({count, innerLength - writePosition, middleLength - middlePosition, outerLength - outerPosition});
            float* const inner = innerSamples.get() + writePosition;
            float* const middle = middleSamples.get() + middlePosition;
            float* const outer = outerSamples.get() + outerPosition;

            for (long j = 0; j < n; ++j)
            {
                const float outerDelayed = outer[j];
                const float u = signal[j] + outerFeedback * outerDelayed;
                signal[j] = outerDecay * outerDelayed - outerFeedback * u;

                const float middleDelayed = middle[j];
                const float s = u + middleFeedback * middleDelayed;
                outer[j] = middleDecay * middleDelayed - middleFeedback * s;

                const float w = s + innerFeedback * innerDelayed[j];
                middle[j] = innerDecay * innerDelayed[j] - innerFeedback * w;
                inner[j] = w;
            }

            flushblock (signal, n);
            flushblock (outer, n);
            flushblock (middle, n);
            writePosition = writePosition + n >= innerLength ? 0 : writePosition + n;
            middlePosition = middlePosition + n >= middleLength ? 0 : middlePosition + n;
            outerPosition = outerPosition + n >= outerLength ? 0 : outerPosition + n;
            signal += n;
            innerDelayed += n;
            count -= n;
        }
    }

    float innerFeedback = 0.0f;
    float middleFeedback = 0.0f;
    float outerFeedback = 0.0f;
    samplestore innerSamples;
    samplestore middleSamples;
    samplestore outerSamples;
    float innerDecay = 1.0f;
    float middleDecay = 1.0f;
    float outerDecay = 1.0f;
    float modulationDepth = 0.0f;
    long innerLength = 0;
    long readPosition = 0;
    long writePosition = 0;
    long middleLength = 0;
    long middlePosition = 0;
    long outerLength = 0;
    long outerPosition = 0;
    long modulationLength = 0;
};

} // namespace fv3
