// The skeleton built-ins called by name on instances with and without a
// skeleton sprite.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Animation/Atlas.h"
#include "Animation/Attachment.h"
#include "Animation/Skeleton.h"
#include "Animation/SkeletonAnimation_Class.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "DataStructure/DS_List.h"
#include "DataStructure/DS_Handles.h"
#include "DataStructure/DS_Map.h"
#include "DataStructure/DS_Native.h"
#include "Function/Function_Skeleton.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics/TexturePages.h"
#include "Sprite/Sprite_Class.h"
#include "World/Instance.h"
#include "World/WorldFixture.h"
#include "support/TestSkeletons.h"
#include "support/TestSprites.h"

namespace QS_FILE_ID {

namespace {

// Calls the skeleton built-ins by name and checks both the answer and the change left in the
// skeleton, map or list behind it. Two tests run tables of cases on a plain instance and on one
// with a skeleton sprite; the cases run in order and build on the state left by earlier ones. Call
// passes the arguments and hands back the result, and Show turns that into text and releases it,
// so numbers, strings and arrays compare alike. The other tests fill lists by handle and inspect
// attachments made from sprite frames.
const char kJson[] = R"({"bones":[{"name":"root"}],
    "slots":[{"name":"body","bone":"root","attachment":"body"}],
    "skins":{"default":{"body":{"body":{},"hand":{"path":"hand"}}},"alt":{"body":{"body":{"path":"hand"}}}},
    "animations":{"walk":{"bones":{"root":{"rotate":[{"time":0},{"time":1,"angle":30}]}}},
                  "jump":{"bones":{"root":{"rotate":[{"time":0},{"time":0.5,"angle":30}]}}}}})";

// Each test starts with a newly filled function table and leaves no reports behind.
struct SkeletonFunctions : WorldFixture {
    void SetUp() override
    {
        WorldFixture::SetUp();
        CodeFunction_FreeAll();
        InitSkeletonFunctions();
        InitSkeletonDataFunctions();
    }
    void TearDown() override
    {
        CodeFunction_FreeAll();
        ForgetErrors();
        WorldFixture::TearDown();
        // The y direction is a global setting that one test turns on. Left on, it would flip the
        // skeletons of tests that run later.
        Bone_SetYDown(false);
    }

    // Calls a built-in by name for self; the result, as text or number.
    static ScriptValue Call(CInstance* self, const char* name, std::vector<ScriptValue> args)
    {
        int32_t index = -1;
        EXPECT_TRUE(CodeFunction_Find(name, &index)) << name;
        // The built-in receives pointers into args, so args must not grow between here and the
        // call.
        std::vector<ScriptValue*> pointers;
        for (ScriptValue& a : args) pointers.push_back(&a);
        // If nothing writes the result, 1234 remains, which no test expects.
        ScriptValue result = ScriptValue_Real(1234);
        // The same instance is passed in both instance places. It may be null for built-ins that
        // work on a sprite index alone.
        CallBuiltinFunction(self, self, &result, static_cast<int>(args.size()), index, pointers.data());
        // The arguments are used up by the call, while the result is left for the caller to
        // release, usually through Show.
        for (ScriptValue& a : args) ScriptValue_SetUndefined(&a);
        return result;
    }
    // Texts quoted, reals as std::to_string writes them, arrays as [a, b].
    static std::string Text(const ScriptValue& value)
    {
        // A string value without text counts as the empty string.
        if (value.Kind() == VALUE_STRING) return "\"" + std::string(value.str ? value.str->text : "") + "\"";
        if (value.Kind() != VALUE_ARRAY) {
            // Thousandths, so that rotated coordinates compare; no negative zero.
            const double rounded = std::round(value.real * 1000) / 1000;
            // std::round keeps the sign, so -0.0004 becomes -0.0 and would print with a minus.
            // Comparing with 0 catches both zeros.
            return std::to_string(rounded == 0 ? 0.0 : rounded);
        }
        std::string text = "[";
        // Only the first row is written out. Its elements go through Text again, so strings and
        // numbers can mix in one array.
        const RefArrayRow& row = value.arr->rows[0];
        for (int32_t i = 0; i < row.length; ++i) text += (i ? ", " : "") + Text(row.elements[i]);
        return text + "]";
    }
    // Takes over the value: the text is made first, then the value is released, so the caller must
    // not use it again.
    static std::string Show(ScriptValue value)
    {
        std::string text = Text(value);
        ScriptValue_SetUndefined(&value);
        return text;
    }
    static ScriptValue S(const char* text)
    {
        ScriptValue v = ScriptValue_Undefined();
        ScriptValue_SetString(&v, text);
        return v;
    }
    static ScriptValue R(double d) { return ScriptValue_Real(d); }

