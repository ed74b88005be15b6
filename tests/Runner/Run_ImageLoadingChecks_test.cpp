// Sprites and backgrounds loaded from image files and URLs, as a game sees
// them through the real runner: strips cut into frames, origins and flags,
// remove-back and smoothed edges, bounding boxes, replacing, frames added
// from a surface, merging, and what bad, missing and empty files give.
// Pixels are read back from a surface drawn with blending off (source
// copied as it is), so alpha shows as stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gamedata/FormWriter.h"
#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/HttpTestServer.h"
#include "support/ImageFixtures.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
using namespace gamecode;
using ImageFixtures::Bytes;

std::string N(double value) { return Number(value); }

struct Rgba {
    uint8_t r, g, b, a;
};
// The word surface_getpixel_ext answers for a pixel: alpha in the top byte, red in the low one.
std::string Word(Rgba p)
{
    return std::to_string(uint32_t(p.r) | uint32_t(p.g) << 8 | uint32_t(p.b) << 16 | uint32_t(p.a) << 24);
}

constexpr Rgba kHalf{10, 20, 30, 128};  // half-transparent
constexpr Rgba kBody{200, 40, 10, 255};
constexpr Rgba kKey{255, 0, 255, 255};  // the bottom-left colour, which remove-back clears

std::string Png(int width, int height, const std::vector<Rgba>& pixels)
{
    Bytes rgba;
    for (const Rgba& p : pixels) rgba.insert(rgba.end(), {p.r, p.g, p.b, p.a});
    const Bytes png = ImageFixtures::EncodeRgbaPng(width, height, rgba);
    return std::string(png.begin(), png.end());
}

// 100 x 2: column x has red x, so a frame's first column tells where it was cut.
std::string Strip()
{
    std::vector<Rgba> pixels;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 100; ++x) pixels.push_back({uint8_t(x), 10, 20, 255});
    return Png(100, 2, pixels);
}

// 4 x 3: a half-transparent top row, two opaque body pixels in the middle
// row between key pixels, and a bottom row of the key colour.
std::string Keyed()
{
    return Png(4, 3, {kHalf, kHalf, kHalf, kHalf, kKey, kBody, kBody, kKey, kKey, kKey, kKey, kKey});
}

// 8 x 4 cut into two frames: one body pixel at (1, 1) of the first, one at
// (3, 2) of the second, the key colour elsewhere.
std::string TwoFrames()
{
    std::vector<Rgba> pixels(32, kKey);
    pixels[1 * 8 + 1] = kBody;
    pixels[2 * 8 + 7] = kBody;
    return Png(8, 4, pixels);
}

// 4 x 2 cut into two frames of 2 x 2: the first's bottom-left is the key;
// the second holds a key pixel at its top right and has another colour at
// its own bottom-left.
constexpr Rgba kOther{0, 200, 200, 255};
std::string TwoKeys()
{
    return Png(4, 2, {kKey, kBody, kOther, kKey, kKey, kBody, kOther, kOther});
}

// The files beside every game of this file.
std::vector<std::pair<std::string, std::string>> Files()
{
    const std::string strip = Strip();
    std::vector<Rgba> big(3000 * 100, Rgba{0, 0, 255, 255});
    ImageFixtures::JpegParams jpegParams;
    jpegParams.width = jpegParams.height = 32;
    for (int i = 0; i < 32 * 32; ++i) jpegParams.samples.insert(jpegParams.samples.end(), {uint8_t(i), 90, 180});
    const Bytes jpegBytes = ImageFixtures::EncodeJpeg(jpegParams);
    ImageFixtures::GifParams gifParams;
    gifParams.screenWidth = gifParams.width = 16;
    gifParams.screenHeight = gifParams.height = 16;
    gifParams.globalMap = {{0, 0, 0}, {200, 40, 10}};
    for (int i = 0; i < 16 * 16; ++i) gifParams.indices.push_back(uint8_t(i % 3 == 0));
    const Bytes gifBytes = ImageFixtures::EncodeGif(gifParams);
    const std::string jpeg(jpegBytes.begin(), jpegBytes.end()), gif(gifBytes.begin(), gifBytes.end());
    return {
        {"strip.png", strip},
        {"keyed.png", Keyed()},
        {"frames.png", TwoFrames()},
        {"twokeys.png", TwoKeys()},
        {"allkey.png", Png(4, 4, std::vector<Rgba>(16, kKey))},
        {"tiny.png", Png(2, 1, {kBody, kBody})},
        {"big.png", Png(3000, 100, big)},
        {"pic.json", Keyed()},
        {"empty.png", ""},
        {"junk.png", "this is not an image of any kind"},
        {"cut.png", strip.substr(0, 40)},
        {"cut.jpg", jpeg.substr(0, jpeg.size() / 2)},
        {"cut.gif", gif.substr(0, gif.size() / 2)},
    };
}

// A check: code that runs, then values shown on one line after its name,
// compared as text with what is expected.
struct Check {
    const char* name;
    std::string code;
    std::vector<std::string> values;
    std::vector<std::string> expected;
};

