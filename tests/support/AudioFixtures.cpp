/*
 * Builds sound data in memory for tests and measures what the loopback device plays. Samples
 * become a WAV image directly or an Ogg image through the oggenc program; the Ogg helpers then cut
 * that image into pages, alter or split them, and join them again. Every page changed goes through
 * OggPageWith, which renews its checksum. Render and Settled report peak levels and need the
 * device that LoopbackTest opens.
 */
#include "support/AudioFixtures.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "GameData/GameOptions.h"
#include "Host/Host_Audio.h"
#include "Sound/Audio_Main.h"
#include "support/GameFiles.h"
#include "support/TempFolder.h"

namespace audiotest {
namespace {
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    // Low byte first: 0x11223344 goes out as 44 33 22 11.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
std::vector<uint8_t> Bytes(const std::vector<int16_t>& samples)
{
    std::vector<uint8_t> out;
    for (int16_t s : samples) Put16(out, static_cast<uint16_t>(s));
    return out;
}
}  // namespace

std::vector<uint8_t> WavImage(const std::vector<uint8_t>& data, int channels, int bits, int rate)
{
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
    // The RIFF size leaves out its own 8-byte header: 4 bytes for "WAVE", 24 for the fmt chunk and
    // 8 for the data header make 36. With 100 data bytes it is 136, in an image of 144.
    Put32(out, static_cast<uint32_t>(36 + data.size()));
    // Walking a std::string leaves out the terminating zero that a bare literal would add.
    for (char c : std::string("WAVEfmt ")) out.push_back(static_cast<uint8_t>(c));
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, static_cast<uint16_t>(channels));
    Put32(out, static_cast<uint32_t>(rate));
    // Bytes per second, then bytes per frame: 16-bit stereo at 22050 Hz gives 88200 and 4.
    Put32(out, static_cast<uint32_t>(rate * channels * bits / 8));
    Put16(out, static_cast<uint16_t>(channels * bits / 8));
    Put16(out, static_cast<uint16_t>(bits));
    for (char c : std::string("data")) out.push_back(static_cast<uint8_t>(c));
    Put32(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

std::vector<uint8_t> Wav16(const std::vector<int16_t>& samples, int channels, int rate)
{
    return WavImage(Bytes(samples), channels, 16, rate);
}

std::vector<int16_t> Square(int frames, const std::vector<int>& levels, int16_t amplitude)
{
    std::vector<int16_t> out;
    for (int f = 0; f < frames; ++f) {
        // The sign flips every 25 frames, starting negative, so a period is 50 frames: 441 Hz at
        // kRate.
        const int16_t v = (f / 25) % 2 ? amplitude : static_cast<int16_t>(-amplitude);
        for (int level : levels) out.push_back(level ? v : 0);
    }
    return out;
}

std::optional<std::vector<uint8_t>> EncodeOgg(const std::vector<int16_t>& samples, int channels, int rate)
{
    // Without the encoder the result is empty, which lets a caller tell that apart from a sound.
    if (std::system("command -v oggenc >/dev/null 2>&1") != 0) return std::nullopt;
    TempFolder dir;
    const std::vector<uint8_t> raw = Bytes(samples);
    // The stream is a temporary, closed and flushed at the end of this statement, so oggenc finds
    // the whole file.
    std::ofstream(dir / "in.raw", std::ios::binary).write(reinterpret_cast<const char*>(raw.data()),
                                                          static_cast<std::streamsize>(raw.size()));
    // Raw samples carry no header, so the sample size, channels and rate have to be given here.
    const std::string command = "oggenc -Q -r -B 16 -C " + std::to_string(channels) + " -R " + std::to_string(rate) +
                                " -o '" + (dir / "out.ogg") + "' '" + (dir / "in.raw") + "'";
    if (std::system(command.c_str()) != 0) return std::nullopt;
    std::ifstream in(dir / "out.ogg", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::vector<uint8_t>> OggPages(const std::vector<uint8_t>& image)
{
    std::vector<std::vector<uint8_t>> pages;
    for (size_t at = 0; at + 27 <= image.size();) {
        const size_t segments = image[at + 26];
        // A page is 27 header bytes, a table of segment sizes whose length is in byte 26, and a
        // body as long as the table's sum. Two segments of 255 and 10 give 27 + 2 + 265 = 294
        // bytes.
        size_t size = 27 + segments;
        for (size_t i = 0; i < segments && at + 27 + i < image.size(); ++i) size += image[at + 27 + i];
        // An image cut short yields a shorter last page instead of a read past its end.
        size = std::min(size, image.size() - at);
        pages.emplace_back(image.begin() + static_cast<std::ptrdiff_t>(at),
                           image.begin() + static_cast<std::ptrdiff_t>(at + size));
        at += size;
    }
    return pages;
}

std::vector<uint8_t> OggPageWith(std::vector<uint8_t> page, const OggStamp& stamp)
{
    // Writes a little-endian field in place. A granule of -1 becomes eight 0xFF bytes, the mark of
    // a page on which no packet ends.
    const auto put = [&page](size_t at, uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) page[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    if (stamp.flags) page[5] = *stamp.flags;
    if (stamp.granule) put(6, static_cast<uint64_t>(*stamp.granule), 8);
    if (stamp.serial) put(14, *stamp.serial, 4);
    if (stamp.number) put(18, *stamp.number, 4);
    const long headerBytes = 27 + page[26];
    // The header and body point into page itself, so the checksum lands in the copy that is
    // returned.
    ogg_page og{page.data(), headerBytes, page.data() + headerBytes, static_cast<long>(page.size()) - headerBytes};
    ogg_page_checksum_set(&og);
    return page;
}

std::vector<std::vector<uint8_t>> OggSplitPage(const std::vector<uint8_t>& page, int segments)
{
    const int all = page[26];
    size_t firstBytes = 0;
    for (int i = 0; i < segments; ++i) {
        // A lacing value below 255 ends a packet, and the first part must leave its packet open.
        EXPECT_EQ(page[27 + i], 255) << "the first part would end a packet";
        firstBytes += page[27 + i];
    }
    // Copies the header up to the segment count, then writes the new count, the chosen lacing
    // values and their share of the body. The old checksum comes along and is renewed by
    // OggPageWith.
    const auto part = [&page](uint8_t flags, int from, int to, size_t bodyFrom, size_t bodyTo) {
        std::vector<uint8_t> out(page.begin(), page.begin() + 26);
        out[5] = flags;
        out.push_back(static_cast<uint8_t>(to - from));
        out.insert(out.end(), page.begin() + 27 + from, page.begin() + 27 + to);
        out.insert(out.end(), page.begin() + static_cast<std::ptrdiff_t>(bodyFrom),
                   page.begin() + static_cast<std::ptrdiff_t>(bodyTo));
        return out;
    };
    const size_t body = 27 + static_cast<size_t>(all);
    const uint32_t number = page[18] | page[19] << 8 | page[20] << 16 | static_cast<uint32_t>(page[21]) << 24;
    // With lacing values 255, 255, 40 and a cut after 2, the bodies are 510 and 40 bytes. The
    // first part keeps only the continued flag; the second gains it and keeps the last-page flag
    // and the granule, since the packet ends there.
    return {OggPageWith(part(page[5] & 1, 0, segments, body, body + firstBytes), {.granule = -1}),
            OggPageWith(part(static_cast<uint8_t>(page[5] | 1), segments, all, body + firstBytes, page.size()),
                        {.number = number + 1})};
}

std::vector<uint8_t> OggJoin(const std::vector<std::vector<uint8_t>>& pages)
{
    std::vector<uint8_t> out;
    for (const auto& p : pages) out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::optional<std::vector<uint8_t>> OggWithAForeignPageInside()
{
    std::vector<int16_t> samples;
    // The samples are interleaved, so 20 of them are 10 stereo frames with both channels alike: a
    // 400 Hz tone at 8 kHz.
    for (int i = 0; i < 2400; ++i) samples.push_back(static_cast<int16_t>((i / 20) % 2 ? 9000 : -9000));
    const auto image = EncodeOgg(samples, 2, 8000);
    if (!image) return std::nullopt;
    const auto pages = OggPages(*image);
    const std::vector<uint8_t> nothing(947, 0);
    return OggJoin({pages[0], pages[1], nothing, OggPageWith(pages[0], {.serial = 0x1234567}), nothing,
                    OggJoin({pages.begin() + 2, pages.end()})});
}

gamedata::SoundEntry SoundInGroup(const char* name, int32_t group, int32_t audioIndex)
{
    gamedata::SoundEntry e;
    e.name = name;
    e.fileName = name;
    e.group = group;
    e.audioIndex = audioIndex;
    return e;
}

Levels Render(int frames)
{
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    Levels levels;
    // A failed render returns levels of 0, which read as silence.
    if (!HAudio_Render(out.data(), frames)) return levels;
    for (int f = 0; f < frames; ++f) {
        // Widened to int first, so a sample of -32768 measures 32768.
        levels.left = std::max(levels.left, std::abs(static_cast<int>(out[2 * f])));
        levels.right = std::max(levels.right, std::abs(static_cast<int>(out[2 * f + 1])));
    }
    return levels;
}

Levels Settled()
{
    // These 4096 frames, about 186 ms at kRate, are mixed only to get past the change; their
    // levels are dropped.
    Render(2048);
    Render(2048);
    return Render(1024);
}

void LoopbackTest::SetUp()
{
    GameOptions.newAudioEngine = true;
    ASSERT_TRUE(SoundHardware_CreateLoopback(kRate));
    ASSERT_TRUE(Audio_IsOn());
}

void LoopbackTest::TearDown()
{
    // The device goes first, so it is no longer mixing when the game's sounds are unloaded. This
    // also runs after a failed assertion in SetUp.
    SoundHardware_Destroy();
    testgames::Unload();
}

}  // namespace audiotest
