/*
 * Holds the current game data image and the checks that readers use before trusting an offset,
 * count or string in it. The header and container checks and the chunk walk work on whatever
 * buffer they are given, while the string and record checks measure against the image set by
 * GameData_SetImage, which must therefore be called first. Failures go through GameData_Fail,
 * which keeps the latest message, logs it and returns false for the reader to pass on.
 */
#include "GameData/GameData.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Base/Console.h"

// Borrowed, not owned: nothing here frees the image, so whoever sets it must keep it alive while
// strings taken from it are in use.
const uint8_t* GameData = nullptr;
uint32_t GameDataSize = 0;

namespace {
char s_lastError[512];
bool s_loadFailedSaid = false;

// Tags are printed in messages; keep garbage bytes from reaching the log raw.
void CopyTag(const uint8_t* p, char (&tag)[5])
{
    for (int i = 0; i < 4; ++i) tag[i] = (p[i] >= 32 && p[i] < 127) ? static_cast<char>(p[i]) : '?';
    tag[4] = '\0';
}
}  // namespace

uint16_t GameData_U16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t GameData_U32(const uint8_t* p)
{
    // Built byte by byte, so p needs no alignment and the host's byte order does not matter. The
    // casts come before the shifts because a top byte of 128 or more would not fit a signed int.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

uint64_t GameData_U64(const uint8_t* p)
{
    return static_cast<uint64_t>(GameData_U32(p)) | (static_cast<uint64_t>(GameData_U32(p + 4)) << 32);
}

float GameData_F32(const uint8_t* p)
{
    const uint32_t bits = GameData_U32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

void GameData_SetImage(const uint8_t* data, uint32_t size)
{
    GameData = data;
    // A null image gets size 0, so string lookups fail their bounds check instead of reading
    // through null.
    GameDataSize = data ? size : 0;
}

bool GameData_CheckHeader(const uint8_t* header, uint64_t fileSize)
{
    // Tested before narrowing to 32 bits: a file of 4 GiB plus 8 bytes would otherwise pass for
    // one of 8 bytes.
    if (fileSize >= (uint64_t{1} << 32))
        return GameData_Fail("FORM", "the file is %llu bytes long; game data files are below 4 GiB",
                             static_cast<unsigned long long>(fileSize));
    const auto size = static_cast<uint32_t>(fileSize);
    if (!header || size < 8)
        return GameData_Fail("FORM", "the file is %u bytes long, too short for a game data file", size);
    // The tag may stand with its bytes reversed; the rest reads alike.
    if (std::memcmp(header, "FORM", 4) != 0 && std::memcmp(header, "MROF", 4) != 0)
        return GameData_Fail("FORM", "the file does not begin with \"FORM\"");
    const uint32_t declared = GameData_U32(header + 4);
    // The length word leaves out the 8-byte header, so a 100-byte file must declare 92. The size
    // test above keeps the subtraction from wrapping.
    if (declared != size - 8)
        return GameData_Fail("FORM", "the container says %u bytes follow its header but the file holds %u", declared,
                             size - 8);
    return true;
}

bool GameData_CheckContainer(const uint8_t* data, uint32_t size)
{
    if (!GameData_CheckHeader(data, size)) return false;
    uint32_t pos = 8;
    while (pos < size) {
        char tag[5];
        if (size - pos < 8)
            return GameData_Fail("FORM", "chunk header at offset %u is cut off (%u of 8 bytes)", pos, size - pos);
        CopyTag(data + pos, tag);
        const uint32_t length = GameData_U32(data + pos + 4);
        // Comparing with what is left avoids adding to pos, which could wrap. In a 100-byte file a
        // chunk at 8 may hold up to 84 bytes, and with exactly 84 pos lands on 100 and the loop
        // ends. This check is also what keeps pos from ever passing size.
        if (length > size - pos - 8)
            return GameData_Fail(tag, "payload of %u bytes at offset %u runs past the end of the file (%u bytes left)",
                                 length, pos + 8, size - pos - 8);
        pos += 8 + length;
    }
    return true;
}

bool GameData_NextChunk(const uint8_t* data, uint32_t size, uint32_t* pos, GameChunk* chunk)
{
    // The bounds are tested again because LoadDebugInfo walks its file without
    // GameData_CheckContainer. A cut-off chunk ends the walk silently, just as the end of the data
    // does.
    if (*pos >= size || size - *pos < 8) return false;
    CopyTag(data + *pos, chunk->tag);
    chunk->length = GameData_U32(data + *pos + 4);
    // On this exit *pos has not moved, but the chunk's tag and length are already overwritten, so
    // the chunk is usable only after true.
    if (chunk->length > size - *pos - 8) return false;
    chunk->offset = *pos + 8;
    chunk->payload = data + chunk->offset;
    *pos = chunk->offset + chunk->length;
    return true;
}

bool GameData_Fail(const char* chunk, const char* format, ...)
{
    // Longer messages are cut at 399 characters. With the prefix and a four-letter tag that makes
    // at most 430, which fits s_lastError whole.
    char what[400];
    va_list args;
    va_start(args, format);
    std::vsnprintf(what, sizeof what, format, args);
    va_end(args);
    std::snprintf(s_lastError, sizeof s_lastError, "Game data error in chunk %s: %s", chunk, what);
    LogConsole->Output("%s\n", s_lastError);
    return false;
}

const char* GameData_LastError()
{
    return s_lastError;
}

void GameData_ClearError()
{
    s_lastError[0] = '\0';
    // Without this reset, a later game's failed load would not be announced.
    s_loadFailedSaid = false;
}

void GameData_SayLoadFailed(const char* path)
{
    // A child game's loader goes on after a refusal and may meet another.
    if (s_loadFailedSaid) return;
    s_loadFailedSaid = true;
    OutputConsole->Output("FAILED to load File %s\n", path ? path : "");
}

bool GameData_StringRecord(const char* chunk, uint32_t recordOffset, const char** text)
{
    // The record needs its length word and, after the bytes, its NUL.
    if (recordOffset < 8 || recordOffset > GameDataSize || GameDataSize - recordOffset < 5)
        return GameData_Fail(chunk, "string record at offset %u lies outside the file", recordOffset);
    const uint32_t length = GameData_U32(GameData + recordOffset);
    const uint32_t textStart = recordOffset + 4;
    // The >= keeps one byte for the NUL. For a record at 100 in a 108-byte image the text starts
    // at 104, so a length of 3 passes with its NUL at 107, while 4 is refused.
    if (length >= GameDataSize - textStart)
        return GameData_Fail(chunk, "string at offset %u claims %u bytes, past the end of the file", textStart, length);
    if (GameData[textStart + length] != 0)
        return GameData_Fail(chunk, "string at offset %u is not terminated after its %u bytes", textStart, length);
    *text = reinterpret_cast<const char*>(GameData + textStart);
    return true;
}

bool GameData_String(const char* chunk, uint32_t ref, const char** text)
{
    // A reference of 0 is a valid "no string": the call succeeds, so callers must be ready for
    // null text.
    if (ref == 0) {
        *text = nullptr;
        return true;
    }
    // The smallest valid reference is 12: 8 bytes of container header, then the 4-byte length word
    // that stands before the text.
    if (ref < 12) return GameData_Fail(chunk, "string reference %u lies outside the file", ref);
    return GameData_StringRecord(chunk, ref - 4, text);
}

bool GameData_CheckList(const char* chunk, const uint8_t* payload, uint32_t length, uint32_t* count)
{
    if (length < 4) return GameData_Fail(chunk, "payload of %u bytes has no room for its count", length);
    const uint32_t n = GameData_U32(payload);
    // Division again avoids a wrap, and the message computes in 64 bits for the same reason: a
    // count of 1073741824 needs 4294967300 bytes, more than 32 bits can show.
    if (n > (length - 4) / 4)
        return GameData_Fail(chunk, "count %u needs %llu bytes but the payload holds %u", n,
                             4ull + 4ull * n, length);
    *count = n;
    return true;
}

bool GameData_CheckRecord(const char* chunk, const uint8_t* payload, uint32_t length, uint32_t offset,
                          uint32_t size, const char* what, uint32_t index)
{
    // Turns the payload pointer into a file offset, so that it can be compared with the record's
    // absolute offset.
    const uint64_t start = static_cast<uint64_t>(payload - GameData);
    const uint64_t end = start + length;
    // The sum is taken in 64 bits: offset 0xFFFFFFF0 plus size 0x20 would wrap to 0x10 in 32 bits
    // and seem to end inside the chunk.
    if (offset < start || static_cast<uint64_t>(offset) + size > end)
        return GameData_Fail(chunk, "%s %u at offset %u (%u bytes) lies outside the chunk (offsets %llu to %llu)",
                             what, index, offset, size, static_cast<unsigned long long>(start),
                             static_cast<unsigned long long>(end));
    return true;
}