// show_debug_message(name + " " + string(v1) + " " + ...).
std::string ShowValues(const std::string& name, const std::vector<std::string>& values)
{
    std::string text = Text(name);
    for (const std::string& value : values) text += Text(" ") + "add.v.v\n" + value + "call.i @string 1\nadd.v.v\n";
    return Do("show_debug_message", {text});
}

// Draws onto the probe surface (64 x 64, cleared to transparent black) with
// blending off, so that each pixel is the texel drawn.
std::string Draw(const std::string& draw)
{
    return Do("surface_set_target", {Var("probe")}) + Do("draw_clear_alpha", {N(0), N(0)}) +
           Do("draw_set_blend_mode_ext", {N(2), N(1)}) + draw + Do("draw_set_blend_mode", {N(0)}) +
           Do("surface_reset_target", {});
}
std::string At(int x, int y) { return Call("surface_getpixel_ext", {Var("probe"), N(x), N(y)}); }
std::string Frame(const std::string& sprite, int frame, double x = 0, double y = 0)
{
    return Draw(Do("draw_sprite", {sprite, N(frame), N(x), N(y)}));
}
std::string Back(const std::string& background) { return Draw(Do("draw_background", {background, N(0), N(0)})); }

std::string Add(const std::string& file, double frames, double removeBack = 0, double smooth = 0, double x = 0,
                double y = 0)
{
    return Call("sprite_add", {Text(file), N(frames), N(removeBack), N(smooth), N(x), N(y)});
}
std::string BgAdd(const std::string& file, double removeBack = 0, double smooth = 0)
{
    return Call("background_add", {Text(file), N(removeBack), N(smooth)});
}
std::string Of(const char* getter, const std::string& index) { return Call(getter, {index}); }
std::vector<std::string> Box(const std::string& s)
{
    return {Of("sprite_get_bbox_left", s), Of("sprite_get_bbox_top", s), Of("sprite_get_bbox_right", s),
            Of("sprite_get_bbox_bottom", s)};
}
std::string Minus(const std::string& a, const std::string& b) { return a + b + "sub.v.v\n"; }

struct Outcome {
    std::map<std::string, std::vector<std::string>> rows;
    std::string log;
    int exitCode = -1;
};

// The words shown after "\n<name> " on the first such line.
std::vector<std::string> Row(const std::string& log, const std::string& name)
{
    std::vector<std::string> row;
    const std::string tag = "\n" + name + " ";
    const size_t at = log.find(tag);
    if (at == std::string::npos) return row;
    const size_t from = at + tag.size();
    std::istringstream line(log.substr(from, log.find('\n', from) - from));
    for (std::string word; line >> word;) row.push_back(word);
    return row;
}

void ExpectChecks(const std::vector<Check>& checks, const std::string& log)
{
    for (const Check& c : checks) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Row(log, c.name), c.expected) << log;
    }
}

// Whether some line of the log holds both texts.
bool LineWith(const std::string& log, const std::string& a, const std::string& b)
{
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.find(a) != std::string::npos && line.find(b) != std::string::npos) return true;
    return false;
}

// One game whose create event makes the probe surface, runs the checks in
// order and ends the game; more adds to the game before it is written.
ProcessRun RunChecks(const TempFolder& dir, const std::vector<Check>& checks,
                     const std::function<void(testgames::BytecodeGameParts&)>& more = {})
{
    for (const auto& [name, content] : Files()) dir.Write(name, content);
    std::filesystem::create_directory(dir / "folder.png");
    // The same name in the save area and beside the game: the save area's is taken.
    dir.Write("pref.png", Keyed());
    std::filesystem::create_directories(dir / "save/Game");
    dir.Write("save/Game/pref.png", Strip());
    testgames::BytecodeGameParts game;
    std::string create = Set("probe", Call("surface_create", {N(64), N(64)}));
    for (const Check& c : checks) create += c.code + ShowValues(c.name, c.values);
    const int32_t entry = game.code.Add("gml_Object_obj_main_Create_0", create + Do("game_end", {}));
    EXPECT_GE(entry, 0) << game.code.Error();
    game.events[0] = {{0, entry}};
    if (more) more(game);
    ProcessRun run = testgames::RunGame(dir, testgames::WriteBytecodeGame(game),
                                        "-headless -output " + ShellQuote(dir / "out.log") + " -debugoutput " +
                                            ShellQuote(dir / "debug.log"));
    run.output += "\n" + dir.Read("out.log") + dir.Read("debug.log");
    return run;
}
}  // namespace

