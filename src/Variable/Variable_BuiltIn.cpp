/*
 * Builds the table of built-in variables and holds the helpers its families share. Registration
 * joins a fixed list of names to the getter and setter that one of six families gives for a name,
 * and a variable's position in that sequence is its id. Object mode walks the finished table and
 * turns entries into accessor properties, so registration has to come first. The conversions at
 * the end turn a script value into a single, an integer or a flag for the setters, and they differ
 * in rounding and in how negative numbers count.
 */
#include "Variable/Variable_BuiltIn.h"

#include <cmath>
#include <cstring>

#include "Code/Code_Value.h"
#include "Code/Code_ValueConvert.h"
#include "Code/Code_Variable.h"
#include "Code/Object/JS_Object.h"
#include "Code/ObjectBase.h"
#include "Variable/Variable_Platform.h"
#include "Variable/Variable_Arguments.h"
#include "Variable/Variable_Context.h"
#include "Variable/Variable_Environment.h"
#include "Variable/Variable_GameInfo.h"
#include "Variable/Variable_GameState.h"
#include "Variable/Variable_Room.h"

namespace {
// One name of the global group. Its accessors are not stored here but looked up by name when the
// table is built.
struct GlobalEntry {
    const char* name;
    // Wins over the family: a name marked true is registered without a setter even if its family
    // has one.
    bool readOnly;
};

// The global group in registration order (ids 86 to 202).
const GlobalEntry kGlobalGroup[] = {
    {"argument_relative", true},
    {"argument", false},
    {"argument0", false},
    {"argument1", false},
    {"argument2", false},
    {"argument3", false},
    {"argument4", false},
    {"argument5", false},
    {"argument6", false},
    {"argument7", false},
    {"argument8", false},
    {"argument9", false},
    {"argument10", false},
    {"argument11", false},
    {"argument12", false},
    {"argument13", false},
    {"argument14", false},
    {"argument15", false},
    {"argument_count", true},
    {"debug_mode", true},
    {"pointer_invalid", true},
    {"pointer_null", true},
    {"undefined", true},
    {"room", false},
    {"room_first", true},
    {"room_last", true},
    {"transition_kind", false},
    {"transition_steps", false},
    {"score", false},
    {"lives", false},
    {"health", false},
    {"game_id", true},
    {"game_guid", true},
    {"game_display_name", true},
    {"game_project_name", true},
    {"game_save_id", true},
    {"working_directory", true},
    {"temp_directory", true},
    {"program_directory", true},
    {"instance_count", true},
    {"instance_id", true},
    {"room_width", false},
    {"room_height", false},
    {"room_caption", false},
    {"room_speed", false},
    {"room_persistent", false},
    {"background_color", false},
    {"background_showcolor", false},
    {"background_colour", false},
    {"background_showcolour", false},
    {"background_visible", false},
    {"background_foreground", false},
    {"background_index", false},
    {"background_x", false},
    {"background_y", false},
    {"background_width", true},
    {"background_height", true},
    {"background_htiled", false},
    {"background_vtiled", false},
    {"background_xscale", false},
    {"background_yscale", false},
    {"background_hspeed", false},
    {"background_vspeed", false},
    {"background_blend", false},
    {"background_alpha", false},
    {"view_enabled", false},
    {"view_current", true},
    {"view_visible", false},
    {"view_xview", false},
    {"view_yview", false},
    {"view_wview", false},
    {"view_hview", false},
    {"view_xport", false},
    {"view_yport", false},
    {"view_wport", false},
    {"view_hport", false},
    {"view_angle", false},
    {"view_hborder", false},
    {"view_vborder", false},
    {"view_hspeed", false},
    {"view_vspeed", false},
    {"view_object", false},
    {"view_surface_id", false},
    {"view_camera", false},
    {"mouse_x", true},
    {"mouse_y", true},
    {"mouse_button", false},
    {"mouse_lastbutton", false},
    {"keyboard_key", false},
    {"keyboard_lastkey", false},
    {"keyboard_lastchar", false},
    {"keyboard_string", false},
    {"cursor_sprite", false},
    {"show_score", false},
    {"show_lives", false},
    {"show_health", false},
    {"caption_score", false},
    {"caption_lives", false},
    {"caption_health", false},
    {"fps", true},
    {"fps_real", true},
    {"current_time", true},
    {"current_year", true},
    {"current_month", true},
    {"current_day", true},
    {"current_weekday", true},
    {"current_hour", true},
    {"current_minute", true},
    {"current_second", true},
    {"event_type", true},
    {"event_number", true},
    {"event_object", true},
    {"event_action", true},
    {"secure_mode", true},
    {"error_occurred", false},
    {"error_last", false},
    {"application_surface", true},
};
// Ids follow from position, so a missing or extra entry would shift the platform variables away
// from 203: 203 - 86 = 117 entries. Only the count is checked, not the order.
static_assert(sizeof kGlobalGroup / sizeof kGlobalGroup[0] == BUILTIN_ID_FIRST_PLATFORM - BUILTIN_ID_FIRST_GLOBAL);

using AccessorFinder = bool (*)(const char* name, BuiltinGetter* getter, BuiltinSetter* setter);
// The families the global group's names belong to.
const AccessorFinder kFamilies[] = {
    Variable_ArgumentAccessors, Variable_ContextAccessors,     Variable_RoomAccessors,
    Variable_GameInfoAccessors, Variable_GameStateAccessors, Variable_EnvironmentAccessors,
};
}  // namespace

