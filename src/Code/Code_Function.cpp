/*
 * Keeps the built-in functions in one growing array, where a function's position is its call
 * index, and a hash index beside it that turns a name into that position. Registration appends a
 * record and then indexes its name. CodeFunction_Find turns a script name into a callable id,
 * asking the installed script and extension finders before this table. CallBuiltinFunction goes
 * the other way: it takes an index, gathers the arguments into one contiguous array and runs the
 * routine through Code_RunBuiltin.
 */
#include "Code/Code_Function.h"

#include <cstring>
#include <new>

#include "Base/ErrorReport.h"
#include "Base/MemoryManager.h"
#include "Code/Code_Main.h"

BuiltinFunction* CurrentBuiltinFunction = nullptr;

namespace {
constexpr int32_t kGrowStep = 500;

BuiltinFunction* s_functions = nullptr;
int32_t s_count = 0;
int32_t s_capacity = 0;

// Name index: open addressing over table indexes, the first registration of a
// name wins (as the scan from index 0 would find it).
struct NameSlot {
    uint32_t hash;
    // Slots hold an index, not a pointer, so they stay valid when growth moves the function table.
    int32_t index;  // -1: empty
};
NameSlot* s_slots = nullptr;
// The capacity is a power of two, so masking with this value wraps a hash or a probe step into the
// array.
uint32_t s_slotMask = 0;  // capacity - 1; capacity 0 when no slots
int32_t s_slotUsed = 0;

// FNV-1a over the name bytes.
uint32_t NameHash(const char* name)
{
    uint32_t h = 2166136261u;
    // Reading the bytes as unsigned keeps characters above 127 from being sign-extended into the
    // hash.
    for (auto* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) h = (h ^ *p) * 16777619u;
    return h;
}

// Slot holding name, or the empty slot where it belongs.
NameSlot* FindSlot(const char* name, uint32_t hash)
{
    // The probe has no other exit than a match or an empty slot, so it relies on IndexName keeping
    // at least half of the slots empty.
    for (uint32_t i = hash & s_slotMask;; i = (i + 1) & s_slotMask) {
        NameSlot* slot = &s_slots[i];
        if (slot->index < 0) return slot;
        if (slot->hash == hash && std::strcmp(s_functions[slot->index].name, name) == 0) return slot;
    }
}

void GrowSlots()
{
    uint32_t capacity = s_slots ? (s_slotMask + 1) * 2 : 1024;
    NameSlot* old = s_slots;
    uint32_t oldCapacity = s_slots ? s_slotMask + 1 : 0;
    s_slots = static_cast<NameSlot*>(QS_ALLOC(sizeof(NameSlot) * capacity, false));
    s_slotMask = capacity - 1;
    // Index 0 is a real function, so an empty slot has to be marked with -1 rather than zero.
    for (uint32_t i = 0; i < capacity; ++i) s_slots[i] = NameSlot{0, -1};
    // FindSlot reads the new array and mask, which is why both are set before this loop. The
    // stored hashes save hashing the names again.
    for (uint32_t i = 0; i < oldCapacity; ++i)
        if (old[i].index >= 0) *FindSlot(s_functions[old[i].index].name, old[i].hash) = old[i];
    QS_FREE(old);
}

void IndexName(int32_t index)
{
    // Doubles before more than half would be in use: with 1024 slots, the 513th name gives 513 * 2
    // = 1026 > 1024 and the capacity becomes 2048.
    if (!s_slots || static_cast<uint32_t>(s_slotUsed + 1) * 2 > s_slotMask + 1) GrowSlots();
    uint32_t hash = NameHash(s_functions[index].name);
    NameSlot* slot = FindSlot(s_functions[index].name, hash);
    // A duplicate name keeps its table row and can be called by index, but look-ups by name go on
    // returning the earlier row.
    if (slot->index >= 0) return;
    *slot = NameSlot{hash, index};
    ++s_slotUsed;
}

int32_t FindBuiltin(const char* name)
{
    if (!s_slots) return -1;
    NameSlot* slot = FindSlot(name, NameHash(name));
    // An empty slot carries -1, which doubles as the "not found" answer.
    return slot->index;
}
}  // namespace

void CodeFunction_Register(const char* name, BuiltinRoutine routine, int32_t argumentCount, uint8_t flag)
{
    if (s_count >= s_capacity) {
        int32_t capacity = s_capacity + kGrowStep;
        auto* table = static_cast<BuiltinFunction*>(QS_REALLOC(s_functions, sizeof(BuiltinFunction) * static_cast<size_t>(capacity)));
        // Table and capacity are replaced only after success, so on failure the old ones stay in
        // use and this function is not added.
        if (!table) return;
        s_functions = table;
        s_capacity = capacity;
    }
    BuiltinFunction& f = s_functions[s_count];
    std::memset(&f, 0, sizeof f);
    // Copies at most 63 characters; the memset above leaves the last byte zero, so the name is
    // terminated even when cut.
    std::strncpy(f.name, name, sizeof f.name - 1);
    f.routine = routine;
    f.argumentCount = argumentCount;
    f.flag = flag;
    f.reserved = -1;
    IndexName(s_count);
    ++s_count;
}

namespace {
// Scripts and extension functions are found before built-ins of the same name.
int NoSuchName(const char*) { return -1; }
// The finders start as a stub, never null, so CodeFunction_Find can call them unchecked.
int (*s_findScript)(const char*) = NoSuchName;
int (*s_findExtension)(const char*) = NoSuchName;
}  // namespace

