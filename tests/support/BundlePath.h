#pragma once

#include <cstdlib>
#include <string>

namespace quellar::test
{
/** The VST3 bundle under test: QUELLAR_VST3_BUNDLE from the environment, else the one in the build tree. */
inline std::string bundlePath()
{
    if (const char* fromEnvironment = std::getenv ("QUELLAR_VST3_BUNDLE"))
        return fromEnvironment;
    return QUELLAR_VST3_BUNDLE_PATH;
}

inline std::string bundleSharedObjectPath()
{
    const auto bundle = bundlePath();
    const auto slash = bundle.find_last_of ('/');
    auto name = bundle.substr (slash + 1);
    name = name.substr (0, name.size() - std::string (".vst3").size());
    return bundle + "/Contents/x86_64-linux/" + name + ".so";
}
} // namespace quellar::test
