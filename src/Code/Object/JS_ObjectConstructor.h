#pragma once
// The built-in Object: Object.prototype with its methods and the ordinary
// internal methods, the Object constructor (called and constructed) and its
// functions (create, defineProperty, keys, freeze, ...), with the
// conversions between property descriptors and descriptor objects.
//
// A descriptor is one value whose flags carry the attributes: a data value,
// an accessor pair (getter in slot 0, setter in slot 1), or undefined when
// it gives neither; its flags also mark the fields the descriptor object
// left out (JS_DESC_KEEPS_*), which an existing property keeps.
#include "Code/Code_Function.h"

struct ScriptValue;
class KVObjectBase;
class CInstance;

// Makes Object.prototype (then the prototype of plain objects and of
// Function.prototype) and the Object constructor, named "Object" on the global object.
void JS_InitObjectBuiltins();

// out becomes the descriptor that the object D describes: JS_CONVERTED, or
// JS_FAILED when D is no object or mixes a value with get or set, or gives a
// get or set that is neither callable nor undefined.
int JS_ToPropertyDescriptor(ScriptValue* out, const ScriptValue* object);
// out (released first) becomes a new descriptor object for desc; undefined
// when desc is unset (no property), not when it holds undefined.
void JS_FromPropertyDescriptor(ScriptValue* out, const ScriptValue* desc);

QS_BUILTIN(JS_Object_Call);
QS_BUILTIN(JS_Object_Construct);

QS_BUILTIN(JS_ObjectProto_toString);
QS_BUILTIN(JS_ObjectProto_toLocaleString);
QS_BUILTIN(JS_ObjectProto_valueOf);
QS_BUILTIN(JS_ObjectProto_hasOwnProperty);
QS_BUILTIN(JS_ObjectProto_isPrototypeOf);
QS_BUILTIN(JS_ObjectProto_propertyIsEnumerable);

QS_BUILTIN(JS_Object_getPrototypeOf);
QS_BUILTIN(JS_Object_getOwnPropertyDescriptor);
QS_BUILTIN(JS_Object_getOwnPropertyNames);
QS_BUILTIN(JS_Object_create);
QS_BUILTIN(JS_Object_defineProperty);
QS_BUILTIN(JS_Object_defineProperties);
QS_BUILTIN(JS_Object_seal);
QS_BUILTIN(JS_Object_freeze);
QS_BUILTIN(JS_Object_preventExtensions);
QS_BUILTIN(JS_Object_isSealed);
QS_BUILTIN(JS_Object_isFrozen);
QS_BUILTIN(JS_Object_isExtensible);
QS_BUILTIN(JS_Object_keys);
