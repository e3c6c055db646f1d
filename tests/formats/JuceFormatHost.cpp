// VST3 and LV2 through JUCE's own hosting, as a JUCE-based DAW loads them.
#include "BundlePath.h"
#include "FormatHost.h"
#include "Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace quellar::test
{
namespace
{
// Owns the plug-in's editor, so destroying this object closes the window. It must go before the
// host that opened it.
struct JuceHostedEditor final : HostedEditor
{
    explicit JuceHostedEditor (juce::AudioProcessorEditor* editor) : window (editor) {}
    juce::Rectangle<int> screenArea() override { return window->getScreenBounds(); }

    std::unique_ptr<juce::AudioProcessorEditor> window;
};

// Wraps one plug-in instance in the FormatHost interface. The constructor doesn't throw: on
// failure it sets `error` and leaves `instance` null, and no method but loaded() and the three
// that read the description may be called then.
class JuceFormatHost final : public FormatHost
{
public:
    JuceFormatHost (std::unique_ptr<juce::AudioPluginFormat> formatToUse, const juce::String& path, std::string& error)
        : format (std::move (formatToUse))
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, path);
        if (found.isEmpty())
        {
            error = "no plug-in found in " + path.toStdString();
            return;
        }
        // Takes the first plug-in in the bundle, and copies its description because `found`
        // deletes its entries when the constructor ends.
        description = *found[0];
        juce::String message;
        // The rate and block size here are only starting values; prepare() sets the real ones.
        instance = format->createInstanceFromDescription (description, 48000.0, 512, message);
        if (instance == nullptr)
            error = "could not create " + path.toStdString() + ": " + message.toStdString();
    }

    bool loaded() const { return instance != nullptr; }

    std::string name() const override { return description.name.toStdString(); }
    std::string vendor() const override { return description.manufacturerName.toStdString(); }
    std::string version() const override { return description.version.toStdString(); }

    std::vector<HostedParameter> parameters() override
    {
        std::vector<HostedParameter> result;
        for (auto* parameter : ownParameters())
            result.push_back ({ parameter->getName (100).toStdString(), parameter->getDefaultValue() });
        return result;
    }

    // `index` counts in ownParameters() order, as in parameters(). It must be in range:
    // juce::Array answers an index outside it with a null pointer.
    float normalisedValue (int index) override { return ownParameters()[index]->getValue(); }

    void setNormalised (int index, float value) override { ownParameters()[index]->setValueNotifyingHost (value); }

    bool setBypassed (bool bypassed) override
    {
        auto* bypass = instance->getBypassParameter();
        if (bypass != nullptr)
            bypass->setValueNotifyingHost (bypassed ? 1.0f : 0.0f);
        return bypass != nullptr;
    }

    void prepare (double sampleRate, int maximumBlockSize) override
    {
        // Tells the instance its rate and block size first, so that code in prepareToPlay that
        // asks for them gets the new ones.
        instance->setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);
        instance->prepareToPlay (sampleRate, maximumBlockSize);
    }

    // processBlock needs a MIDI buffer; this class puts no events into it.
    void process (juce::AudioBuffer<float>& inPlace) override { instance->processBlock (inPlace, midi); }
    void release() override { instance->releaseResources(); }

    std::vector<std::uint8_t> saveState() override
    {
        juce::MemoryBlock block;
        instance->getStateInformation (block);
        const auto* bytes = static_cast<const std::uint8_t*> (block.getData());
        // Copies the range of bytes, since `block` frees its memory on return.
        return { bytes, bytes + block.getSize() };
    }

    void loadState (const std::vector<std::uint8_t>& state) override
    {
        instance->setStateInformation (state.data(), (int) state.size());
    }

    int latencySamples() override { return instance->getLatencySamples(); }
    double tailSeconds() override { return instance->getTailLengthSeconds(); }

    // Runs the message loop for 5 ms, so a wait in runMainThreadUntil looks at its condition about
    // that often.
    void runMainThread() override { juce::MessageManager::getInstance()->runDispatchLoopUntil (5); }

    std::unique_ptr<HostedEditor> openEditor (float hostScale) override
    {
        // JUCE hands back the editor already open if there is one, and two owners would then
        // delete it. The earlier HostedEditor must be destroyed before another is opened.
        auto editor = std::make_unique<JuceHostedEditor> (instance->createEditorIfNeeded());
        if (editor->window == nullptr)
            return nullptr;
        // As a JUCE host on a scaled screen does: the editor takes the scale, then shows.
        editor->window->setScaleFactor (hostScale);
        editor->window->setTopLeftPosition (0, 0);
        // No style flags means no title bar or border, so the editor's content starts right at the
        // display's corner and window positions are screen positions.
        editor->window->addToDesktop (0);
        editor->window->setVisible (true);
        return editor;
    }

private:
    /** The plug-in's own, in its order: the wrapper's bypass (VST3) is the host's business, and
        JUCE's LV2 hosting lists an LV2's parameters by URI, so they are put back in table order. */
    juce::Array<juce::AudioProcessorParameter*> ownParameters() const
    {
        juce::Array<juce::AudioProcessorParameter*> own;
        for (auto* parameter : instance->getParameters())
            if (parameter != instance->getBypassParameter())
                own.add (parameter);

        // The other format's parameters already come in the plug-in's order.
        if (description.pluginFormatName != "LV2")
            return own;

        juce::Array<juce::AudioProcessorParameter*> inTableOrder;
        for (const auto& spec : quellar::parameterTable)
            for (auto* parameter : own)
                if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
                    if (hosted->getParameterID().endsWith (juce::String (":") + spec.id))
                        inTableOrder.add (parameter);
        return inTableOrder;
    }

    // Declared before `instance` so that it is destroyed after it: the plug-in goes first, then
    // the format that made it.
    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::MidiBuffer midi;
};
} // namespace

std::unique_ptr<FormatHost> openJuceHostedFormat (Format format, std::string& error)
{
    std::unique_ptr<JuceFormatHost> host;
    // Anything but VST3 is taken as LV2; openFormat sends CLAP elsewhere.
    if (format == Format::vst3)
        host = std::make_unique<JuceFormatHost> (std::make_unique<juce::VST3PluginFormat>(), bundlePath(), error);
    else
        host = std::make_unique<JuceFormatHost> (std::make_unique<juce::LV2PluginFormat>(), lv2BundlePath(), error);
    // If loading failed, the half-made host is destroyed here, and the constructor has already
    // written the reason to `error`.
    return host->loaded() ? std::move (host) : nullptr;
}
} // namespace quellar::test
