// Image files and URL replies of every kind the decoders take (PNG, JPEG of
// each kind, GIF with a transparent index and a local colour map) through each
// built-in that takes them, in games run by the real runner. What a built-in
// made is drawn onto a surface and its pixels read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gamedata/FormWriter.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/HttpTestServer.h"
#include "support/ImageFixtures.h"
#include "support/VectorSprites.h"

namespace QS_FILE_ID {

using namespace ImageFixtures;

namespace {
std::string Show(const std::string& push) { return "\n" + push + "\ncall.i @show_debug_message 1\npopz.v\n"; }
std::string Number(double n) { return "push.d " + std::to_string(n) + "\nconv.d.v\n"; }
std::string Text(const std::string& s) { return "push.s \"" + s + "\"\nconv.s.v\n"; }
std::string Do(const std::string& call) { return "\n" + call + "\npopz.v\n"; }
// Arguments in the order they are written in a call (pushed last first).
std::string Args(const std::vector<std::string>& pushes)
{
    std::string code;
    for (auto it = pushes.rbegin(); it != pushes.rend(); ++it) code += *it + "\n";
    return code;
}

// The one colour every image shows where it is opaque.
constexpr Rgb kColour{200, 40, 10};
constexpr int kGrey = 128;

Bytes Samples(int pixels, int components)
{
    Bytes samples;
    for (int i = 0; i < pixels; ++i) {
        if (components == 1) samples.push_back(kGrey);
        else samples.insert(samples.end(), {kColour.r, kColour.g, kColour.b});
    }
    return samples;
}

struct Image {
    std::string name;
    Bytes bytes;
    int width, height;
    bool grey = false;
    bool gif = false;  // (0, 0) is the transparent index
};

// PNG, baseline, progressive and grey JPEG, and a GIF whose only image has a
// local colour map, lies one pixel into its screen and has a transparent
// index; a JPEG under a ".png" name shows that the content decides. The
// pixels looked at are (2, 1) and (1, 0): the GIF's image starts at (1, 0)
// with its transparent index.
std::vector<Image> Images()
{
    Bytes rgba;
    for (int i = 0; i < 8 * 6; ++i) rgba.insert(rgba.end(), {kColour.r, kColour.g, kColour.b, 255});
    GifParams gif;
    gif.screenWidth = 6;
    gif.screenHeight = 4;
    gif.left = 1;
    gif.width = 4;
    gif.height = 4;
    gif.localMap = {{0, 0, 0}, kColour};
    gif.controlFlags = 1;
    gif.transparentIndex = 0;
    gif.indices = Bytes(16, 1);
    gif.indices[0] = 0;
    return {
        {"a.png", EncodeRgbaPng(8, 6, rgba), 8, 6},
        {"b.jpg", EncodeJpeg({64, 48, 3, false, false, Samples(64 * 48, 3)}), 64, 48},
        {"c.jpg", EncodeJpeg({16, 16, 3, true, false, Samples(16 * 16, 3)}), 16, 16},
        {"d.jpg", EncodeJpeg({8, 8, 1, false, false, Samples(64, 1)}), 8, 8, true},
        {"e.gif", EncodeGif(gif), 6, 4, false, true},
        {"f.png", EncodeJpeg({16, 8, 3, false, false, Samples(16 * 8, 3)}), 16, 8},
    };
}

// Draws with the code onto a fresh transparent surface and shows the pixels
// at (2, 1) and (1, 0) as words (alpha in the high byte).
std::string Probe(const std::string& draw)
{
    const std::string surface = "push.v self.$surf";
    return Args({Number(64), Number(64)}) + "call.i @surface_create 2\npop.v.v self.$surf\n" +
           Do(surface + "\ncall.i @surface_set_target 1") + Do(Args({Number(0), Number(0)}) + "call.i @draw_clear_alpha 2") +
           Do(draw) + Do("call.i @surface_reset_target 0") +
           Show(Args({surface, Number(2), Number(1)}) + "call.i @surface_getpixel_ext 3") +
           Show(Args({surface, Number(1), Number(0)}) + "call.i @surface_getpixel_ext 3") +
           Do(surface + "\ncall.i @surface_free 1");
}

std::string DrawSprite(const std::string& sprite)
{
    return Args({sprite, Number(0), Number(0), Number(0)}) + "call.i @draw_sprite 4";
}

// Shows "case <name>" and then what each built-in made of the file.
std::string TryFile(const std::string& name)
{
    const std::string s = "push.v self.$s", b = "push.v self.$b";
    return Show(Text("case " + name)) +
           Args({Text(name), Number(1), Number(0), Number(0), Number(0), Number(0)}) +
           "call.i @sprite_add 6\npop.v.v self.$s\n" + Show("push.v self.$s\ncall.i @sprite_get_width 1") +
           Show("push.v self.$s\ncall.i @sprite_get_height 1") + Probe(DrawSprite(s)) +
           Show(Args({"push.v self.$target", Text(name), Number(1), Number(0), Number(0), Number(0), Number(0)}) +
                "call.i @sprite_replace 7") +
           Show("push.v self.$target\ncall.i @sprite_get_width 1") + Probe(DrawSprite("push.v self.$target")) +
           Args({Text(name), Number(0), Number(0)}) + "call.i @background_add 3\npop.v.v self.$b\n" +
           Show(b + "\ncall.i @background_get_width 1") + Show(b + "\ncall.i @background_get_height 1") +
           Probe(Args({b, Number(0), Number(0)}) + "call.i @draw_background 3") +
           Show(Args({"push.v self.$btarget", Text(name), Number(0), Number(0)}) + "call.i @background_replace 4") +
           Show("push.v self.$btarget\ncall.i @background_get_width 1");
}

// The lines after "case <name>" up to the next case.
std::map<std::string, std::vector<std::string>> Cases(const std::string& log)
{
    std::map<std::string, std::vector<std::string>> cases;
    std::vector<std::string>* current = nullptr;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("case ", 0) == 0) current = &cases[line.substr(5)];
        else if (current) current->push_back(line);
    }
    return cases;
}

