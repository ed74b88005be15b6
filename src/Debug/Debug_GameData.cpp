/*
 * Turns the running game's data into the byte layout the debugger reads, and lets the debugger
 * overwrite single data structure cells. One function builds and sends a whole frame of fixed game
 * structure; the other writers append to a buffer whose frame their caller opens and closes. Where
 * a list's length is known only after walking it, a zero count is written first, its position
 * kept, and the real count patched in afterwards. The order and width of the writes are the
 * protocol, so a section that is not asked for still writes its empty marker.
 */
#include "Debug/Debug_GameData.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Base/Console.h"
#include "Buffer/Buffer_Main.h"
#include "Code/CodeChunks.h"
#include "GameData/GameHeader.h"
#include "Code/Code_Function.h"
#include "Code/Code_Main.h"
#include "Code/Code_Variable.h"
#include "Code/ObjectBase.h"
#include "Code/VM_Main.h"
#include "Code/VariableList.h"
#include "DataStructure/DS_Grid.h"
#include "DataStructure/DS_Handles.h"
#include "DataStructure/DS_List.h"
#include "DataStructure/DS_Map.h"
#include "DataStructure/DS_Priority.h"
#include "DataStructure/DS_Queue.h"
#include "DataStructure/DS_Stack.h"
#include "Debug/Debug_Commands.h"
#include "Debug/Debug_Main.h"
#include "Debug/Debug_Wire.h"
#include "Graphics/Graphics_Legacy3D.h"
#include "Graphics/Graphics_Primitive.h"
#include "Graphics/Graphics_Surface.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics/RenderStateCache.h"
#include "Interpreter/VM_Interpreter.h"
#include "Script/Script_Main.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Main.h"
#include "Variable/Variable_Platform.h"
#include "World/Event_Main.h"
#include "World/Instance.h"
#include "World/Object_Main.h"
#include "World/Room_Class.h"
#include "World/Room_Main.h"
#include "World/TimeLine_Main.h"

