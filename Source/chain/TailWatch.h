#pragma once

#include "fv3/statevisitor.hpp"

#include <cmath>

/** Tells the chain when a tail has died away for good, at sample positions that depend on
    nothing but the audio: time is cut into slices of `sliceFrames` frames counted from the
    chain's preparation. At the end of each slice whose input was silent and whose wet output
    stayed below `threshold`, the next part of the reverb's state is looked at, so the cost is
    spread over the frames. Once a whole pass over every sample the reverb holds has found
    nothing at or above the threshold, the tail is gone. */
class TailWatch
{
public:
    static constexpr int sliceFrames = 128;

    /** Reverb state samples looked at per frame of a quiet slice. */
    static constexpr long samplesPerFrame = 32;

    /** -240 dBFS: what may remain of a tail when the chain stops running it. With the output
        gain at its +24 dB top, and the few dozen samples the reverb sums into each output
        sample, what the sleeping chain leaves out stays below -200 dBFS. */
    static constexpr float threshold = 1.0e-12f;

    /** Back to the start of a slice, with nothing looked at. */
    void restart() noexcept
    {
        framesIntoSlice = 0;
        restartPass();
    }

    /** Forgets what the pass has looked at so far: the next quiet slice starts a new one. */
    void restartPass() noexcept
    {
        scanned = 0;
        sliceQuiet = true;
    }

    int framesToSliceEnd() const noexcept { return sliceFrames - framesIntoSlice; }

    /** Counts frames run through the chain (never past the slice's end); `quiet` when their
        input was silent and the wet output below the threshold. True at the slice's end, where
        `finishSlice` must follow. */
    bool advance (int frames, bool quiet) noexcept
    {
        sliceQuiet = sliceQuiet && quiet;
        framesIntoSlice += frames;
        return framesIntoSlice >= sliceFrames;
    }

    /** Counts frames the chain did not run (asleep). */
    void skip (int frames) noexcept { framesIntoSlice = (framesIntoSlice + frames) % sliceFrames; }

    /** Counts frames run with sounding input, across slice ends: the pass starts again after
        them, and a slice they end inside is not quiet. */
    void passSounding (int frames) noexcept
    {
        skip (frames);
        scanned = 0;
        sliceQuiet = framesIntoSlice == 0;
    }

    /** Ends the slice: after a quiet slice with the chain `settled`, shows `visitState` (a
        function taking an fv3::statevisitor&) the next part of the state. True once a whole
        pass has found nothing at or above the threshold; the next pass then starts afresh. */
    template <typename VisitState>
    bool finishSlice (bool settled, VisitState&& visitState) noexcept
    {
        const bool quiet = sliceQuiet && settled;
        framesIntoSlice = 0;
        sliceQuiet = true;

        if (! quiet)
        {
            scanned = 0;
            return false;
        }

        Scan scan { scanned, scanned + sliceFrames * samplesPerFrame };
        visitState (scan);

        if (scan.loud > 0)
        {
            scanned = 0;
            return false;
        }

        scanned = scan.to;
        if (scanned < scan.seen)
            return false;

        scanned = 0;
        return true;
    }

private:
    /** Counts the samples at or above the threshold among samples from .. to - 1 of all those
        shown, each ring taken oldest first: which samples a slice looks at then depends on the
        audio alone, not on where each ring's writing has got to. */
    struct Scan final : fv3::statevisitor
    {
        Scan (long fromSample, long toSample) noexcept : from (fromSample), to (toSample) {}

        void visit (const float* ring, long count, long oldest) noexcept override
        {
            const auto begin = (from > seen ? from : seen) - seen;
            const auto end = (to < seen + count ? to : seen + count) - seen;
            seen += count;
            if (begin >= end)
                return;

            // ring slots oldest + begin .. oldest + end - 1, in at most two runs
            const auto first = (oldest + begin) % count;
            const auto firstRun = end - begin < count - first ? end - begin : count - first;
            loud += countLoud (ring + first, firstRun) + countLoud (ring, end - begin - firstRun);
        }

        static long countLoud (const float* samples, long count) noexcept
        {
            // every sample counted (no early way out), so the loop runs in vector lanes; a NaN counts
            long found = 0;
            for (long i = 0; i < count; ++i)
                found += std::abs (samples[i]) < threshold ? 0 : 1;
            return found;
        }

        long from, to;
        long seen = 0, loud = 0;
    };

    int framesIntoSlice = 0;
    long scanned = 0;
    bool sliceQuiet = true;
};
