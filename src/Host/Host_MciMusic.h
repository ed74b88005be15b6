#pragma once
// The music device of the media command interpreter (Host_Mci.cpp): one MPEG
// audio file decoded as it plays into a few buffers queued on its own OpenAL
// source of the current context.
#include <cstdint>

struct HMciMusic;

// Reads the file and starts its decoder; null when the file cannot be read,
// holds no decodable audio, or no sound context is current.
HMciMusic* HMciMusic_Open(const char* path);
void HMciMusic_Close(HMciMusic* music);
// Plays on from the current position; with repeat the file starts again each time it ends.
void HMciMusic_Play(HMciMusic* music, bool repeat);
void HMciMusic_Pause(HMciMusic* music);
// Halts where it is; a later play goes on from there.
void HMciMusic_Stop(HMciMusic* music);
// Halts and moves to milliseconds from the start (past the end: to the end).
void HMciMusic_Seek(HMciMusic* music, int64_t milliseconds);
void HMciMusic_SeekToEnd(HMciMusic* music);
// 0 (silent) to 1000 (full).
void HMciMusic_SetVolume(HMciMusic* music, int32_t volume);
// "playing", "paused" or "stopped" (which a music that has played to its end is).
const char* HMciMusic_Mode(HMciMusic* music);
int64_t HMciMusic_Position(HMciMusic* music);
// Refills the buffers the source has played; once per frame, and before each query.
void HMciMusic_Feed(HMciMusic* music);
