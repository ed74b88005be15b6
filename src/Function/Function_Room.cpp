// The room built-ins: each edits the definition of the room at an index of
// the room table. A missing room, or a background or view slot outside 0-7,
// leaves everything as it was.
#include "Function/Function_Room.h"

#include <algorithm>
#include <iterator>

#include "Background/Background_Main.h"
#include "Base/ErrorReport.h"
#include "Base/MemoryManager.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Function/Function_RealArray.h"
#include "GameData/GameHeader.h"
#include "World/Room_Class.h"
#include "World/Room_Main.h"

namespace {
using Args = ScriptValue*;

bool Need(int argc, int count) { return Arg_Need(argc, count, "room"); }
int I(Args a, int n) { return Arg_Int32(a, n); }
float F(Args a, int n) { return static_cast<float>(Arg_Real(a, n)); }

// Null means either too few arguments or a missing room. Handlers that must tell the two apart
// test argc again.
CGameRoom* Target(int argc, Args a, int count)
{
    if (!Need(argc, count)) return nullptr;
    return Room_Get(I(a, 0));
}

// The same limit serves the background slots and the view slots. The -1 that callers use when
// there is no room fails this test.
bool InSlots(int32_t slot) { return slot >= 0 && slot < ROOM_VIEWS; }

QS_BUILTIN(F_Exists)
{
    if (!Need(argc, 1)) return;
    ScriptValue_SetReal(result, Room_Exists(I(args, 0)) ? 1.0 : 0.0);
}
QS_BUILTIN(F_GetName)
{
    if (!Need(argc, 1)) return;
    ScriptValue_SetString(result, Room_Name(I(args, 0)));
}
QS_BUILTIN(F_Add) { ScriptValue_SetReal(result, Room_Add()); }
QS_BUILTIN(F_Duplicate)
{
    if (!Need(argc, 1)) return;
    const int32_t index = I(args, 0);
    // A missing room gives -1 and is not passed to Room_Duplicate.
    ScriptValue_SetReal(result, Room_Exists(index) ? Room_Duplicate(index) : -1.0);
}
QS_BUILTIN(F_Assign)
{
    if (!Need(argc, 2)) return;
    if (!Room_Assign(I(args, 0), I(args, 1))) ReportRuntimeError("Error assigning a room.", false);
}

QS_BUILTIN(F_SetWidth)
{
    if (CGameRoom* room = Target(argc, args, 2)) room->width = I(args, 1);
}
QS_BUILTIN(F_SetHeight)
{
    if (CGameRoom* room = Target(argc, args, 2)) room->height = I(args, 1);
}
QS_BUILTIN(F_SetPersistent)
{
    if (CGameRoom* room = Target(argc, args, 2)) room->persistent = Arg_Bool(args, 1);
}

// A tracked copy of the text replaces the old one.
void ReplaceText(char** field, const char* text)
{
    // The copy is made before the old text is freed, so the call still works when text points into
    // the string being replaced. After it the field owns the copy.
    char* copy = DupString(text);
    QS_FREE(*field);
    *field = copy;
}
QS_BUILTIN(F_SetCaption)
{
    if (CGameRoom* room = Target(argc, args, 2)) ReplaceText(&room->caption, Arg_String(args, 1));
}
QS_BUILTIN(F_SetCode)
{
    if (CGameRoom* room = Target(argc, args, 2)) ReplaceText(&room->creationCodeName, Arg_String(args, 1));
}

QS_BUILTIN(F_SetBackgroundColour)
{
    CGameRoom* room = Target(argc, args, 3);
    if (!room) return;
    room->colour = static_cast<uint32_t>(I(args, 1));
    room->showColour = Arg_Bool(args, 2);
}
QS_BUILTIN(F_SetViewEnabled)
{
    if (CGameRoom* room = Target(argc, args, 2)) room->enableViews = Arg_Bool(args, 1);
}

QS_BUILTIN(F_SetBackground)
{
    CGameRoom* room = Target(argc, args, 12);
    // The slot is read only when a room was found. A null room may mean too few arguments, and
    // then argument 1 need not exist.
    const int32_t slot = room ? I(args, 1) : -1;
    if (!room || !InSlots(slot)) return;
    RoomBackground& b = room->backgrounds[slot];
    b.visible = Arg_Bool(args, 2);
    b.foreground = Arg_Bool(args, 3);
    b.index = I(args, 4);
    b.x = F(args, 5);
    b.y = F(args, 6);
    b.tileX = Arg_Bool(args, 7);
    b.tileY = Arg_Bool(args, 8);
    // No argument carries a scale, so each call puts both back to 1 and drops whatever the slot
    // held before.
    b.xscale = b.yscale = 1.0f;
    b.hspeed = F(args, 9);
    b.vspeed = F(args, 10);
    b.alpha = F(args, 11);
}

// Gives null for too few arguments, a missing room or a slot out of range. Count must be at least
// 2, because argument 1 is read as the slot.
RoomView* ViewSlot(int argc, Args a, int count)
{
    CGameRoom* room = Target(argc, a, count);
    const int32_t slot = room ? I(a, 1) : -1;
    return room && InSlots(slot) ? &room->views[slot] : nullptr;
}

QS_BUILTIN(F_SetView)
{
    RoomView* v = ViewSlot(argc, args, 16);
    if (!v) return;
    // Arguments 3 to 6 are the view rectangle, kept as floats; 7 to 10 are the port rectangle,
    // kept as integers like the borders, speeds and followed object after them.
    v->visible = Arg_Bool(args, 2);
    v->viewX = F(args, 3);
    v->viewY = F(args, 4);
    v->viewWidth = F(args, 5);
    v->viewHeight = F(args, 6);
    v->portX = I(args, 7);
    v->portY = I(args, 8);
    v->portWidth = I(args, 9);
    v->portHeight = I(args, 10);
    v->borderH = I(args, 11);
    v->borderV = I(args, 12);
    v->hspeed = I(args, 13);
    v->vspeed = I(args, 14);
    v->followObject = I(args, 15);
}

QS_BUILTIN(F_SetViewport)
{
    RoomView* v = ViewSlot(argc, args, 7);
    if (!v) return;
    // Only the visible flag and the port rectangle change. The view rectangle, borders, speeds,
    // followed object and camera keep their values.
    v->visible = Arg_Bool(args, 2);
    v->portX = I(args, 3);
    v->portY = I(args, 4);
    v->portWidth = I(args, 5);
    v->portHeight = I(args, 6);
}

QS_BUILTIN(F_GetViewport)
{
    const RoomView* v = ViewSlot(argc, args, 2);
    // Too few arguments leave the result alone, while a missing room or a bad slot goes on and
    // returns five zeros. A script always gets the same array length: visible, x, y, width,
    // height.
    if (!v && argc < 2) return;
    double values[5] = {0, 0, 0, 0, 0};
    if (v) {
        values[0] = v->visible ? 1 : 0;
        values[1] = v->portX;
        values[2] = v->portY;
        values[3] = v->portWidth;
        values[4] = v->portHeight;
    }
    Function_ReturnRealArray(result, 5, values);
}

QS_BUILTIN(F_GetCamera)
{
    // Tested here first because a null from ViewSlot does not say why. After this test null can
    // only mean a missing room or a bad slot, which gives -1.
    if (!Need(argc, 2)) return;
    const RoomView* v = ViewSlot(argc, args, 2);
    ScriptValue_SetReal(result, v ? v->camera : -1.0);
}
QS_BUILTIN(F_SetCamera)
{
    if (RoomView* v = ViewSlot(argc, args, 3)) v->camera = I(args, 2);
}

QS_BUILTIN(F_InstanceAdd)
{
    CGameRoom* room = Target(argc, args, 4);
    // Too few arguments leave the result untouched; with enough of them, a missing room gives -1
    // on the next line.
    if (!room && argc < 4) return;
    ScriptValue_SetReal(result, room ? room->AddInstanceDef(F(args, 1), F(args, 2), I(args, 3)) : -1.0);
}
// The definitions stay: the room is only looked up.
QS_BUILTIN(F_InstanceClear) { Target(argc, args, 1); }

// Serves both tile built-ins. The extended form adds two scales and an alpha as arguments 9 to 11;
// the plain form uses scale 1 and opaque white.
void TileAdd(ScriptValue* r, int argc, Args a, bool extended)
{
    if (!Need(argc, extended ? 12 : 9)) return;
    CGameRoom* room = Room_Get(I(a, 0));
    const int32_t background = I(a, 1);
    int32_t width = 0, height = 0;
    ScriptValue_SetReal(r, -1.0);
    // The size is asked for only to learn whether the background exists. This test comes before
    // the one for the room, so a bad background is reported even when the room is missing too; a
    // missing room alone gives -1 quietly.
    if (!Background_GetSize(background, &width, &height))
        return ReportRuntimeError("Background does not exist.", false);
    if (!room) return;
    float xscale = 1.0f, yscale = 1.0f;
    uint32_t colour = 0xFFFFFFFFu;
    if (extended) {
        xscale = F(a, 9);
        yscale = F(a, 10);
        const double alpha = std::clamp(Arg_Real(a, 11), 0.0, 1.0);
        // The alpha fills the top byte over white. An alpha of 0.5 gives 127.5, cut to 127 or
        // 0x7F, so the colour is 0x7FFFFFFF. The clamp above keeps the value within 0 to 255, so
        // it cannot spill out of its byte.
        colour = static_cast<uint32_t>(alpha * 255.0) << 24 | 0xFFFFFFu;
    }
    // Arguments 6 and 7 are read as integers and then turned into floats, so they carry no
    // fraction.
    const int32_t id = room->AddTileDef(background, I(a, 2), I(a, 3), I(a, 4), I(a, 5), static_cast<float>(I(a, 6)),
                                        static_cast<float>(I(a, 7)), I(a, 8), xscale, yscale, colour);
    ScriptValue_SetReal(r, id);
}
QS_BUILTIN(F_TileAdd) { TileAdd(result, argc, args, false); }
QS_BUILTIN(F_TileAddExt) { TileAdd(result, argc, args, true); }
QS_BUILTIN(F_TileClear)
{
    if (CGameRoom* room = Target(argc, args, 1)) room->ClearTileDefs();
}

const BuiltinRow kHead[] = {
    {"room_name", F_GetName, 1},
    {"room_exists", F_Exists, 1},
    {"room_get_name", F_GetName, 1},
    {"room_set_width", F_SetWidth, 2},
    {"room_set_height", F_SetHeight, 2},
    {"room_set_caption", F_SetCaption, 2},
    {"room_set_persistent", F_SetPersistent, 2},
    {"room_set_code", F_SetCode, 2},
    {"room_set_background_color", F_SetBackgroundColour, 3},
    {"room_set_background_colour", F_SetBackgroundColour, 3},
    {"room_set_background", F_SetBackground, 12},
};
// This table and the next are alternatives; one of them is registered, depending on LayerMode.
const BuiltinRow kOldViews[] = {{"room_set_view", F_SetView, 16}};
const BuiltinRow kNewViews[] = {{"room_set_viewport", F_SetViewport, 7}, {"room_get_viewport", F_GetViewport, 2}};
const BuiltinRow kTail[] = {
    {"room_set_view_enabled", F_SetViewEnabled, 2},
    {"room_add", F_Add, 0},
    {"room_duplicate", F_Duplicate, 1},
    {"room_assign", F_Assign, 2},
    {"room_instance_add", F_InstanceAdd, 4},
    {"room_instance_clear", F_InstanceClear, 1},
    {"room_tile_add", F_TileAdd, 9},
    {"room_tile_add_ext", F_TileAddExt, 12},
    {"room_tile_clear", F_TileClear, 1},
};
const BuiltinRow kCameras[] = {{"room_get_camera", F_GetCamera, 2}, {"room_set_camera", F_SetCamera, 3}};
}  // namespace

void InitRoomFunctions()
{
    CodeFunction_RegisterTable(kHead);
    // LayerMode must have its final value before this runs, as it decides which names are
    // registered. With it on, scripts get the viewport and camera built-ins; with it off, they get
    // room_set_view instead.
    if (LayerMode)
        CodeFunction_RegisterTable(kNewViews);
    else
        CodeFunction_RegisterTable(kOldViews);
    CodeFunction_RegisterTable(kTail);
    if (LayerMode) CodeFunction_RegisterTable(kCameras);
}
