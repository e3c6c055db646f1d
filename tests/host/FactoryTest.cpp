// Opens the built bundle's shared object the way a VST3 host does and reads its class factory.
#include "BundlePath.h"

#include <gtest/gtest.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/vsttypes.h>

#include <dlfcn.h>
#include <array>
#include <cstring>
#include <map>
#include <string>

using namespace Steinberg;

namespace
{
using Cid = std::array<unsigned char, 16>;

// The category repeats the map key it is stored under; the lookup goes by the key, and the test
// then compares only the cid.
struct ExpectedClass
{
    std::string category;
    Cid cid;
};

// Class IDs: 0xABCDEF01, a fixed word, then the codes "Brnv" and "Qlmx" as big-endian words.
const std::map<std::string, ExpectedClass> expectedClasses {
    { "Audio Module Class",
      { "Audio Module Class",
        { 0xAB, 0xCD, 0xEF, 0x01, 0x91, 0x82, 0xFA, 0xEB, 0x42, 0x72, 0x6E, 0x76, 0x51, 0x6C, 0x6D, 0x78 } } },
    { "Component Controller Class",
      { "Component Controller Class",
        { 0xAB, 0xCD, 0xEF, 0x01, 0x12, 0x34, 0xAB, 0xCD, 0x42, 0x72, 0x6E, 0x76, 0x51, 0x6C, 0x6D, 0x78 } } },
};

// A TUID parameter decays to a pointer, so the length comes from the 16-byte Cid and not from
// sizeof (id). The array that comes back compares by value with ==, where two raw TUIDs would
// compare addresses.
Cid toCid (const TUID id)
{
    Cid cid {};
    std::memcpy (cid.data(), id, cid.size());
    return cid;
}

// Loads the shared object afresh for each test, in a host's order: dlopen, ModuleEntry, then
// GetPluginFactory. A fatal failure in SetUp skips the test body but still runs TearDown, so both
// members start out null and TearDown checks them.
class PluginFactoryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const auto path = quellar::test::bundleSharedObjectPath();
        // RTLD_NOW resolves every symbol here, so an unresolved one fails the load with a dlerror
        // message instead of stopping a later call.
        library = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE (library, nullptr) << dlerror();

        using InitModule = bool (*) (void*);
        // A missing ModuleEntry is passed over here; ExportsTheModuleEntryPoints is the test that
        // reports it.
        if (auto moduleEntry = reinterpret_cast<InitModule> (dlsym (library, "ModuleEntry")))
        {
            ASSERT_TRUE (moduleEntry (library));
        }

        using GetFactory = IPluginFactory* (*) ();
        auto getFactory = reinterpret_cast<GetFactory> (dlsym (library, "GetPluginFactory"));
        ASSERT_NE (getFactory, nullptr);
        factory = getFactory();
        ASSERT_NE (factory, nullptr);
    }

    void TearDown() override
    {
        // The factory's code lives in the library, so it is released before ModuleExit and
        // dlclose; after dlclose the call would jump into unmapped memory.
        if (factory != nullptr)
            factory->release();
        if (library != nullptr)
        {
            using ExitModule = bool (*) ();
            if (auto moduleExit = reinterpret_cast<ExitModule> (dlsym (library, "ModuleExit")))
                moduleExit();
            dlclose (library);
        }
    }

    void* library = nullptr;
    IPluginFactory* factory = nullptr;
};
} // namespace

TEST_F (PluginFactoryTest, ExportsTheModuleEntryPoints)
{
    for (auto* symbol : { "ModuleEntry", "ModuleExit", "GetPluginFactory" })
        EXPECT_NE (dlsym (library, symbol), nullptr) << symbol;
}

TEST_F (PluginFactoryTest, FactoryNamesTheVendorWithUnicodeFlag)
{
    PFactoryInfo info {};
    ASSERT_EQ (factory->getFactoryInfo (&info), kResultOk);
    EXPECT_STREQ (info.vendor, "Brenvale");
    // 16 is 1 << 4, the Unicode flag; comparing for equality also rejects any further flag.
    EXPECT_EQ (info.flags, 16);
    EXPECT_GT (std::strlen (info.url), 0u);
    EXPECT_GT (std::strlen (info.email), 0u);
}

TEST_F (PluginFactoryTest, RegistersExactlyTheComponentAndTheController)
{
    ASSERT_EQ (factory->countClasses(), 2);

    IPluginFactory2* factory2 = nullptr;
    // The query adds a reference of its own, released at the end of the test apart from the
    // fixture's.
    ASSERT_EQ (factory->queryInterface (IPluginFactory2_iid, reinterpret_cast<void**> (&factory2)), kResultOk);
    ASSERT_NE (factory2, nullptr);

    std::map<std::string, int> seen;
    for (int32 i = 0; i < factory->countClasses(); ++i)
    {
        PClassInfo2 info {};
        ASSERT_EQ (factory2->getClassInfo2 (i, &info), kResultOk);
        SCOPED_TRACE (info.category);

        const auto expected = expectedClasses.find (info.category);
        // Fatal, because expected is dereferenced below.
        ASSERT_NE (expected, expectedClasses.end());
        ++seen[info.category];

        EXPECT_EQ (toCid (info.cid), expected->second.cid);
        EXPECT_STREQ (info.name, "Quellar Room Reverb Free Demo");
        EXPECT_STREQ (info.vendor, "Brenvale");
        EXPECT_STREQ (info.version, "1.3.0");
        EXPECT_STREQ (info.subCategories, "Fx");
        // The SDK that came with the JUCE the bundle was built with: "VST 3.7.2" in 7.0.5, "VST 3.7.12" in 8.0.9.
        EXPECT_STREQ (info.sdkVersion, kVstVersionString);
        EXPECT_EQ (info.classFlags, 0u);
        if (std::string (info.category) == "Audio Module Class")
        {
            EXPECT_EQ (info.cardinality, PClassInfo::kManyInstances);
        }
    }
    // Two classes sharing one category would pass the count of 2 above but leave a single key
    // here.
    EXPECT_EQ (seen.size(), 2u);
    factory2->release();
}
