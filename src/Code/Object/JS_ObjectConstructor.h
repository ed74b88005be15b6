#pragma once
// The built-in Object: Object.prototype with its methods and the ordinary
// internal methods, the Object constructor (called and constructed) and its
// functions (create, defineProperty, keys, freeze, ...), with the
// conversions between property descriptors and descriptor objects.
//
// A descriptor is one value whose flags carry the attributes: a data value,
// an accessor pair (getter in slot 0, setter in slot 1), or undefined when
// it gives neither.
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
// out (released first) becomes a new descriptor object for desc (undefined for none).
void JS_FromPropertyDescriptor(ScriptValue* out, const ScriptValue* desc);

void JS_Object_Call(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void JS_Object_Construct(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);

void JS_ObjectProto_toString(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void JS_ObjectProto_toLocaleString(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void JS_ObjectProto_valueOf(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void JS_ObjectProto_hasOwnProperty(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void JS_ObjectProto_isPrototypeOf(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void JS_ObjectProto_propertyIsEnumerable(ScriptValue* result, CInstance* self, CInstance* other, int argc,
                                         ScriptValue* args);

void JS_Object_getPrototypeOf(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void JS_Object_getOwnPropertyDescriptor(ScriptValue* result, CInstance* self, CInstance* other, int argc,
                                        ScriptValue* args);
void JS_Object_getOwnPropertyNames(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void JS_Object_create(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void JS_Object_defineProperty(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void JS_Object_defineProperties(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void JS_Object_seal(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void JS_Object_freeze(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void JS_Object_preventExtensions(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void JS_Object_isSealed(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void JS_Object_isFrozen(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void JS_Object_isExtensible(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void JS_Object_keys(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
