// The textures of vector data: gradient fills as a 256 x 1 (linear) or
// 64 x 64 (radial) ramp of their stops, and bitmap items decoded from JPEG
// (with the shared tables, with zlib alpha), PNG, GIF, palette or 32-bit
// pixels. Textures take bytes red, green, blue, alpha.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Base/MemoryManager.h"
#include "Buffer/MemoryStream.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics/ImageLimits.h"
#include "Graphics/JPEG_Main.h"
#include "Graphics/ReadPNG.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Vector.h"

// Turns fill styles and bitmap items into textures. CreateGradientTexture samples GradientColourAt
// once per texel, which blends the two stops around a ratio from 0 to 255 and gives the first or
// last colour outside them. CreateVectorBitmap picks a decoder by bitmapKind, brings every format
// to one pixel buffer, lays separate alpha over it where there is some, and uploads it. In both,
// -1 means no texture.
uint32_t CSprite::GradientColourAt(const VectorFillStyle& gradient, int32_t ratio)
{
    const int32_t n = gradient.stopCount;
    const VectorGradientStop* stops = gradient.stops;
    if (n <= 0 || !stops) return 0;
    ratio = std::clamp(ratio, 0, 255);
    // Below the first stop its colour holds unchanged, and from here on a stop to the left of the
    // ratio exists.
    if (ratio < stops[0].ratio) return stops[0].colour;
    int32_t i = 1;
    while (i < n && stops[i].ratio < ratio) ++i;
    // Reached when the ratio lies beyond the last stop, or when there is only one stop.
    if (i >= n) return stops[n - 1].colour;
    const int64_t span = int64_t{stops[i].ratio} - stops[i - 1].ratio;
    // The weight of the right stop in 256ths: ratio 128 between stops at 0 and 255 gives 128 * 256
    // / 255 = 128. Two stops at the same ratio would divide by zero, so the left colour is taken.
    const int64_t t = span == 0 ? 0 : (int64_t{ratio} - stops[i - 1].ratio) * 256 / span;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int64_t a = (stops[i - 1].colour >> shift) & 0xFF, b = (stops[i].colour >> shift) & 0xFF;
        // Each byte is blended by itself: a = 255, b = 0 and t = 128 give 0 + 127. The clamp below
        // keeps a result outside 0 to 255 from spilling into the neighbouring byte.
        const int64_t v = ((t * b) >> 8) + ((a * (256 - t)) >> 8);
        out |= static_cast<uint32_t>(std::clamp<int64_t>(v, 0, 255)) << shift;
    }
    return out;
}

int32_t CSprite::CreateGradientTexture(const VectorFillStyle& gradient)
{
    // Textures take bytes red, green, blue, alpha: the gradient's colours as they are.
    const auto texel = [&](int32_t ratio) { return GradientColourAt(gradient, ratio); };
    if (gradient.kind == VECTOR_GRADIENT_LINEAR) {
        uint32_t pixels[256];
        for (int32_t i = 0; i < 256; ++i) pixels[i] = texel(i);
        return GR_Texture_Create(256, 1, pixels, sizeof pixels);
    }
    if (gradient.kind == VECTOR_GRADIENT_RADIAL) {
        uint32_t pixels[64 * 64];
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x) {
                // The centre is texel 31, 31 and a distance of 31 reaches ratio 255. The corner
                // 63, 63 lies about 45.3 away and gives 372, which GradientColourAt clamps to 255.
                const double d = std::sqrt(double((x - 31) * (x - 31) + (y - 31) * (y - 31)));
                pixels[y * 64 + x] = texel(static_cast<int32_t>(d / 31.0 * 255.0));
            }
        return GR_Texture_Create(64, 64, pixels, sizeof pixels);
    }
    return -1;
}

namespace {
// A stored pixel is blue, green, red, alpha; textures take red first.
void RedFirst(uint8_t* out, const uint8_t* stored)
{
    out[0] = stored[2];
    out[1] = stored[1];
    out[2] = stored[0];
    out[3] = stored[3];
}
}  // namespace

