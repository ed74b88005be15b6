// url_open: what is a URL, what is a file of the game, what is refused, and
// how the URL reaches the opener (one argument, no shell).
#include "Platform/Kivo_Url.h"

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "Function/BuiltinCallFixture.h"
#include "Host/Host_Process.h"
#include "support/FileWorld.h"

namespace QS_FILE_ID {

namespace {
using ::testing::HasSubstr;

struct UrlOpen : BuiltinCallFixture {
    FileWorld world;
    std::string opener;
    std::string record;
    void SetUp() override
    {
        BuiltinCallFixture::SetUp();
        ASSERT_TRUE(world.Enter());
        InitKivoUrlFunctions();
        // An opener that writes its argument count and arguments, one a line.
        opener = world.root / "opener.sh";
        record = world.root / "argv.txt";
        world.root.Write("opener.sh", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" + record + ".part\" && mv \"" +
                                          record + ".part\" \"" + record + "\"\n");
        chmod(opener.c_str(), 0755);
        Host_SetUrlOpener(opener.c_str());
    }
    void TearDown() override
    {
        Host_SetUrlOpener(nullptr);
        EXPECT_TRUE(world.Leave());
        BuiltinCallFixture::TearDown();
    }
    // What the opener received, waiting up to 60 s (a loaded machine) for it; "" when it never ran.
    std::string Received()
    {
        for (int i = 0; i < 6000 && !std::filesystem::exists(record); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::string text = world.root.Read("argv.txt");
        std::filesystem::remove(record);
        return text == "<missing>" ? "" : text;
    }
};

TEST_F(UrlOpen, ProtocolsGoToTheOpenerAsOneArgument)
{
    const char* const urls[] = {
        "https://example.com/a?b=1",
        "mailto:someone@example.com",
        "https://example.com/\"; rm -rf x; echo \"",
        "http://example.com/$(touch pwned)`id`",
    };
    for (const char* url : urls) {
        EXPECT_EQ(Num("url_open", {S(url)}), 0) << url;
        EXPECT_EQ(Received(), std::string("1\n") + url + "\n") << url;
    }
    EXPECT_FALSE(std::filesystem::exists(world.root / "cwd/pwned"));
    // The longer forms read only the first argument.
    EXPECT_EQ(Num("url_open_ext", {S("https://a.example/"), S("_blank")}), 0);
    EXPECT_EQ(Received(), "1\nhttps://a.example/\n");
    EXPECT_EQ(Num("Kivo_OpenURL_full", {S("https://b.example/"), S("_blank"), S("x")}), 0);
    EXPECT_EQ(Received(), "1\nhttps://b.example/\n");
}

TEST_F(UrlOpen, FilesOfTheGameOpenAsFileUrls)
{
    world.root.Write("game/manual.html", "<p>");
    world.root.Write("save/notes.html", "<p>");
    world.root.Write("game/notes.html", "<p>");
    EXPECT_EQ(Num("url_open", {S("manual.html")}), 0);
    EXPECT_EQ(Received(), "1\nfile://" + (world.root / "game/manual.html") + "\n");
    // The save area wins over the bundle.
    EXPECT_EQ(Num("url_open", {S("notes.html")}), 0);
    EXPECT_EQ(Received(), "1\nfile://" + (world.root / "save/notes.html") + "\n");
}

// A file URL names its file as a name does, never one the opener would find
// from its own folder.
TEST_F(UrlOpen, AFileUrlIsLookedUpAsAName)
{
    world.root.Write("game/manual.html", "<p>");
    world.root.Write("save/notes.html", "<p>");
    world.root.Write("game/notes.html", "<p>");
    world.root.Write("save/my notes.html", "<p>");
    const struct {
        std::string url, opened;
    } cases[] = {
        {"file:manual.html", world.root / "game/manual.html"},
        {"FILE:notes.html", world.root / "save/notes.html"},
        {"file://" + (world.root / "game/manual.html"), world.root / "game/manual.html"},
        {"file://localhost" + (world.root / "save/notes.html"), world.root / "save/notes.html"},
        {"file:my%20notes.html", world.root / "save/my notes.html"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Num("url_open", {S(c.url.c_str())}), 0) << c.url;
        EXPECT_EQ(Received(), "1\nfile://" + c.opened + "\n") << c.url;
    }
}

TEST_F(UrlOpen, RefusalsReportAndAnswer0)
{
    struct Case {
        ScriptValue argument;
        int argc;
        const char* message;
    };
    const char* const kNoFile = "file URL names no saved or included file.";
    const std::string missing =
        "Protocol missing from URL. Should start with http, https, mailto etc or reference a saved or included file.";
    const Case cases[] = {
        {S("nosuchpage"), 1, missing.c_str()},
        // A drive letter marks a file name, not a protocol.
        {S("C:\\x.html"), 1, missing.c_str()},
        {S("file:/etc/passwd"), 1, kNoFile},
        {S("FILE:///etc/passwd"), 1, kNoFile},
        // Relative: a name of the save area or the bundle, which hold none.
        {S("file:etc/hostname"), 1, kNoFile},
        {S("file://elsewhere/etc/hostname"), 1, kNoFile},
        {S("file:a%00b"), 1, kNoFile},
        {R(3), 1, "Illegal argument type"},
        {S("https://a/"), 2, "Illegal argument count"},
    };
    for (const Case& c : cases) {
        std::vector<ScriptValue> args{c.argument};
        if (c.argc == 2) args.push_back(S("x"));
        EXPECT_EQ(Num("url_open", args), 0) << c.message;
        EXPECT_THAT(TakeError(), HasSubstr(c.message));
    }
    EXPECT_FALSE(std::filesystem::exists(record));
}

TEST_F(UrlOpen, OpenerFailureAnswers1)
{
    Host_SetUrlOpener((world.root / "no-such-opener").c_str());
    EXPECT_EQ(Num("url_open", {S("https://a.example/")}), 1);
    EXPECT_THAT(TakeError(), HasSubstr("Could not launch openUrl"));
    // Past the command line's 1024 units nothing starts.
    Host_SetUrlOpener(opener.c_str());
    EXPECT_EQ(Num("url_open", {S(("https://a.example/" + std::string(1006, 'x')).c_str())}), 1);
    EXPECT_THAT(TakeError(), HasSubstr("Could not launch openUrl"));
    EXPECT_EQ(Num("url_open", {S(("https://a.example/" + std::string(1005, 'x')).c_str())}), 0);
    EXPECT_NE(Received(), "");
}

TEST(UrlTidy, SlashesAreTurnedAndCollapsed)
{
    const char* const cases[][2] = {
        {"http://a.example//b///c", "http://a.example/b/c"},
        {"http:///a.example", "http://a.example"},
        {"https:\\\\a.example\\b", "https://a.example/b"},
        {"file:///home/u/x.html", "file:///home/u/x.html"},
        {"file:////home//x", "file:///home/x"},
        {"//lead", "/lead"},
        {"mailto:a@b", "mailto:a@b"},
    };
    for (const auto& c : cases) EXPECT_EQ(Kivo_TidyUrl(c[0]), c[1]) << c[0];
}
}  // namespace

}  // namespace QS_FILE_ID
