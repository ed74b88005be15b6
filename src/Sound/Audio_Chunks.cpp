/*
 * Reads the sound list and the audio data list of the game data into the sound asset table.
 * Audio_Load comes first: it checks every record, sizes the table and fills one slot per entry.
 * Audio_WAVs then walks that table and points each sound of one group at its bytes in an audio
 * list, found by the sound's audio index. An offset of 0 in either list means an empty entry,
 * which is skipped but keeps its index.
 */
#include "Sound/Audio_Chunks.h"

#include <cstring>

#include "Base/Console.h"
#include "Base/MemoryManager.h"
#include "GameData/GameData.h"
#include "Sound/Audio_Group.h"
#include "Sound/Audio_Sound.h"

namespace {
// The record's bounds are checked before it is read. Both string references are resolved only to
// prove them good; the text is dropped.
bool CheckEntry(const uint8_t* payload, uint32_t length, uint32_t index, uint32_t offset)
{
    if (!GameData_CheckRecord("SOND", payload, length, offset, kSONDEntrySize, "sound", index)) return false;
    const SONDEntry entry = SONDEntry_Read(GameData + offset);
    const char* text = nullptr;
    return GameData_String("SOND", entry.nameOffset, &text) && GameData_String("SOND", entry.fileNameOffset, &text);
}

// Expects a record that CheckEntry has passed. The file name is copied into memory held by the
// sound, and stays unset if that allocation fails.
AudioSound* SoundFromEntry(const uint8_t* record)
{
    const SONDEntry entry = SONDEntry_Read(record);
    AudioSound* sound = new AudioSound;
    const char* fileName = nullptr;
    GameData_String("SOND", entry.fileNameOffset, &fileName);
    if (fileName) {
        const size_t n = std::strlen(fileName) + 1;
        sound->fileName = static_cast<char*>(QS_ALLOC(n, false));
        if (sound->fileName) std::memcpy(sound->fileName, fileName, n);
    }
    Audio_SetKindFlags(sound, entry.kind);
    sound->gain = entry.volume;
    sound->group = entry.group;
    sound->audioIndex = entry.audioIndex;
    sound->alBuffer = 0;
    return sound;
}

// Whether the list entry at `offset` (relative to base) with its length word
// and that many bytes lies inside the payload.
bool AudioEntryFits(const uint8_t* payload, uint32_t length, const uint8_t* base, uint32_t offset)
{
    // Sums are 64-bit because 32-bit ones could wrap: offset 0xFFFFFFF0 plus 4 plus a size of 0x20
    // would come out as 0x14 and seem to fit.
    const uint64_t start = static_cast<uint64_t>(payload - base);
    const uint64_t end = start + length;
    if (offset < start || static_cast<uint64_t>(offset) + 4 > end) return false;
    const uint32_t size = GameData_U32(base + offset);
    return static_cast<uint64_t>(offset) + 4 + size <= end;
}
}  // namespace

SONDEntry SONDEntry_Read(const uint8_t* entry)
{
    // Takes a field number, not a byte offset: s32(7) reads the word at byte 28. The initialisers
    // must follow the member order of SONDEntry.
    const auto s32 = [entry](int field) { return static_cast<int32_t>(GameData_U32(entry + 4 * field)); };
    return SONDEntry{GameData_U32(entry),      s32(1), GameData_U32(entry + 8), GameData_U32(entry + 12), s32(4),
                     GameData_F32(entry + 20), GameData_F32(entry + 24), s32(7), s32(8)};
}

void Audio_SetKindFlags(AudioSound* sound, int32_t kind)
{
    sound->decompressOnLoad = false;
    // Below 100 the kind is a plain switch: above 0 is streamed and compressed, 0 or less is
    // neither.
    if (kind < 100) {
        sound->streamed = sound->compressed = kind > 0;
        return;
    }
    switch (kind) {
    case 100: sound->streamed = sound->compressed = true; break;
    case 101: sound->streamed = sound->compressed = false; break;
    case 102: sound->streamed = false; sound->compressed = true; break;
    case 103: sound->streamed = sound->compressed = false; sound->decompressOnLoad = true; break;
    default: break;  // later kinds play as uncompressed sounds
    }
}