    // One call and its two expected answers, in the form Text gives: strings carry quotes and
    // reals have six decimals, so the empty string and zero stay distinct.
    struct Case {
        const char* name;
        std::vector<ScriptValue> args;
        std::string withoutSkeleton, withSkeleton;
    };
    // Each built-in on an instance without a skeleton, then on one with it.
    static void RunCases(CInstance* plain, CInstance* animated, std::vector<Case>& cases)
    {
        // Both instances live through the whole table, so moving a case can change what later ones
        // should answer.
        for (Case& c : cases) {
            SCOPED_TRACE(c.name);
            std::vector<ScriptValue> copies;
            // Call releases its arguments, so the first run gets strings of its own and the second
            // can still use c.args. The tables hold only strings and reals, and the reals are
            // copied as they are.
            for (const ScriptValue& v : c.args) copies.push_back(v.Kind() == VALUE_STRING ? S(v.str->text) : v);
            EXPECT_EQ(Show(Call(plain, c.name, copies)), c.withoutSkeleton);
            EXPECT_EQ(Show(Call(animated, c.name, c.args)), c.withSkeleton);
        }
    }
};

} // namespace

TEST_F(SkeletonFunctions, EveryBuiltInAnswersItsDefaultWithoutASkeletonAndActsWithOne)
{
    const int32_t skeletonSprite = TestSprite_Add({1, 32, 32, SPRITE_KIND_SKELETON, TestSkeleton_Make(kJson)});
    const int32_t plainSprite = TestSprite_Add({3, 8, 8});
    CInstance plain(0, 0, 100001, -1, false);
    plain.SetSpriteIndex(plainSprite);
    CInstance animated(0, 0, 100002, -1, false);
    animated.SetSpriteIndex(skeletonSprite);
    // Giving the instance a skeleton sprite must have created its skeleton, which is used without
    // a check further down.
    ASSERT_NE(animated.GetSkeletonInstance(), nullptr);

    const std::string zero = std::to_string(0.0), one = std::to_string(1.0), minusOne = std::to_string(-1.0);
    std::vector<Case> cases;
    // No animation has been set yet, so "walk", the first in the data, is already playing.
    cases.push_back({"skeleton_animation_get", {}, "\"\"", "\"walk\""});
    // This goes to track 1 and leaves "walk" on track 0. The next case reads it back, and track 5,
    // never set, gives an empty name.
    cases.push_back({"skeleton_animation_set_ext", {S("jump"), R(1)}, minusOne, one});
    cases.push_back({"skeleton_animation_get_ext", {R(1)}, "\"\"", "\"jump\""});
    cases.push_back({"skeleton_animation_get_ext", {R(5)}, "\"\"", "\"\""});
    // "jump" lasts 0.5 seconds and counts 15 frames, which is 30 frames a second.
    cases.push_back({"skeleton_animation_get_frames", {S("jump")}, zero, std::to_string(15.0)});
    cases.push_back({"skeleton_animation_get_duration", {S("walk")}, zero, one});
    // An unknown animation gives 0 even with a skeleton, the same as having none.
    cases.push_back({"skeleton_animation_get_frames", {S("missing")}, zero, zero});
    // The answer is 0 with or without a skeleton, so only the frame read in the next case shows
    // that the call worked.
    cases.push_back({"skeleton_animation_set_frame", {R(0), R(15)}, zero, zero});
    cases.push_back({"skeleton_animation_get_frame", {R(0)}, zero, std::to_string(15.0)});
    cases.push_back({"skeleton_animation_mix", {S("walk"), S("jump"), R(0.2)}, minusOne, one});
    // Clearing also answers 0 either way. The empty name on track 1 in the next case is the proof.
    cases.push_back({"skeleton_animation_clear", {R(1)}, zero, zero});
    cases.push_back({"skeleton_animation_get_ext", {R(1)}, "\"\"", "\"\""});
    cases.push_back({"skeleton_skin_get", {}, "\"\"", "\"default\""});
    cases.push_back({"skeleton_attachment_get", {S("body")}, "\"\"", "\"body\""});
    cases.push_back({"skeleton_attachment_set", {S("body"), S("hand")}, minusOne, one});
    cases.push_back({"skeleton_attachment_get", {S("body")}, "\"\"", "\"hand\""});
    // A number is taken as a sprite index. 999 names no sprite, so the slot is emptied, yet the
    // call still answers 1.
    cases.push_back({"skeleton_attachment_set", {S("body"), R(999)}, minusOne, one});
    cases.push_back({"skeleton_attachment_get", {S("body")}, "\"\"", "\"\""});
    // The slot was just emptied; after the change of skin it shows "body" again, which "alt" also
    // defines.
    cases.push_back({"skeleton_skin_set", {S("alt")}, minusOne, one});
    cases.push_back({"skeleton_skin_get", {}, "\"\"", "\"alt\""});
    cases.push_back({"skeleton_attachment_get", {S("body")}, "\"\"", "\"body\""});
    cases.push_back({"skeleton_collision_draw_set", {R(1)}, minusOne, one});
    RunCases(&plain, &animated, cases);
    EXPECT_TRUE(animated.GetSkeletonInstance()->drawCollision);

    // Setting an animation on track 0 starts the image index again; other tracks leave it.
    animated.image_index = 7;
    // Track 1 is used here, so the index must stay at 7. The call on track 0 below is the one that
    // returns it to 0.
    Show(Call(&animated, "skeleton_animation_set_ext", {S("walk"), R(1)}));
    EXPECT_FLOAT_EQ(animated.image_index, 7);
    Show(Call(&animated, "skeleton_animation_set", {S("jump")}));
    EXPECT_FLOAT_EQ(animated.image_index, 0);
    EXPECT_EQ(Show(Call(&animated, "skeleton_animation_get", {})), "\"jump\"");
    // Without a skeleton this form answers 0, where skeleton_animation_set_ext answers -1.
    EXPECT_EQ(Show(Call(&plain, "skeleton_animation_set", {S("jump")})), zero);
}

