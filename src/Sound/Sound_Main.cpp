/*
 * Keeps one record per sound in s_sounds and hands each to the hardware layer through Prepare,
 * which leaves a slot number in the record. Sound_Init creates the records from the game data and
 * Wave_Init then points each at its audio, so they must run in that order, and before
 * Sound_Prepare hands over the preloaded sounds. Sounds added or replaced by game code carry their
 * own file in a stream instead. Playback calls find the record by index and pass its file name and
 * slot on to the hardware layer.
 */
#include "Sound/Sound_Main.h"

#include <cstring>

#include "Base/Console.h"
#include "Buffer/MemoryStream.h"
#include "GameData/AssetTable.h"
#include "GameData/GameData.h"
#include "IO/LoadSave.h"
#include "Options/Options_Strings.h"
#include "Sound/Audio_Chunks.h"
#include "Sound/Audio_Wav.h"
#include "Sound/SoundHardware.h"

namespace {

struct SoundResource {
    int32_t kind = -1;
    char* extension = nullptr;
    char* fileName = nullptr;
    MemoryStream* stream = nullptr;  // the file read by LoadFromFile
    bool preload = true;
    int32_t effects = 0;
    double volume = 1.0;
    double pan = 0.0;
    // -1 means not handed over yet, or forgotten since; HardwareId takes it as the cue to call
    // Prepare.
    int32_t hardwareSlot = -1;
    const uint8_t* audioData = nullptr;  // its audio-chunk entry in the game data
    int32_t audioIndex = 0;

    SoundResource() = default;
    // The record owns its texts and its stream, so a copy would free them twice.
    SoundResource(const SoundResource&) = delete;
    SoundResource& operator=(const SoundResource&) = delete;
    ~SoundResource() { Clear(); }

    // Hardware slots are never given back: a discarded record only forgets its slot.
    void Clear()
    {
        // audioData is not freed because it points into the game data, which the record does not
        // own.
        Runner_FreeText(&extension);
        Runner_FreeText(&fileName);
        delete stream;
        stream = nullptr;
        kind = -1;
        preload = true;
        effects = 0;
        volume = 1.0;
        pan = 0.0;
        hardwareSlot = -1;
    }

    // Music and multimedia sounds play by file name; every other sound is
    // played from its WAV data, which must read as the audio engine reads it.
    static bool Decodable(const char* path, const char* base, int32_t kind, const uint8_t* bytes, uint32_t size)
    {
        if (kind == 3 || SoundHardware_IsMusicName(base)) {
            if (size > 0) return true;
            LogConsole->Output("Error reading sound %s: the file is empty\n", path);
            return false;
        }
        WavPcm pcm{};
        WavFault fault{};
        if (Wav_Read(bytes, size, &pcm, &fault)) return true;
        LogConsole->Output("Error reading WAV data of sound %s: %s\n", path, fault.reason);
        return false;
    }

    // Hands the sound to the hardware layer.
    void Prepare()
    {
        // The comparison is case-sensitive, and an MP3 of kind 0 is left to the branches below
        // unless its name is a music name.
        const bool mp3 = kind != 0 && extension && std::strncmp(extension, ".mp3", 4) == 0;
        if (mp3 || SoundHardware_IsMusicName(fileName)) {
            // Played by file name through the music player: a music slot, whatever the kind,
            // so that its volume is the music's, and no effect data to read (an MP3 is no WAV).
            hardwareSlot = SoundHardware_LoadFromData(nullptr, 1);
        } else if (kind >= 0 && kind != 3) {
            // Without any audio the slot stays -1, so a later HardwareId tries again, for example
            // once Wave_Init has set audioData.
            if (!stream && !audioData) return;
            // Audio from the game data wins over a stream when a record has both.
            hardwareSlot = audioData ? SoundHardware_LoadFromData(audioData, kind)
                                     : SoundHardware_LoadFromStream(stream, kind);
        } else if (kind == 3) {
            hardwareSlot = SoundHardware_LoadFromData(nullptr, 3);
        }
        // Effects and pan change nothing that is heard.
        if (hardwareSlot >= 0) SoundHardware_SetVolume(hardwareSlot, volume, 0);
    }

    int32_t HardwareId()
    {
        if (hardwareSlot < 0) Prepare();
        return hardwareSlot;
    }

