#pragma once

#include "ChainBinding.h"
#include "ChainHandOver.h"
#include "ParameterTable.h"
#include "SignalChain.h"

#include <array>
#include <cstddef>

/** The plug-in's sound without a plug-in host, for the web page: the 27 parameters in their own
    units, the factory rooms, and the signal chain they set, run block by block as the plug-in's
    processor runs it. Written, loaded, prepared and fed as a host drives the plug-in, it gives
    the plug-in's bits. */
class WebReverb
{
public:
    static constexpr size_t numParameters = quellar::parameterTable.size();

    /** The table's defaults, then the default room: where a new plug-in instance starts. */
    WebReverb();

    /** Writes parameter `index` as a host writes it: clamped to its range and stored through
        its 0..1 form, so it holds what the plug-in would hold. Writing the room loads it, and
        a cut-off reaches the chain at the next block. An index past the table changes nothing. */
    void setValue (size_t index, float plainValue);

    /** The plain value parameter `index` holds; 0 past the table. */
    float getValue (size_t index) const noexcept;

    /** Writes factory room `index` into its parameters and restarts the reverb at the next
        block; an index outside the table changes nothing but the restart. */
    void loadRoom (int index);

    /** Back to what a new instance holds (the defaults, then the default room, the reverb to
        restart), keeping what prepare allocated: write the new settings, then reset(), and it
        sounds as a new instance prepared alike. Allocates nothing. */
    void restartAsNew() noexcept;

    /** Allocates: call before audio runs, and again for another rate or a longer block. */
    void prepare (double sampleRate, int maximumBlockSize);

    /** Back to where prepare left the chain, without allocating. */
    void reset();

    /** One host block in place: `numInputChannels` (1 or 2) of input, stereo out (with one
        input, the right channel enters silent). A block longer than prepared runs as blocks of
        the prepared size; unprepared, the audio is left as it is. */
    void process (float* left, float* right, int numSamples, int numInputChannels) noexcept;

    /** Seconds until the output of the current settings has died away. */
    double tailSeconds() const;

    int getPreparedBlockSize() const noexcept { return preparedBlockSize; }
    bool isAsleep() const noexcept { return chain.isAsleep(); }

private:
    void processBlock (float* left, float* right, int numSamples, int numInputChannels) noexcept;
    ChainSettings currentSettings() const noexcept;
    void storeValue (size_t index, float plainValue);
    void takeCurrentCutTargets() noexcept;

    std::array<float, numParameters> values {};
    std::array<float, ChainHandOver::numCutSlots> cutTargets {};
    ChainHandOver pending;
    SignalChain chain;
    int preparedBlockSize = 0;
};
