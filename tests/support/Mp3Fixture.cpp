#include "support/Mp3Fixture.h"

#include <cstddef>

namespace mp3test {
namespace {
struct Bits {
    std::vector<uint8_t>& out;
    int used = 8;  // bits filled in the last byte
    void Put(uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            if (used == 8) {
                out.push_back(0);
                used = 0;
            }
            if ((value >> i) & 1u) out.back() |= static_cast<uint8_t>(0x80u >> used);
            ++used;
        }
    }
};
}  // namespace

std::vector<uint8_t> Tone(int frames, int level)
{
    std::vector<uint8_t> out;
    for (int f = 0; f < frames; ++f) {
        const size_t start = out.size();
        Bits bits{out};
        // Header: sync, MPEG-1, layer I, no CRC, 192 kbit/s, 48 kHz, no padding, mono.
        bits.Put(0xFFF, 12);
        bits.Put(1, 1);
        bits.Put(3, 2);
        bits.Put(1, 1);
        bits.Put(6, 4);
        bits.Put(1, 2);
        bits.Put(0, 2);
        bits.Put(3, 2);
        bits.Put(0, 2);
        bits.Put(0, 4);
        // Allocation: subband 1 alone, 8 bits a sample.
        for (int sb = 0; sb < 32; ++sb) bits.Put(sb == 1 && level ? 7 : 0, 4);
        if (level) {
            bits.Put(6, 6);  // scale factor 0.5
            // Code 0xC0 is +0.5 once its top bit is inverted.
            for (int s = 0; s < 12; ++s) bits.Put(0xC0, 8);
        }
        out.resize(start + kFrameBytes, 0);
    }
    return out;
}
}  // namespace mp3test
