#pragma once
// The readers of the sound chunk ("SOND") and the audio chunk ("AUDO") for the
// audio engine. Every offset and length is checked against the payload; a
// broken record refuses the chunk with a message.
#include <cstdint>

struct AudioSound;

// One record of the sound chunk: nine 32-bit fields in this order.
struct SONDEntry {
    uint32_t nameOffset;
    int32_t kind;
    uint32_t extensionOffset;
    uint32_t fileNameOffset;
    int32_t effects;
    float volume;
    float pan;
    int32_t group;  // the legacy sound list reads it as its preload flag
    int32_t audioIndex;
};
constexpr uint32_t kSONDEntrySize = 36;
// The entry whose record starts at entry (checked to lie in its chunk).
SONDEntry SONDEntry_Read(const uint8_t* entry);

// Streamed, compressed and decompress-on-load flags for a sound kind code.
void Audio_SetKindFlags(AudioSound* sound, int32_t kind);

// "SOND": one asset sound per non-empty entry, with its name.
bool Audio_Load(const uint8_t* payload, uint32_t length, const uint8_t* base);
// "AUDO" of the game data or of a group file (offsets relative to base):
// binds the audio data of every asset sound of the group.
bool Audio_WAVs(const uint8_t* payload, uint32_t length, const uint8_t* base, int32_t group);
// Checks an "AUDO" payload: its count, and that every entry with its length
// word and bytes lies inside it. Sets *count; false (reported) when not.
bool Audio_CheckAudioList(const uint8_t* payload, uint32_t length, const uint8_t* base, uint32_t* count);
// Entry index of a checked list (length word, then the bytes); null for none or out of range.
const uint8_t* Audio_ListEntry(const uint8_t* payload, uint32_t count, const uint8_t* base, int32_t index);
// The chunk pass's reader: group 0 of the game data.
bool Audio_WAVs_Main(const uint8_t* payload, uint32_t length, const uint8_t* base);
