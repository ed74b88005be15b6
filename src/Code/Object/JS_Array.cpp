/*
 * Makes array objects and routes access to them. An array is a wrapper whose slot 1 points to a
 * separate store object, and the store's slot count is the length. NewArray builds the pair and
 * hangs the two internal methods and the "length" accessor on it; these send changes by index or
 * length to the JS_ArrayElements functions, which check them and then call back to
 * JS_ArrayStore_Set or JS_ArrayStore_Resize here. Those two check nothing but the size limit.
 * JS_InitArrayBuiltins must run first, because new arrays take their prototype from
 * JS_ArrayPrototype.
 */
#include "Code/Object/JS_Array.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Code/Code_Value.h"
#include "Code/Object/JS_ArrayElements.h"
#include "Code/Object/JS_ArrayMethods.h"
#include "Code/Object/JS_Global.h"
#include "Code/Object/JS_Main.h"
#include "Code/ObjectBase.h"

KVObjectBase* JS_ArrayPrototype = nullptr;

namespace {
constexpr uint32_t kAttributeFlags = VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;
constexpr char kTooLarge[] = "Array length too large";

template <typename F>
void* RoutinePointer(F routine)
{
    return reinterpret_cast<void*>(routine);
}

// The element store of an Array object (its slot 1), or null.
KVObjectBase* StoreOf(KVObjectBase* array)
{
    // The class is tested first, since slot 1 of another kind of object need not be an element
    // store.
    if (!array || !JS_HasClass(array, "Array")) return nullptr;
    const ScriptValue* slot = array->PeekSlot(1);
    return slot && slot->Kind() == VALUE_OBJECT ? slot->obj : nullptr;
}

// The store holds at least count cells (new ones unset); RangeError when it cannot.
bool Reserve(KVObjectBase* store, uint32_t count)
{
    // The limit is tested before the cast, so a huge count cannot turn negative. Count 0 still
    // asks for one cell.
    if (count > JS_ARRAY_MAX_ELEMENTS || !store->ReserveSlots(static_cast<int32_t>(std::max(count, 1u)))) {
        JS_RaiseRangeError(kTooLarge);
        return false;
    }
    return true;
}

// Room for count cells: a store grows by half again at least, so that
// elements added one after another are each moved a few times only.
bool Room(KVObjectBase* store, uint32_t count)
{
    const uint32_t capacity = store->m_slots ? static_cast<uint32_t>(store->m_slotCapacity) : 0;
    if (count <= capacity) return true;
    // With 100 cells, a request for 101 reserves 150; with 10 cells, a request for 40 reserves 40.
    // The growth margin is capped at the limit, but count is not, so Reserve still refuses a count
    // that is too large.
    return Reserve(store, std::max(count, std::min(capacity + capacity / 2, JS_ARRAY_MAX_ELEMENTS)));
}

// A new Array with an empty store of room cells; null (RangeError raised) when it cannot be made.
KVObjectBase* NewArray(ScriptValue* out, uint32_t room)
{
    KVObjectBase* store = KVObjectBase::Alloc(0, VALUE_UNSET, true);
    // Room comes before the wrapper is made, so on failure only the store has to be freed and out
    // is untouched.
    if (!Reserve(store, room)) {
        KVObjectBase::Free(store);
        return nullptr;
    }
    // A store from the pool keeps its cells, released but not unset.
    for (int32_t i = 0; i < store->m_slotCapacity; ++i) store->m_slots[i].kind = VALUE_UNSET;
    JS_NewWrapperObject(out, JS_ArrayPrototype, "Array", nullptr);
    KVObjectBase* array = out->obj;
    if (ScriptValue* holder = array->SlotAt(0)) holder->flags = 0;
    array->AddPointer("[[GetOwnProperty]]", RoutinePointer(JS_Array_GetOwnProperty), 0);
    array->AddPointer("[[DefineOwnProperty]]", RoutinePointer(JS_Array_DefineOwnProperty), 0);
    // "length" is not enumerable, so listing an array's properties leaves it out.
    array->AddObject("length", JS_MakeNativeAccessorObject(JS_Array_GetLength, JS_Array_SetLength),
                     VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE);
    if (ScriptValue* slot = array->SlotAt(1)) {
        // The slot is released before the store's pointer goes in; flags 0 gives it none of the
        // three attributes.
        ScriptValue_SetUndefined(slot);
        slot->obj = store;
        slot->kind = VALUE_OBJECT;
        slot->flags = 0;
    }
    return array;
}

// An element count argument: an integer in 0 .. 2^32 - 1, else RangeError "NoMessage".
bool LengthArgument(const ScriptValue* argument, uint32_t* length)
{
    // The last branch reads the 64-bit integer field, so the caller must already have established
    // one of the three number kinds.
    const double d = argument->Kind() == VALUE_REAL    ? argument->real
                     : argument->Kind() == VALUE_INT32 ? argument->i32
                                                       : static_cast<double>(argument->i64);
    // Written as a negation so that NaN, which fails every comparison, is refused along with -1
    // and 1.5. A count such as 4294967295 passes here and is refused later by Reserve.
    if (!(d >= 0.0 && d <= 4294967295.0 && d == std::trunc(d))) {
        JS_RaiseRangeError("NoMessage");
        return false;
    }
    *length = static_cast<uint32_t>(d);
    return true;
}

void SetBool(ScriptValue* out, bool truth)
{
    ScriptValue_SetUndefined(out);
    // A boolean is held as 1.0 or 0.0 in the real field.
    out->real = truth ? 1.0 : 0.0;
    out->kind = VALUE_BOOL;
}


}  // namespace

