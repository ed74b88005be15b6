// Writes the seed corpus of the debugger request fuzzer: each seed is a
// command word and its arguments (the fuzzer puts the header in front).
#include "TextSeeds.h"
#include "FuzzEntry.h"

namespace {
std::string Text(const std::string& text)
{
    return SeedWords({uint32_t(text.size() + 1)}) + text + std::string(1, '\0');
}
}  // namespace

static int WriteSeeds(const std::string& folder)
{
    return WriteByteSeeds(folder,
                          {
                              SeedWords({1, 7, 3}),
                              SeedWords({19, 2, 1, 0, 0, 11, 0x7F}),
                              SeedWords({16, 1, 0, 5}),
                              SeedWords({13, 2, 0, 0, 0, 5, 0, 0xFFFFFFFF}),
                              SeedWords({17, 0, 0, 0, 0, 1}) + Text("abc"),
                              SeedWords({9, 1, 0, 1, 1}),
                              SeedWords({10, 1, 3}) + Text("w") + SeedWords({8, 0x84000005u, 0x9C050000u, 0, 0, 0, 0}),
                              SeedWords({12, 1, 1, 0, 0}),
                              SeedWords({18, 3, 0, 1, 0, 0, 0xFFFFFFFF, 1}),
                              SeedWords({2}),
                              SeedWords({5}),
                          });
}

QS_SEED_WRITER(Debug_Packet, WriteSeeds);
