// One table of host-level cases, run through every format's host: identity, parameters, state,
// latency and tail, and the audio, which must be the processor's own bit for bit.
#include "BundlePath.h"
#include "ClapHost.h"
#include "FormatHost.h"
#include "Parameters.h"
#include "RoomPresets.h"
#include "SameBitsCases.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <regex>

using namespace quellar::test;

namespace
{
// Shared by both suites below, so the host-level cases and the bit-for-bit cases cover the same
// formats.
const auto allFormats = testing::Values (Format::vst3, Format::lv2, Format::clap);

std::string nameOf (const testing::TestParamInfo<Format>& row) { return formatName (row.param); }

// Opens a fresh instance for each test. A failed opening is recorded in SetUp but does not end the
// test, so `host` can be null and each test asserts it before use.
class FormatTest : public testing::TestWithParam<Format>
{
protected:
    void SetUp() override { host = open(); }

    // Also gives a test its second instance. EXPECT rather than ASSERT, because a fatal assertion
    // can't stand in a function that returns a value; the caller gets null and must check it.
    std::unique_ptr<FormatHost> open()
    {
        std::string error;
        auto opened = openFormat (GetParam(), error);
        EXPECT_NE (opened, nullptr) << error;
        return opened;
    }

    std::unique_ptr<FormatHost> host;
};

// The linear place of the default within its range: with a minimum of 10, a maximum of 30 and a
// default of 15 it is 5 / 20 = 0.25. The range must not be empty.
float normalisedDefault (const quellar::ParameterSpec& spec)
{
    return (spec.defaultValue - spec.minimum) / (spec.maximum - spec.minimum);
}

/** Runs blocks of silence until `done()`, with a generous deadline: an LV2 hears its host's
    changes, and tells its own, only while it processes (they travel through its atom ports). */
template <typename Predicate>
bool processSilenceUntil (FormatHost& host, Predicate&& done)
{
    // This sets the host to 48 kHz and 512 samples and releases it at the end, so a caller must
    // prepare it again before processing audio of its own.
    host.prepare (48000.0, 512);
    juce::AudioBuffer<float> silence (2, 512);
    const auto reached = runMainThreadUntil (host,
                                             [&]
                                             {
                                                 // Processing is in place, so the buffer holds the
                                                 // last block's output by now; uncleared, the reverb
                                                 // would be fed its own tail.
                                                 silence.clear();
                                                 host.process (silence);
                                                 // Asked after the block, so at least one block runs
                                                 // even when the condition already holds.
                                                 return done();
                                             });
    host.release();
    return reached;
}

/** Whether the host shows the decay of `room` (each room's row is written as one). */
bool showsDecayOf (FormatHost& host, int room)
{
    const auto& decaySpec = quellar::parameterSpec (quellar::ParamID::decay);
    // The index is the distance of the spec from the table's start, which works only because
    // parameterSpec returns a reference into parameterTable itself and not to a copy.
    const auto decayIndex = (int) (&decaySpec - quellar::parameterTable.data());
    const auto expected = (quellar::RoomPresets[(size_t) room].decay - decaySpec.minimum) / (decaySpec.maximum - decaySpec.minimum);
    // The value has been through the plug-in's and the host's conversions, so it is compared with
    // a small tolerance rather than exactly.
    return std::abs (host.normalisedValue (decayIndex) - expected) < 1.0e-4f;
}

/** Chooses a room as a host does and waits until the host shows its row. */
bool chooseRoom (FormatHost& host, int room)
{
    // Dividing by the maximum alone gives the normalised value only while parameter 0's range
    // starts at zero.
    host.setNormalised (0, (float) room / quellar::parameterTable[0].maximum);
    return processSilenceUntil (host, [&] { return showsDecayOf (host, room); });
}

/** Waits until the host shows `values`, in table order. */
bool waitUntilTheHostShows (FormatHost& host, const std::vector<float>& values)
{
    // Exact comparison on purpose: the values were read from another instance of the same format,
    // and a restored state must give the same floats.
    return processSilenceUntil (host,
                                [&]
                                {
                                    for (size_t i = 0; i < values.size(); ++i)
                                        if (host.normalisedValue ((int) i) != values[i])
                                            return false;
                                    return true;
                                });
}
} // namespace

