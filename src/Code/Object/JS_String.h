#pragma once
// String objects of the object model: a text with its UTF-16 copy, one
// placeholder property per code unit (the characters themselves come from
// the object's [[GetOwnProperty]]), "length" in code units; the String
// constructor with fromCharCode and String.prototype's methods. Positions
// and lengths count UTF-16 code units; split and replace work on bytes.
//
// replace builds its result in full: a result of concat or replace longer
// than 256 MB raises RangeError "Invalid string length" and leaves the result
// undefined.
#include "Code/Code_Function.h"

struct ScriptValue;
class KVObjectBase;
class CInstance;

// String.prototype, null until JS_InitString ran.
extern KVObjectBase* JS_StringPrototype;

// Makes String.prototype and the String constructor, named "String" on the global object.
void JS_InitString();

void JS_String_GetOwnProperty(KVObjectBase* object, ScriptValue* out, const char* name);

void JS_String_toString(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void JS_String_charAt(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void JS_String_charCodeAt(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void JS_String_concat(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void JS_String_indexOf(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void JS_String_lastIndexOf(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void JS_String_localeCompare(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void JS_String_replace(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void JS_String_slice(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void JS_String_split(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void JS_String_substring(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void JS_String_toLowerCase(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void JS_String_toUpperCase(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void JS_String_trim(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
void JS_String_fromCharCode(ScriptValue* result, CInstance* self, CInstance* other, int argc, ScriptValue* args);
