// The built bundle's editor, opened through JUCE's VST3 hosting on the test display.
#include "HostedPlugin.h"
#include "MessageLoop.h"
#include "ScreenTools.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <unistd.h>

using namespace quellar::test;

namespace
{
constexpr int pageNumIndex = 26;

/** Resident memory of this process, in bytes. */
juce::int64 residentBytes()
{
    const auto fields = juce::StringArray::fromTokens (juce::File ("/proc/self/statm").loadFileAsString(), false);
    return fields.size() > 1 ? fields[1].getLargeIntValue() * (juce::int64) sysconf (_SC_PAGESIZE) : 0;
}

/** Keeps processBlock running on its own thread, as a host's audio thread does. */
class AudioThread
{
public:
    explicit AudioThread (juce::AudioPluginInstance& p) : plugin (p)
    {
        thread = std::thread ([this]
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            juce::Random random (7);
            while (! stop)
            {
                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < blockSize; ++i)
                        buffer.setSample (channel, i, 0.25f * (random.nextFloat() - 0.5f));
                plugin.processBlock (buffer, midi);
                ++blocks;
                std::this_thread::yield();
            }
        });
    }

    ~AudioThread()
    {
        stop = true;
        thread.join();
    }

    static constexpr int blockSize = 256;
    std::atomic<int> blocks { 0 };

private:
    juce::AudioPluginInstance& plugin;
    std::atomic<bool> stop { false };
    std::thread thread;
};

class HostedEditorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        plugin = loadHostedPlugin (48000.0, AudioThread::blockSize);
        ASSERT_NE (plugin, nullptr) << "could not load " << bundlePath();
        plugin->prepareToPlay (48000.0, AudioThread::blockSize);
    }

    void TearDown() override
    {
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    /** Opens the editor in a window of its own on the display. The editor is deleted before its
        window goes away: that is its own destructor here. */
    std::unique_ptr<juce::AudioProcessorEditor> openEditor()
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        if (editor != nullptr)
        {
            editor->setTopLeftPosition (0, 0);
            editor->addToDesktop (0);
            editor->setVisible (true);
        }
        return editor;
    }

    void setPage (int page)
    {
        auto* parameter = findHostedParameter (*plugin, pageNumIndex);
        ASSERT_NE (parameter, nullptr);
        ASSERT_EQ (parameter->getName (100), "Page");
        parameter->setValueNotifyingHost ((float) page);
    }

    /** Writes what the display shows of the editor: the plug-in paints into its own window,
        which a component snapshot of the hosting editor does not see. */
    static void saveScreenshot (const juce::Image& screen, const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream stream (file);
        ASSERT_TRUE (stream.openedOk()) << file.getFullPathName();
        EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (screen, stream));
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};
} // namespace

TEST_F (HostedEditorTest, EditorIs800By400)
{
    ASSERT_TRUE (plugin->hasEditor());
    auto editor = openEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 800);
    EXPECT_EQ (editor->getHeight(), 400);
    pumpPendingMessages();
    EXPECT_EQ (editor->getWidth(), 800);
    EXPECT_EQ (editor->getHeight(), 400);
}

TEST_F (HostedEditorTest, ScreenshotsOfBothPages)
{
    auto editor = openEditor();
    ASSERT_NE (editor, nullptr);
    const auto folder = juce::File (QUELLAR_SCREENSHOT_DIR);

    for (const auto& [page, name] : { std::pair { 0, "hosted-front.png" }, std::pair { 1, "hosted-advanced.png" } })
    {
        setPage (page);

        // The page picture is there: blue on the front page, grey on the advanced one. The
        // plug-in's window paints in its own time, so look again until it shows (or give up).
        const auto showsPage = [page] (juce::Colour backdrop)
        {
            return page == 0 ? backdrop.getBlue() > backdrop.getRed() + 10
                             : backdrop.getRed() == backdrop.getBlue() && backdrop.getRed() > 0;
        };

        juce::Image image;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (20);
        while (std::chrono::steady_clock::now() < giveUp)
        {
            pumpPendingMessages();

            image = grabScreen (editor->getScreenBounds());
            ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 800, 400));
            if (showsPage (image.getPixelAt (400, 390)))
                break;
        }
        EXPECT_TRUE (showsPage (image.getPixelAt (400, 390))) << name;
        saveScreenshot (image, folder.getChildFile (name));
    }
    setPage (0);
}

TEST_F (HostedEditorTest, OpeningAndClosingFiftyTimesWhileAudioRunsIsSafe)
{
    AudioThread audio (*plugin);

    const auto cycle = [this]
    {
        auto editor = openEditor();
        ASSERT_NE (editor, nullptr);
        pumpPendingMessages();
        editor.reset();
        EXPECT_EQ (plugin->getActiveEditor(), nullptr);
    };

    for (int i = 0; i < 5; ++i) // first allocations: fonts, glyphs, X resources
        cycle();
    const auto before = residentBytes();

    for (int i = 0; i < 50; ++i)
        cycle();

    // A decoded page picture is 5 MB: keeping one per editor would add 250 MB.
    EXPECT_LT (residentBytes() - before, (juce::int64) 40 * 1024 * 1024);
    EXPECT_GT (audio.blocks.load(), 0);
}
