#pragma once
// The one gate to an existing Array's element store. Every change to what
// the store holds (a value, an attribute, the count, a hole), by whatever
// road it comes (a keyed or member store, delete, a "length" write,
// Object.defineProperty, the array methods), is decided and made here:
// - a value changes only in a writable element;
// - an element is made (past the end or in a hole)
//   only in an extensible array;
// - an element is removed (delete, a shorter length, a method moving a hole
//   over it) only when it is configurable;
// - the count changes only while "length" is writable (Object.freeze ends it).
// A refusal changes nothing at all; with throwOnReject it raises TypeError
// and the routine returns JS_DEFINE_THROW, else JS_DEFINE_REJECTED.
// Arrays a built-in is still making fill through JS_ArrayStore_Set.
#include <cstdint>
#include <map>

#include "Code/Code_Value.h"

class KVObjectBase;

// A store of value at index: the element keeps its attributes, a new one is
// enumerable, writable and configurable.
int JS_ArrayElements_Put(KVObjectBase* array, uint32_t index, const ScriptValue* value, bool throwOnReject);
// delete: the element becomes a hole. With
// strict a refusal raises TypeError "Trying to delete a non-configurable
// variable in a strict mode script."; the result is whether it is gone.
bool JS_ArrayElements_Delete(KVObjectBase* array, uint32_t index, bool strict);
// The element count becomes length: cells past it are dropped, cells it
// grows over are holes.
int JS_ArrayElements_SetLength(KVObjectBase* array, uint32_t length, bool throwOnReject);
// Object.defineProperty of an index (an accessor is refused: elements hold
// data) and of "length" (its value sets the count, writable false fixes it).
int JS_ArrayElements_DefineIndex(KVObjectBase* array, uint32_t index, const ScriptValue* desc, bool throwOnReject);
int JS_ArrayElements_DefineLength(KVObjectBase* array, const ScriptValue* desc, bool throwOnReject);
// Whether the array's "length" may change.
bool JS_ArrayElements_LengthWritable(KVObjectBase* array);

// A whole change that an array method's algorithm makes step by step: its
// reads see the steps taken, the store sees none of them until Commit,
// which takes them all or (refused) none.
class JSElementChange {
public:
    explicit JSElementChange(KVObjectBase* array);
    ~JSElementChange();
    JSElementChange(const JSElementChange&) = delete;
    JSElementChange& operator=(const JSElementChange&) = delete;

    uint32_t Length() const { return m_count; }
    // The cell at index as the change has it: unset past the length or in a hole.
    const ScriptValue* Cell(uint32_t index) const;
    void Put(uint32_t index, const ScriptValue* value);
    // The element at index becomes a hole.
    void Remove(uint32_t index);
    // A length put, as the generic methods make one: refused on a fixed
    // length even when it is the same.
    void SetLength(uint32_t length);
    // JS_DEFINE_DONE, or the refusal (raised with throwOnReject).
    int Commit(bool throwOnReject);

private:
    void Resize(uint32_t length);

    KVObjectBase* m_array;
    uint32_t m_count;
    uint32_t m_cut;   // the lowest length the change passed through: cells from there on are gone unless written
    bool m_lengthPut = false;
    std::map<uint32_t, ScriptValue> m_written;   // counted copies with their attributes
    ScriptValue m_unset;
};
