#pragma once
// Reading a RIFF WAV file image held in memory: PCM of 8 or 16 bits, one or
// two channels. Every chunk length is checked against the image.
#include <cstdint>

struct WavPcm {
    const uint8_t* samples;   // inside the image
    uint32_t size;            // bytes, a whole number of frames
    int32_t channels;         // 1 or 2
    int32_t bits;             // 8 or 16
    int32_t rate;             // frames per second
};

// Why an image gives no buffer, and the kind of fault as the legacy sound
// layer's log numbers it: the codes freealut's file-image loader gives.
struct WavFault {
    const char* reason;
    int32_t code;
};
enum : int32_t {
    kWavNoBuffer = 0x20C,     // OpenAL made no buffer
    kWavNotUploaded = 0x20D,  // OpenAL refused the samples
    kWavNotWav = 0x20F,       // not a RIFF WAVE image
    kWavUnsupported = 0x210,  // samples of a kind that is not played
    kWavDamaged = 0x211,      // chunks missing, out of order or cut short
};

// Fills pcm from the image; false with *fault saying what is wrong.
bool Wav_Read(const uint8_t* image, uint32_t length, WavPcm* pcm, WavFault* fault);
// A new OpenAL buffer holding the image's samples; 0 with *fault when the
// image cannot be read or uploaded.
int32_t Wav_CreateBuffer(const uint8_t* image, uint32_t length, WavFault* fault);
