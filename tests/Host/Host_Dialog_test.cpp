/*
 * Checks who answers a dialog and with what. A headless dialog takes its answers from a queue and
 * then from the request's default, while the desktop one runs zenity and falls back to the
 * headless answers when it cannot be found. Host_Dialog_Get picks between them from the
 * environment and the headless settings unless a test has set its own dialog. The tests steer this
 * through environment variables, which are process-wide, so each change is held by a guard that
 * undoes it at the end of its scope.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "Host/Host_Dialog.h"
#include "Options/Options_Runner.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
const HostDialogButton kButtons[] = {{1, "Yes"}, {2, "No"}};
// After the button array come its length, 2, and the default answer, also 2, which is the id of
// "No" and not an index.
const HostDialogRequest kRequest{"Question", "Go on?", HOSTDIALOG_INFO, kButtons, 2, 2, -1};

// Sets an environment variable for the test's duration.
struct ScopedEnv {
    std::string name;
    // A copy, since the text getenv points to may change with the setenv that follows.
    std::string old;
    // Tells a variable that was unset from one that was empty, so the destructor can remove it
    // again.
    bool had;
    // A null value removes the variable for the duration.
    ScopedEnv(const char* n, const char* value) : name(n), had(std::getenv(n) != nullptr)
    {
        if (had) old = std::getenv(n);
        if (value)
            setenv(n, value, 1);
        else
            unsetenv(n);
    }
    ~ScopedEnv()
    {
        if (had)
            setenv(name.c_str(), old.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};
}  // namespace

TEST(HostDialog, HeadlessAnswersFromItsScriptThenTheDefault)
{
    HeadlessDialog dialog;
    // Only one answer is queued: the first Show uses up the 1, the second finds the queue empty
    // and gives the default 2.
    dialog.QueueAnswer(1);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(dialog.Show(kRequest), 1);
    EXPECT_EQ(dialog.Show(kRequest), 2);
    // Title and text are written out at each Show, whether the answer was scripted or not.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Question:\nGo on?\nQuestion:\nGo on?\n");
    EXPECT_EQ(dialog.ShowCount(), 2);
    EXPECT_EQ(dialog.LastText(), "Go on?");
}

TEST(HostDialog, HeadlessIsChosenWithoutDisplayOrWithHeadlessMode)
{
    {
        // The dummy driver outweighs a DISPLAY that is set.
        ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
        ScopedEnv display("DISPLAY", ":0");
        EXPECT_FALSE(Host_HasDisplay());
        EXPECT_FALSE(Host_Dialog_Get().Interactive());
    }
    {
        ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
        ScopedEnv display("DISPLAY", ":0");
        EXPECT_TRUE(Host_HasDisplay());
        EXPECT_TRUE(Host_Dialog_Get().Interactive());
        // The display is still there, so only this setting can turn the next choice headless.
        HeadlessMode.noDialogs = true;
        EXPECT_FALSE(Host_Dialog_Get().Interactive());
    }
}

TEST(HostDialog, OverrideTakesPrecedence)
{
    HeadlessDialog mine;
    Host_Dialog_Set(&mine);
    EXPECT_EQ(&Host_Dialog_Get(), &mine);
    // The override points at a local object, so it has to be cleared before the test returns.
    Host_Dialog_Set(nullptr);
    EXPECT_NE(&Host_Dialog_Get(), &mine);
}

namespace {
// A stand-in zenity on the search path: it prints its arguments, one a line,
// and cancels (exit 1) when asked for a password.
struct FakeZenity : ::testing::Test {
    TempFolder folder;
    // Taken before a test changes PATH. The empty text stands in for an unset variable, as a
    // string must not be built from null.
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";

    void SetUp() override
    {
        const std::string script = folder / "zenity";
        // The stream is a temporary, closed at the end of the statement, so the script is complete
        // before anything runs it.
        std::ofstream(script) << "#!/bin/sh\n"
                                 "for a in \"$@\"; do [ \"$a\" = --password ] && exit 1; done\n"
                                 "printf '%s\\n' \"$@\"\n";
        // A newly written file has no execute permission, and the search would pass it over.
        chmod(script.c_str(), 0755);
    }
};

TEST_F(FakeZenity, TextAndFileDialogsRunZenityWithoutAShell)
{
    // The folder goes first so that the script is found before an installed zenity.
    ScopedEnv searchPath("PATH", (folder.Path() + ":" + path).c_str());
    SdlDialog desktop;
    // The carriage return is dropped from the question, and the last line break of the program's
    // output from the answer.
    const HostDialogAnswer text = desktop.AskText("Title", "Name?\r\nPlease", "Ann's $HOME");
    EXPECT_TRUE(text.ok);
    EXPECT_EQ(text.text, "--entry\n--title=Title\n--text=Name?\nPlease\n--entry-text=Ann's $HOME")
        << "arguments arrive unchanged, with no shell between";
    // The filter text alternates names and patterns, and the semicolons between patterns become
    // spaces. Folder and file name are joined to /tmp/notes.
    const HostDialogAnswer file =
        desktop.AskFile(HostFileRequest{true, "Save", "Text|*.txt;*.md|All|*", "notes", "/tmp"});
    EXPECT_EQ(file.text, "--file-selection\n--save\n--confirm-overwrite\n--title=Save\n--filename=/tmp/notes\n"
                         "--file-filter=Text | *.txt *.md\n--file-filter=All | *");
    const HostDialogAnswer login = desktop.AskLogin("Login", "ann", "pw");
    EXPECT_FALSE(login.ok) << "zenity's cancel";
    EXPECT_EQ(login.text, "");
}

TEST_F(FakeZenity, WithoutZenityTheHeadlessAnswersCome)
{
    // Neither the script nor an installed zenity can be found here.
    ScopedEnv searchPath("PATH", "/nonexistent");
    SdlDialog desktop;
    EXPECT_EQ(desktop.AskText("Title", "Name?", "default").text, "default");
    EXPECT_FALSE(desktop.AskFile(HostFileRequest{false, "Open", nullptr, "", ""}).ok);
}
}  // namespace

}  // namespace QS_FILE_ID
