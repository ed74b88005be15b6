#pragma once
// Array objects of the object model: elements live in an element store (the
// array's slot 1, an object whose slots are the elements: its slot count the
// length, cells never written holes), "length" is an accessor, and the
// constructor with Array.isArray. Array.prototype's methods are in
// JS_ArrayMethods.h.
//
// The store is dense and bounded: a length or index at or above
// JS_ARRAY_MAX_ELEMENTS, or a store that cannot be allocated, raises
// RangeError "Array length too large" instead of taking the memory at once.
#include <cstdint>

#include "Code/Code_Function.h"

struct ScriptValue;
class KVObjectBase;
class CInstance;

constexpr uint32_t JS_ARRAY_MAX_ELEMENTS = 1u << 26;

// Array.prototype, null until JS_InitArrayBuiltins ran.
extern KVObjectBase* JS_ArrayPrototype;

// result (released first) becomes a new Array of argc holes.
QS_BUILTIN(JS_NewArrayObject);
QS_BUILTIN(JS_Array_Construct);
QS_BUILTIN(JS_Array_IsArray);
// The "length" accessor's routines.
QS_BUILTIN(JS_Array_GetLength);
QS_BUILTIN(JS_Array_SetLength);
// Internal methods: an index's own text (JS_IndexName) reaches the element
// store, where an index at or past the length or a hole is absent; any
// other name is an ordinary property. Every change they make to the
// elements or the length goes through the element gate (JS_ArrayElements.h).
void JS_Array_GetOwnProperty(KVObjectBase* object, ScriptValue* out, const char* name);
int JS_Array_DefineOwnProperty(KVObjectBase* object, const char* name, const ScriptValue* desc, bool throwOnReject);
// [[Put]] of an index or "length".
int JS_Array_Put(KVObjectBase* object, const ScriptValue* value, const char* name, bool throwOnReject);
// The element store of an Array object, or null for anything else.
KVObjectBase* JS_Array_Store(KVObjectBase* array);
// Stores a copy of value at index length of an array a built-in is making
// (as JS_ArrayStore_Set).
bool JS_Array_Append(KVObjectBase* array, const ScriptValue* value);
// Filling an array a built-in is making (no game code has seen it yet), and
// the element gate's own tool: the store takes a copy of value at index,
// enumerable, writable and configurable, growing by half again, the cells
// between the old length and index becoming holes. False (and RangeError
// raised) beyond the bound.
bool JS_ArrayStore_Set(KVObjectBase* store, uint32_t index, const ScriptValue* value);
// The store's count becomes length (cells past it unset, cells it grows
// over holes); false (RangeError raised) beyond the bound. The element
// gate's own tool.
bool JS_ArrayStore_Resize(KVObjectBase* store, uint32_t length);
// Array.prototype and the Array constructor, named "Array" on the global object.
void JS_InitArrayBuiltins();