namespace {
// A page holds at most 50 items, while a grid goes out whole only up to 400 cells.
constexpr int32_t kPageItems = 50;
constexpr int64_t kGridCellsAll = 400;
constexpr uint32_t kFormatVersion = 4;
// Stands for no code entry, no such data structure or no call information, in places where 0 would
// be a valid index or count.
constexpr uint32_t kNone = 0xFFFFFFFFu;
// Locals go on the wire as this plus their slot.
constexpr int32_t kLocalIdBase = 200000;

// The first letter goes to the top byte, so "CODE" becomes 0x434F4445. The array parameter accepts
// only four letters and their terminator, and the uint8_t casts keep a negative char from
// spreading its sign bits.
uint32_t Tag(const char (&name)[5])
{
    return uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 | uint32_t(uint8_t(name[2])) << 8 |
           uint32_t(uint8_t(name[3]));
}

int32_t BytecodeLength(const CCode* code)
{
    // Each link can be null, and all such cases count as length 0, so callers may pass a null
    // entry.
    return code && code->m_bytecode && code->m_bytecode->m_code ? code->m_bytecode->m_size : 0;
}

// A page's header: the total, then how many items follow from start.
int32_t PageHeader(IBuffer* out, int32_t total, int32_t start)
{
    int32_t n;
    // A negative start asks for everything, which is granted only if it fits one page. With 120
    // items, start -1 sends total 120 and no items, so the reader learns the size and can ask by
    // page; start 100 sends 20.
    if (start < 0) n = total <= kPageItems ? total : 0;
    else n = total - start <= kPageItems ? total - start : kPageItems;
    // A start past the end makes the difference negative (120 - 130 = -10); the callers loop up to
    // n and the wire count is unsigned, so it becomes 0.
    if (n < 0) n = 0;
    DW_U32(out, uint32_t(total));
    DW_U32(out, uint32_t(n));
    return n;
}

// The set ones of n slots, cellAt(slot) giving each slot's value or null.
template <class CellAt>
void WriteCells(IBuffer* out, int32_t n, int32_t idBase, CellAt cellAt)
{
    // The position is kept as an offset, which stays right if the buffer has to grow while the
    // items are written.
    const int32_t countAt = out->Position();
    DW_U32(out, 0);
    uint32_t count = 0;
    for (int32_t slot = 0; slot < n; ++slot) {
        const ScriptValue* value = cellAt(slot);
        // Unset slots are left out, so the ids may have gaps and each value has to carry its own.
        if (!value || value->Kind() == VALUE_UNSET) continue;
        DW_S32(out, idBase + slot);
        DW_Value(out, value);
        ++count;
    }
    DW_PatchU32(out, countAt, count);
}

void WriteSlots(IBuffer* out, KVObjectBase* object, int32_t idBase)
{
    // A null object gives zero slots, so the lambda never runs on it and an empty list is written.
    WriteCells(out, object ? object->m_slotCount : 0, idBase, [&](int32_t slot) { return object->PeekSlot(slot); });
}

// A run's current locals, read where they live (an object, or the stack).
void WriteLocals(IBuffer* out, const VMFrame* f)
{
    // Both sources use the same id base, so local slot 3 is 200003 wherever it lives, matching the
    // names sent with the game structure.
    if (f->locals) return WriteSlots(out, f->locals, kLocalIdBase);
    const ScriptValue* cells = VM_LocalCells(f);
    WriteCells(out, f->localCount, kLocalIdBase, [&](int32_t slot) { return &cells[slot]; });
}

// A built-in variable's value as a number, 0 when it cannot be read.
float BuiltinNumber(CInstance* instance, const char* name)
{
    const BuiltinVariable* variable = Variable_BuiltIn_At(Variable_BuiltIn_Find(name));
    ScriptValue value = ScriptValue_Undefined();
    float number = 0;
    // The getter runs only once the name was found and has a getter; a failure at any step leaves
    // number at 0.
    if (variable && variable->getter && variable->getter(instance, ARRAY_INDEX_NONE, &value)) {
        // Real and bool share the real member while each integer kind has its own, so the kind
        // decides which member is read. Other kinds, such as strings, count as 0.
        if (value.Kind() == VALUE_REAL || value.Kind() == VALUE_BOOL) number = float(value.real);
        else if (value.Kind() == VALUE_INT32) number = float(value.i32);
        else if (value.Kind() == VALUE_INT64) number = float(value.i64);
    }
    // Releases whatever the getter stored, also when its kind was not a number.
    ScriptValue_SetUndefined(&value);
    return number;
}

void WritePhysics(IBuffer* out, CInstance* instance)
{
    // The order here is the wire order, and kFlag is matched to it by index, so the two tables
    // have to be changed together.
    static const char* const kFields[18] = {
        "phy_active",          "phy_fixed_rotation",  "phy_rotation",        "phy_linear_velocity_x",
        "phy_linear_velocity_y", "phy_speed_x",       "phy_speed_y",         "phy_position_x",
        "phy_position_y",      "phy_angular_velocity", "phy_bullet",         "phy_com_x",
        "phy_com_y",           "phy_dynamic",         "phy_kinematic",       "phy_inertia",
        "phy_mass",            "phy_sleeping"};
    // Which of the fields go as u32 flags; the others are f32.
    static const bool kFlag[18] = {true,  true,  false, false, false, false, false, false, false,
                                   false, true,  false, false, true,  true,  false, false, true};
    for (int i = 0; i < 18; ++i) {
        // Without a physics body the getters are not called, but all 18 fields are still written
        // as zeros, so what follows stays at a fixed distance.
        const float value = instance->Extra().physicsBody ? BuiltinNumber(instance, kFields[i]) : 0.0f;
        if (kFlag[i]) DW_U32(out, value != 0 ? 1 : 0);
        else DW_F32(out, value);
    }
}

void WriteGlobals(IBuffer* out, bool asked)
{
    if (!asked) {
        DW_U32(out, 0);
        return;
    }
    WriteSlots(out, Variable_GlobalObject(), 0);
}

void WriteDsCounts(IBuffer* out)
{
    // This order puts stacks before maps, unlike the kind numbers of Debug_WriteDsPage, where 1 is
    // a map and 2 a stack.
    DW_U32(out, uint32_t(DsListTable.count));
    DW_U32(out, uint32_t(DsStackTable.count));
    DW_U32(out, uint32_t(DsMapTable.count));
    DW_U32(out, uint32_t(DsQueueTable.count));
    DW_U32(out, uint32_t(DsPriorityTable.count));
    DW_U32(out, uint32_t(DsGridTable.count));
}

// The named slots of a name table, each as its id and name.
void WriteVariableNames(IBuffer* out, VariableTable table, int32_t idBase)
{
    const int32_t countAt = out->Position();
    DW_U32(out, 0);
    uint32_t named = 0;
    const int32_t slots = Variable_NameCount(table);
    for (int32_t slot = 0; slot < slots; ++slot) {
        const char* name = Variable_NameAt(table, slot);
        // A slot without a name is skipped but still uses up its id, so the later ids keep
        // matching their slots.
        if (!name) continue;
        DW_S32(out, idBase + slot);
        DW_Text(out, name);
        ++named;
    }
    DW_PatchU32(out, countAt, named);
}

// The number of words that follow, then render states 1..35, the draw
// colour, the draw alpha and the 3D mode.
constexpr uint32_t kRenderStateWords = 38;

void WriteRenderState(IBuffer* out, bool asked)
{
    if (!asked) {
        DW_U32(out, 0);
        return;
    }
    // 35 render states and the three words below make 38. The cache has to write exactly its 35
    // words, or the reader loses its place.
    DW_U32(out, kRenderStateWords);
    g_RenderStateCache.WriteToBuffer(out);
    DW_U32(out, DrawColour);
    DW_U32(out, uint32_t(DrawAlpha));
    DW_U32(out, Legacy3DMode ? 1 : 0);
}

void WriteImageList(IBuffer* out, bool asked)
{
    if (!asked) {
        DW_U32(out, 0);
        return;
    }
    const int32_t textures = GR_Texture_Count();
    DW_S32(out, textures);
    // A count of zero ends the section: neither the application surface nor a surface list
    // follows, just as when the images were not asked for.
    if (textures <= 0) return;
    DW_S32(out, ApplicationSurface);
    std::vector<int32_t> ids;
    // The callback takes a plain context pointer, so the vector is passed as void* and cast back
    // in the captureless lambda.
    GR_Surface_ForEach(
        [](const SSurface& surface, void* list) { static_cast<std::vector<int32_t>*>(list)->push_back(surface.id); },
        &ids);
    // Ascending, so that the list does not change order between requests.
    std::sort(ids.begin(), ids.end());
    DW_U32(out, uint32_t(ids.size()));
    for (int32_t id : ids) DW_U32(out, uint32_t(id));
}

void WriteRoomInstances(IBuffer* out, bool asked)
{
    const int32_t countAt = out->Position();
    DW_U32(out, 0);
    // The zero count is already written, so returning here leaves a valid empty list.
    if (!asked || !Run_Room) return;
    uint32_t count = 0;
    for (CInstance* instance = Run_Room->activeInstances.first; instance; instance = instance->m_next) {
        // Deactivated and marked instances are still linked in the room's list; leaving them out
        // is why the count has to be patched.
        if (instance->m_deactivated || instance->m_marked) continue;
        DW_U32(out, uint32_t(instance->id));
        DW_U32(out, uint32_t(instance->object_index));
        ++count;
    }
    DW_PatchU32(out, countAt, count);
}

void WriteCallFrames(IBuffer* out, const VMFrame* frame, bool asked)
{
    if (!asked) {
        // Here 0 would mean a call without arguments, so the marker is used instead, and no frame
        // count follows it.
        DW_U32(out, kNone);
        return;
    }
    const int32_t arguments = VM_ArgumentBase ? VM_ArgumentCount : 0;
    DW_U32(out, uint32_t(arguments));
    for (int32_t i = 0; i < arguments; ++i) DW_Value(out, &VM_ArgumentBase[i]);
    // The runs that are open, innermost first.
    const int32_t countAt = out->Position();
    DW_U32(out, 0);
    uint32_t count = 0;
    for (const VMFrame* f = frame; f; f = f->previous, ++count) {
        // The buffer reference has a zero low half, so adding the instruction position fills it:
        // table index 2 at position 0x40 gives 0x0000000300000040.
        DW_U64(out, Debug_BufferReference(f->buffer) + uint32_t(f->instruction));
        DW_U32(out, uint32_t(f->instruction));
        DW_U32(out, f->self ? uint32_t(f->self->id) : 0);
        DW_U32(out, f->other ? uint32_t(f->other->id) : 0);
        // A constant word of the frame's layout; the locals' count comes right after it.
        DW_U32(out, 0);
        WriteLocals(out, f);
    }
    DW_PatchU32(out, countAt, count);
}

// The n-th element of a map in iteration order.
DsMapElement* MapElement(DsMap* map, int32_t n)
{
    DsMapElement* found = nullptr;
    int32_t at = 0;
    // The walk goes on after the match. Positions have to follow the same ForEach order as the
    // pages of Debug_WriteDsPage, since the debugger names a map element by its place there. A
    // position past the end gives null.
    map->ForEach([&](DsMapElement* element) {
        if (at++ == n) found = element;
    });
    return found;
}

void Replace(ScriptValue* cell, const ScriptValue* value)
{
    // The new value takes its reference before the old payload is freed, so a cell may be set to a
    // value sharing the payload it already holds. The caller keeps its own reference and has to
    // release it.
    ScriptValue copy = *value;
    ScriptValue_AddRef(&copy);
    if (cell->MayOwn()) ScriptValue_FreePayload(cell);
    *cell = copy;
}
}  // namespace

