/*
 * Provides the script-visible Object constructor, its functions and the methods of
 * Object.prototype as native routines that read args and write their answer to result. Property
 * attributes travel in the flags of a ScriptValue: JS_ToPropertyDescriptor turns a descriptor
 * object into such a value for JS_Object_DefineOwnProperty, and JS_FromPropertyDescriptor goes the
 * other way. Listing, sealing, freezing and defineProperties first collect an object's own names
 * through PropertyIterator and then work on each name. JS_InitObjectBuiltins builds the prototype
 * first, since the constructor and Function.prototype are linked to it.
 */
#include "Code/Object/JS_ObjectConstructor.h"

#include <string>
#include <utility>
#include <vector>

#include "Base/Console.h"
#include "Base/ErrorReport.h"
#include "Code/Code_Value.h"
#include "Code/Object/JS_Array.h"
#include "Code/Object/JS_Global.h"
#include "Code/Object/JS_Main.h"
#include "Code/Object/JS_Object.h"
#include "Code/Object/JS_PropertyIterator.h"
#include "Code/ObjectBase.h"
#include "Code/VariableList.h"

namespace {
// Without the enumerable flag, built-in methods stay out of JS_Object_keys, yet scripts may
// replace or delete them.
constexpr uint32_t kMethodFlags = VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;
// The attributes of ordinary data: elements of a names array and fields of a descriptor object.
constexpr uint32_t kAllFlags = VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;
// A prototype chain longer than this is a cycle made by game code.
constexpr int kChainLimit = 10000;

template <typename F>
void* RoutinePointer(F routine)
{
    return reinterpret_cast<void*>(routine);
}

// A plain reinterpretation with no check: a null self stays null, so routines that look inside the
// receiver test for it themselves.
KVObjectBase* Receiver(CInstance* self) { return reinterpret_cast<KVObjectBase*>(self); }

// Truth is kept as 1.0 or 0.0 in real, and the kind marks it as a boolean rather than a number.
void SetBool(ScriptValue* out, bool truth)
{
    ScriptValue_SetUndefined(out);
    out->real = truth ? 1.0 : 0.0;
    out->kind = VALUE_BOOL;
}

void SetObject(ScriptValue* out, KVObjectBase* object)
{
    ScriptValue_SetUndefined(out);
    out->obj = object;
    out->kind = VALUE_OBJECT;
}

// Argument 0 of an Object function: an object, else TypeError "NoMessage".
KVObjectBase* ObjectArgument(int argc, ScriptValue* args)
{
    if (argc < 1 || args[0].Kind() != VALUE_OBJECT || !args[0].obj) {
        JS_RaiseTypeError("NoMessage");
        // Null tells the caller that the error is already raised, so it returns without raising
        // another or writing result.
        return nullptr;
    }
    return args[0].obj;
}

// A property's stored key from a value: JS_CONVERTED or the conversion's status.
int NameOf(int argc, ScriptValue* args, int i, std::string* name)
{
    // A missing argument is converted as undefined, just as if the script had passed undefined
    // itself.
    const ScriptValue undefined = ScriptValue_Undefined();
    ScriptValue text = ScriptValue_Undefined();
    const int status = JS_ConvertToString(&text, i < argc ? &args[i] : &undefined);
    // After a failed conversion the name becomes the key of an empty text, so callers must look at
    // the status before they use it.
    const char* t = status == JS_CONVERTED ? ScriptValue_StringText(&text) : nullptr;
    std::string room;
    // The returned key may lie in room or in the converted text, so it is copied into name while
    // both still exist.
    name->assign(JS_PropertyKey(t ? t : "", &room));
    ScriptValue_SetUndefined(&text);
    return status;
}

// Takes a snapshot, so callers may redefine properties while going through the names. A filter of
// 0 lets non-enumerable properties through as well; the prototype chain is not followed.
std::vector<std::string> OwnNames(KVObjectBase* object, uint32_t filter)
{
    std::vector<std::string> names;
    // A LIVE walk ends early once a property node has been freed; the loop only copies names, and
    // the objects are changed after it has finished.
    PropertyIterator walk(object, filter, false, PropertyIterator::LIVE);
    for (std::string name; walk.Next(&name);) names.push_back(name);
    return names;
}

// An Array of the object's own names (filter as for PropertyIterator).
void NamesArray(ScriptValue* result, int argc, ScriptValue* args, uint32_t filter)
{
    KVObjectBase* object = ObjectArgument(argc, args);
    if (!object) return;
    const std::vector<std::string> names = OwnNames(object, filter);
    ScriptValue made = ScriptValue_Undefined();
    // The count goes in with a null argument list, so the elements get their values in the loop
    // below.
    JS_NewArrayObject(&made, nullptr, nullptr, static_cast<int>(names.size()), nullptr);
    KVObjectBase* store = made.Kind() == VALUE_OBJECT ? JS_Array_Store(made.obj) : nullptr;
    if (!store) return;
    for (size_t i = 0; i < names.size(); ++i) {
        ScriptValue* cell = store->SlotAt(static_cast<int32_t>(i));
        ScriptValue_SetUndefined(cell);
        // The collected names are stored keys, so each is turned back into the property name
        // before a script sees it.
        ScriptValue_InitString(cell, JS_PropertyName(names[i].c_str()));
        cell->flags = kAllFlags;
    }
    // The caller's result is replaced only when the array is complete. made is handed over by
    // plain assignment and therefore not released here.
    ScriptValue_SetUndefined(result);
    *result = made;
}

// A field of a descriptor object, own or inherited; unset when absent.
void Field(KVObjectBase* object, const char* name, ScriptValue* out)
{
    JS_Object_GetProperty(object, out, name);
}

// The accessor pair of a descriptor under construction (made on first use).
KVObjectBase* PairOf(ScriptValue* out)
{
    // A descriptor with both get and set comes here twice; the second call must reuse the pair or
    // the getter would be lost.
    if (JS_IsAccessorValue(out)) return out->obj;
    // Kept across SetObject so that the marks gathered so far survive. For {get: f, enumerable:
    // true} they are the enumerable flag, JS_DESC_KEEPS_VALUE and the keep marks of configurable
    // and writable.
    const uint32_t flags = out->flags;
    SetObject(out, JS_NewAccessorPair(nullptr, nullptr));
    out->flags = flags;
    return out->obj;
}

// seal and freeze: every own property loses the attributes in clear, then the object closes.
void Close(ScriptValue* result, int argc, ScriptValue* args, uint32_t clear)
{
    KVObjectBase* object = ObjectArgument(argc, args);
    if (!object) return;
    // The filter is 0 because non-enumerable properties must lose their attributes too.
    for (const std::string& name : OwnNames(object, 0)) {
        ScriptValue desc = ScriptValue_Undefined();
        JS_Object_GetOwnProperty(object, &desc, name.c_str());
        // The value and the other attributes are defined again as they were. A property with all
        // three flags keeps enumerable and writable after seal, but only enumerable after freeze.
        desc.flags &= ~clear;
        // The object's own [[DefineOwnProperty]]: an Array's elements stay in its element store.
        const int done = JS_Object_DefineOwnProperty(object, name.c_str(), &desc, true);
        // Released before the outcome is tested, so the early return leaves nothing held.
        ScriptValue_SetUndefined(&desc);
        if (done == JS_DEFINE_THROW) {
            JS_RaiseTypeError("NoMessage");
            return;
        }
    }
    // Comes last: when a definition throws, the object stays extensible, while the properties
    // handled before it keep their reduced attributes.
    object->AddBool("[[Extensible]]", false, 0);
    SetObject(result, object);
}

// isSealed and isFrozen: no enumerable own property fails the test, and the object is closed.
template <typename Open>
void IsClosed(ScriptValue* result, int argc, ScriptValue* args, Open open)
{
    KVObjectBase* object = ObjectArgument(argc, args);
    if (!object) return;
    bool closed = true;
    for (const std::string& name : OwnNames(object, VALUE_FLAG_ENUMERABLE)) {
        ScriptValue desc = ScriptValue_Undefined();
        JS_Object_GetOwnProperty(object, &desc, name.c_str());
        // open answers whether a property can still be changed in the way being tested, so a
        // single yes settles the result.
        closed = !open(desc);
        ScriptValue_SetUndefined(&desc);
        if (!closed) break;
    }
    // With no enumerable properties only extensibility decides: an empty object after
    // preventExtensions counts as both sealed and frozen.
    SetBool(result, closed && !object->IsExtensible());
}

// defineProperties' own walk: converts every descriptor before defining any.
bool DefineAll(KVObjectBase* object, const ScriptValue* properties)
{
    switch (properties->Kind()) {
    case VALUE_OBJECT: break;
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
        LogConsole->Output("should be converting this to a Boolean or Number but they don't exist yet\n");
        return false;
    case VALUE_STRING: LogConsole->Output("should be converting this to a String but they don't exist yet\n"); return false;
    // defineProperties called with one argument arrives here with undefined; the false return
    // makes the caller raise the TypeError.
    case VALUE_UNDEFINED:
    case VALUE_NULL: return false;
    default: FatalRuntimeError("unhandled type for F_JS_ToObject"); return false;
    }
    // Holds the converted descriptors until the second loop releases them. Defining waits for all
    // conversions, so a malformed descriptor leaves the target object unchanged.
    std::vector<std::pair<std::string, ScriptValue>> list;
    bool ok = true;
    for (const std::string& name : OwnNames(properties->obj, VALUE_FLAG_ENUMERABLE)) {
        ScriptValue descObject = ScriptValue_Undefined();
        JS_Object_Get(properties->obj, &descObject, name.c_str());
        // The names were collected beforehand, so one that no longer leads to a property is
        // skipped instead of failing as a bad descriptor.
        if (descObject.Kind() != VALUE_UNSET) {
            ScriptValue desc = ScriptValue_Undefined();
            ok = JS_ToPropertyDescriptor(&desc, &descObject) == JS_CONVERTED;
            // Added even when the conversion failed, because a partly built descriptor must be
            // released by the loop below as well.
            list.emplace_back(name, desc);
        }
        ScriptValue_SetUndefined(&descObject);
        if (!ok) break;
    }
    // Runs through the whole list even after a failure, since each descriptor needs releasing; ok
    // only stops further definitions. Properties defined before a throw stay defined.
    for (auto& [name, desc] : list) {
        if (ok && JS_Object_DefineOwnProperty(object, name.c_str(), &desc, true) == JS_DEFINE_THROW) ok = false;
        ScriptValue_SetUndefined(&desc);
    }
    return ok;
}
}  // namespace