namespace {

// An arm below the root, a square bounding box on the root's "hit" slot and
// a slot with no setup attachment.
const char kBones[] = R"({"bones":[{"name":"root"},{"name":"arm","parent":"root","length":12,"x":5,"rotation":30}],
    "slots":[{"name":"body","bone":"root","attachment":"body"},{"name":"hit","bone":"root","attachment":"box"},{"name":"empty","bone":"arm"}],
    "skins":{"default":{"body":{"body":{}},"hit":{"box":{"type":"boundingbox","vertexCount":4,"vertices":[1,2,11,2,11,12,1,12]}}}},
    "animations":{"walk":{},"jump":{}}})";

// A value of a map as text (see Text), "missing" when the key is absent.
std::string MapValue(int32_t map, const char* key)
{
    // The lookup takes a script value, so the key is wrapped in one and released before either
    // return. The handle must name an existing map.
    ScriptValue k = ScriptValue_Undefined();
    ScriptValue_SetString(&k, key);
    const DsMapElement* element = DsMap_FromIndex(map)->FindElement(&k);
    ScriptValue_SetUndefined(&k);
    if (!element) return "missing";
    // Strings come back without quotes, unlike in Text, and reals are not rounded.
    return element->value.Kind() == VALUE_STRING ? element->value.str->text : std::to_string(element->value.real);
}

// Joins the items of a list with commas. A string stands for itself; a number is taken as the
// handle of a map describing a slot and becomes name/bone/attachment, such as hit/root/box.
std::string ListText(int32_t list)
{
    CDS_List* values = DsListTable.Get(list);
    std::string text;
    // An unknown list handle gives empty text, and the loop ends at the first index without an
    // item.
    for (int32_t i = 0; values && values->GetItem(i); ++i) {
        const ScriptValue* v = values->GetItem(i);
        text += (i ? "," : "") + (v->Kind() == VALUE_STRING ? std::string(v->str->text) : MapValue(static_cast<int32_t>(v->real), "name") +
                                                                                             "/" + MapValue(static_cast<int32_t>(v->real), "bone") +
                                                                                             "/" + MapValue(static_cast<int32_t>(v->real), "attachment"));
    }
    return text;
}

} // namespace

