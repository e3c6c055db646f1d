#include "PluginLocation.h"

juce::File findDefaultBundle()
{
    const juce::File buildTree (QUELLAR_BUILD_TREE_VST3);
    const auto bundleName = buildTree.getFileName();
    const auto toolFolder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();

    // A tool built beside the bundle renders that bundle, never an older installed one.
    const auto buildRoot = buildTree.getParentDirectory().getParentDirectory().getParentDirectory().getParentDirectory();
    if (toolFolder.isAChildOf (buildRoot) && buildTree.isDirectory())
        return buildTree;

    // The copy installed with this tool comes first (a package puts it in ../lib/vst3 from bin/),
    // then the folders where VST3 hosts on Linux look.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    for (const auto& folder : { toolFolder,
                                toolFolder.getSiblingFile ("lib").getChildFile ("vst3"),
                                home.getChildFile (".vst3"),
                                juce::File ("/usr/local/lib/vst3"),
                                juce::File ("/usr/lib/vst3") })
    {
        const auto candidate = folder.getChildFile (bundleName);
        if (candidate.isDirectory())
            return candidate;
    }

    return buildTree;
}
