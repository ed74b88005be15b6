#pragma once
// Code entries of a generated game, assembled line by line, with the uses of
// named variables and functions ("@name") recorded at their instruction
// offsets for the loader to resolve, as a compiler leaves them.
#include <cstdint>
#include <string>
#include <vector>

#include "gamedata/FormWriter.h"

namespace gamedata {

struct NamedCode {
    std::vector<CodeEntry> entries;
    std::vector<Variable> variables;
    std::vector<Function> functions;
    std::string error;  // the first entry that did not assemble, and why

    // Each line is one instruction or a label; "@name" stands for a variable
    // or, in a call, a function (or script), whose use is recorded at the
    // instruction. Returns the entry's code index.
    uint32_t Add(const std::string& name, const std::vector<std::string>& lines, uint16_t locals = 0);
};

}  // namespace gamedata