TEST(RunImageLoadingChecks, StripsOriginsFlagsAndBoundingBoxes)
{
    const std::string s = Var("s");
    const std::vector<Check> checks = {
        // 100 pixels as 3 frames: 33 wide, cut at 0, 33 and 66; column 99 is dropped.
        {"strip3", Set("s", Add("strip.png", 3, 0, 0, 5, 1)) + Frame(s, 2, 5, 1),
         {Of("sprite_get_number", s), Of("sprite_get_width", s), Of("sprite_get_height", s),
          Of("sprite_get_xoffset", s), Of("sprite_get_yoffset", s), At(0, 0), At(32, 1), At(33, 0)},
         {"3", "33", "2", "5", "1", Word({66, 10, 20, 255}), Word({98, 10, 20, 255}), "0"}},
        // A frame count below 1 is one frame of the whole image.
        {"strip0", Set("s", Add("strip.png", 0)) + Set("t", Add("strip.png", -3)),
         {Of("sprite_get_number", s), Of("sprite_get_width", s), Of("sprite_get_number", Var("t")),
          Of("sprite_get_width", Var("t"))},
         {"1", "100", "1", "100"}},
        // Six arguments: not precise; the flags as given; a sprite made from
        // pixels is preloaded whatever was asked.
        {"flags6", Set("s", Add("keyed.png", 1, 1, 1)),
         {Of("sprite_get_precise", s), Of("sprite_get_transparent", s), Of("sprite_get_smooth", s),
          Of("sprite_get_preload", s), Of("sprite_get_bbox_mode", s)},
         {"0", "1", "1", "1", "0"}},
        // Eight arguments: precise, remove-back, smooth and preload from arguments 2 to 5.
        {"flags8",
         Set("s", Call("sprite_add", {Text("keyed.png"), N(1), N(1), N(0), N(1), N(0), N(0), N(0)})),
         {Of("sprite_get_precise", s), Of("sprite_get_transparent", s), Of("sprite_get_smooth", s),
          Of("sprite_get_preload", s)},
         {"1", "0", "1", "1"}},
        // Without remove-back the file's alpha is kept, nothing is cleared,
        // and the box is the whole frame.
        {"keepAlpha", Set("s", Add("keyed.png", 1)) + Frame(s, 0),
         [&] {
             auto v = Box(s);
             v.insert(v.end(), {At(0, 0), At(1, 1), At(0, 2)});
             return v;
         }(),
         {"0", "0", "3", "2", Word(kHalf), Word(kBody), Word(kKey)}},
        // Remove-back: the image is made opaque, the bottom-left colour is
        // cleared, and a cleared pixel beside an opaque one takes its colour
        // (left, right, above, below); the box is the opaque pixels'.
        {"removeBack", Set("s", Add("keyed.png", 1, 1)) + Frame(s, 0),
         [&] {
             auto v = Box(s);
             v.insert(v.end(), {At(0, 0), At(1, 1), At(0, 1), At(1, 2), At(0, 2)});
             return v;
         }(),
         {"0", "0", "3", "1", Word({10, 20, 30, 255}), Word(kBody), Word({200, 40, 10, 0}), Word({200, 40, 10, 0}),
          Word({255, 0, 255, 0})}},
        // Smoothing: each cleared pixel takes 32 of alpha from every
        // neighbour (diagonals too) that has at least 32.
        {"smooth", Set("s", Add("keyed.png", 1, 1, 1)) + Frame(s, 0), {At(0, 0), At(1, 1), At(2, 1), At(3, 0)},
         {Word({10, 20, 30, 223}), Word({200, 40, 10, 127}), Word({200, 40, 10, 127}), Word({10, 20, 30, 223})}},
        // The automatic box covers the opaque pixels of every frame.
        {"boxOfFrames", Set("s", Add("frames.png", 2, 1)) + Set("t", Add("frames.png", 2, 0)),
         [&] {
             auto v = Box(s);
             auto w = Box(Var("t"));
             v.insert(v.end(), w.begin(), w.end());
             return v;
         }(),
         {"1", "1", "3", "2", "0", "0", "3", "3"}},
        // Remove-back reads its key from the whole strip before it is cut.
        {"stripKey", Set("s", Add("twokeys.png", 2, 1)) + Frame(s, 1),
         {At(1, 0), At(0, 1)},
         {Word({0, 200, 200, 0}), Word(kOther)}},
        // No smaller limit than the texture's for a sprite's size.
        {"bigSprite", Set("s", Add("big.png", 3)) + Frame(s, 2),
         {Of("sprite_get_number", s), Of("sprite_get_width", s), Of("sprite_get_height", s), At(5, 5)},
         {"3", "1000", "100", Word({0, 0, 255, 255})}},
        // Smoothing goes with remove-back only: alone it changes no pixel.
        {"smoothAlone", Set("s", Add("keyed.png", 1, 0, 1)) + Frame(s, 0),
         {Of("sprite_get_smooth", s), At(0, 0), At(1, 1)},
         {"1", Word(kHalf), Word(kBody)}},
        {"saveAreaFirst", Set("s", Add("pref.png", 1)) + Set("b", BgAdd("pref.png")),
         {Of("sprite_get_width", s), Of("background_get_width", Var("b"))},
         {"100", "100"}},
        // A frame with no opaque pixel leaves the box at its start.
        {"boxOfNothing", Set("s", Add("allkey.png", 1, 1)), Box(s), {"3", "3", "0", "0"}},
        // A new sprite is named after its index.
        {"names", Set("s", Add("keyed.png", 1)) + Set("b", BgAdd("keyed.png")),
         {Minus(Call("asset_get_index", {Text("__newsprite") + s + "call.i @string 1\nadd.v.v\n"}), s),
          Call("string_pos", {Text("__newsprite"), Of("sprite_get_name", s)}),
          Call("string_pos", {Text("__newbackground"), Of("background_get_name", Var("b"))})},
         {"0", "1", "1"}},
        // The file's content decides: a picture named ".json" that is no
        // skeleton loads as a picture.
        {"jsonPicture", Set("s", Add("pic.json", 1)),
         {Of("sprite_get_number", s), Of("sprite_get_width", s), Of("sprite_get_height", s)},
         {"1", "4", "3"}},
    };
    TempFolder dir;
    const ProcessRun run = RunChecks(dir, checks);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    ExpectChecks(checks, run.output);
}

