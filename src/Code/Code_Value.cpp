/*
 * Implements the life cycle of ScriptValue payloads: making strings, sharing strings and arrays by
 * reference count, copying, releasing, and writing into arrays. A string payload is a RefString,
 * made through RefString_New or RefString_Adopt and freed when its last count goes. An array
 * payload is a RefArray that several values may hold, while its owner link names the one that may
 * write in place; ScriptValue_ArrayElementForWrite gives another writer its own clone. Overwriting
 * a value follows a fixed order: take the new reference, release the old payload, then store.
 * Because owner links are addresses of values, code that moves a block of values must re-point
 * them.
 */
#include "Code/Code_Value.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Base/ErrorReport.h"
#include "Base/MemoryManager.h"
#include "Code/Code_Function.h"
#include "Code/ObjectBase.h"

// Blocks from here and texts made by the string functions below are freed by the same QS_FREE, so
// a block allocated here can be handed to ScriptValue_AdoptString.
void* Code_AllocMemory(size_t size) { return QS_ALLOC(size, false); }
void* Code_ReallocMemory(void* block, size_t size) { return QS_REALLOC(block, size); }
void Code_FreeMemory(void* block) { QS_FREE(block); }
void VM_FreeMemory(void* block) { QS_FREE(block); }

// ---------------------------------------------------------------- strings

char* DupString(const char* text)
{
    size_t length;
    return DupStringWithLength(text, &length);
}

// Writes 0 to outLength both for a null text and when memory runs out, so a length of 0 alone does
// not mean an empty copy: the caller has to test the returned pointer.
char* DupStringWithLength(const char* text, size_t* outLength)
{
    *outLength = 0;
    if (!text) return nullptr;
    size_t n = std::strlen(text);
    auto* copy = static_cast<char*>(MemoryManager::Alloc(n + 1, "string copy", __LINE__, false));
    if (!copy) return nullptr;
    std::memcpy(copy, text, n + 1);
    *outLength = n;
    return copy;
}

// A null operand counts as absent: the result is then a fresh copy of the other one, and null only
// when both are null or memory runs out. The caller owns the result in each case.
char* ConcatStrings(const char* a, const char* b)
{
    if (!a && !b) return nullptr;
    if (!a) return DupString(b);
    if (!b) return DupString(a);
    size_t na = std::strlen(a), nb = std::strlen(b);
    auto* out = static_cast<char*>(MemoryManager::Alloc(na + nb + 1, "string copy", __LINE__, false));
    if (!out) return nullptr;
    std::memcpy(out, a, na);
    // Copying nb + 1 bytes brings b's terminator along: "ab" and "cde" take 6 bytes, with 2 copied
    // first and then 4.
    std::memcpy(out + na, b, nb + 1);
    return out;
}

size_t StrLenBounded(const char* text, size_t n)
{
    // The search stops after n bytes, so text needs no terminator within them: "abc" gives 3 for n
    // = 10 and 2 for n = 2.
    const void* nul = std::memchr(text, 0, n);
    return nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : n;
}

void RefString::Release()
{
    if (--count > 0) return;
    // A short text is part of the record's own block and goes with it; freeing it separately would
    // pass the allocator an address inside a block.
    if (!TextInside()) QS_FREE(text);
    QS_FREE(this);
}

RefString* RefString_New(size_t length)
{
    // One block holds record, text and terminator. With 8-byte pointers the record takes 16 bytes,
    // so the limit is 239 and the largest such block is 16 + 239 + 1 = 256 bytes.
    if (length <= kInlineTextMax) {
        auto* record = static_cast<RefString*>(MemoryManager::Alloc(sizeof(RefString) + length + 1, "string", __LINE__, false));
        if (!record) return nullptr;
        char* text = reinterpret_cast<char*>(record + 1);
        text[length] = 0;
        *record = RefString{text, 1, static_cast<int32_t>(length)};
        return record;
    }
    auto* text = static_cast<char*>(MemoryManager::Alloc(length + 1, "string copy", __LINE__, false));
    if (!text) return nullptr;
    text[length] = 0;
    return RefString_Adopt(text, length);
}

