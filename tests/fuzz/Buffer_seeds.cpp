// Writes the seed corpus of the buffer fuzz target: a length-prefixed zlib
// payload, and operation lists on each buffer kind.
#include <zlib.h>

#include <string>
#include <vector>

#include "TextSeeds.h"
#include "FuzzEntry.h"

static int WriteSeeds(const std::string& folder)
{
    std::string text;
    for (int i = 0; i < 200; ++i) text += "seed " + std::to_string(i) + "\n";
    uLongf packedSize = compressBound(uLong(text.size()));
    std::string packed(packedSize, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(text.data()),
             uLong(text.size()));
    packed.resize(packedSize);
    std::vector<std::string> seeds = {std::string{char(packedSize), char(packedSize >> 8), 0, 0} + packed};

    for (char kind = 0; kind < 4; ++kind) {
        // kind, alignment, size (2 bytes), other buffer's size and kind, then
        // operations of 4 to 8 bytes each.
        std::string ops = {kind, 4, 16, 0, 8, 1};
        for (char op = 0; op < 14; ++op) ops += std::string{op, char(op % 13 + 1), 3, 0, 14, 0, 2, 0};
        seeds.push_back(ops);
    }
    return WriteByteSeeds(folder, seeds);
}

QS_SEED_WRITER(Buffer, WriteSeeds);