// A strip of frames narrower than a pixel: refused with -1, or the frames
// asked for, each 0 wide; never a sprite of no frames.
TEST(RunImageLoadingChecks, AStripOfFramesNarrowerThanAPixelAnswersConsistently)
{
    const std::string s = Var("s");
    const std::vector<Check> checks = {
        {"tiny", Set("s", Add("tiny.png", 4)), {s, Of("sprite_get_number", s), Of("sprite_get_width", s)}, {}},
    };
    TempFolder dir;
    const ProcessRun run = RunChecks(dir, checks);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::vector<std::string> row = Row(run.output, "tiny");
    ASSERT_EQ(row.size(), 3u) << run.output;
    if (row[0] == "-1") EXPECT_EQ(row, (std::vector<std::string>{"-1", "-1", "-1"}));
    else EXPECT_EQ(std::vector<std::string>(row.begin() + 1, row.end()), (std::vector<std::string>{"4", "0"}));
}

TEST(RunImageLoadingChecks, BadMissingAndEmptyFilesAndReplacing)
{
    const std::string t = Var("t");
    // A bad file gives -1 and takes no index: the next add gets the one it would have had.
    const auto refused = [](const char* name, const std::string& file) {
        return Check{name,
                     Set("before", Add("keyed.png", 1)) + Set("bad", Add(file, 1)) + Set("after", Add("keyed.png", 1)),
                     {Var("bad"), Minus(Var("after"), Var("before"))},
                     {"-1", "1"}};
    };
    const auto replace = [](const std::string& sprite, const std::string& file, double frames) {
        return Call("sprite_replace", {sprite, Text(file), N(frames), N(0), N(0), N(1), N(0)});
    };
    const std::vector<Check> checks = {
        refused("missing", "nothere.png"),
        refused("empty", "empty.png"),
        refused("junk", "junk.png"),
        refused("cut", "cut.png"),
        refused("cutJpeg", "cut.jpg"),
        refused("cutGif", "cut.gif"),
        refused("folder", "folder.png"),
        refused("noName", ""),
        // Seven arguments replace with precise on and the new origin and frames.
        {"replace", Set("t", Add("keyed.png", 1)) + Set("r", replace(t, "strip.png", 2)) + Frame(t, 1, 1, 0),
         {Var("r"), Of("sprite_get_number", t), Of("sprite_get_width", t), Of("sprite_get_xoffset", t),
          Of("sprite_get_precise", t), At(0, 0)},
         {"1", "2", "50", "1", "1", Word({50, 10, 20, 255})}},
        // A replaced sprite keeps its name and takes the automatic box of its new frames.
        {"replaceBox",
         Set("t", Add("keyed.png", 1)) + Set("name", Of("sprite_get_name", t)) +
             Do("sprite_set_bbox_mode", {t, N(2)}) + Do("sprite_set_bbox", {t, N(0), N(0), N(1), N(1)}) +
             Do("sprite_replace", {t, Text("frames.png"), N(2), N(1), N(0), N(0), N(0)}),
         [&] {
             auto v = Box(t);
             v.insert(v.begin(), {Of("sprite_get_bbox_mode", t),
                                  Call("string_pos", {Var("name"), Of("sprite_get_name", t)})});
             return v;
         }(),
         {"0", "1", "1", "1", "3", "2"}},
        // A file that is missing, empty or no picture leaves the sprite as it was.
        {"replaceBad",
         Set("t", Add("keyed.png", 1)) + Set("r1", replace(t, "nothere.png", 2)) +
             Set("r2", replace(t, "empty.png", 2)) + Set("r3", replace(t, "junk.png", 2)) +
             Set("r4", replace(t, "cut.png", 2)) + Set("r5", replace(t, "folder.png", 2)) + Frame(t, 0),
         {Var("r1"), Var("r2"), Var("r3"), Var("r4"), Var("r5"), Of("sprite_get_number", t),
          Of("sprite_get_width", t), At(1, 1)},
         {"0", "0", "0", "0", "0", "1", "4", Word(kBody)}},
        // Replacing a sprite that does not exist (never made, or deleted) gives -1.
        {"replaceGone",
         Set("t", Add("keyed.png", 1)) + Do("sprite_delete", {t}) + Set("r1", replace(t, "strip.png", 1)) +
             Set("r2", replace(N(9999), "strip.png", 1)),
         {Var("r1"), Var("r2"), Of("sprite_exists", t)},
         {"-1", "-1", "0"}},
    };
    TempFolder dir;
    const ProcessRun run = RunChecks(dir, checks);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    ExpectChecks(checks, run.output);
}

