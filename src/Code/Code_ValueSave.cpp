#include "Code/Code_ValueSave.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Base/MemoryManager.h"
#include "Buffer/Buffer_Main.h"
#include "Code/Object/JS_Array.h"
#include "Code/Object/JS_Main.h"
#include "Code/Object/JS_PropertyIterator.h"
#include "Code/ObjectBase.h"

namespace {
constexpr int kMaxNesting = 1024;
// A record of the object model kept whole: this kind word (no value has
// it), the form (an Array or a plain object), whether it is extensible, an
// Array's count and elements (each its attributes and value, a hole the
// unset kind), then its own data members (the count, and each member's
// name, attributes and value).
constexpr int32_t kSavedRecord = 0x5245;
enum RecordForm : int32_t { RECORD_NONE = -1, RECORD_ARRAY = 0, RECORD_OBJECT = 1 };
// Records nested deeper than this are no data a game keeps: the outer one is
// then saved by its kind alone, as any other object.
constexpr size_t kMaxRecordDepth = 256;
constexpr uint32_t kAttributes = VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;

void WriteS32(IBuffer* buffer, int32_t v)
{
    ScriptValue n = ScriptValue_Real(v);
    buffer->Write(eBuffer_S32, &n);
}

void WriteU64(IBuffer* buffer, int64_t v)
{
    ScriptValue n = ScriptValue_Undefined();
    n.i64 = v;
    n.kind = VALUE_INT64;
    buffer->Write(eBuffer_U64, &n);
}

bool ReadS32(IBuffer* buffer, int32_t* out)
{
    ScriptValue n = ScriptValue_Undefined();
    if (buffer->Read(eBuffer_S32, &n) != 0) return false;
    *out = static_cast<int32_t>(n.real);
    return true;
}

bool ReadU64(IBuffer* buffer, int64_t* out)
{
    ScriptValue n = ScriptValue_Undefined();
    if (buffer->Read(eBuffer_U64, &n) != 0) return false;
    *out = n.i64;
    return true;
}

// A count is plausible when every counted item's smallest encoding (an s32)
// still fits in what is left.
bool CountFits(IBuffer* buffer, int32_t count)
{
    return count >= 0 && static_cast<uint64_t>(count) * 4 <= buffer->Remaining();
}

// An Array or a plain object (Object.prototype its prototype), the forms a
// saved game keeps whole; any other object (a function, a built-in, an
// instance, an object of a constructor) is not.
RecordForm FormOf(KVObjectBase* object)
{
    if (!object || object->m_kind != OBJECT_KIND_PLAIN || JS_HasCallSlot(object)) return RECORD_NONE;
    if (JS_Array_Store(object)) return JS_PrototypeOf(object) == JS_ArrayPrototype ? RECORD_ARRAY : RECORD_NONE;
    return JS_HasClass(object, "Object") && JS_PrototypeOf(object) == JS_ObjectPrototype ? RECORD_OBJECT : RECORD_NONE;
}

// A member of a record: its stored key and its cell's value (unset: none).
struct Member {
    std::string key;
    ScriptValue value;
};

// The own data members of a record (an Array's elements and its "length"
// left out); false when it has an accessor, which no saved game holds.
bool MembersOf(KVObjectBase* object, RecordForm form, std::vector<Member>* members)
{
    PropertyIterator walk(object, 0, false, PropertyIterator::LIVE);
    uint32_t index = 0;
    for (std::string key; walk.Next(&key);) {
        if (form == RECORD_ARRAY && (JS_IndexName(key.c_str(), &index) || key == "length")) continue;
        ScriptValue value = ScriptValue_Undefined();
        JS_Object_GetOwnProperty(object, &value, key.c_str());
        if (JS_IsAccessorValue(&value)) return false;
        // Borrowed: the member's cell keeps it while the record is written.
        members->push_back({key, value});
        ScriptValue_SetUndefined(&value);
    }
    return true;
}

// Whether value holds data a saved game keeps whole: no object in it but
// records holding data, none inside itself.
bool HoldsData(const ScriptValue* value, std::vector<KVObjectBase*>* path)
{
    if (value->Kind() == VALUE_ARRAY && value->arr) {
        for (int32_t r = 0; r < value->arr->rowCount; ++r)
            for (int32_t c = 0; c < value->arr->rows[r].length; ++c)
                if (!HoldsData(&value->arr->rows[r].elements[c], path)) return false;
        return true;
    }
    if (value->Kind() != VALUE_OBJECT) return true;
    KVObjectBase* object = value->obj;
    const RecordForm form = FormOf(object);
    if (form == RECORD_NONE || path->size() >= kMaxRecordDepth ||
        std::find(path->begin(), path->end(), object) != path->end())
        return false;
    std::vector<Member> members;
    if (!MembersOf(object, form, &members)) return false;
    path->push_back(object);
    bool data = true;
    if (KVObjectBase* store = form == RECORD_ARRAY ? JS_Array_Store(object) : nullptr)
        for (int32_t i = 0; data && i < store->m_slotCount; ++i) data = HoldsData(&store->m_slots[i], path);
    for (size_t i = 0; data && i < members.size(); ++i) data = HoldsData(&members[i].value, path);
    path->pop_back();
    return data;
}

void WriteRecord(KVObjectBase* object, IBuffer* buffer)
{
    const RecordForm form = FormOf(object);
    std::vector<Member> members;
    MembersOf(object, form, &members);
    WriteS32(buffer, kSavedRecord);
    WriteS32(buffer, form);
    WriteS32(buffer, object->IsExtensible() ? 1 : 0);
    if (KVObjectBase* store = form == RECORD_ARRAY ? JS_Array_Store(object) : nullptr) {
        WriteS32(buffer, store->m_slotCount);
        for (int32_t i = 0; i < store->m_slotCount; ++i) {
            WriteS32(buffer, static_cast<int32_t>(store->m_slots[i].flags & kAttributes));
            ScriptValue_WriteToBuffer(&store->m_slots[i], buffer);
        }
    }
    WriteS32(buffer, static_cast<int32_t>(members.size()));
    for (const Member& member : members) {
        buffer->WriteString(JS_PropertyName(member.key.c_str()));
        WriteS32(buffer, static_cast<int32_t>(member.value.flags & kAttributes));
        ScriptValue_WriteToBuffer(&member.value, buffer);
    }
}

bool ReadValue(ScriptValue* value, IBuffer* buffer, int depth);

// A record read back becomes a new object of its form; outside object mode,
// where there is none, the value comes back as an object no variable takes.
bool ReadRecord(ScriptValue* value, IBuffer* buffer, int depth)
{
    int32_t form = RECORD_NONE, extensible = 1, count = 0;
    if (!ReadS32(buffer, &form) || !ReadS32(buffer, &extensible)) return false;
    if (form != RECORD_ARRAY && form != RECORD_OBJECT) return false;
    ScriptValue made = ScriptValue_Undefined();
    if (JS_ArrayPrototype && form == RECORD_ARRAY) JS_NewArrayObject(&made, nullptr, nullptr, 0, nullptr);
    if (JS_ObjectPrototype && form == RECORD_OBJECT) JS_NewStandardObject(&made, nullptr, nullptr, 0, nullptr);
    KVObjectBase* object = made.Kind() == VALUE_OBJECT ? made.obj : nullptr;
    bool ok = true;
    if (form == RECORD_ARRAY) {
        ok = ReadS32(buffer, &count) && CountFits(buffer, count) && count <= static_cast<int32_t>(JS_ARRAY_MAX_ELEMENTS);
        KVObjectBase* store = object ? JS_Array_Store(object) : nullptr;
        for (int32_t i = 0; ok && i < count; ++i) {
            int32_t flags = 0;
            ScriptValue element = ScriptValue_Undefined();
            ok = ReadS32(buffer, &flags) && ReadValue(&element, buffer, depth + 1);
            // An object that did not come back (from a damaged file) is no element.
            if (ok && store && element.Kind() != VALUE_UNSET && ScriptValue_LoadsOver(&element) &&
                JS_ArrayStore_Set(store, static_cast<uint32_t>(i), &element))
                store->m_slots[i].flags = static_cast<uint32_t>(flags) & kAttributes;
            ScriptValue_SetUndefined(&element);
        }
        if (ok && store) JS_ArrayStore_Resize(store, static_cast<uint32_t>(count));
    }
    ok = ok && ReadS32(buffer, &count) && CountFits(buffer, count);
    for (int32_t i = 0; ok && i < count; ++i) {
        char* name = buffer->ReadString();
        int32_t flags = 0;
        ScriptValue member = ScriptValue_Undefined();
        ok = name && ReadS32(buffer, &flags) && ReadValue(&member, buffer, depth + 1);
        if (ok && object && member.Kind() != VALUE_UNSET && ScriptValue_LoadsOver(&member)) {
            std::string room;
            member.flags = static_cast<uint32_t>(flags) & kAttributes;
            JS_DefaultDefineOwnProperty(object, JS_PropertyKey(name, &room), &member, false);
        }
        ScriptValue_SetUndefined(&member);
        QS_FREE(name);
    }
    if (ok && object && !extensible) object->AddBool("[[Extensible]]", false, 0);
    ScriptValue_SetUndefined(value);
    value->kind = VALUE_OBJECT;
    value->obj = object;
    return ok;
}

bool ReadArray(ScriptValue* value, IBuffer* buffer, int depth)
{
    value->arr = RefArray_New(value);
    if (!value->arr) return false;
    int32_t rowCount;
    if (!ReadS32(buffer, &rowCount) || !CountFits(buffer, rowCount)) return false;
    if (rowCount == 0) return true;
    if (!RefArray_EnsureRow(value->arr, rowCount - 1, "Code_Main")) return false;
    for (int32_t r = 0; r < rowCount; ++r) {
        int32_t length;
        if (!ReadS32(buffer, &length) || !CountFits(buffer, length)) return false;
        if (length == 0) continue;
        if (!RefArray_EnsureColumn(value->arr, r, length - 1, "Code_Main")) return false;
        for (int32_t c = 0; c < length; ++c)
            if (!ReadValue(&value->arr->rows[r].elements[c], buffer, depth + 1)) return false;
    }
    return true;
}

bool ReadValue(ScriptValue* value, IBuffer* buffer, int depth)
{
    if (depth > kMaxNesting) return false;
    ScriptValue_SetUndefined(value);
    int32_t kindWord;
    if (!ReadS32(buffer, &kindWord)) return false;
    if (kindWord == kSavedRecord) return ReadRecord(value, buffer, depth);
    value->kind = static_cast<uint32_t>(kindWord);
    switch (value->Kind()) {
    case VALUE_REAL:
    case VALUE_BOOL: {
        ScriptValue n = ScriptValue_Undefined();
        if (buffer->Read(eBuffer_F64, &n) != 0) return false;
        value->real = n.real;
        return true;
    }
    case VALUE_INT32:
        return ReadS32(buffer, &value->i32);
    case VALUE_INT64:
        return ReadU64(buffer, &value->i64);
    case VALUE_PTR: {
        // A saved address means nothing in this process, and one read from a
        // file must never be followed: the pointer comes back null, as an
        // object does.
        int64_t saved = 0;
        value->i64 = 0;
        return ReadU64(buffer, &saved);
    }
    case VALUE_STRING: {
        char* text = buffer->ReadString();
        if (!text) return false;
        ScriptValue_AdoptString(value, text, std::strlen(text));
        return true;
    }
    case VALUE_ARRAY:
        return ReadArray(value, buffer, depth);
    default:
        return true;
    }
}
}  // namespace

