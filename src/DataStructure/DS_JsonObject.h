#pragma once
// The JSON object of the object model: parse makes objects of JSON text,
// stringify writes an object's own enumerable properties as JSON text,
// following the objects and arrays they hold, so that parse gives the same
// record back.
//
// parse takes any JSON value at the top: an object becomes a plain object,
// an array an Array object, a scalar its value (true and false as 1 and 0),
// null null; a member or element holding an array gets an Array object the
// same way. stringify without an argument gives undefined; of a value that
// is no object, that value's JSON text. An Array is written as a JSON array
// (holes as null); functions and instances as null. A record that holds
// itself raises TypeError, one nested deeper than JSON_MAX_DEPTH RangeError,
// and parse of a text nested deeper SyntaxError.
#include "Code/Code_Function.h"

struct ScriptValue;
class CInstance;

// Makes JSON and names it "JSON" on the global object.
void JS_InitJSON();

QS_BUILTIN(JS_JSON_parse);
QS_BUILTIN(JS_JSON_stringify);
