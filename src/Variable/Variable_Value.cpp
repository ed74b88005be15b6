#include "Variable/Variable_Value.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "Base/ErrorReport.h"
#include "Base/MemoryManager.h"
#include "Buffer/Buffer_Main.h"
#include "Code/Code_Function.h"
#include "Code/Code_ValueIndex.h"
#include "Code/Code_ValueSave.h"
#include "Code/Code_Variable.h"
#include "Code/GCRegistry.h"
#include "Code/Object/JS_Global.h"
#include "Code/Object/JS_Object.h"
#include "Code/ObjectBase.h"
#include "Code/VariableList.h"
#include "World/Instance.h"
#include "GameData/GameHeader.h"
#include "Variable/Variable_BuiltIn.h"

namespace {
CInstance* s_global = nullptr;

constexpr uint32_t kFlagsNewGlobal = VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;

// The cell of variable id on object, null when the id names no slot of it.
ScriptValue* SlotCell(KVObjectBase* object, int32_t id)
{
    const int64_t slot = static_cast<int64_t>(id) - VARIABLE_ID_BASE;
    if (slot < 0) return nullptr;
    // An array holds exactly the object's slots; the slot hash holds any.
    if (object->m_slots && slot >= object->m_slotCount) return nullptr;
    return object->SlotAt(static_cast<int32_t>(slot));
}

bool UsesProperties(const KVObjectBase* object)
{
    return object->m_slotCount == 0 && object->m_properties;
}

// The runner's own members of the global object are never both enumerable
// and configurable; every member a game makes is.
bool MadeByGameFlags(uint32_t flags)
{
    constexpr uint32_t kMade = VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE;
    return (flags & kMade) == kMade;
}

bool IsGlobalSlot(int32_t slot) { return slot >= 0 && slot < s_global->m_slotCount; }

// A global's name reaches a member of the global object, never one of its
// internal properties.
ScriptValue* GlobalCell(const char* name, int32_t globalSlot, bool make)
{
    if (IsGlobalSlot(globalSlot))
        return make ? s_global->SlotAt(globalSlot) : s_global->PeekSlot(globalSlot);
    CVariableList* properties = s_global->m_properties;
    if (!properties) return nullptr;
    std::string room;
    const char* key = JS_PropertyKey(name, &room);
    if (CVariableListNode* node = properties->Find(key)) return &node->value;
    if (!make) return nullptr;
    CVariableListNode* node = CVariableList::NewNameNode(key);
    node->value.kind = VALUE_UNSET;
    properties->Insert(node);
    return &node->value;
}

// Object mode: code on the global object reaches its variables by name.
bool ByName(const CInstance* self, int32_t id)
{
    return ObjectMode && self && self == s_global && id >= VARIABLE_ID_BASE &&
           Variable_NameAt(VARIABLE_TABLE_INSTANCE, id - VARIABLE_ID_BASE);
}
}  // namespace

ScriptValue* Variable_GlobalCell(const char* name, bool make)
{
    if (!s_global || !name) return nullptr;
    return GlobalCell(name, Variable_FindGlobal(name), make);
}

const ScriptValue* Variable_GameGlobalCell(const char* name)
{
    if (!s_global || !name) return nullptr;
    const int32_t slot = Variable_FindGlobal(name);
    const ScriptValue* cell = GlobalCell(name, slot, false);
    return cell && !IsGlobalSlot(slot) && !MadeByGameFlags(cell->flags) ? nullptr : cell;
}

ScriptValue* Variable_GlobalCellOfId(int32_t id, bool make)
{
    const int32_t slot = id - VARIABLE_ID_BASE;
    const char* name = id >= VARIABLE_ID_BASE ? Variable_NameAt(VARIABLE_TABLE_INSTANCE, slot) : nullptr;
    if (!s_global || !name) return nullptr;
    return GlobalCell(name, Variable_GlobalSlotOfInstance(slot), make);
}

void Variable_StoreGlobalCell(ScriptValue* cell, int32_t arrayIndex, ScriptValue* value)
{
    const uint32_t attributes = cell->Kind() == VALUE_UNSET ? kFlagsNewGlobal : cell->flags & kFlagsNewGlobal;
    ScriptValue_SetIndexed(cell, value, arrayIndex);
    cell->flags = (cell->flags & ~kFlagsNewGlobal) | attributes;
}