bool ScriptValue_LoadsOver(const ScriptValue* loaded) { return loaded->Kind() != VALUE_OBJECT || loaded->obj; }

void ScriptValue_LoadInto(ScriptValue* cell, const ScriptValue* loaded)
{
    const uint32_t attributes = cell->Kind() == VALUE_UNSET ? kAttributes : cell->flags & kAttributes;
    cell->Assign(*loaded);
    cell->flags = (cell->flags & ~kAttributes) | attributes;
}

void ScriptValue_WriteToBuffer(const ScriptValue* value, IBuffer* buffer)
{
    std::vector<KVObjectBase*> path;
    if (value->Kind() == VALUE_OBJECT && HoldsData(value, &path)) {
        WriteRecord(value->obj, buffer);
        return;
    }
    WriteS32(buffer, static_cast<int32_t>(value->kind));
    // The payload goes by the kind alone, so that a real carrying a nested
    // list or map mark keeps its number.
    switch (value->Kind()) {
    case VALUE_REAL:
    case VALUE_BOOL:
        buffer->Write(eBuffer_F64, value);
        break;
    case VALUE_STRING: {
        const char* text = ScriptValue_StringText(value);
        buffer->WriteString(text ? text : "");
        break;
    }
    case VALUE_ARRAY: {
        const RefArray* array = value->arr;
        WriteS32(buffer, array ? array->rowCount : 0);
        if (!array) break;
        for (int32_t r = 0; r < array->rowCount; ++r) {
            const RefArrayRow& row = array->rows[r];
            WriteS32(buffer, row.length);
            for (int32_t c = 0; c < row.length; ++c) ScriptValue_WriteToBuffer(&row.elements[c], buffer);
        }
        break;
    }
    case VALUE_INT32:
        WriteS32(buffer, value->i32);
        break;
    case VALUE_INT64:
    case VALUE_PTR:
        WriteU64(buffer, value->i64);
        break;
    default:
        break;
    }
}