// Ownership of text passes in at the call, whether or not it succeeds: on failure it is freed
// here, so the caller must not free it again. A null text gives a valid record whose length is
// forced to 0.
RefString* RefString_Adopt(char* text, size_t length)
{
    auto* record = static_cast<RefString*>(MemoryManager::Alloc(sizeof(RefString), "string", __LINE__, false));
    if (record && text == reinterpret_cast<char*>(record + 1)) {
        // The text's block follows the record's: the record would read as
        // holding it inside. Another record cannot be placed so.
        auto* other = static_cast<RefString*>(MemoryManager::Alloc(sizeof(RefString), "string", __LINE__, false));
        // The first record is given back only after the second was allocated; freed earlier, its
        // address could be handed out again and the clash would return.
        QS_FREE(record);
        record = other;
    }
    if (!record) {
        QS_FREE(text);
        return nullptr;
    }
    *record = RefString{text, 1, text ? static_cast<int32_t>(length) : 0};
    return record;
}

void RefString_ReleasePtr(RefString* record)
{
    if (record) record->Release();
}

void String_ReportTooLong(const char* fallbackName)
{
    // The running built-in takes precedence over the caller's fallback name, and snprintf cuts an
    // overlong name to fit the buffer.
    const char* name = CurrentBuiltinFunction ? CurrentBuiltinFunction->name : fallbackName;
    char message[160];
    std::snprintf(message, sizeof message, "%s : result too long", name ? name : "string");
    ReportRuntimeError(message, false);
}

void Code_ReportOutOfMemory(const char* fallbackName, size_t bytes)
{
    ReportOutOfMemory(CurrentBuiltinFunction ? CurrentBuiltinFunction->name : fallbackName, bytes);
}

namespace {
// Every string record is made here, so none holds more than kStringMaxLength
// bytes or a length that is not its text's.
RefString* NewRefString(char* ownedText, size_t length)
{
    // The refused text is freed here because ownership came with the call; the value then gets an
    // empty text instead.
    if (length > kStringMaxLength) {
        QS_FREE(ownedText);
        String_ReportTooLong();
        ownedText = DupString("");
        length = 0;
    }
    return RefString_Adopt(ownedText, length);
}

void StoreNewString(ScriptValue* value, RefString* record)
{
    // Clears all 8 payload bytes before the pointer goes in. Neither the old payload nor flags are
    // handled here; the setters below deal with both before they call.
    value->i64 = 0;
    value->str = record;
    value->kind = VALUE_STRING;
}

// A copy of length bytes, refused before anything is copied when too long.
RefString* CopyToRefString(const char* bytes, size_t length)
{
    // A null source yields a record with a null text, which ScriptValue_StringText reports as
    // null, unlike the empty string.
    if (!bytes) return NewRefString(nullptr, 0);
    // Passing a null text with the real length lets NewRefString do the reporting and substitution
    // in one place.
    if (length > kStringMaxLength) return NewRefString(nullptr, length);
    RefString* record = RefString_New(length);
    if (!record) {
        Code_ReportOutOfMemory("string", length + 1);
        return NewRefString(nullptr, 0);
    }
    std::memcpy(record->text, bytes, length);
    return record;
}
}  // namespace

ScriptValue* ScriptValue_InitString(ScriptValue* value, const char* text)
{
    StoreNewString(value, CopyToRefString(text, text ? std::strlen(text) : 0));
    return value;
}

char* ScriptValue_SetString(ScriptValue* value, const char* text)
{
    // The old payload is released before text is copied, so text must not point into a string that
    // only this value holds.
    ScriptValue_FreePayload(value);
    value->flags = 0;
    ScriptValue_InitString(value, text);
    return value->str ? value->str->text : nullptr;
}

void ScriptValue_SetStringBytes(ScriptValue* value, const char* bytes, size_t length)
{
    ScriptValue_FreePayload(value);
    value->flags = 0;
    // Null bytes become an empty string here, not the null text that ScriptValue_InitString makes
    // of them.
    StoreNewString(value, CopyToRefString(bytes ? bytes : "", bytes ? length : 0));
}

