// Try statements of game code run by the real runner: a thrown value belongs
// to the try statement it unwinds, so a later try statement, wherever it
// sits, finds nothing of an earlier exception that was caught, ended by a
// return, break or continue, or is still on its way through a finally block.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "gamedata/Assembler.h"
#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ObjectCode.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
using gamecode::Number;
using gamecode::Text;
using gamecode::Var;
using objectcode::Shown;
using testgames::BytecodeGameParts;

std::string Show(const std::string& text) { return Shown(Text(text)); }
std::string Throw(const std::string& text) { return Text(text) + "call.i @@@throw@@ 1\npopz.v\n"; }
const std::string kUnhook = "call.i @@@try_unhook@@ 0\npopz.v\n";

int s_statements = 0;

// try { body } catch (e) { catchCode } finally { finallyCode } as the
// compiler lays it out: the hook takes the catch and finally positions
// ("&label", resolved when the code is added); the block is unhooked as it
// ends and as its catch or finally code starts, where the thrown value
// arrives on the stack. The catch keeps the value in global e.
std::string Try(const std::string& body, const std::optional<std::string>& catchCode,
                const std::optional<std::string>& finallyCode)
{
    const std::string n = std::to_string(++s_statements);
    const std::string onCatch = "catch" + n, onThrow = "landing" + n, finally = "finally" + n, end = "end" + n;
    const std::string next = finallyCode ? finally : end;
    const auto position = [](bool has, const std::string& label) {
        return has ? "push.d &" + label + "\nconv.d.v\n" : Number(-1);
    };
    std::string code = position(finallyCode.has_value(), onThrow) + position(catchCode.has_value(), onCatch) +
                       "call.i @@@try_hook@@ 2\npopz.v\n" + body + kUnhook + "b " + next + "\n";
    if (catchCode)
        code += onCatch + ":\npop.v.v global.$e\n" + kUnhook + *catchCode + "call.i @@@finish_catch@@ 0\npopz.v\nb " +
                next + "\n";
    if (finallyCode)
        code += onThrow + ":\npopz.v\n" + kUnhook + finally + ":\n" + *finallyCode +
                "call.i @@@finish_finally@@ 0\npopz.v\n";
    return code + end + ":\n";
}

// The code as the assembler sizes it: texts, names and "&label" operands
// stand as numbers, as the code builder has them, and so do branch targets.
std::string Sized(const std::string& code)
{
    std::string sized;
    std::istringstream lines(code);
    for (std::string line; std::getline(lines, line); sized += line + "\n") {
        if (line.empty() || line.back() == ':') continue;
        for (const char* branch : {"b ", "bt ", "bf ", "pushenv ", "popenv "}) {
            const size_t length = std::string(branch).size();
            if (line.compare(0, length, branch) == 0)
                line.replace(length, std::min(line.find(' ', length), line.size()) - length, "0");
        }
        if (const size_t open = line.find('"'); open != std::string::npos)
            line.replace(open, line.find('"', open + 1) - open + 1, "0");
        if (const size_t at = line.find_first_of("@$&"); at != std::string::npos)
            line.replace(at, std::min(line.find(' ', at), line.size()) - at, "0");
    }
    return sized;
}

// The code with each "&label" operand replaced by the label's byte offset
// in its code entry, which starts with the function's exit.
std::string Resolve(std::string code)
{
    const std::string sized = Sized("exit.i\n" + code);
    for (size_t at; (at = code.find('&')) != std::string::npos;) {
        const size_t lineEnd = code.find('\n', at);
        const std::string label = code.substr(at + 1, lineEnd - at - 1);
        const gamedata::Assembled before = gamedata::Assemble(sized.substr(0, sized.find("\n" + label + ":\n") + 1));
        EXPECT_EQ(before.error, "") << label;
        code.replace(at, lineEnd - at, std::to_string(before.words.size() * 4));
    }
    return code;
}

std::string AddScript(BytecodeGameParts& game, const std::string& code)
{
    const std::string name = "scr_try" + std::to_string(game.scripts.size());
    const int32_t entry = game.code.AddFunction("gml_Script_" + name, Resolve(code));
    EXPECT_GE(entry, 0) << code << ": " << game.code.Error();
    game.scripts.push_back(gamedata::Script{name, static_cast<uint32_t>(entry)});
    return "call.i @" + name + " 0\npopz.v\n";
}
const std::string kReturn = Number(0) + "ret.v\n";

// The shapes of the next try statement and whether its block throws "y".
struct Next {
    bool caught, finally, throws;
    std::string Code() const
    {
        return Try(Show("in") + (throws ? Throw("y") : ""),
                   caught ? std::optional<std::string>(Text("caught ") + Var("e") + "add.v.v\n" + objectcode::kShow)
                          : std::nullopt,
                   finally ? std::optional<std::string>(Show("fin")) : std::nullopt) +
               Show("after");
    }
    bool Escapes() const { return throws && !caught; }
    std::string Shows() const
    {
        return std::string("in\n") + (throws && caught ? "caught y\n" : "") + (finally ? "fin\n" : "") +
               (Escapes() ? "" : "after\n");
    }
};

