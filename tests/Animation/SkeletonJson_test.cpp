/*
 * Checks that skeleton documents turn into the expected data or into an exact error message, with
 * the JSON written inside the tests. The reading tests build a JsonReader, which owns an atlas and
 * a parser, and hand it text, often wrapped by Document around two bones and two slots. The result
 * is then compared field by field, or found to be null with the message taken from Error(). Other
 * tests call the JSON layer directly for escapes, nesting depth, number conversion and hex digits.
 * The last one goes through real files and poses a skeleton with the loaded animation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "Animation/Animation.h"
#include "Animation/AnimationState.h"
#include "Animation/Atlas.h"
#include "Animation/Json.h"
#include "Animation/SkeletonJson.h"
#include "Animation/SkeletonTestSupport.h"

namespace QS_FILE_ID {

using namespace skeleton_test;

namespace {

// The page is 64 by 64, so "hand", at x 32 and 16 wide, spans u from 32/64 = 0.5 to 48/64 = 0.75.
// A mesh vertex with u 1 on that region lands on 0.75, which the mesh test expects. Only "body"
// and "hand" exist as regions, so a document that names another path is refused.
const char kAtlas[] = "page.png\nsize: 64, 64\nformat: RGBA8888\nfilter: Linear, Linear\nrepeat: none\n"
                      "body\n rotate: false\n xy: 0, 0\n size: 32, 32\n orig: 32, 32\n offset: 0, 0\n index: -1\n"
                      "hand\n rotate: false\n xy: 32, 0\n size: 16, 16\n orig: 16, 16\n offset: 0, 0\n index: -1\n";

// unique_ptr calls its deleter only for a non-null pointer, so the null result of a failed read is
// dropped without reaching SkeletonData_Destroy.
struct DataDeleter {
    void operator()(SkeletonData* data) const { SkeletonData_Destroy(data); }
};
using DataPtr = std::unique_ptr<SkeletonData, DataDeleter>;

// Reads a document against the small atlas above.
class JsonReader {
public:
    // sizeof counts the terminating zero of the literal, so one is taken off to pass the text
    // alone. atlas_ is already set when json_ is initialised because members are initialised in
    // declaration order; swapping the two fields would hand an unset pointer to
    // SkeletonJson_Create.
    JsonReader() : atlas_(Atlas_Create(kAtlas, sizeof kAtlas - 1, "", nullptr)), json_(SkeletonJson_Create(atlas_)) {}
    ~JsonReader()
    {
        // Taken down in the reverse of creation, since the parser was made from the atlas. The
        // tests declare their data after the JsonReader, so the data is gone before this runs.
        SkeletonJson_Destroy(json_);
        Atlas_Destroy(atlas_);
    }
    // The caller owns the result. It is null when the document is refused, so it has to be checked
    // before use.
    DataPtr Read(const std::string& text) { return DataPtr(SkeletonJson_ReadData(json_, text.data(), text.size())); }
    // Refers to the string inside json_, so a later Read can change what it shows; compare it
    // before reading the next document.
    const std::string& Error() const { return json_->error; }

private:
    Atlas* atlas_;
    SkeletonJson* json_;
};

// A document with two bones, two slots and what is given after them.
std::string Document(const std::string& rest)
{
    // The rest becomes further members of the top object, so it is given without outer braces or a
    // leading comma; the comma is added only when something follows it. Bones get the indices 0
    // "root" and 1 "arm", slots 0 "body" and 1 "hand". The skin lookups with slot 1 and the bone
    // indices in weighted vertices count on that order.
    return R"({"bones":[{"name":"root"},{"name":"arm","parent":"root","x":5,"rotation":10}],)"
           R"("slots":[{"name":"body","bone":"root","attachment":"body"},{"name":"hand","bone":"arm"}])" +
           (rest.empty() ? std::string() : "," + rest) + "}";
}

} // namespace

TEST(SkeletonJson, KeysMatchInAnyCaseAndSetupValuesAreRead)
{
    JsonReader reader;
    // Keys such as "SKELETON", "Bones" and "PARENT" are found whatever their case, and the words
    // after the closing brace do not make the read fail.
    DataPtr data = reader.Read(R"({"SKELETON":{"Hash":"h1","spine":"3.4","width":10},
        "Bones":[{"NAME":"root","scaleX":2,"inheritScale":false},{"name":"arm","PARENT":"root","Length":7,"shearY":3}],
        "slots":[{"name":"body","bone":"root","color":"ff000080","blend":"additive","attachment":"body"},
                 {"name":"odd","bone":"arm","color":"f00","blend":"Additive","attachment":5},
                 {"name":"half","bone":"arm","color":"zz00ff00"}],
        "skins":{"default":{"body":{"body":{"name":"shown","path":"body","width":32,"height":32}}}},
        "events":{"step":{"int":4,"string":"s"}}} trailing text)");
    ASSERT_TRUE(data) << reader.Error();
    EXPECT_EQ(data->hash, "h1");
    EXPECT_EQ(data->version, "3.4");
    ASSERT_EQ(data->bones.size(), 2u);
    EXPECT_FLOAT_EQ(data->bones[0]->scaleX, 2);
    EXPECT_FALSE(data->bones[0]->inheritScale);
    EXPECT_EQ(data->bones[1]->parent, data->bones[0].get());
    EXPECT_FLOAT_EQ(data->bones[1]->length, 7);
    EXPECT_FLOAT_EQ(data->bones[1]->shearY, 3);

    struct ColorCase {
        size_t slot;
        float r, g, b, a;
        BlendMode blend;
    };
    // A colour is four pairs of hex digits, each over 255, so "80" gives 128/255. A text that is
    // too short gives -1 in all four channels, while a bad pair spoils only its own: "zz00ff00"
    // gives -1, 0, 1, 0. Blend names, unlike keys, have to match in case, so "Additive" falls back
    // to normal.
    for (const ColorCase& c : {ColorCase{0, 1, 0, 0, 128.0f / 255, BLEND_MODE_ADDITIVE}, ColorCase{1, -1, -1, -1, -1, BLEND_MODE_NORMAL},
                               ColorCase{2, -1, 0, 1, 0, BLEND_MODE_NORMAL}}) {
        const SlotData* slot = data->slots[c.slot].get();
        SCOPED_TRACE(slot->name);
        EXPECT_FLOAT_EQ(slot->r, c.r);
        EXPECT_FLOAT_EQ(slot->g, c.g);
        EXPECT_FLOAT_EQ(slot->b, c.b);
        EXPECT_FLOAT_EQ(slot->a, c.a);
        EXPECT_EQ(slot->blendMode, c.blend);
    }
    // A setup attachment that is not a string is none.
    EXPECT_FALSE(data->slots[1]->hasAttachmentName);
    ASSERT_TRUE(data->defaultSkin);
    // The skin finds the attachment by its key; the attachment carries its own name.
    const Attachment* body = Skin_FindAttachment(data->defaultSkin, 0, "body");
    ASSERT_TRUE(body);
    EXPECT_EQ(body->name, "shown");
    ASSERT_EQ(data->events.size(), 1u);
    EXPECT_EQ(data->events[0]->intValue, 4);
    EXPECT_EQ(data->events[0]->stringValue, "s");
}

TEST(SkeletonJson, AttachmentsOfEveryKindAndLinkedMeshes)
{
    JsonReader reader;
    DataPtr data = reader.Read(Document(R"("skins":{"default":{"hand":{
        "box":{"type":"boundingbox","vertexCount":3,"vertices":[0,0,10,0,0,10]},
        "weighted":{"type":"boundingbox","vertexCount":2,"vertices":[1,0,1,2,1, 2,0,3,4,0.5,1,5,6,0.5]},
        "mesh":{"type":"mesh","path":"hand","uvs":[0,0,1,0,0,1],"triangles":[0,1,2],"vertices":[0,0,4,0,0,4],"hull":3},
        "line":{"type":"path","vertexCount":6,"vertices":[0,0,1,1,2,2,3,3,4,4,5,5],"lengths":[10,20]}}},
        "alt":{"hand":{"copy":{"type":"linkedmesh","path":"hand","parent":"mesh","skin":"default","deform":false}}}})"));
    ASSERT_TRUE(data) << reader.Error();
    const Skin* skin = data->defaultSkin;
    // The cast is unchecked, so the type asked for has to match the "type" in the document. Three
    // vertices with 2 * 3 = 6 numbers are plain x, y pairs, which is why no bones are stored.
    auto* box = static_cast<const BoundingBoxAttachment*>(Skin_FindAttachment(skin, 1, "box"));
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->bones.empty());
    EXPECT_EQ(box->vertices.size(), 6u);
    // A list whose length differs from twice the vertex count is weighted.
    auto* weighted = static_cast<const BoundingBoxAttachment*>(Skin_FindAttachment(skin, 1, "weighted"));
    // Two vertices would need 4 plain numbers, but there are 14. Each vertex opens with its bone
    // count, followed by bone index, x, y and weight for each bone: 1, (0, 1, 2, 1), then 2, (0,
    // 3, 4, 0.5), (1, 5, 6, 0.5). Counts and indices go to bones, the remaining numbers to
    // vertices, which makes 5 integers and 9 floats.
    ASSERT_TRUE(weighted);
    EXPECT_EQ(weighted->bones, (std::vector<int32_t>{1, 0, 2, 0, 1}));
    EXPECT_EQ(weighted->vertices, (std::vector<float>{1, 2, 1, 3, 4, 0.5f, 5, 6, 0.5f}));
    auto* mesh = static_cast<const MeshAttachment*>(Skin_FindAttachment(skin, 1, "mesh"));
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->triangles, (std::vector<uint16_t>{0, 1, 2}));
    // Page uvs of the "hand" region, the right half of the top of the page.
    EXPECT_FLOAT_EQ(mesh->uvs[2], 0.75f);
    auto* path = static_cast<const PathAttachment*>(Skin_FindAttachment(skin, 1, "line"));
    ASSERT_TRUE(path);
    EXPECT_EQ(path->lengths, (std::vector<float>{10, 20}));
    // "alt" is the second skin in the document, hence index 1. Its linked mesh lists no triangles
    // of its own and takes them from the parent mesh in the other skin. With "deform" false it
    // still links to that parent and only inheritDeform is cleared.
    auto* copy = static_cast<const MeshAttachment*>(Skin_FindAttachment(data->skins[1].get(), 1, "copy"));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->parentMesh, mesh);
    EXPECT_FALSE(copy->inheritDeform);
    EXPECT_EQ(copy->triangles, mesh->triangles);
}

TEST(SkeletonJson, AnimationsBuildTheirTimelines)
{
    JsonReader reader;
    DataPtr data = reader.Read(Document(R"(
        "skins":{"default":{"hand":{"mesh":{"type":"mesh","path":"hand","uvs":[0,0,1,0,0,1,1,1],"triangles":[0,1,2],
                                            "vertices":[0,0,1,0,0,1,1,1]}}}},
        "events":{"hit":{"int":7,"float":1.5,"string":"x"}},
        "animations":{"wave":{
            "bones":{"arm":{"rotate":[{"time":0,"angle":0,"curve":[0.25,0,0.75,1]},{"time":1,"angle":90,"curve":"stepped"},{"time":2,"angle":0}],
                            "scale":[{"time":0,"y":2,"curve":5}]}},
            "slots":{"hand":{"attachment":[{"time":0.5,"name":null}]}},
            "deform":{"default":{"hand":{"mesh":[{"time":0,"offset":4,"vertices":[7,8]}]}}},
            "drawOrder":[{"time":0.25,"offsets":[{"slot":"hand","offset":-1}]},{"time":0.75}],
            "events":[{"time":1.5,"name":"hit","float":2.5}]}}})"));
    ASSERT_TRUE(data) << reader.Error();
    ASSERT_EQ(data->animations.size(), 1u);
    const Animation* wave = SkeletonData_FindAnimation(data.get(), "wave");
    ASSERT_TRUE(wave);
    // The latest key among the timelines sets the duration, here the rotate key at 2, after the
    // event at 1.5.
    EXPECT_FLOAT_EQ(wave->duration, 2);
    // One timeline each for attachment, rotate, scale, deform, draw order and events. Their order
    // is not the document's: "bones" is written before "slots", yet the slot's attachment timeline
    // is at 0 and rotate at 1. The indices used below depend on this.
    ASSERT_EQ(wave->timelines.size(), 6u);
    const Timeline* rotate = wave->timelines[1].get();
    EXPECT_EQ(rotate->kind, TIMELINE_ROTATE);
    // Curves take one block of CURVE_BLOCK floats per segment, with the kind in the block's first
    // element. Three rotate keys make two segments, so the first key's curve is read at 0 and the
    // second key's "stepped" at CURVE_BLOCK.
    EXPECT_EQ(rotate->curves[0], static_cast<float>(CURVE_BEZIER));
    EXPECT_EQ(rotate->curves[CURVE_BLOCK], static_cast<float>(CURVE_STEPPED));
    // A curve given as a number leaves the segment linear; a missing "x" scales by 0.
    const Timeline* scale = wave->timelines[2].get();
    EXPECT_EQ(scale->frames, (std::vector<float>{0, 0, 2}));
    // A null name is kept as a key with an empty optional, so it stays distinct from a key that
    // names an attachment.
    EXPECT_FALSE(wave->timelines[0]->attachmentNames[0].has_value());
    // Only elements 4 and 5 change, on top of the setup vertices.
    const Timeline* deform = wave->timelines[3].get();
    // A frame stores the full list of eight values, not just the two given. Element 5 has the
    // setup value 1, so the key's 8 makes it 9.
    EXPECT_EQ(deform->frameVertices[0], (std::vector<float>{0, 0, 1, 0, 7 + 0.0f, 8 + 1.0f, 1, 1}));
    const Timeline* drawOrder = wave->timelines[4].get();
    // The list gives the slot index for each draw position. "hand" is slot 1 and moves by -1 to
    // position 0, which leaves position 1 to "body". The second key has no offsets and stores an
    // empty list instead of a spelled-out order.
    EXPECT_EQ(drawOrder->drawOrders[0], (std::vector<int32_t>{1, 0}));
    EXPECT_TRUE(drawOrder->drawOrders[1].empty());
    const Event& hit = wave->timelines[5]->events[0];
    // The key gives only a float, so 2.5 replaces the 1.5 of the event's definition, while the int
    // and the string are taken over from it.
    EXPECT_EQ(hit.intValue, 7);
    EXPECT_FLOAT_EQ(hit.floatValue, 2.5f);
    EXPECT_EQ(hit.stringValue, "x");
}

TEST(SkeletonJson, DrawOrderOffsetsKeepTheOthersInOrder)
{
    JsonReader reader;
    DataPtr data = reader.Read(R"({"bones":[{"name":"root"}],
        "slots":[{"name":"s0","bone":"root"},{"name":"s1","bone":"root"},{"name":"s2","bone":"root"},{"name":"s3","bone":"root"}],
        "animations":{"a":{"draworder":[{"offsets":[{"slot":"s2","offset":-2}]},{"offsets":[{"slot":"s0","offset":3},{"slot":"s1","offset":1}]}]}}})");
    ASSERT_TRUE(data) << reader.Error();
    const Timeline* order = data->animations[0]->timelines[0].get();
    // A listed slot goes to its own index plus the offset, and the others fill the gaps in
    // ascending order. In the first key s2 goes to 2 - 2 = 0, then 0, 1 and 3 follow. In the
    // second, s0 goes to 0 + 3 = 3 and s1 to 1 + 1 = 2, so s2 and s3 take positions 0 and 1.
    EXPECT_EQ(order->drawOrders[0], (std::vector<int32_t>{2, 0, 1, 3}));
    EXPECT_EQ(order->drawOrders[1], (std::vector<int32_t>{2, 3, 1, 0}));
}

TEST(SkeletonJson, BrokenDocumentsAreRefusedWithTheirMessage)
{
    struct Case {
        std::string text;
        std::string error;
    };
    // Stops right before the value of "hand", with "skins" and "default" still open. The text a
    // case adds has to supply that value and close both; Document closes the top object.
    const std::string skin = R"("skins":{"default":{"hand":)";
    // A parent has to be listed before its child, so "b" is unknown when "a" is read. The vertex
    // [1,7,0,0,1] is weighted and names bone 7 where there are two. A deform offset of 5 with two
    // values reaches 7 of 6 elements. "hand" at index 1 moved by 1 would be position 2 of two
    // slots. Offsets have to follow slot order, so "body" after "hand" is refused.
    const Case cases[] = {
        {"{\"bones\": [1, }", "Invalid skeleton JSON: }"},
        {R"({"bones":[{"name":"a","parent":"b"},{"name":"b"}]})", "Parent bone not found: b"},
        {R"({"slots":[]})", "Skeleton has no bones: bones"},
        {R"({"bones":[{"name":"root"}],"slots":[{"name":"x","bone":"nope"}]})", "Slot bone not found: nope"},
        {Document(R"("ik":[{"name":"k","bones":["root"],"target":"gone"}])"), "Target bone not found: gone"},
        {Document(R"("ik":[{"name":"k","bones":["leg"],"target":"arm"}])"), "IK bone not found: leg"},
        {Document(R"("path":[{"name":"p","bones":["arm"],"target":"none"}])"), "Target slot not found: none"},
        {Document(skin + R"({"x":{"type":"sprite"}}}})"), "Unknown attachment type: sprite"},
        {Document(skin + R"({"x":{"path":"missing"}}}})"), "Region not found: missing"},
        {Document(skin + R"({"m":{"type":"mesh","path":"hand","uvs":[0,0]}}}})"), "Mesh has no triangles: m"},
        {Document(skin + R"({"m":{"type":"mesh","path":"hand","triangles":[]}}}})"), "Mesh has no uvs: m"},
        {Document(skin + R"({"m":{"type":"mesh","path":"hand","uvs":[0,0,1,1,0,1],"triangles":[0,1,9],"vertices":[0,0,1,1,0,1]}}}})"),
         "Triangle index out of range: m"},
        {Document(skin + R"({"p":{"type":"path","vertexCount":3,"vertices":[0,0,1,1,2,2]}}}})"), "Path has no lengths: p"},
        {Document(skin + R"({"b":{"type":"boundingbox","vertexCount":9,"vertices":[0,0]}}}})"), "Invalid vertex count: b"},
        {Document(skin + R"({"b":{"type":"boundingbox","vertexCount":1,"vertices":[1,7,0,0,1]}}}})"), "Bone index out of range: b"},
        {Document(skin + R"({"l":{"type":"linkedmesh","path":"hand","parent":"gone"}}}})"), "Parent mesh not found: gone"},
        {Document(skin + R"({"l":{"type":"linkedmesh","path":"hand","parent":"x","skin":"alt"}}}})"), "Skin not found: alt"},
        {Document(R"("animations":{"a":{"slots":{"body":{"tint":[]}}}})"), "Invalid timeline type for a slot: tint"},
        {Document(R"("animations":{"a":{"bones":{"arm":{"spin":[]}}}})"), "Invalid timeline type for a bone: spin"},
        {Document(R"("animations":{"a":{"bones":{"leg":{}}}})"), "Bone not found: leg"},
        {Document(R"("animations":{"a":{"bones":{"arm":{"rotate":[{"curve":[1,2]}]}}}})"), "Curve needs four numbers: a"},
        {Document(R"("animations":{"a":{"ik":{"any":[]}}})"), "IK constraint not found: any"},
        {Document(R"("animations":{"a":{"transform":{"any":[]}}})"), "Transform constraint not found: any"},
        {Document(R"("animations":{"a":{"paths":{"any":{}}}})"), "Path constraint not found: any"},
        {Document(R"("animations":{"a":{"events":[{"name":"boom"}]}})"), "Event not found: boom"},
        {Document(R"("animations":{"a":{"deform":{"gone":{}}}})"), "Skin not found: gone"},
        {Document(skin + R"({"m":{"type":"mesh","path":"hand","uvs":[0,0,1,0,0,1],"triangles":[0,1,2],"vertices":[0,0,1,0,0,1]}}}},
                  "animations":{"a":{"deform":{"default":{"hand":{"m":[{"offset":5,"vertices":[1,2]}],"n":[]}}}}})"),
         "Deform keys run past the attachment's vertices: m"},
        {Document(R"("animations":{"a":{"drawOrder":[{"offsets":[{"slot":"hand","offset":1}]}]}})"), "Draw order offset out of range: hand"},
        {Document(R"("animations":{"a":{"drawOrder":[{"offsets":[{"slot":"hand","offset":-1},{"slot":"body","offset":1}]}]}})"),
         "Draw order offsets out of slot order: body"},
    };
    // One reader serves all cases, so each failed read also has to replace the message left by the
    // one before.
    JsonReader reader;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(reader.Read(c.text));
        EXPECT_EQ(reader.Error(), c.error);
    }
    // The message quotes the text from the point of failure. Here that would be 23 characters of
    // prefix and 401 of text, 424 in all, and it is cut to 255.
    EXPECT_EQ(reader.Read("{\"a\":?" + std::string(400, 'x')).get(), nullptr);
    EXPECT_EQ(reader.Error().size(), 255u);
}

TEST(SkeletonJson, TheParserDecodesEscapesAndBoundsItsDepth)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    // The first expected string is split because a C++ hex escape takes in all hex digits that
    // follow and would swallow the "A". The surrogate pair gives 0x10000 + (0x3d << 10) + 0x200 =
    // 0x1f600, four bytes in UTF-8. Lone surrogates and an escaped zero are dropped, an unknown
    // escape keeps its letter, and a string cut off by the end of the input is accepted.
    for (const Case& c : {Case{R"("a\tb\u00e9\u0041")", "a\tb\xc3\xa9"
                                                        "A"},
                          Case{R"("\ud83d\ude00")", "\xf0\x9f\x98\x80"}, Case{R"("\ud83dx\u0000\udc00\q")", "xq"},
                          Case{R"("unterminated)", "unterminated"}}) {
        SCOPED_TRACE(c.text);
        size_t errorOffset = 0;
        // The texts hold the zero only as the six characters of its escape, not as a byte, so
        // strlen gives their full length.
        std::unique_ptr<JsonNode> node = Json_Create(c.text, std::strlen(c.text), &errorOffset);
        ASSERT_TRUE(node);
        EXPECT_EQ(node->stringValue, c.expected);
    }
    size_t errorOffset = 0;
    // One bracket more than allowed. Offsets count from zero, so the permitted brackets take 0 to
    // JSON_MAX_DEPTH - 1 and the failure is reported at the one that goes too deep.
    const std::string deep(JSON_MAX_DEPTH + 1, '[');
    EXPECT_FALSE(Json_Create(deep.data(), deep.size(), &errorOffset));
    EXPECT_EQ(errorOffset, static_cast<size_t>(JSON_MAX_DEPTH));
    const std::string numbers = R"({"n":-1e60,"big":3e9,"f":2.75,"t":true})";
    std::unique_ptr<JsonNode> node = Json_Create(numbers.data(), numbers.size(), &errorOffset);
    ASSERT_TRUE(node);
    // Numbers outside the 32-bit range are clamped to its ends instead of wrapping: 3e9 is above
    // 2147483647. A true reads as 1, and a number asked for as a string gives the fallback, not
    // its text.
    EXPECT_EQ(Json_GetInt(node.get(), "N", 0), INT32_MIN);
    EXPECT_EQ(Json_GetInt(node.get(), "big", 0), INT32_MAX);
    EXPECT_FLOAT_EQ(Json_GetFloat(node.get(), "f", 0), 2.75f);
    EXPECT_EQ(Json_GetInt(node.get(), "t", 0), 1);
    EXPECT_EQ(Json_GetString(node.get(), "f", nullptr), nullptr);
}

// A skeleton written out as files, read back and posed by an animation.
TEST(SkeletonJson, HexDigitsAreReadInEitherCaseAndNothingBesides)
{
    // The refused characters are the ASCII neighbours of the accepted ranges: '/' and ':' around
    // the digits, '@' and 'G' around A to F, '`' and 'g' around a to f. A bound that is off by one
    // shows up here.
    const std::pair<char, int> cases[] = {{'0', 0},  {'9', 9},  {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15},
                                          {'/', -1}, {':', -1}, {'@', -1}, {'G', -1}, {'`', -1}, {'g', -1}};
    for (const auto& [c, value] : cases) EXPECT_EQ(Json_HexDigit(c), value) << c;
}

TEST(SkeletonJson, FilesWrittenByTheTestLoadAndAnimateTheSkeleton)
{
    const std::string dir = testing::TempDir() + "skeleton_files_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed());
    std::filesystem::create_directories(dir);
    // The temporary stream is destroyed at the end of its statement, which flushes and closes the
    // file before it is read below.
    std::ofstream(dir + "/arm.atlas") << kAtlas;
    std::ofstream(dir + "/arm.json") << Document(R"(
        "skins":{"default":{"body":{"body":{"width":32,"height":32}}}},
        "animations":{"swing":{"bones":{"arm":{"rotate":[{"time":0,"angle":0},{"time":2,"angle":60}],
                                                "translate":[{"time":0,"x":0,"y":0},{"time":2,"x":0,"y":20}]}}}})");
    std::vector<std::string> pages;
    // The hook lambda captures nothing, so it reaches the local vector through a static pointer,
    // which needs no capture.
    static std::vector<std::string>* s_pages;
    s_pages = &pages;
    const AtlasPageCreateHook old = Atlas_SetPageCreateHook([](AtlasPage*, const std::string& path) { s_pages->push_back(path); });
    Atlas* atlas = Atlas_CreateFromFile(dir + "/arm.atlas", nullptr);
    // Put back before the assertion, because ASSERT_TRUE returns from the test on failure and
    // would leave a hook that writes through a pointer to a dead vector.
    Atlas_SetPageCreateHook(old);
    ASSERT_TRUE(atlas);
    // The page path is the atlas file's directory joined with the page name in its text.
    EXPECT_EQ(pages, (std::vector<std::string>{dir + "/page.png"}));
    SkeletonJson* json = SkeletonJson_Create(atlas);
    DataPtr data(SkeletonJson_ReadFile(json, dir + "/arm.json"));
    ASSERT_TRUE(data) << json->error;
    EXPECT_FALSE(SkeletonJson_ReadFile(json, dir + "/missing.json"));
    EXPECT_EQ(json->error, "Unable to read skeleton file: " + dir + "/missing.json");

    SkeletonPtr skeleton = MakeSkeleton(*data);
    AnimationStateData* mixes = AnimationStateData_Create(data.get());
    AnimationState* state = AnimationState_Create(mixes);
    AnimationState_SetAnimation(state, 0, SkeletonData_FindAnimation(data.get(), "swing"), true);
    // The order matters: Update advances the track to 0.5 of the animation's 2 seconds, Apply
    // writes the pose at that time into the bones' local values, and the world transforms are then
    // computed from those.
    AnimationState_Update(state, 0.5f);
    AnimationState_Apply(state, skeleton.get());
    Skeleton_ComputeWorldTransforms(skeleton.get());
    const Bone* arm = skeleton->bones[1].get();
    // Setup rotation 10 plus a quarter of 60; the arm moved 5 up from its setup place (5, 0).
    EXPECT_NEAR(arm->rotation, 25, 1e-4f);
    EXPECT_NEAR(arm->worldX, 5, 1e-4f);
    EXPECT_NEAR(arm->worldY, 5, 1e-4f);
    // The root is not turned, so c, the y part of the arm's x axis, is just the sine of the arm's
    // own 25 degrees.
    EXPECT_NEAR(arm->c, std::sin(25 * 3.14159265f / 180), 1e-4f);
    // No skin was set, so the slot's setup name "body" was found in the default skin.
    ASSERT_TRUE(skeleton->slots[0]->attachment);
    EXPECT_EQ(skeleton->slots[0]->attachment->name, "body");

    // The state was made from mixes and goes before it. The skeleton and its data are released at
    // the end of the scope, the skeleton first because it was declared later.
    AnimationState_Destroy(state);
    AnimationStateData_Destroy(mixes);
    SkeletonJson_Destroy(json);
    Atlas_Destroy(atlas);
    std::filesystem::remove_all(dir);
}

}  // namespace QS_FILE_ID