void Variable_BuiltIn_Init()
{
    // Emptying first makes a repeated call start again at id 0 instead of adding a second copy.
    Variable_BuiltIn_Free();
    Variable_BuiltIn_InitMore();
    for (const GlobalEntry& entry : kGlobalGroup) {
        // Both start null because Variable_FindAccessors leaves them untouched on a miss. A name
        // that no family knows is still registered, with null accessors, so the ids after it do
        // not move.
        BuiltinGetter getter = nullptr;
        BuiltinSetter setter = nullptr;
        for (AccessorFinder find : kFamilies)
            if (find(entry.name, &getter, &setter)) break;
        Variable_BuiltIn_Add(entry.name, getter, entry.readOnly ? nullptr : setter);
    }
    InitKivoVariables();
}

// Linear search by exact, case-sensitive name. The first match fills both outputs, the setter
// possibly with null; on a miss neither is written, so the caller sets them beforehand.
bool Variable_FindAccessors(const BuiltinAccessors* table, size_t count, const char* name, BuiltinGetter* getter,
                            BuiltinSetter* setter)
{
    for (size_t i = 0; i < count; ++i) {
        if (std::strcmp(table[i].name, name) != 0) continue;
        *getter = table[i].getter;
        *setter = table[i].setter;
        return true;
    }
    return false;
}

void Variable_BuiltIn_AddAccessors(KVObjectBase* object, bool globalNames)
{
    const int32_t count = Variable_BuiltIn_Count();
    for (int32_t i = 0; i < count; ++i) {
        const BuiltinVariable* variable = Variable_BuiltIn_At(i);
        // The split goes by name rather than by id range, because the instance group also
        // registers game-wide names such as iap_data.
        if (Variable_IsGlobalBuiltInName(variable->name) != globalNames) continue;
        object->AddObject(variable->name, JS_MakeAccessorObject(variable->getter, variable->setter), VALUE_FLAG_ENUMERABLE);
    }
}

bool BuiltIn_Real(ScriptValue* out, double value)
{
    ScriptValue_SetReal(out, value);
    return true;
}

double BuiltIn_ToReal(ScriptValue* value) { return ScriptValue_ToReal(value); }

float BuiltIn_ToSingle(ScriptValue* value) { return DoubleToFloat(BuiltIn_ToReal(value)); }

// The detour through a single limits precision: 16777217 becomes 16777216 before it is rounded. Of
// two equally near integers the even one wins, so 2.5 gives 2 and 3.5 gives 4.
int32_t BuiltIn_ToRoundedSingleInt(ScriptValue* value)
{
    return DoubleToInt32(static_cast<double>(std::nearbyint(BuiltIn_ToSingle(value))));
}

// Works on the full real, not on a single: 2.9 gives 2 and -2.9 gives -2.
int32_t BuiltIn_ToTruncatedInt(ScriptValue* value) { return DoubleToInt32(BuiltIn_ToReal(value)); }

// Negative numbers are false, since -1 stays below 1. Exactly 0.5 rounds to the even 0 and is
// false too.
bool BuiltIn_ToRoomFlag(ScriptValue* value) { return std::nearbyint(BuiltIn_ToReal(value)) >= 1.0; }

// Negative numbers count here: -1 gives true, where BuiltIn_ToRoomFlag gives false. -0.5 rounds to
// zero and gives false.
bool BuiltIn_ToInstanceFlag(ScriptValue* value) { return std::nearbyint(BuiltIn_ToSingle(value)) != 0.0f; }
