#include "RenderCommands.h"
#include "AnalysisPlot.h"
#include "AudioFiles.h"
#include "DemoSignal.h"
#include "HostedReverb.h"
#include "PluginLocation.h"

#include <iostream>

namespace
{
constexpr double demoSampleRate = 48000.0;

std::unique_ptr<HostedReverb> loadReverb (const RenderOptions& options, double sampleRate, int numInputChannels)
{
    const auto bundle = options.plugin != juce::File() ? options.plugin : findDefaultBundle();
    auto reverb = std::make_unique<HostedReverb> (bundle, sampleRate, options.blockSize, numInputChannels);
    reverb->configure (options.room, options.writes);
    reverb->prepare();
    return reverb;
}

int tailSamplesFor (const RenderOptions& options, const HostedReverb& reverb, double sampleRate)
{
    return options.tailSeconds ? juce::roundToInt (*options.tailSeconds * sampleRate) : reverb.reportedTailSamples();
}

juce::String describe (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int tailSamples,
                       bool floatSamples)
{
    return file.getFullPathName() + " (" + juce::String (audio.getNumChannels()) + " ch, " + juce::String (sampleRate, 0) + " Hz, "
           + (floatSamples ? "32-bit float" : "24-bit") + ", " + juce::String (audio.getNumSamples() / sampleRate, 2) + " s including "
           + juce::String (tailSamples / sampleRate, 2) + " s of tail)";
}

/** The values that shape the decay, as the plug-in reports them, for the picture's subtitle. */
juce::String settingsLine (const HostedReverb& reverb, const RenderOptions& options, double sampleRate)
{
    const auto value = [&] (const char* id) { return reverb.plainValue (parameterIndex (id)); };
    using namespace quellar;
    const auto dot = juce::String::fromUTF8 ("  \xc2\xb7  ");
    auto line = "Decay " + juce::String (value (ParamID::decay), 2) + " s" + dot + "Size " + juce::String (value (ParamID::roomSize), 0)
                + " %" + dot + "Width " + juce::String (value (ParamID::width), 0) + " %" + dot + "Pre-delay "
                + juce::String (value (ParamID::preDelay), 0) + " ms" + dot + "Diffusion " + juce::String (value (ParamID::diffusion), 0)
                + " %" + dot + "High damping " + juce::String (value (ParamID::dampingHiFreq) / 1000.0f, 1) + " kHz"
                + juce::String::fromUTF8 (" \xc3\x97 ") + juce::String (value (ParamID::dampingHiMult), 2) + dot + "Mix "
                + juce::String (value (ParamID::mix), 0) + " %" + dot + juce::String (sampleRate / 1000.0, 1) + " kHz";
    if (! options.overrides.isEmpty())
        line << dot << "set " << options.overrides.joinIntoString (" ");
    return line;
}
} // namespace

void renderFile (const RenderOptions& options)
{
    const auto input = readAudioFile (options.input);
    checkWritable (options.output);
    if (options.analysisImage != juce::File())
        checkWritable (options.analysisImage);

    auto reverb = loadReverb (options, input.sampleRate, input.samples.getNumChannels());
    const auto tailSamples = tailSamplesFor (options, *reverb, input.sampleRate);

    ProgressBar progress ("Rendering " + options.output.getFileName(), ! options.quiet);
    const auto wet = reverb->render (input.samples, tailSamples, progress);
    writeWav (options.output, wet, input.sampleRate, options.floatOutput);
    std::cout << "wrote " << describe (options.output, wet, input.sampleRate, tailSamples, options.floatOutput) << std::endl;

    if (options.analysisImage != juce::File())
        renderAnalysis (options, input.sampleRate, options.analysisImage);
}

void renderDemo (const RenderOptions& options)
{
    // Loaded before anything is written: a bundle that fails leaves everything as it was.
    auto reverb = loadReverb (options, demoSampleRate, 2);

    const auto& folder = options.demoDirectory;
    if (folder.createDirectory().failed())
        throw std::runtime_error (("cannot create the folder '" + folder.getFullPathName() + "'").toStdString());

    const auto dryFile = folder.getChildFile ("dry.wav");
    const auto wetFile = folder.getChildFile ("wet.wav");
    for (const auto& file : { dryFile, wetFile, folder.getChildFile ("analysis.png") })
        checkWritable (file);
    const auto dry = makeDemoSignal (demoSampleRate);
    const auto tailSamples = tailSamplesFor (options, *reverb, demoSampleRate);

    ProgressBar progress ("Rendering the demo", ! options.quiet);
    const auto wet = reverb->render (dry, tailSamples, progress);

    writeWav (dryFile, dry, demoSampleRate, options.floatOutput);
    std::cout << "wrote " << describe (dryFile, dry, demoSampleRate, 0, options.floatOutput) << std::endl;
    writeWav (wetFile, wet, demoSampleRate, options.floatOutput);
    std::cout << "wrote " << describe (wetFile, wet, demoSampleRate, tailSamples, options.floatOutput) << std::endl;

    renderAnalysis (options, demoSampleRate, folder.getChildFile ("analysis.png"));
}

void renderAnalysis (const RenderOptions& options, double sampleRate, const juce::File& image)
{
    checkWritable (image);
    auto reverb = loadReverb (options, sampleRate, 2);

    // At least a second, so even the shortest room shows its whole decay.
    const auto tailSamples = juce::jmax (reverb->reportedTailSamples(), (int) sampleRate);
    juce::AudioBuffer<float> impulse (2, 1);
    impulse.setSample (0, 0, 1.0f);
    impulse.setSample (1, 0, 1.0f);

    ProgressBar progress ("Rendering the impulse", ! options.quiet);
    const auto response = reverb->render (impulse, tailSamples, progress);
    const auto decay = analyseDecay (response, sampleRate);
    const auto spectrogram = computeSpectrogram (response, response.getNumSamples(), sampleRate);

    AnalysisPicture picture;
    picture.impulseResponse = &response;
    picture.sampleRate = sampleRate;
    picture.decay = &decay;
    picture.spectrogram = &spectrogram;
    picture.title = reverb->roomName();
    picture.settings = settingsLine (*reverb, options, sampleRate);
    writePng (image, drawAnalysis (picture));

    std::cout << "T60 " << (decay.t60 > 0.0 ? juce::String (decay.t60, 3) + " s" : juce::String ("not measurable"))
              << " (Schroeder decay, line fitted from -5 to -35 dB)" << std::endl;
    std::cout << "wrote " << image.getFullPathName() << std::endl;
}