// ------------------------------------------------------------------ descriptors

int JS_ToPropertyDescriptor(ScriptValue* out, const ScriptValue* value)
{
    // Cleared before value is read, so the two must not be the same ScriptValue. On failure out
    // may hold a partly built descriptor, which the caller still has to release.
    ScriptValue_SetUndefined(out);
    if (value->Kind() != VALUE_OBJECT || !value->obj) return JS_FAILED;
    KVObjectBase* d = value->obj;
    // Set once value or writable is present; either one rules out get and set.
    bool data = false;
    ScriptValue field = ScriptValue_Undefined();
    Field(d, "value", &field);
    if (field.Kind() != VALUE_UNSET) {
        out->Assign(field);
        // The flags that came with the field describe that field, not the property being
        // described, so they must not leak into the descriptor.
        out->flags = 0;
        data = true;
    } else {
        // Tells a missing value from {value: undefined}: both leave undefined in out, but only the
        // missing one carries this mark.
        out->flags = JS_DESC_KEEPS_VALUE;
    }
    // A field left out is marked, so that an existing property keeps it.
    static const std::pair<const char*, uint32_t> kFlags[] = {
        {"enumerable", VALUE_FLAG_ENUMERABLE}, {"configurable", VALUE_FLAG_CONFIGURABLE}, {"writable", VALUE_FLAG_WRITABLE}};
    for (const auto& [name, flag] : kFlags) {
        Field(d, name, &field);
        if (field.Kind() == VALUE_UNSET) {
            // The keep mark is the attribute's own flag shifted up. {enumerable: false} leaves
            // both bits clear and so turns the attribute off, while {} sets the keep bit.
            out->flags |= flag << JS_DESC_KEEPS_SHIFT;
            continue;
        }
        if (JS_ToBoolean(&field)) out->flags |= flag;
        // Presence counts, not truth: {writable: false, get: f} is rejected just like {writable:
        // true, get: f}.
        if (flag == VALUE_FLAG_WRITABLE) data = true;
    }
    for (int32_t side = 0; side < 2; ++side) {
        Field(d, side == 0 ? "get" : "set", &field);
        if (field.Kind() == VALUE_UNSET) {
            out->flags |= side == 0 ? JS_DESC_KEEPS_GETTER : JS_DESC_KEEPS_SETTER;
            continue;
        }
        const bool function = JS_IsCallable(&field);
        // An undefined get or set is accepted by itself, but not beside value or writable: {value:
        // 1, get: undefined} fails.
        if ((!function && field.Kind() != VALUE_UNDEFINED) || data) {
            ScriptValue_SetUndefined(&field);
            return JS_FAILED;
        }
        // The pair is made even for an undefined function, so {get: undefined} still becomes an
        // accessor descriptor with an empty getter, and without the keep mark.
        ScriptValue* cell = PairOf(out)->SlotAt(side);
        if (function) {
            cell->obj = field.obj;
            cell->flags = 0;
            // This kind marks a filled side of the pair; JS_FromPropertyDescriptor looks for it
            // when it reads the pair back.
            cell->kind = VALUE_ACCESSOR;
        }
    }
    ScriptValue_SetUndefined(&field);
    return JS_CONVERTED;
}