    bool LoadFromFile(const char* path, int32_t newKind, bool newPreload)
    {
        // Cleared before the file is read: on any failure below, the record is left empty with
        // kind -1 instead of keeping the previous sound.
        Clear();
        uint32_t size = 0;
        uint8_t* bytes = LoadSave_ReadAssetFile(path, &size);
        if (!bytes) return false;
        // Keeps what follows the last separator of either style: "sfx/ui\click.wav" gives
        // "click.wav".
        const char* base = path;
        for (const char* p = path; *p; ++p)
            if (*p == '/' || *p == '\\') base = p + 1;
        // Checked before anything is stored, so unreadable data never reach the stream or the
        // hardware layer.
        if (!Decodable(path, base, newKind, bytes, size)) {
            QS_FREE(bytes);
            return false;
        }
        fileName = Runner_CopyText(base);
        // The last dot counts: "a.b.ogg" gives ".ogg", and a name without a dot gives an empty
        // extension.
        const char* dot = std::strrchr(base, '.');
        extension = Runner_CopyText(dot ? dot : "");
        stream = new MemoryStream(size);
        stream->WriteBytes(bytes, size);
        QS_FREE(bytes);
        kind = newKind;
        preload = newPreload;
        // Comes last because Prepare reads the kind, extension, file name and stream set above.
        if (preload) Prepare();
        return true;
    }
};

// The index into this table is the sound index that game code passes in. Get may return null, so
// callers test its result.
AssetTable<SoundResource> s_sounds;

// Reads entry i's record and name, checking its strings.
bool ReadEntry(const uint8_t* payload, uint32_t length, uint32_t i, uint32_t offset, SoundResource** out,
               const char** name)
{
    // The record's bounds are checked before SONDEntry_Read touches it, and the record is
    // allocated only after its strings pass too, so a failure has nothing to free.
    if (!GameData_CheckRecord("SOND", payload, length, offset, kSONDEntrySize, "sound", i)) return false;
    const SONDEntry entry = SONDEntry_Read(GameData + offset);
    const char *extension = nullptr, *fileName = nullptr;
    if (!GameData_String("SOND", entry.nameOffset, name) || !GameData_String("SOND", entry.extensionOffset, &extension) ||
        !GameData_String("SOND", entry.fileNameOffset, &fileName))
        return false;
    SoundResource* sound = new SoundResource;
    sound->kind = entry.kind;
    sound->extension = Runner_CopyText(extension);
    sound->fileName = Runner_CopyText(fileName);
    sound->effects = entry.effects;
    sound->volume = entry.volume;
    sound->pan = entry.pan;
    // Group 0 means the sound waits for its first use; any other group preloads it.
    sound->preload = entry.group != 0;
    // Only remembered here; Wave_Init turns it into a pointer once the audio chunk is read.
    sound->audioIndex = entry.audioIndex;
    *out = sound;
    return true;
}
}  // namespace

bool Sound_Init(const uint8_t* payload, uint32_t length, const uint8_t*)
{
    LogConsole->Output("Sound_Init()\n");
    return s_sounds.LoadChunk("SOND", "sounds", payload, length,
                              [&](uint32_t i, uint32_t offset, SoundResource** record, const char** name) {
                                  return ReadEntry(payload, length, i, offset, record, name);
                              });
}

// Works on the records already in the table, so sounds must be loaded first. A list that fails its
// check returns false before any record is changed.
bool Wave_Init(const uint8_t* payload, uint32_t length, const uint8_t* base)
{
    LogConsole->Output("Wave_Init()\n");
    uint32_t count = 0;
    if (!Audio_CheckAudioList(payload, length, base, &count)) return false;
    for (int32_t i = 0; i < s_sounds.Count(); ++i)
        if (SoundResource* sound = s_sounds.Get(i)) sound->audioData = Audio_ListEntry(payload, count, base, sound->audioIndex);
    return true;
}

void Sound_Clear()
{
    s_sounds.FreeAll();
}

void Sound_DeleteAll()
{
    s_sounds.FreeAll();
}

// A sound that gets no slot here keeps -1 and is tried again when it is played.
bool Sound_Prepare()
{
    for (int32_t i = 0; i < s_sounds.Count(); ++i)
        if (SoundResource* sound = s_sounds.Get(i); sound && sound->preload) sound->Prepare();
    return true;
}

// Stream and audio pointers stay, so the next play hands the sound over again.
void Sound_ForgetHardware()
{
    for (int32_t i = 0; i < s_sounds.Count(); ++i)
        if (SoundResource* sound = s_sounds.Get(i)) sound->hardwareSlot = -1;
}

