// A runner for the end-to-end skeleton tests: the engine with a game module
// whose instance shows a skeleton sprite, sets its animation through the
// built-in and writes what its skeleton events see to standard output.
#include <cstdio>
#include <string>
#include <vector>

#include "Animation/Atlas.h"
#include "Animation/SkeletonAnimation_Class.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "Graphics/Graphics_Texture.h"
#include "Runner/Run_Globals.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Main.h"
#include "World/Gesture_Main.h"
#include "World/Instance.h"
#include "World/Instance_Lookup.h"
#include "World/Room_Main.h"
#include "skeleton_codes.h"
#include "TestModule.h"

namespace {

// A built-in called as game code calls it; the arguments are released.
ScriptValue Builtin(CInstance* self, const char* name, std::vector<ScriptValue> args)
{
    ScriptValue result = ScriptValue_Undefined();
    int32_t index = -1;
    if (!CodeFunction_Find(name, &index)) return result;
    // The built-in takes an array of pointers to its arguments. They point into args itself, which
    // must not grow or shrink until the call is over.
    std::vector<ScriptValue*> pointers;
    for (ScriptValue& a : args) pointers.push_back(&a);
    CallBuiltinFunction(self, self, &result, static_cast<int>(args.size()), index, pointers.data());
    // Reset only after the call, as the built-in reads the arguments through pointers. The result
    // is a value of its own and passes to the caller, who releases it if it may hold a string, as
    // MapValue does.
    for (ScriptValue& a : args) ScriptValue_SetUndefined(&a);
    return result;
}

ScriptValue Text(const char* text)
{
    ScriptValue v = ScriptValue_Undefined();
    ScriptValue_SetString(&v, text);
    return v;
}

// The map value of key as text.
std::string MapValue(CInstance* self, int32_t map, const char* key)
{
    ScriptValue value = Builtin(self, "ds_map_find_value", {ScriptValue_Real(map), Text(key)});
    char number[64];
    std::snprintf(number, sizeof number, "%g", value.real);
    // Quotes mark a string, so the text "3" prints as "3" in quotes and the number 3 as a bare 3.
    // The characters are copied into a std::string here because the value that holds them is
    // released on the next line.
    std::string text = value.Kind() == VALUE_STRING ? "\"" + std::string(value.str ? value.str->text : "") + "\"" : number;
    ScriptValue_SetUndefined(&value);
    return text;
}

void Create(CInstance* self, CInstance*, ScriptValue*, int, ScriptValue**)
{
    StackTraceFrame frame("Create", 1);
    const ScriptValue set = Builtin(self, "skeleton_animation_set", {Text("walk")});
    const CSprite* sprite = Sprite_Get(self->sprite_index);
    // Each link from the sprite to its first atlas page is tested before it is followed. If one is
    // missing, the line still comes out, with page=-1 and texture=0.
    const AtlasPage* page = sprite && sprite->skeleton && sprite->skeleton->atlas && !sprite->skeleton->atlas->pages.empty()
                                ? sprite->skeleton->atlas->pages[0].get()
                                : nullptr;
    std::printf("create set=%g frames=%d page=%d texture=%d\n", set.real, self->GetImageNumber(), page ? page->width : -1,
                page && GR_Texture_Exists(page->rendererObject) ? 1 : 0);
}

void Step(CInstance*, CInstance*, ScriptValue*, int, ScriptValue**)
{
    StackTraceFrame frame("Step", 1);
    // The request is repeated at each step from 45 on. Report writes its line at step 40, so this
    // limit has to stay above that.
    if (StepCounter >= 45) RequestGameEnd();
}

void Update(CInstance* self, CInstance*, ScriptValue*, int, ScriptValue**)
{
    StackTraceFrame frame("Update", 1);
    // The argument is track 0. Its frame is printed beside the instance's own image_index, so the
    // two can be compared step by step.
    ScriptValue trackFrame = Builtin(self, "skeleton_animation_get_frame", {ScriptValue_Real(0)});
    std::printf("update step=%lld index=%g frame=%.3f\n", static_cast<long long>(StepCounter), self->image_index, trackFrame.real);
}

void Event(CInstance* self, CInstance*, ScriptValue*, int, ScriptValue**)
{
    StackTraceFrame frame("Event", 1);
    const int32_t map = Gesture_EventData;
    // Each MapValue result is a temporary that lives until printf returns, which keeps the c_str
    // pointers valid.
    std::printf("event step=%lld name=%s track=%s integer=%s float=%s string=%s\n", static_cast<long long>(StepCounter),
                MapValue(self, map, "name").c_str(), MapValue(self, map, "track").c_str(), MapValue(self, map, "integer").c_str(),
                MapValue(self, map, "float").c_str(), MapValue(self, map, "string").c_str());
}

ScriptValue Number(double value) { return ScriptValue_Real(value); }

// Sets a built-in variable of the instance as an assignment in game code does.
void SetVariable(CInstance* self, const char* name, double value)
{
    // Names the instance by id and goes through the built-in instead of writing the field, so the
    // engine handles the change while the calling event is still running.
    Builtin(self, "variable_instance_set", {Number(self->id), Text(name), Number(value)});
}

// Counts the runs of Swap over all instances together, for the line Report writes; nothing sets it
// back.
int s_swaps = 0;

void Swap(CInstance* self, CInstance*, ScriptValue*, int, ScriptValue**)
{
    StackTraceFrame frame("Swap", 1);
    ++s_swaps;
    // Sprite 0 becomes 1 and any other sprite becomes 0, so repeated runs alternate 0, 1, 0.
    SetVariable(self, "sprite_index", self->sprite_index == 0 ? 1 : 0);
}

void Plain(CInstance* self, CInstance*, ScriptValue*, int, ScriptValue**)
{
    StackTraceFrame frame("Plain", 1);
    SetVariable(self, "sprite_index", 2);
}

void Destroy(CInstance* self, CInstance*, ScriptValue*, int, ScriptValue**)
{
    StackTraceFrame frame("Destroy", 1);
    // Nothing here or in Builtin reads self once this call has been made; keep it so, since the
    // instance is being destroyed.
    Builtin(self, "instance_destroy", {});
}

void Change(CInstance* self, CInstance*, ScriptValue*, int, ScriptValue**)
{
    StackTraceFrame frame("Change", 1);
    // The second argument is false: the change runs neither the Destroy event of the old object
    // nor the Create event of the new one.
    Builtin(self, "instance_change", {Number(kSkeletonPlainObject), Number(0)});
}

void Probe(CInstance* self, CInstance*, ScriptValue*, int, ScriptValue**)
{
    StackTraceFrame frame("Probe", 1);
    // The last argument (notme) is 0, so the instance itself can be hit, and the 1 before it asks
    // for a precise test. The answer is dropped: the call is made for the work it causes.
    Builtin(self, "collision_point", {Number(self->x), Number(self->y), Number(self->id), Number(1), Number(0)});
}

void Report(CInstance* self, CInstance*, ScriptValue*, int, ScriptValue**)
{
    StackTraceFrame frame("Report", 1);
    if (StepCounter != 40) return;
    std::string line = "report";
    // The bound is inclusive: objects 0 to 6 give seven counts in index order.
    for (int object = 0; object <= kSkeletonPlainObject; ++object)
        line += " " + std::to_string(static_cast<int>(Builtin(self, "instance_number", {Number(object)}).real));
    const CInstance* plain = Instance_Find(kSkeletonPlainOnKey);
    std::printf("%s plain=%d swaps=%d\n", line.c_str(), plain ? plain->sprite_index : -1, s_swaps);
}

// The position in this table is the code index, so the rows must follow the order of SkeletonCode.
// A row put in the middle needs its enumerator at the same place.
CompiledCodeEntry s_code[SKELETON_CODE_COUNT] = {
    {"Create", Create}, {"Step", Step},       {"Update", Update},   {"Event", Event},   {"Swap", Swap},
    {"Plain", Plain},   {"Destroy", Destroy}, {"Change", Change},   {"Probe", Probe},   {"Report", Report},
};
}  // namespace

QS_TEST_MODULE(skeleton, s_code)