struct Pixel {
    int r, g, b, a;
};
Pixel PixelOf(const std::string& word)
{
    const auto v = static_cast<uint32_t>(std::strtoul(word.c_str(), nullptr, 10));
    return {int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), int(v >> 24)};
}

// The image's colour (JPEG within a few levels), opaque.
void ExpectColour(const Image& image, const std::string& word, const std::string& what)
{
    const Pixel p = PixelOf(word);
    const int r = image.grey ? kGrey : kColour.r, g = image.grey ? kGrey : kColour.g, b = image.grey ? kGrey : kColour.b;
    EXPECT_NEAR(p.r, r, 3) << what;
    EXPECT_NEAR(p.g, g, 3) << what;
    EXPECT_NEAR(p.b, b, 3) << what;
    EXPECT_EQ(p.a, 255) << what;
}

ProcessRun RunCreate(const TempFolder& dir, const std::string& create, std::vector<std::vector<gamedata::EventEntry>>* more,
                     testgames::BytecodeGameParts& game)
{
    const int32_t entry = game.code.Add("gml_Object_obj_main_Create_0", create);
    EXPECT_GE(entry, 0) << game.code.Error();
    game.events[0] = {{0, entry}};
    if (more)
        for (size_t k = 0; k < more->size(); ++k)
            if (!(*more)[k].empty()) game.events[k] = (*more)[k];
    return testgames::RunGame(dir, testgames::WriteBytecodeGame(game),
                              "-headless -output " + ShellQuote(dir / "out.log") + " -debugoutput " + ShellQuote(dir / "log.txt"));
}
}  // namespace

