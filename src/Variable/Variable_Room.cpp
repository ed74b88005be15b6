/*
 * Supplies the getters and setters behind the room, background and view variables, found by name
 * through Variable_RoomAccessors. Templates over member pointers cover the plain fields of the
 * current room and its slots, while variables that need checks, ownership or another source have
 * functions of their own. The instance argument is ignored throughout, as the state belongs to the
 * game or to Run_Room. Without a current room, field reads give 0 or an empty string, and field
 * writes are dropped but still report success.
 */
#include "Variable/Variable_Room.h"

#include <cmath>
#include <cstring>
#include <type_traits>

#include "Background/Background_Main.h"
#include "Base/Console.h"
#include "Base/ErrorReport.h"
#include "Base/MemoryManager.h"
#include "Base/Timing.h"
#include "Code/Code_Value.h"
#include "Draw/Draw_Frame.h"
#include "GameData/GameHeader.h"
#include "Variable/Variable_BuiltIn.h"
#include "World/Room_Class.h"
#include "World/Room_Main.h"
#include "World/World_CommandInstance.h"
#include "World/World_CommandRoom.h"
#include "World/WithIterator.h"

namespace {
// Index 3 stays 3, while -1 or ROOM_BACKGROUNDS itself becomes 0. Views go through the same bound
// as backgrounds, so the views array must have at least ROOM_BACKGROUNDS entries.
int32_t Slot(int32_t index) { return index >= 0 && index < ROOM_BACKGROUNDS ? index : 0; }

bool Real(ScriptValue* out, double v)
{
    ScriptValue_SetReal(out, v);
    return true;
}

// The field is a template argument, so each variable gets its own plain function that fits the
// BuiltinGetter signature and no field lookup happens at run time.
template <int32_t CGameRoom::*F>
bool GetRoomInt(CInstance*, int32_t, ScriptValue* out)
{
    return Real(out, Run_Room ? Run_Room->*F : 0);
}
template <int32_t CGameRoom::*F>
bool SetRoomInt(CInstance*, int32_t, ScriptValue* value)
{
    // A write without a room falls through to success, so a script that sets the variable too
    // early carries on.
    if (Run_Room) Run_Room->*F = BuiltIn_ToRoundedSingleInt(value);
    return true;
}
template <bool CGameRoom::*F>
bool GetRoomFlag(CInstance*, int32_t, ScriptValue* out)
{
    // The room check comes first in the && chain, so the member is never read through a null
    // pointer.
    return Real(out, Run_Room && Run_Room->*F ? 1 : 0);
}
template <bool CGameRoom::*F>
bool SetRoomFlag(CInstance*, int32_t, ScriptValue* value)
{
    if (Run_Room) Run_Room->*F = BuiltIn_ToRoomFlag(value);
    return true;
}

// A field of one of the room's background or view slots.
template <auto Slots, typename T, auto F>
bool GetSlotField(CInstance*, int32_t index, ScriptValue* out)
{
    // Slots names the array in the room and F the field within one entry. T repeats the field's
    // type so that the conversion can be chosen at compile time.
    if (!Run_Room) return Real(out, 0);
    const T v = (Run_Room->*Slots)[Slot(index)].*F;
    if constexpr (std::is_same_v<T, bool>) return Real(out, v ? 1 : 0);
    return Real(out, static_cast<double>(v));
}
template <auto Slots, typename T, auto F>
bool SetSlotField(CInstance*, int32_t index, ScriptValue* value)
{
    if (!Run_Room) return true;
    // A reference, so the assignment below lands in the room's own slot and not in a copy.
    T& field = (Run_Room->*Slots)[Slot(index)].*F;
    // The field's type picks the conversion: flags by the room-flag rule, floats as single
    // precision, anything else as a rounded integer. A field of a new type would fall into the
    // integer branch unless it gets a case here.
    if constexpr (std::is_same_v<T, bool>)
        field = BuiltIn_ToRoomFlag(value);
    else if constexpr (std::is_same_v<T, float>)
        field = BuiltIn_ToSingle(value);
    else
        field = BuiltIn_ToRoundedSingleInt(value);
    return true;
}
// These four aliases fix the array, so a table entry names only the field and its type. T comes
// first because the type of F depends on it.
template <typename T, T RoomBackground::*F>
constexpr auto GetBackground = GetSlotField<&CGameRoom::backgrounds, T, F>;
template <typename T, T RoomBackground::*F>
constexpr auto SetBackground = SetSlotField<&CGameRoom::backgrounds, T, F>;
template <typename T, T RoomView::*F>
constexpr auto GetView = GetSlotField<&CGameRoom::views, T, F>;
template <typename T, T RoomView::*F>
constexpr auto SetView = SetSlotField<&CGameRoom::views, T, F>;

bool GetRoom(CInstance*, int32_t, ScriptValue* out) { return Real(out, Room_CurrentIndex()); }

// Only numbers name a room: any other kind is refused instead of being read as one.
bool SetRoom(CInstance*, int32_t, ScriptValue* value)
{
    // The kind is tested before any conversion, so a refused value never reaches Room_Goto and no
    // room change is requested.
    const uint32_t kind = value->Kind();
    if (kind != VALUE_REAL && kind != VALUE_INT32 && kind != VALUE_INT64 && kind != VALUE_BOOL) {
        ReportRuntimeError("room: a room index must be a number", false);
        return false;
    }
    Room_Goto(BuiltIn_ToRoundedSingleInt(value));
    return true;
}

bool GetRoomFirst(CInstance*, int32_t, ScriptValue* out) { return Real(out, Room_First()); }
bool GetRoomLast(CInstance*, int32_t, ScriptValue* out) { return Real(out, Room_Last()); }

bool GetCaption(CInstance*, int32_t, ScriptValue* out)
{
    // A caption may be null, which reads as an empty string.
    ScriptValue_SetString(out, Run_Room && Run_Room->caption ? Run_Room->caption : "");
    return true;
}

bool SetCaption(CInstance*, int32_t, ScriptValue* value)
{
    if (!Run_Room) return true;
    // The new text is copied before the old one is freed, so the order holds even if the value's
    // text lay in the old caption. A value that is not a string leaves the caption null, and it
    // then reads back as empty.
    char* text = value->Kind() == VALUE_STRING ? DupString(ScriptValue_StringText(value)) : nullptr;
    // The room owns its caption, so the old copy must be released here before the pointer is
    // overwritten.
    QS_FREE(Run_Room->caption);
    Run_Room->caption = text;
    return true;
}

bool GetRoomSpeed(CInstance*, int32_t, ScriptValue* out)
{
    // In layer mode the frame timer holds the speed and the room's own field is not consulted; the
    // setter makes the same split.
    if (LayerMode) return Real(out, GameFrameTimer.GetFPS());
    return Real(out, Run_Room ? Run_Room->speed : 0);
}

// Frame pacing and fades divide by the speed, so a stored speed is at least 1:
// a value from 0.5 up to 1 passes the check (it rounds to 1) and is stored as 1.
bool SetRoomSpeed(CInstance*, int32_t, ScriptValue* value)
{
    const double speed = BuiltIn_ToReal(value);
    // Written as a negated comparison so that NaN is refused too, since every comparison with NaN
    // is false. For example, 0.4 rounds to 0 and is refused, while 0.6 rounds to 1 and passes.
    if (!(std::nearbyint(speed) >= 1.0)) {
        ReportRuntimeError("Trying to set the room speed to a value <= 0.", false);
        return false;
    }
    if (LayerMode) {
        GameFrameTimer.SetFPS(speed);
    } else if (Run_Room) {
        // The room stores a whole number, cut off and not rounded: 2.9 becomes 2. The check above
        // lets 0.6 through, which truncates to 0, so the lower bound of 1 is still needed here.
        const int32_t whole = BuiltIn_ToTruncatedInt(value);
        Run_Room->speed = whole < 1 ? 1 : whole;
    }
    return true;
}

bool GetTransitionKind(CInstance*, int32_t, ScriptValue* out) { return Real(out, transition_kind); }

bool SetTransitionKind(CInstance*, int32_t, ScriptValue* value)
{
    // This value does not last: the kind is back at 0 before the setter returns, so a script reads
    // 0 after any write. Each write also logs a line.
    transition_kind = BuiltIn_ToRoundedSingleInt(value);
    LogConsole->Output("BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn SV_TransitionKind() .\n");
    transition_kind = 0;
    return true;
}

// These two stand in for a variable with no storage: it reads as 0 and accepts writes without
// effect. A null setter would make it read-only instead.
bool GetZero(CInstance*, int32_t, ScriptValue* out) { return Real(out, 0); }
bool Ignore(CInstance*, int32_t, ScriptValue*) { return true; }

// The colour is kept as unsigned, so it cannot use the int32_t room templates; the setter converts
// to a signed integer first and then casts.
bool GetColour(CInstance*, int32_t, ScriptValue* out) { return Real(out, Run_Room ? Run_Room->colour : 0); }
bool SetColour(CInstance*, int32_t, ScriptValue* value)
{
    if (Run_Room) Run_Room->colour = static_cast<uint32_t>(BuiltIn_ToRoundedSingleInt(value));
    return true;
}

// The size comes from the background asset that the slot refers to, not from the slot, so scaling
// is not included. Without a room, or when the asset's size cannot be had, both dimensions read as
// 0.
bool GetBackgroundSize(int32_t index, bool width, ScriptValue* out)
{
    int32_t w = 0, h = 0;
    if (!Run_Room || !Background_GetSize(Run_Room->backgrounds[Slot(index)].index, &w, &h)) return Real(out, 0);
    return Real(out, width ? w : h);
}
bool GetBackgroundWidth(CInstance*, int32_t index, ScriptValue* out) { return GetBackgroundSize(index, true, out); }
bool GetBackgroundHeight(CInstance*, int32_t index, ScriptValue* out) { return GetBackgroundSize(index, false, out); }

// Read from a game-wide variable, not from the room record, so it needs no room check.
bool GetViewCurrent(CInstance*, int32_t, ScriptValue* out) { return Real(out, view_current); }

bool GetInstanceCount(CInstance*, int32_t, ScriptValue* out) { return Real(out, Instance_Count(TARGET_ALL)); }

// The index is passed on as given, without the fold to slot 0 that backgrounds and views use.
bool GetInstanceId(CInstance*, int32_t index, ScriptValue* out) { return Real(out, Instance_IdAt(index)); }

// A null setter marks the variable as read-only.
struct Accessor {
    const char* name;
    BuiltinGetter getter;
    BuiltinSetter setter;
};

using BG = RoomBackground;
using VW = RoomView;
// Names are matched exactly, so both spellings of the colour variables have entries, and each pair
// shares the same functions and the same field. When adding a slot variable, give the field's
// exact type, because it selects the conversion.
const Accessor kAccessors[] = {
    {"room", GetRoom, SetRoom},
    {"room_first", GetRoomFirst, nullptr},
    {"room_last", GetRoomLast, nullptr},
    {"transition_kind", GetTransitionKind, SetTransitionKind},
    {"transition_steps", GetZero, Ignore},
    {"instance_count", GetInstanceCount, nullptr},
    {"instance_id", GetInstanceId, nullptr},
    {"room_width", GetRoomInt<&CGameRoom::width>, SetRoomInt<&CGameRoom::width>},
    {"room_height", GetRoomInt<&CGameRoom::height>, SetRoomInt<&CGameRoom::height>},
    {"room_caption", GetCaption, SetCaption},
    {"room_speed", GetRoomSpeed, SetRoomSpeed},
    {"room_persistent", GetRoomFlag<&CGameRoom::persistent>, SetRoomFlag<&CGameRoom::persistent>},
    {"background_color", GetColour, SetColour},
    {"background_colour", GetColour, SetColour},
    {"background_showcolor", GetRoomFlag<&CGameRoom::showColour>, SetRoomFlag<&CGameRoom::showColour>},
    {"background_showcolour", GetRoomFlag<&CGameRoom::showColour>, SetRoomFlag<&CGameRoom::showColour>},
    {"background_visible", GetBackground<bool, &BG::visible>, SetBackground<bool, &BG::visible>},
    {"background_foreground", GetBackground<bool, &BG::foreground>, SetBackground<bool, &BG::foreground>},
    {"background_index", GetBackground<int32_t, &BG::index>, SetBackground<int32_t, &BG::index>},
    {"background_x", GetBackground<float, &BG::x>, SetBackground<float, &BG::x>},
    {"background_y", GetBackground<float, &BG::y>, SetBackground<float, &BG::y>},
    {"background_width", GetBackgroundWidth, nullptr},
    {"background_height", GetBackgroundHeight, nullptr},
    {"background_htiled", GetBackground<bool, &BG::tileX>, SetBackground<bool, &BG::tileX>},
    {"background_vtiled", GetBackground<bool, &BG::tileY>, SetBackground<bool, &BG::tileY>},
    {"background_xscale", GetBackground<float, &BG::xscale>, SetBackground<float, &BG::xscale>},
    {"background_yscale", GetBackground<float, &BG::yscale>, SetBackground<float, &BG::yscale>},
    {"background_hspeed", GetBackground<float, &BG::hspeed>, SetBackground<float, &BG::hspeed>},
    {"background_vspeed", GetBackground<float, &BG::vspeed>, SetBackground<float, &BG::vspeed>},
    {"background_blend", GetBackground<int32_t, &BG::blend>, SetBackground<int32_t, &BG::blend>},
    {"background_alpha", GetBackground<float, &BG::alpha>, SetBackground<float, &BG::alpha>},
    {"view_enabled", GetRoomFlag<&CGameRoom::enableViews>, SetRoomFlag<&CGameRoom::enableViews>},
    {"view_current", GetViewCurrent, nullptr},
    {"view_visible", GetView<bool, &VW::visible>, SetView<bool, &VW::visible>},
    {"view_xview", GetView<float, &VW::viewX>, SetView<float, &VW::viewX>},
    {"view_yview", GetView<float, &VW::viewY>, SetView<float, &VW::viewY>},
    {"view_wview", GetView<float, &VW::viewWidth>, SetView<float, &VW::viewWidth>},
    {"view_hview", GetView<float, &VW::viewHeight>, SetView<float, &VW::viewHeight>},
    {"view_xport", GetView<int32_t, &VW::portX>, SetView<int32_t, &VW::portX>},
    {"view_yport", GetView<int32_t, &VW::portY>, SetView<int32_t, &VW::portY>},
    {"view_wport", GetView<int32_t, &VW::portWidth>, SetView<int32_t, &VW::portWidth>},
    {"view_hport", GetView<int32_t, &VW::portHeight>, SetView<int32_t, &VW::portHeight>},
    {"view_angle", GetView<float, &VW::angle>, SetView<float, &VW::angle>},
    {"view_hborder", GetView<int32_t, &VW::borderH>, SetView<int32_t, &VW::borderH>},
    {"view_vborder", GetView<int32_t, &VW::borderV>, SetView<int32_t, &VW::borderV>},
    {"view_hspeed", GetView<int32_t, &VW::hspeed>, SetView<int32_t, &VW::hspeed>},
    {"view_vspeed", GetView<int32_t, &VW::vspeed>, SetView<int32_t, &VW::vspeed>},
    {"view_object", GetView<int32_t, &VW::followObject>, SetView<int32_t, &VW::followObject>},
    {"view_surface_id", GetView<int32_t, &VW::spare>, SetView<int32_t, &VW::spare>},
    {"view_camera", GetView<int32_t, &VW::camera>, SetView<int32_t, &VW::camera>},
};
}  // namespace

// A linear search by text, so its cost grows with the table. The returned pointers are plain
// functions that look up Run_Room when called, so they stay valid across room changes.
bool Variable_RoomAccessors(const char* name, BuiltinGetter* getter, BuiltinSetter* setter)
{
    for (const Accessor& entry : kAccessors) {
        // On a match the setter handed back may be null, so the caller must check it before
        // calling.
        if (std::strcmp(entry.name, name) != 0) continue;
        *getter = entry.getter;
        *setter = entry.setter;
        return true;
    }
    // Both outputs are left untouched for an unknown name, so the caller must go by the result.
    return false;
}