// Where the next try statement sits, after "x" was thrown: the code (given
// the game, for scripts, and the next statement's code), what is shown
// before it, and what is shown after it when nothing escapes it.
struct Place {
    const char* what;
    std::string (*code)(BytecodeGameParts&, const std::string&);
    const char* before;
    const char* after;
};

const Place kPlaces[] = {
    {"inside the catch",
     [](BytecodeGameParts&, const std::string& next) {
         return Try(Throw("x"), Show("catch x") + next + Show("end"), std::nullopt);
     },
     "catch x\n", "end\n"},
    {"in a function the catch calls",
     [](BytecodeGameParts& game, const std::string& next) {
         return Try(Throw("x"), Show("catch x") + AddScript(game, next + kReturn) + Show("end"), std::nullopt);
     },
     "catch x\n", "end\n"},
    {"inside a finally while unwinding",
     [](BytecodeGameParts&, const std::string& next) {
         return Try(Throw("x"), std::nullopt, Show("fin x") + next + Show("end"));
     },
     "fin x\n", "end\nouter x\n"},
    {"after a return from a catch",
     [](BytecodeGameParts& game, const std::string& next) {
         return AddScript(game, Try(Throw("x"), Show("catch x") + kReturn, std::nullopt) + kReturn) + next +
                Show("end");
     },
     "catch x\n", "end\n"},
    {"after a return from a finally",
     [](BytecodeGameParts& game, const std::string& next) {
         return AddScript(game, Try(Throw("x"), std::nullopt, Show("fin x") + kReturn) + kReturn) + next +
                Show("end");
     },
     "fin x\n", "end\n"},
    {"after a loop left by continue from a catch and break from a finally",
     [](BytecodeGameParts&, const std::string& next) {
         // i = 0; while (true) { i++; if (i > 2) break;
         //   try { throw x } catch (e) { show; if (i < 2) continue }
         //   try { throw x } finally { show; break } }
         const std::string top = gamecode::NewLabel("top"), out = gamecode::NewLabel("out");
         return gamecode::Set("i", Number(0)) + top + ":\n" + gamecode::Set("i", Var("i") + Number(1) + "add.v.v\n") +
                Var("i") + Number(2) + "set.v.v gt\nbt " + out + "\n" +
                Try(Throw("x"), Show("catch x") + Var("i") + Number(2) + "set.v.v lt\nbt " + top + "\n", std::nullopt) +
                Try(Throw("x"), std::nullopt, Show("fin x") + "b " + out + "\n") + "b " + top + "\n" + out + ":\n" +
                next + Show("end");
     },
     "catch x\ncatch x\nfin x\n", "end\n"},
};

struct Case {
    std::string what;
    std::string code;   // shows its lines, then "done"
    std::string shown;
};

// Every place with every shape of the next statement, thrown in or not; each
// case runs inside try { ... } catch (o) { show("outer " + o) }.
std::vector<Case> Cases(BytecodeGameParts& game)
{
    std::vector<Case> cases;
    for (const Place& place : kPlaces) {
        for (const bool throws : {false, true}) {
            for (const Next next : {Next{true, false, throws}, Next{false, true, throws}, Next{true, true, throws}}) {
                const std::string outer = Text("outer ") + Var("e") + "add.v.v\n" + objectcode::kShow;
                const std::string body = Try(place.code(game, next.Code()), outer, std::nullopt) + Show("done");
                cases.push_back({std::string(place.what) + (next.caught ? " catch" : "") +
                                     (next.finally ? " finally" : "") + (throws ? " throwing" : ""),
                                 AddScript(game, body + kReturn),
                                 place.before + next.Shows() + (next.Escapes() ? "outer y\n" : place.after) +
                                     "done\n"});
            }
        }
    }
    return cases;
}

// Runs the cases one after the other in one game and expects of each what it shows.
void ExpectCases(bool objectMode)
{
    BytecodeGameParts game;
    game.objectMode = objectMode;
    const std::vector<Case> cases = Cases(game);
    std::string body;
    for (size_t i = 0; i < cases.size(); ++i) body += Show("#" + std::to_string(i)) + cases[i].code;
    TempFolder dir;
    const ProcessRun run =
        testgames::RunWithCreate(dir, game, body + Show("#end") + "call.i @game_end 0\npopz.v\n");
    const std::string log = dir.Read("out.log");
    EXPECT_EQ(run.exitCode, 0) << run.Describe() << log;
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string mark = "#" + std::to_string(i) + "\n";
        const std::string nextMark = i + 1 < cases.size() ? "#" + std::to_string(i + 1) + "\n" : "#end\n";
        const size_t begin = log.find(mark);
        const size_t end = begin == std::string::npos ? begin : log.find(nextMark, begin);
        const std::string shown = end == std::string::npos ? "<not finished>\n" + log.substr(std::min(begin, log.size()))
                                                           : log.substr(begin + mark.size(), end - begin - mark.size());
        EXPECT_EQ(shown, cases[i].shown) << cases[i].what;
    }
}
}  // namespace

TEST(RunTryStatements, AnExceptionRethrownOnlyByTheFinallyOfItsOwnStatementInObjectMode) { ExpectCases(true); }

TEST(RunTryStatements, AnExceptionRethrownOnlyByTheFinallyOfItsOwnStatement) { ExpectCases(false); }

}  // namespace QS_FILE_ID