TEST_F(SkeletonFunctions, BoundsAndBoneValuesReachGameCode)
{
    // Set before the skeleton is built and posed, so that both use the downward y axis.
    Bone_SetYDown(true);
    const int32_t skeletonSprite = TestSprite_Add({SPRITE_SKELETON_FRAMES, 32, 32, SPRITE_KIND_SKELETON, TestSkeleton_Make(kBones)});
    const int32_t plainSprite = TestSprite_Add({3, 8, 8});
    CInstance plain(0, 0, 100001, -1, false);
    plain.SetSpriteIndex(plainSprite);
    CInstance animated(0, 0, 100002, -1, false);
    animated.SetSpriteIndex(skeletonSprite);
    // "read" receives the arm's setup values, "state" the root's current pose, and "write"
    // supplies new values. It holds only x and angle, so the checks at the end can tell changed
    // fields from untouched ones.
    const int32_t read = DsMap_Create(), state = DsMap_Create(), write = DsMap_Create();
    DsMap_AddRealValue(write, "x", 7);
    DsMap_AddRealValue(write, "angle", 45);

    const std::string zero = std::to_string(0.0), one = std::to_string(1.0), minusOne = std::to_string(-1.0);
    // A bounds answer is the vertex count, the attachment name and then x, y pairs. With no
    // polygon it shrinks to 0 and an empty name.
    const std::string none = "[" + zero + ", \"\"]";
    // Every number gets a comma in front, so the result can only follow a first element.
    const auto reals = [](std::vector<double> values) {
        std::string text;
        for (double v : values) text += ", " + std::to_string(v);
        return text;
    };
    std::vector<Case> cases;
    // The polygons are those of the last update: none before the first.
    cases.push_back({"skeleton_get_bounds", {R(0)}, none, none});
    // Counting the bounds brings the polygons up to date: index 0 found nothing in the case before
    // and finds the box after this one.
    cases.push_back({"skeleton_get_num_bounds", {}, zero, one});
    // Only index 0 is valid with one polygon. -1 and 1 test both sides of the range.
    cases.push_back({"skeleton_get_bounds", {R(-1)}, none, none});
    cases.push_back({"skeleton_get_bounds", {R(1)}, none, none});
    // y grows downwards: the setup square turns upside down.
    cases.push_back({"skeleton_get_bounds", {R(0)}, none, "[" + std::to_string(4.0) + ", \"box\"" + reals({1, -2, 11, -2, 11, -12, 1, -12}) + "]"});
    // The order is smallest x, smallest y, largest x, largest y. The box spans x 1 to 11 and, once
    // flipped, y -12 to -2.
    cases.push_back({"skeleton_get_minmax", {}, "[" + zero + reals({0, 0, 0}) + "]", "[" + std::to_string(1.0) + reals({-12, 11, -2}) + "]"});
    cases.push_back({"skeleton_bone_data_get", {S("arm"), R(read)}, minusOne, one});
    // With a skeleton, an unknown bone or an unknown map handle answers 0; -1 is kept for an
    // instance that has no skeleton.
    cases.push_back({"skeleton_bone_data_get", {S("missing"), R(read)}, minusOne, zero});
    cases.push_back({"skeleton_bone_data_get", {S("arm"), R(12345)}, minusOne, zero});
    // This changes the setup data of the skeleton, and the next case changes the pose of this one
    // instance. The two results are checked separately below.
    cases.push_back({"skeleton_bone_data_set", {S("arm"), R(write)}, minusOne, one});
    cases.push_back({"skeleton_bone_state_set", {S("arm"), R(write)}, minusOne, one});
    cases.push_back({"skeleton_bone_state_get", {S("root"), R(state)}, minusOne, one});
    RunCases(&plain, &animated, cases);
    // The setup read came before the writes; the state read of the root has
    // world values and no parent.
    EXPECT_EQ(MapValue(read, "length"), std::to_string(12.0));
    // Still the 5 of the JSON and not the written 7, because the map was filled before the write.
    EXPECT_EQ(MapValue(read, "x"), std::to_string(5.0));
    EXPECT_EQ(MapValue(read, "parent"), "root");
    EXPECT_EQ(MapValue(state, "parent"), "missing");
    EXPECT_EQ(MapValue(state, "worldSignX"), one);
    // Length is part of the setup data only, so the pose map has no such key.
    EXPECT_EQ(MapValue(state, "length"), "missing");
    const SkeletonData* data = animated.GetSkeletonInstance()->data;
    EXPECT_FLOAT_EQ(data->bones[1]->x, 7);
    // The map had no "length" key, so the 12 of the JSON survives. The key "angle" lands in
    // rotation, which goes from 30 to 45.
    EXPECT_FLOAT_EQ(data->bones[1]->length, 12);
    EXPECT_FLOAT_EQ(data->bones[1]->rotation, 45);
    // Index 1 is the arm, the second bone in the JSON.
    const Bone* arm = animated.GetSkeletonInstance()->skeleton->bones[1].get();
    EXPECT_FLOAT_EQ(arm->x, 7);
    EXPECT_FLOAT_EQ(arm->rotation, 45);
    EXPECT_FLOAT_EQ(arm->scaleX, 1);
}

