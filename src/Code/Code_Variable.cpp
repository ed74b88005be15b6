/*
 * Translates variable names to numeric ids and back. A built-in variable's id is its index in a
 * fixed record array, found through a hash index; a game's own variable has the id
 * VARIABLE_ID_BASE plus its slot in a name table. The flat, global and instance tables, the
 * per-code local lists and the global-name flags are shared file-level state that loading fills
 * and Variable_FreeNames and Variable_BuiltIn_Free empty. Built-ins have to be registered before
 * names are resolved, because Variable_FindOrAddName tries them first. Code that changes a name
 * table must call NamesChanged, or the cached instance-to-global slots go stale.
 */
#include "Code/Code_Variable.h"

#include <cstring>
#include <vector>

#include "Base/Array.h"
#include "Base/MemoryManager.h"
#include "Base/MurmurHash3.h"
#include "Code/Code_Value.h"
#include "GameData/GameData.h"
#include "GameData/GameHeader.h"
#include "IO/IO_Dialog.h"

// Entry 0 belongs to id VARIABLE_ID_BASE. Null bytes with length 0 is a valid state, since the
// accessors below compare against length before touching bytes.
GlobalNameFlags Variable_GlobalFlags = {nullptr, 0};

namespace {
constexpr const char* kUnknownVariable = "<unknown variable>";
// Slots are 28-bit fields of the variable operand.
constexpr int32_t kMaxSlot = 0x0FFFFFFF - VARIABLE_ID_BASE;

// Set only through Variable_SetCounts and independent of the table lengths, so a count can be
// larger or smaller than its table.
int32_t s_globalCount = 0;
int32_t s_instanceCount = 0;
int32_t s_localCount = 0;

// The position of a record is its id, so records are appended and never moved or removed singly.
BuiltinVariable s_builtins[BUILTIN_VARIABLE_CAPACITY];
int32_t s_builtinCount = 0;
// The built-ins by name, open-addressed (id + 1; 0 empty): lookups by name at
// run time (variable_instance_get and its kin) must not scan every name.
constexpr uint32_t kBuiltinIndexSize = 1024;
// With at most 500 of the 1024 cells taken, an empty cell is sure to exist, which is what ends the
// probe loop in BuiltinIndexCell for an unknown name.
static_assert(kBuiltinIndexSize >= 2 * BUILTIN_VARIABLE_CAPACITY);
int32_t s_builtinIndex[kBuiltinIndexSize];

// The index cell of name: where it is, or the empty cell it would take.
uint32_t BuiltinIndexCell(const char* name)
{
    // The mask stands in for a modulo and is right only while kBuiltinIndexSize is a power of two.
    uint32_t cell = MurmurHash3_String(name) & (kBuiltinIndexSize - 1);
    // Linear probing that wraps from cell 1023 to 0. Single entries are never taken out of the
    // index, so an empty cell proves the name is absent. The stored value less one is the record
    // to compare with.
    while (s_builtinIndex[cell] != 0 && std::strcmp(s_builtins[s_builtinIndex[cell] - 1].name, name) != 0)
        cell = (cell + 1) & (kBuiltinIndexSize - 1);
    return cell;
}

typedef cARRAY_CLASS<char, ArrayForm::Growable> NameTable;
NameTable s_flatNames;
NameTable s_globalNames;
NameTable s_instanceNames;
// The entries of the global and instance tables that a game named at run
// time (Variable_AddName), as against those the game data declares.
std::vector<bool> s_globalRunTime;
std::vector<bool> s_instanceRunTime;

// Any table other than the global one is taken as the instance table.
std::vector<bool>& RunTimeFlags(VariableTable table)
{
    return table == VARIABLE_TABLE_GLOBAL ? s_globalRunTime : s_instanceRunTime;
}

// Grows the flags only to set one: clearing a slot past the end does nothing, because a missing
// flag already reads as false. With 3 flags, setting slot 5 grows them to 6, with 3 and 4 false. A
// negative slot is ignored, which lets Variable_AddName pass on a failed result.
void MarkRunTime(VariableTable table, int32_t slot, bool runTime)
{
    std::vector<bool>& flags = RunTimeFlags(table);
    if (slot < 0 || (!runTime && static_cast<size_t>(slot) >= flags.size())) return;
    if (static_cast<size_t>(slot) >= flags.size()) flags.resize(static_cast<size_t>(slot) + 1, false);
    flags[static_cast<size_t>(slot)] = runTime;
}

// The global-table slot of the name of each instance-table entry, looked up
// on first use (-2 until then); forgotten whenever a name table changes.
std::vector<int32_t> s_globalOfInstance;

// Drops the whole cache rather than one entry: a new global name can turn any remembered "not
// found" into a match. Variable_GlobalSlotOfInstance regrows it on demand.
void NamesChanged()
{
    s_globalOfInstance.clear();
}

// Owns codeName, the names array and each string in it. count is the number of names already
// copied, not the number announced, so a list whose loading stopped halfway can still be freed.
struct LocalNameList {
    char* codeName;
    int32_t count;
    char** names;
};
LocalNameList* s_localLists = nullptr;
int32_t s_localListCount = 0;

// A null name is stored as an empty string, so the entry still counts as occupied.
char* CopyName(const char* name)
{
    return DupString(name ? name : "");
}

void FreeTable(NameTable& table)
{
    NamesChanged();
    for (int32_t i = 0; i < table.length; ++i) {
        QS_FREE(table.items[i]);
        // Cleared before the resize so that no freed pointer is left in the table.
        table.items[i] = nullptr;
    }
    table.Resize(0);
}

// Linear search that skips empty entries; when a name occurs twice, the lowest slot wins.
int32_t FindInTable(const NameTable& table, const char* name)
{
    if (!name) return -1;
    for (int32_t i = 0; i < table.length && i < table.capacity; ++i)
        if (table.items[i] && std::strcmp(table.items[i], name) == 0) return i;
    return -1;
}

// Makes slot exist in the table (length and capacity cover it) and names it.
void NameSlot(NameTable& table, int32_t slot, const char* name)
{
    NamesChanged();
    // When the table cannot grow, it keeps its old contents and the slot stays unnamed.
    if (slot >= table.capacity && !table.Resize(slot + 1)) return;
    // A slot can be named again: the old string is released first. The test counts on entries
    // without a name being null.
    if (table.items[slot]) QS_FREE(table.items[slot]);
    table.items[slot] = CopyName(name);
    // Slots may arrive in any order. Naming slot 7 in a table of length 3 makes the length 8, and
    // the slots skipped stay unnamed until their turn comes.
    if (table.length <= slot) table.length = slot + 1;
}

// The placeholder covers only slots outside the table; a slot inside it that has no name gives
// null.
const char* TableName(const NameTable& table, int32_t slot)
{
    if (slot < 0 || slot >= table.length) return kUnknownVariable;
    return table.items[slot];
}

void FreeLocalLists()
{
    for (int32_t i = 0; i < s_localListCount; ++i) {
        LocalNameList& list = s_localLists[i];
        for (int32_t j = 0; j < list.count; ++j) QS_FREE(list.names[j]);
        QS_FREE(list.names);
        QS_FREE(list.codeName);
    }
    QS_FREE(s_localLists);
    // Pointer and count are reset together, so lookups after this find no lists and a later load
    // starts afresh.
    s_localLists = nullptr;
    s_localListCount = 0;
}

const LocalNameList* FindLocalList(const char* codeName)
{
    if (!codeName) return nullptr;
    for (int32_t i = 0; i < s_localListCount; ++i)
        if (std::strcmp(s_localLists[i].codeName, codeName) == 0) return &s_localLists[i];
    return nullptr;
}

// The built-in variables that belong to the game rather than to an instance.
const char* const kGlobalBuiltInNames[] = {
    "application_surface", "argument", "argument0", "argument1", "argument10", "argument11", "argument12",
    "argument13", "argument14", "argument15", "argument2", "argument3", "argument4", "argument5", "argument6",
    "argument7", "argument8", "argument9", "argument_count", "argument_relative", "async_load",
    "background_alpha", "background_blend", "background_color", "background_colour", "background_foreground",
    "background_height", "background_hspeed", "background_htiled", "background_index", "background_showcolor",
    "background_showcolour", "background_visible", "background_vspeed", "background_vtiled", "background_width",
    "background_x", "background_xscale", "background_y", "background_yscale", "browser_height", "browser_width",
    "caption_health", "caption_lives", "caption_score", "current_day", "current_hour", "current_minute",
    "current_month", "current_second", "current_time", "current_weekday", "current_year", "cursor_sprite",
    "debug_mode", "delta_time", "display_aa", "error_last", "error_occurred", "event_action", "event_number",
    "event_object", "event_type", "fps", "fps_real", "game_display_name", "game_id", "game_project_name",
    "game_save_id", "quillstep_version", "health", "iap_data", "instance_count", "instance_id", "keyboard_key",
    "keyboard_lastchar", "keyboard_lastkey", "keyboard_string", "lives", "mouse_button", "mouse_lastbutton",
    "mouse_x", "mouse_y", "os_browser", "os_device", "os_type", "os_version", "pointer_invalid", "pointer_null",
    "program_directory", "room", "room_caption", "room_first", "room_height", "room_last", "room_persistent",
    "room_speed", "room_width", "score", "secure_mode", "show_health", "show_lives", "show_score",
    "temp_directory", "transition_color", "transition_kind", "transition_steps", "undefined", "view_angle",
    "view_current", "view_enabled", "view_hborder", "view_hport", "view_hspeed", "view_hview", "view_object",
    "view_surface_id", "view_camera", "view_vborder", "view_visible", "view_vspeed", "view_wport", "view_wview",
    "view_xport", "view_xview", "view_yport", "view_yview",
};
}  // namespace

