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

    for (const auto& candidate : { toolFolder.getChildFile (bundleName),
                                   juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3").getChildFile (bundleName) })
        if (candidate.isDirectory())
            return candidate;

    return buildTree;
}
