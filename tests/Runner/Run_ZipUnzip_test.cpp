// Archives whose entries lie about themselves, unpacked by a game through
// the real runner: an entry is written only when its data is exactly what
// the archive states, and an archive too big for the disk is refused before
// anything is written. The archives are made with libzip and then damaged by
// patching their headers.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/GameCode.h"
#include "support/GameRuns.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
using namespace gamecode;
namespace fs = std::filesystem;

struct Entry {
    std::string name, bytes;
    bool stored = false;  // else deflated
    uint32_t mode = 0;    // its file type and mode as a Unix system keeps them, when set
};

std::string ArchiveBytes(const TempFolder& dir, const std::vector<Entry>& entries)
{
    const std::string path = dir / "made.zip";
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(zip, nullptr);
    if (!zip) return "";
    for (const Entry& e : entries) {
        zip_source_t* source = zip_source_buffer(zip, e.bytes.data(), e.bytes.size(), 0);
        const zip_int64_t index = zip_file_add(zip, e.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        EXPECT_GE(index, 0);
        zip_set_file_compression(zip, zip_uint64_t(index), e.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
        if (e.mode) zip_file_set_external_attributes(zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, e.mode << 16);
    }
    EXPECT_EQ(zip_close(zip), 0);
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

uint32_t Le(const std::string& bytes, size_t at, int width)
{
    uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = value << 8 | uint8_t(bytes[at + size_t(i)]);
    return value;
}

void SetLe32(std::string& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char(value >> (8 * i));
}

// Where each entry's record in the central directory starts, in entry order.
std::vector<size_t> CentralRecords(const std::string& zip)
{
    const size_t end = zip.size() - 22;  // the archive has no comment
    std::vector<size_t> at = {Le(zip, end + 16, 4)};
    while (at.size() < Le(zip, end + 10, 2)) {
        const size_t r = at.back();
        at.push_back(r + 46 + Le(zip, r + 28, 2) + Le(zip, r + 30, 2) + Le(zip, r + 32, 2));
    }
    return at;
}

// Fields at these offsets of a local header, two bytes further on in the
// central directory's record.
constexpr size_t kCrc = 14, kSize = 22;

// Writes a field of an entry's local header and of its central record.
void Patch(std::string& zip, size_t central, size_t field, uint32_t value)
{
    SetLe32(zip, Le(zip, central + 42, 4) + field, value);
    SetLe32(zip, central + field + 2, value);
}

// Sets an entry's compression method in its local header and its central record.
void PatchMethod(std::string& zip, size_t central, uint16_t method)
{
    for (const size_t at : {size_t(Le(zip, central + 42, 4)) + 8, central + 10}) {
        zip[at] = char(method & 0xFF);
        zip[at + 1] = char(method >> 8);
    }
}

// Bytes that deflate a little, in several of the runner's reading pieces.
std::string Varied(size_t size)
{
    std::string bytes(size, '\0');
    uint32_t x = 12345;
    for (char& c : bytes) c = char('a' + ((x = x * 1103515245u + 12345u) >> 16) % 7);
    return bytes;
}

std::vector<std::string> LeftTemporaries(const TempFolder& dir)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(dir / "save"))
        if (entry.path().extension() == ".qssave") found.push_back(entry.path());
    return found;
}
}  // namespace