bool ScriptValue_ReadFromBuffer(ScriptValue* value, IBuffer* buffer)
{
    if (ReadValue(value, buffer, 0)) return true;
    ScriptValue_SetUndefined(value);
    return false;
}

const uint8_t* ScriptValue_ReadTyped(ScriptValue* dest, int type, const uint8_t* entry)
{
    switch (type) {
    case 0:
        std::memcpy(&dest->real, entry, 8);
        dest->kind = VALUE_REAL;
        return entry + 8;
    case 1: {
        float f;
        std::memcpy(&f, entry, 4);
        dest->real = f;
        dest->kind = VALUE_REAL;
        return entry + 4;
    }
    case 2:
    case 4: {
        int32_t i;
        std::memcpy(&i, entry, 4);
        dest->real = i;
        dest->kind = type == 2 ? VALUE_REAL : VALUE_BOOL;
        return entry + 4;
    }
    case 3: {
        int64_t i;
        std::memcpy(&i, entry, 8);
        dest->real = static_cast<double>(i);
        dest->kind = VALUE_REAL;
        return entry + 8;
    }
    case 5:
        std::memcpy(static_cast<void*>(dest), entry, sizeof(ScriptValue));
        return entry + sizeof(ScriptValue);
    case 6:
        std::memcpy(&dest->str, entry, sizeof(RefString*));
        dest->kind = VALUE_STRING;
        return entry + sizeof(RefString*);
    case 9:
        dest->i64 = 0;
        dest->kind = VALUE_UNDEFINED;
        return entry;
    default:
        return entry;
    }
}