void JS_FromPropertyDescriptor(ScriptValue* out, const ScriptValue* desc)
{
    ScriptValue_SetUndefined(out);
    // Only an absent property has no descriptor: one holding undefined has its own.
    if (desc->Kind() == VALUE_UNSET) return;
    ScriptValue made = ScriptValue_Undefined();
    JS_NewStandardObject(&made, nullptr, nullptr, 0, nullptr);
    KVObjectBase* object = made.obj;
    auto define = [object](const char* name, const ScriptValue& value) {
        // The flags of the incoming value may be the attributes of the described property. Working
        // on a copy lets the new field have its own flags and leaves desc unchanged.
        ScriptValue copy = ScriptValue_Undefined();
        copy.Assign(value);
        copy.flags = kAllFlags;
        JS_Object_DefineOwnProperty(object, name, &copy, false);
        ScriptValue_SetUndefined(&copy);
    };
    auto boolean = [](bool truth) {
        ScriptValue v = ScriptValue_Real(truth ? 1.0 : 0.0);
        v.kind = VALUE_BOOL;
        return v;
    };
    if (JS_IsAccessorValue(desc)) {
        for (int32_t side = 0; side < 2; ++side) {
            // A side with no function is still written out, as undefined, so an accessor's
            // descriptor object has both get and set.
            const ScriptValue* cell = desc->obj->PeekSlot(side);
            ScriptValue function = ScriptValue_Undefined();
            if (cell && cell->Kind() == VALUE_ACCESSOR && cell->obj) {
                function.obj = cell->obj;
                // Inside the pair the function carries the accessor kind; a script must receive it
                // as an ordinary object.
                function.kind = VALUE_OBJECT;
            }
            define(side == 0 ? "get" : "set", function);
        }
    } else {
        define("value", *desc);
        define("writable", boolean(desc->flags & VALUE_FLAG_WRITABLE));
    }
    // Both forms of descriptor share these two fields. An enumerable property holding 5 on a
    // frozen object gives value 5, writable false, enumerable true and configurable false.
    define("enumerable", boolean(desc->flags & VALUE_FLAG_ENUMERABLE));
    define("configurable", boolean(desc->flags & VALUE_FLAG_CONFIGURABLE));
    *out = made;
}

