#pragma once

#include <cstdlib>
#include <string>

namespace quellar::test
{
/** A built file under test: the environment's `variable` if set (an installed copy), else the build tree's. */
inline std::string pathUnderTest (const char* variable, const char* inBuildTree)
{
    if (const char* fromEnvironment = std::getenv (variable))
        return fromEnvironment;
    return inBuildTree;
}

/** The VST3 bundle under test: QUELLAR_VST3_BUNDLE from the environment, else the one in the build tree. */
inline std::string bundlePath() { return pathUnderTest ("QUELLAR_VST3_BUNDLE", QUELLAR_VST3_BUNDLE_PATH); }

/** The folder of a VST3 bundle that holds the library for the machine these tests were built for. */
#if defined(__aarch64__)
constexpr const char* bundleArchitectureFolder = "aarch64-linux";
#else
constexpr const char* bundleArchitectureFolder = "x86_64-linux";
#endif

inline std::string bundleSharedObjectPath()
{
    const auto bundle = bundlePath();
    const auto slash = bundle.find_last_of ('/');
    auto name = bundle.substr (slash + 1);
    name = name.substr (0, name.size() - std::string (".vst3").size());
    return bundle + "/Contents/" + bundleArchitectureFolder + "/" + name + ".so";
}

#ifdef QUELLAR_LV2_BUNDLE_PATH
inline std::string lv2BundlePath() { return pathUnderTest ("QUELLAR_LV2_BUNDLE", QUELLAR_LV2_BUNDLE_PATH); }
#endif
#ifdef QUELLAR_CLAP_FILE_PATH
inline std::string clapFilePath() { return pathUnderTest ("QUELLAR_CLAP_FILE", QUELLAR_CLAP_FILE_PATH); }
#endif
} // namespace quellar::test