bool Variable_BuiltinAsObject(const char* name, ScriptValue* out)
{
    int32_t index = CALLID_NONE;
    if (!CodeFunction_Find(name, &index)) return false;
    // The interpreter's own call id of script_execute: as a value it is the built-in.
    if (index == CALLID_SCRIPT_EXECUTE) index = CodeFunction_FindBuiltin(name);
    if (index < 0 || index >= CodeFunction_Count()) return false;
    const char* found = nullptr;
    BuiltinRoutine routine = nullptr;
    int32_t argc = 0;
    uint8_t flag = 0;
    CodeFunction_GetInfo(index, &found, &routine, &argc, &flag);
    KVObjectBase* object = KVObjectBase::Alloc(Variable_InstanceCount(), VALUE_UNSET, false);
    object->AddPointer("[[Call_Cpp]]", reinterpret_cast<void*>(routine), 0);
    if (out->MayOwn()) ScriptValue_FreePayload(out);
    out->obj = object;
    out->flags = 0;
    out->kind = VALUE_OBJECT;
    return true;
}

void Variable_CreateGlobalObject()
{
    Variable_FreeGlobalObject();
    // An instance so that code can run with it as self; of no object, so that
    // nothing takes that self (of global initialisers and, in object mode, of
    // room code and layer and camera scripts) for one of the first object.
    s_global = CInstance::NewOfNoObject();
    Variable_SetGlobalObject(s_global, s_global);
    s_global->m_slotCount = std::max(Variable_GlobalCount(), Variable_InstanceCount());
    if (ObjectMode) {
        // The global object carries the game-wide built-in variables, not an instance's.
        delete s_global->m_properties;
        s_global->m_properties = new CVariableList();
        Variable_BuiltIn_AddAccessors(s_global, true);
    }
}

void Variable_FreeGlobalObject()
{
    if (!s_global) return;
    Variable_SetGlobalObject(nullptr, nullptr);
    // What only it held goes with it: the built-in objects of object mode
    // made with it, the objects its variables held. Each load makes a new
    // global object, so without this every load would leave a set behind.
    JS_ForgetGlobalObject(s_global);
    GC_FreeHeldOnlyBy(s_global);
    KVObjectBase::Free(s_global);
    s_global = nullptr;
}


bool Variable_GetValue(CInstance* self, int32_t id, int32_t arrayIndex, ScriptValue* out)
{
    if (id < VARIABLE_BUILTIN_LIMIT) {
        const BuiltinVariable* variable = Variable_BuiltIn_At(id);
        return variable && variable->getter && variable->getter(self, arrayIndex, out);
    }
    if (!self) return false;
    if (ByName(self, id)) {
        if (ScriptValue* cell = Variable_GlobalCellOfId(id, false))
            return ScriptValue_GetIndexed(out, cell, arrayIndex);
        ScriptValue_SetUndefined(out);
        out->kind = VALUE_UNSET;
        return true;
    }
    if (UsesProperties(self)) return self->m_properties->GetById(id, arrayIndex, out);
    ScriptValue* cell = SlotCell(self, id);
    return cell && ScriptValue_GetIndexed(out, cell, arrayIndex);
}

bool Variable_SetValue(CInstance* self, int32_t id, int32_t arrayIndex, ScriptValue* value)
{
    if (id < VARIABLE_BUILTIN_LIMIT) {
        const BuiltinVariable* variable = Variable_BuiltIn_At(id);
        return variable && variable->canSet && variable->setter(self, arrayIndex, value);
    }
    if (!self) return false;
    if (ByName(self, id)) {
        ScriptValue* cell = Variable_GlobalCellOfId(id, true);
        if (!cell) return false;
        Variable_StoreGlobalCell(cell, arrayIndex, value);
        return true;
    }
    if (UsesProperties(self)) {
        self->m_properties->SetById(id, arrayIndex, value);
        return true;
    }
    ScriptValue* cell = SlotCell(self, id);
    if (!cell) return false;
    // In object mode a member made by assignment (a with block over an
    // object stores through here) is enumerable like one made by a member
    // store, and a member that exists keeps its attributes.
    const uint32_t attributes = cell->Kind() == VALUE_UNSET ? kFlagsNewGlobal : cell->flags & kFlagsNewGlobal;
    ScriptValue_SetIndexed(cell, value, arrayIndex);
    if (self->m_properties) cell->flags = (cell->flags & ~kFlagsNewGlobal) | attributes;
    return true;
}

