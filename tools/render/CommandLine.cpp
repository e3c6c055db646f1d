/*
 * Turns the program's arguments into a RenderOptions, and such options back into arguments for a
 * child process. CLI11 does the splitting and the simple range checks; the code then looks up the
 * room, checks each --set against the parameter table, and lets the number of files and the mode
 * options decide the action. Help, version and the two lists return early, before the rest is
 * looked at. A bad command line leaves as a UsageError with one line of text. Whatever
 * childArguments writes must parse here to the same settings.
 */
#include "CommandLine.h"
#include "RoomPresets.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdlib>
#include <thread>

namespace
{
// CLI11 prints this above the option list. The options named here and in the footer are plain
// text, so they have to be kept in step with those registered in parseCommandLine.
const char* const description = R"(Renders audio through the Quellar Room VST3 plug-in, hosted as a DAW hosts it.

  quellar-render IN OUT [options]             one file; - reads or writes a WAV on standard input/output
  quellar-render IN... --out-dir DIR          several files, each to DIR under its own name, in parallel
  quellar-render --demo DIR                   a built-in dry demo: DIR/dry.wav, wet.wav and analysis.png
  quellar-render --analyse PNG [IN OUT]       impulse response, decay (T60) and spectrogram of the settings

IN is a WAV, AIFF or FLAC file (mono or stereo). OUT is stereo at IN's sample rate, with the
reverb's whole tail after the input; its extension picks the format: .wav, .aiff or .flac.
)";

const char* const footer = R"(
The output is 100 % wet by default (the plug-in's default mix): only the reverb is heard.
Set the mix for a blend of dry and reverb, for example:
  quellar-render vocal.wav vocal-room.wav --preset "Vocal Room M" --set mix=30 --set preDelay=40

Renders are repeatable: the random generator the reverb's modulation draws from is seeded the
same way before every render. Integer output that clips gets a warning (use --float or a lower
outputGain). Outputs go through a temporary file, so a failed or interrupted run leaves existing
files as they were; an output may never be one of the run's inputs.
Exit status: 0 done, 1 a file or the plug-in could not be read or written, 2 a bad command line,
128+N ended by signal N (Ctrl-C: 130).)";

// Lists each room as its index and quoted name, the two forms findRoom accepts.
juce::String roomList()
{
    juce::StringArray names;
    for (size_t i = 0; i < quellar::RoomPresets.size(); ++i)
        names.add (juce::String (i) + " \"" + quellar::RoomPresets[i].name + "\"");
    return names.joinIntoString (", ");
}

juce::String parameterList()
{
    juce::StringArray ids;
    for (const auto& spec : quellar::parameterTable)
        ids.add (spec.id);
    return ids.joinIntoString (", ");
}

/** The whole of `text` as a finite number, or nothing ("2.5x", "", "nan" are not numbers). */
std::optional<double> parseNumber (const juce::String& text)
{
    // Trimmed first, since a trailing space would stop strtod before the end of the text and make
    // a good number fail.
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return {};

    const auto utf8 = trimmed.toStdString();
    char* end = nullptr;
    const auto value = std::strtod (utf8.c_str(), &end);
    // strtod stops at the first character it cannot use, so for "2.5x" the end pointer is short of
    // the string's end. It does accept "inf" and "nan", and turns "1e999" into infinity, which is
    // why the value must also be finite.
    if (end != utf8.c_str() + utf8.size() || ! std::isfinite (value))
        return {};
    return value;
}

