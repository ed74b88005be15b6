// Libraries the runner loads by their first use (zip archives, CD audio):
// through quillstep_plain, a game gets the feature with the library there,
// and without it the refusal it gets when the feature itself fails, with the
// reason logged. A library is made missing by a damaged file of its name
// earlier on the loader's search path.
#include <gtest/gtest.h>

#include <zip.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/CdImage.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"

namespace QS_FILE_ID {

namespace {
std::string Show(const std::string& push) { return push + "\ncall.i @show_debug_message 1\npopz.v\n"; }
std::string Text(const std::string& text) { return "push.s \"" + text + "\"\nconv.s.v\n"; }

void MakeArchive(const std::string& path)
{
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    static const char kContent[] = "zipped";
    zip_source_t* source = zip_source_buffer(zip, kContent, sizeof kContent - 1, 0);
    ASSERT_GE(zip_file_add(zip, "inner/z.txt", source, ZIP_FL_ENC_UTF_8), 0);
    ASSERT_EQ(zip_close(zip), 0);
}

struct Case {
    const char* feature;
    const char* library;  // its file name
    std::string create;   // shows what the feature answered, then ends the game
    const char* answered, *refused;
    const char* reason;   // logged when the library is missing
};
}  // namespace

TEST(RunLibraryOnUse, AMissingLibraryRefusesItsFeatureAsAFailureOfTheFeatureDoes)
{
    const std::vector<Case> cases = {
        // Entries unzipped; without the library the archive does not open.
        {"zip", "libzip.so.4",
         Show(Text("out") + Text("pack.zip") + "call.i @zip_unzip 2") + Show(Text("out/inner/z.txt") + "call.i @file_exists 1"),
         "1\n1\n", "0\n0\n", "The zip archive library (libzip.so.4) could not be loaded"},
        // A disc in the drive; without the library a machine with no drive.
        {"cd", "libcdio.so.19", "call.i @cd_init 0\npopz.v\n" + Show("call.i @cd_present 0") + Show("call.i @cd_number 0"),
         "1\n2\n", "0\n0\n", "The CD library (libcdio.so.19) could not be loaded"},
    };
    for (const Case& c : cases) {
        for (const bool missing : {false, true}) {
            SCOPED_TRACE(std::string(c.feature) + (missing ? " missing" : " present"));
            TempFolder dir;
            MakeArchive(dir / "pack.zip");
            const std::string cue = cdtest::WriteImage(dir.Path(), {75, 150});
            std::filesystem::create_directories(dir / "libs");
            dir.Write(std::string("libs/") + c.library, "not a library");
            testgames::BytecodeGameParts game;
            const int32_t create =
                game.code.Add("gml_Object_obj_main_Create_0", c.create + "call.i @game_end 0\npopz.v\n");
            ASSERT_GE(create, 0) << game.code.Error();
            game.events[0] = {{0, create}};
            std::string environment = "QS_CD_DEVICE=" + ShellQuote(cue);
            if (missing) environment += " LD_LIBRARY_PATH=" + ShellQuote(dir / "libs");
            const ProcessRun run = testgames::RunGame(dir, testgames::WriteBytecodeGame(game),
                                                      "-output " + ShellQuote(dir / "out.log"), QS_RUNNER_PATH,
                                                      environment);
            EXPECT_EQ(run.exitCode, 0) << run.Describe();
            const std::string log = dir.Read("out.log");
            EXPECT_NE(log.find(missing ? c.refused : c.answered), std::string::npos) << log;
            EXPECT_EQ(run.output.find(c.reason) != std::string::npos, missing) << run.Describe();
        }
    }
}

}  // namespace QS_FILE_ID
