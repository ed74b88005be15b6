#pragma once
// Well-formed random code entries, shaped as a game compiler emits them:
// assignments of every operand type, arithmetic and comparisons of mixed
// kinds, if/else, loops, repeat, with-blocks, script calls with arguments,
// exit, return and break, nested, with 0 to a few locals. Every loop is
// bounded by a counter its body cannot touch, and scripts call only scripts
// of a lower index, so every entry ends. The choices come from a seeded
// random stream (tests) or from the bytes of a fuzz input.
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace randomentries {

class Choices {
public:
    explicit Choices(uint32_t seed) : m_random(seed) {}
    // A fuzz input: each choice takes bytes; once they run out every choice is 0.
    Choices(const uint8_t* data, size_t size) : m_data(data), m_size(size), m_bytes(true) {}
    // A choice in 0..n-1 (0 for n < 2).
    uint32_t Below(uint32_t n);
    bool Percent(uint32_t percent) { return Below(100) < percent; }

private:
    std::mt19937 m_random;
    const uint8_t* m_data = nullptr;
    size_t m_size = 0, m_at = 0;
    bool m_bytes = false;
};

// Ids of what the code calls and reads, given by the game it runs in.
struct Names {
    int32_t print = -1;          // a built-in that records its arguments as output and returns their count
    int32_t fail = -1;           // a built-in that raises a runtime error
    int32_t argument0 = -1;      // the built-in variables argument0 (argument1.. follow it) and argument_count
    int32_t argumentCount = -1;
    int32_t withObject = 0;      // an object with instances
    int32_t emptyObject = 1;     // an object without
};

constexpr int kGlobals = 4;          // global.100000.. the code reads and writes
constexpr int kCounterGlobals = 64;  // loop counters when an entry has no local free for one
constexpr int kSelfVariables = 4;    // self.100000..
constexpr int kMaxScripts = 4;

struct Program {
    // Assembler text: the first mains entries run; script i (call id 100000 + i) runs entry i, and
    // the entries after the mains are called as scripts only.
    std::vector<std::string> entries;
    int mains = 1;
    std::vector<std::string> strings;   // the string table
    uint16_t locals = 0;                // local slots every entry declares
    bool localsObject = false;          // the run gets a locals object instead of cells on the stack
    bool objectMode = false;
};

Program Generate(Choices& choices, const Names& names);

}  // namespace randomentries
