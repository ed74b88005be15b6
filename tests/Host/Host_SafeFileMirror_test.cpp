// The mirror of a folder's names compares a name as the folder does: apart
// from its case where the folder does not fold case, folded where it does
// (there a name past ASCII, or one another held name folds to, is left to
// the disk).
#include <gtest/gtest.h>

#include <dirent.h>

#include <string>

#include "Host/Host_SafeFileMirror.h"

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

}  // namespace QS_FILE_ID