KVObjectBase* JS_Array_Store(KVObjectBase* array) { return StoreOf(array); }

bool JS_Array_Append(KVObjectBase* array, const ScriptValue* value)
{
    KVObjectBase* store = StoreOf(array);
    // The slot count is the first free index. For something that is not an array the result is
    // false with no error raised.
    return store && JS_ArrayStore_Set(store, static_cast<uint32_t>(store->m_slotCount), value);
}

bool JS_ArrayStore_Set(KVObjectBase* store, uint32_t index, const ScriptValue* value)
{
    // Tested before index + 1 is formed, which would wrap to 0 for 4294967295.
    if (index >= JS_ARRAY_MAX_ELEMENTS) {
        JS_RaiseRangeError(kTooLarge);
        return false;
    }
    if (!Room(store, index + 1)) return false;
    const auto at = static_cast<int32_t>(index);
    if (at >= store->m_slotCount) {
        // Writing index 6 into a store of length 3 makes cells 3, 4 and 5 holes and the length 7.
        for (int32_t i = store->m_slotCount; i < at; ++i) JS_MakeHole(&store->m_slots[i]);
        store->m_slotCount = at + 1;
    }
    // Every element a built-in makes is listed, as a literal's is: one left
    // out of Object.keys, for-in and JSON.stringify would be lost when the
    // game writes the array out.
    ScriptValue* cell = &store->m_slots[at];
    cell->Assign(*value);
    // Set after Assign, so the element does not end up with the flags of the value it was copied
    // from.
    cell->flags = kAttributeFlags;
    return true;
}

QS_BUILTIN(JS_NewArrayObject)
{
    const uint32_t length = argc > 0 ? static_cast<uint32_t>(argc) : 0;
    // NewArray has already unset the cells, so raising the count is enough to make them holes.
    if (KVObjectBase* array = NewArray(result, length)) StoreOf(array)->m_slotCount = static_cast<int32_t>(length);
}

QS_BUILTIN(JS_Array_Construct)
{
    if (argc < 0) argc = 0;
    // A single number is a length, anything else is the list of elements: 3 alone gives three
    // holes, the text "3" gives one element.
    const uint32_t kind = argc == 1 ? args[0].Kind() : VALUE_UNSET;
    if (kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64) {
        uint32_t length = 0;
        // The array is finished in a local value first; when it cannot be made, result keeps what
        // it held.
        ScriptValue made = ScriptValue_Undefined();
        if (!LengthArgument(&args[0], &length) || !NewArray(&made, length)) return;
        StoreOf(made.obj)->m_slotCount = static_cast<int32_t>(length);
        ScriptValue_SetUndefined(result);
        *result = made;
        return;
    }
    ScriptValue made = ScriptValue_Undefined();
    KVObjectBase* array = NewArray(&made, static_cast<uint32_t>(argc));
    if (!array) return;
    KVObjectBase* store = StoreOf(array);
    // NewArray reserved room for argc cells, so they are written directly, and the count follows
    // once they are filled.
    for (int i = 0; i < argc; ++i) {
        ScriptValue* cell = &store->m_slots[i];
        cell->Assign(args[i]);
        cell->flags = kAttributeFlags;   // a lone argument too: its own flags would make it read-only
    }
    store->m_slotCount = argc;
    ScriptValue_SetUndefined(result);
    *result = made;
}

QS_BUILTIN(JS_Array_IsArray)
{
    SetBool(result, argc > 0 && args[0].kind == VALUE_OBJECT && args[0].obj && JS_HasClass(args[0].obj, "Array"));
}

QS_BUILTIN(JS_Array_GetLength)
{
    const KVObjectBase* store = StoreOf(reinterpret_cast<KVObjectBase*>(self));
    // A self that is not an array reports length 0.
    ScriptValue_SetReal(result, store ? store->m_slotCount : 0);
}

