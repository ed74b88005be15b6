// What game code learns about the system: the platform constants and
// variables and the operating-system queries, under chosen locales.
#include "Platform/Kivo_OSFunctions.h"

#include <gtest/gtest.h>

#include <string>

#include "Code/Code_Constant.h"
#include "Code/Code_Variable.h"
#include "DataStructure/DS_Handles.h"
#include "DataStructure/DS_Map.h"
#include "DataStructure/DS_Native.h"
#include "Function/BuiltinCallFixture.h"
#include "GameData/GameHeader.h"
#include "Host/Host_System.h"
#include "Platform/Platform_OS.h"
#include "Variable/Variable_Platform.h"
#include "support/EnvGuard.h"

namespace QS_FILE_ID {

namespace {
// Registers the operating-system functions after the base fixture is set up, so each TEST_F below
// can call them by their script names. The constant and variable tests further down use plain TEST
// and build their own tables.
struct OSFunctions : BuiltinCallFixture {
    void SetUp() override
    {
        BuiltinCallFixture::SetUp();
        InitKivoOSFunctions();
    }
};

TEST_F(OSFunctions, LanguageAndRegionComeFromTheMessagesLocale)
{
    struct Case {
        const char* all;
        const char* messages;
        const char* lang;
        const char* language;
        const char* region;
    };
    // The first filled value wins, in the order all, messages, lang: with fr_CA, de_AT and en_GB
    // together the answer is fr and CA. An empty string counts as absent, so the pt_BR row falls
    // through to lang. Encoding and modifier suffixes such as .UTF-8@euro are dropped. Language
    // and region are judged separately: fa_IR gives "--" yet still IR.
    const Case cases[] = {
        {nullptr, nullptr, "da_DK.UTF-8", "da", "DK"},
        {nullptr, nullptr, "en_GB.UTF-8@euro", "en", "GB"},
        {nullptr, "de_AT.UTF-8", "en_GB.UTF-8", "de", "AT"},
        {"fr_CA", "de_AT.UTF-8", "en_GB.UTF-8", "fr", "CA"},
        {nullptr, "", "pt_BR", "pt", "BR"},
        // Languages the table counts as one answer with its code.
        {nullptr, nullptr, "nb_NO.UTF-8", "no", "NO"},
        {nullptr, nullptr, "sr_RS", "hr", "RS"},
        // A language the table lacks, and no language at all.
        {nullptr, nullptr, "fa_IR.UTF-8", "--", "IR"},
        {nullptr, nullptr, "C.UTF-8", "--", ""},
        {nullptr, nullptr, "eo", "--", ""},
        {nullptr, nullptr, nullptr, "--", ""},
    };
    for (const Case& c : cases) {
        EnvGuard env;
        // All three variables are set for every row, so neither the machine's own locale nor the
        // row before can decide the answer.
        env.Set("LC_ALL", c.all);
        env.Set("LC_MESSAGES", c.messages);
        env.Set("LANG", c.lang);
        // The label shows only lang, so the two en_GB.UTF-8 rows look alike in a failure; the
        // expected value tells them apart.
        EXPECT_EQ(Str("os_get_language"), c.language) << (c.lang ? c.lang : "none");
        EXPECT_EQ(Str("os_get_region"), c.region) << (c.lang ? c.lang : "none");
    }
}

TEST_F(OSFunctions, InfoGivesANewMapOfTheAdapterEachCall)
{
    const double first = Num("os_get_info");
    const double second = Num("os_get_info");
    ASSERT_GE(first, 0);
    EXPECT_NE(first, second);
    for (double handle : {first, second}) {
        // Held for one pass of the loop, it covers the lookup and every use of the raw map
        // pointer, and is released before the maps are destroyed below.
        DsMutexLock lock;
        DsMap* map = DsMap_FromIndex(static_cast<int32_t>(handle));
        ASSERT_NE(map, nullptr);
        // The count covers the whole map while only five keys are checked by name, so adding or
        // removing an entry means changing this number too.
        EXPECT_EQ(map->Size(), 10);
        for (const char* key : {"video_adapter_description", "video_adapter_vendorid",
                                "video_adapter_sharedsystemmemory", "video_d3d11_device", "video_d3d11_context"}) {
            ScriptValue name = S(key);
            EXPECT_TRUE(map->Exists(&name)) << key;
            ScriptValue_SetUndefined(&name);
        }
    }
    // Each call's map belongs to the caller, so both handles have to be destroyed here.
    DsMap_Destroy(static_cast<int32_t>(first));
    DsMap_Destroy(static_cast<int32_t>(second));
}

TEST_F(OSFunctions, DeviceQueriesAnswerAsADesktop)
{
    EXPECT_EQ(Num("Kivo_GetDevice"), -1);
    EXPECT_GT(Num("display_get_dpi_x"), 0);
    EXPECT_GT(Num("display_get_dpi_y"), 0);
    const double connected = Num("os_is_network_connected");
    // Either answer is right, since it depends on the machine running the test.
    EXPECT_TRUE(connected == 0 || connected == 1);
    ScriptValue powerSave = Call("os_powersave_enable", {R(1)});
    EXPECT_EQ(powerSave.Kind(), VALUE_UNDEFINED) << "nothing to answer";

    // Locking keeps the current orientation only; unlocking allows what the options allow.
    AllowedOrientations = {1, 0, 1, 0};
    EXPECT_EQ(Num("os_lock_orientation", {R(1)}), 0);
    // Both landscape directions are allowed above, but the lock leaves only the current one.
    // Unlocking brings landscapeFlipped back to 1, while portrait stays 0 because it was never
    // allowed.
    EXPECT_EQ(LockedOrientations.landscape, 1);
    EXPECT_EQ(LockedOrientations.landscapeFlipped, 0);
    EXPECT_EQ(Num("os_lock_orientation", {R(0)}), 0);
    EXPECT_EQ(LockedOrientations.landscapeFlipped, 1);
    EXPECT_EQ(LockedOrientations.portrait, 0);
    // Both settings outlive the test, so they are left with everything allowed.
    AllowedOrientations = LockedOrientations = {1, 1, 1, 1};
}

TEST_F(OSFunctions, ConfigurationNameComesFromTheGeneralHeader)
{
    char name[] = "Release";
    // The header holds a bare pointer to the local array, so it must be cleared before the test
    // returns. The null then doubles as the case with no name, which answers an empty string.
    GameGeneral.configName = name;
    EXPECT_EQ(Str("os_get_config"), "Release");
    EXPECT_EQ(Str("Kivo_GetConfig"), "Release");
    GameGeneral.configName = nullptr;
    EXPECT_EQ(Str("os_get_config"), "");
}

TEST(PlatformConstants, AreRegisteredWithThePlatformsOfTheGameVersion)
{
    // Clears whatever an earlier test registered, so that Init starts from an empty table.
    Code_Constant_Free();
    Code_Constant_Init();
    for (const auto& [name, value] :
         std::vector<std::pair<const char*, double>>{{"os_windows", 0}, {"os_linux", 6}, {"os_psp", 2},
                                                      {"os_llvm_winphone", 65543}, {"device_emulator", 256},
                                                      {"browser_ie_mobile", 10}, {"asset_timeline", 8},
                                                      {"ds_type_priority", 6}, {"fb_login_forcing_safari", 5},
                                                      {"achievement_challenge_launched", 1011}}) {
        const ScriptValue* constant = Code_Constant_Get(name);
        ASSERT_NE(constant, nullptr) << name;
        EXPECT_EQ(constant->real, value) << name;
    }
    Code_Constant_Free();
    // The table is freed and filled again around this switch, so the lookups below see what is
    // registered under the new mode.
    LayerMode = true;
    Code_Constant_Init();
    EXPECT_EQ(Code_Constant_Get("os_psp"), nullptr) << "not for game data of version 2 and later";
    // Proves the table was filled, so the missing os_psp is not just the result of an empty one.
    EXPECT_NE(Code_Constant_Get("os_ps4"), nullptr);
    LayerMode = false;
    Code_Constant_Free();
}

TEST(PlatformVariables, AreReadOnlyAndDescribeTheSystem)
{
    Variable_BuiltIn_Free();
    InitKivoVariables();
    // Reads a variable through its getter with no instance and no array index, and returns the
    // real part. The checks are EXPECT because ASSERT cannot be used in a function that returns a
    // value; the tests of the pointer keep a failed lookup from being dereferenced.
    auto read = [](const char* name) {
        const int32_t id = Variable_BuiltIn_Find(name);
        EXPECT_GE(id, 0) << name;
        const BuiltinVariable* variable = Variable_BuiltIn_At(id);
        ScriptValue out = ScriptValue_Undefined();
        EXPECT_TRUE(variable && variable->getter(nullptr, ARRAY_INDEX_NONE, &out)) << name;
        EXPECT_TRUE(variable && !variable->canSet) << name << " is read-only";
        return out.real;
    };
    EXPECT_EQ(read("os_type"), 6);  // os_linux
    EXPECT_EQ(GetOSType(), 6);
    EXPECT_EQ(read("os_device"), -1);
    EXPECT_EQ(read("os_browser"), -1);
    int major = 0;
    int minor = 0;
    ASSERT_TRUE(Host_OSVersion(&major, &minor));
    // The major number sits above the low 16 bits: version 5.15 reads as 5 * 65536 + 15 = 327695.
    EXPECT_EQ(read("os_version"), major * 65536 + minor);
    EXPECT_GE(read("browser_width"), 0);
    EXPECT_GE(read("browser_height"), 0);
    Variable_BuiltIn_Free();
}
}  // namespace

}  // namespace QS_FILE_ID