TEST(RunZipUnzip, AnEntryWhoseDataDisagreesWithTheArchiveIsNotWrittenAndFailsTheUnpacking)
{
    struct Case {
        const char* folder;
        bool stored;
        std::string bytes;
        size_t field;
        uint32_t value;  // patched into the field; for the check sum, xor-ed with the true one
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"short", false, "0123456789", kSize, 5000000, "its data ends before its stated size"},
        {"long", false, Varied(200000), kSize, 1000, "its data runs past its stated size"},
        {"sumstored", true, "stored bytes", kCrc, 1, "its data is broken or fails its check sum"},
        {"sumdeflated", false, Varied(100000), kCrc, 0x100, "its data is broken or fails its check sum"},
    };
    TempFolder dir;
    const std::string good = Varied(300001);
    std::string code;
    for (const Case& c : cases) {
        std::string zip = ArchiveBytes(dir, {{"good.bin", good}, {"sub/bad.bin", c.bytes, c.stored}});
        const size_t bad = CentralRecords(zip)[1];
        Patch(zip, bad, c.field, c.field == kCrc ? Le(zip, bad + kCrc + 2, 4) ^ c.value : c.value);
        dir.Write(std::string(c.folder) + ".zip", zip);
        // A file already at the damaged entry's name must survive.
        fs::create_directories(dir / ("save/Game/" + std::string(c.folder) + "/sub"));
        dir.Write("save/Game/" + std::string(c.folder) + "/sub/bad.bin", "old");
        code += Show("RESULT " + std::string(c.folder) + " ",
                     Call("zip_unzip", {Text(std::string(c.folder) + ".zip"), Text(c.folder)}));
    }
    const ProcessRun run = testgames::RunCreateCode(dir, code + Do("game_end", {}));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::string folder = "save/Game/" + std::string(c.folder);
        EXPECT_NE(run.output.find("RESULT " + std::string(c.folder) + " 0\n"), std::string::npos) << run.Describe();
        EXPECT_NE(run.output.find("UNZIP: entry 'sub/bad.bin' is damaged (" + std::string(c.reason)),
                  std::string::npos)
            << run.Describe();
        EXPECT_EQ(dir.Read(folder + "/sub/bad.bin"), "old");
        EXPECT_TRUE(dir.Read(folder + "/good.bin") == good);
    }
    EXPECT_EQ(LeftTemporaries(dir), std::vector<std::string>{});
}

// An unpacking answered 0 that made no entry leaves no trace: not the
// folders it made for its entries either, while a folder that was there stays.
TEST(RunZipUnzip, AnUnpackingThatMadeNoEntryLeavesNoFolderItMade)
{
    TempFolder dir;
    std::string zip = ArchiveBytes(dir, {{"sub/deeper/bad.bin", "0123456789", true}});
    const size_t bad = CentralRecords(zip)[0];
    Patch(zip, bad, kCrc, Le(zip, bad + kCrc + 2, 4) ^ 1);
    dir.Write("bad.zip", zip);
    fs::create_directories(dir / "save/Game/there");
    const ProcessRun run = testgames::RunCreateCode(
        dir, Show("RESULT new ", Call("zip_unzip", {Text("bad.zip"), Text("fresh/deep")})) +
                 Show("RESULT there ", Call("zip_unzip", {Text("bad.zip"), Text("there")})) +
                 Show("RESULT seen ", Call("directory_exists", {Text("fresh")})) + Do("game_end", {}));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_NE(run.output.find("RESULT new 0\nRESULT there 0\nRESULT seen 0\n"), std::string::npos)
        << run.Describe();
    EXPECT_FALSE(fs::exists(dir / "save/Game/fresh")) << run.Describe();
    EXPECT_TRUE(fs::is_directory(dir / "save/Game/there"));
    EXPECT_FALSE(fs::exists(dir / "save/Game/there/sub"));
}

TEST(RunZipUnzip, AnArchiveThatWouldAllButFillTheDiskIsRefusedBeforeAnythingIsWritten)
{
    // Ten thousand entries that each claim almost 4 GiB: some 40 TiB in all.
    TempFolder dir;
    std::vector<Entry> entries = {{"a.txt", "small and true"}};
    for (int i = 0; i < 10000; ++i) entries.push_back({"big" + std::to_string(i), "x", true});
    std::string zip = ArchiveBytes(dir, entries);
    const std::vector<size_t> records = CentralRecords(zip);
    for (size_t i = 1; i < records.size(); ++i) Patch(zip, records[i], kSize, 0xFFFFFFF0u);
    dir.Write("huge.zip", zip);
    const ProcessRun run = testgames::RunCreateCode(
        dir, Show("RESULT ", Call("zip_unzip", {Text("huge.zip"), Text("out")})) + Do("game_end", {}));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_NE(run.output.find("RESULT 0\n"), std::string::npos) << run.Describe();
    const std::string claimed = std::to_string(14 + 10000ull * 0xFFFFFFF0u);
    EXPECT_NE(run.output.find("huge.zip not unpacked: its entries hold " + claimed + " bytes"), std::string::npos)
        << run.Describe();
    EXPECT_FALSE(fs::exists(dir / "save/Game/out")) << run.Describe();
}


