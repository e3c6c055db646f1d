// quellar_manual: draws the pictures of docs/MANUAL.md and writes its tables, all from the code's
// own tables, so the manual can be checked against the code (--check) and brought up to date
// (--update) in one step.
#include "EditorKey.h"
#include "ManualTables.h"
#include "MarkedSections.h"
#include "NumberedLists.h"
#include "PageCallouts.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "RoomDecays.h"

#include <CLI/CLI.hpp>

#include <iostream>

namespace
{
// Passed to both the rendering and the drawing of the decays, so the two can't disagree; one
// second is 48000 samples.
constexpr double decaySampleRate = 48000.0;

struct PagePicture
{
    quellar::layout::Page page;
    const char* file;
};

// drawPictures pairs its images with these entries by index, so the pages have to be drawn in this
// order.
constexpr PagePicture pagePictures[] { { quellar::layout::Page::front, "front.png" }, { quellar::layout::Page::advanced, "advanced.png" } };
constexpr auto roomDecaysFile = "room-decays.png";

struct Table
{
    // Has to match the marker name in the manual, since both the check and the update find the
    // section by it.
    const char* name; // of its markers
    juce::String markdown;
};

std::vector<Table> tables()
{
    return { { "parameters", parameterTableMarkdown() }, { "rooms", roomTableMarkdown() } };
}

/** What sits between a table's markers: the table with a blank line either side, so Markdown
    reads it apart from the comments. */
juce::String sectionText (const Table& table) { return "\n" + table.markdown + "\n"; }

/** Compares every table of the manual with the code's, and the lists under the page pictures
    with their callouts; says what differs. */
bool manualIsCurrent (const juce::File& manual)
{
    const auto document = manual.loadFileAsString();
    // Only ever cleared, never set again, so one run reports every list and table that differs
    // instead of stopping at the first.
    auto current = true;
    for (const auto& picture : pagePictures)
        if (const auto difference = numbered::listDifference (document, picture.file, picture.page); difference.isNotEmpty())
        {
            std::cerr << manual.getFullPathName() << ": " << difference << std::endl;
            current = false;
        }
    for (const auto& table : tables())
    {
        // An empty result means the markers weren't found, which is reported apart from a stale
        // table. The comparison uses sectionText, the same text updateManual inserts, so the blank
        // lines around the table count too.
        const auto found = marked::section (document, table.name);
        if (! found)
        {
            std::cerr << manual.getFullPathName() << ": no " << marked::beginMarker (table.name) << " ... " << marked::endMarker (table.name)
                      << std::endl;
            current = false;
        }
        else if (const auto difference = marked::firstDifference (sectionText (table), *found); difference.isNotEmpty())
        {
            std::cerr << manual.getFullPathName() << ": the " << table.name << " table is out of date, " << difference << std::endl;
            current = false;
        }
    }
    // Printed once after all the differences. Running the update cures stale tables only, so a
    // list that differs from its callouts is still reported afterwards.
    if (! current)
        std::cerr << "quellar_manual --update " << manual.getFullPathName() << " writes the tables the code gives; the lists are written by hand."
                  << std::endl;
    return current;
}

// Replaces every table in memory and writes the file once at the end, so a missing pair of markers
// leaves the manual as it was, even if earlier tables were already replaced in the string.
bool updateManual (const juce::File& manual)
{
    auto document = manual.loadFileAsString();
    for (const auto& table : tables())
    {
        const auto updated = marked::withSection (document, table.name, sectionText (table));
        if (! updated)
        {
            std::cerr << manual.getFullPathName() << ": no " << marked::beginMarker (table.name) << " ... " << marked::endMarker (table.name)
                      << "; nothing written" << std::endl;
            return false;
        }
        // The next table goes into this result, so the replacements add up.
        document = *updated;
    }
    // The two false flags write UTF-8 without a byte order mark, and the null line ending keeps
    // the line breaks as they are in the text.
    if (! manual.replaceWithText (document, false, false, nullptr))
    {
        std::cerr << manual.getFullPathName() << ": could not be written" << std::endl;
        return false;
    }
    std::cout << "updated the tables in " << manual.getFullPathName() << std::endl;
    return true;
}

// Encodes into a temporary file and then swaps it over the target, so a failed encoding leaves the
// previous picture in place.
bool writePng (const juce::Image& image, const juce::File& file)
{
    juce::TemporaryFile temporary (file);
    {
        // The inner block closes the stream before the swap: its buffered bytes must be flushed,
        // and Windows won't replace a file with one that is still open.
        juce::FileOutputStream stream (temporary.getFile());
        if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, stream))
        {
            std::cerr << file.getFullPathName() << ": could not be written" << std::endl;
            return false;
        }
    }
    if (! temporary.overwriteTargetFileWithTemporary())
        return false;
    std::cout << "wrote " << file.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")" << std::endl;
    return true;
}

