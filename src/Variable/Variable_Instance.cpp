// The instance group of built-in variables: the fields of the instance on
// whose behalf game code runs. Writes go through the instance's setters so
// that the derived state stays consistent. Without an instance there is
// nothing to read or write.
#include <cmath>
#include <initializer_list>

#include "Code/Code_Value.h"
#include "Code/Code_ValueConvert.h"
#include "Code/Code_Variable.h"
#include "World/Event_Drivers.h"
#include "World/Gesture_Main.h"
#include "World/Instance.h"
#include "World/Instance_Lookup.h"
#include "World/Room_Layers.h"
#include "World/Room_Class.h"
#include "Sprite/Sprite_Main.h"
#include "Variable/Variable_BuiltIn.h"
#include "Variable/Variable_Context.h"
#include "Variable/Variable_Environment.h"
#include "Variable/Variable_Physics.h"

namespace {
// The true result lets getters write self && Out(...): without an instance the getter returns
// false and out stays as it was.
bool Out(ScriptValue* out, double value)
{
    ScriptValue_SetReal(out, value);
    return true;
}

// A field of the instance record or of its side record. The side record's
// fields read their defaults while the instance has none; a write makes it.
template <typename T>
const T& Read(const CInstance* self, T CInstance::*field)
{
    return self->*field;
}
// Overload resolution picks the record from the class of the member pointer, so the templates
// below serve CInstance and InstanceExtra fields with one body.
template <typename T>
const T& Read(const CInstance* self, T InstanceExtra::*field)
{
    return self->Extra().*field;
}
template <typename T>
T& Write(CInstance* self, T CInstance::*field)
{
    return self->*field;
}
template <typename T>
T& Write(CInstance* self, T InstanceExtra::*field)
{
    // EditExtra, not Extra: even storing a value equal to the default goes through the editable
    // record.
    return self->EditExtra().*field;
}

// The cast to double makes flags read as 0 or 1 and integers as whole reals.
template <auto Field>
bool GetField(CInstance* self, int32_t, ScriptValue* out)
{
    return self && Out(out, static_cast<double>(Read(self, Field)));
}

// For fields that need nothing more than the store. A field with other state derived from it
// belongs in CallSingle or in a setter of its own.
template <auto Field>
bool StoreSingle(CInstance* self, int32_t, ScriptValue* value)
{
    if (!self) return false;
    Write(self, Field) = BuiltIn_ToSingle(value);
    return true;
}

// The instance's own member function does the store, chosen at compile time, so it can update
// whatever depends on the field.
template <void (CInstance::*Setter)(float)>
bool CallSingle(CInstance* self, int32_t, ScriptValue* value)
{
    if (!self) return false;
    (self->*Setter)(BuiltIn_ToSingle(value));
    return true;
}

// Whatever rounds to non-zero sets the field: -1 makes solid true.
template <auto Field>
bool StoreInstanceFlag(CInstance* self, int32_t, ScriptValue* value)
{
    if (!self) return false;
    Write(self, Field) = BuiltIn_ToInstanceFlag(value);
    return true;
}

// Only a value that rounds to 1 or more sets the field: -1 clears timeline_running, where
// StoreInstanceFlag would set it.
template <auto Field>
bool StoreRoomFlag(CInstance* self, int32_t, ScriptValue* value)
{
    if (!self) return false;
    Write(self, Field) = BuiltIn_ToRoomFlag(value);
    return true;
}

template <auto Field>
bool StoreRoundedSingleInt(CInstance* self, int32_t, ScriptValue* value)
{
    if (!self) return false;
    Write(self, Field) = BuiltIn_ToRoundedSingleInt(value);
    return true;
}

bool SetX(CInstance* self, int32_t, ScriptValue* value)
{
    if (!self) return false;
    // Passes the current y along, so the move goes through SetPosition while only x changes.
    self->SetPosition(BuiltIn_ToSingle(value), self->y);
    return true;
}

bool SetY(CInstance* self, int32_t, ScriptValue* value)
{
    if (!self) return false;
    self->SetPosition(self->x, BuiltIn_ToSingle(value));
    return true;
}

// Alarms outside 0..11, and an access without an index, address alarm 0.
int32_t AlarmIndex(int32_t index) { return index >= 0 && index < 12 ? index : 0; }

bool GetAlarm(CInstance* self, int32_t index, ScriptValue* out)
{
    return self && Out(out, self->GetAlarm(AlarmIndex(index)));
}

bool SetAlarm(CInstance* self, int32_t index, ScriptValue* value)
{
    if (!self) return false;
    // The count is rounded through a single, so 2.5 sets 2. Index 12 is out of range and writes
    // alarm 0.
    self->SetAlarm(AlarmIndex(index), BuiltIn_ToRoundedSingleInt(value));
    return true;
}

bool SetDepth(CInstance* self, int32_t, ScriptValue* value)
{
    if (!self) return false;
    const float depth = BuiltIn_ToSingle(value);
    // Writing the depth it already has ends here, so the layers and the queue are left alone.
    if (depth == self->depth) return true;
    // Stored before the layer call, which is given the room and the instance but no depth.
    self->depth = depth;
    Layer_UpdateInstanceDepth(Run_Room, self);
    // The instance keeps its place in the draw and event order until the pass ends.
    DepthChangeQueue.AddUnique(self);
    return true;
}

// An instance on a layer the room made for its depth reads -1.
bool GetLayer(CInstance* self, int32_t, ScriptValue* out)
{
    if (!self) return false;
    // Three cases read -1: the instance is on no layer, the room has no layer of that id, or the
    // layer is dynamic. m_onLayer is asked first because the field can hold an id while the
    // instance is on no layer.
    const RoomLayer* layer = self->m_onLayer ? Layer_FindByID(Run_Room, self->layer) : nullptr;
    return Out(out, layer && !layer->dynamic ? layer->id : -1);
}

bool SetLayer(CInstance* self, int32_t, ScriptValue* value)
{
    if (!self) return false;
    // Removal comes first, while self->layer still holds the old id. The new id is stored even if
    // it names no layer; the instance is then added to none. Truncation makes 2.9 mean layer 2.
    Layer_RemoveInstance(Run_Room, self);
    self->layer = BuiltIn_ToTruncatedInt(value);
    if (RoomLayer* layer = Layer_FindByID(Run_Room, self->layer)) Layer_AddInstance(Run_Room, layer, self);
    return true;
}

template <int32_t CInstance::*Field>
bool GetBox(CInstance* self, int32_t, ScriptValue* out)
{
    if (!self) return false;
    // The edges are computed on demand. Reading them without this check could return a box from
    // before the last change.
    if (self->m_bboxDirty) self->ComputeBoundingBox();
    return Out(out, self->*Field);
}

bool SetSpriteIndex(CInstance* self, int32_t, ScriptValue* value)
{
    if (!self) return false;
    // Converted by ScriptValue_ToInt32, without the rounding through a single that mask_index
    // gets.
    self->SetSpriteIndex(ScriptValue_ToInt32(value));
    return true;
}

// Reads -1 while the image animates, at whatever speed other than 0, backward included. With speed
// 0 it reads the frame, which may have a fraction.
bool GetImageSingle(CInstance* self, int32_t, ScriptValue* out)
{
    return self && Out(out, self->image_speed != 0.0f ? -1.0 : static_cast<double>(self->image_index));
}

// Combines frame and animation in one value. Writing 3 sets image_index 3 and image_speed 0, so 3
// reads back. Writing -1 sets image_speed 1 and leaves image_index alone, so -1 reads back. An
// earlier speed is not restored.
bool SetImageSingle(CInstance* self, int32_t, ScriptValue* value)
{
    if (!self) return false;
    const double frame = BuiltIn_ToReal(value);
    if (frame < 0.0) {
        self->image_speed = 1.0f;
    } else {
        self->image_index = DoubleToFloat(frame);
        self->image_speed = 0.0f;
    }
    return true;
}

bool GetImageNumber(CInstance* self, int32_t, ScriptValue* out) { return self && Out(out, self->GetImageNumber()); }

// This getter and the next ignore the instance, so they also work without one.
bool GetAsyncLoad(CInstance*, int32_t, ScriptValue* out) { return Out(out, async_load); }
bool GetEventData(CInstance*, int32_t, ScriptValue* out) { return Out(out, Gesture_EventData); }

// Sprite measures at the instance's scale; 0 when the sprite index names no sprite.
enum SpriteMeasure { MEASURE_WIDTH, MEASURE_HEIGHT, MEASURE_XOFFSET, MEASURE_YOFFSET };

// The sign of the scale is kept: a width of 32 at image_xscale -2 reads -64. The product is formed
// in single precision and only then widened to the real.
template <SpriteMeasure Measure>
bool GetSpriteMeasure(CInstance* self, int32_t, ScriptValue* out)
{
    if (!self) return false;
    // Existence is checked before the sprite is fetched, and a null sprite is caught as well, so
    // the measures below can use it directly.
    const CSprite* sprite = Sprite_Exists(self->sprite_index) ? Sprite_Get(self->sprite_index) : nullptr;
    if (!sprite) return Out(out, 0.0);
    switch (Measure) {
    case MEASURE_WIDTH:
        return Out(out, static_cast<float>(sprite->width) * self->image_xscale);
    case MEASURE_HEIGHT:
        return Out(out, static_cast<float>(sprite->height) * self->image_yscale);
    case MEASURE_XOFFSET:
        return Out(out, static_cast<float>(sprite->xorigin) * self->image_xscale);
    case MEASURE_YOFFSET:
        // Leaves the switch for the return below it, so the function ends in a return whatever the
        // measure.
        break;
    }
    return Out(out, static_cast<float>(sprite->yorigin) * self->image_yscale);
}

bool SetImageBlend(CInstance* self, int32_t, ScriptValue* value)
{
    if (!self) return false;
    // Goes through a single, which holds whole numbers up to 16777216 exactly, so a 24-bit colour
    // up to 16777215 keeps its value.
    self->image_blend = static_cast<uint32_t>(BuiltIn_ToRoundedSingleInt(value));
    return true;
}

bool SetMaskIndex(CInstance* self, int32_t, ScriptValue* value)
{
    if (!self) return false;
    self->SetMaskIndex(BuiltIn_ToRoundedSingleInt(value));
    return true;
}

// A game-wide variable registered in this group is read by its family.
BuiltinGetter FamilyGetter(bool (*find)(const char*, BuiltinGetter*, BuiltinSetter*), const char* name)
{
    BuiltinGetter getter = nullptr;
    BuiltinSetter setter = nullptr;
    // The result can be ignored: a name the family does not know leaves getter null. The setter is
    // dropped, so what is registered this way is read-only here whatever the family allows.
    find(name, &getter, &setter);
    return getter;
}
}  // namespace