// Where an archive unpacks, and its answer: the number of its entries when
// every one was written (an empty file and a folder too), 0 when any could
// not be. No destination, or ".", names the save area itself. An entry
// through a link that leads out of the save area is refused, whatever the
// destination and whatever it holds; the others are written.
TEST(RunZipUnzip, AnArchiveUnpacksWhereItsDestinationNamesAndAnswersForEveryEntry)
{
    struct Case {
        const char* destination;
        const char* folder;  // where the entries land, below the save area
        std::vector<Entry> entries;
        int result;
        std::vector<std::pair<std::string, std::string>> written;  // file, bytes
    };
    const std::vector<Case> cases = {
        {"", "", {{"a.txt", "A"}, {"d/b.txt", "B"}}, 2, {{"a.txt", "A"}, {"d/b.txt", "B"}}},
        {".", "", {{"c.txt", "C"}, {"e/f.txt", "F"}}, 2, {{"c.txt", "C"}, {"e/f.txt", "F"}}},
        {"out", "out/", {{"g.txt", "G"}, {"up/../h.txt", "H"}, {"s/", ""}, {"s/empty", ""}}, 4,
         {{"g.txt", "G"}, {"h.txt", "H"}, {"s/empty", ""}}},
        {"links", "links/", {{"i.txt", "I"}, {"away/j.txt", "J"}, {"k.txt", "K"}, {"away/l.txt", "L"}}, 0,
         {{"i.txt", "I"}, {"k.txt", "K"}}},
        {"links", "links/", {{"q.txt", "Q"}, {"away/", ""}, {"away/empty", ""}, {"r.txt", "R"}}, 0,
         {{"q.txt", "Q"}, {"r.txt", "R"}}},
        {"", "", {{"m.txt", "M"}, {"links/away/n.txt", "N"}, {"o.txt", "O"}, {"p.txt", "P"}}, 0,
         {{"m.txt", "M"}, {"o.txt", "O"}, {"p.txt", "P"}}},
    };
    TempFolder dir;
    // A link in the save area to a folder outside it.
    fs::create_directories(dir / "outside");
    fs::create_directories(dir / "save/Game/links");
    fs::create_directory_symlink(dir / "outside", dir / "save/Game/links/away");
    std::string code;
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string name = "a" + std::to_string(i) + ".zip";
        dir.Write(name, ArchiveBytes(dir, cases[i].entries));
        code += Show("RESULT " + std::to_string(i) + " ", Call("zip_unzip", {Text(name), Text(cases[i].destination)}));
    }
    const ProcessRun run = testgames::RunCreateCode(dir, code + Do("game_end", {}));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("archive " + std::to_string(i) + " into \"" + cases[i].destination + "\"");
        EXPECT_NE(run.output.find("RESULT " + std::to_string(i) + " " + std::to_string(cases[i].result) + "\n"),
                  std::string::npos)
            << run.Describe();
        for (const auto& [file, bytes] : cases[i].written)
            EXPECT_EQ(dir.Read("save/Game/" + std::string(cases[i].folder) + file), bytes) << file;
    }
    EXPECT_TRUE(fs::is_empty(dir / "outside"));
    EXPECT_EQ(LeftTemporaries(dir), std::vector<std::string>{});
}