void CodeFunction_RegisterTable(std::span<const BuiltinRow> rows, uint8_t flag, bool (*keep)(const BuiltinRow& row))
{
    for (const BuiltinRow& row : rows) {
        // A row that is not kept takes no index, so the rows after it move down by one.
        if (!keep || keep(row)) CodeFunction_Register(row.name, row.routine, row.argumentCount, uint8_t(row.flag | flag));
    }
}

void CodeFunction_SetNameFinders(int (*findScript)(const char*), int (*findExtension)(const char*))
{
    s_findScript = findScript ? findScript : NoSuchName;
    s_findExtension = findExtension ? findExtension : NoSuchName;
}

bool CodeFunction_Find(const char* name, int32_t* outId)
{
    *outId = CALLID_NONE;
    if (!name || !*name) return false;
    // The bases keep the kinds apart in one number: script 7 becomes 100007, extension function 3
    // becomes 500003, and a built-in's id is its bare table index.
    int id = s_findScript(name);
    if (id >= 0) {
        *outId = CALLID_SCRIPT_BASE + id;
        return true;
    }
    id = s_findExtension(name);
    if (id >= 0) {
        *outId = CALLID_EXTENSION_BASE + id;
        return true;
    }
    // The interpreter runs script_execute itself (the script index is its
    // first argument); compiled code calls the ordinary built-in.
    if (!CompiledCodeMode && std::strcmp(name, "script_execute") == 0) {
        *outId = CALLID_SCRIPT_EXECUTE;
        return true;
    }
    id = FindBuiltin(name);
    if (id < 0) return false;
    *outId = id;
    return true;
}

int32_t CodeFunction_FindBuiltin(const char* name)
{
    return name ? FindBuiltin(name) : -1;
}

void CodeFunction_GetInfo(int32_t index, const char** outName, BuiltinRoutine* outRoutine, int32_t* outArgumentCount,
                          uint8_t* outFlag)
{
    // Outside the table the outputs are left untouched, so the caller must set them beforehand.
    if (index < 0 || index >= s_count) return;
    const BuiltinFunction& f = s_functions[index];
    *outName = f.name;
    *outRoutine = f.routine;
    *outArgumentCount = f.argumentCount;
    *outFlag = f.flag;
}

BuiltinFunction* CodeFunction_At(int32_t index)
{
    // The pointer lasts only until a registration grows the table or CodeFunction_FreeAll runs.
    return index >= 0 && index < s_count ? &s_functions[index] : nullptr;
}

void CodeFunction_ReplaceRoutine(const char* name, BuiltinRoutine routine)
{
    int32_t index = FindBuiltin(name);
    if (index >= 0) s_functions[index].routine = routine;
}

void CodeFunction_FreeAll()
{
    // With the pointers null and the counts zero, a later registration builds both arrays from the
    // start, and indexes begin again at 0.
    QS_FREE(s_functions);
    QS_FREE(s_slots);
    s_functions = nullptr;
    s_slots = nullptr;
    s_slotMask = 0;
    s_slotUsed = 0;
    s_count = 0;
    s_capacity = 0;
}

void Code_RunBuiltin(BuiltinFunction* builtin, ScriptValue* result, CInstance* self, CInstance* other, int argc,
                     ScriptValue* args)
{
    // A routine may run another built-in, so the outer one is saved here and put back afterwards.
    BuiltinFunction* saved = CurrentBuiltinFunction;
    CurrentBuiltinFunction = builtin;
    try {
        builtin->routine(result, self, other, argc, args);
    } catch (const std::bad_alloc&) {
        ReportOutOfMemory(builtin->name, 0);
    }
    CurrentBuiltinFunction = saved;
}

namespace {
ScriptValue* CallRoutine(CInstance* self, CInstance* other, ScriptValue* result, int argc, int32_t index,
                         ScriptValue* copies)
{
    // Set first, so a routine that writes no result, or a bad index, still leaves the caller a
    // defined value.
    ScriptValue_SetUndefined(result);
    if (index < 0 || index >= s_count) [[unlikely]] {
        FatalRuntimeError("Unknown built-in function index %d", index);
        return result;
    }
    Code_RunBuiltin(&s_functions[index], result, self, other, argc, copies);
    return result;
}

ScriptValue* CallWithHeapArguments(CInstance* self, CInstance* other, ScriptValue* result, int argc, int32_t index,
                                   ScriptValue** args)
{
    auto* copies = static_cast<ScriptValue*>(QS_ALLOC(sizeof(ScriptValue) * static_cast<size_t>(argc), false));
    // Without memory for the copies the routine still runs, but with zero arguments, so it does
    // not read the null array.
    if (!copies) argc = 0;
    for (int i = 0; i < argc; ++i) copies[i] = *args[i];
    CallRoutine(self, other, result, argc, index, copies);
    QS_FREE(copies);
    return result;
}
}  // namespace

int32_t CodeFunction_Count() { return s_count; }
int32_t CodeFunction_Capacity() { return s_capacity; }

ScriptValue* CallBuiltinFunction(CInstance* self, CInstance* other, ScriptValue* result, int argc, int32_t index,
                                 ScriptValue** args)
{
    constexpr int kStackArgs = 16;
    if (argc > kStackArgs) [[unlikely]]
        return CallWithHeapArguments(self, other, result, argc, index, args);
    // Up to 16 arguments need no allocation. The routine gets this array, so assigning to an
    // element of args leaves the caller's value as it was.
    ScriptValue copies[kStackArgs];
    // Borrowed: bitwise copies that take no counts.
    for (int i = 0; i < argc; ++i) copies[i] = *args[i];
    // A negative count copies nothing above and reaches the routine as 0.
    return CallRoutine(self, other, result, argc < 0 ? 0 : argc, index, copies);
}
