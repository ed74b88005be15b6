// The instance's section of a saved game: its fields as 4-byte elements in a
// fixed order, then the named variables (object mode) and the slot values.
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "Base/Console.h"
#include "Buffer/Buffer_Main.h"
#include "Buffer/SaveFields.h"
#include "Code/Code_ValueSave.h"
#include "Code/Code_Variable.h"
#include "Code/VariableList.h"
#include "Path/Path_Main.h"
#include "World/Collision.h"
#include "World/Instance.h"

namespace {
// A slot's value without making a cell for it.
const ScriptValue* SlotOrUnset(KVObjectBase* object, int32_t n)
{
    static const ScriptValue unset = [] {
        ScriptValue v = ScriptValue_Undefined();
        v.kind = VALUE_UNSET;
        return v;
    }();
    const ScriptValue* cell = object->PeekSlot(n);
    return cell ? cell : &unset;
}
// Whether the saved fields of a side record (those before its pointers) hold
// their defaults bit for bit: a -0 or a NaN counts as a value of its own.
bool SavedFieldsAreDefaults(const InstanceExtra& e)
{
    constexpr size_t saved = offsetof(InstanceExtra, timeline_loop) + sizeof(bool);
    return std::memcmp(&e, &kInstanceExtraDefaults, saved) == 0;
}
}  // namespace

void CInstance::SaveToBuffer(IBuffer* buffer)
{
    if (m_bboxDirty) {
        ComputeBoundingBox();
        Collision_MarkMoved(this);
    }
    SaveWriter out{buffer};
    const auto s32 = [&out](int32_t v) { out.I32(v); };
    const auto f32 = [&out](float v) { out.F32(v); };
    s32(id);
    s32(m_deactivated);
    s32(object_index);
    s32(sprite_index);
    for (float v : {image_index, image_speed, image_xscale, image_yscale, image_angle, image_alpha}) f32(v);
    out.U32(image_blend);
    s32(mask_index);
    f32(depth);
    s32(m_precise);
    for (float v : {x, y, xstart, ystart, xprevious, yprevious, direction, speed, friction, gravity_direction, gravity,
                    hspeed, vspeed})
        f32(v);
    for (int32_t v : {bbox_left, bbox_right, bbox_top, bbox_bottom}) s32(v);
    for (bool v : {visible, solid, persistent}) s32(v);
    const InstanceExtra& e = Extra();
    for (int32_t v : e.alarm) s32(v);
    s32(m_marked);
    s32(e.path_index);
    for (float v : {e.path_position, e.path_positionprevious, e.path_speed, e.path_scale, e.path_orientation}) f32(v);
    s32(e.path_endaction);
    f32(e.path_xorigin);
    f32(e.path_yorigin);
    s32(e.timeline_index);
    for (float v : {e.timelinePrevious, e.timeline_position, e.timeline_speed}) f32(v);
    for (bool v : {e.timeline_running, e.timeline_loop, m_outsideRoom}) s32(v);
    s32(layer);
    if (m_properties) m_properties->SaveToBuffer(buffer);
    // Every slot in use, those named at run time too: the globals section
    // lists their names.
    const int32_t n = Variable_SlotsInUse(VARIABLE_TABLE_INSTANCE);
    if (n != 0) {
        s32(n);
        for (int32_t i = 0; i < n; ++i) ScriptValue_WriteToBuffer(SlotOrUnset(this, i), buffer);
    }
}

bool CInstance::LoadFromBuffer(IBuffer* buffer, bool joinLists, const SavedSlots& variables)
{
    SaveReader in{buffer};
    id = in.I32();
    m_deactivated = in.Flag();
    const int32_t objectIndex = in.I32();
    if (!in.ok) return false;
    SetObjectIndex(objectIndex, joinLists && !m_deactivated);
    sprite_index = in.I32();
    for (float* v : {&image_index, &image_speed, &image_xscale, &image_yscale, &image_angle, &image_alpha})
        *v = in.F32();
    image_blend = in.U32();
    mask_index = in.I32();
    depth = in.F32();
    m_precise = in.Flag();
    for (float* v : {&x, &y, &xstart, &ystart, &xprevious, &yprevious, &direction, &speed, &friction,
                     &gravity_direction, &gravity, &hspeed, &vspeed})
        *v = in.F32();
    for (int32_t* v : {&bbox_left, &bbox_right, &bbox_top, &bbox_bottom}) *v = in.I32();
    for (bool* v : {&visible, &solid, &persistent}) *v = in.Flag();
    // The side record's fields go into a copy of it (its pointers kept), which
    // becomes the instance's when it holds anything but the defaults.
    InstanceExtra e = Extra();
    for (int32_t& v : e.alarm) v = in.I32();
    m_marked = in.Flag();
    e.path_index = in.I32();
    e.path_stamp = Path_Stamp(e.path_index);
    for (float* v : {&e.path_position, &e.path_positionprevious, &e.path_speed, &e.path_scale, &e.path_orientation})
        *v = in.F32();
    e.path_endaction = in.I32();
    e.path_xorigin = in.F32();
    e.path_yorigin = in.F32();
    e.timeline_index = in.I32();
    for (float* v : {&e.timelinePrevious, &e.timeline_position, &e.timeline_speed}) *v = in.F32();
    for (bool* v : {&e.timeline_running, &e.timeline_loop, &m_outsideRoom}) *v = in.Flag();
    layer = in.I32();
    if (m_extra || !SavedFieldsAreDefaults(e)) EditExtra() = e;
    // The box is taken again when first read, from the sprites as they are
    // then: a sprite may have changed since the save.
    m_bboxDirty = true;
    if (!in.ok) return false;
    if (m_properties && !m_properties->LoadFromBuffer(buffer, m_slotCount == 0)) return false;
    if (!variables.HasSlotPart(m_slotCount)) return true;
    // Every value takes at least its 4-byte kind word.
    const int32_t n = in.Count(4);
    if (!in.ok) return false;
    if (variables.Declared(n) != Variable_InstanceCount())
        LogConsole->Output("WARNING! game_load variable mismatch - unpredictable results!\n");
    for (int32_t i = 0; i < n; ++i) {
        ScriptValue value = ScriptValue_Undefined();
        if (!ScriptValue_ReadFromBuffer(&value, buffer)) return false;
        // A fresh instance's slots are unset already: an unset value would
        // only cover one that a name brought to its slot in this run.
        const int32_t slot = variables.SlotOf(i);
        ScriptValue* cell = slot < 0 || value.Kind() == VALUE_UNSET || (m_slots && slot >= m_slotCapacity)
                                ? nullptr
                                : SlotAt(slot);
        if (cell && ScriptValue_LoadsOver(&value)) ScriptValue_LoadInto(cell, &value);
        if (value.MayOwn()) ScriptValue_FreePayload(&value);
    }
    return true;
}