// An entry counts as made only when its file is at its name once the step's
// saves are finished. A link entry is written as a file holding its target;
// a later entry that needs a folder of that name cannot be made, and the file
// stays (it used to be lost at the step's end, the folder made in its place,
// while the answer counted every entry).
TEST(RunZipUnzip, AnEntryWhoseNameAnEarlierEntryHoldsIsNotMadeAndTheEarlierFileStays)
{
    const std::vector<Entry> entries = {
        {"link", "elsewhere/target", true, S_IFLNK | 0777},
        {"link/inner.txt", "I"},
        {"link/", ""},
        {"after.txt", "A"},
    };
    const std::vector<std::pair<std::string, std::string>> cases = {{"out", "out/"}, {"", ""}};  // destination, folder
    TempFolder dir;
    dir.Write("a.zip", ArchiveBytes(dir, entries));
    std::string code;
    for (size_t i = 0; i < cases.size(); ++i)
        code += Show("RESULT " + std::to_string(i) + " ", Call("zip_unzip", {Text("a.zip"), Text(cases[i].first)}));
    const ProcessRun run = testgames::RunCreateCode(dir, code + Do("game_end", {}));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("into \"" + cases[i].first + "\"");
        const std::string folder = "save/Game/" + cases[i].second;
        EXPECT_NE(run.output.find("RESULT " + std::to_string(i) + " 0\n"), std::string::npos) << run.Describe();
        EXPECT_TRUE(fs::is_regular_file(dir / (folder + "link")));
        EXPECT_EQ(dir.Read(folder + "link"), "elsewhere/target");
        EXPECT_EQ(dir.Read(folder + "after.txt"), "A");
    }
    EXPECT_NE(run.output.find("UNZIP: Failed to write compressed file entry :o"), std::string::npos)
        << run.Describe();
    EXPECT_EQ(run.output.find("Is a directory"), std::string::npos) << run.Describe();
    EXPECT_EQ(LeftTemporaries(dir), std::vector<std::string>{});
}

// An entry packed by a method the runner cannot unpack is refused with a line
// in the log, the others written. Method 99 marks an encrypted entry: without
// the field that says how, the archive library refuses the whole archive for
// it, so the runner hides it from the library and refuses it alone.
TEST(RunZipUnzip, AnEntryOfAnUnknownMethodIsRefusedWithALogLineAndTheOthersAreWritten)
{
    const uint16_t methods[] = {99, 77};
    TempFolder dir;
    std::string code;
    for (const uint16_t method : methods) {
        const std::string name = "m" + std::to_string(method);
        std::string zip =
            ArchiveBytes(dir, {{"a.txt", "A", true}, {"sub/m.bin", "M", true}, {"c.txt", Varied(100000)}});
        PatchMethod(zip, CentralRecords(zip)[1], method);
        dir.Write(name + ".zip", zip);
        code += Show("RESULT " + name + " ", Call("zip_unzip", {Text(name + ".zip"), Text(name)}));
    }
    const ProcessRun run = testgames::RunCreateCode(dir, code + Do("game_end", {}));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    for (const uint16_t method : methods) {
        const std::string name = "m" + std::to_string(method);
        SCOPED_TRACE(name);
        EXPECT_NE(run.output.find("RESULT " + name + " 0\n"), std::string::npos) << run.Describe();
        EXPECT_NE(run.output.find("UNZIP: entry 'sub/m.bin' cannot be unpacked (its compression method " +
                                  std::to_string(method) + " is not supported): not written\n"),
                  std::string::npos)
            << run.Describe();
        EXPECT_EQ(dir.Read("save/Game/" + name + "/a.txt"), "A");
        EXPECT_TRUE(dir.Read("save/Game/" + name + "/c.txt") == Varied(100000));
        EXPECT_FALSE(fs::exists(dir / ("save/Game/" + name + "/sub/m.bin")));
    }
    EXPECT_EQ(LeftTemporaries(dir), std::vector<std::string>{});
}

}  // namespace QS_FILE_ID
