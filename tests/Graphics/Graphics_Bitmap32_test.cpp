/*
 * Checks CBitmap32 by building small images whose pixels can be worked out by hand and comparing
 * the stored 32-bit words. Images come from a plain colour, a gradient, a TBitmap or a rectangle
 * of another bitmap, and are then keyed, smoothed, resized, masked or converted back. Two helpers
 * carry the data: one fills a TBitmap from a list of words, the other copies a result into a
 * vector. Colour arguments hold red in the low byte while pixels are 0xAARRGGBB, so red and blue
 * change places between input and expectation.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Graphics/Graphics_Bitmap32.h"
#include "Graphics/TBitmap.h"

namespace QS_FILE_ID {

namespace {
// A 32-bit TBitmap of the given 0xAARRGGBB words, rows from the top.
std::unique_ptr<TBitmap> MakeTBitmap(int32_t width, int32_t height, const std::vector<uint32_t>& words)
{
    // The size must be set before the scan line is fetched. The words are then written as one
    // unbroken block from row 0, so the list must not be longer than width * height.
    std::unique_ptr<TBitmap> bitmap(TBitmap::Create());
    bitmap->SetWidth(width);
    bitmap->SetHeight(height);
    auto* rows = reinterpret_cast<uint32_t*>(bitmap->GetScanLine(0, nullptr, nullptr));
    for (size_t i = 0; i < words.size(); ++i) rows[i] = words[i];
    return bitmap;
}

std::vector<uint32_t> Pixels(const CBitmap32& b)
{
    return std::vector<uint32_t>(b.GetPixels(), b.GetPixels() + b.GetWidth() * b.GetHeight());
}
}  // namespace

TEST(Bitmap32, ColourImageIsOpaqueAndAtLeastOnePixel)
{
    CBitmap32 tiny(0, 0, 0x0000FF);
    ASSERT_TRUE(tiny.IsValid());
    EXPECT_EQ(tiny.GetWidth(), 1);
    EXPECT_EQ(tiny.GetHeight(), 1);
    EXPECT_EQ(tiny.GetPixels()[0], 0xFFFF0000u);  // red of a colour word in the pixel's red byte
    CBitmap32 block(3, 2, 0x123456);
    EXPECT_EQ(block.GetByteSize(), 24);
    // The outer bytes 12 and 56 swap and alpha becomes FF, which turns 0x123456 into 0xFF563412.
    EXPECT_EQ(Pixels(block), std::vector<uint32_t>(6, 0xFF563412u));
}

TEST(Bitmap32, GradientsMixPerKind)
{
    // The mix factor is x / width, here 0, 0.25, 0.5 and 0.75, so the second colour itself is
    // never reached. 0.25 * 255 = 63.75 gives 0x40.
    CBitmap32 horizontal(4, 1, 0x000000, 0xFFFFFF, 0);
    EXPECT_EQ(Pixels(horizontal), (std::vector<uint32_t>{0xFF000000u, 0xFF404040u, 0xFF808080u, 0xFFBFBFBFu}));
    // The vertical kind uses y / height: row 1 of 2 is an even mix of red and blue.
    CBitmap32 vertical(1, 2, 0x0000FF, 0xFF0000, 1);
    EXPECT_EQ(Pixels(vertical), (std::vector<uint32_t>{0xFFFF0000u, 0xFF800080u}));
    // Double horizontal: both edges c1, the middle nearest c2.
    CBitmap32 twice(5, 1, 0x000000, 0x0000FF, 4);
    const std::vector<uint32_t> p = Pixels(twice);
    EXPECT_EQ(p[0], 0xFF000000u);
    EXPECT_EQ(p[4], 0xFF000000u);
    EXPECT_EQ(p[2], 0xFFCC0000u);  // t = 2 / 2.5
    // Ellipse: corners keep c1; the centre takes ring 3 of 4.5 (ring 4 misses every pixel centre).
    CBitmap32 ellipse(9, 9, 0x000000, 0x0000FF, 3);
    EXPECT_EQ(ellipse.GetPixels()[0], 0xFF000000u);
    // 3 / 4.5 * 255 = 170, which is 0xAA.
    EXPECT_EQ(ellipse.GetPixels()[4 * 9 + 4], 0xFFAA0000u);
    // An unknown kind gives opaque black, even with white for both colours.
    CBitmap32 unknown(2, 2, 0xFFFFFF, 0xFFFFFF, 9);
    EXPECT_EQ(unknown.GetPixels()[3], 0xFF000000u);
}

TEST(Bitmap32, RemoveBackgroundKeysOnTheBottomLeftAndBleedsOnePixel)
{
    // The key is word 4, the start of the bottom row. The green pixel's colour spreads left, right
    // and down but not diagonally, and not on to word 3, whose neighbours are all transparent.
    const uint32_t M = 0xFFFF00FFu, G = 0xFF00FF00u;
    auto source = MakeTBitmap(4, 2, {M, G, M, M, M, M, M, M});
    CBitmap32 keyed(source.get(), true, false);
    ASSERT_TRUE(keyed.IsValid());
    // Every magenta pixel is transparent; its colour comes from an opaque neighbour when it has one.
    EXPECT_EQ(Pixels(keyed), (std::vector<uint32_t>{0x0000FF00u, G, 0x0000FF00u, 0x00FF00FFu, 0x00FF00FFu,
                                                    0x0000FF00u, 0x00FF00FFu, 0x00FF00FFu}));
    // Without remove-back the opaque conversion drops the source alpha.
    auto translucent = MakeTBitmap(1, 1, {0x10203040u});
    EXPECT_EQ(CBitmap32(translucent.get(), false, false).GetPixels()[0], 0xFF203040u);
    EXPECT_EQ(CBitmap32(translucent.get(), false, false, true).GetPixels()[0], 0x10203040u);
}

TEST(Bitmap32, SmoothEdgesTakesAlphaFromNeighboursOfTransparentPixels)
{
    auto source = MakeTBitmap(3, 1, {0x00000000u, 0xFF0000FFu, 0xFF0000FFu});
    // The last argument keeps the source alpha; without it the transparent pixel would become
    // opaque and there would be no edge to smooth.
    CBitmap32 smooth(source.get(), false, false, true);
    smooth.SmoothEdges();
    // The pixel beside the transparent one drops by 32, from 0xFF to 0xDF. The third pixel touches
    // no transparent pixel and stays as it was.
    EXPECT_EQ(Pixels(smooth), (std::vector<uint32_t>{0x00000000u, 0xDF0000FFu, 0xFF0000FFu}));
    auto faint = MakeTBitmap(2, 1, {0x00000000u, 0x200000FFu});
    CBitmap32 gone(faint.get(), false, false, true);
    gone.SmoothEdges();  // alpha 32 goes to 0, and the pixel then counts as transparent itself
    EXPECT_EQ(gone.GetPixels()[1], 0x000000FFu);
}

TEST(Bitmap32, UnsupportedSourcesAndRectanglesOutsideGiveInvalidBitmaps)
{
    std::unique_ptr<TBitmap> eight(TBitmap::Create());
    eight->SetPixelFormat(TBitmapFormat_16);
    eight->SetWidth(2);
    eight->SetHeight(2);
    EXPECT_FALSE(CBitmap32(eight.get(), false, false).IsValid());
    auto rgb = MakeTBitmap(2, 2, {1, 2, 3, 4});
    EXPECT_FALSE(CBitmap32(nullptr, false, false).IsValid());

    CBitmap32 whole(rgb.get(), false, false, true);
    EXPECT_FALSE(CBitmap32(whole, 1, 0, 2, 2).IsValid());  // one pixel past the right edge
    CBitmap32 part(whole, 1, 1, 1, 1);
    ASSERT_TRUE(part.IsValid());
    // Column 1, row 1 of the 2 by 2 source is its fourth word.
    EXPECT_EQ(part.GetPixels()[0], 4u);
    // Operations on an invalid bitmap do nothing.
    CBitmap32 invalid(whole, 5, 5, 1, 1);
    invalid.Resize(4, 4);
    invalid.RemoveBackground();
    EXPECT_EQ(invalid.ToTBitmap(), nullptr);
    // The nines show that the bounds are written even for an invalid bitmap: they come back as
    // zeros.
    int32_t bounds[4] = {9, 9, 9, 9};
    invalid.GetOpaqueBounds(bounds);
    EXPECT_EQ(std::vector<int32_t>(bounds, bounds + 4), (std::vector<int32_t>{0, 0, 0, 0}));
}

TEST(Bitmap32, OpaqueBoundsAlphaTransferResizeAndRoundTrip)
{
    auto clear = MakeTBitmap(10, 8, std::vector<uint32_t>(80, 0x00FFFFFFu));
    CBitmap32 empty(clear.get(), false, false, true);
    int32_t bounds[4];
    empty.GetOpaqueBounds(bounds);
    // With no opaque pixel the result is an inverted box, left and top at the last column and row,
    // right and bottom at 0. Callers can tell it by left being greater than right.
    EXPECT_EQ(std::vector<int32_t>(bounds, bounds + 4), (std::vector<int32_t>{9, 7, 0, 0}));
    // Alpha 1 already counts as opaque. The bounds are inclusive, so pixels (3, 2) and (6, 5) give
    // exactly those four numbers.
    empty.GetPixels()[2 * 10 + 3] = 0x01000000u;
    empty.GetPixels()[5 * 10 + 6] = 0xFF000000u;
    empty.GetOpaqueBounds(bounds);
    EXPECT_EQ(std::vector<int32_t>(bounds, bounds + 4), (std::vector<int32_t>{3, 2, 6, 5}));

    CBitmap32 target(2, 1, 0xFFFFFF);
    auto greys = MakeTBitmap(1, 1, {0xFF306090u});  // (0x30 + 0x60 + 0x90) / 3 = 0x60
    CBitmap32 mask(greys.get(), false, false);
    target.SetAlphaFrom(&mask);
    // The mask is one pixel wide and the target two, so the second pixel lies outside the mask and
    // keeps its alpha.
    EXPECT_EQ(Pixels(target), (std::vector<uint32_t>{0x60FFFFFFu, 0xFFFFFFFFu}));

    auto four = MakeTBitmap(2, 2, {1, 2, 3, 4});
    CBitmap32 grown(four.get(), false, false, true);
    grown.Resize(4, 1);
    // Nearest source pixel without blending: columns 0 to 3 read source columns 0, 0, 1, 1, and
    // the single row reads source row 0.
    EXPECT_EQ(Pixels(grown), (std::vector<uint32_t>{1, 1, 2, 2}));

    // The caller owns the returned TBitmap, hence the unique_ptr.
    std::unique_ptr<TBitmap> back(grown.ToTBitmap());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetPixelFormat(), TBitmapFormat_32);
    CBitmap32 again(back.get(), false, false, true);
    EXPECT_EQ(Pixels(again), Pixels(grown));
    // Starts at another size, so the comparison also shows that Assign takes over the dimensions.
    CBitmap32 copy(1, 1, 0);
    copy.Assign(grown);
    EXPECT_EQ(Pixels(copy), Pixels(grown));
}

}  // namespace QS_FILE_ID
