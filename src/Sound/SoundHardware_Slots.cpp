// The legacy layer's effect slots: a WAV image in one OpenAL buffer, played
// on four sources in turn, with a gain that fades by frames.
#include "Sound/SoundHardware_Slots.h"

#include <AL/al.h>

#include "Base/Console.h"
#include "Base/MemoryManager.h"
#include "Buffer/MemoryStream.h"
#include "GameData/GameData.h"
#include "Host/Host_Audio.h"
#include "Options/Options_Runner.h"
#include "Sound/Audio_Engine.h"
#include "Sound/Audio_Wav.h"
#include "Sound/SoundHardware.h"

namespace {
// One loaded effect, owned by its slot until SoundHardware_FreeSlots deletes it. The four sources
// share the one buffer; nextSource stays within 0 to 3, and fadeStep is added to gain once per
// frame while fadeFrames is above 0.
struct HardwareSound {
    ALuint buffer = 0;
    ALuint sources[4] = {};
    int32_t nextSource = 0;
    float gain = 1.0f;
    float fadeStep = 0.0f;
    int32_t fadeFrames = 0;
};

// A kind of 1 marks music, whose volume goes to the music player. A used slot may have a null
// sound: music loaded from data, or an effect whose load failed.
struct HardwareSlot {
    bool used = false;
    int32_t kind = 0;
    HardwareSound* sound = nullptr;
};

HardwareSlot* s_slots = nullptr;
int32_t s_slotCount = 0;
float s_masterVolume = 1.0f;

void CheckError()
{
    const ALenum code = alGetError();
    if (code != AL_NO_ERROR) LogConsole->Output("AL Error : %08x(%d)\n", code, code);
}

HardwareSound* SoundOf(int32_t slot)
{
    // An index out of range, such as the -1 of a failed SoundHardware_AllocSlot, gives null like
    // an empty slot, so callers need one test.
    return slot >= 0 && slot < s_slotCount ? s_slots[slot].sound : nullptr;
}

// The image's samples in a buffer bound to four new sources; null (logged) when it cannot be.
HardwareSound* Load(const uint8_t* image, uint32_t size)
{
    if (!HAudio_IsOpen()) return nullptr;
    WavFault fault{};
    const ALuint buffer = static_cast<ALuint>(Wav_CreateBuffer(image, size, &fault));
    if (buffer == 0) {
        LogConsole->Output("ALUT error on load %08x(%d) : %s\n", fault.code, fault.code, fault.reason);
        return nullptr;
    }
    HardwareSound* sound = new HardwareSound;
    sound->buffer = buffer;
    // Clears any older error so that the check below speaks for alGenSources alone.
    alGetError();
    alGenSources(4, sound->sources);
    const ALenum code = alGetError();
    if (code != AL_NO_ERROR) {
        LogConsole->Output("AL error on load %08x(%d)\n", code, code);
        // No HardwareSound will be left to own the buffer, so it is released here.
        alDeleteBuffers(1, &buffer);
        delete sound;
        return nullptr;
    }
    for (ALuint source : sound->sources) alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    CheckError();
    return sound;
}

void ApplyGain(HardwareSound* sound)
{
    for (ALuint source : sound->sources) {
        ALint state = AL_STOPPED;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        CheckError();
        // Idle sources are passed over because SoundHardware_PlaySlot sets the gain whenever it
        // starts one.
        if (state == AL_PLAYING) alSourcef(source, AL_GAIN, s_masterVolume * sound->gain);
    }
}
}  // namespace

int32_t SoundHardware_AllocSlot(int32_t kind)
{
    int32_t slot = 0;
    while (slot < s_slotCount && s_slots[slot].used) ++slot;
    if (slot == s_slotCount) {
        // The table may move as it grows, so pointers to slots do not outlast this call;
        // HardwareSound objects are allocated apart and stay put. On failure the old table remains
        // in use.
        auto* grown = static_cast<HardwareSlot*>(QS_REALLOC(s_slots, sizeof(HardwareSlot) * size_t(s_slotCount + 1)));
        if (!grown) return -1;
        s_slots = grown;
        ++s_slotCount;
    }
    // Sets every field, because the memory gained by reallocating is uninitialised.
    s_slots[slot] = HardwareSlot{true, kind == 3 ? 1 : kind, nullptr};
    return slot;
}