TEST(RunImageLoadingChecks, FramesFromSurfacesAndMerging)
{
    const std::string s = Var("s"), t = Var("t");
    // An 8 x 6 surface, red on its left half and green on its right half.
    const std::string source =
        Set("src", Call("surface_create", {N(8), N(6)})) + Do("surface_set_target", {Var("src")}) +
        Do("draw_clear", {N(0x0000FF)}) + Do("draw_set_colour", {N(0x00FF00)}) +
        Do("draw_rectangle", {N(4), N(-1), N(8), N(7), N(0)}) + Do("surface_reset_target", {});
    const auto fromSurface = [](const std::string& sprite, double w, double h, double removeBack) {
        return Do("sprite_add_from_surface", {sprite, Var("src"), N(0), N(0), N(w), N(h), N(removeBack), N(0)});
    };
    const auto merge = [](const std::string& a, const std::string& b) { return Do("sprite_merge", {a, b}); };
    // A sprite without frames: its image is still to come from a URL that will not answer.
    const std::string pending =
        Call("sprite_add", {Text("http://127.0.0.1:" + std::to_string(HttpTestServer::ClosedPort()) + "/x.png"), N(1),
                            N(0), N(0), N(0), N(0)});
    const std::vector<Check> checks = {
        // A frame from a surface is scaled to the sprite's size (nearest pixel).
        {"fromSurface", source + Set("s", Add("keyed.png", 1)) + fromSurface(s, 8, 6, 0) + Frame(s, 1),
         {Of("sprite_get_number", s), Of("sprite_get_width", s), Of("sprite_get_height", s), At(1, 0), At(3, 2)},
         {"2", "4", "3", Word({255, 0, 0, 255}), Word({0, 255, 0, 255})}},
        // With remove-back the surface's bottom-left colour is cleared.
        {"fromSurfaceKeyed", Set("s", Add("keyed.png", 1)) + fromSurface(s, 8, 6, 1) + Frame(s, 1),
         {At(1, 0), At(3, 0)},
         {Word({255, 0, 0, 0}), Word({0, 255, 0, 255})}},
        // A sprite without frames takes the size of the first frame added.
        {"fromSurfaceEmpty", Set("s", pending) + Set("n", Of("sprite_get_number", s)) + fromSurface(s, 3, 2, 0),
         {Var("n"), Of("sprite_get_number", s), Of("sprite_get_width", s), Of("sprite_get_height", s)},
         {"0", "1", "3", "2"}},
        // The automatic box takes in an added or merged frame.
        {"boxAfterAdding",
         Set("s", Add("keyed.png", 1, 1)) + fromSurface(s, 8, 6, 0) + Set("t", Add("keyed.png", 1, 1)) +
             Set("u", Add("keyed.png", 1)) + merge(t, Var("u")),
         [&] {
             auto v = Box(s);
             auto w = Box(t);
             v.insert(v.end(), w.begin(), w.end());
             return v;
         }(),
         {"0", "0", "3", "2", "0", "0", "3", "2"}},
        // Merging appends the source's frames scaled to the destination's size.
        {"merge", Set("s", Add("strip.png", 2)) + Set("t", Add("keyed.png", 1)) + merge(s, t) + Frame(s, 2),
         {Of("sprite_get_number", s), Of("sprite_get_width", s), Of("sprite_get_height", s),
          Of("sprite_get_number", t), At(0, 0), At(13, 1), At(40, 1)},
         {"3", "50", "2", "1", Word(kHalf), Word(kBody), Word(kKey)}},
        // Into a sprite without frames: the source's frames at their size.
        {"mergeIntoEmpty", Set("s", pending) + Set("t", Add("keyed.png", 1)) + merge(s, t) + Frame(s, 0),
         {Of("sprite_get_number", s), Of("sprite_get_width", s), Of("sprite_get_height", s), At(1, 1)},
         {"1", "4", "3", Word(kBody)}},
        // Into itself: each of its own frames once more.
        {"mergeSelf", Set("s", Add("strip.png", 2)) + merge(s, s) + Frame(s, 3),
         {Of("sprite_get_number", s), At(0, 0)},
         {"4", Word({50, 10, 20, 255})}},
        // A sprite of the game file has no frames of its own to merge with
        // until it is duplicated.
        {"mergeFileSprite",
         Set("t", Add("keyed.png", 1)) + merge(N(0), t) + merge(t, N(0)) + Set("d", Call("sprite_duplicate", {N(0)})) +
             merge(Var("d"), t),
         {Of("sprite_get_number", N(0)), Of("sprite_get_number", t), Of("sprite_get_number", Var("d")),
          Of("sprite_get_width", Var("d"))},
         {"1", "1", "2", "4"}},
    };
    TempFolder dir;
    const ProcessRun run = RunChecks(dir, checks, [](testgames::BytecodeGameParts& game) {
        gamedata::SpriteEntry sprite;
        sprite.name = "spr_file";
        sprite.width = 4;
        sprite.height = 4;
        sprite.plainForm = true;
        sprite.frames = {0u};
        game.sprites = {sprite};
        game.pageEntries = {{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, 0}};
        game.texturePages = {{0, ImageFixtures::EncodeRgbaPng(4, 4, Bytes(64, 255))}};
    });
    EXPECT_EQ(run.exitCode, 0) << run.output;
    ExpectChecks(checks, run.output);
    EXPECT_NE(run.output.find("sprite_merge() requires the destination sprite to have been duplicated"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("sprite_merge() requires the source sprite to have been duplicated"), std::string::npos)
        << run.output;
}

TEST(RunImageLoadingChecks, BackgroundsFromFiles)
{
    const std::string b = Var("b");
    const auto size = [](const std::string& bg) {
        return std::vector<std::string>{Of("background_exists", bg), Of("background_get_width", bg),
                                        Of("background_get_height", bg)};
    };
    const auto replace = [](const std::string& bg, const std::string& file) {
        return Call("background_replace", {bg, Text(file), N(0), N(0)});
    };
    const std::vector<Check> checks = {
        // Without remove-back the file's alpha is kept; the flags read back;
        // three arguments preload, a fourth says.
        {"bgKeep",
         Set("b", BgAdd("keyed.png")) + Set("p", Call("background_add", {Text("keyed.png"), N(0), N(0), N(0)})) +
             Back(b),
         {Of("background_get_width", b), Of("background_get_height", b), Of("background_get_transparent", b),
          Of("background_get_smooth", b), Of("background_get_preload", b), Of("background_get_preload", Var("p")),
          At(0, 0), At(0, 2)},
         {"4", "3", "0", "0", "1", "0", Word(kHalf), Word(kKey)}},
        // Remove-back and smoothing as for sprites.
        {"bgSmooth", Set("b", BgAdd("keyed.png", 1, 1)) + Back(b),
         {Of("background_get_transparent", b), Of("background_get_smooth", b), At(0, 0), At(1, 1), At(0, 2)},
         {"1", "1", Word({10, 20, 30, 223}), Word({200, 40, 10, 127}), Word({255, 0, 255, 0})}},
        // Backgrounds are decoded at their size whatever the texture scale.
        {"bgScale",
         Do("texture_global_scale", {N(2)}) + Set("b", BgAdd("keyed.png")) + Do("texture_global_scale", {N(1)}),
         {Of("background_get_width", b), Of("background_get_height", b)},
         {"4", "3"}},
        // A missing file gives -1 and adds nothing.
        {"bgMissing",
         Set("before", BgAdd("keyed.png")) + Set("bad", BgAdd("nothere.png")) + Set("after", BgAdd("keyed.png")),
         {Var("bad"), Minus(Var("after"), Var("before"))},
         {"-1", "1"}},
        {"bgFolder",
         Set("before", BgAdd("keyed.png")) + Set("bad", BgAdd("folder.png")) + Set("after", BgAdd("keyed.png")),
         {Var("bad"), Minus(Var("after"), Var("before"))},
         {"-1", "1"}},
        {"bgNoName", Set("before", BgAdd("keyed.png")) + Set("bad", BgAdd("")) + Set("after", BgAdd("keyed.png")),
         {Var("bad"), Minus(Var("after"), Var("before"))},
         {"-1", "1"}},
        // A file that is read but gives no picture still gives a background, empty.
        {"bgEmpty", Set("b", BgAdd("empty.png")), size(b), {"1", "0", "0"}},
        {"bgJunk", Set("b", BgAdd("junk.png")), size(b), {"1", "0", "0"}},
        {"bgCut", Set("b", BgAdd("cut.png")), size(b), {"1", "0", "0"}},
        {"bgCutJpeg", Set("b", BgAdd("cut.jpg")), size(b), {"1", "0", "0"}},
        {"bgCutGif", Set("b", BgAdd("cut.gif")), size(b), {"1", "0", "0"}},
        // Wider than a texture can be: red, cut to 2048.
        {"bgBig", Set("b", BgAdd("big.png")) + Back(b),
         {Of("background_get_width", b), Of("background_get_height", b), At(5, 5)},
         {"2048", "100", Word({255, 0, 0, 255})}},
        {"bgReplace", Set("b", BgAdd("keyed.png")) + Set("r", replace(b, "strip.png")) + Back(b),
         {Var("r"), Of("background_get_width", b), Of("background_get_height", b), At(7, 1)},
         {"1", "100", "2", Word({7, 10, 20, 255})}},
        // A missing file is refused; a file read that gives no picture is
        // taken, and the background stays as it was.
        {"bgReplaceBad",
         Set("b", BgAdd("keyed.png")) + Set("r1", replace(b, "nothere.png")) + Set("r2", replace(b, "junk.png")) +
             Set("r3", replace(b, "empty.png")) + Back(b),
         {Var("r1"), Var("r2"), Var("r3"), Of("background_get_width", b), At(1, 1)},
         {"0", "1", "1", "4", Word(kBody)}},
    };
    TempFolder dir;
    const ProcessRun run = RunChecks(dir, checks);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    ExpectChecks(checks, run.output);
    EXPECT_TRUE(LineWith(run.output, "Failed to decode background data in", "junk.png")) << run.output;
    EXPECT_TRUE(LineWith(run.output, "Failed to decode background data in", "cut.png")) << run.output;
    EXPECT_NE(run.output.find("Error creating background: image width or height exceeds maximum texture size of 2048"),
              std::string::npos)
        << run.output;
}

// An empty file has nothing to decode, so nothing fails to decode.
TEST(RunImageLoadingChecks, AnEmptyBackgroundFileIsNotDecoded)
{
    const std::vector<Check> checks = {
        {"bgEmpty",
         Set("b", BgAdd("empty.png")) +
             Set("r", Call("background_replace", {Var("b"), Text("empty.png"), N(0), N(0)})),
         {Of("background_exists", Var("b")), Of("background_get_width", Var("b")), Var("r")},
         {"1", "0", "1"}},
    };
    TempFolder dir;
    const ProcessRun run = RunChecks(dir, checks);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    ExpectChecks(checks, run.output);
    EXPECT_FALSE(LineWith(run.output, "Failed to decode", "empty.png")) << run.output;
}

// sprite_add, sprite_replace, background_add and background_replace of URLs:
// an index (or 0 for a replace) at once, the image when the image-loaded
// event comes, with "filename", "id", "http_status" and "status" in its map;
// a reply that is not 200, is empty or is no picture leaves the image as it
// was, and so does one for a sprite or background deleted meanwhile.
TEST(RunImageLoadingChecks, ImagesFromUrlsAndTheirEvent)
{
    const std::string strip = Strip(), keyed = Keyed(), junk = "this is not an image of any kind";
    HttpTestServer server([&](const HttpTestRequest& request) {
        HttpTestResponse response;
        const std::string path = request.target.substr(0, request.target.find('?'));
        if (path == "/strip.png") response.body = strip;
        else if (path == "/keyed.png") response.body = keyed;
        else if (path == "/junk") response.body = junk;
        else if (path == "/gone" || path == "/gonepng") {
            response.status = 404;
            response.body = path == "/gone" ? "gone" : strip;
        }
        return response;  // "/empty": 200 with no body
    });
    const auto url = [&](const std::string& path, const std::string& tag) {
        return Text(server.Url(path + "?" + tag));
    };
    const auto spriteAdd = [&](const std::string& path, const std::string& tag, double frames = 2,
                               double removeBack = 0) {
        return Set(tag, Call("sprite_add", {url(path, tag), N(frames), N(removeBack), N(0), N(3), N(1)}));
    };
    const auto spriteReplace = [&](const std::string& path, const std::string& tag) {
        return Set(tag, Add("keyed.png", 1)) +
               Set("q" + tag, Call("sprite_replace", {Var(tag), url(path, tag), N(2), N(0), N(0), N(3), N(1)}));
    };
    const auto bgAdd = [&](const std::string& path, const std::string& tag, double removeBack = 0) {
        return Set(tag, Call("background_add", {url(path, tag), N(removeBack), N(0)}));
    };
    const auto bgReplace = [&](const std::string& path, const std::string& tag) {
        return Set(tag, BgAdd("keyed.png")) +
               Set("q" + tag, Call("background_replace", {Var(tag), url(path, tag), N(0), N(0)}));
    };
    const std::vector<std::string> tags = {"s1", "s2", "s3", "s4", "s5", "s6", "s7", "r1", "r2",
                                           "r5", "b1", "b2", "b3", "b4", "b5", "r3", "r4", "r6"};
    std::string create =
        spriteAdd("/strip.png", "s1") + spriteAdd("/empty", "s2") + spriteAdd("/junk", "s3") +
        spriteAdd("/gone", "s4") + spriteAdd("/keyed.png", "s5", 1, 1) + spriteAdd("/strip.png", "s6") +
        Do("sprite_delete", {Var("s6")}) + spriteAdd("/gonepng", "s7") + spriteReplace("/strip.png", "r1") +
        spriteReplace("/junk", "r2") + spriteReplace("/strip.png", "r5") + Do("sprite_delete", {Var("r5")}) +
        bgAdd("/strip.png", "b1") + bgAdd("/gone", "b2") + bgAdd("/junk", "b3") + bgAdd("/strip.png", "b4") +
        Do("background_delete", {Var("b4")}) + bgAdd("/keyed.png", "b5", 1) + bgReplace("/strip.png", "r3") +
        bgReplace("/junk", "r4") + bgReplace("/strip.png", "r6") + Do("background_delete", {Var("r6")}) +
        Set("events", N(0));
    std::vector<std::string> ids;
    for (const std::string& tag : tags) ids.push_back(Var(tag));
    // What shows at once: a sprite that exists without frames, a replace
    // answering 0 with the old image kept, a background of no size.
    create += ShowValues("IDS", ids) +
              ShowValues("AT_ONCE", {Of("sprite_exists", Var("s1")), Of("sprite_get_number", Var("s1")), Var("qr1"),
                                     Of("sprite_get_number", Var("r1")), Of("background_exists", Var("b1")),
                                     Of("background_get_width", Var("b1")), Var("qr3"),
                                     Of("background_get_width", Var("r3"))});
    const auto field = [](const char* key) { return Call("ds_map_find_value", {"pushb @async_load\n", Text(key)}); };
    const std::string id = Var("id");
    const std::string event =
        Set("id", field("id")) +
        ShowValues("ASYNC", {field("filename"), id, field("http_status"), field("status"), Of("sprite_get_number", id),
                             Of("sprite_get_width", id), Of("sprite_get_xoffset", id),
                             Of("sprite_get_transparent", id), Of("sprite_get_bbox_right", id),
                             Of("sprite_get_bbox_bottom", id), Of("background_get_width", id),
                             Of("background_get_transparent", id)}) +
        Set("events", Var("events") + N(1) + "add.v.v\n") + Var("events") + N(double(tags.size())) +
        "set.v.v eq\nbf more\n" + Do("game_end", {}) + "more:\n";
    TempFolder dir;
    for (const auto& [name, content] : Files()) dir.Write(name, content);
    testgames::BytecodeGameParts game;
    const int32_t createEntry = game.code.Add("gml_Object_obj_main_Create_0", create);
    const int32_t eventEntry = game.code.Add("gml_Object_obj_main_Other_60", event);
    ASSERT_GE(createEntry, 0) << game.code.Error();
    ASSERT_GE(eventEntry, 0) << game.code.Error();
    game.events[0] = {{0, createEntry}};
    game.events[7] = {{60, eventEntry}};
    ProcessRun run = testgames::RunGame(dir, testgames::WriteBytecodeGame(game),
                                        "-headless -output " + ShellQuote(dir / "out.log") + " -debugoutput " +
                                            ShellQuote(dir / "debug.log"));
    const std::string log = run.output + "\n" + dir.Read("out.log") + dir.Read("debug.log");
    EXPECT_EQ(run.exitCode, 0) << log;
    const std::vector<std::string> shown = Row(log, "IDS");
    ASSERT_EQ(shown.size(), tags.size()) << log;
    EXPECT_EQ(Row(log, "AT_ONCE"), (std::vector<std::string>{"1", "0", "0", "1", "1", "0", "0", "4"})) << log;
    // Per reply: http_status and status; the sprite's frames, width, x
    // origin, transparent flag, box right and bottom; the background's width
    // and transparent flag ("*": not looked at).
    const std::string _ = "*";
    const std::map<std::string, std::vector<std::string>> expected = {
        {"s1", {"200", "0", "2", "50", "3", "0", "49", "1", _, _}},
        {"s2", {"200", "-1", "0", _, _, _, _, _, _, _}},
        {"s3", {"200", "0", "0", _, _, _, _, _, _, _}},
        {"s4", {"404", "0", "0", _, _, _, _, _, _, _}},
        {"s5", {"200", "0", "1", "4", "3", "1", "3", "1", _, _}},
        {"s6", {"200", "0", "-1", _, _, _, _, _, _, _}},
        {"s7", {"404", "0", "0", _, _, _, _, _, _, _}},
        {"r1", {"200", "0", "2", "50", "3", "0", _, _, _, _}},
        {"r2", {"200", "0", "1", "4", "0", _, _, _, _, _}},
        {"r5", {"200", "0", "-1", _, _, _, _, _, _, _}},
        {"b1", {"200", "0", _, _, _, _, _, _, "100", "0"}},
        {"b2", {"404", "0", _, _, _, _, _, _, "0", _}},
        {"b3", {"200", "0", _, _, _, _, _, _, "0", _}},
        {"b4", {"200", "0", _, _, _, _, _, _, "-1", _}},
        {"b5", {"200", "0", _, _, _, _, _, _, "4", "1"}},
        {"r3", {"200", "0", _, _, _, _, _, _, "100", _}},
        {"r4", {"200", "0", _, _, _, _, _, _, "4", _}},
        {"r6", {"200", "0", _, _, _, _, _, _, "-1", _}},
    };
    std::istringstream in(log);
    std::map<std::string, int> seen;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("ASYNC ", 0) != 0) continue;
        std::istringstream words(line.substr(6));
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        ASSERT_EQ(w.size(), 12u) << line;
        const std::string tag = w[0].substr(w[0].find('?') + 1);
        ASSERT_TRUE(expected.count(tag)) << line;
        SCOPED_TRACE(tag);
        ++seen[tag];
        const size_t k = size_t(std::find(tags.begin(), tags.end(), tag) - tags.begin());
        EXPECT_EQ(w[1], shown[k]) << "the map's id";
        std::vector<std::string> got(w.begin() + 2, w.end());
        const std::vector<std::string>& e = expected.at(tag);
        for (size_t i = 0; i < e.size(); ++i)
            if (e[i] == _) got[i] = _;
        EXPECT_EQ(got, e) << line;
    }
    for (const std::string& tag : tags) EXPECT_EQ(seen[tag], 1) << tag << "\n" << log;
    for (const char* tag : {"s3", "r2", "b3", "r4"})
        EXPECT_TRUE(LineWith(log, "Failed to decode", server.Url(std::string("/junk?") + tag))) << tag << "\n" << log;
}

}  // namespace QS_FILE_ID
