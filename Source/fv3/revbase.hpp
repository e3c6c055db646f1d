#pragma once

#include "delay.hpp"
#include "instructionset.hpp"

namespace fv3
{

/** Base of the reverb generators: sample rate and size factor (from which every length is
    derived), length conversion, wet/dry/width gains and the pre-delay lines.

    Lengths are base lengths times a factor, truncated, at least 1, and raised to the next
    prime in prime mode. A positive initial delay delays the wet signal, a negative one the dry
    signal. Stereo law: out = dry * dryLinear + wetDirect * own wet + wetCross * other wet. */
class revbase_f
{
public:
    revbase_f();
    virtual ~revbase_f();

    revbase_f (const revbase_f&) = delete;
    revbase_f& operator= (const revbase_f&) = delete;

    /** Ignored when fs <= 0; otherwise recomputes every length (setFsFactors) and mutes if
        muteOnChange is set. */
    virtual void setSampleRate (float fs);
    virtual float getSampleRate() { return sampleRate; }
    virtual float getTotalSampleRate() { return getSampleRate(); }

    /** The size factor; ignored when <= 0, otherwise as setSampleRate. */
    virtual void setRSFactor (float factor);
    virtual float getRSFactor() const { return rsFactor; }
    /** Sizes every buffer once for room-size factors up to `largest` at the current rate, so
        that setRSFactor within it allocates nothing. The current factor stays. */
    void reserveRSFactor (float largest);
    virtual float getTotalFactorFs() { return getSampleRate() * getRSFactor(); }

    /** Recomputes what depends on the rate and factor; the base keeps the pre-delay's duration. */
    virtual void setFsFactors();

    virtual void setReverbType (unsigned int type) { reverbType = type; }
    virtual unsigned int getReverbType() { return reverbType; }

    /** Pre-delay in samples: n >= 0 delays the wet signal, n < 0 delays the dry signal by -n. */
    virtual void setInitialDelay (long n);
    virtual long getInitialDelay() { return initialDelay; }
    virtual void setPreDelay (float ms);
    virtual float getPreDelay() const { return preDelay; }
    virtual long getLatency() { return 0; }

    /** Makes room for wet pre-delays up to n samples, so that setting one within it allocates nothing. */
    void reserveInitialDelay (long n)
    {
        wetDelayL.reserve (n);
        wetDelayR.reserve (n);
    }

    /** Clears the pre-delay lines; derived classes clear their own state as well. */
    virtual void mute();

    /** Clears what mute clears apart from what keeps time (a modulation's oscillator, noise and
        smoothing): every sample on the signal path. */
    virtual void clearsignal();

    /** Shows the visitor every sample clearsignal clears. */
    virtual void visitstate (statevisitor& visitor) const;

    /** Moves what keeps time on by `frames` frames, as processing that many frames of silence
        would while every sample held is silent: those then stay as they are, and processing
        can go on later as if it had run all along. Nothing keeps time here. */
    virtual void keeptime (long frames) noexcept;

    virtual void processreplace (float* inputL, float* inputR, float* outputL, float* outputR, long numsamples) = 0;

    virtual void setwet (float dB);
    virtual float getwet() { return wetDb; }
    virtual void setwetr (float value);
    virtual float getwetr() const { return wetLinear; }
    virtual void setdry (float dB);
    virtual float getdry() { return dryDb; }
    virtual void setdryr (float value);
    virtual float getdryr() { return dryLinear; }
    virtual void setwidth (float value);
    virtual float getwidth() const { return width; }

    virtual void setPrimeMode (bool on) { primeMode = on; }
    virtual bool getPrimeMode() { return primeMode; }
    virtual void setMuteOnChange (bool on) { muteOnChange = on; }
    virtual bool getMuteOnChange() { return muteOnChange; }

    /** Runs the hot loops built for `set` where this CPU can run them, else the baseline
        build; returns the set used. The output bits are the same either way. */
    instructionset setinstructionset (instructionset set) noexcept
    {
        instructions = canrun (set) ? set : instructionset::baseline;
        return instructions;
    }
    instructionset getinstructionset() const noexcept { return instructions; }

    /** Writes the rate and the levels to stderr. */
    virtual void printconfig();

    /** wetDirect = wet (0.5 w + 0.5), wetCross = wet 0.5 (1 - w). */
    virtual void update_wet();

    /** f clamped to 0 .. getTotalSampleRate() / 2. */
    virtual float limFs2 (float freq);

    /** trunc (x * factor), at least 1. */
    virtual long f_ (long n, float factor);
    virtual long f_ (float x, float factor);

    /** f_, raised to the next prime in prime mode. */
    virtual long p_ (long n, float factor);
    virtual long p_ (float x, float factor);

    // int arguments would be ambiguous between the long and float forms
    long f_ (int n, float factor) { return f_ (static_cast<long> (n), factor); }
    long p_ (int n, float factor) { return p_ (static_cast<long> (n), factor); }

protected:
    long initialDelay = 0;
    delay_f dryDelayL;
    delay_f dryDelayR;
    delay_f wetDelayL;
    delay_f wetDelayR;
    float sampleRate = 48000.0f;
    float rsFactor = 1.0f;
    float preDelay = 0.0f;
    float wetDb = 0.0f;
    float wetLinear = 1.0f;
    float wetDirect = 1.0f;
    float wetCross = 0.0f;
    float dryDb = 0.0f;
    float dryLinear = 1.0f;
    float width = 1.0f;
    bool primeMode = true;
    bool muteOnChange = false;
    unsigned int reverbType = 0;
    instructionset instructions = defaultinstructionset();
};

} // namespace fv3