// The first block holds the encoded image, the indices or the raw pixels; the second is alpha,
// used by kind 2 only; the third is the palette for kinds 5 and 8. When nothing can be decoded,
// the item keeps its stored size and texture -1.
void CSprite::CreateVectorBitmap(VectorItem& item, const uint8_t* first, uint32_t firstSize, const uint8_t* second,
                                 uint32_t secondSize, const uint8_t* third, uint32_t thirdSize, const uint8_t* tables,
                                 uint32_t tableSize)
{
    item.texture = -1;
    int w = 0, h = 0;
    uint8_t* pixels = nullptr;  // red, green, blue, alpha, as textures take them
    const int kind = item.bitmapKind;
    // The shared tables are put in front of the image so that the decoder sees one stream. Kind 0
    // without tables is decoded like kinds 1 and 2.
    if (kind == 0 && tables && tableSize > 0) {
        // Summed in 64 bits and limited to the int range, because ReadJPEG takes its size as an
        // int.
        const uint64_t total = uint64_t(tableSize) + firstSize;
        auto* joined = total <= 0x7FFFFFFF ? static_cast<uint8_t*>(QS_ALLOC(size_t(total), false)) : nullptr;
        if (joined) {
            std::memcpy(joined, tables, tableSize);
            if (firstSize) std::memcpy(joined + tableSize, first, firstSize);
            pixels = ReadJPEG(joined, static_cast<int>(total), &w, &h);
            QS_FREE(joined);
        }
    } else if (kind <= 2) {
        pixels = ReadJPEG(first, static_cast<int>(firstSize), &w, &h);
    } else if (kind == 3) {
        const uint8_t* decoded = ReadPNG_GetPixels(first, static_cast<int>(firstSize), &w, &h, false);
        if (decoded && w > 0 && h > 0) {
            // The decoded pixels are copied before ReadPNG_Free is called, so the buffer released
            // at the end is always one allocated for this method.
            pixels = static_cast<uint8_t*>(QS_ALLOC(size_t(w) * size_t(h) * 4, false));
            if (pixels) std::memcpy(pixels, decoded, size_t(w) * size_t(h) * 4);
        }
        ReadPNG_Free();
    } else if (kind == 4) {
        pixels = ReadGIF(first, static_cast<int>(firstSize), &w, &h);
    } else if (kind <= 9 && Image_SizeAllowed(item.width, item.height)) {
        // Indexed (5, 8) or 32-bit (6, 7, 9) pixels, each stored blue first.
        w = item.width;
        h = item.height;
        const size_t count = size_t(w) * size_t(h);
        pixels = static_cast<uint8_t*>(QS_ALLOC(count * 4, true));
        if (pixels && (kind == 5 || kind == 8)) {
            // Rows of indices are padded to four bytes: a width of 5 gives a stride of 8, so pixel
            // 2 of row 1 is at byte 10. The output rows have no padding.
            const size_t stride = (size_t(w) + 3) & ~size_t{3};
            // Four bytes per palette entry, so 1024 bytes allow indices 0 to 255; a trailing part
            // of an entry is not counted.
            const uint32_t entries = thirdSize / 4;
            for (size_t y = 0; y < size_t(h); ++y)
                for (size_t x = 0; x < size_t(w); ++x) {
                    const size_t at = y * stride + x;
                    // Pixels past the block or the palette stay clear.
                    if (at >= firstSize || first[at] >= entries) continue;
                    RedFirst(pixels + 4 * (y * size_t(w) + x), third + 4 * size_t(first[at]));
                }
        } else if (pixels) {
            // A block that is too short fills only the leading pixels, and the zeroed rest stays
            // transparent.
            const size_t stored = std::min(count, size_t(firstSize / 4));
            for (size_t i = 0; i < stored; ++i) RedFirst(pixels + 4 * i, first + 4 * i);
        }
    }
    if (!pixels) return;
    const int64_t count = int64_t{w} * h;
    if (kind == 2 && second && secondSize > 0) {
        // The alpha block is zlib data behind a length word.
        MemoryStream source(int64_t{secondSize} + 4);
        source.WriteInt32(static_cast<int32_t>(secondSize));
        source.WriteBytes(second, secondSize);
        // Writing moved the position to the end; decompression has to start at the length word.
        source.SetPosition(0);
        if (MemoryStream* alpha = ZDecompressStream(&source)) {
            // Alpha that is too short changes only the leading pixels; the others keep the alpha
            // from the JPEG decoder.
            const int64_t n = std::min(count, alpha->GetSize());
            for (int64_t i = 0; i < n; ++i) pixels[4 * i + 3] = alpha->GetBuffer()[i];
            MemoryStream::Free(alpha);
        }
    }
    // The decoded size replaces the one read from the data, so the item matches its texture.
    item.width = w;
    item.height = h;
    item.texture = GR_Texture_Create(w, h, pixels, w * h * 4);
    QS_FREE(pixels);
}
