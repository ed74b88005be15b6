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

QS_BUILTIN(JS_String_toString);
QS_BUILTIN(JS_String_charAt);
QS_BUILTIN(JS_String_charCodeAt);
QS_BUILTIN(JS_String_concat);
QS_BUILTIN(JS_String_indexOf);
QS_BUILTIN(JS_String_lastIndexOf);
QS_BUILTIN(JS_String_localeCompare);
QS_BUILTIN(JS_String_replace);
QS_BUILTIN(JS_String_slice);
QS_BUILTIN(JS_String_split);
QS_BUILTIN(JS_String_substring);
QS_BUILTIN(JS_String_toLowerCase);
QS_BUILTIN(JS_String_toUpperCase);
QS_BUILTIN(JS_String_trim);
QS_BUILTIN(JS_String_fromCharCode);