// ------------------------------------------------------------------ the constructor

QS_BUILTIN(JS_Object_Call)
{
    // No argument counts as undefined, which gives a new empty object.
    const uint32_t kind = argc > 0 ? args[0].Kind() : VALUE_UNDEFINED;
    switch (kind) {
    case VALUE_UNDEFINED:
    case VALUE_NULL:
    case VALUE_UNSET: JS_NewStandardObject(result, nullptr, nullptr, 0, nullptr); return;
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_STRING:
    case VALUE_BOOL:
    case VALUE_OBJECT:
        if (F_JS_ToObject(result, &args[0]) == JS_FAILED) JS_RaiseTypeError("NoMessage");
        return;
    default: FatalRuntimeError("Calling ToObject on an unhandled type %d", static_cast<int>(kind)); return;
    }
}

QS_BUILTIN(JS_Object_Construct)
{
    const uint32_t kind = argc > 0 ? args[0].Kind() : VALUE_UNDEFINED;
    switch (kind) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
        if (F_JS_ToObject(result, &args[0]) != JS_CONVERTED) JS_RaiseTypeError("Could not convert argument to new Object");
        return;
    // An object argument comes back as itself, not as a copy, so new Object(o) and o are the same
    // object.
    case VALUE_OBJECT: SetObject(result, args[0].obj); return;
    // Undefined, null and a missing argument end here and give a new empty object.
    default: JS_NewStandardObject(result, nullptr, nullptr, 0, nullptr); return;
    }
}

