#pragma once
// The sound hardware layer: the sound device's life cycle, which starts and
// ends both sound systems (the audio engine and the legacy layer), and the
// legacy layer's playback. Effects are loaded into OpenAL with four sources
// each, so that a sound can overlap itself; music (MP3, and MIDI played as the
// MP3 file of the same name) goes to the media-command music player. Slots
// are never released while the device is open. A run under -noaudio, or where
// no device opens, goes on in silence after one log line.
#include <cstdint>

class MemoryStream;

// Opens the default device (or none under -noaudio) and starts both systems.
void SoundHardware_Create();
// As SoundHardware_Create on a loopback device that mixes only when asked
// (HAudio_Render), for checking what the engine plays. False when the library
// offers no loopback device; the engine is then off.
bool SoundHardware_CreateLoopback(int32_t rate);
// Once per frame: the legacy fades, the music player, the engine's update.
void SoundHardware_Update();
// Ends both systems and closes the device.
void SoundHardware_Destroy();

// A slot for a sound of that kind (3, the multimedia kind, is kept as 1, music).
int32_t SoundHardware_AllocSlot(int32_t kind);
// A slot holding the stream's WAV image, whatever the kind.
int32_t SoundHardware_LoadFromStream(MemoryStream* stream, int32_t kind);
// A slot for an audio-chunk entry (a length word and that many bytes, or null);
// music kinds (1 and 3) get no OpenAL data.
int32_t SoundHardware_LoadFromData(const uint8_t* entry, int32_t kind);
// Whether a sound of that file name is music: the name ends in ".mp3", ".mid"
// or ".midi" (compared case-sensitively).
bool SoundHardware_IsMusicName(const char* fileName);
// Plays the sound of the slot, or the music file when the name is music's.
void SoundHardware_PlaySound(const char* fileName, int32_t slot, bool loop);
bool SoundHardware_IsPlaying(const char* fileName, int32_t slot);
void SoundHardware_StopSound(const char* fileName, int32_t slot);
void SoundHardware_StopAll();
// Fades the slot's sound (or the music, for a music slot) to volume over timeMs.
void SoundHardware_SetVolume(int32_t slot, double volume, int32_t timeMs);
// Used by the next play and by fades.
void SoundHardware_SetMasterVolume(float volume);
// The music's volume, which the music player starts each file at.
float SoundHardware_MusicVolume();
// The gain an effect's sources play at (master volume x the slot's gain); -1 without a sound.
float SoundHardware_SlotGain(int32_t slot);
// The names of the four sources of the slot's sound, for checking their reuse; false without a sound.
bool SoundHardware_SlotSources(int32_t slot, uint32_t sources[4]);