bool Audio_Load(const uint8_t* payload, uint32_t length, const uint8_t*)
{
    VerboseConsole->Output("Audio_Load()\n");
    uint32_t count = 0;
    if (!GameData_CheckList("SOND", payload, length, &count)) return false;
    if (count > 0x7FFFFFFFu) return GameData_Fail("SOND", "%u sounds are more than the table holds", count);
    const uint8_t* offsets = payload + 4;
    // All entries are checked before the table is touched, so a bad record fails the load without
    // leaving it half filled.
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = GameData_U32(offsets + 4 * i);
        if (offset != 0 && !CheckEntry(payload, length, i, offset)) return false;
    }
    if (!Audio_SetAssetCount(static_cast<int32_t>(count)))
        return GameData_Fail("SOND", "no memory for %u sound slots", count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = GameData_U32(offsets + 4 * i);
        if (offset == 0) continue;
        const uint8_t* entry = GameData + offset;
        const char* name = nullptr;
        GameData_String("SOND", GameData_U32(entry), &name);
        Audio_SetAsset(static_cast<int32_t>(i), SoundFromEntry(entry), name);
    }
    return true;
}

bool Audio_CheckAudioList(const uint8_t* payload, uint32_t length, const uint8_t* base, uint32_t* count)
{
    if (length < 4) return GameData_Fail("AUDO", "the payload of %u bytes holds no count", length);
    *count = GameData_U32(payload);
    // Dividing the space avoids overflow in 4 * count. A payload of 20 bytes has room for (20 - 4)
    // / 4 = 4 entries.
    if (*count > (length - 4) / 4)
        return GameData_Fail("AUDO", "%u entries do not fit in a payload of %u bytes", *count, length);
    for (uint32_t i = 0; i < *count; ++i) {
        const uint32_t offset = GameData_U32(payload + 4 + 4 * i);
        if (offset != 0 && !AudioEntryFits(payload, length, base, offset))
            return GameData_Fail("AUDO", "audio entry %u at offset %u, or its length, lies outside the chunk", i,
                                 offset);
    }
    return true;
}

// Relies on a count that Audio_CheckAudioList accepted. The result points at the entry's length
// word, with the audio bytes 4 further on, and is null for a negative index, one past the list or
// an empty entry.
const uint8_t* Audio_ListEntry(const uint8_t* payload, uint32_t count, const uint8_t* base, int32_t index)
{
    const uint32_t at = static_cast<uint32_t>(index);
    const uint32_t offset = index >= 0 && at < count ? GameData_U32(payload + 4 + 4 * at) : 0;
    return offset != 0 ? base + offset : nullptr;
}

bool Audio_WAVs(const uint8_t* payload, uint32_t length, const uint8_t* base, int32_t group)
{
    VerboseConsole->Output("Audio_WAVs()\n");
    uint32_t count = 0;
    if (!Audio_CheckAudioList(payload, length, base, &count)) return false;
    for (int32_t i = 0; i < Audio_GetAssetCount(); ++i) {
        AudioSound* sound = Audio_GetAsset(i);
        if (!sound) continue;
        // Without audio groups every sound is moved to group 0, so loading that group reaches them
        // all.
        if (AudioGroup_Count() == 0) sound->group = 0;
        if (sound->group != group) continue;
        // Points into the chunk without copying, so the chunk must stay in memory while the sound
        // uses it.
        sound->audioData = Audio_ListEntry(payload, count, base, sound->audioIndex);
    }
    return true;
}

// The main list belongs to group 0.
bool Audio_WAVs_Main(const uint8_t* payload, uint32_t length, const uint8_t* base)
{
    return Audio_WAVs(payload, length, base, 0);
}