// Shorthand for getters only. Setters are written out in the calls, since the conversion differs
// from field to field.
#define FIELD(name) GetField<&CInstance::name>
#define EXTRA(name) GetField<&InstanceExtra::name>

// The order of these calls gives the ids, from x at 0 to layer at 85, and the global group
// continues at 86. Inserting, removing or swapping a call changes the ids that follow.
void Variable_BuiltIn_InitMore()
{
    Variable_BuiltIn_Add("x", FIELD(x), SetX);
    Variable_BuiltIn_Add("y", FIELD(y), SetY);
    Variable_BuiltIn_Add("xprevious", FIELD(xprevious), StoreSingle<&CInstance::xprevious>);
    Variable_BuiltIn_Add("yprevious", FIELD(yprevious), StoreSingle<&CInstance::yprevious>);
    Variable_BuiltIn_Add("xstart", FIELD(xstart), StoreSingle<&CInstance::xstart>);
    Variable_BuiltIn_Add("ystart", FIELD(ystart), StoreSingle<&CInstance::ystart>);
    Variable_BuiltIn_Add("hspeed", FIELD(hspeed), CallSingle<&CInstance::SetHSpeed>);
    Variable_BuiltIn_Add("vspeed", FIELD(vspeed), CallSingle<&CInstance::SetVSpeed>);
    Variable_BuiltIn_Add("direction", FIELD(direction), CallSingle<&CInstance::SetDirection>);
    Variable_BuiltIn_Add("speed", FIELD(speed), CallSingle<&CInstance::SetSpeed>);
    Variable_BuiltIn_Add("friction", FIELD(friction), StoreSingle<&CInstance::friction>);
    Variable_BuiltIn_Add("gravity", FIELD(gravity), StoreSingle<&CInstance::gravity>);
    Variable_BuiltIn_Add("gravity_direction", FIELD(gravity_direction), StoreSingle<&CInstance::gravity_direction>);
    // No setter for object_index and id: scripts can read which instance this is but not change
    // it.
    Variable_BuiltIn_Add("object_index", FIELD(object_index), nullptr);
    Variable_BuiltIn_Add("id", FIELD(id), nullptr);
    Variable_BuiltIn_Add("alarm", GetAlarm, SetAlarm);
    Variable_BuiltIn_Add("solid", FIELD(solid), StoreInstanceFlag<&CInstance::solid>);
    Variable_BuiltIn_Add("visible", FIELD(visible), StoreInstanceFlag<&CInstance::visible>);
    Variable_BuiltIn_Add("persistent", FIELD(persistent), StoreInstanceFlag<&CInstance::persistent>);
    Variable_BuiltIn_Add("depth", FIELD(depth), SetDepth);
    // The box edges are results of ComputeBoundingBox, so they have no setter.
    Variable_BuiltIn_Add("bbox_left", GetBox<&CInstance::bbox_left>, nullptr);
    Variable_BuiltIn_Add("bbox_right", GetBox<&CInstance::bbox_right>, nullptr);
    Variable_BuiltIn_Add("bbox_top", GetBox<&CInstance::bbox_top>, nullptr);
    Variable_BuiltIn_Add("bbox_bottom", GetBox<&CInstance::bbox_bottom>, nullptr);
    Variable_BuiltIn_Add("sprite_index", FIELD(sprite_index), SetSpriteIndex);
    // Stored as written, without wrapping to the number of frames. image_single works on this
    // field and image_speed together.
    Variable_BuiltIn_Add("image_index", FIELD(image_index), StoreSingle<&CInstance::image_index>);
    Variable_BuiltIn_Add("image_single", GetImageSingle, SetImageSingle);
    Variable_BuiltIn_Add("image_number", GetImageNumber, nullptr);
    Variable_BuiltIn_Add("sprite_width", GetSpriteMeasure<MEASURE_WIDTH>, nullptr);
    Variable_BuiltIn_Add("sprite_height", GetSpriteMeasure<MEASURE_HEIGHT>, nullptr);
    Variable_BuiltIn_Add("sprite_xoffset", GetSpriteMeasure<MEASURE_XOFFSET>, nullptr);
    Variable_BuiltIn_Add("sprite_yoffset", GetSpriteMeasure<MEASURE_YOFFSET>, nullptr);
    Variable_BuiltIn_Add("image_xscale", FIELD(image_xscale), CallSingle<&CInstance::SetImageXScale>);
    Variable_BuiltIn_Add("image_yscale", FIELD(image_yscale), CallSingle<&CInstance::SetImageYScale>);
    Variable_BuiltIn_Add("image_angle", FIELD(image_angle), CallSingle<&CInstance::SetImageAngle>);
    Variable_BuiltIn_Add("image_alpha", FIELD(image_alpha), StoreSingle<&CInstance::image_alpha>);
    Variable_BuiltIn_Add("image_blend", FIELD(image_blend), SetImageBlend);
    Variable_BuiltIn_Add("image_speed", FIELD(image_speed), StoreSingle<&CInstance::image_speed>);
    Variable_BuiltIn_Add("mask_index", FIELD(mask_index), SetMaskIndex);
    // From here to timeline_loop the values come from the side record, so an instance without one
    // reads defaults. path_index has no setter, while the other path variables do.
    Variable_BuiltIn_Add("path_index", EXTRA(path_index), nullptr);
    Variable_BuiltIn_Add("path_position", EXTRA(path_position), CallSingle<&CInstance::SetPathPosition>);
    Variable_BuiltIn_Add("path_positionprevious", EXTRA(path_positionprevious),
                         CallSingle<&CInstance::SetPathPositionPrevious>);
    Variable_BuiltIn_Add("path_speed", EXTRA(path_speed), CallSingle<&CInstance::SetPathSpeed>);
    Variable_BuiltIn_Add("path_scale", EXTRA(path_scale), StoreSingle<&InstanceExtra::path_scale>);
    Variable_BuiltIn_Add("path_orientation", EXTRA(path_orientation), StoreSingle<&InstanceExtra::path_orientation>);
    // The whole-number fields are rounded rather than stored as singles: 1.6 stores 2.
    Variable_BuiltIn_Add("path_endaction", EXTRA(path_endaction), StoreRoundedSingleInt<&InstanceExtra::path_endaction>);
    Variable_BuiltIn_Add("timeline_index", EXTRA(timeline_index), StoreRoundedSingleInt<&InstanceExtra::timeline_index>);
    Variable_BuiltIn_Add("timeline_position", EXTRA(timeline_position), StoreSingle<&InstanceExtra::timeline_position>);
    Variable_BuiltIn_Add("timeline_speed", EXTRA(timeline_speed), StoreSingle<&InstanceExtra::timeline_speed>);
    Variable_BuiltIn_Add("timeline_running", EXTRA(timeline_running), StoreRoomFlag<&InstanceExtra::timeline_running>);
    Variable_BuiltIn_Add("timeline_loop", EXTRA(timeline_loop), StoreRoomFlag<&InstanceExtra::timeline_loop>);

    // Event context and asynchronous data: the maps of the event being run.
    Variable_BuiltIn_Add("async_load", GetAsyncLoad, nullptr);
    Variable_BuiltIn_Add("event_data", GetEventData, nullptr);
    // The getter sits in the context family's table, but the id, 53, belongs to this group.
    Variable_BuiltIn_Add("iap_data", FamilyGetter(Variable_ContextAccessors, "iap_data"), nullptr);

    // Physics body state: 13 settable, then 15 read-only.
    Variable_AddPhysics();

    // Display and timing facts.
    for (const char* name : {"display_aa", "delta_time", "webgl_enabled"})
        Variable_BuiltIn_Add(name, FamilyGetter(Variable_EnvironmentAccessors, name), nullptr);

    // Closes the group: the 28 physics variables take ids 54 to 81 and the three display and
    // timing names 82 to 84, which leaves 85 for layer.
    Variable_BuiltIn_Add("layer", GetLayer, SetLayer);
}

#undef FIELD
#undef EXTRA
