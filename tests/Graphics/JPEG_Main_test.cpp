/*
 * Builds small JPEG and GIF files in memory, runs them through ReadJPEG and ReadGIF and checks the
 * RGBA pixels, or the null result for bad input. Decode is the common path: it calls either
 * decoder, copies the pixels out and frees the decoder's buffer, so the tests compare plain byte
 * vectors. JPEG colours are mostly compared with a small tolerance because the format is lossy,
 * GIF colours exactly. Damaged files are made by cutting a good file or patching it at known
 * header offsets, and other tests check that headers claiming far more pixels than their data
 * could hold are refused while very compressible real images still decode.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "Base/MemoryManager.h"
#include "Graphics/JPEG_Main.h"
#include "support/ImageFixtures.h"

namespace QS_FILE_ID {

using namespace ImageFixtures;

namespace {
// A decoder's result in a form that outlives its buffer. When ok is false, pixels is empty and the
// sizes mean nothing.
struct Decoded {
    bool ok;
    int width, height;
    Bytes pixels;
};

using Decoder = uint8_t* (*)(const uint8_t*, int, int*, int*);

// Works for both formats because the two decoders share one signature. The buffer they return is
// owned by the caller and is released here.
Decoded Decode(Decoder decoder, const Bytes& data)
{
    Decoded d{};
    uint8_t* p = decoder(data.data(), int(data.size()), &d.width, &d.height);
    d.ok = p != nullptr;
    // Four bytes per pixel. The sides are widened before multiplying so that a large image can't
    // overflow int.
    if (p) d.pixels.assign(p, p + size_t(d.width) * size_t(d.height) * 4);
    QS_FREE(p);
    return d;
}

// Four flat 8 x 8 blocks: red, green, blue, grey (JPEG keeps flat blocks
// within rounding).
JpegParams FourColourJpeg()
{
    JpegParams params;
    params.width = 16;
    params.height = 16;
    const uint8_t colours[4][3] = {{250, 10, 10}, {10, 250, 10}, {10, 10, 250}, {128, 128, 128}};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Picks the block by quadrant: (12, 3) gives 0 * 2 + 1 = 1, green, and (3, 12) gives 1
            // * 2 + 0 = 2, blue.
            const uint8_t* c = colours[(y / 8) * 2 + x / 8];
            params.samples.insert(params.samples.end(), c, c + 3);
        }
    return params;
}

// Call it only after d.ok has been checked, since pixels is empty otherwise. At width 16, pixel
// (12, 3) starts at byte (3 * 16 + 12) * 4 = 240. Colours may be off by 3, but alpha isn't coded
// in the JPEG and must be exactly 0xFF.
void ExpectNear(const Decoded& d, int x, int y, int r, int g, int b, const char* name)
{
    const uint8_t* p = d.pixels.data() + (size_t(y) * size_t(d.width) + size_t(x)) * 4;
    EXPECT_NEAR(p[0], r, 3) << name << " at " << x << "," << y;
    EXPECT_NEAR(p[1], g, 3) << name << " at " << x << "," << y;
    EXPECT_NEAR(p[2], b, 3) << name << " at " << x << "," << y;
    EXPECT_EQ(p[3], 0xFF) << name;
}

// The second row mirrors the first, so index 1 appears at pixels 1 and 4. A GIF colour table has a
// power of two entries, so these three colours take four places in the file; the byte offsets used
// further down count on that.
GifParams SmallGif()
{
    GifParams params;
    params.screenWidth = params.width = 3;
    params.screenHeight = params.height = 2;
    params.globalMap = {{0x10, 0x20, 0x30}, {0xFF, 0, 0}, {0, 0, 0xFF}};
    params.indices = {0, 1, 2, 2, 1, 0};
    return params;
}
}  // namespace

TEST(ReadJPEG, GreyPixelBecomesOpaqueGreyWord)
{
    JpegParams params;
    params.components = 1;
    // One grey block of 8 x 8, which gives 64 samples.
    params.samples.assign(64, 0x80);
    const Decoded d = Decode(ReadJPEG, EncodeJpeg(params));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, 8);
    EXPECT_EQ(d.height, 8);
    uint32_t word;
    // Pixel 27 is (3, 3) in an 8 pixel wide image. Reading it as one little-endian word puts the
    // alpha byte on top.
    std::memcpy(&word, d.pixels.data() + 4 * 27, 4);
    EXPECT_EQ(word, 0xFF808080u);
}

TEST(ReadJPEG, ColoursComeOutRedGreenBlueInEveryEncoding)
{
    JpegParams baseline = FourColourJpeg();
    JpegParams progressive = baseline;
    progressive.progressive = true;
    JpegParams tables = baseline;
    tables.tablesFirst = true;
    // The same picture in three file layouts must give the same colours. The points checked lie
    // well inside each 8 x 8 block, away from its edges.
    const std::pair<const char*, JpegParams> cases[] = {{"baseline", baseline}, {"progressive", progressive}, {"tables first", tables}};
    for (const auto& [name, params] : cases) {
        const Decoded d = Decode(ReadJPEG, EncodeJpeg(params));
        ASSERT_TRUE(d.ok) << name;
        EXPECT_EQ(d.width, 16);
        ExpectNear(d, 3, 3, 250, 10, 10, name);
        ExpectNear(d, 12, 3, 10, 250, 10, name);
        ExpectNear(d, 3, 12, 10, 10, 250, name);
        ExpectNear(d, 12, 12, 128, 128, 128, name);
    }
}

TEST(ReadJPEG, AdobeCmykBecomesRgb)
{
    // Inks stored inverted, as Adobe files do: (255 - c, 255 - m, 255 - y, 255 - k).
    // Cyan 0, magenta 255, yellow 255, black 0 -> red.
    JpegParams params;
    params.components = 4;
    // One 8 x 8 block with four samples per pixel.
    for (int i = 0; i < 64; ++i) params.samples.insert(params.samples.end(), {255, 0, 0, 255});
    const Decoded d = Decode(ReadJPEG, EncodeJpeg(params));
    ASSERT_TRUE(d.ok);
    ExpectNear(d, 4, 4, 255, 0, 0, "cmyk");
}

TEST(ReadJPEG, CorruptOrTruncatedDataGivesNull)
{
    const Bytes good = EncodeJpeg(FourColourJpeg());
    // The undamaged file must decode first, otherwise the nulls below would prove nothing.
    ASSERT_TRUE(Decode(ReadJPEG, good).ok);
    // Gives the offset of the first FF byte followed by the marker. Zero can stand for "not found"
    // because a JPEG has its start marker FF D8 at offset 0.
    auto findMarker = [&](uint8_t marker) {
        for (size_t i = 0; i + 1 < good.size(); ++i)
            if (good[i] == 0xFF && good[i + 1] == marker) return i;
        return size_t(0);
    };
    const size_t sof = findMarker(0xC0);
    ASSERT_NE(sof, 0u);
    Bytes huge = good;  // SOF0: FF C0, length (2), precision, height (2), width (2)
    // Both sides become 65535.
    huge[sof + 5] = huge[sof + 6] = huge[sof + 7] = huge[sof + 8] = 0xFF;
    Bytes zero = good;
    zero[sof + 5] = zero[sof + 6] = 0;
    Bytes badPrecision = good;
    badPrecision[sof + 4] = 3;
    Bytes garbage = good;
    // Overwrites the bytes from the first Huffman marker up to the scan header with a repeatable
    // pattern. The limits are searched in good, which stays unchanged, so they don't move while
    // garbage is being filled.
    for (size_t i = findMarker(0xC4); i < findMarker(0xDA); ++i) garbage[i] = uint8_t(i * 37);
    struct Case {
        const char* name;
        Bytes data;
    } cases[] = {
        {"empty", {}},
        {"not a JPEG", Bytes{'G', 'I', 'F', '8', '9', 'a'}},
        {"start marker only", Bytes{0xFF, 0xD8}},
        {"truncated in tables", Bytes(good.begin(), good.begin() + 40)},
        {"truncated after frame header", Bytes(good.begin(), good.begin() + long(sof) + 12)},
        {"truncated in scan", Bytes(good.begin(), good.begin() + long(good.size()) * 3 / 4)},
        {"huge dimensions", huge},
        {"zero height", zero},
        {"bad precision", badPrecision},
        {"garbage huffman tables", garbage},
    };
    for (const Case& c : cases) {
        int w = -5, h = -5;
        uint8_t* p = ReadJPEG(c.data.data(), int(c.data.size()), &w, &h);
        EXPECT_EQ(p, nullptr) << c.name;
        // Matters only when a bad file decodes after all: the test then fails without leaking the
        // image.
        QS_FREE(p);
    }
}

namespace {
// Appends one JPEG segment. The big-endian length counts its own two bytes but not the marker, so
// a payload of 65 bytes is written as 67. A payload must stay within 65533 bytes to fit.
void Segment(Bytes& out, uint8_t marker, const Bytes& payload)
{
    const size_t length = payload.size() + 2;
    out.insert(out.end(), {0xFF, marker, uint8_t(length >> 8), uint8_t(length)});
    out.insert(out.end(), payload.begin(), payload.end());
}

// A progressive colour image of width x height whose scans hold no data: the
// decoder would fill every block of every scan with zeros.
Bytes EmptyProgressiveJpeg(int width, int height, int scans)
{
    Bytes out = {0xFF, 0xD8};
    // One byte for the table number, then 64 entries of 1.
    Bytes quantisation(65, 1);
    quantisation[0] = 0;  // table 0, 8-bit entries
    Segment(out, 0xDB, quantisation);
    // A progressive frame header of 8 bits per sample, height before width, then three components
    // that each use 1 x 1 sampling and quantisation table 0.
    Segment(out, 0xC2, {8, uint8_t(height >> 8), uint8_t(height), uint8_t(width >> 8), uint8_t(width), 3, 1, 0x11, 0,
                        2, 0x11, 0, 3, 0x11, 0});
    // Has 17 places so that the index equals the code length. Place 0 is unused, and only the 16
    // counts after it go into the file.
    Bytes oneCode(17, 0);
    oneCode[1] = 1;  // one code of one bit, for symbol 0
    Bytes dc = {0x00};
    dc.insert(dc.end(), oneCode.begin() + 1, oneCode.end());
    dc.push_back(0);
    Bytes ac = dc;
    // The upper half of this byte selects the table class: 0 for DC, 1 for AC. The rest of the two
    // tables is the same.
    ac[0] = 0x10;
    Segment(out, 0xC4, dc);
    Segment(out, 0xC4, ac);
    // The first scan covers the DC coefficient of the three components together. The AC scans
    // below must name one component each, as progressive JPEG requires.
    Segment(out, 0xDA, {3, 1, 0, 2, 0, 3, 0, 0, 0, 0});
    // Component numbers run 1, 2, 3, 1 and so on, over coefficients 1 to 63. Each scan adds just
    // 10 bytes to the file yet asks for a pass over a whole component.
    for (int i = 0; i < scans; ++i) Segment(out, 0xDA, {1, uint8_t(1 + i % 3), 0, 1, 63, 0});
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}
}  // namespace

TEST(ReadJPEG, ImagesLargerThanTheirDataCouldHoldAreRefusedAndFlatOnesDecode)
{
    // A few hundred bytes declaring 64M pixels in 50 scans: minutes of work for nothing.
    EXPECT_FALSE(Decode(ReadJPEG, EmptyProgressiveJpeg(16384, 4096, 50)).ok);
    // A small image, but so many empty scans that they outweigh the file.
    EXPECT_FALSE(Decode(ReadJPEG, EmptyProgressiveJpeg(1024, 1024, 400)).ok);
    // The same form within what a file of its size may ask for decodes (to grey).
    const Decoded small = Decode(ReadJPEG, EmptyProgressiveJpeg(64, 64, 20));
    // This file is 350 bytes long: 150 for the fixed parts and 20 scans of 10 bytes. It shows that
    // empty scans alone are no reason to refuse an image.
    EXPECT_TRUE(small.ok);
    EXPECT_EQ(small.width, 64);

    // A flat colour compresses best of all real images, progressive or not.
    for (bool progressive : {false, true}) {
        JpegParams flat;
        flat.width = flat.height = 1024;
        flat.components = 1;
        flat.progressive = progressive;
        flat.samples.assign(size_t(1024) * 1024, 90);
        const Decoded d = Decode(ReadJPEG, EncodeJpeg(flat));
        ASSERT_TRUE(d.ok) << "progressive " << progressive;
        // A point near the far corner shows that decoding ran to the end of the image.
        ExpectNear(d, 1000, 1000, 90, 90, 90, progressive ? "progressive" : "baseline");
    }
}

TEST(ReadGIF, ImagesLargerThanTheirDataCouldHoldAreRefusedAndFlatOnesDecode)
{
    // A file of some dozen bytes claiming a large screen, or a large image.
    const Bytes small = EncodeGif(SmallGif());
    for (const bool image : {false, true}) {
        Bytes b = small;
        // The image size follows the 13 bytes of header and screen, 4 map entries of 3 bytes, and
        // 5 bytes of separator, left and top: offset 30. The screen size follows the 6-byte
        // signature. This holds only while SmallGif has no control block before the image.
        const size_t at = image ? 13 + 3 * 4 + 5 : 6;  // the image descriptor's size, or the screen's
        // GIF numbers are little-endian: 00 06 is 0x0600 = 1536 and 77 0A is 0x0A77 = 2679.
        b[at] = 0x00, b[at + 1] = 0x06, b[at + 2] = 0x77, b[at + 3] = 0x0A;  // 1536 x 2679
        EXPECT_FALSE(Decode(ReadGIF, b).ok) << (image ? "image" : "screen");
    }
    // A flat image, the best the compression does, stays within the bound.
    GifParams flat = SmallGif();
    flat.width = flat.screenWidth = flat.height = flat.screenHeight = 1024;
    flat.indices.assign(size_t(1024) * 1024, 1);
    const Decoded d = Decode(ReadGIF, EncodeGif(flat));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, 1024);
}

TEST(ReadGIF, ColoursComeOutRedGreenBlue)
{
    const Decoded d = Decode(ReadGIF, EncodeGif(SmallGif()));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, 3);
    EXPECT_EQ(d.height, 2);
    EXPECT_EQ(Bytes(d.pixels.begin(), d.pixels.begin() + 12),
              (Bytes{0x10, 0x20, 0x30, 0xFF, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0xFF}));
}

TEST(ReadGIF, GraphicsControlBlockSetsTransparentIndexOnlyWithFlag)
{
    GifParams params = SmallGif();
    // Bit 0 says that the transparent index counts. The second half clears it but leaves the index
    // at 1, and then no pixel may be transparent.
    params.controlFlags = 1;
    params.transparentIndex = 1;
    const Decoded withFlag = Decode(ReadGIF, EncodeGif(params));
    ASSERT_TRUE(withFlag.ok);
    EXPECT_EQ(withFlag.pixels[3], 0xFF);
    EXPECT_EQ(withFlag.pixels[7], 0x00);   // index 1
    EXPECT_EQ(withFlag.pixels[4], 0xFF);   // colour kept under alpha 0
    // Byte 19 is the alpha of pixel 4, as 4 * 4 + 3 = 19.
    EXPECT_EQ(withFlag.pixels[19], 0x00);  // index 1 again

    params.controlFlags = 0;
    const Decoded withoutFlag = Decode(ReadGIF, EncodeGif(params));
    ASSERT_TRUE(withoutFlag.ok);
    for (size_t i = 3; i < withoutFlag.pixels.size(); i += 4) EXPECT_EQ(withoutFlag.pixels[i], 0xFF);
}

TEST(ReadGIF, SmallerImageSitsOnTransparentScreenWithItsLocalMap)
{
    GifParams params;
    params.screenWidth = 4;
    params.screenHeight = 3;
    // The 2 x 2 image covers columns 2 to 3 and rows 1 to 2 of the 4 x 3 screen. Points outside
    // must be four zero bytes, which differs from an opaque black pixel.
    params.left = 2;
    params.top = 1;
    params.width = 2;
    params.height = 2;
    params.localMap = {{1, 2, 3}, {4, 5, 6}};
    params.indices = {0, 1, 1, 0};
    params.extraFrames = 2;  // later frames are not read
    const Decoded d = Decode(ReadGIF, EncodeGif(params));
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.width, 4);
    ASSERT_EQ(d.height, 3);
    auto at = [&](int x, int y) { return Bytes(d.pixels.begin() + (y * 4 + x) * 4, d.pixels.begin() + (y * 4 + x) * 4 + 4); };
    EXPECT_EQ(at(0, 0), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(at(1, 2), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(at(2, 1), (Bytes{1, 2, 3, 0xFF}));
    EXPECT_EQ(at(3, 1), (Bytes{4, 5, 6, 0xFF}));
    EXPECT_EQ(at(2, 2), (Bytes{4, 5, 6, 0xFF}));
}

TEST(ReadGIF, InterlacedRowsLandInPlace)
{
    GifParams params;
    params.screenWidth = params.width = 1;
    // Eleven rows give each of the four interlace passes something to do: rows 0 and 8, then 4,
    // then 2, 6 and 10, then the odd ones. Red is ten times the row number, so a misplaced row
    // shows.
    params.screenHeight = params.height = 11;
    params.globalMap.clear();
    for (int i = 0; i < 11; ++i) {
        params.globalMap.push_back({uint8_t(i * 10), 0, 0});
        params.indices.push_back(uint8_t(i));
    }
    params.interlaced = true;
    const Decoded d = Decode(ReadGIF, EncodeGif(params));
    ASSERT_TRUE(d.ok);
    for (int y = 0; y < 11; ++y) EXPECT_EQ(d.pixels[size_t(y) * 4], y * 10) << "row " << y;
}

TEST(ReadGIF, CorruptOrTruncatedDataGivesNull)
{
    GifParams big = SmallGif();
    big.width = big.screenWidth = 40;
    big.height = big.screenHeight = 40;
    big.indices.assign(1600, 1);
    // The step is 3, so i % 3 is 0 here: each third pixel gets index 0 and the others keep 1.
    for (size_t i = 0; i < big.indices.size(); i += 3) big.indices[i] = uint8_t(i % 3);
    const Bytes good = EncodeGif(big);
    ASSERT_TRUE(Decode(ReadGIF, good).ok);
    Bytes hugeScreen = good;
    hugeScreen[6] = hugeScreen[7] = hugeScreen[8] = hugeScreen[9] = 0xFF;
    GifParams noMap = SmallGif();
    noMap.globalMap.clear();
    // A 40 x 40 image on a screen of 919 x 16384, far larger than anything it shows.
    Bytes vastScreen = good;
    vastScreen[6] = 0x97, vastScreen[7] = 0x03, vastScreen[8] = 0x00, vastScreen[9] = 0x40;
    // These 25 bytes end just before the image descriptor. With the trailer added, the file is
    // well formed but holds no image.
    Bytes trailerOnly(good.begin(), good.begin() + 13 + 3 * 4);  // header, screen, global map of 4
    trailerOnly.push_back(0x3B);
    // The cuts follow the layout of good: byte 16 is 3 bytes into the colour map, and byte 30 is
    // inside the image descriptor, just before the image size.
    struct Case {
        const char* name;
        Bytes data;
    } cases[] = {
        {"empty", {}},
        {"bad signature", Bytes{'G', 'I', 'F', '0', '0', '0', 1, 0, 1, 0, 0, 0, 0}},
        {"header only", Bytes(good.begin(), good.begin() + 6)},
        {"truncated in colour map", Bytes(good.begin(), good.begin() + 16)},
        {"truncated in image descriptor", Bytes(good.begin(), good.begin() + 30)},
        {"truncated in image data", Bytes(good.begin(), good.begin() + long(good.size()) / 2)},
        {"huge screen", hugeScreen},
        {"screen far larger than its image", vastScreen},
        {"no colour map", EncodeGif(noMap)},
        {"no image", trailerOnly},
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        uint8_t* p = ReadGIF(c.data.data(), int(c.data.size()), &w, &h);
        EXPECT_EQ(p, nullptr) << c.name;
        QS_FREE(p);
    }
    // A screen within what the file can hold may be larger than its image;
    // one of 2048 x 2048 is more than a file of some hundred bytes backs.
    Bytes largeScreen = good;
    // 00 01 is 256 on both sides. Changing only the high bytes to 08 below makes it 2048, with the
    // image itself left as it was.
    largeScreen[6] = 0x00, largeScreen[7] = 0x01, largeScreen[8] = 0x00, largeScreen[9] = 0x01;
    const Decoded d = Decode(ReadGIF, largeScreen);
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(d.width, 256);
    largeScreen[7] = largeScreen[9] = 0x08;
    EXPECT_FALSE(Decode(ReadGIF, largeScreen).ok);
}

}  // namespace QS_FILE_ID
