/*
 * Checks the PNG reader and writer against each other and against files made in memory with chosen
 * colour types, sizes and faults. The reader keeps the decoded pixels itself until ReadPNG_Free,
 * so Decode copies them out before freeing, and the tests compare the copies. Header faults are
 * made by patching the first chunk and then recomputing its checksum, so that the value and not
 * the checksum causes the refusal. ReadPNG_GetSize is run beside the full decode in several tests
 * because the two must agree on sizes and on what they refuse. Some tests set globals such as the
 * texture scale or the save prefix, and these must be set before the call they affect.
 */
#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "IO/LoadSave.h"
#include "Graphics/ReadPNG.h"
#include "Graphics/WritePNG.h"
#include "support/ImageFixtures.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

using namespace ImageFixtures;

namespace {
// Holds its own copy of the pixels, so two results can be kept side by side although the reader
// keeps just one image.
struct Decoded {
    bool ok;
    int width, height;
    Bytes pixels;
};

// The copy has to come before ReadPNG_Free, because p points into memory the reader owns. The free
// also runs after a failed decode.
Decoded Decode(const Bytes& png, bool scaled = false)
{
    Decoded d{};
    const uint8_t* p = ReadPNG_GetPixels(png.data(), int(png.size()), &d.width, &d.height, scaled);
    d.ok = p != nullptr;
    if (p) d.pixels.assign(p, p + size_t(d.width) * size_t(d.height) * 4);
    ReadPNG_Free();
    return d;
}

// Gives neighbouring pixels different values in each channel, alpha included, so swapped channels
// or shifted rows show. Values wrap at 256: at x = 40 red is 280 - 256 = 24.
Bytes Gradient(int width, int height)
{
    Bytes rgba;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rgba.insert(rgba.end(), {uint8_t(x * 7), uint8_t(y * 13), uint8_t(x + y), uint8_t(255 - x)});
    return rgba;
}

using PngTest = ::testing::Test;
}  // namespace

TEST_F(PngTest, WrittenFileReadsBackEqual)
{
    const TempFolder dir;
    // Joining with an empty name leaves a separator at the end, which is needed because file names
    // are simply appended to this string.
    const std::string folder = dir / "";
    Runner_SetSavePrefix(folder.c_str());
    const Bytes rgba = Gradient(7, 5);
    // The test doesn't make sub/dir, so success also shows that the writer creates missing
    // folders.
    ASSERT_TRUE(write_png_file("sub/dir/out.png", rgba.data(), 7, 5));

    std::ifstream f(folder + "sub/dir/out.png", std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const Decoded d = Decode(file);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, 7);
    EXPECT_EQ(d.height, 5);
    // PNG is lossless, so the bytes must match exactly, with colours kept even where alpha is low.
    EXPECT_EQ(d.pixels, rgba);
    int w = 0, h = 0;
    EXPECT_TRUE(ReadPNG_GetSize(file.data(), int(file.size()), &w, &h, false));
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 5);
}

// One refusal per line: no pixels, no width, a path outside the save area, and no file name.
TEST_F(PngTest, WriterRefusesWhatItCannotWrite)
{
    const TempFolder dir;
    Runner_SetSavePrefix((dir / "").c_str());
    const uint8_t pixel[4] = {};
    EXPECT_FALSE(write_png_file("x.png", nullptr, 1, 1));
    EXPECT_FALSE(write_png_file("x.png", pixel, 0, 1));
    EXPECT_FALSE(write_png_file("/outside/the/save/area.png", pixel, 1, 1));
    EXPECT_FALSE(write_png_file(nullptr, pixel, 1, 1));
}

