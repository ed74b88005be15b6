#pragma once
// Scripts of object-mode test games: functions the game's code can call,
// and cells of code run inside try/catch that append what they saw, or
// "threw <name>", to the global text out.
#include <cstdint>
#include <string>

#include "support/GameFiles.h"

namespace objectcells {

// out += text, where text is code that pushes a value.
std::string Note(const std::string& text);

// The code of argument n of the running script.
std::string Argument(int n);

// Adds a script of code with that many parameters and gives the code that
// pushes its function value; code that does not assemble fails the test.
std::string Function(testgames::BytecodeGameParts& game, const std::string& code, uint16_t parameters = 4);

// Adds a script running code inside try/catch (a caught error notes
// "threw <its name>") and gives the code that calls it.
std::string Tried(testgames::BytecodeGameParts& game, const std::string& code);

}  // namespace objectcells
