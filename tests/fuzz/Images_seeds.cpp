// Writes the seed corpus of the image fuzz target: one small valid image of
// each kind the decoders take, made by the libraries' own encoders.
#include <string>
#include <vector>

#include <png.h>

#include "TextSeeds.h"
#include "support/ImageFixtures.h"
#include "FuzzEntry.h"

using namespace ImageFixtures;

namespace {
// Gives the same bytes on every run, so the corpus is reproducible. The cast wraps each sum at
// 256: for i = 9 it is 261 + 1 = 262, stored as 6.
Bytes Pattern(size_t count)
{
    Bytes b(count);
    for (size_t i = 0; i < count; ++i) b[i] = uint8_t(i * 29 + (i >> 3));
    return b;
}
}  // namespace

static int WriteSeeds(const std::string& folder)
{
    PngParams rgba{6, 5, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, {}, {}, Pattern(6 * 5 * 4)};
    PngParams palette{5, 3, PNG_COLOR_TYPE_PALETTE, 4, false, {{1, 2, 3}, {200, 100, 50}, {9, 9, 9}}, {0, 128}, Pattern(3 * 3)};
    // At 4 bits a pixel, a row of 5 pixels takes 3 bytes. The mask leaves 0 or 1 in each half
    // byte, so no index falls outside the three colours: 0x1D becomes 0x11.
    for (auto& v : palette.rows) v &= 0x11;
    // Nine 1-bit pixels spill into a second byte, so the two rows take 4 bytes.
    PngParams grey1{9, 2, PNG_COLOR_TYPE_GRAY, 1, false, {}, {}, Pattern(2 * 2)};
    PngParams interlaced16{5, 9, PNG_COLOR_TYPE_RGB, 16, true, {}, {}, Pattern(5 * 9 * 6)};

    JpegParams jpeg{16, 8, 3, false, false, Pattern(16 * 8 * 3)};
    JpegParams progressive{8, 16, 3, true, false, Pattern(8 * 16 * 3)};
    JpegParams grey{8, 8, 1, false, true, Pattern(64)};
    JpegParams cmyk{8, 8, 4, false, false, Pattern(8 * 8 * 4)};

    GifParams gif;
    gif.screenWidth = gif.width = 4;
    gif.screenHeight = gif.height = 3;
    gif.globalMap = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 8, 7}};
    gif.indices = {0, 1, 2, 3, 3, 2, 1, 0, 0, 0, 1, 1};
    gif.controlFlags = 1;
    gif.transparentIndex = 2;
    GifParams gifLocal = gif;
    // The frame starts at column 2 and is 4 wide, so it ends exactly at the screen's right edge,
    // 6.
    gifLocal.screenWidth = 6;
    gifLocal.left = 2;
    // The same four colours become the local map, so indices 0 to 3 keep their entries once the
    // global map is empty.
    gifLocal.localMap = gif.globalMap;
    gifLocal.globalMap.clear();
    gifLocal.interlaced = true;
    gifLocal.extraFrames = 1;

    BmpParams bmp8{3, 2, 8, false, 40, 0, {0x102030, 0xFFFFFF, 0x000000}, {0, 1, 2, 2, 1, 0}};
    BmpParams bmp24{3, 3, 24, true, 40, 0, {}, Pattern(27)};

    std::vector<std::string> seeds;
    for (const Bytes& image : {EncodePng(rgba), EncodePng(palette), EncodePng(grey1), EncodePng(interlaced16),
                               EncodeJpeg(jpeg), EncodeJpeg(progressive), EncodeJpeg(grey), EncodeJpeg(cmyk),
                               EncodeGif(gif), EncodeGif(gifLocal), MakeBmp(bmp8), MakeBmp(bmp24)})
        seeds.emplace_back(image.begin(), image.end());
    return WriteByteSeeds(folder, seeds);
}

QS_SEED_WRITER(Images, WriteSeeds);