// ------------------------------------------------------------------ Object.prototype

QS_BUILTIN(JS_ObjectProto_toString)
{
    KVObjectBase* object = Receiver(self);
    // Looks only in the receiver's own property list, not along the prototype chain. A class of
    // "Object" gives "[object Object]"; an object without the entry gives "[object ]".
    const CVariableListNode* node = object && object->m_properties ? object->m_properties->Find("[[Class]]") : nullptr;
    const char* name = node ? ScriptValue_StringText(&node->value) : nullptr;
    const std::string text = std::string("[object ") + (name ? name : "") + "]";
    ScriptValue_SetUndefined(result);
    ScriptValue_InitString(result, text.c_str());
}

QS_BUILTIN(JS_ObjectProto_toLocaleString)
{
    KVObjectBase* object = Receiver(self);
    ScriptValue function = ScriptValue_Undefined();
    // Looked up by name on the receiver, so a toString that a script put on the object or its
    // prototype is the one called.
    if (object) JS_Object_GetProperty(object, &function, "toString");
    if (!object || !JS_IsCallable(&function)) JS_RaiseTypeError("NoMessage");
    else JS_CallFunction(object, result, function.obj, 0, nullptr);
    ScriptValue_SetUndefined(&function);
}

QS_BUILTIN(JS_ObjectProto_valueOf)
{
    SetObject(result, Receiver(self));
}

QS_BUILTIN(JS_ObjectProto_hasOwnProperty)
{
    std::string name;
    // When the name cannot be converted, result is left as it was.
    if (NameOf(argc, args, 0, &name) != JS_CONVERTED || !self) return;
    ScriptValue own = ScriptValue_Undefined();
    JS_Object_GetOwnProperty(Receiver(self), &own, name.c_str());
    // A property that holds undefined still counts as found; only the unset kind means there is
    // none.
    const bool found = own.Kind() != VALUE_UNSET;
    ScriptValue_SetUndefined(&own);
    SetBool(result, found);
}

