#pragma once
// What the hardware layer's files share: the effect slots and the music state.
#include <cstdint>

// Per frame: each fading effect moves one step, then the music's fade.
void SoundHardware_TickFades();
// Deletes every slot's OpenAL data and empties the table (the device is closing).
void SoundHardware_FreeSlots();
// Plays, stops and asks about the effect of a slot in range.
void SoundHardware_PlaySlot(int32_t slot, bool loop);
void SoundHardware_StopSlot(int32_t slot);
bool SoundHardware_SlotPlaying(int32_t slot);
int32_t SoundHardware_SlotCount();

// Music: what the layer plays by file name through the music player.
void SoundHardware_ResetMusic();
void SoundHardware_PlayMusic(const char* fileName, bool loop, bool midi);
bool SoundHardware_MusicPlaying();
void SoundHardware_StopMusic();
void SoundHardware_FadeMusic(float volume, int32_t frames);
void SoundHardware_TickMusic();