uint64_t Debug_BufferReference(const VMBuffer* buffer)
{
    if (!buffer) return 0;
    // The high half is the table index plus one, so index 0 gives 0x100000000 and plain 0 is left
    // to mean no known buffer. This is a linear search, run once per call frame when a paused
    // state is written.
    for (uint32_t index = 0; index < GameTables.codeCount; ++index)
        if (CodeChunk_GetBuffer(index) == buffer) return uint64_t(index + 1) << 32;
    return 0;
}

uint32_t* Debug_InstructionAt(uint64_t reference)
{
    const uint64_t high = reference >> 32;
    const uint32_t offset = uint32_t(reference);
    // Undoes Debug_BufferReference: the high half must hold an index plus one, and the low half
    // must be a byte offset on a 4-byte word.
    if (high == 0 || high > uint64_t(INT32_MAX) + 1 || offset % 4 != 0) return nullptr;
    VMBuffer* buffer = CodeChunk_GetBuffer(uint32_t(high - 1));
    // The size is rounded down to whole words, so with 10 bytes only offsets 0 and 4 are accepted
    // and a word is never read past the end.
    if (!buffer || !buffer->m_code || offset >= uint32_t(buffer->m_size & ~3)) return nullptr;
    // Only the start of an instruction may take the break word.
    if (!buffer->Prepare(VM_HandlerSet()) || buffer->m_indexMap[offset / 4] < 0) return nullptr;
    // The const is dropped because the caller hands this word to the breakpoint functions, which
    // change it in place.
    return const_cast<uint32_t*>(buffer->m_code) + offset / 4;
}