// Every colour type and depth arrives as 8-bit RGBA.
TEST_F(PngTest, EveryColourTypeBecomesRgba8)
{
    struct Case {
        const char* name;
        PngParams params;
        Bytes expected;
    };
    // The fields are width, height, colour type, bit depth, interlaced, palette, palette alpha and
    // packed rows.
    PngParams grey8{2, 1, PNG_COLOR_TYPE_GRAY, 8, false, {}, {}, {0x80, 0x10}};
    PngParams grey1{3, 1, PNG_COLOR_TYPE_GRAY, 1, false, {}, {}, {0xA0}};  // 1 0 1
    PngParams greyAlpha{1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {}, {}, {0x40, 0x7F}};
    // 16-bit samples are big-endian and come out as their high byte: 0x1234 becomes 0x12.
    PngParams rgb16{1, 1, PNG_COLOR_TYPE_RGB, 16, false, {}, {}, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}};
    PngParams rgba16{1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, false, {}, {}, {1, 0, 2, 0, 3, 0, 4, 0}};
    PngParams palette{2, 1, PNG_COLOR_TYPE_PALETTE, 8, false, {{0x10, 0x20, 0x30}, {1, 2, 3}}, {}, {0, 1}};
    PngParams paletteTrns = palette;
    paletteTrns.paletteAlpha = {0x00, 0x80};
    // Two 4-bit indices share a byte with the high half first. 0x10 is therefore index 1, then
    // index 0, and the second palette colour comes out first.
    PngParams palette4{2, 1, PNG_COLOR_TYPE_PALETTE, 4, false, {{9, 8, 7}, {6, 5, 4}}, {}, {0x10}};
    const Case cases[] = {
        {"grey 8", grey8, {0x80, 0x80, 0x80, 0xFF, 0x10, 0x10, 0x10, 0xFF}},
        {"grey 1", grey1, {255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255}},
        {"grey alpha", greyAlpha, {0x40, 0x40, 0x40, 0x7F}},
        {"rgb 16", rgb16, {0x12, 0x56, 0x9A, 0xFF}},
        {"rgba 16", rgba16, {1, 2, 3, 4}},
        {"palette", palette, {0x10, 0x20, 0x30, 0xFF, 1, 2, 3, 0xFF}},
        {"palette tRNS", paletteTrns, {0x10, 0x20, 0x30, 0x00, 1, 2, 3, 0x80}},
        {"palette 4 bit", palette4, {6, 5, 4, 0xFF, 9, 8, 7, 0xFF}},
    };
    for (const Case& c : cases) {
        const Decoded d = Decode(EncodePng(c.params));
        ASSERT_TRUE(d.ok) << c.name;
        EXPECT_EQ(d.width, c.params.width) << c.name;
        EXPECT_EQ(d.pixels, c.expected) << c.name;
    }
}

TEST_F(PngTest, InterlacedImageDecodes)
{
    PngParams params;
    // Interlacing works in tiles of 8 x 8. Sides of 9 and 10 leave partial tiles at the right and
    // bottom, where row sizes per pass are easy to get wrong.
    params.width = 9;
    params.height = 10;
    params.interlaced = true;
    params.rows = Gradient(9, 10);
    const Decoded d = Decode(EncodePng(params));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.pixels, params.rows);
}

TEST_F(PngTest, TextureScaleHalvesWhileBothSidesAllowIt)
{
    struct Case {
        int scale, width, height, outWidth, outHeight;
    } cases[] = {{4, 100, 60, 25, 15}, {2, 1, 40, 1, 40}, {4, 3, 40, 1, 20}, {8, 5, 5, 1, 1}, {1, 6, 6, 6, 6}};
    for (const Case& c : cases) {
        TextureGlobalScale = c.scale;
        const Bytes png = EncodeRgbaPng(c.width, c.height, Gradient(c.width, c.height));
        const Decoded scaled = Decode(png, true);
        ASSERT_TRUE(scaled.ok);
        EXPECT_EQ(scaled.width, c.outWidth) << c.scale << " " << c.width << "x" << c.height;
        EXPECT_EQ(scaled.height, c.outHeight);
        int w = 0, h = 0;
        ASSERT_TRUE(ReadPNG_GetSize(png.data(), int(png.size()), &w, &h, true));
        EXPECT_EQ(w, c.outWidth) << "header size must match the pixels";
        EXPECT_EQ(h, c.outHeight);
        // Without the scaled argument the global scale must have no effect.
        const Decoded unscaled = Decode(png, false);
        EXPECT_EQ(unscaled.width, c.width);
    }
}

