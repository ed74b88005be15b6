/*
 * Built-ins that stand behind parts of the script language: typeof, this, other, null, the
 * literals and the for-in loop. The functions for array and object literals fill a local value and
 * move it into result only when it is complete. The for-in functions belong together:
 * JS_ForInIterator allocates a walk and puts it in result, JS_ForInIteratorGetNext is called with
 * that value until it gives undefined, and JS_ForInIteratorDelete must end it, since the iterator
 * is a plain heap object.
 */
#include "Code/Object/JS_Support.h"

#include <string>

#include "Base/ErrorReport.h"
#include "Code/Code_Value.h"
#include "Code/Code_Variable.h"
#include "Code/Object/JS_Array.h"
#include "Code/Object/JS_Main.h"
#include "Code/Object/JS_PropertyIterator.h"
#include "Code/ObjectBase.h"
#include "Code/VariableList.h"

namespace {
constexpr uint32_t kLiteralFlags = VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;
constexpr char kStackInbalance[] =
    "For-in loop stack inbalance - expecting the iterator to be on top of the stack at this point";

// A null object gives undefined, so JS_This and JS_Other need no test of their own.
void SetObject(ScriptValue* result, KVObjectBase* object)
{
    ScriptValue_SetUndefined(result);
    if (!object) return;
    result->obj = object;
    result->kind = VALUE_OBJECT;
}

// A copy of value without the owned-pointer flag, attributes set to flags.
void CopyWithFlags(ScriptValue* cell, const ScriptValue* value, uint32_t flags)
{
    cell->Assign(*value);
    cell->flags = flags;
}

// The iterator a for-in built-in was given; null (the fatal error reported) for anything else.
PropertyIterator* IteratorArgument(int argc, ScriptValue* args)
{
    if (argc < 1 || args[0].Kind() != VALUE_ITERATOR) {
        FatalRuntimeError("%s", kStackInbalance);
        return nullptr;
    }
    return static_cast<PropertyIterator*>(args[0].ptr);
}
}  // namespace

QS_BUILTIN(JS_TestError)
{
    const char* text = argc > 0 && args[0].Kind() == VALUE_STRING ? ScriptValue_StringText(&args[0]) : nullptr;
    // The text goes through "%s" so that percent signs in it are not read as formats.
    FatalRuntimeError("%s", text ? text : "");
}

QS_BUILTIN(JS_TypeOf)
{
    const uint32_t kind = argc > 0 ? args[0].Kind() : VALUE_UNDEFINED;
    const char* name = "[[unknown]]";
    switch (kind) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64: name = "number"; break;
    case VALUE_STRING: name = "string"; break;
    case VALUE_UNDEFINED:
    case VALUE_UNSET: name = "undefined"; break;
    // An object kind proves that args[0] exists, since a missing argument was read as undefined
    // above.
    case VALUE_OBJECT: name = args[0].obj && JS_HasCallSlot(args[0].obj) ? "function" : "object"; break;
    case VALUE_NULL: name = "object"; break;
    case VALUE_BOOL: name = "boolean"; break;
    default: break;
    }
    ScriptValue_SetUndefined(result);
    ScriptValue_InitString(result, name);
}

QS_BUILTIN(JS_DeleteValue)
{
    if (argc > 0) ScriptValue_SetUndefined(&args[0]);
    ScriptValue_SetUndefined(result);
}

QS_BUILTIN(JS_This)
{
    SetObject(result, reinterpret_cast<KVObjectBase*>(self));
}

QS_BUILTIN(JS_Other)
{
    SetObject(result, reinterpret_cast<KVObjectBase*>(other));
}

QS_BUILTIN(JS_Null)
{
    ScriptValue_SetUndefined(result);
    result->kind = VALUE_NULL;
}

QS_BUILTIN(JS_GlobalScope)
{
    SetObject(result, Variable_GlobalObject());
}

QS_BUILTIN(JS_NewQSCArray)
{
    ScriptValue_SetUndefined(result);
    RefArray* array = RefArray_New(result);
    if (!array) return;
    // result holds the array before it grows, so a failed step below returns with the array owned
    // rather than lost.
    result->arr = array;
    result->kind = VALUE_ARRAY;
    if (!RefArray_EnsureRow(array, 0, "JS_Support")) return;
    // Columns count from 0, so three values need column 2.
    if (argc > 0 && !RefArray_EnsureColumn(array, 0, argc - 1, "JS_Support")) return;
    for (int i = 0; i < argc; ++i) array->rows[0].elements[i].Assign(args[i]);
}