void Debug_SendGameStructure(kvSocket* link, IBuffer* out)
{
    // Rewinds the buffer, so anything it held before is overwritten.
    Debug_BeginReply(out, 2);
    DW_U32(out, Tag("VER_"));
    DW_U32(out, kFormatVersion);
    DW_U32(out, uint32_t(GetOSType()));

    DW_U32(out, Tag("CODE"));
    // This count is taken from the counter and not from the walk below, so the two have to agree
    // for the reader to stay in step.
    DW_U32(out, uint32_t(Code_AllCount));
    for (const CCode* code = Code_AllList; code; code = code->m_next) {
        DW_U32(out, uint32_t(code->m_index));
        DW_Text(out, code->m_name);
        if (code->m_bytecode && code->m_bytecode->m_code)
            DW_Block(out, code->m_bytecode->m_code, code->m_bytecode->m_size);
        else DW_Block(out, nullptr, 0);
    }

    DW_U32(out, Tag("OBJ_"));
    const int32_t objects = Object_Count();
    const int32_t objectCountAt = out->Position();
    DW_U32(out, 0);
    uint32_t objectCount = 0;
    for (int32_t i = 0; i < objects; ++i) {
        CGameObject* object = Object_Get(i);
        // The object table can have empty places. They are skipped, so each object carries its own
        // index and the count is patched at the end.
        if (!object) continue;
        ++objectCount;
        DW_U32(out, uint32_t(i));
        DW_U32(out, object->flags & 7);
        DW_S32(out, object->sprite);
        DW_S32(out, object->mask);
        DW_S32(out, object->depth);
        DW_S32(out, object->parent);
        DW_Text(out, object->name);
        // Each event list writes a count even when it is empty, because the reader tells the event
        // types apart only by their order.
        for (const ObjectEventList& list : object->events) {
            const int32_t countAt = out->Position();
            DW_U32(out, 0);
            uint32_t defined = 0;
            for (int32_t sub = 0; sub < list.count; ++sub) {
                const CEvent* event = list.events ? list.events[sub] : nullptr;
                if (!event || !event->IsPresent()) continue;
                ++defined;
                DW_U32(out, uint32_t(sub));
                // An event without code still writes all four fields: the marker, length 0 and a
                // null name.
                DW_U32(out, event->m_code ? uint32_t(event->m_code->m_index) : kNone);
                DW_U64(out, uint64_t(BytecodeLength(event->m_code)));
                DW_Text(out, event->m_code ? event->m_code->m_name : nullptr);
            }
            DW_PatchU32(out, countAt, defined);
        }
    }
    DW_PatchU32(out, objectCountAt, objectCount);

    DW_U32(out, Tag("SCRT"));
    const int32_t scripts = Script_GetCount();
    DW_U32(out, uint32_t(scripts));
    for (int32_t i = 0; i < scripts; ++i) {
        const CScript* script = Script_Get(i);
        const CCode* code = script ? script->GetCode() : nullptr;
        // A script without code writes only the marker and its name, with no length between them,
        // so the reader has to branch on the marker. Room creation code below works the same way.
        if (code) {
            DW_U32(out, uint32_t(code->m_index));
            DW_U64(out, uint64_t(BytecodeLength(code)));
        } else {
            DW_U32(out, kNone);
        }
        DW_Text(out, script ? script->m_name : nullptr);
    }

    DW_U32(out, Tag("FUNC"));
    const int32_t functions = CodeFunction_Count();
    DW_U32(out, uint32_t(functions));
    for (int32_t i = 0; i < functions; ++i) {
        const BuiltinFunction* function = CodeFunction_At(i);
        // A missing function still writes a text entry, since functions are numbered by their
        // position in this list.
        DW_Text(out, function ? function->name : nullptr);
    }
    const int32_t variables = Variable_BuiltIn_Count();
    DW_U32(out, uint32_t(variables));
    for (int32_t i = 0; i < variables; ++i) DW_Text(out, Variable_BuiltIn_Name(i));
    WriteVariableNames(out, VARIABLE_TABLE_GLOBAL, 0);
    // The instance names start at VARIABLE_ID_BASE, while Debug_WriteInstance numbers the values
    // from a literal 100000; the two have to be equal for a value to find its name.
    WriteVariableNames(out, VARIABLE_TABLE_INSTANCE, VARIABLE_ID_BASE);
    const int32_t lists = Variable_LocalListCount();
    DW_U32(out, uint32_t(lists));
    // Each list restarts at the same id base, so a local's id means something only together with
    // the code entry named here.
    for (int32_t list = 0; list < lists; ++list) {
        DW_Text(out, Variable_LocalListCode(list));
        const int32_t locals = Variable_LocalListLength(list);
        DW_U32(out, uint32_t(locals));
        for (int32_t slot = 0; slot < locals; ++slot) {
            DW_S32(out, kLocalIdBase + slot);
            DW_Text(out, Variable_LocalListName(list, slot));
        }
    }
    DW_U64(out, uint64_t(reinterpret_cast<uintptr_t>(GameTables.stringOffsets)));
    DW_U32(out, GameTables.stringCount);
    for (uint32_t i = 0; i < GameTables.stringCount; ++i) {
        const char* text = GameData_StringTableText(i);
        // Missing and empty strings go out alike, and each keeps its place so that the indices
        // still match the string table.
        DW_Text(out, text && *text ? text : nullptr);
    }

    DW_U32(out, Tag("CCOD"));
    const int32_t rooms = Room_Count();
    DW_U32(out, uint32_t(rooms));
    for (int32_t r = 0; r < rooms; ++r) {
        CGameRoom* room = Room_Get(r);
        DW_Text(out, room ? room->name : nullptr);
        if (room && room->creationCode) {
            DW_U32(out, uint32_t(room->creationCode->m_index));
            DW_U64(out, uint64_t(BytecodeLength(room->creationCode)));
        } else {
            DW_U32(out, kNone);
        }
        const int32_t countAt = out->Position();
        DW_U32(out, 0);
        uint32_t withCode = 0;
        // A missing room gives zero definitions, so the loop that dereferences it does not run.
        const int32_t defs = room ? room->instanceDefs.Count() : 0;
        for (int32_t i = 0; i < defs; ++i) {
            // A room with any instance code gives every instance a place in
            // the code-entry table; those without code hold none there.
            const RoomInstanceDef def = room->instanceDefs.At(i);
            const CCode* code = Code_GetEntry(def.creationCode);
            if (!code) continue;
            ++withCode;
            DW_U32(out, uint32_t(code->m_index));
            DW_U64(out, uint64_t(BytecodeLength(code)));
            DW_Text(out, code->m_name);
            DW_U32(out, uint32_t(def.id));
        }
        DW_PatchU32(out, countAt, withCode);
    }

    DW_U32(out, Tag("TMLN"));
    const int32_t timelines = TimeLine_Count();
    DW_U32(out, uint32_t(timelines));
    for (int32_t t = 0; t < timelines; ++t) {
        const CTimeLine* timeline = TimeLine_Get(t);
        DW_Text(out, TimeLine_Name(t));
        const int32_t moments = timeline ? timeline->GetMomentCount() : 0;
        DW_U32(out, uint32_t(moments));
        for (int32_t k = 0; k < moments; ++k) {
            // The entry is a pointer or a tagged value: an event's address is even because of its
            // alignment, which leaves the low bit free to mark a script.
            const intptr_t entry = timeline->GetMomentEvent(k);
            // Even entries are events; odd ones name a script.
            const CEvent* event = entry != 0 && entry % 2 == 0 ? reinterpret_cast<const CEvent*>(entry) : nullptr;
            const CCode* code = event ? event->m_code : nullptr;
            DW_U32(out, uint32_t(timeline->GetMomentTime(k)));
            DW_U32(out, code ? uint32_t(code->m_index) : kNone);
            // A moment without an event's code writes length 0 here, so every moment has the same
            // size, unlike the script entries above.
            DW_U64(out, uint64_t(BytecodeLength(code)));
        }
    }
    // The frame length is taken from the write position, so this has to follow the last write and
    // come before the send.
    Debug_EndReply(out);
    LogConsole->Output("Debug_SendGameStructure: packet size %d\n", out->Position());
    Debug_LinkSend(link, out);
}