QS_BUILTIN(JS_ObjectProto_isPrototypeOf)
{
    if (argc < 1 || args[0].Kind() != VALUE_OBJECT || !args[0].obj) {
        ScriptValue_SetReal(result, 0);
        return;
    }
    bool found = false;
    // Starts one step up, so an object is not reported as its own prototype.
    KVObjectBase* object = JS_PrototypeOf(args[0].obj);
    // For an object whose chain is p, then Object.prototype, p is compared at depth 0 and
    // Object.prototype at depth 1; the null after it ends the loop.
    for (int depth = 0; object && !found && depth < kChainLimit; ++depth, object = JS_PrototypeOf(object))
        found = object == Receiver(self);
    SetBool(result, found);
}

QS_BUILTIN(JS_ObjectProto_propertyIsEnumerable)
{
    std::string name;
    if (NameOf(argc, args, 0, &name) != JS_CONVERTED || !self) return;
    ScriptValue own = ScriptValue_Undefined();
    JS_Object_GetOwnProperty(Receiver(self), &own, name.c_str());
    // Only own properties count: an inherited one reads as unset here, even if it is enumerable
    // where it is defined.
    const bool enumerable = own.Kind() != VALUE_UNSET && (own.flags & VALUE_FLAG_ENUMERABLE);
    ScriptValue_SetUndefined(&own);
    ScriptValue_SetReal(result, enumerable ? 1 : 0);
}

// ------------------------------------------------------------------ Object functions

QS_BUILTIN(JS_Object_getPrototypeOf)
{
    KVObjectBase* object = ObjectArgument(argc, args);
    if (!object) return;
    const CVariableListNode* node = object->m_properties ? object->m_properties->Find("[[Prototype]]") : nullptr;
    ScriptValue_SetUndefined(result);
    // An object made with create(null) has a null entry and gives null; an object with no entry
    // gives undefined.
    if (node) result->Assign(node->value);
    // The entry's attributes belong to the property list and must not travel with the returned
    // value.
    result->flags = 0;
}

QS_BUILTIN(JS_Object_getOwnPropertyDescriptor)
{
    KVObjectBase* object = ObjectArgument(argc, args);
    if (!object) return;
    std::string name;
    const int status = NameOf(argc, args, 1, &name);
    if (status == JS_FAILED) JS_RaiseTypeError("Could not convert property name to a string");
    // Any other status returns without a TypeError from this routine and without touching result.
    if (status != JS_CONVERTED) return;
    ScriptValue desc = ScriptValue_Undefined();
    JS_Object_GetOwnProperty(object, &desc, name.c_str());
    JS_FromPropertyDescriptor(result, &desc);
    ScriptValue_SetUndefined(&desc);
}

QS_BUILTIN(JS_Object_getOwnPropertyNames)
{
    // A filter of 0 also lists non-enumerable names, which JS_Object_keys leaves out.
    NamesArray(result, argc, args, 0);
}

QS_BUILTIN(JS_Object_keys)
{
    NamesArray(result, argc, args, VALUE_FLAG_ENUMERABLE);
}

QS_BUILTIN(JS_Object_create)
{
    const uint32_t kind = argc > 0 ? args[0].Kind() : VALUE_UNDEFINED;
    // The prototype must be given explicitly: null is accepted, while undefined or a missing
    // argument raises.
    if (!((kind == VALUE_OBJECT && args[0].obj) || kind == VALUE_NULL)) {
        JS_RaiseTypeError("NoMessage");
        return;
    }
    ScriptValue made = ScriptValue_Undefined();
    JS_NewStandardObject(&made, nullptr, nullptr, 0, nullptr);
    // Sets the requested prototype before any properties are defined on the new object.
    if (kind == VALUE_OBJECT) made.obj->AddObject("[[Prototype]]", args[0].obj, 0);
    else made.obj->AddNull("[[Prototype]]", 0);
    // An undefined second argument means no properties. Null does not: it goes to DefineAll, which
    // refuses it.
    if (argc > 1 && args[1].Kind() != VALUE_UNDEFINED && !DefineAll(made.obj, &args[1])) {
        JS_RaiseTypeError("NoMessage");
        return;
    }
    ScriptValue_SetUndefined(result);
    *result = made;
}

