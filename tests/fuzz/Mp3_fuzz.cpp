// libFuzzer target for MPEG audio images decoded as the music device does:
// fed to the decoder piece by piece, read in blocks, rewound once as a
// repeating music is. The work per input is bounded by the blocks read.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Host/Host_Mp3.h"
#include "FuzzEntry.h"

namespace {
constexpr int kBlocks = 16;
constexpr int32_t kBlockFrames = 4096;
}  // namespace

static int TestOneInput(const uint8_t* data, size_t size)
{
    HMp3* mp3 = HMp3_Open(data, size);
    if (!mp3) return 0;
    std::vector<int16_t> block(static_cast<size_t>(kBlockFrames) * 2);
    bool rewound = false;
    for (int i = 0; i < kBlocks; ++i) {
        if (HMp3_Read(mp3, block.data(), kBlockFrames) > 0) continue;
        if (rewound || !HMp3_Rewind(mp3)) break;
        rewound = true;
    }
    HMp3_Close(mp3);
    return 0;
}

QS_FUZZ_TARGET(Mp3, nullptr, TestOneInput);