TEST_F(SkeletonFunctions, TheListsOfASkeletonSpriteOrAReport)
{
    const int32_t skeletonSprite = TestSprite_Add({SPRITE_SKELETON_FRAMES, 32, 32, SPRITE_KIND_SKELETON, TestSkeleton_Make(kBones)});
    const int32_t plainSprite = TestSprite_Add({3, 8, 8});
    const int32_t minusOne = -1;
    // For each built-in, the report expected for a sprite without a skeleton and the list contents
    // expected on success, in ListText's form. The slot without a setup attachment is listed as
    // (none).
    const struct {
        const char* name;
        const char* message;
        const char* listed;
    } builtins[] = {
        {"skeleton_animation_list", "skeleton_animation_list: Sprite is not a Skeleton", "walk,jump"},
        {"skeleton_skin_list", "skeleton_skin_list: Sprite is not a Skeleton", "default"},
        {"skeleton_slot_data", "skeleton_slot_map: Sprite is not a Skeleton", "body/root/body,hit/root/box,empty/arm/(none)"},
    };
    for (const auto& b : builtins) {
        SCOPED_TRACE(b.name);
        const int32_t list = DsList_Create();
        // An existing plain sprite and an index with no sprite are refused with the same message.
        for (int32_t sprite : {plainSprite, 999}) {
            // Old reports are dropped before each call, so a match must come from that call.
            ForgetErrors();
            EXPECT_EQ(Show(Call(nullptr, b.name, {R(sprite), R(list)})), std::to_string(double{minusOne}));
            EXPECT_NE(LastReport().find(b.message), std::string::npos) << LastReport();
        }
        ForgetErrors();
        // The sprite is valid this time and only the list handle is wrong, so the report has to be
        // about the list.
        Show(Call(nullptr, b.name, {R(skeletonSprite), R(list + 100)}));
        EXPECT_NE(LastReport().find("Data structure with index does not exist."), std::string::npos) << LastReport();
        ForgetErrors();
        // Success answers -1 just as refusal does. The empty report and the filled list are what
        // set them apart.
        EXPECT_EQ(Show(Call(nullptr, b.name, {R(skeletonSprite), R(list)})), std::to_string(double{minusOne}));
        EXPECT_EQ(LastReport(), "");
        // The same list went through the refused calls, so an exact match also shows that they
        // added nothing to it.
        EXPECT_EQ(ListText(list), b.listed);
    }
}