// Finds the parameter by its exact ID, case included, and returns its table position with the
// value in range. A value out of range is not an error: it is clamped and a line is added to
// `warnings`.
ParameterWrite parseWrite (const juce::String& argument, juce::StringArray& warnings)
{
    const auto equals = argument.indexOfChar ('=');
    // Catches both a missing '=' (-1) and an empty ID, as in "=5" (0). Only the first '=' splits,
    // so "mix=3=5" has the value "3=5" and fails as a number.
    if (equals <= 0)
        throw UsageError (("--set expects ID=VALUE, got '" + argument + "'").toStdString());

    const auto id = argument.substring (0, equals).trim();
    const auto valueText = argument.substring (equals + 1);

    for (size_t i = 0; i < quellar::parameterTable.size(); ++i)
    {
        const auto& spec = quellar::parameterTable[i];
        if (id != spec.id)
            continue;

        const auto number = parseNumber (valueText);
        if (! number)
            throw UsageError (("--set " + id + ": '" + valueText + "' is not a number (the value is in the parameter's own unit, see --list-params)")
                                  .toStdString());

        auto value = (float) *number;
        // Choices are whole numbers, so 1.6 becomes 2. Rounding comes before the clamp and its
        // comparison, so rounding alone raises no warning.
        if (spec.choices != quellar::ChoiceList::none)
            value = std::round (value);

        const auto clamped = juce::jlimit (spec.minimum, spec.maximum, value);
        if (clamped != value)
            warnings.add ("--set " + id + ": " + valueText.trim() + " is outside " + juce::String (spec.minimum) + " .. "
                          + juce::String (spec.maximum) + ", clamped to " + juce::String (clamped));

        return { (int) i, &spec, clamped };
    }

    throw UsageError (("unknown parameter ID '" + id + "' (valid: " + parameterList() + "; --list-params shows ranges and units)").toStdString());
}

// Called only for options that were given. One left out keeps the default juce::File(), which
// chooseAction and childArguments test for.
juce::File fileFromArgument (const std::string& argument)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argument.c_str()));
}

/** What the positional files and the mode options ask for, or a UsageError. */
RenderOptions::Action chooseAction (const RenderOptions& options, bool outDirGiven, size_t numFiles)
{
    using Action = RenderOptions::Action;
    // The order of the tests sets the precedence: --demo first, then --out-dir, then the number of
    // files. A single file without --out-dir matches no case and ends at the last error.
    const auto demo = options.demoDirectory != juce::File();
    const auto analysis = options.analysisImage.isNotEmpty();

    if (demo)
    {
        if (numFiles > 0 || outDirGiven)
            throw UsageError ("--demo renders its own input: give no IN or OUT file and no --out-dir");
        return Action::demo;
    }
    if (outDirGiven)
    {
        if (numFiles == 0)
            throw UsageError ("--out-dir needs at least one input file");
        if (analysis)
            throw UsageError ("--analyse draws one picture: use it without --out-dir");
        return Action::renderBatch;
    }
    // --analyse together with IN and OUT also lands here. The action is then renderFile, with
    // analysisImage still set to ask for the picture as well.
    if (numFiles == 2)
        return Action::renderFile;
    if (numFiles == 0 && analysis)
        return Action::analysis;
    if (numFiles > 2)
        throw UsageError ("more than IN and OUT given: several inputs need --out-dir DIR (see --help)");
    throw UsageError ("expected IN and OUT files, IN... --out-dir DIR, --demo DIR or --analyse PNG (see --help)");
}
} // namespace

// `id` must be in the table: debug builds assert it, and otherwise index 0 is returned so that the
// result stays within the table.
int parameterIndex (const char* id)
{
    const auto index = quellar::indexOfParameter (id);
    jassert (index < quellar::parameterTable.size());
    return index < quellar::parameterTable.size() ? (int) index : 0;
}

int findRoom (const juce::String& text)
{
    // Names are tried before numbers, so a room whose name reads as a number would be found by
    // that name.
    for (size_t i = 0; i < quellar::RoomPresets.size(); ++i)
        if (text.trim().equalsIgnoreCase (quellar::RoomPresets[i].name))
            return (int) i;

    if (const auto number = parseNumber (text))
        if (*number == std::floor (*number) && *number >= 0 && *number < (double) quellar::RoomPresets.size())
            return (int) *number;

    throw UsageError (("unknown preset '" + text + "' (valid: " + roomList() + ")").toStdString());
}

