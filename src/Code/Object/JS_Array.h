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
// Internal methods: index names (decimal digits, below 2^32 - 1; "" is index
// 0) reach the element store, where an index at or past the length or a hole
// is absent; other names go to the ordinary routines. An element takes a
// descriptor as an ordinary property does (the attributes it names, the
// others kept); an accessor descriptor for an index is refused: elements
// hold data only. A store (JS_Array_Put) changes an element's value and keeps
// its attributes (a deleted one becomes enumerable, writable and
// configurable); a new element gets those of JS_ArrayStore_Set.
void JS_Array_GetOwnProperty(KVObjectBase* object, ScriptValue* out, const char* name);
int JS_Array_DefineOwnProperty(KVObjectBase* object, const char* name, const ScriptValue* desc, bool throwOnReject);
int JS_Array_Put(KVObjectBase* object, const ScriptValue* value, const char* name);
// The element store of an Array object, or null for anything else.
KVObjectBase* JS_Array_Store(KVObjectBase* array);
// Stores a copy of value at index length (as JS_ArrayStore_Set).
bool JS_Array_Append(KVObjectBase* array, const ScriptValue* value);
// The store takes a copy of value at index, enumerable, writable and
// configurable, growing by half again, the cells between the old length and
// index becoming undefined elements that are not listed. False (and
// RangeError raised) beyond the bound.
bool JS_ArrayStore_Set(KVObjectBase* store, uint32_t index, const ScriptValue* value);
// Array.prototype and the Array constructor, named "Array" on the global object.
void JS_InitArrayBuiltins();