TEST(RunImages, EveryImageKindLoadsThroughTheSpriteAndBackgroundBuiltIns)
{
    TempFolder dir;
    const std::vector<Image> images = Images();
    const Bytes target = EncodeRgbaPng(1, 1, {0, 0, 0, 255});
    dir.Write("target.png", std::string(target.begin(), target.end()));
    std::string create = Args({Text("target.png"), Number(1), Number(0), Number(0), Number(0), Number(0)}) +
                         "call.i @sprite_add 6\npop.v.v self.$target\n" + Args({Text("target.png"), Number(0), Number(0)}) +
                         "call.i @background_add 3\npop.v.v self.$btarget\n";
    for (const Image& image : images) {
        dir.Write(image.name, std::string(image.bytes.begin(), image.bytes.end()));
        create += TryFile(image.name);
    }
    testgames::BytecodeGameParts game;
    const ProcessRun run = RunCreate(dir, create + Show(Text("case end")) + Do("call.i @game_end 0"), nullptr, game);
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    const std::string log = dir.Read("out.log");
    const auto cases = Cases(log);
    for (const Image& image : images) {
        SCOPED_TRACE(image.name);
        ASSERT_TRUE(cases.count(image.name)) << log;
        const std::vector<std::string>& v = cases.at(image.name);
        ASSERT_EQ(v.size(), 14u) << log;
        // sprite_add: size and pixels; the GIF's transparent index is clear.
        EXPECT_EQ(v[0], std::to_string(image.width));
        EXPECT_EQ(v[1], std::to_string(image.height));
        ExpectColour(image, v[2], "sprite_add");
        if (image.gif) EXPECT_EQ(PixelOf(v[3]).a, 0) << v[3];
        else ExpectColour(image, v[3], "sprite_add");
        // sprite_replace
        EXPECT_EQ(v[4], "1");
        EXPECT_EQ(v[5], std::to_string(image.width));
        ExpectColour(image, v[6], "sprite_replace");
        // background_add and background_replace
        EXPECT_EQ(v[8], std::to_string(image.width));
        EXPECT_EQ(v[9], std::to_string(image.height));
        ExpectColour(image, v[10], "background_add");
        EXPECT_EQ(v[12], "1");
        EXPECT_EQ(v[13], std::to_string(image.width));
    }
}

// sprite_add and background_add of a URL decode the reply by its content
// when the image-loaded event comes. A URL ends in "?s" for a sprite and in
// "?b" for a background, so that the event can tell which it has loaded.
TEST(RunImages, ImagesFromUrlsDecodeEveryKind)
{
    const std::vector<Image> images = Images();
    HttpTestServer server([&images](const HttpTestRequest& request) {
        HttpTestResponse response;
        response.status = 404;
        for (const Image& image : images)
            if (request.target.rfind("/" + image.name + "?", 0) == 0) {
                response.status = 200;
                response.body.assign(image.bytes.begin(), image.bytes.end());
            }
        return response;
    });
    TempFolder dir;
    std::string create = Number(0) + "pop.v.v self.$loaded\n";
    for (const Image& image : images) {
        create += Args({Text(server.Url("/" + image.name + "?s")), Number(1), Number(0), Number(0), Number(0), Number(0)}) +
                  "call.i @sprite_add 6\npopz.v\n" + Args({Text(server.Url("/" + image.name + "?b")), Number(0), Number(0)}) +
                  "call.i @background_add 3\npopz.v\n";
    }
    // The image-loaded event: the URL, the loaded sprite or background's
    // width and its pixels; the last reply ends the game.
    const auto field = [](const char* key) {
        return std::string("push.s \"") + key + "\"\nconv.s.v\npushb @async_load\ncall.i @ds_map_find_value 2\n";
    };
    const std::string id = "push.v self.$id";
    const std::string event =
        field("filename") + "pop.v.v self.$f\n" + field("id") + "pop.v.v self.$id\n" + Show("push.v self.$f") +
        "push.v self.$f\ncall.i @string_length 1\npush.v self.$f\ncall.i @string_char_at 2\n" + Text("s") +
        "set.v.v eq\nbf background\n" + Show(id + "\ncall.i @sprite_get_width 1") + Probe(DrawSprite(id)) +
        "b counted\nbackground:\n" + Show(id + "\ncall.i @background_get_width 1") +
        Probe(Args({id, Number(0), Number(0)}) + "call.i @draw_background 3") + "counted:\npush.v self.$loaded\n" +
        Number(1) + "add.v.v\npop.v.v self.$loaded\npush.v self.$loaded\n" + Number(2 * double(images.size())) +
        "set.v.v eq\nbf done\n" + Do("call.i @game_end 0") + "done:";
    testgames::BytecodeGameParts game;
    const int32_t loaded = game.code.Add("gml_Object_obj_main_Other_60", event);
    ASSERT_GE(loaded, 0) << game.code.Error();
    std::vector<std::vector<gamedata::EventEntry>> more(14);
    more[7] = {{60, loaded}};
    const ProcessRun run = RunCreate(dir, create, &more, game);
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    const std::string log = dir.Read("out.log");
    EXPECT_EQ(dir.Read("log.txt").find("Failed to decode"), std::string::npos) << dir.Read("log.txt");
    // Each reply: its URL, the width and the two pixels, in the order the replies came.
    std::istringstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    int seen = 0;
    for (size_t i = 0; i + 2 < lines.size(); ++i)
        for (const Image& image : images)
            for (const char* kind : {"?s", "?b"}) {
                if (lines[i] != server.Url("/" + image.name + kind)) continue;
                SCOPED_TRACE(image.name + kind);
                ++seen;
                EXPECT_EQ(lines[i + 1], std::to_string(image.width));
                ExpectColour(image, lines[i + 2], "from a URL");
            }
    EXPECT_EQ(seen, 2 * int(images.size())) << log;
}

