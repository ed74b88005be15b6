// The skeleton built-ins called by name on instances with and without a
// skeleton sprite.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Animation/SkeletonAnimation_Class.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "Function/Function_Skeleton.h"
#include "Sprite/Sprite_Class.h"
#include "World/Instance.h"
#include "World/WorldFixture.h"
#include "support/TestSkeletons.h"
#include "support/TestSprites.h"

namespace {

const char kJson[] = R"({"bones":[{"name":"root"}],
    "slots":[{"name":"body","bone":"root","attachment":"body"}],
    "skins":{"default":{"body":{"body":{},"hand":{"path":"hand"}}},"alt":{"body":{"body":{"path":"hand"}}}},
    "animations":{"walk":{"bones":{"root":{"rotate":[{"time":0},{"time":1,"angle":30}]}}},
                  "jump":{"bones":{"root":{"rotate":[{"time":0},{"time":0.5,"angle":30}]}}}}})";

struct SkeletonFunctions : WorldFixture {
    void SetUp() override
    {
        WorldFixture::SetUp();
        CodeFunction_FreeAll();
        InitSkeletonFunctions();
    }
    void TearDown() override
    {
        CodeFunction_FreeAll();
        WorldFixture::TearDown();
    }

    // Calls a built-in by name for self; the result, as text or number.
    static ScriptValue Call(CInstance* self, const char* name, std::vector<ScriptValue> args)
    {
        int32_t index = -1;
        EXPECT_TRUE(CodeFunction_Find(name, &index)) << name;
        std::vector<ScriptValue*> pointers;
        for (ScriptValue& a : args) pointers.push_back(&a);
        ScriptValue result = ScriptValue_Real(1234);
        CallBuiltinFunction(self, self, &result, static_cast<int>(args.size()), index, pointers.data());
        for (ScriptValue& a : args) ScriptValue_SetUndefined(&a);
        return result;
    }
    static std::string Show(ScriptValue value)
    {
        std::string text = value.Kind() == VALUE_STRING ? "\"" + std::string(value.str ? value.str->text : "") + "\""
                                                          : std::to_string(value.real);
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
    ASSERT_NE(animated.GetSkeletonInstance(), nullptr);

    struct Case {
        const char* name;
        std::vector<ScriptValue> args;
        std::string withoutSkeleton, withSkeleton;
    };
    const std::string zero = std::to_string(0.0), one = std::to_string(1.0), minusOne = std::to_string(-1.0);
    std::vector<Case> cases;
    cases.push_back({"skeleton_animation_get", {}, "\"\"", "\"walk\""});
    cases.push_back({"skeleton_animation_set_ext", {S("jump"), R(1)}, minusOne, one});
    cases.push_back({"skeleton_animation_get_ext", {R(1)}, "\"\"", "\"jump\""});
    cases.push_back({"skeleton_animation_get_ext", {R(5)}, "\"\"", "\"\""});
    cases.push_back({"skeleton_animation_get_frames", {S("jump")}, zero, std::to_string(15.0)});
    cases.push_back({"skeleton_animation_get_duration", {S("walk")}, zero, one});
    cases.push_back({"skeleton_animation_get_frames", {S("missing")}, zero, zero});
    cases.push_back({"skeleton_animation_set_frame", {R(0), R(15)}, zero, zero});
    cases.push_back({"skeleton_animation_get_frame", {R(0)}, zero, std::to_string(15.0)});
    cases.push_back({"skeleton_animation_mix", {S("walk"), S("jump"), R(0.2)}, minusOne, one});
    cases.push_back({"skeleton_animation_clear", {R(1)}, zero, zero});
    cases.push_back({"skeleton_animation_get_ext", {R(1)}, "\"\"", "\"\""});
    cases.push_back({"skeleton_skin_get", {}, "\"\"", "\"default\""});
    cases.push_back({"skeleton_attachment_get", {S("body")}, "\"\"", "\"body\""});
    cases.push_back({"skeleton_attachment_set", {S("body"), S("hand")}, minusOne, one});
    cases.push_back({"skeleton_attachment_get", {S("body")}, "\"\"", "\"hand\""});
    cases.push_back({"skeleton_attachment_set", {S("body"), R(999)}, minusOne, one});
    cases.push_back({"skeleton_attachment_get", {S("body")}, "\"\"", "\"\""});
    cases.push_back({"skeleton_skin_set", {S("alt")}, minusOne, one});
    cases.push_back({"skeleton_skin_get", {}, "\"\"", "\"alt\""});
    cases.push_back({"skeleton_attachment_get", {S("body")}, "\"\"", "\"body\""});
    cases.push_back({"skeleton_collision_draw_set", {R(1)}, minusOne, one});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ScriptValue> copies;
        for (const ScriptValue& v : c.args) copies.push_back(v.Kind() == VALUE_STRING ? S(v.str->text) : v);
        EXPECT_EQ(Show(Call(&plain, c.name, copies)), c.withoutSkeleton);
        EXPECT_EQ(Show(Call(&animated, c.name, c.args)), c.withSkeleton);
    }
    EXPECT_TRUE(animated.GetSkeletonInstance()->drawCollision);

    // Setting an animation on track 0 starts the image index again; other tracks leave it.
    animated.image_index = 7;
    Show(Call(&animated, "skeleton_animation_set_ext", {S("walk"), R(1)}));
    EXPECT_FLOAT_EQ(animated.image_index, 7);
    Show(Call(&animated, "skeleton_animation_set", {S("jump")}));
    EXPECT_FLOAT_EQ(animated.image_index, 0);
    EXPECT_EQ(Show(Call(&animated, "skeleton_animation_get", {})), "\"jump\"");
    EXPECT_EQ(Show(Call(&plain, "skeleton_animation_set", {S("jump")})), zero);
}
