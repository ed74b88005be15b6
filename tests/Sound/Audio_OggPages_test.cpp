// Ogg page layouts checked before the decoder sees them: every layout the
// decoder handles opens, decodes and seeks; the others are refused with why.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sound/Audio_OggChannel.h"
#include "Sound/Audio_OggPages.h"
#include "Sound/Audio_Sound.h"
#include "support/AudioFixtures.h"

namespace QS_FILE_ID {

namespace {
using Bytes = std::vector<uint8_t>;
using audiotest::OggJoin;
using audiotest::OggPageWith;

// Opens the image as an in-memory sound, decodes a few blocks and seeks as a
// channel does; empty when it opened, else the reason it gave. The decoder
// finds no place to seek to past bytes that are no page, but decodes on.
std::string OpenDecodeAndSeek(const Bytes& image, bool seeks)
{
    AudioSound sound;
    sound.compressed = true;
    sound.oggData = image.data();
    sound.oggLength = static_cast<uint32_t>(image.size());
    OggWorker worker;
    SOggChannel channel;
    if (!channel.Init(0, -1)) return "no channel";
    channel.sound = &sound;
    if (!channel.OpenStream(&worker)) return worker.errorText;
    const int32_t bytes = channel.BlockFrames() * channel.channels * 2;
    for (int i = 0; i < 4; ++i) {
        EXPECT_GT(channel.Decode(&worker, channel.pcmBlock, bytes, true), 0) << i;
        const int sought = ov_time_seek(&channel.file, 5 + 40 * i);
        if (seeks) {
            EXPECT_EQ(sought, 0) << i;
        }
    }
    EXPECT_FALSE(worker.errorPending) << worker.errorText;
    return "";
}
}  // namespace

TEST(OggPages, LayoutsTheDecoderSeeksSafelyOpenAndOthersAreRefusedWithWhy)
{
    const auto shape = audiotest::OggWithAForeignPageInside();
    if (!shape) GTEST_SKIP() << "oggenc is not installed";
    std::vector<int16_t> samples(2400, 0);
    const auto tone = audiotest::EncodeOgg(samples, 2, 8000);
    ASSERT_TRUE(tone);
    // The tone's first page, its header page and its one audio page (the last).
    const std::vector<Bytes> p = audiotest::OggPages(*tone);
    ASSERT_EQ(p.size(), 3u);
    ASSERT_EQ(p[2][5], 4) << "the audio page ends the stream";
    std::vector<Bytes> q;  // the same stream under another serial number
    for (const Bytes& page : p) q.push_back(OggPageWith(page, {.serial = 7}));
    // Half a second of noise makes audio packets of several lacing values:
    // one that begins a page is cut across two, as a muxer whose pages are
    // small cuts it, so that the first part ends no packet.
    std::vector<int16_t> noise(2 * 22050);
    uint32_t bits = 1;
    for (int16_t& v : noise) v = static_cast<int16_t>((bits = bits * 1103515245u + 12345u) >> 16);
    const auto noisy = audiotest::EncodeOgg(noise, 2, 44100);
    ASSERT_TRUE(noisy);
    const std::vector<Bytes> n = audiotest::OggPages(*noisy);
    std::vector<Bytes> cut = {n[0], n[1]};
    uint32_t added = 0;
    for (size_t i = 2; i < n.size(); ++i) {
        if (!added && n[i][27] == 255 && !(n[i][5] & 1)) {
            for (const Bytes& page : audiotest::OggSplitPage(n[i], 1)) cut.push_back(page);
            added = 1;
        } else {
            cut.push_back(OggPageWith(n[i], {.number = static_cast<uint32_t>(i + added)}));
        }
    }
    ASSERT_EQ(added, 1u) << "no audio page begins with a packet of several lacing values";
    const Bytes junk(300, 'x');
    const Bytes audioGoesOn = OggPageWith(p[2], {.flags = 0});
    const struct {
        const char* name;
        Bytes image;
        const char* refusal;  // null: opens
        bool seeks = true;
    } cases[] = {
        {"as encoded", *tone, nullptr},
        {"bytes that are no page between pages", OggJoin({p[0], junk, p[1], junk, p[2], junk}), nullptr, false},
        {"a packet over two pages, the first ending none", OggJoin(cut), nullptr},
        {"a chain of two links", OggJoin({p[0], p[1], p[2], q[0], q[1], q[2]}), nullptr},
        {"a link cut short before the next", OggJoin({p[0], p[1], q[0], q[1], q[2]}), nullptr},
        {"the layout the decoder misread", *shape, "a page of another stream lies within a stream"},
        {"another stream's page inside",
         OggJoin({p[0], p[1], OggPageWith(p[1], {.serial = 7, .number = 1}), p[2]}),
         "a page of another stream lies within a stream"},
        {"two streams in one link", OggJoin({p[0], q[0], p[1], q[1], p[2], q[2]}), "two streams share a link"},
        {"a page after the last", OggJoin({p[0], p[1], p[2], OggPageWith(p[2], {.number = 3})}),
         "a page follows its stream's last page"},
        {"a page number again", OggJoin({p[0], p[1], audioGoesOn, p[2]}), "page numbers do not go up"},
        {"an audio page without a granule position",
         OggJoin({p[0], p[1], OggPageWith(p[2], {.flags = 0, .granule = -1}), OggPageWith(p[2], {.number = 3})}),
         "an audio page has no granule position"},
        {"a granule position going back",
         OggJoin({p[0], p[1], audioGoesOn, OggPageWith(p[2], {.granule = 600, .number = 3})}),
         "granule positions go back"},
        {"no first page", OggJoin({p[1], p[2]}), "the data does not begin with a stream's first page"},
        {"text", Bytes{'n', 'o', 't', ' ', 'o', 'g', 'g'}, "the data holds no Ogg page"},
        {"a cut first page", Bytes(tone->begin(), tone->begin() + 40), "the data holds no Ogg page"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string opened = OpenDecodeAndSeek(c.image, c.seeks);
        if (!c.refusal) {
            EXPECT_EQ(opened, "");
        } else {
            EXPECT_NE(opened.find(std::string("refused: ") + c.refusal), std::string::npos) << opened;
        }
    }
}

}  // namespace QS_FILE_ID
