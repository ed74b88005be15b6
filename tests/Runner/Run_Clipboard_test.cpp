// The clipboard built-ins on a real X display: quillstep_plain runs in a
// window on an X server of its own, beside other programs that own the
// clipboard in their ways (tests/programs/ClipboardOwner.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include <unistd.h>

#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/TempFolder.h"
#include "support/TestPaths.h"

namespace QS_FILE_ID {

namespace {
using namespace gamecode;

// has_text, "[" get_text "]" and has_text again, as one line.
std::string Reads()
{
    const std::string has = Call("clipboard_has_text", {});
    return SpaceJoined({has, Text("[") + Call("clipboard_get_text", {}) + "add.v.v\n" + Text("]") + "add.v.v\n", has});
}

// show_debug_message("<row> " + tag + string(value)).
std::string Line(const std::string& tag, const std::string& value)
{
    return Do("show_debug_message", {Var("row") + "call.i @string 1\n" + Text(" " + tag) + "add.v.v\n" + value +
                                     "call.i @string 1\nadd.v.v\n"});
}

// The rows in turn, each stage waiting for its file "<name>_<row>" beside
// the game. go1: reads the clipboard (an earlier owner's text) and sets its
// own; go2: reads what the owner of the row offers, then sets "mine é" and
// reads it; go3: empties the clipboard and reads it; the game ends after
// the last row.
std::vector<uint8_t> ClipboardGame(int rows)
{
    const auto stage = [](int n, const std::string& file, const std::string& body, int next) {
        const std::string name = Text(file + "_") + Var("row") + "call.i @string 1\nadd.v.v\n";
        return IfEqual(Var("stage"), Number(n),
                       IfEqual(Call("file_exists", {name}), Number(1), body + Set("stage", Number(next))));
    };
    const std::string step =
        stage(0, "go1",
              Line("earlier ", Text("[") + Call("clipboard_get_text", {}) + "add.v.v\n" + Text("]") + "add.v.v\n") +
                  Do("clipboard_set_text", {Text("game text")}),
              1) +
        stage(1, "go2",
              Line("now ", Reads()) + Do("clipboard_set_text", {Text("mine \xC3\xA9")}) + Line("mine ", Reads()), 2) +
        stage(2, "go3",
              Do("clipboard_set_text", {Text("")}) + Line("emptied ", Reads()) +
                  Set("row", Var("row") + Number(1) + "add.v.v\n") +
                  IfEqual(Var("row"), Number(rows), Do("game_end", {})),
              0);
    testgames::BytecodeGameParts game;
    const int32_t create =
        game.code.Add("gml_Object_obj_main_Create_0", Set("stage", Number(0)) + Set("row", Number(0)));
    const int32_t code = game.code.Add("gml_Object_obj_main_Step_0", step);
    EXPECT_GE(create, 0) << game.code.Error();
    EXPECT_GE(code, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    game.events[3] = {{0, code}};
    return testgames::WriteBytecodeGame(game);
}
}  // namespace

// Each built-in answers what the clipboard's owner offers at that moment,
// never an earlier owner's text: the game itself, another program offering
// UTF-8 text, one offering only legacy STRING (Latin-1), one offering only
// an image, none once the owner quit, one that answers slowly, one that
// never answers (each read gives up at its bound), one that ends in the
// middle of sending its text in pieces. The game's own text is
// served to other programs, as UTF8_STRING and as STRING, while the game
// owns the clipboard; the empty text offers none.
TEST(RunClipboard, EachAnswerIsWhatTheOwnerOffersNow)
{
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed: the clipboard needs an X server";
    const std::string owner = testpaths::ClipboardOwner();
    const std::string mineRead = "read [mine \xC3\xA9] [mine \xE9]";
    const struct {
        const char* name;
        std::string start;  // shell text that makes the row's owner (ending once it owns the clipboard), "" for none
        bool stays;         // the owner reads the game's text and ends when the game takes the clipboard
        const char* now;    // the game's reads while the row's owner owns the clipboard
    } rows[] = {
        {"the game", "", false, "now 1 [game text] 1\n"},
        {"UTF-8 text", "utf8 " + ShellQuote("\xE6\x97\xA5\xE6\x9C\xAC text"), true,
         "now 1 [\xE6\x97\xA5\xE6\x9C\xAC text] 1\n"},
        {"legacy STRING", "string \"$(printf 'caf\\351')\"", true, "now 1 [caf\xC3\xA9] 1\n"},
        {"only an image", "image", true, "now 0 [] 0\n"},
        {"quit", "quit", false, "now 0 [] 0\n"},
        {"slow", "slow " + ShellQuote("slow text"), true, "now 1 [slow text] 1\n"},
        {"never answers", "mute", true, "now 0 [] 0\n"},
        {"dies in the middle", "dies " + ShellQuote("a text in pieces"), false, "now 1 [] 0\n"},
    };
    // One run of the game for all rows: the shell text of each row in turn.
    const std::string o = ShellQuote(owner);
    std::string client = "export DISPLAY=:$n; ";
    for (size_t k = 0; k < std::size(rows); ++k) {
        const auto& row = rows[k];
        const std::string n = std::to_string(k);
        const std::string p = " >p_" + n + ".txt";
        const std::string mine = Await("$r", "-m '^" + n + " mine ' out.log");
        client += o + " utf8 'earlier text' >e_" + n + ".txt & e=$!; " + Await("$e", "-m ready e_" + n + ".txt") +
                  "; : >go1_" + n + "; wait $e; ";
        if (row.start.empty()) {
            client += ": >go2_" + n + "; " + mine + "; " + o + " read" + p + "; ";
        } else {
            client += o + " " + row.start + p + " & p=$!; " + Await("$p", "-m ready p_" + n + ".txt") + "; : >go2_" +
                      n + "; wait $p; ";
            if (!row.stays) client += mine + "; " + o + " read >>p_" + n + ".txt; ";
        }
        // The next row's earlier owner starts only once the game has emptied
        // the clipboard: else that owner may take it first and lose it to the
        // game's empty text.
        client += ": >go3_" + n;
        if (k + 1 < std::size(rows)) client += "; " + Await("$r", "-m '^" + n + " emptied ' out.log") + "; ";
    }
    TempFolder dir;
    const testgames::XWindowRun run = testgames::RunInXWindow(dir, ClipboardGame(int(std::size(rows))), client);
    if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
    for (size_t k = 0; k < std::size(rows); ++k) {
        const auto& row = rows[k];
        SCOPED_TRACE(row.name);
        const std::string n = std::to_string(k) + " ";
        EXPECT_NE(run.log.find(n + "earlier [earlier text]\n"), std::string::npos) << run.log;
        // A request for a time before the game took the clipboard is refused.
        EXPECT_EQ(dir.Read("e_" + std::to_string(k) + ".txt"),
                  "ready\nthen read [game text] [game text], before it <none>\n");
        EXPECT_NE(run.log.find(n + row.now), std::string::npos) << run.log;
        EXPECT_NE(run.log.find(n + "mine 1 [mine \xC3\xA9] 1\n"), std::string::npos) << run.log;
        EXPECT_NE(run.log.find(n + "emptied 0 [] 0\n"), std::string::npos) << run.log;
        // The row's owner, or a program started once it is gone, reads the game's text.
        const std::string read = dir.Read("p_" + std::to_string(k) + ".txt");
        const std::string last = row.stays ? "then " + mineRead + ", before it <none>\n" : mineRead + "\n";
        EXPECT_EQ(read.substr(read.size() - std::min(read.size(), last.size())), last) << read;
    }
    EXPECT_NE(run.run.output.find("exit 0"), std::string::npos) << run.run.Describe() << run.output;
}

}  // namespace QS_FILE_ID