// ---- Built-in variables ----

void Variable_BuiltIn_Add(const char* name, BuiltinGetter getter, BuiltinSetter setter)
{
    if (s_builtinCount >= BUILTIN_VARIABLE_CAPACITY) {
        ShowMessageBox("INTERNAL ERROR: Adding too many variables");
        return;
    }
    // The count rises before the index is filled, so from here on it equals this record's id plus
    // one.
    BuiltinVariable& v = s_builtins[s_builtinCount++];
    v.name = CopyName(name);
    v.getter = getter;
    v.setter = setter;
    v.canSet = setter != nullptr;
    // A repeated name keeps the id of its first entry.
    if (!v.name) return;
    const uint32_t cell = BuiltinIndexCell(v.name);
    // Stores id + 1: the first built-in has id 0 and is stored as 1, keeping 0 free to mean empty.
    if (s_builtinIndex[cell] == 0) s_builtinIndex[cell] = s_builtinCount;
}

int32_t Variable_BuiltIn_Find(const char* name)
{
    if (!name) return -1;
    // An empty cell holds 0, so a miss comes out as -1 without a separate test.
    return s_builtinIndex[BuiltinIndexCell(name)] - 1;
}

const char* Variable_BuiltIn_Name(int32_t id)
{
    if (id < 0 || id >= s_builtinCount) return "<unknown built-in variable>";
    return s_builtins[id].name;
}

