// Writes the seed corpus of the steps fuzzer: choice streams of a few
// lengths, each a different program of the entry generator.
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "gamedata/FormWriter.h"
#include "FuzzEntry.h"

static int WriteSeeds(const std::string& folder)
{
    bool ok = true;
    for (uint32_t seed = 1; seed <= 16; ++seed) {
        std::mt19937 random(seed);
        std::vector<uint8_t> bytes(64u << (seed % 4));
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
        ok &= gamedata::WriteFile(folder + "/choices" + std::to_string(seed) + ".bin", bytes);
    }
    return ok ? 0 : 1;
}

QS_SEED_WRITER(VM_Steps, WriteSeeds);
