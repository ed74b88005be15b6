// Writes the seed corpus of the skeleton record fuzzer: mode byte, JSON, a
// zero byte, atlas.
#include <string>

#include "TextSeeds.h"
#include "FuzzEntry.h"

namespace {
// The region names must stay those that kJson's attachments use: body by its own name, and the
// mesh m by its path, hand.
const std::string kAtlas = "page.png\nsize: 64, 64\nformat: RGBA8888\nfilter: Linear, Linear\nrepeat: none\n"
                           "body\n rotate: false\n xy: 0, 0\n size: 32, 32\n orig: 32, 32\n offset: 0, 0\n index: -1\n"
                           "hand\n rotate: true\n xy: 32, 0\n size: 16, 16\n orig: 16, 16\n offset: 0, 0\n index: -1\n";
// The hit slot carries a bounding box, a square from -10 to 10 about the arm bone, which gives the
// fuzzer's bounds and collision calls a shape to meet. The arm turns from 0 to 90 degrees in one
// second, with event e halfway, so the square's angle depends on the frame posed.
const std::string kJson =
    R"({"bones":[{"name":"root"},{"name":"arm","parent":"root","length":10,"rotation":30}],
"slots":[{"name":"body","bone":"root","attachment":"body"},{"name":"hit","bone":"arm","attachment":"box"},{"name":"hand","bone":"arm","attachment":"m"}],
"skins":{"default":{"body":{"body":{"width":32,"height":32}},"hit":{"box":{"type":"boundingbox","vertexCount":4,"vertices":[-10,-10,10,-10,10,10,-10,10]}},
"hand":{"m":{"type":"mesh","path":"hand","uvs":[0,0,1,0,0,1],"triangles":[0,1,2],"vertices":[0,0,9,0,0,9]}}}},
"events":{"e":{"int":1,"string":"s"}},
"animations":{"a":{"bones":{"arm":{"rotate":[{"time":0,"angle":0},{"time":1,"angle":90}]}},"events":[{"time":0.5,"name":"e"}]}}})";
// Event keys before 0, at one time and past the animation's end: the
// looping pose once read past the event frames.
const std::string kOddEvents =
    R"({"bones":[{"name":"root"}],"slots":[{"name":"body","bone":"root"}],"skins":{"default":{}},"events":{"e":{}},
"animations":{"a":{"bones":{"root":{"rotate":[{"time":0,"angle":0},{"time":1,"angle":90}]}},"events":[{"time":-5.5,"name":"e"}]},
"b":{"events":[{"time":-1,"name":"e"},{"time":0.5,"name":"e"},{"time":0.5,"name":"e"},{"time":9,"name":"e"}]}}})";
} // namespace

static int WriteSeeds(const std::string& folder)
{
    // Count and character make a string of one zero byte; the plain literal "\0" would give an
    // empty one. The fuzzer ends the JSON at the first zero after the mode byte and takes the rest
    // as the atlas.
    const std::string zero(1, '\0');
    return WriteByteSeeds(folder,
                          {
                              "\x02" + kJson + zero + kAtlas,
                              "\x01" + kJson + zero + kAtlas,
                              "\x00" + kJson,
                              "\x01" + kOddEvents + zero + kAtlas,
                              std::string("\x00", 1) + R"({"bones":[{"name":"root"}],"skins":{"default":{}}})" + zero + "page.png\n",
                          });
}

QS_SEED_WRITER(SkeletonRecord, WriteSeeds);
