/*
 * Sets up Function and Boolean with their prototypes and implements the prototype methods. The
 * methods first check their receiver through CallableReceiver, BooleanPrimitive or a class test,
 * and return at once when that has raised a TypeError. apply and call both choose the this object
 * with ThisArgument and end in JS_CallFunction, differing only in where the arguments come from.
 * The two init routines store their prototype in a shared global before adding methods to it.
 */
#include "Code/Object/JS_Function.h"

#include <cstring>
#include <string>
#include <vector>

#include "Code/Code_Value.h"
#include "Code/Object/JS_Global.h"
#include "Code/Object/JS_Main.h"
#include "Code/ObjectBase.h"
#include "Code/VariableList.h"

namespace {
// Used for the methods of Function.prototype and for both constructors' prototype links; the
// Boolean methods are added with flags 0.
constexpr uint32_t kMethodFlags = VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;

template <typename F>
void* RoutinePointer(F routine)
{
    return reinterpret_cast<void*>(routine);
}

KVObjectBase* Receiver(CInstance* self) { return reinterpret_cast<KVObjectBase*>(self); }

// Leaves result as the caller set it, unlike ReturnUndefined, which releases and overwrites it.
QS_BUILTIN(Nothing) {}

QS_BUILTIN(ReturnUndefined) { ScriptValue_SetUndefined(result); }

// The this of apply and call: an object as it is, a primitive as its object,
// anything else (undefined and null included) the global object.
KVObjectBase* ThisArgument(int argc, ScriptValue* args, ScriptValue* holder)
{
    if (argc < 1) return JS_GlobalObject();
    switch (args[0].Kind()) {
    case VALUE_OBJECT: return args[0].obj;
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_BOOL:
    case VALUE_INT32:
    case VALUE_INT64:
        // The returned object is the one holder refers to, so the caller's holder has to last
        // until the function call is over. A failed conversion falls back to the global object.
        if (F_JS_ToObject(holder, &args[0]) == JS_CONVERTED && holder->Kind() == VALUE_OBJECT) return holder->obj;
        return JS_GlobalObject();
    default: return JS_GlobalObject();
    }
}

// The receiver has its own call slot; the error raised otherwise.
KVObjectBase* CallableReceiver(CInstance* self, const char* message)
{
    // A null return means the TypeError is already raised, so the caller has only to return.
    KVObjectBase* function = Receiver(self);
    if (function && JS_HasCallSlot(function)) return function;
    JS_RaiseTypeError(message);
    return nullptr;
}

// The receiver as a Boolean object's primitive: null (TypeError raised) for
// anything else; present says whether it has a primitive value.
const ScriptValue* BooleanPrimitive(CInstance* self, const char* message, bool* isBoolean)
{
    KVObjectBase* object = Receiver(self);
    *isBoolean = object && JS_HasClass(object, "Boolean");
    if (!*isBoolean) {
        JS_RaiseTypeError(message);
        return nullptr;
    }
    // Null here means a Boolean object without a primitive, and no error is raised. Callers tell
    // this from a wrong receiver by isBoolean, not by the pointer.
    const CVariableListNode* node = object->m_properties->Find("[[PrimitiveValue]]");
    return node ? &node->value : nullptr;
}
}  // namespace

QS_BUILTIN(JS_Function_toString)
{
    if (!Receiver(self) || !JS_HasClass(Receiver(self), "Function")) {
        JS_RaiseTypeError("NoMessage");
        return;
    }
    ScriptValue_SetUndefined(result);
    ScriptValue_InitString(result, "function () {}");
}

QS_BUILTIN(JS_Function_apply)
{
    KVObjectBase* function = CallableReceiver(self, "Using Function.prototype.apply on a non-callable object");
    if (!function) return;
    // A missing second argument counts as undefined, which like null and unset means a call
    // without arguments. Any other non-object is refused before the function runs.
    const uint32_t kind = argc > 1 ? args[1].Kind() : VALUE_UNDEFINED;
    if (kind != VALUE_UNDEFINED && kind != VALUE_NULL && kind != VALUE_UNSET && kind != VALUE_OBJECT) {
        JS_RaiseTypeError("Second argument to Function.prototype.apply is not an object");
        return;
    }
    std::vector<ScriptValue> list;
    if (kind == VALUE_OBJECT) {
        KVObjectBase* array = args[1].obj;
        ScriptValue length = ScriptValue_Undefined();
        JS_Object_Get(array, &length, "length");
        // An array-like object without a length passes no arguments.
        const double n = length.Kind() == VALUE_UNSET ? 0 : JS_ConvertToInteger(&length);
        ScriptValue_SetUndefined(&length);
        // Tested before the cast and the resize, so a huge or infinite length neither overflows
        // uint32_t nor allocates a huge list.
        if (n > JS_APPLY_MAX_ARGUMENTS) {
            JS_RaiseRangeError("Too many arguments in function call");
            return;
        }
        // The n > 0 test turns a negative length into 0, which a direct cast to unsigned could not
        // do. A length of 2 reads the properties "0" and "1".
        const auto count = n > 0 ? static_cast<uint32_t>(n) : 0u;
        list.resize(count);
        for (uint32_t i = 0; i < count; ++i) {
            list[i] = ScriptValue_Undefined();
            JS_Object_Get(array, &list[i], std::to_string(i).c_str());
        }
    }
    ScriptValue holder = ScriptValue_Undefined();
    KVObjectBase* thisObject = ThisArgument(argc, args, &holder);
    JS_CallFunction(thisObject, result, function, static_cast<int>(list.size()), list.data());
    // The list holds plain values that the vector does not release, so each one is released by
    // hand after the call; unset entries are passed over.
    for (ScriptValue& v : list)
        if (v.Kind() != VALUE_UNSET) ScriptValue_SetUndefined(&v);
}