TEST_F(SkeletonFunctions, AttachmentsAreMadeFromASpriteFramesPlaceOnItsTexture)
{
    const int32_t skeletonSprite = TestSprite_Add({SPRITE_SKELETON_FRAMES, 32, 32, SPRITE_KIND_SKELETON, TestSkeleton_Make(kJson)});
    const int32_t image = TestSprite_Add({1, 8, 8});
    const std::vector<uint32_t> pixels(16 * 4, 0xFF00FF00u);
    // The 16 × 4 strip is cut into two frames of 8 × 4, with the origin at 3, 1.
    ASSERT_TRUE(Sprite_Get(image)->LoadFromPixels(pixels.data(), 16, 4, 2, false, false, false, 3, 1, true));
    // This sprite is never given pixels, so it has no texture-page entries.
    const int32_t noFrames = TestSprite_Add({1, 8, 8});
    CInstance animated(0, 0, 100002, -1, false);
    animated.SetSpriteIndex(skeletonSprite);
    CSkeletonInstance* skeleton = animated.GetSkeletonInstance();
    const std::string one = std::to_string(1.0), minusOne = std::to_string(-1.0);

    // Makes "patch" from frame 1, moved by 4, 5 and turned by 90 degrees.
    EXPECT_EQ(Show(Call(&animated, "skeleton_attachment_create", {S("patch"), R(image), R(1), R(4), R(5), R(2), R(2), R(90)})), one);
    // A negative frame is refused, and so is a sprite index that does not exist.
    EXPECT_EQ(Show(Call(&animated, "skeleton_attachment_create", {S("bad"), R(image), R(-1), R(0), R(0), R(1), R(1), R(0)})), minusOne);
    EXPECT_EQ(Show(Call(&animated, "skeleton_attachment_create", {S("bad"), R(999), R(0), R(0), R(0), R(1), R(1), R(0)})), minusOne);
    // A sprite without texture-page entries makes nothing, yet answers 1.
    EXPECT_EQ(Show(Call(&animated, "skeleton_attachment_create", {S("bad"), R(noFrames), R(0), R(0), R(0), R(1), R(1), R(0)})), one);
    // Only "patch" may have been stored, although the call on the frameless sprite answered 1. The
    // test stops here otherwise, since element 0 is read below.
    ASSERT_EQ(skeleton->createdAttachments.size(), 1u);

    // Frame 1 of the strip is the right half of the frames' texture.
    const CSprite* sprite = Sprite_Get(image);
    const STexturePageEntry* entry = sprite->GetPageEntry(1);
    const STexture* texture = GR_Texture_Preload(entry->texture);
    const AtlasPage* page = skeleton->createdAtlases[0]->pages[0].get();
    const AtlasRegion* region = skeleton->createdAtlases[0]->regions[0].get();
    EXPECT_EQ(page->rendererObject, entry->texture);
    EXPECT_EQ(page->width, texture->width);
    // Texture coordinates are the frame's pixel edges times the size of one texel. A frame at x 8,
    // 8 wide, on a texture 16 wide runs from 0.5 to 1.
    EXPECT_FLOAT_EQ(region->u, entry->x * texture->texelWidth);
    EXPECT_FLOAT_EQ(region->u2, (entry->x + entry->width) * texture->texelWidth);
    EXPECT_EQ(region->width, 8);
    const RegionAttachment* patch = skeleton->createdAttachments[0];
    EXPECT_FLOAT_EQ(patch->x, 4);
    EXPECT_FLOAT_EQ(patch->rotation, 90);

    // A sprite index shows the attachment of the sprite's name, made from
    // frame 0 at the sprite's origin the first time.
    const std::string name = Sprite_GetName(image);
    EXPECT_EQ(Show(Call(&animated, "skeleton_attachment_set", {S("body"), R(image)})), one);
    EXPECT_EQ(skeleton->GetSlotAttachmentName("body"), name);
    ASSERT_EQ(skeleton->createdAttachments.size(), 2u);
    // The x of 3 is the sprite's origin, as no offset is passed in this call.
    EXPECT_FLOAT_EQ(skeleton->createdAttachments[1]->x, 3);
    // Showing "hand" in between makes the next call a real switch back to the sprite.
    EXPECT_EQ(Show(Call(&animated, "skeleton_attachment_set", {S("body"), S("hand")})), one);
    EXPECT_EQ(Show(Call(&animated, "skeleton_attachment_set", {S("body"), R(image)})), one);
    EXPECT_EQ(skeleton->GetSlotAttachmentName("body"), name);
    // The second use finds the attachment by the sprite's name, so the count stays at 2 and
    // repeated calls do not pile up copies.
    EXPECT_EQ(skeleton->createdAttachments.size(), 2u);
}

}  // namespace QS_FILE_ID
