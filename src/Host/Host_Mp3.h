#pragma once
// Decoding MPEG audio (MP3 and its layer I and II siblings) from a file image
// held in memory, fed to the decoder library piece by piece. Damaged or
// foreign bytes end the stream early; they never read outside the image.
#include <cstddef>
#include <cstdint>

struct HMp3;

// A decoder over size bytes at data, which the caller keeps alive and
// unchanged until HMp3_Close. Null when the library cannot start one.
HMp3* HMp3_Open(const uint8_t* data, size_t size);
void HMp3_Close(HMp3* mp3);
// Decodes up to maxFrames frames of interleaved 16-bit samples into out
// (room for maxFrames x 2 samples). The frames written; 0 once the stream has
// ended, is damaged beyond resynchronising, or changes its format.
int32_t HMp3_Read(HMp3* mp3, int16_t* out, int32_t maxFrames);
// The stream's format, known after the first read that returned frames (0 before).
int32_t HMp3_Channels(const HMp3* mp3);
int32_t HMp3_Rate(const HMp3* mp3);
// Starts again from the first byte of the image; false when the library cannot.
bool HMp3_Rewind(HMp3* mp3);