QS_BUILTIN(JS_Object_defineProperty)
{
    KVObjectBase* object = ObjectArgument(argc, args);
    if (!object) return;
    std::string name;
    const int status = NameOf(argc, args, 1, &name);
    // The conversion has already left an exception pending, so no TypeError is raised on top of
    // it.
    if (status == JS_EXCEPTION_PENDING) return;
    const ScriptValue undefined = ScriptValue_Undefined();
    ScriptValue desc = ScriptValue_Undefined();
    // Each step runs only if the one before succeeded, and all failures share the TypeError below.
    // A missing third argument becomes undefined, which fails as a descriptor because it is no
    // object.
    const bool ok = status == JS_CONVERTED && JS_ToPropertyDescriptor(&desc, argc > 2 ? &args[2] : &undefined) == JS_CONVERTED &&
                    JS_Object_DefineOwnProperty(object, name.c_str(), &desc, true) != JS_DEFINE_THROW;
    // Releases the descriptor on success and failure alike, including one that was left half
    // built.
    ScriptValue_SetUndefined(&desc);
    if (!ok) {
        JS_RaiseTypeError("NoMessage");
        return;
    }
    SetObject(result, object);
}

QS_BUILTIN(JS_Object_defineProperties)
{
    KVObjectBase* object = ObjectArgument(argc, args);
    if (!object) return;
    const ScriptValue undefined = ScriptValue_Undefined();
    if (!DefineAll(object, argc > 1 ? &args[1] : &undefined)) {
        JS_RaiseTypeError("NoMessage");
        return;
    }
    SetObject(result, object);
}

QS_BUILTIN(JS_Object_seal)
{
    Close(result, argc, args, VALUE_FLAG_CONFIGURABLE);
}

QS_BUILTIN(JS_Object_freeze)
{
    Close(result, argc, args, VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE);
}

QS_BUILTIN(JS_Object_preventExtensions)
{
    KVObjectBase* object = ObjectArgument(argc, args);
    if (!object) return;
    // Existing properties keep their attributes; only the adding of new ones is closed off.
    object->AddBool("[[Extensible]]", false, 0);
    SetObject(result, object);
}

QS_BUILTIN(JS_Object_isSealed)
{
    IsClosed(result, argc, args, [](const ScriptValue& desc) { return (desc.flags & VALUE_FLAG_CONFIGURABLE) != 0; });
}

QS_BUILTIN(JS_Object_isFrozen)
{
    IsClosed(result, argc, args, [](const ScriptValue& desc) {
        // The writable flag counts for data values only, as an accessor has no stored value to
        // protect. A data property that is writable but not configurable therefore passes isSealed
        // and fails isFrozen.
        return (desc.flags & VALUE_FLAG_CONFIGURABLE) || (JS_IsDataValue(&desc) && (desc.flags & VALUE_FLAG_WRITABLE));
    });
}

QS_BUILTIN(JS_Object_isExtensible)
{
    KVObjectBase* object = ObjectArgument(argc, args);
    // An object without "[[Extensible]]" (an instance) takes new properties.
    if (object) SetBool(result, object->IsExtensible());
}

// ------------------------------------------------------------------ set-up