int32_t SoundHardware_LoadFromStream(MemoryStream* stream, int32_t kind)
{
    const int32_t slot = SoundHardware_AllocSlot(kind);
    // A failed load still returns the slot, which then plays nothing.
    if (slot >= 0 && stream) s_slots[slot].sound = Load(stream->GetBuffer(), static_cast<uint32_t>(stream->GetSize()));
    return slot;
}

int32_t SoundHardware_LoadFromData(const uint8_t* entry, int32_t kind)
{
    const int32_t slot = SoundHardware_AllocSlot(kind);
    // The samples' image follows the 4-byte length word. Both music kinds are tested because kind
    // is the caller's value, before SoundHardware_AllocSlot turns 3 into 1.
    if (slot >= 0 && entry && kind != 1 && kind != 3) s_slots[slot].sound = Load(entry + 4, GameData_U32(entry));
    return slot;
}

bool SoundHardware_SlotSources(int32_t slot, uint32_t sources[4])
{
    const HardwareSound* sound = SoundOf(slot);
    if (!sound) return false;
    for (int i = 0; i < 4; ++i) sources[i] = sound->sources[i];
    return true;
}

int32_t SoundHardware_SlotCount()
{
    return s_slotCount;
}

void SoundHardware_FreeSlots()
{
    for (int32_t i = 0; i < s_slotCount; ++i) {
        HardwareSound* sound = s_slots[i].sound;
        if (!sound) continue;
        alSourceStopv(4, sound->sources);
        // Sources go before the buffer, since OpenAL refuses to delete a buffer still attached to
        // a source.
        alDeleteSources(4, sound->sources);
        alDeleteBuffers(1, &sound->buffer);
        delete sound;
    }
    QS_FREE(s_slots);
    s_slots = nullptr;
    s_slotCount = 0;
    s_masterVolume = 1.0f;
}

void SoundHardware_PlaySlot(int32_t slot, bool loop)
{
    HardwareSound* sound = SoundOf(slot);
    if (!sound) return;
    const ALuint source = sound->sources[sound->nextSource];
    // Plays use sources 0, 1, 2, 3 and then 0 again, so a fifth overlapping play restarts the
    // source of the first.
    sound->nextSource = (sound->nextSource + 1) % 4;
    alSourcef(source, AL_GAIN, sound->gain * s_masterVolume);
    alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcePlay(source);
    CheckError();
}

void SoundHardware_StopSlot(int32_t slot)
{
    if (HardwareSound* sound = SoundOf(slot)) alSourceStopv(4, sound->sources);
}

bool SoundHardware_SlotPlaying(int32_t slot)
{
    const HardwareSound* sound = SoundOf(slot);
    if (!sound) return false;
    for (ALuint source : sound->sources) {
        ALint state = AL_STOPPED;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING) return true;
    }
    return false;
}

void SoundHardware_SetVolume(int32_t slot, double volume, int32_t timeMs)
{
    if (NoAudio || slot < 0 || slot >= s_slotCount) return;
    const int32_t frames = Audio_FadeFrames(timeMs);
    // Music has one volume for all slots, so only the kind matters here.
    if (s_slots[slot].kind == 1) return SoundHardware_FadeMusic(static_cast<float>(volume), frames);
    HardwareSound* sound = s_slots[slot].sound;
    if (!sound) return;
    sound->fadeFrames = frames;
    // Going from gain 1.0 to 0.25 in 30 frames gives a step of -0.025. A new call replaces a
    // running fade, starting from the gain reached so far.
    sound->fadeStep = (static_cast<float>(volume) - sound->gain) / static_cast<float>(frames);
}

void SoundHardware_SetMasterVolume(float volume)
{
    // No source is touched here; sounds already playing keep their gain until a fade step reaches
    // them.
    s_masterVolume = volume;
}

void SoundHardware_TickFades()
{
    if (HAudio_IsOpen()) Audio_CheckALError("SoundHardware::Tick");
    for (int32_t i = 0; i < s_slotCount; ++i) {
        HardwareSound* sound = s_slots[i].used ? s_slots[i].sound : nullptr;
        if (!sound || sound->fadeFrames <= 0) continue;
        sound->gain += sound->fadeStep;
        // Limits the gain when the target lies outside 0 to 1 or rounding carries the last step
        // past an end.
        if (sound->gain < 0.0f) sound->gain = 0.0f;
        if (sound->gain > 1.0f) sound->gain = 1.0f;
        --sound->fadeFrames;
        ApplyGain(sound);
    }
    // Runs even when there are no slots, because it also keeps the music player fed.
    SoundHardware_TickMusic();
}
