#pragma once

#include "MessageLoop.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <thread>

namespace quellar::test
{
/** Leaves a picture of the editor in the build tree (build/screenshots) for a look by eye. */
inline void saveScreenshot (const juce::Image& image, const juce::String& name)
{
    const auto file = juce::File (QUELLAR_SCREENSHOT_DIR).getChildFile (name);
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream stream (file);
    ASSERT_TRUE (stream.openedOk()) << file.getFullPathName();
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, stream));
}

/** Counts the gestures the host would see, per parameter index. */
struct GestureCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begins[index]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ends[index]; }

    std::map<int, int> begins, ends;
};

/** A processor with its editor open, as a host holds them. */
class EditorFixture : public testing::Test
{
protected:
    void SetUp() override { openEditor(); }
    void TearDown() override { closeEditor(); }

    void openEditor()
    {
        editor.reset (dynamic_cast<QuellarRoomAudioProcessorEditor*> (processor.createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);

        // In a window of its own on the test display, as a host shows it: text entry needs focus.
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
    }

    /** Closes the editor as a plug-in wrapper does: the processor hears of it first. */
    void closeEditor()
    {
        if (editor != nullptr)
            processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    juce::RangedAudioParameter& parameter (const char* id)
    {
        auto* p = processor.parameters.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    float plainValue (const char* id) { return processor.parameters.getRawParameterValue (id)->load(); }

    /** Sets a parameter from another thread, as host automation does, and waits for the editor to catch up. */
    void automateFromHost (const char* id, float plain, std::function<bool()> editorFollowed)
    {
        auto& p = parameter (id);
        std::thread host ([&] { p.setValueNotifyingHost (p.convertTo0to1 (plain)); });
        host.join();
        EXPECT_TRUE (pumpMessagesUntil (std::move (editorFollowed))) << id;
    }

    QuellarRoomAudioProcessor processor;
    std::unique_ptr<QuellarRoomAudioProcessorEditor> editor;
};
} // namespace quellar::test