int32_t Sound_Count()
{
    return s_sounds.Count();
}

int Sound_Find(const char* name)
{
    return s_sounds.FindFirst(name);
}

bool Sound_Exists(int32_t index)
{
    return s_sounds.Get(index) != nullptr;
}

const char* Sound_Name(int32_t index)
{
    return s_sounds.NameOr(index, "<undefined>");
}

int32_t Sound_Add(const char* fileName, int32_t kind, bool preload)
{
    const int32_t index = s_sounds.Append(new SoundResource);
    if (index < 0) return -1;
    // The table's name is the path as given, while LoadFromFile keeps only its last part in the
    // record.
    s_sounds.Set(index, s_sounds.Get(index), fileName);
    // A file that does not load leaves its slot, name and a cleared record.
    return s_sounds.Get(index)->LoadFromFile(fileName, kind, preload) ? index : -1;
}

// An empty slot within range may be filled. The new record goes in before the file is read, so the
// old sound is gone even when loading fails.
bool Sound_Replace(int32_t index, const char* fileName, int32_t kind, bool preload)
{
    if (!s_sounds.InRange(index)) return false;
    // A fresh record has no audioData, so Prepare takes the new file's stream.
    SoundResource* sound = new SoundResource;
    s_sounds.Put(index, sound);
    return sound->LoadFromFile(fileName, kind, preload);
}

bool Sound_Delete(int32_t index)
{
    if (!Sound_Exists(index)) return false;
    s_sounds.Delete(index);
    return true;
}

// Also -1 for a sound whose file failed to load, as its record was cleared.
int32_t Sound_GetKind(int32_t index)
{
    const SoundResource* sound = s_sounds.Get(index);
    return sound ? sound->kind : -1;
}

bool Sound_GetPreload(int32_t index)
{
    const SoundResource* sound = s_sounds.Get(index);
    return sound && sound->preload;
}

// Only the record's slot number is dropped; the hardware layer is not called, and the audio stays
// for a later hand-over.
void Sound_Discard(int32_t index)
{
    if (SoundResource* sound = s_sounds.Get(index)) sound->hardwareSlot = -1;
}

// Calls Prepare directly, so the sound is handed over even if it already holds a slot, unlike in
// Sound_PrepareHardware.
void Sound_Restore(int32_t index)
{
    if (SoundResource* sound = s_sounds.Get(index)) sound->Prepare();
}

// ------------------------------------------------------------ playback

void Sound_Play(int32_t index, bool loop)
{
    SoundResource* sound = s_sounds.Get(index);
    if (!sound) return;
    const int32_t slot = sound->HardwareId();
    // The file name goes along with the slot because music is played by name.
    SoundHardware_PlaySound(sound->fileName, slot, loop);
    // Returns to the stored volume, so an earlier Sound_Fade does not carry over into this play.
    SoundHardware_SetVolume(slot, sound->volume, 1);
}

// Reads the slot as it stands instead of calling HardwareId, so stopping a sound never loads it.
void Sound_Stop(int32_t index)
{
    if (const SoundResource* sound = s_sounds.Get(index)) SoundHardware_StopSound(sound->fileName, sound->hardwareSlot);
}

void Sound_StopAll()
{
    SoundHardware_StopAll();
}

bool Sound_IsPlaying(int32_t index)
{
    const SoundResource* sound = s_sounds.Get(index);
    return sound && SoundHardware_IsPlaying(sound->fileName, sound->hardwareSlot);
}

void Sound_SetVolume(int32_t index, double volume)
{
    SoundResource* sound = s_sounds.Get(index);
    if (!sound) return;
    // Stored even without a slot; Prepare applies it at the hand-over.
    sound->volume = volume;
    SoundHardware_SetVolume(sound->hardwareSlot, volume, 1);
}

void Sound_Fade(int32_t index, double volume, int32_t timeMs)
{
    if (const SoundResource* sound = s_sounds.Get(index)) SoundHardware_SetVolume(sound->hardwareSlot, volume, timeMs);
}

void Sound_SetMasterVolume(float volume)
{
    SoundHardware_SetMasterVolume(volume);
}

// Does nothing for a sound that already has a slot, because HardwareId prepares only when the slot
// is negative.
void Sound_PrepareHardware(int32_t index)
{
    if (SoundResource* sound = s_sounds.Get(index)) sound->HardwareId();
}