const BuiltinVariable* Variable_BuiltIn_At(int32_t id)
{
    if (id < 0 || id >= s_builtinCount) return nullptr;
    // Points into the static array, so the address stays the same, but Variable_BuiltIn_Free
    // clears the record behind it.
    return &s_builtins[id];
}

int32_t Variable_BuiltIn_Count()
{
    return s_builtinCount;
}

void Variable_BuiltIn_Free()
{
    for (int32_t i = 0; i < s_builtinCount; ++i) QS_FREE(s_builtins[i].name);
    std::memset(s_builtins, 0, sizeof s_builtins);
    // The index has to go together with the records: a cell left over would send a probe to a
    // record whose name is gone.
    std::memset(s_builtinIndex, 0, sizeof s_builtinIndex);
    s_builtinCount = 0;
    QS_FREE(Variable_GlobalFlags.bytes);
    Variable_GlobalFlags = {nullptr, 0};
}

// ---- Names and ids ----

int32_t Variable_GlobalCount() { return s_globalCount; }
int32_t Variable_InstanceCount() { return s_instanceCount; }
int32_t Variable_LocalCount() { return s_localCount; }

void Variable_SetCounts(int32_t globalCount, int32_t instanceCount, int32_t localCount)
{
    s_globalCount = globalCount;
    s_instanceCount = instanceCount;
    s_localCount = localCount;
}