TEST_P (FormatTest, NamesTheProductItsMakerAndVersion)
{
    ASSERT_NE (host, nullptr);
    EXPECT_EQ (host->name(), "Quellar Room Reverb Free Demo");
    EXPECT_EQ (host->vendor(), "Brenvale");
    if (GetParam() != Format::lv2) // JUCE's LV2 hosting reads no version: the Turtle test below checks it
    {
        EXPECT_EQ (host->version(), "1.3.0");
    }
}

TEST_P (FormatTest, ShowsTheTwentySevenParametersWithTheirNamesAndDefaults)
{
    ASSERT_NE (host, nullptr);
    const auto hosted = host->parameters();
    // Fatal, because the loop indexes the table by the hosted list's positions.
    ASSERT_EQ (hosted.size(), quellar::parameterTable.size());
    for (size_t i = 0; i < hosted.size(); ++i)
    {
        const auto& spec = quellar::parameterTable[i];
        EXPECT_EQ (hosted[i].name, spec.name) << i;
        EXPECT_NEAR (hosted[i].defaultNormalised, normalisedDefault (spec), 1.0e-6f) << spec.id;
    }
}

TEST_P (FormatTest, AFreshInstanceShowsTheHostTheValuesOfItsFirstRoom)
{
    // Not the parameters' defaults: an LV2 host shows those from the Turtle until told otherwise.
    ASSERT_NE (host, nullptr);
    // Entry 1 of RoomPresets is the one a new instance is expected to start with. Silence has to
    // be processed while waiting, or an LV2 would never report its values.
    EXPECT_TRUE (processSilenceUntil (*host, [this] { return showsDecayOf (*host, 1); }));
}

TEST_P (FormatTest, BypassedItPassesTheInputThroughUntouched)
{
    ASSERT_NE (host, nullptr);
    host->prepare (48000.0, 512);
    // The switch takes effect with the next block, so it is set before any audio is passed and the
    // very first sample must already be untouched.
    if (! host->setBypassed (true))
    {
        // No bypass control of its own: the host bypasses it without calling it, as it does any
        // plug-in without one. Only the CLAP is so; VST3's wrapper and LV2's "enabled" port bring one.
        EXPECT_EQ (GetParam(), Format::clap);
        return;
    }
    auto audio = sameBitsInput();
    // A copy, since processing overwrites `audio`.
    const auto input = audio;
    for (int start = 0; start < audio.getNumSamples(); start += 512)
    {
        // The slice points into `audio` and copies nothing, so each result lands in its place in
        // the whole buffer. The input's length must be a multiple of 512, or the last slice would
        // reach past the end.
        juce::AudioBuffer<float> slice (audio.getArrayOfWritePointers(), 2, start, 512);
        host->process (slice);
    }
    for (int channel = 0; channel < 2; ++channel)
    {
        int differing = 0;
        // Differences are counted rather than asserted one by one, so a failure gives one line per
        // channel and not thousands.
        for (int i = 0; i < audio.getNumSamples(); ++i)
            differing += audio.getSample (channel, i) != input.getSample (channel, i) ? 1 : 0;
        EXPECT_EQ (differing, 0) << "channel " << channel;
    }
}

TEST_P (FormatTest, ReportsNoLatency)
{
    ASSERT_NE (host, nullptr);
    host->prepare (48000.0, 512);
    EXPECT_EQ (host->latencySamples(), 0);
}

TEST_P (FormatTest, AStateComesBackInAnotherInstanceByteForByte)
{
    ASSERT_NE (host, nullptr);
    // The room comes first and is waited for: its row brings its own decay, which would overwrite
    // the 0.75 set below if it arrived later. chooseRoom leaves the host released, hence the
    // prepare that follows.
    ASSERT_TRUE (chooseRoom (*host, 14));
    host->setNormalised (24, 0.25f); // mix
    host->setNormalised (4, 0.75f);  // decay
    host->prepare (48000.0, 512);
    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    host->process (block); // the values reach the plug-in
    const auto saved = host->saveState();
    ASSERT_FALSE (saved.empty());

    std::vector<float> values;
    // Read from the host after the block, so these are the values as this format hands them back,
    // including any rounding of its own.
    for (size_t i = 0; i < quellar::parameterTable.size(); ++i)
        values.push_back (host->normalisedValue ((int) i));

    auto other = open();
    ASSERT_NE (other, nullptr);
    other->loadState (saved);
    // Compared before the second instance has processed a block: the state alone must reproduce
    // the bytes. The host's view of the parameters may follow later, so it is waited for next.
    EXPECT_EQ (other->saveState(), saved);
    EXPECT_TRUE (waitUntilTheHostShows (*other, values));
    // If the wait ran out, this names the parameters that differ.
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ (other->normalisedValue ((int) i), values[i]) << quellar::parameterTable[i].id;
}