void ScriptValue_AdoptString(ScriptValue* value, char* text, size_t length)
{
    ScriptValue_FreePayload(value);
    value->flags = 0;
    StoreNewString(value, NewRefString(text, length));
}

void ScriptValue_SetStringRecordCopy(ScriptValue* value, RefString* record)
{
    if (record) ++record->count;  // first, in case the value already holds it
    ScriptValue_FreePayload(value);
    value->flags = 0;
    value->i64 = 0;
    value->str = record;
    value->kind = VALUE_STRING;
}

const char* ScriptValue_StringText(const ScriptValue* value)
{
    if (value->Kind() != VALUE_STRING || !value->str) return nullptr;
    return value->str->text;
}

// ---------------------------------------------------------------- release and copy

namespace {
void ReleaseArray(ScriptValue* value)
{
    RefArray* array = value->arr;
    // The owner link goes even when other values still hold the array, since it would otherwise
    // point at a value that no longer does. The next copy stored through StoreCopy then becomes
    // the owner.
    if (array->owner == value) array->owner = nullptr;
    if (--array->count > 0) return;
    for (int32_t r = 0; r < array->rowCount; ++r) {
        RefArrayRow& row = array->rows[r];
        for (int32_t c = 0; c < row.length; ++c) {
            ScriptValue& e = row.elements[c];
            if (e.MayOwn()) ScriptValue_FreePayload(&e);
            e.i64 = 0;
            e.flags = 0;
            e.kind = VALUE_UNDEFINED;
        }
        QS_FREE(row.elements);
    }
    QS_FREE(array->rows);
    QS_FREE(array);
}

inline void AddReference(const ScriptValue& src)
{
    switch (src.Kind()) {
    case VALUE_STRING:
        if (src.str) ++src.str->count;
        break;
    case VALUE_ARRAY:
        if (src.arr) ++src.arr->count;
        break;
    default:
        break;
    }
}

// Kind word, flags and payload; the counts were taken already. An array
// without owner gets dest as its owner.
inline void StoreCopy(ScriptValue* dest, const ScriptValue& src)
{
    dest->kind = src.kind;
    dest->flags = src.flags;
    dest->i64 = src.i64;
    // An array that has an owner keeps it, so dest gets its own clone on its first write as long
    // as the array is still shared.
    if (src.Kind() == VALUE_ARRAY && src.arr && !src.arr->owner) src.arr->owner = dest;
}
}  // namespace

void ScriptValue_AddRef(const ScriptValue* value)
{
    AddReference(*value);
}

// Clearing the pointer after the release makes a second call on the same value do nothing. A
// pointer's object is deleted only under the owned flag; a borrowed one stays untouched.
void ScriptValue_FreePayload(ScriptValue* value)
{
    switch (value->Kind()) {
    case VALUE_STRING:
        RefString_ReleasePtr(value->str);
        value->str = nullptr;
        break;
    case VALUE_ARRAY:
        if (value->arr) ReleaseArray(value);
        value->arr = nullptr;
        break;
    case VALUE_PTR:
        if ((value->flags & VALUE_FLAG_OWNED_PTR) && value->ptr) {
            delete static_cast<COwnedObject*>(value->ptr);
            value->ptr = nullptr;
        }
        break;
    default:
        break;
    }
}

ScriptValue& ScriptValue::Assign(const ScriptValue& src)
{
    if (this == &src) return *this;
    // The reference is taken before the release: src may live inside what
    // this value releases (an element of its own array).
    ScriptValue copy = src;
    // If this value owns an array and is assigned another holder of the same one, the count goes
    // 2, 3, 2: the release clears the owner link and StoreCopy sets it back to this value.
    AddReference(copy);
    if (MayOwn()) ScriptValue_FreePayload(this);
    StoreCopy(this, copy);
    // Only one value may own a pointer's object; the copy borrows it.
    if (copy.Kind() == VALUE_PTR) flags &= ~VALUE_FLAG_OWNED_PTR;
    return *this;
}

