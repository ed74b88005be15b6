// Map saves bound to the machine: ds_map_secure_save, ds_map_secure_load and
// their buffer forms, with the machine's identity read from files the test
// writes.
#include "Function/Function_DSSecure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/MemoryManager.h"
#include "Buffer/Buffer_Main.h"
#include "Buffer/Buffer_Manager.h"
#include "DataStructure/DS_Handles.h"
#include "DataStructure/DS_Json.h"
#include "DataStructure/DS_Map.h"
#include "DataStructure/DS_Native.h"
#include "Function/BuiltinCallFixture.h"
#include "Function/Function_Data_Structures.h"
#include "Host/Host_MachineId.h"
#include "support/FileWorld.h"

namespace QS_FILE_ID {

namespace {
// Checks that a map saved on one machine loads there and is refused on another. The tests choose
// the machine by pointing the host at one of two identity files, save a map to a file or buffer,
// and load it again, comparing maps by their JSON text. A save is an 80-digit header made from the
// machine's identity, followed by the map's JSON in base64. The identity file, the map and list
// tables and the buffers are shared state, which TearDown resets.
struct SecureSave : BuiltinCallFixture {
    FileWorld world;
    std::vector<int> buffers;

    void SetUp() override
    {
        BuiltinCallFixture::SetUp();
        InitDataStructureFunctions();
        ASSERT_TRUE(world.Enter());
        world.root.Write("machine-a", "0123456789abcdef0123456789abcdef\n");
        world.root.Write("machine-b", "fedcba9876543210fedcba9876543210\n");
        // Every test starts as machine-a, and only those about a second machine switch.
        BeMachine("machine-a");
    }
    void TearDown() override
    {
        // The path leads into the test's own folder, so it is withdrawn before that folder is
        // left.
        Host_SetMachineIdFile(nullptr);
        for (int id : buffers) Buffer_Delete(id);
        // Walks the whole table, so tests need not keep track of the maps that loads create. The
        // same goes for the lists below.
        for (int32_t h = 0; h < DsMapTable.count; ++h) DsMap_Destroy(h);
        for (int32_t h = 0; h < DsListTable.count; ++h) DsList_Destroy(h);
        EXPECT_TRUE(world.Leave());
        BuiltinCallFixture::TearDown();
    }
    void BeMachine(const char* file) { Host_SetMachineIdFile((world.root / file).c_str()); }

