#pragma once
// The JSON object of the object model: parse makes objects of JSON text,
// stringify writes an object's own enumerable properties as JSON text (the
// values as json_encode writes them, so nested objects as null).
//
// parse takes any JSON value at the top: an object becomes a plain object,
// an array an Array object, a scalar its value (true and false as 1 and 0),
// null null; a member or element holding an array gets an Array object the
// same way. stringify without an argument gives undefined; of a value that
// is no object, that value's JSON text.
#include "Code/Code_Function.h"

struct ScriptValue;
class CInstance;

// Makes JSON and names it "JSON" on the global object.
void JS_InitJSON();

QS_BUILTIN(JS_JSON_parse);
QS_BUILTIN(JS_JSON_stringify);