void Debug_WriteInstance(IBuffer* out, CInstance* instance)
{
    CInstance& i = *instance;
    DW_U32(out, uint32_t(i.id));
    DW_U32(out, uint32_t(i.object_index));
    for (float f : {i.x, i.y, i.direction, i.friction, i.gravity, i.gravity_direction, i.hspeed, i.vspeed, i.speed,
                    i.xprevious, i.yprevious})
        DW_F32(out, f);
    DW_S32(out, i.sprite_index);
    DW_F32(out, i.image_alpha);
    DW_F32(out, i.image_angle);
    DW_U32(out, i.image_blend);
    DW_F32(out, i.image_index);
    DW_S32(out, i.GetImageNumber());
    DW_F32(out, i.image_speed);
    DW_F32(out, i.image_xscale);
    DW_F32(out, i.image_yscale);
    for (int a = 0; a < 12; ++a) DW_S32(out, i.GetAlarm(a));
    const InstanceExtra& e = i.Extra();
    DW_S32(out, e.path_index);
    DW_F32(out, e.path_position);
    DW_F32(out, e.path_positionprevious);
    DW_S32(out, e.path_endaction);
    DW_F32(out, e.path_scale);
    DW_F32(out, e.path_speed);
    DW_F32(out, e.path_orientation);
    DW_F32(out, i.xstart);
    DW_F32(out, i.ystart);
    DW_U32(out, i.persistent ? 1 : 0);
    DW_F32(out, i.depth);
    DW_U32(out, i.visible ? 1 : 0);
    DW_S32(out, i.mask_index);
    DW_U32(out, i.solid ? 1 : 0);
    // The box is computed on demand, so a stale one is brought up to date before its edges are
    // sent; writing an instance can therefore change its cached box.
    if (i.m_bboxDirty) i.ComputeBoundingBox();
    DW_S32(out, i.bbox_top);
    DW_S32(out, i.bbox_bottom);
    DW_S32(out, i.bbox_left);
    DW_S32(out, i.bbox_right);
    const CSprite* sprite = Sprite_Get(i.sprite_index);
    // The sprite's size and origin are sent scaled, so a mirrored instance gives negative numbers:
    // width 32 with an x scale of -2 is sent as -64. Without a sprite all four are 0.
    DW_F32(out, sprite ? float(sprite->width) * i.image_xscale : 0.0f);
    DW_F32(out, sprite ? float(sprite->height) * i.image_yscale : 0.0f);
    DW_F32(out, sprite ? float(sprite->xorigin) * i.image_xscale : 0.0f);
    DW_F32(out, sprite ? float(sprite->yorigin) * i.image_yscale : 0.0f);
    WritePhysics(out, instance);
    DW_S32(out, e.timeline_index);
    DW_U32(out, e.timeline_running ? 1 : 0);
    DW_F32(out, e.timeline_speed);
    DW_F32(out, e.timeline_position);
    DW_U32(out, e.timeline_loop ? 1 : 0);
    WriteSlots(out, instance, 100000);
}