INSTANTIATE_TEST_SUITE_P (Formats, FormatTest, allFormats, nameOf);

//==============================================================================
// What only one format says, as its hosts read it.

TEST (Lv2Turtle, DeclaresEveryParameterWithItsNameRangeAndDefault)
{
    const auto turtle = juce::File (lv2BundlePath()).getChildFile ("dsp.ttl").loadFileAsString().toStdString();
    // JUCE gives an empty string for a file it can't read, so a missing dsp.ttl stops here, with
    // the bundle's path, rather than at the first search.
    ASSERT_FALSE (turtle.empty()) << lv2BundlePath();
    EXPECT_NE (turtle.find ("doap:revision \"1.3.0\""), std::string::npos);
    // LV2 has no field for the major number: 1.3.0 appears as minor 3 and micro 0. The line break
    // and tab are part of the text looked for, so a change in the Turtle's layout fails here too.
    EXPECT_NE (turtle.find ("lv2:minorVersion 3 ;\n\tlv2:microVersion 0 ;"), std::string::npos);
    for (const auto& spec : quellar::parameterTable)
    {
        // The four groups catch the label, default, minimum and maximum, in that order. White
        // space between the statements may vary, but their order may not. The id goes into the
        // pattern as it is, so it must hold no character that is special in a regular expression.
        const std::regex declaration (std::string ("plug:") + spec.id + "\\s+a lv2:Parameter ;\\s+rdfs:label \"([^\"]*)\" ;"
                                      "\\s+rdfs:range atom:Float ;\\s+lv2:default ([^ ;]+) ;\\s+lv2:minimum ([^ ;]+) ;"
                                      "\\s+lv2:maximum ([^ \t;]+)");
        // Holds iterators into `turtle`, not copies, so that string must stay alive and unchanged
        // while the groups are read.
        std::smatch found;
        ASSERT_TRUE (std::regex_search (turtle, found, declaration)) << spec.id;
        EXPECT_EQ (found[1], spec.name) << spec.id;
        // The numbers went through decimal text, so they may differ by a few units in the last
        // place.
        EXPECT_FLOAT_EQ (std::stof (found[2]), spec.defaultValue) << spec.id;
        EXPECT_FLOAT_EQ (std::stof (found[3]), spec.minimum) << spec.id;
        EXPECT_FLOAT_EQ (std::stof (found[4]), spec.maximum) << spec.id;
    }
}

// Uses ClapPlugin directly, as the next tests do, because FormatHost has no way to ask for ids,
// features or ports.
TEST (ClapDescriptor, CarriesItsLastingIdAndFeatures)
{
    ClapPlugin plugin (clapFilePath());
    EXPECT_EQ (plugin.descriptor().id, "com.brenvale.quellarroom");
    EXPECT_EQ (plugin.descriptor().features, (std::vector<std::string> { "audio-effect", "reverb", "stereo" }));
    const auto inputs = plugin.audioPorts (true), outputs = plugin.audioPorts (false);
    // Fatal, as the first port of each list is read below.
    ASSERT_EQ (inputs.size(), 1u);
    ASSERT_EQ (outputs.size(), 1u);
    EXPECT_EQ (inputs[0].channelCount, 2u);
    EXPECT_EQ (outputs[0].channelCount, 2u);
}

TEST (ClapParameters, PublishTheirRangesAndDefaultsInTheirOwnUnits)
{
    ClapPlugin plugin (clapFilePath());
    const auto params = plugin.params();
    ASSERT_EQ (params.size(), quellar::parameterTable.size());
    for (size_t i = 0; i < params.size(); ++i)
    {
        const auto& spec = quellar::parameterTable[i];
        // CLAP carries doubles in the parameter's own units, the table floats: the limits are
        // narrowed to float and must then match exactly.
        EXPECT_EQ ((float) params[i].minValue, spec.minimum) << spec.id;
        EXPECT_EQ ((float) params[i].maxValue, spec.maximum) << spec.id;
        // The wrapper reports the default through the normalised range: float rounding only.
        EXPECT_NEAR (params[i].defaultValue, spec.defaultValue, 1.0e-6 * (spec.maximum - spec.minimum)) << spec.id;
        EXPECT_NE (params[i].flags & CLAP_PARAM_IS_AUTOMATABLE, 0u) << spec.id;
    }
}

