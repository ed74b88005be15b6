#pragma once
// Music files and CD audio through media command strings (Host_Mci.h): the
// legacy sound layer's music player, which opens each file under a new alias
// "MediaFile<n>", the CD built-ins' operations on the "cdaudio" device, and
// the raw commands of game code. There is no CD drive, so the CD queries give
// 0 and the CD commands do nothing.
#include <cstdint>

// The start and end of the sound back end, around the sound device's life.
void SoundBackend_Init();
// Stops the music and closes every media device.
void SoundBackend_Quit();
// Keeps the playing music fed; once per frame.
void MCIMusic_Idle();

// Plays the file (relative to the game's folder unless it starts with '/' or
// '\') under the next alias, at the legacy layer's music volume.
void MCIMusic_Play(const char* fileName, bool loop);
// 0 (silent) to 1; nothing while no music is open.
void MCIMusic_SetVolume(float volume);
// Playing or paused.
bool MCIMusic_IsActive();
bool MCIMusic_IsPlaying();
// Closes the music when it is playing or paused; one that ended by itself stays open.
void MCIMusic_Stop();
// The number of the open alias, 0 when none.
int32_t MCIMusic_Alias();

void CD_Init();
bool CD_Present();
int32_t CD_TrackCount();
bool CD_Playing();
bool CD_Paused();
int32_t CD_Track();
int32_t CD_Length();
int32_t CD_TrackLength(int32_t track);
int32_t CD_Position();
int32_t CD_TrackPosition();
void CD_Play(int32_t first, int32_t last);
void CD_Stop();
void CD_Pause();
void CD_Resume();
void CD_SetPosition(int32_t milliseconds);
void CD_SetTrackPosition(int32_t milliseconds);
void CD_OpenDoor();
void CD_CloseDoor();
// Sends a media command; the reply text goes to reply (size bytes, always
// terminated; null for none). 0, or an error code.
int32_t Mci_SendString(const char* command, char* reply, int32_t size);