int32_t Variable_FindOrAddName(const char* name)
{
    // Built-ins take precedence, so a game name equal to one never enters the flat list from here.
    const int32_t builtin = Variable_BuiltIn_Find(name);
    if (builtin >= 0) return builtin;
    int32_t index = FindInTable(s_flatNames, name);
    if (index < 0) {
        NamesChanged();
        index = s_flatNames.Add(CopyName(name));
    }
    // A name at index 2 of the flat list gets id 100002.
    return VARIABLE_ID_BASE + index;
}

// Looks at the flat list alone: a built-in name gives -1 here unless the list holds it too.
int32_t Variable_FindId(const char* name)
{
    const int32_t index = FindInTable(s_flatNames, name);
    return index < 0 ? -1 : VARIABLE_ID_BASE + index;
}

int32_t Variable_FindGlobal(const char* name)
{
    return FindInTable(s_globalNames, name);
}

int32_t Variable_FindInstance(const char* name)
{
    return FindInTable(s_instanceNames, name);
}

// The kind decides which table is touched. Kind -6 ignores slot; kinds other than -6, -5 and -1
// store no name but still get an id, so slot 12 gives 100012 whatever the table.
int32_t Variable_DefineName(const char* name, int32_t kind, int32_t slot)
{
    if (kind == -6) return Variable_BuiltIn_Find(name);
    // A slot the ids cannot hold names nothing.
    if (slot < 0 || slot > kMaxSlot) return -1;
    if (kind == -5) {
        NameSlot(s_globalNames, slot, name);
        // The game data now declares this slot, so a run-time mark left on it must go.
        MarkRunTime(VARIABLE_TABLE_GLOBAL, slot, false);
    } else if (kind == -1) {
        NameSlot(s_instanceNames, slot, name);
        MarkRunTime(VARIABLE_TABLE_INSTANCE, slot, false);
    }
    // Cannot overflow: at kMaxSlot the sum is exactly 0x0FFFFFFF.
    return VARIABLE_ID_BASE + slot;
}

void Variable_SetTableSizes(int32_t globalCount, int32_t instanceCount, int32_t)
{
    // Names already held stay: a table is only ever enlarged.
    NamesChanged();
    if (globalCount > s_globalNames.capacity) s_globalNames.Resize(globalCount);
    if (instanceCount > s_instanceNames.capacity) s_instanceNames.Resize(instanceCount);
}

void Variable_AppendName(VariableTable table, const char* name)
{
    NameTable& t = table == VARIABLE_TABLE_GLOBAL ? s_globalNames : s_instanceNames;
    // Must come before NameSlot, which raises t.length; afterwards the same expression would mean
    // the next slot. The name goes to the end even when a lower entry is empty, unlike in
    // Variable_AddName.
    MarkRunTime(table, t.length, false);
    NameSlot(t, t.length, name);
}

int32_t Variable_AddName(VariableTable table, const char* name)
{
    NameTable& t = table == VARIABLE_TABLE_GLOBAL ? s_globalNames : s_instanceNames;
    NamesChanged();
    char* copy = CopyName(name);
    const int32_t slot = t.Add(copy);
    // The table owns the copy only once Add has succeeded; after a failure it is released here,
    // and MarkRunTime ignores the negative slot.
    if (slot < 0) QS_FREE(copy);
    MarkRunTime(table, slot, true);
    return slot;
}

