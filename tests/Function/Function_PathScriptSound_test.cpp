// The path, timeline, sound and script built-ins as game code calls them:
// queries of live and missing assets, their messages, point edits, moments
// that run scripts, the two audio modes of the sound built-ins, and
// script_execute reached through the table the game's header pass fills.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Code/Code_Function.h"
#include "Function/Function_Path.h"
#include "Function/Function_Script.h"
#include "Function/Function_Sound.h"
#include "Function/Function_Timeline.h"
#include "Function/ResourceFunctionFixture.h"
#include "GameData/GameOptions.h"
#include "Path/Path_Class.h"
#include "Path/Path_Main.h"
#include "Script/Script_Main.h"
#include "World/TimeLine_Main.h"
#include "support/ModuleFixture.h"

namespace QS_FILE_ID {

namespace {

// Paths, timelines and sounds share one fixture; scripts need a loaded game and have their own
// below.
struct PathTimelineSoundFunctions : ResourceFunctions {
    void SetUp() override
    {
        Path_Init();
        TimeLine_Init();
        SetUpWith({InitPathFunctions, InitTimelineFunctions, InitSoundResourceFunctions});
    }
    void TearDown() override
    {
        Path_FreeAll();
        TimeLine_FreeAll();
        // The sound test switches this on, and as a global it would carry over into later tests.
        GameOptions.newAudioEngine = false;
        ResourceFunctions::TearDown();
    }
};

TEST_F(PathTimelineSoundFunctions, PathQueriesEditsAndMessages)
{
    const double p = Num("path_add", {});
    const double missing = p + 7;
    // Straight segments and an open path make the length easy to check: 30 + 40 = 70. A closed
    // path would add the way back, 50 more.
    Call("path_set_kind", {R(p), R(0)});
    Call("path_set_closed", {R(p), R(0)});
    // The arguments are path, x, y and speed.
    Call("path_add_point", {R(p), R(0), R(0), R(100)});
    Call("path_add_point", {R(p), R(30), R(0), R(50)});
    Call("path_add_point", {R(p), R(30), R(40), R(100)});
    EXPECT_EQ(Num("path_get_number", {R(p)}), 3);
    EXPECT_EQ(Num("path_get_length", {R(p)}), 70);
    EXPECT_EQ(Num("path_get_closed", {R(p)}), 0);
    EXPECT_EQ(Num("path_get_point_x", {R(p), R(1)}), 30);
    EXPECT_EQ(Num("path_get_point_speed", {R(p), R(1)}), 50);
    // An index outside an existing path gives 0, while a missing path gives -1 below, so the two
    // cases can be told apart.
    EXPECT_EQ(Num("path_get_point_x", {R(p), R(99)}), 0);
    EXPECT_EQ(Num("path_get_point_speed", {R(p), R(99)}), 0) << "every field of a point outside is 0";
    // The position runs from 0 to 1 along the path, so 1 is the last point, (30, 40).
    EXPECT_EQ(Num("path_get_x", {R(p), R(1)}), 30);
    EXPECT_EQ(Num("path_get_y", {R(p), R(1)}), 40);

    const char* getters[] = {"path_get_length", "path_get_kind", "path_get_precision", "path_get_number"};
    for (const char* name : getters) EXPECT_EQ(Num(name, {R(missing)}), -1) << name;
    EXPECT_EQ(Num("path_get_point_x", {R(missing), R(0)}), -1);
    EXPECT_EQ(Num("path_get_x", {R(missing), R(0)}), -1);
    // A yes/no answer, so a missing path counts as not closed instead of giving -1.
    EXPECT_EQ(Num("path_get_closed", {R(missing)}), 0);
    EXPECT_EQ(Str("path_get_name", {R(missing)}), "<undefined>");
    EXPECT_EQ(Num("path_exists", {R(p)}), 1);

    // The third point becomes (30, 10), then the first is deleted, leaving (30, 0) and (30, 10).
    // Shifting by 5 gives (35, 0) and (35, 10), so x of point 0 is 35 and y of point 1 is 10.
    Call("path_change_point", {R(p), R(2), R(30), R(10), R(100)});
    Call("path_delete_point", {R(p), R(0)});
    Call("path_shift", {R(p), R(5), R(0)});
    EXPECT_EQ(Num("path_get_point_x", {R(p), R(0)}), 35);
    EXPECT_EQ(Num("path_get_point_y", {R(p), R(1)}), 10);
    // The new point goes in front of the one at the given index, so index 0 makes it the first,
    // and the path has three points again.
    Call("path_insert_point", {R(p), R(0), R(1), R(2), R(3)});
    EXPECT_EQ(Num("path_get_point_x", {R(p), R(0)}), 1);

    const double copy = Num("path_duplicate", {R(p)});
    EXPECT_EQ(Num("path_get_number", {R(copy)}), 3);
    // The copy holds its own three points and gains three more. Clearing p afterwards must not
    // shrink it, as the check for 6 further down confirms.
    Call("path_append", {R(copy), R(p)});
    EXPECT_EQ(Num("path_get_number", {R(copy)}), 6);
    Call("path_clear_points", {R(p)});
    EXPECT_EQ(Num("path_get_number", {R(p)}), 0);
    EXPECT_EQ(TakeError(), "");

    const struct {
        const char* name;
        std::vector<double> args;
        // Whole-path operations report a missing path with their own message. Edits of a single
        // path, the last two rows, ignore it, which the empty text stands for.
        const char* error;
    } failures[] = {
        {"path_duplicate", {missing}, "Trying to duplicate non-existing path."},
        {"path_delete", {missing}, "Trying to delete non-existing path."},
        {"path_append", {missing, copy}, "Appending to non-existing path."},
        {"path_append", {copy, missing}, "Appending a non-existing path."},
        {"path_assign", {p, missing}, "Error assigning a path."},
        {"path_add_point", {missing, 1, 1, 1}, ""},
        {"path_rotate", {missing, 90}, ""},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.name);
        std::vector<ScriptValue> args;
        for (double v : c.args) args.push_back(R(v));
        Call(c.name, args);
        // The error is taken in every round, so a message from one row cannot satisfy the next.
        EXPECT_EQ(TakeError(), c.error);
    }
    EXPECT_EQ(Num("path_duplicate", {R(missing)}), 0) << "0, not -1";
    EXPECT_EQ(Num("path_get_number", {R(copy)}), 6) << "appending a missing path changes nothing";
    EXPECT_EQ(Num("path_delete", {R(copy)}), 1);
    EXPECT_EQ(Num("path_exists", {R(copy)}), 0);
    // The extra path_duplicate call above raised its error again; it is dropped so that only the
    // argument count message is seen next.
    ForgetErrors();
    EXPECT_TRUE(NoResult("path_add_point", {R(p), R(1)}));
    EXPECT_EQ(TakeError(), "path_add_point: 2 arguments given, 4 needed");
}

TEST_F(PathTimelineSoundFunctions, TimelineMomentsRunOneScriptEach)
{
    const double t = Num("timeline_add", {});
    const double missing = t + 4;
    // An empty timeline answers 0 and a missing one -1.
    EXPECT_EQ(Num("timeline_max_moment", {R(t)}), 0);
    EXPECT_EQ(Num("timeline_size", {R(missing)}), -1);
    EXPECT_EQ(Num("timeline_max_moment", {R(missing)}), -1);
    // The third call hits moment 30 again, so there are two moments, not three. The largest is 30
    // although 10 was added after it.
    Call("timeline_moment_add_script", {R(t), R(30), R(1)});
    Call("timeline_moment_add_script", {R(t), R(10), R(2)});
    Call("timeline_moment_add_script", {R(t), R(30), R(5)});
    EXPECT_EQ(Num("timeline_size", {R(t)}), 2);
    EXPECT_EQ(Num("timeline_max_moment", {R(t)}), 30);
    CTimeLine* line = TimeLine_Get(int32_t(t));
    // The moment's event number is twice the script index plus one, so script 5 is stored as 11.
    EXPECT_EQ(line->GetMomentEvent(line->FindMoment(30)), 2 * 5 + 1) << "the second script replaced the first";
    Call("timeline_moment_clear", {R(t), R(30)});
    EXPECT_EQ(Num("timeline_size", {R(t)}), 1);
    Call("timeline_clear", {R(t)});
    EXPECT_EQ(Num("timeline_size", {R(t)}), 0);
    // Still callable for old games, but it only leaves a log line.
    Call("timeline_moment_add", {R(t), R(1), S("x")});
    EXPECT_EQ(TakeLog(), "timeline_moment_add :: deprecated function\n");
    // A missing timeline answers 0 with an error, an existing one 1; afterwards its name reads as
    // the placeholder text.
    EXPECT_EQ(Num("timeline_delete", {R(missing)}), 0);
    EXPECT_EQ(TakeError(), "Trying to delete non-existing timeline.");
    EXPECT_EQ(Num("timeline_delete", {R(t)}), 1);
    EXPECT_EQ(Num("timeline_exists", {R(t)}), 0);
    EXPECT_EQ(Str("timeline_get_name", {R(t)}), "<undefined>");
}

TEST_F(PathTimelineSoundFunctions, SoundBuiltInsFollowTheGamesAudioMode)
{
    // The legacy list: a file that does not load still takes a slot, with a cleared record.
    GameOptions.newAudioEngine = false;
    EXPECT_EQ(Num("sound_exists", {R(0)}), 0);
    EXPECT_EQ(Str("sound_get_name", {R(0)}), "<undefined>");
    // The result is -1 although slot 0 is now in use. The name and the preload flag come from the
    // arguments, while the kind reads -1 and not the 0 that was passed.
    EXPECT_EQ(Num("sound_add", {S("missing.wav"), R(0), R(1)}), -1);
    EXPECT_EQ(Num("sound_exists", {R(0)}), 1);
    EXPECT_EQ(Str("sound_get_name", {R(0)}), "missing.wav");
    EXPECT_EQ(Num("sound_get_kind", {R(0)}), -1);
    EXPECT_EQ(Num("sound_get_preload", {R(0)}), 1);
    // Replacing with a file that does not load answers 0, where adding answers -1.
    EXPECT_EQ(Num("sound_replace", {R(0), S("missing.wav"), R(0), R(1)}), 0);
    // Works on the same list as the sound_ functions, so it frees the slot that sound_add took.
    // The second attempt finds nothing and reports it.
    EXPECT_EQ(Num("audio_delete", {R(0)}), 1);
    EXPECT_EQ(Num("audio_delete", {R(0)}), 0);
    EXPECT_EQ(TakeError(), "Trying to delete non-existing sound.");
    EXPECT_TRUE(NoResult("sound_discard", {R(0)}));

    // A game on the audio engine: the changing built-ins leave the result alone.
    GameOptions.newAudioEngine = true;
    // No result and no error, so old scripts keep running in such a game. The queries do still
    // answer, as if there were no sounds.
    EXPECT_TRUE(NoResult("sound_add", {S("x.wav"), R(0), R(1)}));
    EXPECT_TRUE(NoResult("sound_delete", {R(0)}));
    EXPECT_TRUE(NoResult("sound_replace", {R(0), S("x.wav"), R(0), R(1)}));
    EXPECT_EQ(TakeError(), "");
    EXPECT_EQ(Num("sound_exists", {R(0)}), 0);
    EXPECT_EQ(Str("sound_get_name", {R(0)}), "<undefined>");
}

// Uses the module fixture because a script has to exist and run, which the bare function groups of
// the other tests cannot offer.
struct ScriptFunctions : ModuleFixture {};

TEST_F(ScriptFunctions, ExecuteRunsTheScriptWithTheArgumentsAfterItsIndex)
{
    int32_t id = -1;
    // Must hold before going on, since the call helper captures id and uses it as the table index.
    ASSERT_TRUE(CodeFunction_Find("script_execute", &id)) << "registered by the header pass";
    // The arguments are released after the call, as the caller of a built-in has to do, so a value
    // needed later must be held elsewhere.
    auto call = [&](std::vector<ScriptValue> args) {
        std::vector<ScriptValue*> pointers;
        for (ScriptValue& a : args) pointers.push_back(&a);
        ScriptValue result = ScriptValue_Undefined();
        CallBuiltinFunction(nullptr, nullptr, &result, static_cast<int>(args.size()), id, pointers.data());
        for (ScriptValue& a : args) ScriptValue_SetUndefined(&a);
        return result;
    };
    auto text = [](const char* s) {
        ScriptValue v = ScriptValue_Undefined();
        ScriptValue_SetString(&v, s);
        return v;
    };
    const int32_t add = Script_FindByName("scr_add");
    ScriptValue held = text("tile");
    std::vector<ScriptValue> args = {ScriptValue_Real(add), ScriptValue_Undefined(), text("map")};
    // Assign gives the argument its own hold on the text, so releasing the arguments after the
    // call must leave held readable, which is checked below.
    args[1].Assign(held);
    // With the index and the two texts this makes 20 arguments. The surplus must neither overrun
    // anything nor change the result.
    for (int k = 0; k < 17; ++k) args.push_back(ScriptValue_Real(k));  // more than a script can take
    ScriptValue result = call(args);
    // The index itself is not passed on: the script's first argument is "tile" and its second
    // "map", joined to "tilemap".
    EXPECT_STREQ(ScriptValue_StringText(&result), "tilemap");
    EXPECT_STREQ(ScriptValue_StringText(&held), "tile") << "the caller's value is its own";
    ScriptValue_SetUndefined(&result);
    ScriptValue_SetUndefined(&held);

    // No script has index 99, so the result stays undefined and the failure is reported.
    result = call({ScriptValue_Real(99)});
    EXPECT_EQ(result.Kind(), VALUE_UNDEFINED);
    EXPECT_NE(LastReport().find("Trying to execute non-existing script."), std::string::npos);

    auto string = [&](const char* name, double index) {
        int32_t fn = -1;
        EXPECT_TRUE(CodeFunction_Find(name, &fn));
        ScriptValue arg = ScriptValue_Real(index);
        ScriptValue* p = &arg;
        ScriptValue out = ScriptValue_Undefined();
        CallBuiltinFunction(nullptr, nullptr, &out, 1, fn, &p);
        // A null text becomes the empty string, and the text is copied before the value that holds
        // it is released.
        std::string s = ScriptValue_StringText(&out) ? ScriptValue_StringText(&out) : "";
        ScriptValue_SetUndefined(&out);
        return s;
    };
    EXPECT_EQ(string("script_get_name", add), "scr_add");
    // For a missing script the name is the placeholder text, while its source text is empty.
    EXPECT_EQ(string("script_get_name", 99), "<undefined>");
    EXPECT_EQ(string("script_get_text", 99), "");
}

}  // namespace

}  // namespace QS_FILE_ID
