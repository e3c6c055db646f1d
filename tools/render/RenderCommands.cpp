/*
 * Carries out the render actions: one audio file, the demo set, and an analysis picture on its
 * own. Work runs from checked targets and a loaded, configured and prepared reverb, through a tail
 * length and one streamed render, to a clipping warning and a "wrote" line. The analysis picture
 * always uses a second reverb instance of its own, fed with an impulse instead of audio. Nothing
 * is shared between actions except the read-only options, and failures leave as exceptions,
 * UsageError for requests that make no sense.
 */
#include "RenderCommands.h"
#include "AnalysisPlot.h"
#include "AudioInput.h"
#include "AudioOutput.h"
#include "DemoSignal.h"
#include "HostedReverb.h"
#include "Messages.h"
#include "PluginLocation.h"
#include "PngOutput.h"
#include "RenderDefaults.h"

#include <iostream>

namespace
{
// The demo and the stand-alone picture have no input file to take a rate from, so both use this
// one.
constexpr double demoSampleRate = renderdefaults::demoRate;

// The order matters: the values are written before prepare(), because the reported tail follows
// them only after it. The instance returned serves one render, since HostedReverb::render releases
// the plug-in's resources at its end; its parameters can still be read afterwards.
std::unique_ptr<HostedReverb> loadReverb (const RenderOptions& options, double sampleRate, int numInputChannels)
{
    // A default-constructed File means that no bundle was named.
    const auto bundle = options.plugin != juce::File() ? options.plugin : findDefaultBundle();
    auto reverb = std::make_unique<HostedReverb> (bundle, sampleRate, options.blockSize, numInputChannels);
    reverb->configure (options.room, options.writes);
    reverb->prepare();
    return reverb;
}

// The test is for presence, not for a non-zero value: an explicit 0 gives no tail at all, while an
// absent value falls back on the plug-in's own figure. 2.5 s at 44100 Hz gives 110250 samples.
juce::int64 tailSamplesFor (const RenderOptions& options, const HostedReverb& reverb, double sampleRate)
{
    return options.tailSeconds ? (juce::int64) std::llround (*options.tailSeconds * sampleRate) : reverb.reportedTailSamples();
}

/** Where "wrote ..." goes: standard output, unless the audio itself does. */
std::ostream& reportStream (const OutputTarget& target) { return target.toStandardOutput ? std::cerr : std::cout; }

// `frames` already includes `tailSamples`; the two are not added here.
void reportWritten (const OutputTarget& target, const SampleFormat& format, double sampleRate, juce::int64 frames, juce::int64 tailSamples)
{
    const auto name = target.toStandardOutput ? juce::String ("standard output") : juce::String (target.path.string());
    reportStream (target) << "wrote " << name << " (2 ch, " << juce::String (sampleRate, 0) << " Hz, " << format.describe() << ", "
                          << describeLength (frames, sampleRate) << " including " << describeLength (tailSamples, sampleRate) << " of tail)"
                          << std::endl;
}

/** Integer formats clip what passes full scale: say how much, and what avoids it. */
void warnIfClipped (const HostedReverb::Result& result, const OutputTarget& target, const SampleFormat& format, const HostedReverb& reverb)
{
    // Past this point at least one sample exceeded 1.0, so peakDb is positive and the "+" printed
    // before it holds. The count covers both channels separately.
    if (! format.clips() || result.samplesOverFullScale == 0)
        return;

    const auto peakDb = juce::Decibels::gainToDecibels (result.peak);
    const auto outputGain = reverb.plainValue (parameterIndex (quellar::ParamID::outputGain));
    // The overshoot is rounded up to a whole decibel so that the lower level clears full scale. A
    // peak of 1.5 is about 3.5 dB over, so an output gain of 0 becomes -4. The suggestion stops at
    // -24, even where the peak would ask for less.
    const auto suggestedGain = juce::jmax (-24.0f, outputGain - std::ceil (peakDb));
    printWarning ("'" + target.name + "': " + juce::String (result.samplesOverFullScale) + " samples clipped at " + format.describe()
                  + " (peak " + juce::String (result.peak, 2) + ", +" + juce::String (peakDb, 1) + " dBFS); use --float, or lower the level with --set outputGain="
                  + juce::String (suggestedGain, 0));
}

/** The analysis picture's target, checked: a PNG name, no input or audio output of this run,
    and no existing file that is not a PNG unless --force. */
OutputTarget checkedPictureTarget (const RenderOptions& options, const juce::StringArray& inputs, const OutputTarget* audioOutput)
{
    const auto& name = options.analysisImage;
    if (! name.endsWithIgnoreCase (".png"))
        throw UsageError (("--analyse '" + name + "': the picture is a PNG; give a name ending in .png").toStdString());

    auto target = resolveOutput (name);
    for (const auto& input : inputs)
        if (isSameFile (target, input))
            throw UsageError (("--analyse '" + name + "' is the input file").toStdString());
    // This also works on a first run, when neither file exists yet: isSameFile then compares the
    // places the names lead to. The pointer is null when the run writes no audio.
    if (audioOutput != nullptr && isSameFile (target, audioOutput->name))
        throw UsageError ("--analyse would write over the audio output");
    // --force lifts only this check; the clashes with inputs and audio output above are refused
    // regardless. An existing PNG is replaced without it.
    if (target.exists && ! options.force && ! startsLikePng (target.path))
        throw UsageError (("--analyse '" + name + "' exists and is not a PNG picture; --force replaces it").toStdString());
    return target;
}

/** The values that shape the decay, as the plug-in reports them, for the picture's subtitle. */
juce::String settingsLine (const HostedReverb& reverb, const RenderOptions& options, double sampleRate)
{
    const auto value = [&] (const char* id) { return reverb.plainValue (parameterIndex (id)); };
    using namespace quellar;
    // The bytes are not ASCII, which juce::String's plain char pointer constructor expects, hence
    // fromUTF8.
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
// `image` must already be checked. The tail comes from the plug-in, so a tail length given in the
// options has no effect on the picture.
void writeAnalysis (const RenderOptions& options, double sampleRate, const OutputTarget& image, std::ostream& report)
{
    // Two channels even after a mono file, because the impulse buffer below is stereo.
    auto reverb = loadReverb (options, sampleRate, 2);

    // At least a second, so even the shortest room shows its whole decay.
    const auto tailSamples = juce::jmax<juce::int64> (reverb->reportedTailSamples(), (juce::int64) sampleRate);
    // The impulse comes once the cuts have glided from where playback starts them to their
    // settings (2 ms), so the response is the settled reverb's; the silence before it is dropped.
    const auto settleSamples = (int) std::ceil (0.01 * sampleRate);
    // The impulse is the very last frame, so the tail's silence follows it directly. At 48000 Hz,
    // settleSamples is 480 and the buffer holds 481 frames.
    juce::AudioBuffer<float> impulse (2, settleSamples + 1);
    impulse.clear();
    impulse.setSample (0, settleSamples, 1.0f);
    impulse.setSample (1, settleSamples, 1.0f);

    juce::AudioBuffer<float> rendered;
    const auto input = makeBufferInput (impulse, sampleRate, "impulse");
    const auto output = makeBufferOutput (rendered);
    ProgressBar progress ("Rendering the impulse", ! options.quiet);
    reverb->render (*input, tailSamples, *output, progress);

    // The render gives settleSamples + 1 + tailSamples frames. Dropping the first settleSamples
    // puts the impulse at frame 0: with a 48000-sample tail at 48000 Hz, 48481 frames become
    // 48001.
    juce::AudioBuffer<float> response (rendered.getNumChannels(), rendered.getNumSamples() - settleSamples);
    for (int channel = 0; channel < response.getNumChannels(); ++channel)
        response.copyFrom (channel, 0, rendered, channel, settleSamples, response.getNumSamples());

    const auto decay = analyseDecay (response, sampleRate);
    const auto spectrogram = computeSpectrogram (response, response.getNumSamples(), sampleRate);

    // The picture holds pointers to the locals above, so it must be drawn before they go out of
    // scope.
    AnalysisPicture picture;
    picture.impulseResponse = &response;
    picture.sampleRate = sampleRate;
    picture.decay = &decay;
    picture.spectrogram = &spectrogram;
    picture.title = reverb->roomName();
    picture.settings = settingsLine (*reverb, options, sampleRate);
    writePng (image, drawAnalysis (picture));

    // Printed only once writePng has returned; it throws on failure, so no result is reported for
    // a picture that was not written.
    report << "T60 " << (decay.t60 > 0.0 ? juce::String (decay.t60, 3) + " s" : juce::String ("not measurable"))
              << " (Schroeder decay, line fitted from -5 to -35 dB)" << std::endl;
    report << "wrote " << image.path.string() << std::endl;
}

} // namespace

void renderFile (const RenderOptions& options)
{
    // Only the first input is rendered, and the list must not be empty.
    const auto& inputName = options.inputs[0];
    const auto target = resolveOutput (options.output); // a device or a folder is named as such, whatever its extension
    audioFileKindFor (options.output, options.sampleFormat);
    if (isSameFile (target, inputName))
        throw UsageError (("output '" + options.output + "' is the input file").toStdString());
    // Checked now although it is drawn last, so that a bad picture name stops the run before the
    // render rather than after it.
    std::optional<OutputTarget> picture;
    if (options.analysisImage.isNotEmpty())
        picture = checkedPictureTarget (options, options.inputs, &target);

    const auto input = openAudioInput (inputName, options.allowTruncated ? Truncation::warn : Truncation::refuse);
    // The plug-in runs at the file's own rate and channel count; nothing is resampled here.
    auto reverb = loadReverb (options, input->sampleRate, input->numChannels);
    const auto tailSamples = tailSamplesFor (options, *reverb, input->sampleRate);

    // Stays empty for a stream of unknown length. Otherwise 480000 input frames and a 96000-sample
    // tail give 576000.
    std::optional<juce::int64> expectedFrames;
    if (input->numFrames)
        expectedFrames = *input->numFrames + tailSamples;
    // Opened after the reverb has loaded, so a bundle that fails stops the run before the output
    // is touched.
    const auto output = openAudioOutput (target, options.sampleFormat, input->sampleRate, expectedFrames);

    ProgressBar progress ("Rendering " + (target.toStandardOutput ? juce::String ("to standard output") : target.path.filename().string()),
                          ! options.quiet);
    const auto result = reverb->render (*input, tailSamples, *output, progress);
    warnIfClipped (result, target, options.sampleFormat, *reverb);
    reportWritten (target, options.sampleFormat, input->sampleRate, result.framesWritten, tailSamples);

    // The report follows the same choice of stream as the audio's: with audio on standard output,
    // text there would land among the samples.
    if (picture)
        writeAnalysis (options, input->sampleRate, *picture, reportStream (target));
}

void renderDemo (const RenderOptions& options)
{
    // Loaded before anything is written: a bundle that fails leaves everything as it was.
    auto reverb = loadReverb (options, demoSampleRate, 2);

    const auto& folder = options.demoDirectory;
    // Tested first to give the precise reason; createDirectory would also fail on a file. A folder
    // that already exists counts as success there.
    if (folder.existsAsFile())
        throw fileError ("cannot write the demo into", folder.getFullPathName(), "it is a file, not a folder");
    if (folder.createDirectory().failed())
        throw fileError ("cannot create the folder", folder.getFullPathName(), "permission denied or its parent is missing");

    // All three targets are resolved before the first is written, so a refused one does not leave
    // half a set behind.
    const auto dryTarget = resolveOutput (folder.getChildFile ("dry.wav").getFullPathName());
    const auto wetTarget = resolveOutput (folder.getChildFile ("wet.wav").getFullPathName());
    const auto pictureTarget = resolveOutput (folder.getChildFile ("analysis.png").getFullPathName());
    const auto dry = makeDemoSignal (demoSampleRate);
    const auto tailSamples = tailSamplesFor (options, *reverb, demoSampleRate);

    const auto dryOutput = openAudioOutput (dryTarget, options.sampleFormat, demoSampleRate, dry.getNumSamples());
    dryOutput->write (dry, dry.getNumSamples());
    // HostedReverb::render finishes the output it is given; the dry file bypasses the reverb, so
    // it is finished by hand.
    dryOutput->finish();
    reportWritten (dryTarget, options.sampleFormat, demoSampleRate, dry.getNumSamples(), 0);

    const auto dryInput = makeBufferInput (dry, demoSampleRate, "the demo");
    const auto wetOutput = openAudioOutput (wetTarget, options.sampleFormat, demoSampleRate, dry.getNumSamples() + tailSamples);
    ProgressBar progress ("Rendering the demo", ! options.quiet);
    const auto result = reverb->render (*dryInput, tailSamples, *wetOutput, progress);
    warnIfClipped (result, wetTarget, options.sampleFormat, *reverb);
    reportWritten (wetTarget, options.sampleFormat, demoSampleRate, result.framesWritten, tailSamples);

    writeAnalysis (options, demoSampleRate, pictureTarget, std::cout);
}

void renderAnalysis (const RenderOptions& options)
{
    // With no inputs and no audio output, only the name and existing-file checks apply. They run
    // before writeAnalysis is entered, so a refused target costs no plug-in load.
    writeAnalysis (options, demoSampleRate, checkedPictureTarget (options, {}, nullptr), std::cout);
}
