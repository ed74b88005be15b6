// Writes the seed corpus of the steps fuzzer: choice streams of a few
// lengths, each a different program of the entry generator.
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "gamedata/FormWriter.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    bool ok = true;
    for (uint32_t seed = 1; seed <= 16; ++seed) {
        std::mt19937 random(seed);
        std::vector<uint8_t> bytes(64u << (seed % 4));
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
        ok &= gamedata::WriteFile(std::string(argv[1]) + "/choices" + std::to_string(seed) + ".bin", bytes);
    }
    return ok ? 0 : 1;
}