// ---------------------------------------------------------------- arrays

namespace {
// What an array's memory report names when no built-in runs: the game's own
// store, or the copy a store into a shared array makes.
constexpr const char* kArrayStore = "array store";
constexpr const char* kArrayCopy = "array copy";
}  // namespace

RefArray* RefArray_New(ScriptValue* owner)
{
    // Only count and owner are set below; rows and rowCount have to arrive as zero for the array
    // to read as empty.
    auto* array = static_cast<RefArray*>(MemoryManager::Alloc(sizeof(RefArray), "Code_Main", __LINE__, true));
    if (!array) return nullptr;
    array->count = 1;
    array->owner = owner;
    return array;
}

void ScriptValue_FixOwnersAfterMove(ScriptValue* block, uintptr_t oldBlock, int32_t count)
{
    // The old address comes as an integer because that block may be gone by now: it is compared,
    // not followed. Element 3 of a moved block is recognised by an owner link of oldBlock + 48.
    if (reinterpret_cast<uintptr_t>(block) == oldBlock) return;
    for (int32_t i = 0; i < count; ++i) {
        ScriptValue& e = block[i];
        if (e.Kind() == VALUE_ARRAY && e.arr &&
            reinterpret_cast<uintptr_t>(e.arr->owner) == oldBlock + static_cast<uintptr_t>(i) * sizeof(ScriptValue))
            e.arr->owner = &e;
    }
}

// Copies one level deep: strings and nested arrays gain a count and stay shared. A nested array
// that already has an owner keeps it, so writing to it through the clone clones it in turn.
RefArray* RefArray_Clone(RefArray* src, ScriptValue* newOwner)
{
    if (!src) return nullptr;
    RefArray* array = RefArray_New(newOwner);
    if (!array) return nullptr;
    if (src->rowCount <= 0) return array;
    array->rows = static_cast<RefArrayRow*>(
        MemoryManager::Alloc(sizeof(RefArrayRow) * static_cast<size_t>(src->rowCount), "Code_Main", __LINE__, true));
    if (!array->rows) {
        Code_ReportOutOfMemory(kArrayCopy, sizeof(RefArrayRow) * static_cast<size_t>(src->rowCount));
        // Running out of memory here gives an empty array, and further down a row of length 0;
        // null means that src was null or the array record itself could not be made.
        return array;
    }
    array->rowCount = src->rowCount;
    for (int32_t r = 0; r < src->rowCount; ++r) {
        const RefArrayRow& from = src->rows[r];
        if (from.length <= 0) continue;
        auto* elements = static_cast<ScriptValue*>(
            MemoryManager::Alloc(sizeof(ScriptValue) * static_cast<size_t>(from.length), "Code_Main", __LINE__, true));
        if (!elements) {
            Code_ReportOutOfMemory(kArrayCopy, sizeof(ScriptValue) * static_cast<size_t>(from.length));
            continue;
        }
        for (int32_t c = 0; c < from.length; ++c) {
            AddReference(from.elements[c]);
            StoreCopy(&elements[c], from.elements[c]);
            // The source element keeps the duty to delete the object; with the flag on both, it
            // would be deleted twice.
            if (elements[c].Kind() == VALUE_PTR) elements[c].flags &= ~VALUE_FLAG_OWNED_PTR;
        }
        array->rows[r] = RefArrayRow{from.length, from.length, elements};
    }
    return array;
}

bool RefArray_EnsureRow(RefArray* array, int32_t row, const char* name)
{
    if (row < array->rowCount) return true;
    size_t newCount = static_cast<size_t>(row) + 1;
    // Only the row headers may move. The element blocks stay where they are, so owner links into
    // them remain right.
    auto* rows = static_cast<RefArrayRow*>(
        MemoryManager::Realloc(array->rows, sizeof(RefArrayRow) * newCount, name, __LINE__));
    if (!rows) {
        Code_ReportOutOfMemory(kArrayStore, sizeof(RefArrayRow) * newCount);
        return false;
    }
    std::memset(rows + array->rowCount, 0, sizeof(RefArrayRow) * (newCount - static_cast<size_t>(array->rowCount)));
    array->rows = rows;
    array->rowCount = static_cast<int32_t>(newCount);
    return true;
}