TEST_F(PngTest, BoxFilterAveragesTwoByTwoRoundingDown)
{
    // 4 x 2: the left block averages to 2.5 -> 2 in every byte; the right block
    // holds 200, 201, 202, 203 -> 201.
    const Bytes rgba = {
        1, 1, 1, 1, 2, 2, 2, 2, 200, 200, 200, 200, 201, 201, 201, 201,
        3, 3, 3, 3, 4, 4, 4, 4, 202, 202, 202, 202, 203, 203, 203, 203,
    };
    TextureGlobalScale = 2;
    // Scale 2 halves once, so 4 x 2 becomes 2 x 1 and each output pixel is the mean of one 2 x 2
    // block.
    const Decoded d = Decode(EncodeRgbaPng(4, 2, rgba), true);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, 2);
    EXPECT_EQ(d.height, 1);
    EXPECT_EQ(d.pixels, (Bytes{2, 2, 2, 2, 201, 201, 201, 201}));
}

TEST_F(PngTest, EachDecodeReturnsItsOwnImage)
{
    const Bytes first = EncodeRgbaPng(1, 1, {1, 2, 3, 4});
    const Bytes second = EncodeRgbaPng(2, 1, {5, 6, 7, 8, 9, 10, 11, 12});
    int w = 0, h = 0;
    const uint8_t* p = ReadPNG_GetPixels(first.data(), int(first.size()), &w, &h, false);
    ASSERT_TRUE(p);
    // A size query in between leaves the kept pixels alone.
    ASSERT_TRUE(ReadPNG_GetSize(second.data(), int(second.size()), &w, &h, false));
    // The size query has overwritten w and h, so the length of the first image is written out as 4
    // bytes. The check must come before the next decode, after which p may no longer be valid.
    EXPECT_EQ(Bytes(p, p + 4), (Bytes{1, 2, 3, 4}));
    // A caller that forgot to free does not get the old image again.
    p = ReadPNG_GetPixels(second.data(), int(second.size()), &w, &h, false);
    ASSERT_TRUE(p);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(Bytes(p, p + 8), (Bytes{5, 6, 7, 8, 9, 10, 11, 12}));
}

TEST_F(PngTest, CorruptFilesGiveAnError)
{
    const Bytes good = EncodeRgbaPng(16, 16, Gradient(16, 16));
    ASSERT_TRUE(Decode(good).ok);
    const size_t ihdr = 8;  // the IHDR chunk's length field
    // A chunk is a 4-byte length, a 4-byte type and then its data, so the fields start at ihdr +
    // 8: width at field 0, height at field 4.
    auto withIhdr = [&](size_t field, uint32_t value) {
        Bytes b = good;
        PutBE32(b, ihdr + 8 + field, value);
        FixPngChunkCrc(b, ihdr);
        return b;
    };
    Bytes badCrc = good;
    // Changes the width but leaves the old checksum, unlike the other header cases.
    badCrc[ihdr + 8] ^= 1;
    Bytes badSignature = good;
    badSignature[1] = 'Q';
    Bytes badDepth = good;
    // The bit depth follows width and height, 8 bytes into the data. 7 is not a depth PNG allows.
    badDepth[ihdr + 16] = 7;
    FixPngChunkCrc(badDepth, ihdr);
    // The cut at 33 is exactly the end of the first chunk: 8 bytes of signature, 8 of length and
    // type, 13 of data and 4 of checksum.
    struct Case {
        const char* name;
        Bytes file;
    } cases[] = {
        {"empty", {}},
        {"signature only", Bytes(good.begin(), good.begin() + 8)},
        {"truncated in IHDR", Bytes(good.begin(), good.begin() + 20)},
        {"truncated after IHDR", Bytes(good.begin(), good.begin() + 33)},
        {"truncated in IDAT", Bytes(good.begin(), good.begin() + good.size() / 2)},
        {"bad signature", badSignature},
        {"bad IHDR CRC", badCrc},
        {"bad bit depth", badDepth},
        {"huge width", withIhdr(0, 1000000)},
        {"huge both", withIhdr(0, 0x7FFFFFFF)},
        {"too many pixels", [&] { Bytes b = withIhdr(0, 16000); PutBE32(b, ihdr + 12, 16000); FixPngChunkCrc(b, ihdr); return b; }()},
        {"zero height", withIhdr(4, 0)},
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        EXPECT_EQ(ReadPNG_GetPixels(c.file.data(), int(c.file.size()), &w, &h, false), nullptr) << c.name;
        // The sizes start at 0, so -1 proves that the reader writes them on failure.
        EXPECT_EQ(w, -1) << c.name;
        EXPECT_EQ(h, -1) << c.name;
        ReadPNG_Free();
    }
    // These numbers are positions in cases: huge width, too many pixels and zero height. Adding a
    // case before them shifts them.
    for (int i : {8, 10, 11}) {  // the header-only read catches header faults too
        const Bytes& file = cases[i].file;
        int w = 0, h = 0;
        EXPECT_FALSE(ReadPNG_GetSize(file.data(), int(file.size()), &w, &h, false)) << cases[i].name;
        EXPECT_EQ(w, -1);
    }
}