RenderOptions parseCommandLine (const std::vector<std::string>& arguments)
{
    RenderOptions options;
    std::vector<std::string> files, sets;
    std::string preset, plugin, demo, analyse, outDir;
    double tail = 0.0;
    int bits = 24;
    auto listRooms = false, listParameters = false;
    // hardware_concurrency may return 0 when the number of cores is unknown; the maximum keeps at
    // least one job.
    options.jobs = (int) juce::jmax (1u, std::thread::hardware_concurrency());

    CLI::App app { description, "quellar-render" };
    app.get_formatter()->column_width (28);
    app.footer (footer);
    app.set_version_flag ("--version", std::string ("quellar-render ") + QUELLAR_VERSION + " (Quellar Room Reverb Free Demo, Brenvale)");
    app.allow_extras(); // unknown options get this tool's own one-line error below

    app.add_option ("files", files, "IN OUT, or the inputs of --out-dir")->type_name ("FILE");
    app.add_option ("--preset", preset, "factory room, by name or number from 0 (default: the plug-in's, \"Classic Room M\"); see --list-rooms")
        ->type_name ("NAME|INDEX");
    // Each --set takes exactly one value, so in "--set mix=30 IN OUT" the file names are not
    // swallowed as more settings. TakeAll keeps the values of a repeated option, in order.
    app.add_option ("--set", sets, "a parameter in its own unit, applied after the room (decay=2.5, mix=35); repeatable; see --list-params")
        ->type_name ("ID=VALUE")
        ->type_size (1)
        ->allow_extra_args (false)
        ->multi_option_policy (CLI::MultiOptionPolicy::TakeAll);
    // The empty description keeps CLI11 from adding the validator's own text to the help, where
    // the type name already shows the values.
    app.add_option ("--bits", bits, "integer sample size of OUT: 16 or 24 (default 24)")->type_name ("16|24")->check (CLI::IsMember ({ 16, 24 }).description (""));
    app.add_flag ("--float", options.sampleFormat.floatSamples, "32-bit float samples (WAV only); they never clip");
    app.add_option ("--block-size", options.blockSize, "samples per processing block, 1 to 65536 (default " + std::to_string (renderdefaults::blockSize) + ")")
        ->type_name ("N")
        ->check (CLI::Range (1, 65536).description (""));
    // The option is kept because its count tells a given "--tail 0" from no --tail at all; `tail`
    // is 0 in both cases.
    auto* tailOption = app.add_option ("--tail", tail, "seconds rendered after the input, 0 to 600 (default: the tail the plug-in reports)")
                           ->type_name ("SECONDS")
                           ->check (CLI::Range (0.0, 600.0).description (""));
    app.add_option ("--plugin", plugin, "the .vst3 bundle (default: the one installed with this tool, else in ~/.vst3 or /usr/lib/vst3)")->type_name ("PATH");
    app.add_option ("--out-dir", outDir, "render every input to DIR under its own name")->type_name ("DIR");
    app.add_option ("-j,--jobs", options.jobs, "renders at once with --out-dir (default: the number of cores)")
        ->type_name ("N")
        ->check (CLI::Range (1, 256).description (""));
    app.add_option ("--demo", demo, "render the built-in dry demo into DIR")->type_name ("DIR");
    app.add_option ("--analyse,--analyze", analyse, "draw the impulse response, its decay (T60) and spectrogram into a PNG")->type_name ("PNG");
    app.add_flag ("--force", options.force, "let --analyse replace an existing file that is not a PNG");
    app.add_flag ("--allow-truncated", options.allowTruncated, "render a file whose samples end early (with a warning) instead of refusing it");
    app.add_flag ("-q,--quiet", options.quiet, "no progress on standard error");
    app.add_flag ("--list-rooms", listRooms, "the 21 factory rooms and their main settings");
    app.add_flag ("--list-params", listParameters, "every parameter: ID, name, range, default and unit");

    std::vector<std::string> reversed (arguments.rbegin(), arguments.rend()); // CLI11 takes them last first
    try
    {
        // Help and version requests arrive as exceptions derived from CLI::ParseError, so their
        // handlers must stand before the general one or they would be reported as errors.
        app.parse (reversed);
    }
    catch (const CLI::CallForHelp&)
    {
        options.action = RenderOptions::Action::printText;
        options.text = app.help();
        return options;
    }
    catch (const CLI::CallForVersion& version)
    {
        options.action = RenderOptions::Action::printText;
        options.text = juce::String (version.what()) + "\n";
        return options;
    }
    catch (const CLI::ParseError& error)
    {
        throw UsageError (std::string (error.what()) + " (see --help)");
    }

    // The files option takes any number of names, so what remains is an option CLI11 does not
    // know. The first one is reported.
    for (const auto& extra : app.remaining())
        throw UsageError ("unknown option '" + extra + "' (see --help)");

    // Returns before the room, the settings and the files are checked, so a list needs no IN or
    // OUT. With both flags given, the rooms win.
    if (listRooms || listParameters)
    {
        options.action = listRooms ? RenderOptions::Action::listRooms : RenderOptions::Action::listParameters;
        return options;
    }

    if (! preset.empty())
        options.room = findRoom (juce::String::fromUTF8 (preset.c_str()));
    // Kept in the order given, including a parameter set twice. `overrides` holds the user's text,
    // whereas `writes` holds the clamped values.
    for (const auto& set : sets)
    {
        const auto text = juce::String::fromUTF8 (set.c_str());
        options.writes.push_back (parseWrite (text, options.warnings));
        options.overrides.add (text.trim());
    }

    if (tailOption->count() > 0)
    {
        // NaN compares false with both bounds and so can pass a range check; it is stopped here.
        if (! std::isfinite (tail))
            throw UsageError ("--tail: not a number of seconds from 0 to 600");
        options.tailSeconds = tail;
    }
    // Asks whether --bits was typed, since `bits` holds 24 even when it was not.
    if (options.sampleFormat.floatSamples && app.count ("--bits") > 0)
        throw UsageError ("--float and --bits: choose one (--float writes 32-bit float samples)");
    options.sampleFormat.bitsPerSample = options.sampleFormat.floatSamples ? 32 : bits;

    if (! plugin.empty())
        options.plugin = fileFromArgument (plugin);
    if (! demo.empty())
        options.demoDirectory = fileFromArgument (demo);
    if (! outDir.empty())
        options.outDirectory = fileFromArgument (outDir);
    options.analysisImage = juce::String::fromUTF8 (analyse.c_str());

    // Must follow the assignments above, because chooseAction reads demoDirectory and
    // analysisImage from the options.
    options.action = chooseAction (options, ! outDir.empty(), files.size());
    for (const auto& file : files)
        options.inputs.add (juce::String::fromUTF8 (file.c_str()));
    // chooseAction returns renderFile only for exactly two files, so index 1 exists. Taking it out
    // leaves IN as the sole input.
    if (options.action == RenderOptions::Action::renderFile)
        options.output = options.inputs.strings.removeAndReturn (1);

    return options;
}

// Builds a command line with two files and no --out-dir, so the child's chooseAction picks
// renderFile. The settings of the batch itself, such as --jobs, are left out, and --quiet keeps
// the children's progress off standard error.
std::vector<std::string> childArguments (const RenderOptions& options, const juce::String& input, const juce::String& output)
{
    std::vector<std::string> arguments { input.toStdString(), output.toStdString(), "--quiet", "--block-size",
                                         std::to_string (options.blockSize) };
    // Room 0 is a real room, so the test is for -1, which sends no --preset and leaves the child
    // on the plug-in's default.
    if (options.room >= 0)
        arguments.insert (arguments.end(), { "--preset", std::to_string (options.room) });
    for (const auto& write : options.writes) // the clamped values: their warnings were shown once already
        arguments.insert (arguments.end(), { "--set", std::string (write.spec->id) + "=" + juce::String (write.plainValue, 9).toStdString() });
    // Tests whether a tail was given, not its value, so an explicit 0 reaches the child too.
    if (options.tailSeconds)
        arguments.insert (arguments.end(), { "--tail", juce::String (*options.tailSeconds, 9).toStdString() });
    // Sent as a full path, so it means the same bundle whatever the child's working directory.
    if (options.plugin != juce::File())
        arguments.insert (arguments.end(), { "--plugin", options.plugin.getFullPathName().toStdString() });
    // Exactly one of the two is sent, because parseCommandLine refuses --float together with
    // --bits.
    if (options.sampleFormat.floatSamples)
        arguments.push_back ("--float");
    else
        arguments.insert (arguments.end(), { "--bits", std::to_string (options.sampleFormat.bitsPerSample) });
    if (options.allowTruncated)
        arguments.push_back ("--allow-truncated");
    return arguments;
}
