// Writes the seed corpus of the audio group file target: group files holding
// WAV images of both sample sizes and channel counts, one with an empty slot.
#include <string>
#include <vector>

#include "TextSeeds.h"
#include "gamedata/FormWriter.h"
#include "FuzzEntry.h"

namespace {
// Builds two group files in memory and hands them to WriteByteSeeds as one corpus. Wav lays out a
// complete WAV image, FormWriter packs a list of such images into a group, and Text turns the
// finished bytes into the strings that the seed list holds.
std::vector<uint8_t> Wav(int channels, int bits, int frames)
{
    const int block = channels * bits / 8;
    std::vector<uint8_t> data(static_cast<size_t>(frames * block));
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>((i / 7) % 2 ? 0x60 : 0xA0);
    std::vector<uint8_t> out;
    auto put = [&](const char* text) { out.insert(out.end(), text, text + 4); };
    auto u32 = [&](uint32_t v) { for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k))); };
    auto u16 = [&](uint16_t v) { out.push_back(static_cast<uint8_t>(v)); out.push_back(static_cast<uint8_t>(v >> 8)); };
    put("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36. Wav(1, 16, 40) has 80 data bytes, so 116 is written in a file
    // of 124.
    u32(static_cast<uint32_t>(36 + data.size()));
    put("WAVE");
    put("fmt ");
    u32(16);
    u16(1);
    u16(static_cast<uint16_t>(channels));
    u32(8000);
    u32(static_cast<uint32_t>(8000 * block));
    u16(static_cast<uint16_t>(block));
    u16(static_cast<uint16_t>(bits));
    put("data");
    u32(static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

std::string Text(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}
}  // namespace

static int WriteSeeds(const std::string& folder)
{
    gamedata::FormWriter four;
    four.Audo({Wav(1, 16, 40), Wav(2, 8, 30), Wav(2, 16, 20), Wav(1, 8, 50)});
    gamedata::FormWriter gap;
    gap.Audo({Wav(1, 16, 10), std::nullopt});
    return WriteByteSeeds(folder, {Text(four.Finish()), Text(gap.Finish())});
}

QS_SEED_WRITER(AudioGroup, WriteSeeds);