TEST_F(PngTest, NonPngLogsBothMessages)
{
    const Bytes junk = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
    ::testing::internal::CaptureStdout();
    int w = 0, h = 0;
    EXPECT_EQ(ReadPNG_GetPixels(junk.data(), int(junk.size()), &w, &h, false), nullptr);
    // Pushes out what the C library still buffers, so that the captured text is complete.
    std::fflush(stdout);
    const std::string out = ::testing::internal::GetCapturedStdout();
    // The two texts exactly as they are: no line breaks of their own.
    EXPECT_EQ(out, "Not a PNG\nReadPNG :: a PNG error occured\n");
}

// A file that takes no bytes (a link to /dev/full) fails while the pixel rows
// are written. A link in the save area never leads out of it, so the file is
// one the user chose (on the allowed list).
TEST_F(PngTest, WriterFailingOnTheRowsLogsThatStageExactly)
{
    const TempFolder dir;
    const std::string folder = dir / "";
    std::filesystem::create_symlink("/dev/full", folder + "full.png");
    // The same full path must be given here and to write_png_file.
    FileWhitelist_Add(&FileWhitelist_Write, (folder + "full.png").c_str(), 0);
    // 128 x 128 pixels of noise make 65536 bytes that stay about that large when compressed.
    // Output therefore reaches the full device during the rows, not just when the file is
    // finished.
    Bytes noise(size_t(128) * 128 * 4);
    uint32_t seed = 12345;
    // Takes the top byte of each generator step, because the low bits of such a generator repeat
    // quickly. The fixed seed makes each run the same.
    for (uint8_t& b : noise) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 24);  // does not compress
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(write_png_file((folder + "full.png").c_str(), noise.data(), 128, 128));
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "[write_png_file] Error during writing bytes\nError! could not save '" + folder +
                  "full.png': the image could not be encoded or written\n");
    // The list is global, so the entry is removed before other tests run.
    FileWhitelist_Free(&FileWhitelist_Write);
}

TEST_F(PngTest, ImagesLargerThanTheirDataCouldHoldAreRefusedAndFlatOnesDecode)
{
    // A small file whose header claims rows no compressed data of its size
    // expands to: refused by the header read, before any row is decoded.
    const Bytes small = EncodeRgbaPng(4, 4, Gradient(4, 4));
    const size_t ihdr = 8;
    struct Claim {
        uint32_t width, height;
    } claims[] = {{1536, 2679}, {16384, 4096}, {4096, 4096}};
    for (const Claim& c : claims) {
        Bytes b = small;
        // Both sides are patched before the checksum is recomputed once over the finished header.
        PutBE32(b, ihdr + 8, c.width);
        PutBE32(b, ihdr + 12, c.height);
        FixPngChunkCrc(b, ihdr);
        int w = 0, h = 0;
        EXPECT_FALSE(ReadPNG_GetSize(b.data(), int(b.size()), &w, &h, false)) << c.width << " x " << c.height;
        EXPECT_FALSE(Decode(b).ok) << c.width << " x " << c.height;
    }
    // Flat images, the best any compression does, stay within the bound.
    PngParams bits;
    // At one bit per pixel a row of 4096 takes 512 bytes. This covers many pixels with little
    // data, while the 2048 x 2048 RGBA image covers many bytes per pixel.
    bits.width = bits.height = 4096;
    bits.colourType = PNG_COLOR_TYPE_GRAY;
    bits.bitDepth = 1;
    bits.rows.assign(size_t(4096) * 512, 0);
    PngParams rgba;
    rgba.width = rgba.height = 2048;
    rgba.rows.assign(size_t(2048) * 2048 * 4, 0x80);
    for (const PngParams& flat : {bits, rgba}) {
        const Decoded d = Decode(EncodePng(flat));
        ASSERT_TRUE(d.ok) << flat.width;
        EXPECT_EQ(d.width, flat.width);
    }
}

}  // namespace QS_FILE_ID
