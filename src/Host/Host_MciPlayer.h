#pragma once
// A player of the media command interpreter (Host_Mci.cpp): frames from some
// source (an MPEG audio file, the sectors of a CD) decoded as they play into a
// few buffers queued on the player's own OpenAL source of the current context.
// Without a sound device (no current context, or no source to be had) the
// player is silent: positions, modes, play, pause, seek and the end of play
// follow the clock, and nothing is decoded. Positions are frames from the
// source's start.
#include <cstdint>

// Where a player's frames come from: interleaved 16-bit samples, read on.
struct HMciFrames {
    void* context = nullptr;
    // Up to maxFrames frames into out (room for maxFrames x 2 samples); 0 at the end.
    int32_t (*read)(void* context, int16_t* out, int32_t maxFrames) = nullptr;
    // The next read starts at frame (past the end: at the end); the frame reached, negative when it cannot.
    int64_t (*seek)(void* context, int64_t frame) = nullptr;
    // Known once a read has given frames.
    int32_t (*channels)(void* context) = nullptr;
    int32_t (*rate)(void* context) = nullptr;
    // The frames in all.
    int64_t (*length)(void* context) = nullptr;
    void (*close)(void* context) = nullptr;
};

struct HMciPlayer;

// Takes the frames (closed with the player, or at once on failure). Null when
// they give no first frames.
HMciPlayer* HMciPlayer_Open(const HMciFrames& frames);
void HMciPlayer_Close(HMciPlayer* player);
// Plays on from the current position up to the frame before end (negative: the
// source's end); with repeat it starts again at from each time it gets there.
void HMciPlayer_Play(HMciPlayer* player, bool repeat, int64_t from, int64_t end);
void HMciPlayer_Pause(HMciPlayer* player);
// Halts where it is; a later play goes on from there.
void HMciPlayer_Stop(HMciPlayer* player);
// Halts and moves to frame (past the end: to the end).
void HMciPlayer_Seek(HMciPlayer* player, int64_t frame);
// 0 (silent) to 1000 (full).
void HMciPlayer_SetVolume(HMciPlayer* player, int32_t volume);
// "playing", "paused" or "stopped" (which a player that has got to its end is).
const char* HMciPlayer_Mode(HMciPlayer* player);
int64_t HMciPlayer_Position(HMciPlayer* player);
int64_t HMciPlayer_Length(HMciPlayer* player);
int32_t HMciPlayer_Rate(HMciPlayer* player);
// Refills the buffers the source has played; once per frame, and before each query.
void HMciPlayer_Feed(HMciPlayer* player);
