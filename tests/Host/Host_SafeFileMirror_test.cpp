// The mirror of a folder's names compares a name as the folder does: apart
// from its case where the folder does not fold case, folded where it does
// (there a name past ASCII, or one another held name folds to, is left to
// the disk).
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "Host/Host_SafeFileMirror.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

TEST(HostSafeFileMirror, NamesAreFoundAsTheirFolderComparesThem)
{
    const struct {
        bool folds;
        const char* asked;
        int found;
    } rows[] = {
        {false, "X.txt", DT_REG}, {false, "x.txt", -1},         {false, "X.TXT", -1},
        {false, "\xC3\x89.txt", DT_REG}, {false, "\xC3\xA9.txt", -1},
        {true, "X.txt", DT_REG},  {true, "x.txt", DT_UNKNOWN}, {true, "X.TXT", DT_UNKNOWN},
        {true, "y.txt", -1},      {true, "\xC3\xA9.txt", DT_UNKNOWN},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.asked) + (row.folds ? " (folding)" : ""));
        HostSafeFileMirror mirror;
        mirror.folds = row.folds;
        ASSERT_TRUE(HostSafeFileMirror_Put(mirror, "X.txt", DT_REG, 16));
        // A name past ASCII cannot be told in a folder that folds case: that mirror goes.
        EXPECT_EQ(HostSafeFileMirror_Put(mirror, "\xC3\x89.txt", DT_REG, 16), !row.folds);
        EXPECT_EQ(HostSafeFileMirror_Find(mirror, row.asked), row.found);
    }
}

TEST(HostSafeFileMirror, TwoNamesThatDifferInCaseAreTwoFilesOnlyWhereTheFolderDoesNotFoldCase)
{
    for (const bool folds : {false, true}) {
        SCOPED_TRACE(folds ? "folding" : "not folding");
        HostSafeFileMirror mirror;
        mirror.folds = folds;
        ASSERT_TRUE(HostSafeFileMirror_Put(mirror, "a.txt", DT_REG, 16));
        ASSERT_TRUE(HostSafeFileMirror_Put(mirror, "A.txt", DT_REG, 16));
        unsigned char type = 0;
        // Taking one leaves the other: where the folder folds, which one is left only the disk tells.
        EXPECT_EQ(HostSafeFileMirror_Take(mirror, "a.txt", type), !folds);
        EXPECT_EQ(HostSafeFileMirror_Find(mirror, "a.txt"), folds ? DT_UNKNOWN : -1);
        EXPECT_EQ(HostSafeFileMirror_Find(mirror, "A.txt"), DT_REG);
    }
}

// A folder read into a mirror keeps what each name reached then, links
// followed, for the readers that must not look on the disk; a name the
// process makes or takes since keeps nothing of the file that was there.
TEST(HostSafeFileMirror, AFolderReadKeepsWhatEachNameReachedUntilTheProcessChangesIt)
{
    TempFolder dir;
    dir.Write("f.txt", "f");
    ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
    ASSERT_EQ(symlink("f.txt", (dir / "ln").c_str()), 0);
    ASSERT_EQ(symlink("none", (dir / "gone").c_str()), 0);
    ASSERT_EQ(mkfifo((dir / "p").c_str(), 0644), 0);
    struct stat st;
    ASSERT_EQ(stat(dir.Path().c_str(), &st), 0);
    HostSafeFileMirror mirror;
    ASSERT_TRUE(HostSafeFileMirror_Read(dir.Path(), st.st_dev, st.st_ino, 16, mirror));
    const struct {
        const char* name;
        mode_t reached;
        bool readable;
    } rows[] = {{"f.txt", S_IFREG, true}, {"sub", S_IFDIR, false}, {"ln", S_IFREG, true},
                {"gone", 0, false},       {"p", S_IFIFO, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        HostSafeFileFacts facts;
        ASSERT_TRUE(HostSafeFileMirror_Facts(mirror, row.name, facts));
        EXPECT_EQ(facts.reached, row.reached);
        EXPECT_EQ(facts.readable, row.readable);
        EXPECT_EQ(facts.writable, row.reached != 0);
    }
    HostSafeFileFacts facts;
    EXPECT_FALSE(HostSafeFileMirror_Facts(mirror, "F.txt", facts));
    ASSERT_TRUE(HostSafeFileMirror_Put(mirror, "f.txt", DT_REG, 16));
    EXPECT_FALSE(HostSafeFileMirror_Facts(mirror, "f.txt", facts));
    unsigned char type = 0;
    ASSERT_TRUE(HostSafeFileMirror_Take(mirror, "ln", type));
    ASSERT_TRUE(HostSafeFileMirror_Put(mirror, "ln", type, 16));
    EXPECT_FALSE(HostSafeFileMirror_Facts(mirror, "ln", facts));
}

}  // namespace QS_FILE_ID
