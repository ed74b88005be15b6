/*
 * Decodes debugger requests, encodes replies and keeps the table that turns arrays and objects
 * into handles. Every request read ends in Bytes, which moves the cursor and sets the lasting
 * failed flag, so a caller may read several fields and test once. DW_Value writes a kind word and
 * then a payload that depends on the kind, going through Debug_HandleOf for arrays and objects.
 * The handle vector and the map from address to handle must change together.
 */
#include "Debug/Debug_Wire.h"

#include <cstring>
#include <unordered_map>
#include <vector>

#include "Buffer/Buffer_Main.h"
#include "Code/Code_Value.h"
#include "Code/GCRegistry.h"
#include "Code/ObjectBase.h"

uint32_t DebugRequest::U32()
{
    const uint8_t* bytes = Bytes(4);
    uint32_t value = 0;
    if (bytes) std::memcpy(&value, bytes, 4);
    return value;
}

uint64_t DebugRequest::U64()
{
    const uint8_t* bytes = Bytes(8);
    uint64_t value = 0;
    if (bytes) std::memcpy(&value, bytes, 8);
    return value;
}

double DebugRequest::F64()
{
    const uint8_t* bytes = Bytes(8);
    double value = 0;
    if (bytes) std::memcpy(&value, bytes, 8);
    return value;
}

std::string DebugRequest::Text()
{
    const uint32_t length = U32();
    if (length > kDebugMaxRequestText) {
        failed = true;
        return {};
    }
    const uint8_t* bytes = Bytes(length);
    if (!bytes) return {};
    const auto* text = reinterpret_cast<const char*>(bytes);
    // Length 4 with "abc" and a zero gives "abc"; without a zero byte all the bytes are taken, so
    // no terminator is needed.
    return std::string(text, strnlen(text, length));
}

const uint8_t* DebugRequest::Bytes(uint32_t n)
{
    // Comparing n with what is left avoids the overflow that at + n could have. At 8 of 10 bytes,
    // a read of 4 fails and leaves the cursor at 8.
    if (failed || n > static_cast<uint32_t>(size - at)) {
        failed = true;
        return nullptr;
    }
    const uint8_t* bytes = data + at;
    at += static_cast<int32_t>(n);
    return bytes;
}

void DW_U32(IBuffer* out, uint32_t value) { out->WriteBytes(&value, 4, 1); }
void DW_U64(IBuffer* out, uint64_t value) { out->WriteBytes(&value, 8, 1); }
void DW_F32(IBuffer* out, float value) { out->WriteBytes(&value, 4, 1); }
void DW_F64(IBuffer* out, double value) { out->WriteBytes(&value, 8, 1); }

void DW_Text(IBuffer* out, const char* text)
{
    if (!text) text = "<null>";
    const size_t length = std::strlen(text);
    DW_U32(out, static_cast<uint32_t>(length + 1));
    out->WriteBytes(text, 1, static_cast<int32_t>(length + 1));
}

void DW_EmptyText(IBuffer* out) { DW_Text(out, ""); }

void DW_Block(IBuffer* out, const void* data, int32_t length)
{
    if (!data || length < 0) length = 0;
    DW_U32(out, static_cast<uint32_t>(length));
    if (length > 0) out->WriteBytes(data, 1, length);
    static const uint8_t zeros[4] = {};
    // The padding is not counted in the length word: 5 bytes go out as length 5, the bytes and 3
    // zeros.
    if (length % 4) out->WriteBytes(zeros, 1, 4 - length % 4);
}

void DW_Value(IBuffer* out, const ScriptValue* value)
{
    DW_U32(out, value->kind);
    switch (value->Kind()) {
    case VALUE_REAL:
    case VALUE_BOOL:
        DW_F64(out, value->real);
        break;
    case VALUE_STRING:
        DW_Text(out, ScriptValue_StringText(value));
        break;
    case VALUE_PTR:
        // The pointer the value holds, as the game has it: an address
        // (buffer_get_address's) or a small handle (window_handle's).
        DW_U64(out, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(value->ptr)));
        break;
    case VALUE_ARRAY:
    case VALUE_OBJECT:
        DW_U64(out, Debug_HandleOf(value));
        break;
    case VALUE_INT32:
        DW_S32(out, value->i32);
        break;
    case VALUE_INT64:
        DW_U64(out, static_cast<uint64_t>(value->i64));
        break;
    // Other kinds have no payload; the kind word alone stands for them.
    default:
        break;
    }
}

void DW_PatchU32(IBuffer* out, int32_t offset, uint32_t value)
{
    if (offset >= 0 && offset + 4 <= out->Size()) std::memcpy(out->Data() + offset, &value, 4);
}

namespace {
// A handle is its entry's index + 1.
struct HandleEntry {
    ScriptValue array;       // kind array (holding a reference) or unset
    // Held without a reference, so it may dangle once the object is collected; registryIndex is
    // what lets Debug_ObjectOf check it.
    KVObjectBase* object;
    int32_t registryIndex;
};
constexpr size_t kMaxHandles = 65536;
std::vector<HandleEntry> s_handles;
std::unordered_map<const void*, uint64_t> s_handleOf;

const HandleEntry* Entry(uint64_t handle)
{
    if (handle == 0 || handle > s_handles.size()) return nullptr;
    return &s_handles[handle - 1];
}
}  // namespace

uint64_t Debug_HandleOf(const ScriptValue* value)
{
    const bool isArray = value->Kind() == VALUE_ARRAY && value->arr;
    const bool isObject = value->Kind() == VALUE_OBJECT && value->obj && value->obj->m_registryIndex >= 0;
    if (!isArray && !isObject) return 0;
    const void* target = isArray ? static_cast<const void*>(value->arr) : static_cast<const void*>(value->obj);
    // Looked up before the limit is tested, so a value already listed keeps its handle even when
    // the table is full.
    if (auto found = s_handleOf.find(target); found != s_handleOf.end()) return found->second;
    if (s_handles.size() >= kMaxHandles) return 0;
    HandleEntry entry{ScriptValue_Undefined(), nullptr, -1};
    if (isArray) {
        entry.array = *value;
        entry.array.flags = 0;
        ScriptValue_AddRef(&entry.array);
    } else {
        entry.object = value->obj;
        entry.registryIndex = value->obj->m_registryIndex;
    }
    s_handles.push_back(entry);
    // Taken after the push, the size is the new entry's index + 1: the first entry gets handle 1.
    s_handleOf[target] = s_handles.size();
    return s_handles.size();
}

RefArray* Debug_ArrayOf(uint64_t handle)
{
    const HandleEntry* e = Entry(handle);
    return e && e->array.Kind() == VALUE_ARRAY ? e->array.arr : nullptr;
}

KVObjectBase* Debug_ObjectOf(uint64_t handle)
{
    const HandleEntry* e = Entry(handle);
    if (!e || !e->object) return nullptr;
    // Compares addresses without following the stored pointer; an emptied registry slot, or one
    // that holds a different object, gives null.
    return GCRegistry::At(e->registryIndex) == e->object ? e->object : nullptr;
}

void Debug_ClearHandles()
{
    // Gives back the references while the entries still exist. Numbering then restarts at 1, so a
    // handle kept from before may name something else.
    for (HandleEntry& e : s_handles) ScriptValue_SetUndefined(&e.array);
    s_handles.clear();
    s_handles.shrink_to_fit();
    s_handleOf.clear();
}