bool RefArray_EnsureColumn(RefArray* array, int32_t row, int32_t column, const char* name)
{
    RefArrayRow& r = array->rows[row];
    if (column < r.length) return true;
    const int32_t newLength = column + 1;
    if (newLength > r.capacity) {
        // A row that grows grows by half again: a loop storing one element
        // past the end after another moves each element a few times only.
        const int64_t grown = int64_t{r.capacity} + r.capacity / 2;
        // A row of capacity 10 asked for column 10 needs 11 and gets 15; at capacity 1 half again
        // adds nothing, so the needed length decides.
        const auto capacity = static_cast<size_t>(std::max<int64_t>(newLength, std::min<int64_t>(grown, INT32_MAX)));
        uintptr_t old = reinterpret_cast<uintptr_t>(r.elements);
        auto* elements = static_cast<ScriptValue*>(
            MemoryManager::Realloc(r.elements, sizeof(ScriptValue) * capacity, name, __LINE__));
        if (!elements) {
            Code_ReportOutOfMemory(kArrayStore, sizeof(ScriptValue) * capacity);
            return false;
        }
        // Zero bytes are kind VALUE_REAL with payload 0.0, so slots past the length can later be
        // exposed by raising the length alone.
        std::memset(static_cast<void*>(elements + r.capacity), 0,
                    sizeof(ScriptValue) * (capacity - static_cast<size_t>(r.capacity)));
        ScriptValue_FixOwnersAfterMove(elements, old, r.length);
        r.elements = elements;
        r.capacity = static_cast<int32_t>(capacity);
    }
    r.length = newLength;
    return true;
}

// Turns a value that is not an array into one, dropping its old content, and adds the rows and
// columns the index needs. Index 32001 is row 1, column 1. The pointer holds only until the row
// grows again.
ScriptValue* ScriptValue_ArrayElementForWrite(ScriptValue* value, int32_t index)
{
    int32_t row, column;
    DecodeArrayIndex(index, &row, &column);
    if (value->Kind() != VALUE_ARRAY || !value->arr) {
        if (value->MayOwn()) ScriptValue_FreePayload(value);
        value->flags = 0;
        value->i64 = 0;
        value->kind = VALUE_ARRAY;
        value->arr = RefArray_New(value);
        if (!value->arr) return nullptr;
    } else if (value->arr->owner != value && value->arr->count != 1) {
        RefArray* clone = RefArray_Clone(value->arr, value);
        if (!clone) return nullptr;
        // The shared array keeps its other holders, so lowering the count is enough and nothing is
        // freed.
        --value->arr->count;
        value->arr = clone;
    }
    RefArray* array = value->arr;
    // Negative indexes are refused only after the value has become an array of its own.
    // ARRAY_INDEX_NONE decodes to row -67108 and stops here; -5 decodes to row 0, column -5, so
    // row 0 is made before the column is refused.
    if (row < 0) return nullptr;
    if (!RefArray_EnsureRow(array, row, "Code_Main")) return nullptr;
    if (column < 0) return nullptr;
    if (!RefArray_EnsureColumn(array, row, column, "Code_Main")) return nullptr;
    return &array->rows[row].elements[column];
}

// The lookup for reading: it neither creates elements nor clones, and gives null outside the
// array. The element may be shared, so a write through this pointer would show in the other
// holders too.
ScriptValue* ScriptValue_ArrayElementPtr(ScriptValue* value, int32_t index)
{
    if (value->Kind() == VALUE_UNSET) {
        FatalRuntimeError("ARRAY argument is unset");
        return nullptr;
    }
    if (value->Kind() != VALUE_ARRAY || !value->arr) return nullptr;
    int32_t row, column;
    DecodeArrayIndex(index, &row, &column);
    RefArray* array = value->arr;
    if (row < 0 || row >= array->rowCount || column < 0 || column >= array->rows[row].length) return nullptr;
    return &array->rows[row].elements[column];
}