bool Variable_GetGlobalValue(int32_t id, int32_t arrayIndex, ScriptValue* out)
{
    if (!s_global) return false;
    if (UsesProperties(s_global)) return s_global->m_properties->GetById(id, arrayIndex, out);
    ScriptValue* cell = SlotCell(s_global, id);
    const bool result = cell && ScriptValue_GetIndexed(out, cell, arrayIndex);
    if (!s_global->m_properties || out->kind != VALUE_UNSET) return result;
    const char* name = Variable_GetName(nullptr, -5, id);
    std::string room;
    if (const CVariableListNode* node = s_global->m_properties->Find(JS_PropertyKey(name, &room))) {
        out->Assign(node->value);
        return true;
    }
    if (Variable_BuiltinAsObject(name, out)) return true;
    return result;
}

bool Variable_SetGlobalValue(int32_t id, int32_t arrayIndex, ScriptValue* value)
{
    if (!s_global) return false;
    if (UsesProperties(s_global)) {
        s_global->m_properties->SetById(id, arrayIndex, value);
        return true;
    }
    ScriptValue* cell = SlotCell(s_global, id);
    if (!cell) return false;
    const uint32_t flags = cell->Kind() == VALUE_UNSET ? kFlagsNewGlobal : cell->flags;
    ScriptValue_SetIndexed(cell, value, arrayIndex);
    cell->flags = flags;
    return true;
}

