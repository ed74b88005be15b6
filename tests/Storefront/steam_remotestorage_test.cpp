// Cloud files and workshop publishing against the stand-in service.
#include "Storefront/steam_remotestorage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Storefront/ServiceFixture.h"

namespace QS_FILE_ID {

namespace {
using StorefrontCloud = ServiceFixture;

TEST_F(StorefrontCloud, WriteReadAndDelete)
{
    Start(480);
    ASSERT_TRUE(Steam_IsInitialised());
    EXPECT_EQ(Num("steam_file_write", {S("a.txt"), S("abc"), R(3)}), 1);
    // One write so far has made one call each to forget the file and to set its platforms, so both
    // belong to the write itself.
    EXPECT_EQ(Calls("FileForget"), 1);
    EXPECT_EQ(Calls("SetSyncPlatforms"), 1);
    EXPECT_EQ(Num("steam_file_exists", {S("a.txt")}), 1);
    EXPECT_EQ(Num("steam_file_size", {S("a.txt")}), 3);
    EXPECT_EQ(Str("steam_file_read", {S("a.txt")}), "abc");
    // A size beyond the text writes the text only.
    EXPECT_EQ(Num("steam_file_write", {S("b.txt"), S("xy"), R(1000)}), 1);
    EXPECT_EQ(Num("steam_file_size", {S("b.txt")}), 2);
    // A file of size 0 reads as a string without text, as does a missing one.
    EXPECT_EQ(Num("steam_file_write", {S("empty"), S("abc"), R(0)}), 1);
    EXPECT_EQ(Str("steam_file_read", {S("empty")}), "<null>");
    EXPECT_EQ(Num("steam_file_delete", {S("a.txt")}), 1);
    // The second delete finds no file and returns 0, so the result tells whether something was
    // removed.
    EXPECT_EQ(Num("steam_file_delete", {S("a.txt")}), 0);
    EXPECT_EQ(Num("steam_file_exists", {S("a.txt")}), 0);
    EXPECT_EQ(Str("steam_file_read", {S("a.txt")}), "<null>");
    EXPECT_TRUE(log.Has("File read failed: file does not exist\n"));
    EXPECT_EQ(Num("steam_get_quota_total"), 1000000);
    EXPECT_EQ(Num("steam_get_quota_free"), 999000);
}

TEST_F(StorefrontCloud, WriteFileTakesTheSaveAreaCopyFirst)
{
    Start(480);
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // file is read below.
    std::ofstream(root / "save/level.dat") << "saved";
    std::ofstream(root / "game/level.dat") << "bundled";
    std::ofstream(root / "game/only.dat") << "bundle only";
    // level.dat exists in both folders with different texts, so the text read back tells which
    // copy was taken.
    EXPECT_EQ(Num("steam_file_write_file", {S("cloud.dat"), S("level.dat")}), 1);
    EXPECT_EQ(Str("steam_file_read", {S("cloud.dat")}), "saved");
    // only.dat is not in the save area, so the search goes on to the game's own folder.
    EXPECT_EQ(Num("steam_file_write_file", {S("cloud2.dat"), S("only.dat")}), 1);
    EXPECT_EQ(Str("steam_file_read", {S("cloud2.dat")}), "bundle only");
    EXPECT_EQ(Num("steam_file_write_file", {S("cloud3.dat"), S("none.dat")}), 0);
    EXPECT_TRUE(log.Has("Failed to find local file none.dat\n"));
}

TEST_F(StorefrontCloud, APublishRunsOneAtATime)
{
    Start(480);
    Num("steam_file_write", {S("item.bin"), S("data"), R(4)});
    // The file must already be in the cloud. This refusal must not leave a publish marked as
    // running, or the next call would fail too.
    EXPECT_EQ(Num("steam_publish_workshop_file", {S("missing"), S(""), S("T"), S("D")}), 0);
    EXPECT_TRUE(log.Has("Write file \"missing\" to remote storage first\n"));

    EXPECT_EQ(Num("steam_publish_workshop_file", {S("item.bin"), S(""), S("T"), S("D")}), 1);
    EXPECT_EQ(Calls("FileShare"), 1) << "an empty preview name shares one file";
    // Refused because the first publish is still waiting for its share result. One is kept at a
    // time, and it stays open through both steps below.
    EXPECT_EQ(Num("steam_publish_workshop_file", {S("item.bin"), S(""), S("T"), S("D")}), 0);
    EXPECT_TRUE(log.Has("Workshop publish already in progress...\n"));
    Step();  // the share's result: publish
    EXPECT_EQ(Calls("PublishWorkshopFile"), 1);
    // The text after the bar is empty as no preview was given.
    EXPECT_EQ(LastText("PublishWorkshopFile"), "item.bin|");
    Step();  // the publish's result
    EXPECT_TRUE(log.Has("workshop publish success\n"));
    // Accepted again: the publish's result ended the first run.
    EXPECT_EQ(Num("steam_publish_workshop_file", {S("item.bin"), S(""), S("T"), S("D")}), 1);
}

// When one of two shares fails nothing is published, and a new publish may
// start after the last share result.
TEST_F(StorefrontCloud, AFailedShareStopsThePublish)
{
    Start(480);
    // Both files are written first, as a publish refuses a name that is not in the cloud.
    Num("steam_file_write", {S("item.bin"), S("data"), R(4)});
    Num("steam_file_write", {S("preview.png"), S("png"), R(3)});
    // Makes just the preview's share fail, so the item's own share still succeeds. That one
    // success must not be enough to publish.
    Fn<void (*)(const char*)>("TestService_FailShare")("preview.png");
    EXPECT_EQ(Num("steam_publish_workshop_file", {S("item.bin"), S("preview.png"), S("T"), S("D")}), 1);
    EXPECT_EQ(Calls("FileShare"), 2);
    // Both share results arrive in this step, which is why the last call below can start a new
    // publish at once.
    Step();
    EXPECT_TRUE(log.Has("File share failed with error: 2\n"));
    EXPECT_EQ(Calls("PublishWorkshopFile"), 0);
    EXPECT_EQ(Num("steam_publish_workshop_file", {S("item.bin"), S(""), S("T"), S("D")}), 1);
}
}  // namespace

}  // namespace QS_FILE_ID
