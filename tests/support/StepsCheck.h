#pragma once
// Runs code entries two ways, through the interpreter's pre-decoded steps
// and one instruction at a time through each opcode's own handler, and
// describes what each run did: the value it left, the output of its calls,
// the error that ended it, the stack it left, its locals and the variables of
// the game afterwards. The two descriptions must be equal.
#include <cstdint>
#include <string>
#include <vector>

#include <memory>

#include "World/Room_Class.h"
#include "support/RandomEntries.h"

class CInstance;

namespace stepscheck {

// A game of a program's entries and a room to run them in: a runner instance
// (self and other of every run) and instances of the program's with-object.
// Errors end a run, not the process. One at a time per process.
class Game {
public:
    Game();
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // The ids the generator is to use.
    randomentries::Names Names() const { return m_names; }
    // Loads the program as the runner loads a game after another (the one
    // before unloaded, the engine reset); false with Error() when it does not load.
    bool Load(const randomentries::Program& program);
    const std::string& Error() const { return m_error; }
    // Runs entry i of the loaded program, by the steps or one instruction at
    // a time, from the same starting state; what it did, as text.
    std::string Run(int entry, bool steps);
    // Both runs of entry i; empty when they agree (or either spent its budget
    // of branches: the readings count them apart), else both descriptions.
    std::string Mismatch(int entry);
    // Whether the last run ended without an error.
    bool LastRanClean() const { return m_clean; }

private:
    // The engine as these runs need it, and the harness's own built-ins
    // (registered first, so their ids stay the same from load to load).
    void SetUp();
    void Unload();
    void RunPlain(int entry);

    randomentries::Names m_names;
    randomentries::Program m_program;
    std::vector<uint8_t> m_bytes;  // the loaded game reads its code from these

    bool m_loaded = false;
    bool m_clean = false;
    bool m_spent = false;
    std::string m_error;
    std::unique_ptr<CGameRoom> m_room;
    CInstance* m_runner = nullptr;
};

}  // namespace stepscheck