namespace {
// Begins the record of the names a game made at run time, right after the
// global-name flags. A save without the record has the camera count there,
// which is never negative.
constexpr int32_t kRunTimeNamesMarker = -851;

void WriteS32(IBuffer* buffer, int32_t v)
{
    ScriptValue number = ScriptValue_Real(v);
    buffer->Write(eBuffer_S32, &number);
}

bool ReadS32(IBuffer* buffer, int32_t* v)
{
    ScriptValue number = ScriptValue_Real(0);
    if (buffer->Read(eBuffer_S32, &number) != 0) return false;
    *v = static_cast<int32_t>(number.real);
    return true;
}

// A count of entries that each take at least `each` bytes of what is left.
bool ReadCount(IBuffer* buffer, size_t each, int32_t* n)
{
    return ReadS32(buffer, n) && *n >= 0 && static_cast<size_t>(*n) <= buffer->Remaining() / each;
}

// The slots of a table that the game named at run time.
std::vector<int32_t> RunTimeSlots(VariableTable table)
{
    std::vector<int32_t> slots;
    for (int32_t slot = 0; slot < Variable_SlotsInUse(table); ++slot)
        if (Variable_NamedAtRunTime(table, slot) && Variable_SlotName(table, slot)) slots.push_back(slot);
    return slots;
}

// A global the game named at run time: a slot of the global table, or in
// object mode a member it made on the global object (member is its node).
struct RunTimeGlobal {
    const char* name;
    ScriptValue* cell;  // null for a slot without a cell
    CVariableListNode* member;
};

bool MadeByGame(const CVariableListNode* node)
{
    const char* key = node->key.Kind() == VALUE_STRING ? ScriptValue_StringText(&node->key) : nullptr;
    return key && !JS_IsInternalKey(key) && MadeByGameFlags(node->value.flags) && node->value.Kind() != VALUE_UNSET;
}

std::vector<RunTimeGlobal> RunTimeGlobals()
{
    std::vector<RunTimeGlobal> globals;
    for (const int32_t slot : RunTimeSlots(VARIABLE_TABLE_GLOBAL))
        globals.push_back({Variable_SlotName(VARIABLE_TABLE_GLOBAL, slot), s_global ? s_global->PeekSlot(slot) : nullptr,
                           nullptr});
    if (!ObjectMode || !s_global || !s_global->m_properties) return globals;
    for (CVariableList::Iterator it = s_global->m_properties->IterBegin(); it.node; it.Next())
        if (MadeByGame(it.node))
            globals.push_back({JS_PropertyName(ScriptValue_StringText(&it.node->key)), &it.node->value, it.node});
    return globals;
}

void WriteRunTimeNames(IBuffer* buffer)
{
    const std::vector<int32_t> instances = RunTimeSlots(VARIABLE_TABLE_INSTANCE);
    const std::vector<RunTimeGlobal> globals = RunTimeGlobals();
    if (instances.empty() && globals.empty()) return;
    WriteS32(buffer, kRunTimeNamesMarker);
    WriteS32(buffer, Variable_InstanceCount());
    WriteS32(buffer, Variable_SlotsInUse(VARIABLE_TABLE_INSTANCE));
    WriteS32(buffer, static_cast<int32_t>(instances.size()));
    for (const int32_t slot : instances) {
        WriteS32(buffer, slot);
        buffer->WriteString(Variable_SlotName(VARIABLE_TABLE_INSTANCE, slot));
    }
    WriteS32(buffer, static_cast<int32_t>(globals.size()));
    ScriptValue unset = ScriptValue_Undefined();
    unset.kind = VALUE_UNSET;
    for (const RunTimeGlobal& global : globals) {
        buffer->WriteString(global.name);
        ScriptValue_WriteToBuffer(global.cell ? global.cell : &unset, buffer);
    }
}

// This run's slot for a name a save lists; -1 for a name no slot may have.
int32_t SlotForName(VariableTable table, const char* name)
{
    if (!name[0] || Variable_BuiltIn_Find(name) >= 0) return -1;
    return Variable_FindOrAddTableSlot(table, name);
}

// Where a global the record lists goes in this run: its slot, or in object
// mode the variable of that name on the global object; null for a name no
// global may have (one of the runner's own members among them), and,
// without make, for one not there.
ScriptValue* CellForName(const char* name, bool make)
{
    if (!ObjectMode) {
        const int32_t slot = SlotForName(VARIABLE_TABLE_GLOBAL, name);
        return slot >= 0 ? s_global->SlotAt(slot) : nullptr;
    }
    if (!name[0] || Variable_BuiltIn_Find(name) >= 0) return nullptr;
    ScriptValue* cell = Variable_GlobalCell(name, false);
    if (cell && cell->Kind() != VALUE_UNSET && !MadeByGameFlags(cell->flags)) return nullptr;
    return cell || !make ? cell : Variable_GlobalCell(name, true);
}

// Reads the record when the save has one. The instance slots it lists get
// their slots in this run. With apply the globals it holds are stored by name
// and every other global named at run time is gone, as it was at the save: a
// slot becomes unset, a member of the global object is removed. The values of
// the globals section went to their saved slots before.
bool ReadRunTimeNames(IBuffer* buffer, SavedSlots* slots, bool apply)
{
    const IBuffer::Cursor start = buffer->Mark();
    int32_t marker = 0;
    if (!ReadS32(buffer, &marker) || marker != kRunTimeNamesMarker) {
        buffer->Return(start);
        return true;
    }
    int32_t declared = 0, inUse = 0, instances = 0;
    // Each listed slot takes its number and a name's closing 0 byte.
    if (!ReadS32(buffer, &declared) || declared < 0 || !ReadS32(buffer, &inUse) || inUse < 0 ||
        !ReadCount(buffer, 4 + 1, &instances))
        return false;
    slots->declared = declared;
    slots->inUse = inUse;
    for (int32_t j = 0; j < instances; ++j) {
        int32_t saved = 0;
        if (!ReadS32(buffer, &saved) || saved < 0 || saved >= inUse) return false;
        char* name = buffer->ReadString();
        if (!name) return false;
        const bool known = Variable_FindInstance(name) >= 0;
        const int32_t slot = SlotForName(VARIABLE_TABLE_INSTANCE, name);
        if (!known && slot >= 0) slots->madeSlots.push_back(slot);
        slots->named[saved] = slot;
        QS_FREE(name);
    }
    int32_t globals = 0;
    // A name and a value's kind word.
    if (!ReadCount(buffer, 1 + 4, &globals)) return false;
    std::set<std::string> restored;
    for (int32_t i = 0; i < globals; ++i) {
        char* name = buffer->ReadString();
        ScriptValue value = ScriptValue_Undefined();
        const bool read = name && ScriptValue_ReadFromBuffer(&value, buffer);
        if (read && apply && s_global) {
            const bool loads = ScriptValue_LoadsOver(&value);
            if (ScriptValue* cell = CellForName(name, loads)) {
                if (loads) ScriptValue_LoadInto(cell, &value);
                restored.insert(name);
            }
        }
        if (value.MayOwn()) ScriptValue_FreePayload(&value);
        QS_FREE(name);
        if (!read) return false;
    }
    if (!apply || !s_global) return true;
    ScriptValue unset = ScriptValue_Undefined();
    unset.kind = VALUE_UNSET;
    for (const RunTimeGlobal& global : RunTimeGlobals()) {
        if (restored.count(global.name)) continue;
        if (global.member)
            s_global->m_properties->Remove(global.member);
        else if (global.cell)
            global.cell->Assign(unset);
    }
    return true;
}
}  // namespace