TEST (ClapSession, KeepsEveryRuleOfTheClapApi)
{
    // A host's whole session: what the plug-in does back (threads it calls from, events it sends,
    // rescans while active) is checked by the host against the API's rules.
    ClapPlugin plugin (clapFilePath());
    const auto params = plugin.params();
    ASSERT_EQ (params.size(), quellar::parameterTable.size());
    // The order CLAP demands: activate, start processing, process, stop processing, deactivate.
    ASSERT_TRUE (plugin.activate (44100.0, 1, 512));
    ASSERT_TRUE (plugin.startProcessing());
    const auto input = sameBitsInput();
    StereoBuffer audio;
    for (size_t channel = 0; channel < audio.size(); ++channel)
        audio[channel].assign (input.getReadPointer ((int) channel), input.getReadPointer ((int) channel) + input.getNumSamples());
    // Sets decay to 3.0, then chooses room 6, then sets parameter 24. Room 6's row carries a decay
    // of its own, so the wait below looks for that one and not for 3.0.
    plugin.processInBlocks (audio, 512, { { params[4].id, 3.0, 1000 }, { params[0].id, 6.0, 9000 }, { params[24].id, 50.0, 20000 } });
    const auto showsRoomDecay = [&]
    {
        const auto decay = plugin.paramValue (params[4].id);
        return decay.has_value() && std::abs (*decay - quellar::RoomPresets[6].decay) < 1.0e-4;
    };
    // Pumped while the plug-in is still active and processing, so a rescan that the API forbids in
    // that state would show up among the violations.
    EXPECT_TRUE (plugin.pumpUntil (showsRoomDecay, std::chrono::seconds (20))) << "the room chosen loads on the main thread";
    plugin.stopProcessing();
    plugin.deactivate();
    const auto saved = plugin.saveState (7);
    EXPECT_TRUE (plugin.loadState (saved, 5));

    // Compared with an empty list rather than by size, so a failure prints the violations
    // themselves.
    EXPECT_EQ (plugin.contractViolations(), std::vector<std::string>());
    for (const auto& message : plugin.logMessages())
        ADD_FAILURE() << "the plug-in logged: " << message.text;
}

// VST3 gives its tail in seconds and CLAP in samples: 2 s at 44.1 kHz must come out as 88200. Two
// rates are tried because a tail fixed in samples could match at one of them by chance.
TEST (ClapTail, IsTheTailTheVst3Reports)
{
    std::string error;
    auto vst3 = openFormat (Format::vst3, error);
    ASSERT_NE (vst3, nullptr) << error;
    ClapPlugin clap (clapFilePath());
    for (const auto rate : { 44100.0, 96000.0 })
    {
        vst3->prepare (rate, 512);
        ASSERT_TRUE (clap.activate (rate, 1, 512));
        // Without this, two tails of zero would agree and pass.
        EXPECT_GT (clap.tail(), 0u);
        EXPECT_EQ (clap.tail(), (uint32_t) juce::roundToInt (vst3->tailSeconds() * rate)) << rate;
        clap.deactivate();
        vst3->release();
    }
}

//==============================================================================
class SameBitsTest : public testing::TestWithParam<std::tuple<Format, size_t>>
{
};