// The bitmaps of a vector sprite file and the atlas pages of a skeleton
// sprite file decode as JPEG and GIF as well as PNG.
TEST(RunImages, VectorAndSkeletonSpriteTexturesDecodeEveryKind)
{
    TempFolder dir;
    const std::vector<Image> images = Images();
    std::string create;
    for (const Image& image : images) {
        // A vector sprite whose one shape, an 8 x 4 rectangle, is filled with the image.
        gamedata::VectorItemData bitmap;
        bitmap.type = 2;
        bitmap.id = 7;
        bitmap.bitmapKind = image.gif ? 4 : image.bytes[0] == 0x89 ? 3 : 1;  // GIF, PNG, JPEG
        bitmap.blocks[0] = image.bytes;
        gamedata::VectorFill fill;
        fill.type = 3;
        fill.bitmapId = 7;
        fill.matrix[0] = fill.matrix[4] = 1.0f / vectortest::kTwips;
        gamedata::VectorData vector =
            vectortest::OneFrame({bitmap, vectortest::Shape(fill, vectortest::Rect(0, 0, 8, 4))},
                                 {vectortest::Place(1, 1)}, 0, 8, 0, 4);
        const Bytes kvs = gamedata::EncodeVector(vector);
        const std::string stem = image.name.substr(0, image.name.find('.'));
        dir.Write(stem + ".kvs", std::string(kvs.begin(), kvs.end()));
        create += Show(Text("case " + stem + ".kvs")) +
                  Args({Text(stem + ".kvs"), Number(1), Number(0), Number(0), Number(0), Number(0)}) +
                  "call.i @sprite_add 6\npop.v.v self.$v\n" + Probe(DrawSprite("push.v self.$v"));
        // A skeleton whose atlas says its page is 64 x 64: the page image's own size replaces it once it decodes.
        dir.Write(stem + "_skel.json", R"({"skeleton":{"width":40,"height":30},"bones":[{"name":"root"}]})");
        dir.Write(stem + "_skel.atlas", image.name + "\nsize: 64, 64\nformat: RGBA8888\nfilter: Linear, Linear\n"
                                                     "repeat: none\nbody\n rotate: false\n xy: 0, 0\n size: 4, 4\n"
                                                     " orig: 4, 4\n offset: 0, 0\n index: -1\n");
        dir.Write(image.name, std::string(image.bytes.begin(), image.bytes.end()));
        create += Show(Args({Text(stem + "_skel.json"), Number(1), Number(0), Number(0), Number(0), Number(0)}) +
                       "call.i @sprite_add 6");
    }
    testgames::BytecodeGameParts game;
    const ProcessRun run = RunCreate(dir, create + Do("call.i @game_end 0"), nullptr, game);
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    const std::string log = dir.Read("out.log");
    const auto cases = Cases(log);
    for (const Image& image : images) {
        SCOPED_TRACE(image.name);
        const std::string stem = image.name.substr(0, image.name.find('.'));
        ASSERT_TRUE(cases.count(stem + ".kvs")) << log;
        const std::vector<std::string>& v = cases.at(stem + ".kvs");
        ASSERT_GE(v.size(), 2u) << log;
        ExpectColour(image, v[0], "vector bitmap");
        const std::string page = "First page name: " + image.name + ", size: " + std::to_string(image.width) + ", " +
                                 std::to_string(image.height);
        EXPECT_NE(dir.Read("log.txt").find(page), std::string::npos) << page << "\n" << dir.Read("log.txt");
    }
}