// The previous lists are dropped before anything is checked, so a refused payload does not bring
// them back. Lists read before the failure stay registered until FreeLocalLists runs.
bool Variable_LoadLocalNames(const uint8_t* payload, uint32_t length)
{
    FreeLocalLists();
    if (length < 4) return GameData_Fail("FUNC", "the local-name lists lack their count");
    const uint32_t count = GameData_U32(payload);
    uint32_t at = 4;
    // Every list takes at least 8 bytes; a count beyond that is garbage.
    if (count > (length - at) / 8)
        return GameData_Fail("FUNC", "%u local-name lists do not fit in %u bytes", count, length - at);
    // Zeroed memory makes each new list start with count 0 and null pointers; at least one element
    // is requested so that a count of 0 still allocates.
    s_localLists = static_cast<LocalNameList*>(QS_ALLOC(sizeof(LocalNameList) * (count ? count : 1), true));
    for (uint32_t i = 0; i < count; ++i) {
        // The check on count assumed empty lists, so the room is tested again here. In 20 bytes a
        // count of 2 passes, but if the first list has one name it ends at byte 20 and the second
        // is refused.
        if (length - at < 8) return GameData_Fail("FUNC", "local-name list %u runs past the chunk", i);
        const uint32_t locals = GameData_U32(payload + at);
        const char* codeName = nullptr;
        if (!GameData_String("FUNC", GameData_U32(payload + at + 4), &codeName)) return false;
        at += 8;
        // Dividing the remaining bytes avoids multiplying locals by 8, which could wrap around in
        // 32 bits for a huge value.
        if (locals > (length - at) / 8)
            return GameData_Fail("FUNC", "local-name list %u: %u names run past the chunk", i, locals);
        // The list is counted before its names are read, so that FreeLocalLists also reaches one
        // that fails partway.
        LocalNameList& list = s_localLists[s_localListCount++];
        list.codeName = CopyName(codeName);
        list.names = static_cast<char**>(QS_ALLOC(sizeof(char*) * (locals ? locals : 1), true));
        for (uint32_t j = 0; j < locals; ++j, at += 8) {
            const char* localName = nullptr;
            // Only the second word of each 8-byte pair is used, the reference to the name.
            if (!GameData_String("FUNC", GameData_U32(payload + at + 4), &localName)) return false;
            list.names[list.count++] = CopyName(localName);
        }
    }
    return true;
}

const char* Variable_GetName(const char* codeName, int32_t scope, int32_t id)
{
    // Ids between the built-in records and VARIABLE_ID_BASE also end here and give the unknown
    // built-in text.
    if (id < VARIABLE_ID_BASE) return Variable_BuiltIn_Name(id);
    const int32_t slot = id - VARIABLE_ID_BASE;
    // In the older format one flat list serves all scopes, so scope and codeName play no part.
    if (!NewCodeFormat) return TableName(s_flatNames, slot);
    switch (scope) {
    case -5:
        return TableName(s_globalNames, slot);
    case -7:
    case -12: {
        // Local slots mean something only within one code entry, so the list is picked by code
        // name; a null or unknown codeName gives the placeholder.
        const LocalNameList* list = FindLocalList(codeName);
        if (!list || slot >= list->count) return kUnknownVariable;
        return list->names[slot];
    }
    case -1:
    case -9:
    case -11:
        return TableName(s_instanceNames, slot);
    default:
        // A scope of VARIABLE_ID_BASE or more is read through the instance table as well; other
        // unlisted scopes have no table.
        return scope >= VARIABLE_ID_BASE ? TableName(s_instanceNames, slot) : kUnknownVariable;
    }
}

namespace {
// Picks the table that instance ids index in the current code format. Functions that need the real
// instance table, such as Variable_SlotName, must not go through it.
const NameTable& Listed(VariableTable table)
{
    if (table == VARIABLE_TABLE_GLOBAL) return s_globalNames;
    return NewCodeFormat ? s_instanceNames : s_flatNames;
}

const LocalNameList* LocalList(int32_t list)
{
    return list >= 0 && list < s_localListCount ? &s_localLists[list] : nullptr;
}
}  // namespace

int32_t Variable_NameCount(VariableTable table) { return Listed(table).length; }

