#pragma once
// The programs the runner's interpreter is measured with beside Lua's, as a
// game's compiler writes them (locals, int constants pushed as int items and
// converted where a value is stored, compares of a value with an int item):
// the room creation code of a game file (tools/programs) and a benchmark's
// code entry (bench/VM_bench.cpp) run the same instructions. The code
// leaves its result in local 0; "@name" names a built-in function, a
// script or a built-in variable, as in gamedata::NamedCode.
#include <cstdint>
#include <string>
#include <vector>

namespace gameprograms {

struct Program {
    std::vector<std::string> code;    // the room creation code
    std::vector<std::string> script;  // the code of script "fib", empty when the program calls none
};

inline const char* const kNames[] = {"local_sum", "sqrt", "string_length", "fib"};

// An int constant pushed as a compiler pushes it: a 16-bit immediate when it fits.
inline std::string PushInt(int64_t n)
{
    return (n >= -32768 && n <= 32767 ? "pushi " : "push.i ") + std::to_string(n);
}

// var s = 0, i = 0; while (i < n) { body; i = i + 1 }
inline std::vector<std::string> CountedLoop(int64_t n, const std::vector<std::string>& body)
{
    std::vector<std::string> code = {"pushi 0", "conv.i.v", "pop.v.v local.100000", "pushi 0", "conv.i.v",
                                     "pop.v.v local.100001", "loop:", "pushl 100001", PushInt(n), "set.i.v lt",
                                     "bf end"};
    code.insert(code.end(), body.begin(), body.end());
    code.insert(code.end(), {"pushl 100001", "pushi 1", "add.i.v", "pop.v.v local.100001", "b loop", "end:"});
    return code;
}

// Program name with count n (the loop's; fib(27)'s runs for "fib"); false
// for a name it does not know.
inline bool Find(const std::string& name, int64_t n, Program* out)
{
    *out = Program{};
    if (name == "local_sum") {
        // s = s + i
        out->code = CountedLoop(n, {"pushl 100000", "pushl 100001", "add.v.v", "pop.v.v local.100000"});
    } else if (name == "sqrt") {
        // s = s + sqrt(i)
        out->code = CountedLoop(n, {"pushl 100000", "pushl 100001", "call.i @sqrt 1", "add.v.v",
                                    "pop.v.v local.100000"});
    } else if (name == "string_length") {
        // s = string_length(string(i))
        out->code = CountedLoop(n, {"pushl 100001", "call.i @string 1", "call.i @string_length 1",
                                    "pop.v.v local.100000"});
    } else if (name == "fib") {
        // s = fib(27), n times; fib(n) = n < 2 ? n : fib(n - 1) + fib(n - 2)
        out->code = CountedLoop(n, {"pushi 27", "conv.i.v", "call.i @fib 1", "pop.v.v local.100000"});
        out->script = {"pushb @argument0", "pushi 2", "set.i.v lt", "bf rec", "pushb @argument0", "ret.v", "rec:",
                       "pushb @argument0", "pushi 1", "sub.i.v", "call.i @fib 1", "pushb @argument0", "pushi 2",
                       "sub.i.v", "call.i @fib 1", "add.v.v", "ret.v"};
    } else {
        return false;
    }
    return true;
}

}  // namespace gameprograms
