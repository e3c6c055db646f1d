#include "CommandLine.h"
#include "RoomPresets.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace
{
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
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return {};

    const auto utf8 = trimmed.toStdString();
    char* end = nullptr;
    const auto value = std::strtod (utf8.c_str(), &end);
    if (end != utf8.c_str() + utf8.size() || ! std::isfinite (value))
        return {};
    return value;
}

double requireNumber (const juce::String& text, const juce::String& what)
{
    if (const auto value = parseNumber (text))
        return *value;
    throw UsageError ((what + ": '" + text + "' is not a number").toStdString());
}

ParameterWrite parseWrite (const juce::String& argument, juce::StringArray& warnings)
{
    const auto equals = argument.indexOfChar ('=');
    if (equals <= 0)
        throw UsageError (("--set expects ID=VALUE, got '" + argument + "'").toStdString());

    const auto id = argument.substring (0, equals).trim();
    const auto valueText = argument.substring (equals + 1);

    for (size_t i = 0; i < quellar::parameterTable.size(); ++i)
    {
        const auto& spec = quellar::parameterTable[i];
        if (id != spec.id)
            continue;

        auto value = (float) requireNumber (valueText, "--set " + id);
        if (spec.choices != quellar::ChoiceList::none)
            value = std::round (value);

        const auto clamped = juce::jlimit (spec.minimum, spec.maximum, value);
        if (clamped != value)
            warnings.add ("--set " + id + ": " + valueText.trim() + " is outside " + juce::String (spec.minimum) + " .. "
                          + juce::String (spec.maximum) + ", clamped to " + juce::String (clamped));

        return { (int) i, &spec, clamped };
    }

    throw UsageError (("unknown parameter ID '" + id + "' (valid: " + parameterList() + ")").toStdString());
}

bool sameFile (const juce::File& a, const juce::File& b)
{
    if (a.getLinkedTarget() == b.getLinkedTarget())
        return true;

    std::error_code error;
    return std::filesystem::equivalent (a.getFullPathName().toStdString(), b.getFullPathName().toStdString(), error);
}
} // namespace

int parameterIndex (const char* id)
{
    for (size_t i = 0; i < quellar::parameterTable.size(); ++i)
        if (juce::StringRef (quellar::parameterTable[i].id) == juce::StringRef (id))
            return (int) i;
    jassertfalse;
    return 0;
}

int findRoom (const juce::String& text)
{
    for (size_t i = 0; i < quellar::RoomPresets.size(); ++i)
        if (text.trim().equalsIgnoreCase (quellar::RoomPresets[i].name))
            return (int) i;

    if (const auto number = parseNumber (text))
        if (*number == std::floor (*number) && *number >= 0 && *number < (double) quellar::RoomPresets.size())
            return (int) *number;

    throw UsageError (("unknown preset '" + text + "' (valid: " + roomList() + ")").toStdString());
}

RenderOptions parseCommandLine (const juce::StringArray& arguments)
{
    RenderOptions options;
    juce::StringArray positional;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        const auto value = [&]() -> juce::String
        {
            if (i + 1 >= arguments.size())
                throw UsageError ((argument + " needs a value").toStdString());
            return arguments[++i];
        };

        if (argument == "--help" || argument == "-h")
            options.showHelp = true;
        else if (argument == "--preset")
            options.room = findRoom (value());
        else if (argument == "--set")
        {
            const auto text = value();
            options.writes.push_back (parseWrite (text, options.warnings));
            options.overrides.add (text.trim());
        }
        else if (argument == "--block-size")
        {
            const auto text = value();
            const auto size = requireNumber (text, "--block-size");
            if (size != std::floor (size) || size < 1 || size > 65536)
                throw UsageError (("--block-size: '" + text + "' is not a whole number from 1 to 65536").toStdString());
            options.blockSize = (int) size;
        }
        else if (argument == "--tail")
        {
            const auto text = value();
            const auto seconds = requireNumber (text, "--tail");
            if (seconds < 0 || seconds > 600)
                throw UsageError (("--tail: '" + text + "' is not a number of seconds from 0 to 600").toStdString());
            options.tailSeconds = seconds;
        }
        else if (argument == "--plugin")
            options.plugin = juce::File::getCurrentWorkingDirectory().getChildFile (value());
        else if (argument == "--demo")
            options.demoDirectory = juce::File::getCurrentWorkingDirectory().getChildFile (value());
        else if (argument == "--analyse" || argument == "--analyze")
            options.analysisImage = juce::File::getCurrentWorkingDirectory().getChildFile (value());
        else if (argument == "--float")
            options.floatOutput = true;
        else if (argument == "--quiet" || argument == "-q")
            options.quiet = true;
        else if (argument.startsWith ("-") && argument.length() > 1)
            throw UsageError (("unknown option '" + argument + "' (see --help)").toStdString());
        else
            positional.add (argument);
    }

    if (options.showHelp)
        return options;

    const auto demo = options.demoDirectory != juce::File();
    const auto analysis = options.analysisImage != juce::File();

    if (demo && ! positional.isEmpty())
        throw UsageError ("--demo renders its own input: give no IN or OUT file");

    if (! demo)
    {
        if (positional.size() == 2)
        {
            options.input = juce::File::getCurrentWorkingDirectory().getChildFile (positional[0]);
            options.output = juce::File::getCurrentWorkingDirectory().getChildFile (positional[1]);
        }
        else if (! (analysis && positional.isEmpty()))
            throw UsageError ("expected IN and OUT files, --demo OUT_DIR or --analyse PNG (see --help)");
    }

    if (options.output != juce::File() && sameFile (options.input, options.output))
        throw UsageError (("output '" + options.output.getFullPathName() + "' is the input file").toStdString());

    if (analysis && options.output != juce::File() && sameFile (options.analysisImage, options.output))
        throw UsageError ("--analyse would write over the audio output");

    return options;
}

juce::String usageText()
{
    return R"(usage: quellar-render IN OUT [options]
       quellar-render --demo OUT_DIR [options]
       quellar-render --analyse PNG [IN OUT] [options]

Renders audio through the Quellar Room VST3 plug-in, hosted as a DAW hosts it.
IN is a WAV, AIFF or FLAC file (mono or stereo); OUT is a stereo WAV at IN's sample rate.

  --preset NAME|INDEX   factory room, by name or by number from 0 (default: the plug-in's)
  --set ID=VALUE        a parameter in its own unit, after the room (decay=2.5, mix=35); repeatable
  --block-size N        samples per processing block (default 512)
  --tail SECONDS        silence rendered after the input (default: the plug-in's reported tail)
  --plugin PATH         the .vst3 bundle (default: next to this tool, in ~/.vst3, else the build tree's)
  --float               write 32-bit float samples instead of 24-bit
  --demo OUT_DIR        render a built-in dry demo: OUT_DIR/dry.wav, wet.wav and analysis.png
  --analyse PNG         draw the impulse response, its decay (T60) and spectrogram into PNG
  --quiet               no progress bar
  --help                this text

Renders are repeatable: the process-wide random generator the reverb's modulation draws from is
seeded the same way before every render.
Exit status: 0 done, 1 a file or the plug-in could not be read or written, 2 a bad command line.
)";
}
