/*
 * Writes an audio disc image as a pair of files: square-wave samples in disc.bin and a cue sheet
 * that says where each track starts. Both files are closed when the function returns the cue
 * sheet's path.
 */
#include "support/CdImage.h"

#include <cstdio>
#include <fstream>

namespace cdtest {
namespace {
constexpr int kSectorBytes = 2352;
// A frame is two 16-bit samples, 4 bytes, so a sector holds 588 frames.
constexpr int kSectorFrames = kSectorBytes / 4;
}  // namespace

std::string WriteImage(const std::string& folder, const std::vector<int>& trackSectors)
{
    std::ofstream bin(folder + "/disc.bin", std::ios::binary);
    std::ofstream cue(folder + "/disc.cue");
    cue << "FILE \"disc.bin\" BINARY\n";
    int start = 0;
    for (size_t t = 0; t < trackSectors.size(); ++t) {
        char line[96];
        // The start is a count of sectors from the beginning of the file, split into minutes,
        // seconds and sectors.
        std::snprintf(line, sizeof line, "  TRACK %02zu AUDIO\n    INDEX 01 %02d:%02d:%02d\n", t + 1,
                      start / kSectorsPerSecond / 60, start / kSectorsPerSecond % 60, start % kSectorsPerSecond);
        cue << line;
        // Each track is one kStep louder than the one before, so its level tells which track is
        // playing.
        const int16_t amplitude = static_cast<int16_t>(kStep * static_cast<int>(t + 1));
        for (int frame = 0; frame < trackSectors[t] * kSectorFrames; ++frame) {
            // 441 Hz: a half period of 50 frames; little-endian, as on a disc.
            const int16_t v = (frame / 50) % 2 ? static_cast<int16_t>(-amplitude) : amplitude;
            const char bytes[4] = {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff),
                                   static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff)};
            bin.write(bytes, sizeof bytes);
        }
        start += trackSectors[t];
    }
    return folder + "/disc.cue";
}
}  // namespace cdtest