namespace
{
/** The processor's own output for case `index`, rendered in-process by the reference renderer. */
juce::AudioBuffer<float> referenceOutput (size_t index)
{
    const auto file = juce::File::createTempFile (".f32");
    juce::ChildProcess renderer;
    // The renderer takes the case's index and the file to write to.
    juce::StringArray command { QUELLAR_REFERENCE_RENDER, juce::String ((int) index), file.getFullPathName() };
#ifdef QUELLAR_REFERENCE_RENDER_EMULATOR // a cross build's tests, running in the target's emulator
    // Put in front, the emulator becomes the program that is started and the renderer its first
    // argument.
    command.insert (0, QUELLAR_REFERENCE_RENDER_EMULATOR);
#endif
    // Stays empty if the renderer doesn't start, takes longer than two minutes or exits with an
    // error. The caller sees that from the length.
    juce::AudioBuffer<float> output;
    if (renderer.start (command) && renderer.waitForProcessToFinish (120000) && renderer.getExitCode() == 0)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        // The file is raw floats, the whole left channel and then the whole right one: 8000 bytes
        // are 2000 floats, so 1000 samples per channel, and the right channel starts at float
        // 1000.
        const auto length = (int) (bytes.getSize() / sizeof (float) / 2);
        output.setSize (2, length);
        for (int channel = 0; channel < 2; ++channel)
            std::memcpy (output.getWritePointer (channel), static_cast<const float*> (bytes.getData()) + channel * length,
                         (size_t) length * sizeof (float));
    }
    file.deleteFile();
    return output;
}

// Plays one case through a host and returns the whole output, or an empty buffer if the room never
// showed, which the caller reports.
juce::AudioBuffer<float> hostedOutput (FormatHost& host, const SameBitsCase& row)
{
    auto audio = sameBitsInput();
    if (! chooseRoom (host, row.room))
        return {};
    // Only after chooseRoom, which prepares the host at 48 kHz for its silence and releases it;
    // the case's own rate has to be the last one set.
    host.prepare (row.sampleRate, sameBitsBlockSize);
    for (int block = 0; block < sameBitsBlocks; ++block)
    {
        // Moves are made before their block is processed, so they take effect at its first sample.
        for (const auto& move : row.moves)
            if (move.block == block)
                host.setNormalised (move.parameterIndex, move.normalised);
        juce::AudioBuffer<float> slice (audio.getArrayOfWritePointers(), 2, block * sameBitsBlockSize, sameBitsBlockSize);
        host.process (slice);
    }
    host.release();
    return audio;
}
} // namespace

TEST_P (SameBitsTest, TheOutputIsTheProcessorsOwnBitForBit)
{
    // The parameter is the case's index and not the case itself, because the renderer's process
    // has to be told which case to play.
    const auto [format, index] = GetParam();
    const auto& row = sameBitsCases()[index];
    std::string error;
    auto host = openFormat (format, error);
    ASSERT_NE (host, nullptr) << error;

    const auto expected = referenceOutput (index);
    ASSERT_EQ (expected.getNumSamples(), sameBitsBlockSize * sameBitsBlocks) << "the reference renderer failed";
    const auto actual = hostedOutput (*host, row);
    ASSERT_EQ (actual.getNumSamples(), expected.getNumSamples()) << "the room did not load";

    int differing = 0, first = -1;
    float largest = 0.0f;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < expected.getNumSamples(); ++i)
        {
            const auto a = actual.getSample (channel, i), e = expected.getSample (channel, i);
            // Compares the bits, not the values: with == a zero and a negative zero would pass as
            // equal, and a NaN would differ from itself.
            if (std::memcmp (&a, &e, sizeof (float)) != 0)
            {
                ++differing;
                // The earliest position in either channel: a first difference at 900 on the left
                // and 300 on the right gives 300.
                first = first < 0 ? i : std::min (first, i);
                largest = std::max (largest, std::abs (a - e));
            }
        }
    // A largest difference of 0.001 reads as -60 dB. The floor of -400 dB replaces JUCE's default
    // of -100 dB, which would hide how small a tiny difference is.
    EXPECT_EQ (differing, 0) << "first at sample " << first << ", largest difference " << largest << " ("
                             << juce::Decibels::gainToDecibels (largest, -400.0f) << " dB)";
}

INSTANTIATE_TEST_SUITE_P (Formats, SameBitsTest,
                          testing::Combine (allFormats, testing::Range<size_t> (0, sameBitsCases().size())),
                          [] (const testing::TestParamInfo<std::tuple<Format, size_t>>& row)
                          {
                              // Gives names such as VST3_ followed by the case's name. GoogleTest
                              // accepts only letters, digits and underscores here, and no name
                              // twice, so the cases' names must keep to that.
                              return std::string (formatName (std::get<0> (row.param))) + "_"
                                     + sameBitsCases()[std::get<1> (row.param)].name;
                          });