void Debug_WriteObjectProperties(IBuffer* out, KVObjectBase* object)
{
    const int32_t countAt = out->Position();
    DW_U32(out, 0);
    uint32_t count = 0;
    // An object may have no property list yet, in which case the count stays 0.
    if (object->m_properties) {
        for (auto it = object->m_properties->IterBegin(); it.node; it.Next()) {
            const CVariableListNode* node = it.node;
            // Properties that are not enumerable or whose key is not a string are left out, so the
            // count can be smaller than the list.
            if (!(node->value.flags & VALUE_FLAG_ENUMERABLE) || node->key.Kind() != VALUE_STRING) continue;
            DW_Text(out, ScriptValue_StringText(&node->key));
            DW_Value(out, &node->value);
            ++count;
        }
    }
    DW_PatchU32(out, countAt, count);
}

void Debug_WriteDsPage(IBuffer* out, uint32_t kind, int32_t index, int32_t start)
{
    // PageHeader needs the raw start, where a negative value asks for everything; the item reads
    // below need an index, so they use from.
    const int32_t from = start < 0 ? 0 : start;
    switch (kind) {
    case 0:
        if (CDS_List* list = DsListTable.Get(index)) {
            const int32_t n = PageHeader(out, list->Size(), start);
            for (int32_t k = 0; k < n; ++k) DW_Value(out, list->GetItem(from + k));
            return;
        }
        break;
    case 1: {
        // Held from the lookup to the last element, so that the map found here stays the one being
        // walked.
        DsMutexLock lock;
        if (DsMap* map = DsMapTable.Get(index)) {
            const int32_t n = PageHeader(out, map->Size(), start);
            int32_t at = 0, sent = 0;
            map->ForEach([&](DsMapElement* element) {
                // A map has no access by index, so the walk counts past the elements before the
                // page and ignores those after it. With 120 pairs and start 50, it writes those at
                // 50 to 99.
                if (at++ < from || sent >= n) return;
                DW_Value(out, &element->key);
                DW_Value(out, &element->value);
                ++sent;
            });
            // The header has already promised n pairs, so if the walk yields fewer, undefined
            // pairs fill the gap and the reader stays in step.
            if (sent < n) {
                LogConsole->Output("GetDSMap ERROR: mapSize=%d startIndex=%d count=%d\n", map->Size(), start, n);
                static const ScriptValue undefined = ScriptValue_Undefined();
                for (; sent < n; ++sent) {
                    DW_Value(out, &undefined);
                    DW_Value(out, &undefined);
                }
            }
            return;
        }
        break;
    }
    case 2:
        if (CDS_Stack* stack = DsStackTable.Get(index)) {
            const int32_t n = PageHeader(out, stack->Size(), start);
            // Item 0 is the top of the stack, and Debug_SetDsValue counts positions the same way.
            for (int32_t k = 0; k < n; ++k) DW_Value(out, stack->FromTop(from + k));
            return;
        }
        break;
    case 3:
        if (CDS_Queue* queue = DsQueueTable.Get(index)) {
            const int32_t n = PageHeader(out, queue->Size(), start);
            for (int32_t k = 0; k < n; ++k) DW_Value(out, queue->FromHead(from + k));
            return;
        }
        break;
    case 4:
        if (CDS_Priority* priority = DsPriorityTable.Get(index)) {
            const int32_t n = PageHeader(out, priority->Size(), start);
            for (int32_t k = 0; k < n; ++k) {
                DW_Value(out, priority->ValueAt(from + k));
                const ScriptValue* p = priority->PriorityAt(from + k);
                // The priority goes out as a plain double, not as a tagged value; one that is
                // neither real nor bool is sent as 0.
                DW_F64(out, p && (p->Kind() == VALUE_REAL || p->Kind() == VALUE_BOOL) ? p->real : 0.0);
            }
            return;
        }
        break;
    case 5:
        if (DsGrid* grid = DsGridTable.Get(index)) {
            const int32_t width = grid->Width(), height = grid->Height();
            int32_t columns;
            // For a grid, start is a column. A 20 by 20 grid (400 cells) goes out whole, while a
            // 21 by 20 one sends only its size and is then read a column per request. The 64-bit
            // product keeps a huge grid from overflowing into a small number.
            if (start < 0) columns = int64_t(width) * height <= kGridCellsAll ? width : 0;
            else columns = start < width ? 1 : 0;
            DW_U32(out, uint32_t(width));
            DW_U32(out, uint32_t(height));
            DW_U32(out, uint32_t(columns));
            for (int32_t c = 0; c < columns; ++c)
                for (int32_t r = 0; r < height; ++r) DW_Value(out, grid->Cell(from + c, r));
            return;
        }
        break;
    default:
        break;
    }
    // Reached for an unknown kind or an index without a structure; the marker stands where the
    // total or the grid width would be.
    DW_U32(out, kNone);
}

