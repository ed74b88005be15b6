#include "Base/CRC32.h"

#include <array>
#include <bit>
#include <cstring>

namespace {
static_assert(std::endian::native == std::endian::little, "the eight-byte step reads little-endian words");

using Table = std::array<uint32_t, 256>;

// Eight tables, built at compile time (so no hash is ever taken with an
// empty table): table k advances a byte through k more zero bytes, so eight
// bytes are taken in one step.
constexpr std::array<Table, 8> MakeTables()
{
    std::array<Table, 8> tables{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t r = i;
        for (int k = 0; k < 8; ++k) r = (r & 1) ? (r >> 1) ^ 0xEDB88320u : r >> 1;
        tables[0][i] = r;
    }
    for (size_t k = 1; k < 8; ++k) {
        for (uint32_t i = 0; i < 256; ++i) tables[k][i] = (tables[k - 1][i] >> 8) ^ tables[0][tables[k - 1][i] & 0xFF];
    }
    return tables;
}
constexpr std::array<Table, 8> kTables = MakeTables();
}  // namespace

uint32_t CRC32_Calc(const void* bytes, size_t length)
{
    uint32_t r = 0xFFFFFFFFu;
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (; length >= 8; p += 8, length -= 8) {
        uint32_t low, high;
        std::memcpy(&low, p, 4);
        std::memcpy(&high, p + 4, 4);
        low ^= r;
        r = kTables[7][low & 0xFF] ^ kTables[6][(low >> 8) & 0xFF] ^ kTables[5][(low >> 16) & 0xFF] ^
            kTables[4][low >> 24] ^ kTables[3][high & 0xFF] ^ kTables[2][(high >> 8) & 0xFF] ^
            kTables[1][(high >> 16) & 0xFF] ^ kTables[0][high >> 24];
    }
    for (; length > 0; ++p, --length) r = (r >> 8) ^ kTables[0][(r ^ *p) & 0xFF];
    return r;
}

uint32_t CRC32_String(const char* text)
{
    if (!text) return 0xFFFFFFFFu;
    return CRC32_Calc(text, std::strlen(text));
}
