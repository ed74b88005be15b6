#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "Host/Host_SafeFile.h"
#include "Host/Host_SafeFileMove.h"
#include "Host/Host_SafeFileOrder.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
namespace fs = std::filesystem;
}  // namespace

// A rename between two folders leaves its record on the disk only while it
// is made: written before the rename, removed once both folders are synced.
TEST(HostSafeFileMove, ARenameBetweenFoldersIsRecordedUntilBothFoldersAreSynced)
{
    const TempFolder dir;
    fs::create_directories(dir / "area/a");
    fs::create_directories(dir / "area/b");
    dir.Write("area/a/f", "x");
    Host_SafeFile_RemoveLeftovers((dir / "area").c_str());
    const std::string from = dir / "area/a/f", to = dir / "area/b/f", record = dir / "area/.rename.qssave";
    HostSafeFileOrder order;
    HostSafeFileOrder_Before(order, to.c_str(), from.c_str());
    EXPECT_TRUE(fs::exists(record));
    ASSERT_EQ(std::rename(from.c_str(), to.c_str()), 0);
    HostSafeFileOrder_After(order, to.c_str(), from.c_str());
    EXPECT_FALSE(fs::exists(record));
    // Within one folder, from outside the area, or of a folder: no record.
    dir.Write("outside", "y");
    fs::create_directories(dir / "area/a/folder");
    for (const auto& [source, target] : {std::pair{to, dir / "area/b/g"}, std::pair{dir / "outside", from},
                                         std::pair{dir / "area/a/folder", dir / "area/b/folder"}}) {
        HostSafeFileOrder_Before(order, target.c_str(), source.c_str());
        EXPECT_FALSE(order.recorded) << source;
        EXPECT_FALSE(fs::exists(record)) << source;
    }
}

// What a power cut may leave of a rename between two folders once its
// record is on the disk, and what the next start makes of it: the state
// before the rename or after it, never both names of one file.
TEST(HostSafeFileMove, TheNextStartFinishesARenameACutLeftAtBothNames)
{
    enum class Cut { BeforeTheRename, TargetSynced, BothSynced, SourceMadeAgain, RecordTorn, MarkTorn, RecordEmpty };
    const struct {
        const char* name;
        Cut cut;
        bool source, target;  // the names left after the next start
    } cases[] = {
        {"before the rename", Cut::BeforeTheRename, true, false},
        {"the target's folder synced, the source's not", Cut::TargetSynced, false, true},
        {"both folders synced", Cut::BothSynced, false, true},
        {"another file saved at the source since", Cut::SourceMadeAgain, true, true},
        {"a record torn (its rename not made)", Cut::RecordTorn, true, true},
        {"a record torn inside its mark", Cut::MarkTorn, true, true},
        {"a record cut before its first byte", Cut::RecordEmpty, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFolder dir;
        fs::create_directories(dir / "area/a");
        fs::create_directories(dir / "area/b");
        dir.Write("area/a/f", "x");
        const std::string area = dir / "area", from = dir / "area/a/f", to = dir / "area/b/f";
        const std::string record = dir / "area/.rename.qssave";
        Host_SafeFile_RemoveLeftovers(area.c_str());
        ASSERT_TRUE(HostSafeFileMove_Record(from.c_str(), to.c_str()));
        // A cut between the two folders' syncs keeps both names of the one file, as a link does.
        if (c.cut != Cut::BeforeTheRename) ASSERT_EQ(link(from.c_str(), to.c_str()), 0);
        if (c.cut == Cut::BothSynced || c.cut == Cut::SourceMadeAgain) ASSERT_EQ(unlink(from.c_str()), 0);
        if (c.cut == Cut::SourceMadeAgain) dir.Write("area/a/f", "new");
        if (c.cut == Cut::RecordTorn) fs::resize_file(record, fs::file_size(record) - 1);
        if (c.cut == Cut::MarkTorn) fs::resize_file(record, 4);
        if (c.cut == Cut::RecordEmpty) fs::resize_file(record, 0);
        Host_SafeFile_RemoveLeftovers(area.c_str());
        EXPECT_EQ(fs::exists(from), c.source);
        EXPECT_EQ(fs::exists(to), c.target);
        EXPECT_FALSE(fs::exists(record));
        // Its record removed, the next rename between folders is recorded again.
        EXPECT_TRUE(c.target ? HostSafeFileMove_Record(to.c_str(), from.c_str())
                             : HostSafeFileMove_Record(from.c_str(), to.c_str()));
        HostSafeFileMove_Done();
    }
}

// A file the game itself keeps at the record's name is the game's: neither
// a start nor a rename between folders reads, overwrites or removes it.
TEST(HostSafeFileMove, AGamesOwnFileAtTheRecordsNameIsLeftAlone)
{
    const TempFolder dir;
    fs::create_directories(dir / "area/a");
    fs::create_directories(dir / "area/b");
    dir.Write("area/a/f", "x");
    dir.Write("area/.rename.qssave", std::string("a/f\0b/f\0", 8));
    const std::string area = dir / "area", from = dir / "area/a/f", to = dir / "area/b/f";
    ASSERT_EQ(link(from.c_str(), to.c_str()), 0);  // as a cut would leave a recorded rename
    Host_SafeFile_RemoveLeftovers(area.c_str());
    EXPECT_TRUE(fs::exists(from));
    ASSERT_EQ(unlink(to.c_str()), 0);
    HostSafeFileOrder order;
    HostSafeFileOrder_Before(order, to.c_str(), from.c_str());
    EXPECT_FALSE(order.recorded);
    ASSERT_EQ(std::rename(from.c_str(), to.c_str()), 0);
    HostSafeFileOrder_After(order, to.c_str(), from.c_str());
    EXPECT_EQ(dir.Read("area/.rename.qssave"), std::string("a/f\0b/f\0", 8));
}

}  // namespace QS_FILE_ID