int32_t Variable_InstanceIdOfName(const char* name)
{
    // Follows the code format, whereas Variable_FindId searches the flat list in either format.
    const int32_t slot = FindInTable(Listed(VARIABLE_TABLE_INSTANCE), name);
    return slot < 0 ? -1 : VARIABLE_ID_BASE + slot;
}

const char* Variable_NameAt(VariableTable table, int32_t slot)
{
    const NameTable& names = Listed(table);
    return slot >= 0 && slot < names.length ? names.items[slot] : nullptr;
}

int32_t Variable_GlobalSlotOfInstance(int32_t slot)
{
    const NameTable& names = Listed(VARIABLE_TABLE_INSTANCE);
    // Empty slots are answered without being cached.
    if (slot < 0 || slot >= names.length || slot >= names.capacity || !names.items[slot]) return -1;
    // Grows to the full table at once, marking new entries -2 and keeping answers already found.
    if (s_globalOfInstance.size() <= static_cast<size_t>(slot)) s_globalOfInstance.resize(names.length, -2);
    int32_t& known = s_globalOfInstance[static_cast<size_t>(slot)];
    // A miss is stored as -1, distinct from -2, so a name without a global is searched for only
    // once. If slot 4's name sits in global slot 9, entry 4 becomes 9.
    if (known == -2) known = Variable_FindGlobal(names.items[slot]);
    return known;
}

// The larger of declared count and table length: 10 declared variables and a table of 12 names
// give 12, while 10 declared and 4 named still give 10.
int32_t Variable_SlotsInUse(VariableTable table)
{
    if (table == VARIABLE_TABLE_GLOBAL) return s_globalCount > s_globalNames.length ? s_globalCount : s_globalNames.length;
    return s_instanceCount > s_instanceNames.length ? s_instanceCount : s_instanceNames.length;
}

const char* Variable_SlotName(VariableTable table, int32_t slot)
{
    const NameTable& names = table == VARIABLE_TABLE_GLOBAL ? s_globalNames : s_instanceNames;
    return slot >= 0 && slot < names.length && slot < names.capacity ? names.items[slot] : nullptr;
}

bool Variable_NamedAtRunTime(VariableTable table, int32_t slot)
{
    const std::vector<bool>& flags = RunTimeFlags(table);
    // Flags can be shorter than the table; a slot beyond them was not named at run time.
    return slot >= 0 && static_cast<size_t>(slot) < flags.size() && flags[static_cast<size_t>(slot)];
}

int32_t Variable_FindOrAddTableSlot(VariableTable table, const char* name)
{
    const int32_t slot = FindInTable(table == VARIABLE_TABLE_GLOBAL ? s_globalNames : s_instanceNames, name);
    return slot >= 0 ? slot : Variable_AddName(table, name);
}

void Variable_DropTableNames(VariableTable table, const std::vector<int32_t>& slots)
{
    NameTable& t = table == VARIABLE_TABLE_GLOBAL ? s_globalNames : s_instanceNames;
    NamesChanged();
    // Remembers what this call emptied, so the trimming below stops at entries that were empty
    // before. With length 6, dropping 2 and 5 leaves a hole at 2 and length 5; dropping 4 and 5
    // gives length 4.
    std::vector<bool> dropped(static_cast<size_t>(t.length), false);
    for (const int32_t slot : slots) {
        // Lets the list contain -1 or slots outside the table.
        if (slot < 0 || slot >= t.length) continue;
        QS_FREE(t.items[slot]);
        t.items[slot] = nullptr;
        MarkRunTime(table, slot, false);
        dropped[static_cast<size_t>(slot)] = true;
    }
    // A name went to the end only when no entry below was free: those at the
    // end are all among the slots.
    while (t.length > 0 && dropped[static_cast<size_t>(t.length - 1)]) --t.length;
}

int32_t Variable_LocalListCount() { return s_localListCount; }

const char* Variable_LocalListCode(int32_t list)
{
    const LocalNameList* names = LocalList(list);
    return names ? names->codeName : nullptr;
}