void JS_InitObjectBuiltins()
{
    ScriptValue made = ScriptValue_Undefined();
    KVObjectBase* prototype = ScriptValue_NewObject(&made);
    // The entries below are stored in this list, so it has to exist first.
    if (!prototype->m_properties) prototype->m_properties = new CVariableList();
    // The null prototype ends the chain here, which is what stops the walk in
    // JS_ObjectProto_isPrototypeOf.
    prototype->AddNull("[[Prototype]]", kMethodFlags);
    prototype->AddString("[[Class]]", "Object", 0);
    prototype->AddBool("[[Extensible]]", true, 0);
    struct Method {
        const char* name;
        BuiltinRoutine routine;
    };
    static const Method kPrototypeMethods[] = {
        {"toString", JS_ObjectProto_toString},
        {"toLocaleString", JS_ObjectProto_toLocaleString},
        {"valueOf", JS_ObjectProto_valueOf},
        {"hasOwnProperty", JS_ObjectProto_hasOwnProperty},
        {"isPrototypeOf", JS_ObjectProto_isPrototypeOf},
        {"propertyIsEnumerable", JS_ObjectProto_propertyIsEnumerable},
    };
    for (const Method& m : kPrototypeMethods) JS_AddNativeMethod(prototype, m.name, m.routine, 0, kMethodFlags);
    prototype->AddPointer("[[GetOwnProperty]]", RoutinePointer(JS_DefaultGetOwnProperty), 0);
    prototype->AddPointer("[[DefineOwnProperty]]", RoutinePointer(JS_DefaultDefineOwnProperty), 0);
    prototype->AddPointer("[[Delete]]", RoutinePointer(JS_DefaultDelete), 0);
    // Set after the methods and internal entries are in place, so code reading it finds them; only
    // "constructor" follows, once that function exists.
    JS_ObjectPrototype = prototype;
    // The link is made here only if Function.prototype already exists when this runs.
    if (JS_FunctionPrototype) JS_FunctionPrototype->AddObject("[[Prototype]]", prototype, 0);

    KVObjectBase* constructor = JS_NewNativeFunction(JS_Object_Call, 1, false);
    // Gives new Object(x) its own routine, apart from the plain call Object(x) handled by
    // JS_Object_Call.
    constructor->AddPointer("[[Construct]]", RoutinePointer(JS_Object_Construct), 0);
    JS_SetConstructorPrototype(constructor, prototype, kMethodFlags);
    struct Function {
        const char* name;
        BuiltinRoutine routine;
        int32_t length;
    };
    static const Function kFunctions[] = {
        {"getPrototypeOf", JS_Object_getPrototypeOf, 1},
        {"getOwnPropertyDescriptor", JS_Object_getOwnPropertyDescriptor, 2},
        {"getOwnPropertyNames", JS_Object_getOwnPropertyNames, 1},
        {"create", JS_Object_create, 2},
        {"defineProperty", JS_Object_defineProperty, 3},
        {"defineProperties", JS_Object_defineProperties, 2},
        {"seal", JS_Object_seal, 1},
        {"freeze", JS_Object_freeze, 1},
        {"preventExtensions", JS_Object_preventExtensions, 1},
        {"isSealed", JS_Object_isSealed, 1},
        {"isFrozen", JS_Object_isFrozen, 1},
        {"isExtensible", JS_Object_isExtensible, 1},
        {"keys", JS_Object_keys, 1},
    };
    // These go on the constructor itself, so scripts call Object.keys(o) rather than o.keys(). The
    // length is the declared argument count, such as 3 for defineProperty.
    for (const Function& f : kFunctions) JS_AddNativeMethod(constructor, f.name, f.routine, f.length, kMethodFlags);
    // Completes the two-way link between constructor and prototype. PropertyIterator relies on
    // such a back link to tell a constructor's prototype in slot 0 from a property set by a
    // script.
    prototype->AddObject("constructor", constructor, kMethodFlags);
    if (KVObjectBase* global = JS_GlobalObject()) global->AddObject("Object", constructor, 0);
}
