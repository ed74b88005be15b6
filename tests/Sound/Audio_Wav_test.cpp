/*
 * Builds small RIFF/WAVE images in memory and checks what Wav_Read makes of them. Chunk, Format
 * and Riff assemble an image from the inside out, so a test can leave out, reorder or damage one
 * part and keep the rest well formed. Images that can be read must yield the format and the whole
 * frames of their data. The others must be refused with a reason text and a fault code, and those
 * cases are run from a table.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Sound/Audio_Wav.h"
#include "support/AudioFixtures.h"

namespace QS_FILE_ID {

namespace {
// Layout of a chunk: four tag characters, the body length in four bytes with the lowest first,
// then the body. An odd body gets a zero byte after it which the length does not count: three
// bytes are stored as four with length 3.
std::vector<uint8_t> Chunk(const char* tag, const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> out(tag, tag + 4);
    const uint32_t n = static_cast<uint32_t>(body.size());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(n >> (8 * i)));
    out.insert(out.end(), body.begin(), body.end());
    if (n & 1) out.push_back(0);
    return out;
}

// A format chunk body: PCM with the given channels and bits at 8000 Hz.
std::vector<uint8_t> Format(uint16_t channels, uint16_t bits, uint16_t code = 1)
{
    // Bytes in one frame, for example 2 channels x 16 bits / 8 = 4, which gives 32000 bytes a
    // second.
    const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
    const uint32_t rate = 8000, bytes = rate * align;
    // Fields go out lowest byte first. The bytes written as plain 0 are high bytes that stay zero
    // for the small values used here.
    return {static_cast<uint8_t>(code), static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(channels), 0,
            static_cast<uint8_t>(rate), static_cast<uint8_t>(rate >> 8), 0, 0,
            static_cast<uint8_t>(bytes), static_cast<uint8_t>(bytes >> 8), static_cast<uint8_t>(bytes >> 16), 0,
            static_cast<uint8_t>(align), 0, static_cast<uint8_t>(bits), 0};
}

// The outer chunk is built like the inner ones; its body is the WAVE mark followed by the finished
// chunks, padding included.
std::vector<uint8_t> Riff(const std::vector<std::vector<uint8_t>>& chunks)
{
    std::vector<uint8_t> body = {'W', 'A', 'V', 'E'};
    for (const auto& c : chunks) body.insert(body.end(), c.begin(), c.end());
    return Chunk("RIFF", body);
}
}  // namespace

TEST(AudioWav, ReadsPcmPastOtherChunksAndDropsATornFrame)
{
    // An odd-sized chunk before the format (padded to even), 5 data bytes of 16-bit stereo.
    const std::vector<uint8_t> image =
        Riff({Chunk("LIST", {1, 2, 3}), Chunk("fmt ", Format(2, 16)), Chunk("data", {1, 2, 3, 4, 5})});
    WavPcm pcm{};
    WavFault fault{};
    ASSERT_TRUE(Wav_Read(image.data(), static_cast<uint32_t>(image.size()), &pcm, &fault)) << fault.reason;
    EXPECT_EQ(pcm.channels, 2);
    EXPECT_EQ(pcm.bits, 16);
    EXPECT_EQ(pcm.rate, 8000);
    // A frame takes four bytes, so the fifth data byte is a torn frame and is left out of the
    // size.
    EXPECT_EQ(pcm.size, 4u);
    EXPECT_EQ(pcm.samples[0], 1);

    const std::vector<uint8_t> mono8 = audiotest::WavImage({128, 255, 0}, 1, 8, 11025);
    ASSERT_TRUE(Wav_Read(mono8.data(), static_cast<uint32_t>(mono8.size()), &pcm, &fault)) << fault.reason;
    EXPECT_EQ(pcm.size, 3u);
    EXPECT_EQ(pcm.rate, 11025);
}

// Each reason comes with the kind of fault the legacy layer's log numbers.
TEST(AudioWav, BrokenOrUnplayableImagesAreRefusedWithAReasonAndItsKind)
{
    const std::vector<uint8_t> data = Chunk("data", {0, 0, 0, 0});
    std::vector<uint8_t> longData = Riff({Chunk("fmt ", Format(1, 16)), data});
    // The data chunk is the last 12 bytes: tag, length and body of four each. Eight from the end
    // is therefore the lowest length byte, and the claimed length goes from 4 to 255.
    longData[longData.size() - 8] = 0xFF;  // the data chunk claims more bytes than the image holds
    // Each row spoils one thing. The reason is matched as a part of the text, so the wording
    // around it may change, but the code must be equal.
    const struct {
        const char* what;
        std::vector<uint8_t> image;
        const char* reason;
        int32_t code;
    } cases[] = {
        {"too short", {'R', 'I', 'F', 'F'}, "not a RIFF", kWavNotWav},
        {"another container", Chunk("RIFX", {'W', 'A', 'V', 'E'}), "not a RIFF", kWavNotWav},
        {"no format", Riff({data}), "before the format", kWavDamaged},
        {"no data", Riff({Chunk("fmt ", Format(1, 16))}), "no data chunk", kWavDamaged},
        {"nothing at all", Riff({}), "no format chunk", kWavDamaged},
        {"short format", Riff({Chunk("fmt ", {1, 0, 1, 0}), data}), "too short", kWavDamaged},
        {"data past the end", longData, "past the end", kWavDamaged},
        {"24-bit", Riff({Chunk("fmt ", Format(1, 24)), data}), "only PCM", kWavUnsupported},
        {"six channels", Riff({Chunk("fmt ", Format(6, 16)), data}), "only PCM", kWavUnsupported},
        {"compressed format", Riff({Chunk("fmt ", Format(1, 16, 2)), data}), "only PCM", kWavUnsupported},
    };
    for (const auto& c : cases) {
        WavPcm pcm{};
        WavFault fault{};
        EXPECT_FALSE(Wav_Read(c.image.data(), static_cast<uint32_t>(c.image.size()), &pcm, &fault)) << c.what;
        // Stops here on a null reason, since the next line builds a string from it.
        ASSERT_NE(fault.reason, nullptr) << c.what;
        EXPECT_NE(std::string(fault.reason).find(c.reason), std::string::npos) << c.what << ": " << fault.reason;
        EXPECT_EQ(fault.code, c.code) << c.what;
    }
}

}  // namespace QS_FILE_ID
