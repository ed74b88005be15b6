#pragma once
// CD images made by the tests: a BIN/CUE pair whose audio tracks each hold a
// square wave of their own amplitude, so that what plays tells which track it is.
#include <cstdint>
#include <string>
#include <vector>

namespace cdtest {
constexpr int kSectorsPerSecond = 75;
// Track n (from 1) plays a square wave of amplitude n x kStep.
constexpr int16_t kStep = 4000;

// Writes folder/disc.bin and folder/disc.cue with one audio track of each
// length in sectors; returns the CUE sheet's path.
std::string WriteImage(const std::string& folder, const std::vector<int>& trackSectors);
}  // namespace cdtest