// An image narrower than the frames asked of it would give frames of no
// pixel: sprite_add refuses it (-1) and sprite_replace (0) keeps the sprite,
// each with the reason in the log; a strip of frames one pixel wide loads.
// An empty file is no image to decode: background_add keeps its index for it
// without a decoder's complaint.
TEST(RunImages, StripsNarrowerThanTheirFramesAreRefusedAndEmptyFilesAreNotDecoded)
{
    TempFolder dir;
    const Bytes strip = EncodeRgbaPng(2, 1, {200, 40, 10, 255, 10, 40, 200, 255});
    const Bytes wide = EncodeRgbaPng(3, 2, Bytes(3 * 2 * 4, 255));
    dir.Write("strip.png", std::string(strip.begin(), strip.end()));
    dir.Write("wide.png", std::string(wide.begin(), wide.end()));
    dir.Write("empty.png", "");
    const auto add = [](const std::string& name, int frames) {
        return Args({Text(name), Number(frames), Number(0), Number(0), Number(0), Number(0)}) + "call.i @sprite_add 6\n";
    };
    const std::string t = "push.v self.$t", two = "push.v self.$two", b = "push.v self.$b";
    const std::string create =
        Show(Text("case add")) + Show(add("strip.png", 4)) + Show(add("strip.png", 3)) +
        add("strip.png", 2) + "pop.v.v self.$two\n" + Show(two + "\ncall.i @sprite_get_number 1") +
        Show(two + "\ncall.i @sprite_get_width 1") + Show(Text("case replace")) + add("wide.png", 1) +
        "pop.v.v self.$t\n" +
        Show(Args({t, Text("strip.png"), Number(4), Number(0), Number(0), Number(0), Number(0)}) +
             "call.i @sprite_replace 7") +
        Show(t + "\ncall.i @sprite_get_number 1") + Show(t + "\ncall.i @sprite_get_width 1") +
        Show(Text("case background")) + Args({Text("empty.png"), Number(0), Number(0)}) +
        "call.i @background_add 3\npop.v.v self.$b\n" + Show(b + "\ncall.i @background_exists 1") +
        Show(b + "\ncall.i @background_get_width 1") + Show(Text("case end")) + Do("call.i @game_end 0");
    testgames::BytecodeGameParts game;
    const ProcessRun run = RunCreate(dir, create, nullptr, game);
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    const std::string log = dir.Read("out.log");
    const auto cases = Cases(log);
    ASSERT_TRUE(cases.count("add") && cases.count("replace") && cases.count("background")) << log;
    EXPECT_EQ(cases.at("add"), (std::vector<std::string>{"-1", "-1", "2", "1"})) << log;
    EXPECT_EQ(cases.at("replace"), (std::vector<std::string>{"0", "1", "3"})) << log;
    EXPECT_EQ(cases.at("background"), (std::vector<std::string>{"1", "0"})) << log;
    const std::string said = dir.Read("log.txt");
    for (const char* line : {"sprite_add: an image 2 pixels wide cannot be cut into 4 frames; it is not loaded\n",
                             "sprite_add: an image 2 pixels wide cannot be cut into 3 frames; it is not loaded\n",
                             "sprite_replace: an image 2 pixels wide cannot be cut into 4 frames; it is not loaded\n"})
        EXPECT_NE(said.find(line), std::string::npos) << line << said;
    EXPECT_EQ(said.find("Failed to decode"), std::string::npos) << said;
}

}  // namespace QS_FILE_ID
