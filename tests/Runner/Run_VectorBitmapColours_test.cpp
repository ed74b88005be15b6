// The colours of vector sprites' bitmap items, in a game run by the real
// runner: one 2 x 2 bitmap (red, green / blue, yellow) of every kind a
// bitmap item stores without JPEG, as a palette or as direct colours, opaque
// or with alpha, fills a square of a vector sprite file; the square is drawn
// without blending onto a surface and each pixel is read back channel by
// channel.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "gamedata/FormWriter.h"
#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ImageFixtures.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"
#include "support/VectorSprites.h"

namespace QS_FILE_ID {

namespace {
using namespace gamecode;
using ImageFixtures::Bytes;
using ImageFixtures::Rgb;

struct Rgba {
    int r, g, b, a;
};
constexpr Rgb kColours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
constexpr uint8_t kAlphas[4] = {255, 192, 128, 64};

// The bitmap's pixel i as it must show.
Rgba Due(int i, bool alpha) { return {kColours[i].r, kColours[i].g, kColours[i].b, alpha ? kAlphas[i] : 255}; }

// Four bytes per colour as the stored kinds keep them: blue, green, red, alpha.
Bytes BlueFirst(bool alpha)
{
    Bytes bytes;
    for (int i = 0; i < 4; ++i) {
        const Rgba c = Due(i, alpha);
        bytes.insert(bytes.end(), {uint8_t(c.b), uint8_t(c.g), uint8_t(c.r), uint8_t(c.a)});
    }
    return bytes;
}

struct Case {
    std::string name;
    gamedata::VectorItemData bitmap;
    bool alpha;
    bool gifAlpha;  // only the last pixel is clear, the others opaque
};

std::vector<Case> Cases()
{
    std::vector<Case> cases;
    const auto add = [&](const std::string& name, int32_t kind, Bytes first, Bytes third, bool alpha, bool gifAlpha = false) {
        gamedata::VectorItemData item;
        item.type = 2;
        item.id = 7;
        item.bitmapKind = kind;
        item.width = item.height = 2;
        item.blocks[0] = std::move(first);
        item.blocks[2] = std::move(third);
        cases.push_back({name, item, alpha, gifAlpha});
    };
    for (const bool alpha : {false, true}) {
        const std::string with = alpha ? " with alpha" : " opaque";
        Bytes rgba;
        for (int i = 0; i < 4; ++i) {
            const Rgba c = Due(i, alpha);
            rgba.insert(rgba.end(), {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), uint8_t(c.a)});
        }
        add("PNG direct" + with, 3, ImageFixtures::EncodeRgbaPng(2, 2, rgba), {}, alpha);
        ImageFixtures::PngParams indexed;
        indexed.width = indexed.height = 2;
        indexed.colourType = 3;  // a palette
        indexed.palette = {kColours[0], kColours[1], kColours[2], kColours[3]};
        if (alpha) indexed.paletteAlpha = {kAlphas[0], kAlphas[1], kAlphas[2], kAlphas[3]};
        indexed.rows = {0, 1, 2, 3};
        add("PNG palette" + with, 3, ImageFixtures::EncodePng(indexed), {}, alpha);
        ImageFixtures::GifParams gif;
        gif.screenWidth = gif.screenHeight = gif.width = gif.height = 2;
        gif.globalMap = {kColours[0], kColours[1], kColours[2], kColours[3]};
        gif.indices = {0, 1, 2, 3};
        if (alpha) {
            gif.controlFlags = 1;
            gif.transparentIndex = 3;
        }
        add("GIF palette" + (alpha ? std::string(" with a clear index") : with), 4, ImageFixtures::EncodeGif(gif), {}, false,
            alpha);
        // Rows of indices padded to four bytes.
        for (const int32_t kind : {5, 8}) add("kind " + std::to_string(kind) + " palette" + with, kind, {0, 1, 0, 0, 2, 3, 0, 0}, BlueFirst(alpha), alpha);
        for (const int32_t kind : {6, 7, 9}) add("kind " + std::to_string(kind) + " direct" + with, kind, BlueFirst(alpha), {}, alpha);
    }
    return cases;
}

// A vector sprite whose one shape, an 8 x 8 square, is filled with the
// bitmap stretched to it: each bitmap pixel covers 4 x 4 pixels.
Bytes VectorFile(const gamedata::VectorItemData& bitmap)
{
    gamedata::VectorFill fill;
    fill.type = 3;
    fill.kind = 1;  // clamped
    fill.bitmapId = 7;
    fill.matrix[0] = fill.matrix[4] = 2.0f / (8 * vectortest::kTwips);
    return gamedata::EncodeVector(vectortest::OneFrame({bitmap, vectortest::Shape(fill, vectortest::Rect(0, 0, 8, 8))},
                                                       {vectortest::Place(1, 1)}, 0, 8, 0, 8));
}

Rgba Channels(const std::string& word)
{
    const auto v = static_cast<uint32_t>(std::strtoul(word.c_str(), nullptr, 10));
    return {int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), int(v >> 24)};
}
}  // namespace

TEST(RunVectorBitmapColours, EveryStoredKindDrawsTheColoursOfItsData)
{
    const std::vector<Case> cases = Cases();
    TempFolder dir;
    std::string code = Set("s", Call("surface_create", {Number(16), Number(16)}));
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string file = "v" + std::to_string(i) + ".kvs";
        const Bytes kvs = VectorFile(cases[i].bitmap);
        dir.Write(file, std::string(kvs.begin(), kvs.end()));
        std::vector<std::string> pixels;
        for (const int at : {0, 1, 2, 3})
            pixels.push_back(Call("surface_getpixel_ext", {Var("s"), Number(1 + 4 * (at % 2)), Number(1 + 4 * (at / 2))}));
        code += Set("v", Call("sprite_add", {Text(file), Number(1), Number(0), Number(0), Number(0), Number(0)})) +
                Do("surface_set_target", {Var("s")}) + Do("draw_clear_alpha", {Number(0), Number(0)}) +
                Do("draw_enable_alphablend", {Number(0)}) + Do("draw_sprite", {Var("v"), Number(0), Number(0), Number(0)}) +
                Do("draw_enable_alphablend", {Number(1)}) + Do("surface_reset_target", {}) +
                Show("case " + std::to_string(i) + " ", SpaceJoined(pixels));
    }
    testgames::BytecodeGameParts game;
    const ProcessRun run = testgames::RunWithCreate(dir, game, code + Do("game_end", {}));
    ASSERT_FALSE(run.timedOut) << run.Describe();
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    const std::string log = dir.Read("out.log");
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string tag = "case " + std::to_string(i) + " ";
        const size_t at = log.find(tag);
        ASSERT_NE(at, std::string::npos) << log;
        std::istringstream words(log.substr(at + tag.size(), log.find('\n', at) - at - tag.size()));
        for (int p = 0; p < 4; ++p) {
            std::string word;
            ASSERT_TRUE(words >> word) << log;
            const Rgba shown = Channels(word), due = Due(p, c.alpha);
            const int dueAlpha = c.gifAlpha ? (p == 3 ? 0 : 255) : due.a;
            EXPECT_NEAR(shown.r, due.r, 1) << "red of pixel " << p;
            EXPECT_NEAR(shown.g, due.g, 1) << "green of pixel " << p;
            EXPECT_NEAR(shown.b, due.b, 1) << "blue of pixel " << p;
            EXPECT_NEAR(shown.a, dueAlpha, 1) << "alpha of pixel " << p;
        }
    }
}

}  // namespace QS_FILE_ID
