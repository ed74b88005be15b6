// Fuzzes the number reader of text files: over any bytes, each read_real
// reads what strtod reads from the same place over the whole rest of the
// text (it copies only the number's own bytes), passes white space whether a
// number follows or not, and only moves forward; the number loop, which
// passes a byte that is no number as a game's read_string would, ends.
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "IO/LoadSaveFOpen.h"
#include "FuzzEntry.h"

static int TestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    LoadSaveFile* file = LoadSaveFile_OpenMemory(data, size);
    if (!file) __builtin_trap();
    int64_t before = 0;
    while (!LoadSaveFile_Eof(file)) {
        int64_t at = before;
        while (at < int64_t(size) && std::isspace(data[at])) ++at;
        char* end = nullptr;
        const double expected = std::strtod(text.c_str() + at, &end);
        const auto used = int64_t(end - (text.c_str() + at));
        double value = -1;
        const size_t consumed = LoadSaveFile_ReadReal(file, &value);
        const int64_t after = LoadSaveFile_Tell(file);
        if (used == 0) {
            if (consumed != 0 || value != 0 || after != at) __builtin_trap();
            if (!LoadSaveFile_Eof(file)) LoadSaveFile_GetChar(file);
        } else {
            const bool same = std::memcmp(&value, &expected, sizeof value) == 0 ||
                              (std::isnan(value) && std::isnan(expected));
            if (!same || after != at + used || int64_t(consumed) != after - before) __builtin_trap();
        }
        before = LoadSaveFile_Tell(file);
    }
    LoadSaveFile_Discard(file);
    return 0;
}

QS_FUZZ_TARGET(TextFile, nullptr, TestOneInput);