QS_BUILTIN(JS_NewArrayLiteral)
{
    if (argc < 0) argc = 0;
    ScriptValue made = ScriptValue_Undefined();
    JS_NewArrayObject(&made, nullptr, nullptr, argc, nullptr);
    KVObjectBase* store = made.Kind() == VALUE_OBJECT ? JS_Array_Store(made.obj) : nullptr;
    if (!store) return;   // RangeError raised
    for (int i = 0; i < argc; ++i) CopyWithFlags(store->SlotAt(i), &args[i], kLiteralFlags);
    ScriptValue_SetUndefined(result);
    *result = made;
}

QS_BUILTIN(JS_NewObjectLiteral)
{
    ScriptValue made = ScriptValue_Undefined();
    JS_NewStandardObject(&made, nullptr, nullptr, 0, nullptr);
    KVObjectBase* object = made.obj;
    const ScriptValue undefined = ScriptValue_Undefined();
    for (int i = 0; i < argc; i += 2) {
        // Arguments come as name and value pairs; a last name without a value gets undefined.
        const ScriptValue* value = i + 1 < argc ? &args[i + 1] : &undefined;
        ScriptValue name = ScriptValue_Undefined();
        JS_ConvertToString(&name, &args[i]);
        const char* text = ScriptValue_StringText(&name);
        // The slot is looked up by the name as written, before the key form replaces it: text
        // points into name, which is released below.
        const int32_t slot = Variable_FindInstance(text ? text : "");
        std::string room;
        if (const char* key = JS_PropertyKey(text, &room); key != text) {
            ScriptValue_SetUndefined(&name);
            ScriptValue_InitString(&name, key);
        }
        if (slot >= 0 && slot < object->m_slotCount) {
            CopyWithFlags(object->SlotAt(slot), value, kLiteralFlags);
        } else if (CVariableListNode* node = object->m_properties->FindKey(&name)) {
            // A name given twice is one property holding the later value.
            CopyWithFlags(&node->value, value, kLiteralFlags);
        } else if ((node = CVariableList::NewKeyNode(&name))) {
            CopyWithFlags(&node->value, value, kLiteralFlags);
            // Insert does no look-up of its own, so the name stays unique only because FindKey
            // found none.
            object->m_properties->Insert(node);
        }
        ScriptValue_SetUndefined(&name);
    }
    ScriptValue_SetUndefined(result);
    *result = made;
}

QS_BUILTIN(JS_NewAccessorLiteral)
{
    // The setter comes first in args but second in JS_NewAccessorPair; anything but an object
    // counts as absent.
    KVObjectBase* getter = argc > 1 && args[1].Kind() == VALUE_OBJECT ? args[1].obj : nullptr;
    KVObjectBase* setter = argc > 0 && args[0].Kind() == VALUE_OBJECT ? args[0].obj : nullptr;
    KVObjectBase* pair = JS_NewAccessorPair(getter, setter);
    SetObject(result, pair);
}

QS_BUILTIN(JS_ForInIterator)
{
    ScriptValue_SetUndefined(result);
    // Undefined and null are walked as nothing: result stays undefined. JS_ForInIteratorDelete
    // accepts that value, but JS_ForInIteratorGetNext reports it as a fatal error, so the caller
    // has to test it before the first step.
    if (argc < 1 || args[0].Kind() == VALUE_UNDEFINED || args[0].Kind() == VALUE_NULL) return;
    ScriptValue object = ScriptValue_Undefined();
    const int status = F_JS_ToObject(&object, &args[0]);
    if (status != JS_CONVERTED || object.Kind() != VALUE_OBJECT) {
        if (status == JS_FAILED) JS_RaiseTypeError("Cannot convert argument of for-in loop to an object");
        ScriptValue_SetUndefined(&object);
        return;
    }
    result->ptr = new PropertyIterator(object.obj, VALUE_FLAG_ENUMERABLE, true, PropertyIterator::SNAPSHOT);
    result->kind = VALUE_ITERATOR;
}

QS_BUILTIN(JS_ForInIteratorGetNext)
{
    PropertyIterator* iterator = IteratorArgument(argc, args);
    ScriptValue_SetUndefined(result);
    std::string name;
    // An empty name is still a string, so it is not mistaken for the undefined that ends the walk.
    if (iterator && iterator->Next(&name)) ScriptValue_InitString(result, JS_PropertyName(name.c_str()));
}

QS_BUILTIN(JS_ForInIteratorDelete)
{
    if (argc > 0 && args[0].Kind() == VALUE_UNDEFINED) return;
    if (PropertyIterator* iterator = IteratorArgument(argc, args)) {
        delete iterator;
        // Clearing the cell makes a second delete of it return at the first test instead of
        // freeing the iterator twice.
        args[0].ptr = nullptr;
        args[0].kind = VALUE_UNDEFINED;
    }
}