bool Debug_SetDsValue(uint32_t kind, int32_t index, int32_t position, int32_t row, const ScriptValue* value)
{
    ScriptValue* cell = nullptr;
    switch (kind) {
    case 0:
        if (CDS_List* list = DsListTable.Get(index))
            cell = position >= 0 && position < list->Size() ? list->GetItem(position) : nullptr;
        break;
    case 1: {
        // The element pointer is good only while the map is locked, so the value is replaced
        // inside this block rather than by the shared code at the end.
        DsMutexLock lock;
        DsMap* map = DsMapTable.Get(index);
        DsMapElement* element = map && position >= 0 ? MapElement(map, position) : nullptr;
        if (!element) return false;
        Replace(&element->value, value);
        return true;
    }
    case 2:
        if (CDS_Stack* stack = DsStackTable.Get(index)) cell = stack->FromTop(position);
        break;
    case 3:
        if (CDS_Queue* queue = DsQueueTable.Get(index)) cell = queue->FromHead(position);
        break;
    case 4:
        if (CDS_Priority* priority = DsPriorityTable.Get(index)) cell = priority->ValueAt(position);
        break;
    case 5:
        // Only a grid uses row; position is its column, as in the pages.
        if (DsGrid* grid = DsGridTable.Get(index)) cell = grid->Contains(position, row) ? grid->Cell(position, row) : nullptr;
        break;
    default:
        break;
    }
    // Covers an unknown kind, a missing structure and a rejected position; nothing has been
    // changed by then.
    if (!cell) return false;
    Replace(cell, value);
    return true;
}