QS_BUILTIN(JS_Function_call)
{
    KVObjectBase* function = CallableReceiver(self, "Using Function.prototype.call on a non-callable object");
    if (!function) return;
    ScriptValue holder = ScriptValue_Undefined();
    KVObjectBase* thisObject = ThisArgument(argc, args, &holder);
    // The first argument is the this object and is not passed on: with argc 3 the function gets 2
    // arguments, starting at args[1]. With argc 0 or 1 it gets none.
    JS_CallFunction(thisObject, result, function, argc > 1 ? argc - 1 : 0, argc > 1 ? args + 1 : nullptr);
}

QS_BUILTIN(JS_Boolean_toString)
{
    bool isBoolean = false;
    const ScriptValue* primitive = BooleanPrimitive(self, "Boolean.toString : object is not a Boolean", &isBoolean);
    // Tests isBoolean rather than the pointer, because a Boolean object without a primitive still
    // has a text, "unknown-bool".
    if (!isBoolean) return;
    ScriptValue_SetUndefined(result);
    // This compares numbers, so -0 gives "false", while valueOf tests the bits.
    ScriptValue_InitString(result, !primitive ? "unknown-bool" : primitive->real != 0.0 ? "true" : "false");
}

QS_BUILTIN(JS_Boolean_valueOf)
{
    bool isBoolean = false;
    const ScriptValue* primitive = BooleanPrimitive(self, "Boolean.valueOf : object is not a Boolean", &isBoolean);
    // Covers both null cases: a wrong receiver, with its error raised, and a Boolean object
    // without a primitive, which leaves result as it was.
    if (!primitive) return;
    // The old value must be released first, since real and kind are then written directly over it.
    ScriptValue_SetUndefined(result);
    result->real = primitive->i64 != 0 ? 1.0 : 0.0;   // any bit set, -0 included
    result->kind = VALUE_BOOL;
}

void JS_InitFunction()
{
    ScriptValue made = ScriptValue_Undefined();
    JS_NewStandardObject(&made, nullptr, nullptr, 0, nullptr);
    KVObjectBase* prototype = made.obj;
    prototype->AddString("[[Class]]", "[[Function]]", 0);
    // Gives the prototype a call slot of its own, so it can be called like a function and returns
    // undefined.
    prototype->AddPointer("[[Call_Cpp]]", RoutinePointer(ReturnUndefined), 0);
    prototype->AddReal("length", 0, 0);
    // Stored before the first native function is made below, so the calls that make them already
    // find it set.
    JS_FunctionPrototype = prototype;
    JS_AddNativeMethod(prototype, "toString", JS_Function_toString, 0, kMethodFlags);
    JS_AddNativeMethod(prototype, "apply", JS_Function_apply, 1, kMethodFlags);
    JS_AddNativeMethod(prototype, "call", JS_Function_call, 1, kMethodFlags);
    JS_AddNativeMethod(prototype, "bind", JS_Unimplemented, 0, kMethodFlags);
    KVObjectBase* constructor = JS_NewNativeFunction(Nothing, 0, false);
    constructor->AddPointer("[[Construct]]", RoutinePointer(Nothing), 0);
    JS_SetConstructorPrototype(constructor, prototype, kMethodFlags);
    prototype->AddObject("constructor", constructor, 0);
    if (KVObjectBase* global = JS_GlobalObject()) global->AddObject("Function", constructor, 0);
}

void JS_InitBoolean()
{
    ScriptValue made = ScriptValue_Undefined();
    JS_NewStandardObject(&made, nullptr, nullptr, 0, nullptr);
    KVObjectBase* prototype = made.obj;
    prototype->AddString("[[Class]]", "Boolean", 0);
    // The prototype is itself a Boolean object with primitive 0, so toString on it gives "false".
    prototype->AddReal("[[PrimitiveValue]]", 0, 0);
    JS_BooleanPrototype = prototype;
    JS_AddNativeMethod(prototype, "toString", JS_Boolean_toString, 0, 0);
    JS_AddNativeMethod(prototype, "valueOf", JS_Boolean_valueOf, 0, 0);
    // Calling and constructing use different routines here, unlike the error constructors, which
    // share one for both.
    KVObjectBase* constructor = JS_NewNativeFunction(JS_Boolean_Call, 0, false);
    constructor->AddPointer("[[Construct]]", RoutinePointer(JS_Boolean_Construct), 0);
    JS_SetConstructorPrototype(constructor, prototype, kMethodFlags);
    prototype->AddObject("constructor", constructor, 0);
    // Without a global object the constructor is reachable only through the prototype's
    // "constructor" property.
    if (KVObjectBase* global = JS_GlobalObject()) global->AddObject("Boolean", constructor, 0);
}