QS_BUILTIN(JS_Array_SetLength)
{
    KVObjectBase* array = reinterpret_cast<KVObjectBase*>(self);
    if (!StoreOf(array) || argc < 1) return;
    ScriptValue converted = ScriptValue_Real(0.0);
    if (JS_ConvertToUint32(&converted, &args[0]) != JS_CONVERTED) return;
    // A refusal because of attributes passes silently, but a length beyond the limit still raises
    // RangeError when the store is resized.
    JS_ArrayElements_SetLength(array, static_cast<uint32_t>(converted.real), false);
}

bool JS_ArrayStore_Resize(KVObjectBase* store, uint32_t length)
{
    const int32_t count = store->m_slotCount;
    // Comes before any cell is touched, so a failure leaves the store as it was. Shrinking passes
    // at once.
    if (!Room(store, length)) return false;
    const auto n = static_cast<int32_t>(length);
    // Going from 5 to 2 empties cells 2 to 4 here, which also lets go of their values; going from
    // 2 to 5 prepares the same cells in the next loop.
    for (int32_t i = n; i < count; ++i) JS_MakeHole(&store->m_slots[i]);
    for (int32_t i = count; i < n; ++i) JS_MakeHole(&store->m_slots[i]);
    store->m_slotCount = n;
    return true;
}

void JS_Array_GetOwnProperty(KVObjectBase* object, ScriptValue* out, const char* name)
{
    uint32_t index = 0;
    if (!JS_IndexName(name, &index)) {
        JS_DefaultGetOwnProperty(object, out, name);
        return;
    }
    // An index at or past the length, like a hole, is no property of the array.
    KVObjectBase* store = StoreOf(object);
    if (!store || index >= static_cast<uint32_t>(store->m_slotCount)) {
        ScriptValue_SetUndefined(out);
        out->kind = VALUE_UNSET;
        return;
    }
    // The keyed read takes both object and key as values, so they are wrapped in locals.
    ScriptValue self = ScriptValue_Undefined();
    self.obj = object;
    self.kind = VALUE_OBJECT;
    const ScriptValue key = ScriptValue_Real(index);
    JS_Object_GetByKey(&self, &key, out);
}

int JS_Array_Put(KVObjectBase* object, const ScriptValue* value, const char* name, bool throwOnReject)
{
    uint32_t index = 0;
    if (JS_IndexName(name, &index)) return JS_ArrayElements_Put(object, index, value, throwOnReject);
    if (std::strcmp(name, "length") == 0) {
        ScriptValue n = ScriptValue_Real(0.0);
        // A value that cannot be converted is rejected before the length is touched.
        if (JS_ConvertToUint32(&n, value) != JS_CONVERTED) return JS_DEFINE_REJECTED;
        return JS_ArrayElements_SetLength(object, static_cast<uint32_t>(n.real), throwOnReject);
    }
    return JS_Object_DefineOwnProperty(object, name, value, throwOnReject);
}

int JS_Array_DefineOwnProperty(KVObjectBase* object, const char* name, const ScriptValue* desc, bool throwOnReject)
{
    // The order of tests matters: indexes and "length" have rules of their own, and only the
    // remaining names get the default treatment.
    uint32_t index = 0;
    if (JS_IndexName(name, &index)) return JS_ArrayElements_DefineIndex(object, index, desc, throwOnReject);
    if (std::strcmp(name, "length") == 0) return JS_ArrayElements_DefineLength(object, desc, throwOnReject);
    return JS_DefaultDefineOwnProperty(object, name, desc, throwOnReject);
}

void JS_InitArrayBuiltins()
{
    ScriptValue made = ScriptValue_Undefined();
    JS_NewStandardObject(&made, nullptr, nullptr, 0, nullptr);
    KVObjectBase* prototype = made.obj;
    prototype->AddString("[[Class]]", "[[Array]]", 0);
    // Set before any array can be made, as NewArray hands this pointer to each new wrapper.
    JS_ArrayPrototype = prototype;
    JS_InstallArrayMethods(prototype);
    KVObjectBase* constructor = JS_NewNativeFunction(JS_Array_Construct, 0, false);
    // Calling Array and constructing with it run the same routine.
    constructor->AddPointer("[[Construct]]", RoutinePointer(JS_Array_Construct), 0);
    JS_AddNativeMethod(constructor, "isArray", JS_Array_IsArray, 0, 0);
    JS_SetConstructorPrototype(constructor, prototype, 0);
    prototype->AddObject("constructor", constructor, 0);
    // Needs the global object to exist already, which is why JS_InitGlobalObject runs earlier in
    // the set-up; without one the constructor stays unnamed.
    if (KVObjectBase* global = JS_GlobalObject()) global->AddObject("Array", constructor, 0);
}