void Debug_WriteSummary(IBuffer* out, int32_t flags)
{
    // The state reply of a running game: no frame, locals or render state, only what can be listed
    // between steps.
    WriteGlobals(out, (flags & DEBUG_STATE_GLOBALS) != 0);
    WriteDsCounts(out);
    WriteRoomInstances(out, (flags & DEBUG_STATE_INSTANCES) != 0);
}

void Debug_WritePausedState(IBuffer* out, int32_t flags)
{
    const VMFrame* frame = VM_CurrentFrame;
    if (frame) {
        DW_U64(out, Debug_BufferReference(frame->buffer));
        DW_U32(out, uint32_t(frame->instruction));
        DW_U32(out, frame->self ? uint32_t(frame->self->id) : 0);
        DW_U32(out, frame->other ? uint32_t(frame->other->id) : 0);
        if (flags & DEBUG_STATE_LOCALS) WriteLocals(out, frame);
        else DW_U32(out, 0);
        // A flag word says whether an instance follows, so a missing self and one not asked for
        // look the same to the reader.
        if ((flags & DEBUG_STATE_SELF) && frame->self) {
            DW_U32(out, 1);
            Debug_WriteInstance(out, frame->self);
        } else {
            DW_U32(out, 0);
        }
        WriteCallFrames(out, frame, (flags & DEBUG_STATE_CALLS) != 0);
    } else {
        // All ones replaces the buffer reference when no code is running, and none of the frame's
        // fields follow. It differs from 0, which is a frame whose buffer is not in the code
        // table.
        DW_U64(out, ~uint64_t(0));
    }
    WriteGlobals(out, (flags & DEBUG_STATE_GLOBALS) != 0);
    // The pending output sits between the globals and the structure counts, so these calls cannot
    // be reordered without changing the reader.
    Debug_SendOutput(out);
    WriteDsCounts(out);
    WriteRoomInstances(out, (flags & DEBUG_STATE_INSTANCES) != 0);
    WriteRenderState(out, (flags & DEBUG_STATE_RENDER) != 0);
    WriteImageList(out, (flags & DEBUG_STATE_IMAGES) != 0);
    Debug_SendLastError(out);
}
