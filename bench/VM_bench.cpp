#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Base/Console.h"
#include "Code/Code_Function.h"
#include "Code/Code_Main.h"
#include "Code/Code_Value.h"
#include "Code/Code_Variable.h"
#include "Code/VM_Main.h"
#include "Function/Function_Math.h"
#include "Interpreter/VM_Interpreter.h"
#include "Runner/GameChunks.h"
#include "Runner/Runner_GameHeader.h"
#include "Runner/Runner_LoadGame.h"
#include "Script/Script_Main.h"
#include "Variable/Variable_BuiltIn.h"
#include "gamedata/Assembler.h"
#include "gamedata/FormWriter.h"
#include "programs/GamePrograms.h"

// Programs of two shapes: every operand a value (the "BM_VM_" ones), and as
// a game's compiler emits them (the "BM_VM_Game" ones: constants pushed as
// typed items, mixed-type arithmetic and comparisons, global variables and
// built-in calls). scripts/bench_vm.sh runs the same programs in Lua beside
// them.
namespace {
const char* const kSumLoop =
    "push.d 0\nconv.d.v\npop.v.v local.100000\npush.d 0\nconv.d.v\npop.v.v local.100001\n"
    "loop:\npushl 100001\npush.d 10000000\nconv.d.v\nset.v.v lt\nbf end\n"
    "pushl 100000\npushl 100001\nadd.v.v\npop.v.v local.100000\n"
    "pushl 100001\npush.d 1\nconv.d.v\nadd.v.v\npop.v.v local.100001\nb loop\nend:\npushl 100000";
const char* const kFibCall = "push.d 27\nconv.d.v\ncall.i 100000 1";
// fib(n): n < 2 ? n : fib(n - 1) + fib(n - 2); argument 0 through the built-in below.
const char* const kFib =
    "call.i ARG 0\npop.v.v local.100000\npushl 100000\npush.d 2\nconv.d.v\nset.v.v lt\nbf rec\npushl 100000\nret.v\n"
    "rec:\npushl 100000\npush.d 1\nconv.d.v\nsub.v.v\ncall.i 100000 1\n"
    "pushl 100000\npush.d 2\nconv.d.v\nsub.v.v\ncall.i 100000 1\nadd.v.v\nret.v";
const char* const kConcat =
    "push.s 0\nconv.s.v\npop.v.v local.100000\npush.d 0\nconv.d.v\npop.v.v local.100001\n"
    "loop:\npushl 100001\npush.d 100000\nconv.d.v\nset.v.v lt\nbf end\n"
    "pushl 100000\npush.s 1\nconv.s.v\nadd.v.v\npop.v.v local.100000\n"
    "pushl 100001\npush.d 1\nconv.d.v\nadd.v.v\npop.v.v local.100001\nb loop\nend:\npushl 100000";

// s = 0; for (global i = 0; i < 10000000; i += 1) s += i * 0.5
const char* const kGameLoop =
    "push.d 0\npop.v.d local.100000\npushi 0\npop.v.i global.100001\n"
    "loop:\npush.v global.100001\npush.i 10000000\nset.i.v lt\nbf end\n"
    "pushl 100000\npush.v global.100001\npush.d 0.5\nmul.d.v\nadd.v.v\npop.v.v local.100000\n"
    "push.v global.100001\npushi 1\nadd.i.v\npop.v.v global.100001\nb loop\nend:\npushl 100000";
// s = 0; for (global i = 0; i < 10000000; i += 1) s += sqrt(i)
const char* const kGameSqrt =
    "push.d 0\npop.v.d local.100000\npushi 0\npop.v.i global.100001\n"
    "loop:\npushg 100001\npush.i 10000000\nset.i.v lt\nbf end\n"
    "pushl 100000\npushg 100001\ncall.i SQRT 1\nadd.v.v\npop.v.v local.100000\n"
    "pushg 100001\npushi 1\nadd.i.v\npop.v.v global.100001\nb loop\nend:\npushl 100000";
// for (i = 0; i < 1000000; i += 1) s = string(i) + "x"
const char* const kGameString =
    "pushi 0\npop.v.i local.100001\n"
    "loop:\npushl 100001\npush.i 1000000\nset.i.v lt\nbf end\n"
    "pushl 100001\ncall.i STRING 1\npush.s 1\nadd.s.v\npop.v.v local.100000\n"
    "pushl 100001\npushi 1\nadd.i.v\npop.v.v local.100001\nb loop\nend:\npushl 100000";
const char* const kGameFibCall = "pushi 27\nconv.i.v\ncall.i 100001 1";
// fib(n): n < 2 ? n : fib(n - 1) + fib(n - 2); n read as the built-in variable argument0.
const char* const kGameFib =
    "pushb ARG\npushi 2\nset.i.v lt\nbf rec\npushb ARG\nret.v\n"
    "rec:\npushb ARG\npushi 1\nsub.i.v\ncall.i 100001 1\n"
    "pushb ARG\npushi 2\nsub.i.v\ncall.i 100001 1\nadd.v.v\nret.v";

// The game file loops of the side-by-side table, locals and int constants as
// a game's compiler emits them:
// s = 0; for (i = 0; i < 10000000; i += 1) s = s + i
const char* const kGameLocalSum =
    "push.d 0\npop.v.d local.100000\npushi 0\npop.v.i local.100001\n"
    "loop:\npushl 100001\npush.i 10000000\nset.i.v lt\nbf end\n"
    "pushl 100000\npushl 100001\nadd.v.v\npop.v.v local.100000\n"
    "pushl 100001\npushi 1\nadd.i.v\npop.v.v local.100001\nb loop\nend:\npushl 100000";
// for (i = 0; i < 10000000; i += 1) s = floor(abs(i - 0.5))
const char* const kGameFloorAbs =
    "push.d 0\npop.v.d local.100000\npushi 0\npop.v.i local.100001\n"
    "loop:\npushl 100001\npush.i 10000000\nset.i.v lt\nbf end\n"
    "pushl 100001\npush.d 0.5\nsub.d.v\ncall.i ABS 1\ncall.i FLOOR 1\npop.v.v local.100000\n"
    "pushl 100001\npushi 1\nadd.i.v\npop.v.v local.100001\nb loop\nend:\npushl 100000";
// for (i = 0; i < 1000000; i += 1) s = string_length(string(i))
const char* const kGameStringLength =
    "push.d 0\npop.v.d local.100000\npushi 0\npop.v.i local.100001\n"
    "loop:\npushl 100001\npush.i 1000000\nset.i.v lt\nbf end\n"
    "pushl 100001\ncall.i STRING 1\ncall.i LENGTH 1\npop.v.v local.100000\n"
    "pushl 100001\npushi 1\nadd.i.v\npop.v.v local.100001\nb loop\nend:\npushl 100000";

void Replace(std::string* text, const std::string& name, int32_t value)
{
    for (size_t at = text->find(name); at != std::string::npos; at = text->find(name))
        text->replace(at, name.size(), std::to_string(value));
}

// The game-file programs (tools/programs/GamePrograms.h) at the counts
// scripts/bench_vm.sh runs them with in Lua; their code entries follow the
// twelve above, then the script the last one calls (the third script).
struct GameFileProgram {
    const char* name;
    int64_t count;
};
constexpr GameFileProgram kGameFilePrograms[] = {
    {"local_sum", 10000000}, {"sqrt", 10000000}, {"string_length", 1000000}, {"fib", 1}};
constexpr int32_t kFirstGameFileEntry = 12;
constexpr int32_t kGameFileScript = 2;

// Program lines as one text, with each "@name" replaced by what the loader
// would resolve it to: a built-in function's or the script's id in a call,
// a built-in variable's id elsewhere; the result pushed last.
std::string GameFileSource(const std::vector<std::string>& lines, bool withResult)
{
    std::string text;
    for (std::string line : lines) {
        if (const size_t at = line.find('@'); at != std::string::npos) {
            const std::string name = line.substr(at + 1, line.find(' ', at) - at - 1);
            int32_t id = -1;
            if (line.compare(0, 4, "call") != 0) id = Variable_BuiltIn_Find(name.c_str());
            else if (name == "fib") id = CALLID_SCRIPT_BASE + kGameFileScript;
            else CodeFunction_Find(name.c_str(), &id);
            line.replace(at, name.size() + 1, std::to_string(id));
        }
        text += line + "\n";
    }
    return withResult ? text + "pushl 100000" : text;
}

QS_BUILTIN(FirstArgument)
{
    *result = VM_ArgumentCount > 0 ? VM_ArgumentBase[0] : ScriptValue_Real(0);
}

std::vector<uint8_t> s_game;

void LoadPrograms()
{
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    Console_SetStdoutSuppressed(true);
    VM_Install();
    CompiledCodeMode = false;
    CodeFunction_Register("bench_argument0", FirstArgument, 0, 0);
    int32_t arg = 0, sqrt = 0, string = 0, abs = 0, floor = 0, length = 0;
    CodeFunction_Find("bench_argument0", &arg);
    if (!CodeFunction_Find("sqrt", &sqrt)) InitMathFunctions();
    CodeFunction_Find("sqrt", &sqrt);
    CodeFunction_Find("string", &string);
    CodeFunction_Find("abs", &abs);
    CodeFunction_Find("floor", &floor);
    CodeFunction_Find("string_length", &length);
    Variable_BuiltIn_Init();
    std::string fib = kFib, gameSqrt = kGameSqrt, gameString = kGameString, gameFib = kGameFib,
                floorAbs = kGameFloorAbs, stringLength = kGameStringLength;
    Replace(&fib, "ARG", arg);
    Replace(&gameSqrt, "SQRT", sqrt);
    Replace(&gameString, "STRING", string);
    Replace(&gameFib, "ARG", Variable_BuiltIn_Find("argument0"));
    Replace(&floorAbs, "ABS", abs);
    Replace(&floorAbs, "FLOOR", floor);
    Replace(&stringLength, "STRING", string);
    Replace(&stringLength, "LENGTH", length);
    gamedata::FormWriter w;
    w.AddString("");
    w.AddString("x");
    gamedata::GeneralHeader header;
    w.Gen8(header);
    std::vector<std::string> sources = {kSumLoop, kFibCall, fib,      kConcat,  kGameLoop,    gameSqrt,
                                        gameString, kGameFibCall, gameFib, kGameLocalSum, floorAbs, stringLength};
    gameprograms::Program program;
    for (const GameFileProgram& p : kGameFilePrograms) {
        gameprograms::Find(p.name, p.count, &program);
        sources.push_back(GameFileSource(program.code, true));
    }
    sources.push_back(GameFileSource(program.script, false));
    std::vector<gamedata::CodeEntry> entries;
    for (const std::string& source : sources) {
        gamedata::CodeEntry entry;
        entry.name = "bench";
        const gamedata::Assembled assembled = gamedata::Assemble(source);
        if (!assembled.error.empty()) std::fprintf(stderr, "bench code: %s\n", assembled.error.c_str());
        entry.bytecode = assembled.words;
        entry.locals = 2;
        entries.push_back(entry);
    }
    w.Code(entries);
    w.Vari({2, 1, 2}, {});
    w.Scpt({gamedata::Script{"fib", 2}, gamedata::Script{"game_fib", 8},
            gamedata::Script{"file_fib", static_cast<uint32_t>(entries.size() - 1)}});
    s_game = w.Finish();
    const uint32_t size = static_cast<uint32_t>(s_game.size());
    LoadGameHeader(s_game.data(), size);
    LoadGameChunks(s_game.data(), size);
    Script_Prepare();
}

// Runs code entry entry; its result must be the real expected, or the
// string expectedText when that is given.
void RunEntry(benchmark::State& state, int32_t entry, double expected, const char* expectedText = nullptr)
{
    LoadPrograms();
    CCode code(entry, 0);
    for (auto _ : state) {
        ScriptValue result = ScriptValue_Undefined();
        Code_Run(nullptr, nullptr, &code, &result, 0);
        if (!expectedText && (result.Kind() != VALUE_REAL || result.real != expected))
            state.SkipWithError("wrong result");
        if (expectedText && (result.Kind() != VALUE_STRING || std::string(result.str->text) != expectedText))
            state.SkipWithError("wrong result");
        ScriptValue_SetUndefined(&result);
    }
}

void BM_VM_SumLoop10M(benchmark::State& state) { RunEntry(state, 0, 49999995000000.0); }
BENCHMARK(BM_VM_SumLoop10M)->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_VM_Fib27(benchmark::State& state) { RunEntry(state, 1, 196418); }
BENCHMARK(BM_VM_Fib27)->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_VM_Concat100k(benchmark::State& state) { RunEntry(state, 3, 0, std::string(100000, 'x').c_str()); }
BENCHMARK(BM_VM_Concat100k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_VM_GameLoop10M(benchmark::State& state) { RunEntry(state, 4, 24999997500000.0); }
BENCHMARK(BM_VM_GameLoop10M)->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_VM_GameSqrt10M(benchmark::State& state)
{
    double sum = 0;
    for (int i = 0; i < 10000000; ++i) sum += std::sqrt(static_cast<double>(i));
    RunEntry(state, 5, sum);
}
BENCHMARK(BM_VM_GameSqrt10M)->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_VM_GameString1M(benchmark::State& state) { RunEntry(state, 6, 0, "999999x"); }
BENCHMARK(BM_VM_GameString1M)->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_VM_GameFib27(benchmark::State& state) { RunEntry(state, 7, 196418); }
BENCHMARK(BM_VM_GameFib27)->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_VM_GameLocalSum10M(benchmark::State& state) { RunEntry(state, 9, 49999995000000.0); }
BENCHMARK(BM_VM_GameLocalSum10M)->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_VM_GameFloorAbs10M(benchmark::State& state) { RunEntry(state, 10, 9999998.0); }
BENCHMARK(BM_VM_GameFloorAbs10M)->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_VM_GameStringLength1M(benchmark::State& state) { RunEntry(state, 11, 6.0); }
BENCHMARK(BM_VM_GameStringLength1M)->Unit(benchmark::kMillisecond)->Iterations(3);

// The game file's own forms (tools/programs/GamePrograms.h), which
// scripts/bench_vm.sh runs beside the same programs in Lua.
void BM_VM_FileLocalSum10M(benchmark::State& state) { RunEntry(state, kFirstGameFileEntry, 49999995000000.0); }
BENCHMARK(BM_VM_FileLocalSum10M)->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_VM_FileSqrt10M(benchmark::State& state)
{
    double sum = 0;
    for (int i = 0; i < 10000000; ++i) sum += std::sqrt(static_cast<double>(i));
    RunEntry(state, kFirstGameFileEntry + 1, sum);
}
BENCHMARK(BM_VM_FileSqrt10M)->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_VM_FileStringLength1M(benchmark::State& state) { RunEntry(state, kFirstGameFileEntry + 2, 6.0); }
BENCHMARK(BM_VM_FileStringLength1M)->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_VM_FileFib27(benchmark::State& state) { RunEntry(state, kFirstGameFileEntry + 3, 196418); }
BENCHMARK(BM_VM_FileFib27)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace
