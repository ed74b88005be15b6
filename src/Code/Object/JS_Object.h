#pragma once
// The script object model's objects: a KVObjectBase whose internal state
// ("[[Prototype]]", "[[Class]]", "[[Extensible]]", call slots, internal
// methods) lives in ordinary named properties with attribute flags 0, and the
// internal methods every part of the object model goes through. An internal
// method is a routine pointer found on the object or along its prototype
// chain and applied to the object the operation started on.
//
// An accessor property's value is an object reference to an accessor pair
// (object kind 2): slot 0 the getter, slot 1 the setter function object, each
// of kind accessor (unset when not given). [[GetOwnProperty]] and
// [[GetProperty]] give the pair itself; [[Get]] calls its getter, [[Put]] its
// setter.
#include <cstdint>
#include <string>

#include "Code/Code_Function.h"
#include "Code/Code_Variable.h"

struct ScriptValue;
class KVObjectBase;

// Property keys. The routines below take stored keys: an internal name
// ("[[...]]") is the engine's own, any other key stands for a name from data.
// A name that comes from data (game code, JSON text, the by-name built-ins)
// never reaches an internal property: one beginning with "[[", or with the
// escape mark itself so that the mapping stays one-to-one, is stored behind
// the escape mark, and every list of names gives it back without the mark.
constexpr char JS_KEY_ESCAPE = '\x01';
// The stored key of a data name: the name itself, or its escaped form held in *room.
const char* JS_PropertyKey(const char* name, std::string* room);
// The data name of a stored key (not an internal one).
const char* JS_PropertyName(const char* key);
// Whether a stored key names an internal property.
bool JS_IsInternalKey(const char* key);

// Whether a name is an array index's own text: "0", or digits without a
// leading zero, below 2^32 - 1. Any other name, digits or not ("01", "",
// "4294967295"), is an ordinary property name, never an element's.
bool JS_IndexName(const char* name, uint32_t* index);

// Routines stored in the internal-method properties.
using JSGetOwnPropertyFn = void (*)(KVObjectBase* object, ScriptValue* out, const char* name);
// Returns JS_DEFINE_DONE, JS_DEFINE_REJECTED or (with throwOnReject) JS_DEFINE_THROW.
using JSDefineOwnPropertyFn = int (*)(KVObjectBase* object, const char* name, const ScriptValue* desc,
                                      bool throwOnReject);
// out becomes a bool: whether the property is gone.
using JSDeleteFn = void (*)(KVObjectBase* object, ScriptValue* out, const char* name, bool strict);
// 0 not an instance, 1 an instance, 2 the function's prototype slot holds no object.
using JSHasInstanceFn = int (*)(KVObjectBase* function, const ScriptValue* value);

// A descriptor's flags besides the attributes: the fields it leaves out,
// which an existing property keeps (a new one gets the attributes left out
// off and the accessor functions left out unset). An attribute left out is
// marked by its own bit shifted by JS_DESC_KEEPS_SHIFT. Descriptors made
// inside the runner name every field; no stored property carries these bits.
constexpr uint32_t JS_DESC_KEEPS_SHIFT = 4;
constexpr uint32_t JS_DESC_KEEPS_VALUE = 1u << 7;
constexpr uint32_t JS_DESC_KEEPS_GETTER = 1u << 8;
constexpr uint32_t JS_DESC_KEEPS_SETTER = 1u << 9;

// An element store (an Array's or an Arguments object's slot 1) has one
// form of absence: an unset cell is a hole, whether it was never written, a
// delete emptied it, a longer length or a store past the end passed over it,
// a method moved a hole there, or a call left out a declared parameter.
// Every reader takes it for no property: `in`, hasOwnProperty, the listings,
// the text forms and the array methods alike; a read by key gives undefined.
// The cell releases its value and becomes unset: a hole in an element
// store, the answer "absent" of the property reads.
void JS_MakeHole(ScriptValue* cell);

// Results of [[DefineOwnProperty]] and [[Put]].
enum : int {
    JS_DEFINE_REJECTED = 0,
    JS_DEFINE_DONE = 1,
    JS_DEFINE_THROW = 2,   // rejected; the caller throws
};

// Object.prototype and Function.prototype, made by the object model's set-up;
// null until then (new objects then start a chain of their own).
extern KVObjectBase* JS_ObjectPrototype;
extern KVObjectBase* JS_FunctionPrototype;

// result (released first) becomes a new plain object: prototype Object.prototype,
// class "Object", extensible, the default internal methods. The other
// arguments are ignored: this is also the [[Construct]] of native functions.
QS_BUILTIN(JS_NewStandardObject);
// A function object for a native routine ("length" = length); constructible
// ones construct plain objects.
KVObjectBase* JS_NewNativeFunction(BuiltinRoutine routine, int32_t length, bool constructible);
// A function object for a built-in variable's getter or setter.
KVObjectBase* JS_NewBuiltinAccessorFunction(void* accessor, int32_t length);
// Accessor pairs: for a built-in variable's getter and setter, and for native
// routines; either may be null.
KVObjectBase* JS_MakeAccessorObject(BuiltinGetter getter, BuiltinSetter setter);
KVObjectBase* JS_MakeNativeAccessorObject(BuiltinRoutine getter, BuiltinRoutine setter);
// An accessor pair of two function objects; either may be null (its slot stays unset).
KVObjectBase* JS_NewAccessorPair(KVObjectBase* getter, KVObjectBase* setter);

// Internal methods. Names are UTF-8; an absent property reads as unset, and
// one that holds undefined is present like any other.
void JS_Object_GetOwnProperty(KVObjectBase* object, ScriptValue* out, const char* name);
// The property, own or inherited; returns its kind (unset when absent).
int JS_Object_GetProperty(KVObjectBase* object, ScriptValue* out, const char* name);
// The property's value, getters called; unset when absent.
void JS_Object_Get(KVObjectBase* object, ScriptValue* out, const char* name);
bool JS_Object_CanPut(KVObjectBase* object, const char* name);
// Stores a copy of value (setters called); a refused write raises TypeError
// "NoMessage" when throwOnFailure is set. JS_DEFINE_DONE or JS_DEFINE_REJECTED.
int JS_Object_Put(KVObjectBase* object, const ScriptValue* value, const char* name, bool throwOnFailure);
int JS_Object_DefineOwnProperty(KVObjectBase* object, const char* name, const ScriptValue* desc, bool throwOnReject);
// The object's [[Delete]]: whether the property is gone.
bool JS_Object_Delete(KVObjectBase* object, const char* name, bool strict = false);

// The ordinary object's internal methods.
void JS_DefaultGetOwnProperty(KVObjectBase* object, ScriptValue* out, const char* name);
int JS_DefaultDefineOwnProperty(KVObjectBase* object, const char* name, const ScriptValue* desc, bool throwOnReject);
void JS_DefaultDelete(KVObjectBase* object, ScriptValue* out, const char* name, bool strict);

// Where a [[DefineOwnProperty]] writes the property it settles on: its value
// with attributes, or new attributes on the value it holds. The ordinary
// object writes named properties and variable slots; an Array its elements.
struct JSPropertyWriter {
    void (*store)(KVObjectBase* object, const char* name, const ScriptValue* value, uint32_t attributes);
    void (*setAttributes)(KVObjectBase* object, const char* name, uint32_t attributes);
};
// The ordinary [[DefineOwnProperty]] over the property [[GetOwnProperty]]
// gives, writing through writer.
int JS_DefineOwnPropertyThrough(KVObjectBase* object, const char* name, const ScriptValue* desc, bool throwOnReject,
                                const JSPropertyWriter& writer);

// Keyed access of the interpreter: an array object's element by number, else
// the property keyed by the value itself. False when object is not an object
// (or, for the get, when an ordinary object has no such key).
bool JS_Object_GetByKey(const ScriptValue* object, const ScriptValue* key, ScriptValue* out);
bool JS_Object_PutByKey(const ScriptValue* object, const ScriptValue* key, const ScriptValue* value);

bool JS_SameValue(const ScriptValue* x, const ScriptValue* y);
// An object reference to an accessor pair.
bool JS_IsAccessorValue(const ScriptValue* value);
// The function object in side 0 (getter) or 1 (setter) of an accessor pair
// value, or null.
KVObjectBase* JS_AccessorFunction(const ScriptValue* accessor, int32_t side);
// A present property (undefined included) that is no accessor pair.
bool JS_IsDataValue(const ScriptValue* value);
bool JS_IsCallable(const ScriptValue* value);
// The object's own "[[Call_Script]]" or "[[Call_Cpp]]".
bool JS_HasCallSlot(KVObjectBase* object);
// Whether the object's own "[[Class]]" is that text.
bool JS_HasClass(KVObjectBase* object, const char* className);
// The object's "[[Prototype]]" (own), null at the chain's end.
KVObjectBase* JS_PrototypeOf(KVObjectBase* object);

// Set-up helpers of the built-in objects: a native function object under
// name (flags as given); a function's slot 0, the prototype of what it constructs.
KVObjectBase* JS_AddNativeMethod(KVObjectBase* object, const char* name, BuiltinRoutine routine, int32_t length,
                                 uint32_t flags);
void JS_SetConstructorPrototype(KVObjectBase* function, KVObjectBase* prototype, uint32_t flags);