bool drawPictures (const juce::File& folder, float scale)
{
    if (! folder.createDirectory())
    {
        std::cerr << folder.getFullPathName() << ": could not be made" << std::endl;
        return false;
    }

    // Declared before the editor, because the editor refers to its processor and has to be
    // destroyed first.
    QuellarRoomAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto* ours = dynamic_cast<QuellarRoomAudioProcessorEditor*> (editor.get());
    if (ours == nullptr)
        return false;
    // The finished images are kept here so that the editor can be taken down before any file is
    // written.
    std::vector<juce::Image> pages;
    for (const auto& picture : pagePictures)
        pages.push_back (drawPageWithCallouts (*ours, picture.page, scale));
    // The processor must be told before the editor is deleted, or it would keep treating it as the
    // active one; JUCE asserts this in the editor's destructor.
    processor.editorBeingDeleted (editor.get());
    editor.reset();

    for (size_t i = 0; i < pages.size(); ++i)
        if (! writePng (pages[i], folder.getChildFile (pagePictures[i].file)))
            return false;
    return writePng (drawRoomDecays (renderRoomDecays (decaySampleRate), decaySampleRate), folder.getChildFile (roomDecaysFile));
}

/** The numbers of the page pictures, for whoever writes the lists beside them. */
void printKey()
{
    for (const auto page : { quellar::layout::Page::front, quellar::layout::Page::advanced })
    {
        std::cout << pageName (page) << " page:\n";
        // An item prints as "  4. Name (Panel)  [id]"; the brackets for the panel are dropped when
        // it has none.
        for (const auto& item : editorItems (page))
            std::cout << "  " << item.number << ". " << item.name << (item.panel.isNotEmpty() ? " (" + item.panel + ")" : juce::String())
                      << "  [" << item.paramId << "]\n";
    }
}
} // namespace

// Runs in one of three ways: --check compares and exits, --update rewrites the tables after the
// pictures are drawn, and with neither the key and tables go to standard output. The exit code is
// 1 when a check finds differences or a step fails.
int main (int argc, char** argv)
{
    CLI::App app { "Draws the manual's pictures and writes its tables, all from the code's own tables." };
    // update and check stay empty unless their options are given, which is how the mode is chosen
    // below.
    std::string folder = "docs/manual", update, check;
    // At 2 the page pictures have the same pixels as EditorItem::area; the decay picture doesn't
    // take this scale.
    float scale = 2.0f;
    bool noPictures = false;
    app.add_option ("folder", folder, "where front.png, advanced.png and room-decays.png go")->capture_default_str();
    auto* updateOption = app.add_option ("--update", update, "also rewrite the tables between the markers of this Markdown file");
    // Giving both --check and --update is a parse error, so a check can't also write.
    app.add_option ("--check", check, "only compare the tables of this Markdown file with the code's; exit 1 if they differ")->excludes (updateOption);
    app.add_option ("--scale", scale, "the size of the page pictures, in window sizes (1 to 3)")->check (CLI::Range (1.0f, 3.0f))->capture_default_str();
    app.add_flag ("--no-pictures", noPictures, "write or print the tables only");
    // Returns from main by itself on a bad argument or on --help.
    CLI11_PARSE (app, argc, argv);

    // juce::File needs absolute paths, so relative arguments are resolved against the working
    // directory; absolute ones pass through unchanged.
    const auto here = juce::File::getCurrentWorkingDirectory();
    if (! check.empty())
        return manualIsCurrent (here.getChildFile (check)) ? 0 : 1;

    if (! noPictures)
    {
        // JUCE components need its GUI set up first. This lives only for this block, so tables()
        // runs outside it in every mode and must not depend on it.
        const juce::ScopedJuceInitialiser_GUI gui;
        if (! drawPictures (here.getChildFile (folder), scale))
            return 1;
    }

    // Comes after the drawing, so a failed picture leaves the manual untouched.
    if (! update.empty())
        return updateManual (here.getChildFile (update)) ? 0 : 1;

    printKey();
    for (const auto& table : tables())
        std::cout << "\n" << table.markdown;
    return 0;
}
