// Fuzzes the interpreter's pre-decoded steps against the plain reading of
// the code: the input is not code but the choices of the generator of
// well-formed code entries, so every input is a program a compiler could
// have written. Each of its entries runs both ways; any difference in what
// they do is a crash.
#include <cstdint>
#include <cstdio>
#include <string>

#include "support/RandomEntries.h"
#include "support/StepsCheck.h"
#include "FuzzEntry.h"

static int TestOneInput(const uint8_t* data, size_t size)
{
    static stepscheck::Game* game = new stepscheck::Game();
    if (size > 4096) return 0;
    randomentries::Choices choices(data, size);
    const randomentries::Program program = randomentries::Generate(choices, game->Names());
    if (!game->Load(program)) {
        std::fprintf(stderr, "%s\n", game->Error().c_str());
        __builtin_trap();
    }
    for (int entry = 0; entry < program.mains; ++entry) {
        const std::string mismatch = game->Mismatch(entry);
        if (mismatch.empty()) continue;
        std::fprintf(stderr, "%s\n", mismatch.c_str());
        for (size_t i = 0; i < program.entries.size(); ++i)
            std::fprintf(stderr, "entry %zu:\n%s\n", i, program.entries[i].c_str());
        __builtin_trap();
    }
    return 0;
}

QS_FUZZ_TARGET(VM_Steps, nullptr, TestOneInput);
