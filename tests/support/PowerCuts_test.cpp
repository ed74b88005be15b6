// The replay of a disk's record under the strict and the ordered model, on
// small records whose every cut is known.
#include "support/PowerCuts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
// The root and Game, Game/old.txt holding "old" (bytes 0..2 of the data).
const std::string kHeld = "dir\t1\t/\ndir\t2\t/Game\nfile\t3\t3\t0\t/Game/old.txt\n";

struct Case {
    const char* name;
    std::string changes;                      // the record's lines after kHeld; their bytes follow "old" in the data
    std::string data;                         // after "old"
    std::vector<std::string> strict, ordered;  // each cut, described
};

std::string Identity(const std::string& bytes) { return bytes; }
}  // namespace

TEST(PowerCuts, TheModelsKeepWhatTheirDisksKeep)
{
    const std::string before = "old.txt=old ";
    const Case cases[] = {
        // Written and renamed over old.txt, never synced: a strict disk keeps
        // the old file; an ordered one the rename with the bytes before it.
        {"a rename over a file",
         "create\t4\t/Game/.n.1-0.qssave\nwrite\t4\t0\t3\t3\nrename\t0\t/Game/.n.1-0.qssave\t/Game/old.txt\n",
         "new",
         {before, before, before, before},
         {before, before, before, "old.txt=new "}},
        // Synced, then renamed to a new name: the name is kept once its folder is synced.
        {"a new name synced",
         "create\t4\t/Game/.n.1-0.qssave\nwrite\t4\t0\t3\t3\nfsync\t4\nrename\t0\t/Game/.n.1-0.qssave\t/Game/n.txt\n"
         "fsyncdir\t2\n",
         "new",
         {before, before, before, before, before, "n.txt=new " + before},
         {before, before, before, before, "n.txt=new " + before, "n.txt=new " + before}},
        // A folder made and synced itself is not there until its parent is.
        {"a folder made",
         "mkdir\t5\t/Game/d\ncreate\t6\t/Game/d/f\nfsync\t6\nfsyncdir\t5\nfsyncdir\t2\n",
         "",
         {before, before, before, before, before, "d=<folder> d/f= " + before},
         {before, "d=<folder> " + before, "d=<folder> d/f= " + before, "d=<folder> d/f= " + before,
          "d=<folder> d/f= " + before, "d=<folder> d/f= " + before}},
        // A link then an unlink in place of a rename: both names between them.
        {"a link and an unlink",
         "link\t/Game/old.txt\t/Game/o2.txt\nunlink\t/Game/old.txt\nfsyncdir\t2\n",
         "",
         {before, before, before, "o2.txt=old "},
         {before, "o2.txt=old " + before, "o2.txt=old ", "o2.txt=old "}},
        // A file emptied and written over: the bytes of its last sync.
        {"a file rewritten in place",
         "truncate\t3\t0\nwrite\t3\t0\t2\t3\nfdatasync\t3\nwrite\t3\t2\t1\t5\n",
         "abc",
         {before, before, before, "old.txt=ab ", "old.txt=ab "},
         {before, before, before, "old.txt=ab ", "old.txt=ab "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        dir.Write("record", kHeld + c.changes);
        dir.Write("record.data", "old" + c.data);
        const PowerCutReplay replay = PowerCuts_Replay(dir / "record", "Game", "", Identity);
        ASSERT_EQ(replay.error, "");
        std::vector<std::string> strict, ordered;
        for (const PowerCut& cut : replay.cuts) {
            strict.push_back(SaveArea_Describe(cut.strict));
            ordered.push_back(SaveArea_Describe(cut.ordered));
        }
        EXPECT_EQ(strict, c.strict);
        EXPECT_EQ(ordered, c.ordered);
    }
}

// A record that names what is not there, or is not one, is refused.
TEST(PowerCuts, ARecordThatCannotHaveBeenMadeIsRefused)
{
    for (const std::string changes :
         {"unlink\t/Game/none\n", "write\t9\t0\t1\t0\n", "mkdir\t5\t/none/d\n", "rename\t2\t/Game/old.txt\t/Game/x\n",
          "truncate\t3\tmany\n", "write\t3\t0\t9\t0\n", "spin\t3\n"}) {
        SCOPED_TRACE(changes);
        TempFolder dir;
        dir.Write("record", kHeld + changes);
        dir.Write("record.data", "old");
        EXPECT_NE(PowerCuts_Replay(dir / "record", "Game", "", Identity).error, "");
    }
    TempFolder dir;
    dir.Write("record", "");
    EXPECT_NE(PowerCuts_Replay(dir / "record", "Game", "", Identity).error, "");
}

}  // namespace QS_FILE_ID