int32_t Variable_LocalListLength(int32_t list)
{
    const LocalNameList* names = LocalList(list);
    return names ? names->count : 0;
}

const char* Variable_LocalListName(int32_t list, int32_t slot)
{
    const LocalNameList* names = LocalList(list);
    return names && slot >= 0 && slot < names->count ? names->names[slot] : nullptr;
}

// Leaves the built-ins and the global-name flags alone; those belong to Variable_BuiltIn_Free. The
// run-time marks must go with the names, or slots of the next game would inherit them.
void Variable_FreeNames()
{
    FreeTable(s_flatNames);
    FreeTable(s_globalNames);
    FreeTable(s_instanceNames);
    FreeLocalLists();
    s_globalRunTime.clear();
    s_instanceRunTime.clear();
    Variable_SetCounts(0, 0, 0);
}

bool Variable_IsGlobalBuiltInName(const char* name)
{
    if (!name) return false;
    for (const char* known : kGlobalBuiltInNames)
        if (std::strcmp(known, name) == 0) return true;
    return false;
}

bool Variable_IsGameWideBuiltIn(int32_t id)
{
    const BuiltinVariable* variable = Variable_BuiltIn_At(id);
    // An id outside the records gives a null record and so false.
    return variable && Variable_IsGlobalBuiltInName(variable->name);
}

// ---- Global-name flags ----

void Variable_InitGlobalFlags()
{
    Variable_ResizeGlobalFlags(GLOBAL_FLAG_COUNT);
}

void Variable_ResizeGlobalFlags(int32_t length)
{
    // Old flags are discarded, not carried over. Resetting the pair before the length test leaves
    // a consistent empty state for a length of 0 or less.
    QS_FREE(Variable_GlobalFlags.bytes);
    Variable_GlobalFlags = {nullptr, 0};
    if (length <= 0) return;
    Variable_GlobalFlags.bytes = static_cast<uint8_t*>(QS_ALLOC(static_cast<size_t>(length), true));
    Variable_GlobalFlags.length = length;
}

// Takes an offset, not an id: at 5 is the flag that Variable_IsGlobalName reads for id 100005.
void Variable_SetGlobalFlag(int32_t at, bool global)
{
    if (at >= 0 && at < Variable_GlobalFlags.length) Variable_GlobalFlags.bytes[at] = global ? 1 : 0;
}

uint8_t Variable_IsGlobalName(int32_t id)
{
    // Widened to 64 bits because subtracting from a very negative id would overflow 32. A built-in
    // id such as 3 becomes -99997 and gives 0.
    const int64_t at = static_cast<int64_t>(id) - VARIABLE_ID_BASE;
    if (at < 0 || at >= Variable_GlobalFlags.length) return 0;
    return Variable_GlobalFlags.bytes[at];
}

namespace {
// Both pointers are only stored and handed out here; this code frees neither.
KVObjectBase* s_globalObject = nullptr;
CInstance* s_globalInstance = nullptr;
}  // namespace

KVObjectBase* Variable_GlobalObject()
{
    return s_globalObject;
}

CInstance* Variable_GlobalInstance()
{
    return s_globalInstance;
}

void Variable_SetGlobalObject(KVObjectBase* object, CInstance* instance)
{
    s_globalObject = object;
    s_globalInstance = instance;
}

int32_t Variable_FindSlot(KVObjectBase* object, const char* name)
{
    // In object mode even the global object keeps its variables in the instance table. While no
    // global object is set, a null object compares equal and selects the global table.
    if (object == s_globalObject && !ObjectMode) return Variable_FindGlobal(name);
    return Variable_FindInstance(name);
}

int32_t Variable_FindOrAddSlot(KVObjectBase* object, const char* name)
{
    // Must make the same choice as Variable_FindSlot, or a slot added here would not be found
    // there. The result is a bare slot, not an id, and a new one is marked as named at run time.
    const bool global = object == s_globalObject && !ObjectMode;
    return Variable_FindOrAddTableSlot(global ? VARIABLE_TABLE_GLOBAL : VARIABLE_TABLE_INSTANCE, name);
}
