#pragma once
// MPEG audio made by the tests themselves (no encoder is installed): MPEG-1
// layer I frames at 48 kHz, mono, whose only coded subband holds a constant,
// which decodes to a steady tone of about 1.1 kHz. Files named ".mp3" hold
// them; the decoder takes them as it takes any MPEG audio stream.
#include <cstdint>
#include <vector>

namespace mp3test {
constexpr int32_t kRate = 48000;
constexpr int32_t kFrameSamples = 384;
constexpr int32_t kFrameBytes = 192;

// frames frames of the tone; level 0 writes silent frames.
std::vector<uint8_t> Tone(int frames, int level = 1);
}  // namespace mp3test
