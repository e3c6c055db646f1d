#include "PluginLocation.h"

juce::File findDefaultBundle()
{
    const auto toolFolder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();

    // A tool run from its build folder renders the bundle built beside it, never an older installed one.
    const auto builtBeside = toolFolder.getChildFile (QUELLAR_BUILT_VST3_FROM_TOOL);
    if (builtBeside.isDirectory())
        return builtBeside;

    // The copy installed with this tool comes first (a package puts it in ../lib/vst3 from bin/),
    // then the folders where VST3 hosts on Linux look.
    const auto bundleName = builtBeside.getFileName();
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

    return builtBeside;
}