bool Variable_CheckRunTimeNames(IBuffer* buffer, SavedSlots* slots)
{
    return ReadRunTimeNames(buffer, slots, false);
}

void Variable_ForgetRunTimeNames(const SavedSlots& slots)
{
    Variable_DropTableNames(VARIABLE_TABLE_INSTANCE, slots.madeSlots);
}

void Variable_SaveGlobals(IBuffer* buffer)
{
    const int32_t count = Variable_GlobalCount();
    ScriptValue number = ScriptValue_Real(count);
    buffer->Write(eBuffer_S32, &number);
    for (int32_t i = 0; i < count; ++i) {
        ScriptValue* cell = s_global ? SlotCell(s_global, VARIABLE_ID_BASE + i) : nullptr;
        ScriptValue unset = ScriptValue_Undefined();
        unset.kind = VALUE_UNSET;
        ScriptValue_WriteToBuffer(cell ? cell : &unset, buffer);
    }
    number.real = Variable_GlobalFlags.length;
    buffer->Write(eBuffer_S32, &number);
    for (int32_t i = 0; i < Variable_GlobalFlags.length; ++i) {
        number.real = Variable_GlobalFlags.bytes[i];
        buffer->Write(eBuffer_S32, &number);
    }
    WriteRunTimeNames(buffer);
}

bool Variable_LoadGlobals(IBuffer* buffer)
{
    ScriptValue number = ScriptValue_Real(0);
    if (buffer->Read(eBuffer_S32, &number) != 0) return false;
    const int32_t count = static_cast<int32_t>(number.real);
    if (count != Variable_GlobalCount()) {
        FatalRuntimeError("Save game format has changed");
        return false;  // a child game goes on: nothing of another layout is read
    }
    for (int32_t i = 0; i < count; ++i) {
        ScriptValue value = ScriptValue_Undefined();
        if (!ScriptValue_ReadFromBuffer(&value, buffer)) return false;
        ScriptValue* cell = s_global ? SlotCell(s_global, VARIABLE_ID_BASE + i) : nullptr;
        if (cell && ScriptValue_LoadsOver(&value)) ScriptValue_LoadInto(cell, &value);
        if (value.MayOwn()) ScriptValue_FreePayload(&value);
    }
    if (buffer->Read(eBuffer_S32, &number) != 0) return false;
    const double length = number.real;
    // Every flag is one element of at least four bytes.
    if (!(length >= 0) || length > static_cast<double>(buffer->Remaining() / 4)) return false;
    const int32_t n = static_cast<int32_t>(length);
    Variable_ResizeGlobalFlags(n);
    for (int32_t i = 0; i < n; ++i) {
        if (buffer->Read(eBuffer_S32, &number) != 0) return false;
        Variable_SetGlobalFlag(i, number.real != 0);
    }
    SavedSlots slots;
    return ReadRunTimeNames(buffer, &slots, true);
}