    // The encoder allocates the text and the caller frees it, hence the copy before QS_FREE. If no
    // text comes back, the marker cannot be mistaken for JSON.
    static std::string Json(double map)
    {
        char* text = nullptr;
        JSON_EncodeDsMap(static_cast<int32_t>(map), &text);
        const std::string out = text ? text : "<no map>";
        QS_FREE(text);
        return out;
    }
    // A map with a nested map and list.
    static double SampleMap()
    {
        const int32_t map = JSON_DecodeText("{\"name\":\"Ada\",\"score\":12.5,\"bag\":{\"keys\":[1,2,\"three\"]}}");
        EXPECT_GE(map, 0);
        return map;
    }
    // Notes the id so that TearDown deletes the buffer; tests should create theirs through here.
    int NewBuffer(int32_t size, int kind)
    {
        buffers.push_back(Buffer_Create(size, kind, 1));
        return buffers.back();
    }
};

bool IsLowerHex(const std::string& text)
{
    // An empty string passes too, so callers check the length separately.
    return text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST_F(SecureSave, HeadersAreEightyDigitsOfTheMachine)
{
    auto header = [] {
        char* text = SecureSave_MakeHeader();
        const std::string out = text ? text : "";
        QS_FREE(text);
        return out;
    };
    const std::string a = header();
    EXPECT_EQ(a.size(), 80u);
    EXPECT_TRUE(IsLowerHex(a)) << a;
    EXPECT_EQ(header(), a) << "the same machine, the same header";
    // Only the first 80 characters count: text after them is ignored, but one digit too few, as in
    // the next check, is refused.
    EXPECT_TRUE(SecureSave_CheckHeader((a + "body").c_str()));
    EXPECT_FALSE(SecureSave_CheckHeader(a.substr(0, 79).c_str()));

    BeMachine("machine-b");
    EXPECT_NE(header(), a);
    EXPECT_FALSE(SecureSave_CheckHeader(a.c_str()));
    BeMachine("no-such-file");  // a machine without an identity still has a header
    const std::string unsupported = header();
    EXPECT_EQ(unsupported.size(), 80u);
    EXPECT_NE(unsupported, a);
}

TEST_F(SecureSave, ASavedMapLoadsOnTheSameMachineOnly)
{
    const double map = SampleMap();
    EXPECT_EQ(Num("ds_map_secure_save", {R(map), S("slot/one.dat")}), 0);
    const std::string saved = world.Saved("slot/one.dat");
    ASSERT_GT(saved.size(), 80u);
    EXPECT_TRUE(IsLowerHex(saved.substr(0, 80)));
    EXPECT_EQ((saved.size() - 80) % 4, 0u) << "the body is whole base64 groups";

    // The load builds a new map, so the handle must differ from the original while the contents
    // match.
    const double loaded = Num("ds_map_secure_load", {S("slot/one.dat")});
    ASSERT_GE(loaded, 0);
    EXPECT_NE(loaded, map);
    EXPECT_EQ(Json(loaded), Json(map));

    // The file is untouched between the two loads; only the identity has changed.
    BeMachine("machine-b");
    EXPECT_EQ(Num("ds_map_secure_load", {S("slot/one.dat")}), -1);
    EXPECT_EQ(TakeError(), "") << "a refused save is not reported";
}

TEST_F(SecureSave, DamagedShortOrMissingSavesGiveMinusOne)
{
    EXPECT_EQ(Num("ds_map_secure_save", {R(SampleMap()), S("good.dat")}), 0);
    const std::string good = world.Saved("good.dat");
    char* header = SecureSave_MakeHeader();
    // A valid header for this machine takes the cases built on it past the header check, so it is
    // their bodies that are refused.
    const std::string mine(header);
    QS_FREE(header);
    struct Case {
        const char* why;
        std::string bytes;
    };
    // Cutting 8 characters from the body keeps its length a multiple of four, so that case cannot
    // be refused for its length in base64 groups alone.
    std::vector<Case> cases = {
        {"shorter than a header", good.substr(0, 40)},
        {"a header and nothing else", mine},
        {"a body that is not base64", mine + "!!!!"},
        {"a body cut short", good.substr(0, good.size() - 8)},
        {"a body that is JSON but no object", mine + "WzEsMl0A"},  // "[1,2]" and its NUL
    };
    // The first digit, one in the middle and the last, so a comparison that stopped early would be
    // noticed.
    for (size_t at : {0, 33, 79}) {
        std::string changed = good;
        // Always changes the digit and keeps it a hex digit: '0' becomes '1' and anything else
        // becomes '0'.
        changed[at] = changed[at] == '0' ? '1' : '0';
        cases.push_back({"a changed header digit", changed});
    }
    for (const Case& c : cases) {
        // Written straight into the save area, since the save built-in could not produce such
        // files.
        world.root.Write("save/bad.dat", c.bytes);
        EXPECT_EQ(Num("ds_map_secure_load", {S("bad.dat")}), -1) << c.why;
    }
    EXPECT_EQ(Num("ds_map_secure_load", {S("missing.dat")}), -1);
}

TEST_F(SecureSave, AHandleThatNamesNoMapSavesTheEmptyObject)
{
    // The save still succeeds with 0, and the file loads as an empty map, not as a failure.
    EXPECT_EQ(Num("ds_map_secure_save", {R(77), S("none.dat")}), 0);
    EXPECT_EQ(TakeError(), "");
    const double loaded = Num("ds_map_secure_load", {S("none.dat")});
    ASSERT_GE(loaded, 0);
    EXPECT_EQ(Json(loaded), "{ }");
}

TEST_F(SecureSave, BufferFormsLeaveThePositionAfterTheBody)
{
    // Starts at one byte, so the buffer must grow to take the save.
    const int buffer = NewBuffer(1, eBuffer_Grow);
    const double map = SampleMap();
    EXPECT_EQ(Num("ds_map_secure_save_buffer", {R(map), R(buffer)}), 0);
    IBuffer* b = Buffer_Get(buffer);
    const int32_t end = b->Position();
    // Placed directly behind the save, this string can be read back only if the load stops exactly
    // at the end of the body.
    b->WriteString("after");
    b->Seek(eBuffer_SeekStart, 0);

    const double loaded = Num("ds_map_secure_load_buffer", {R(buffer)});
    ASSERT_GE(loaded, 0);
    EXPECT_EQ(Json(loaded), Json(map));
    EXPECT_EQ(b->Position(), end);
    char* after = b->ReadString();
    EXPECT_STREQ(after, "after");
    QS_FREE(after);

    BeMachine("machine-b");
    b->Seek(eBuffer_SeekStart, 0);
    EXPECT_EQ(Num("ds_map_secure_load_buffer", {R(buffer)}), -1);
    // The position moves past the 80 header characters but not into the body, so a caller that
    // wants to try again must seek back.
    EXPECT_EQ(b->Position(), 80) << "a refused header is read all the same";

    // A bad buffer index gives -1 both ways, but only the save reports an error; the load stays
    // quiet.
    EXPECT_EQ(Num("ds_map_secure_load_buffer", {R(9999)}), -1);
    EXPECT_EQ(TakeError(), "");
    EXPECT_EQ(Num("ds_map_secure_save_buffer", {R(map), R(9999)}), -1);
    EXPECT_NE(TakeError().find("Illegal Buffer Index"), std::string::npos);
    // Sixteen fixed bytes cannot hold even the 80-digit header. The result is -2, which sets a
    // full buffer apart from the -1 for a missing one.
    EXPECT_EQ(Num("ds_map_secure_save_buffer", {R(map), R(NewBuffer(16, eBuffer_Fixed))}), -2) << "no room";
}
}  // namespace

}  // namespace QS_FILE_ID
