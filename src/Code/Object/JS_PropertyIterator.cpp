#include "Code/Object/JS_PropertyIterator.h"

#include <algorithm>
#include <cstring>

#include "Code/Code_Variable.h"
#include "Code/Object/JS_Main.h"
#include "Code/ObjectBase.h"

namespace {
// A prototype chain longer than this is a cycle made by game code.
constexpr int32_t kChainLimit = 10000;

// The stored key of a variable's name from the game file.
std::string VariableKey(const char* name)
{
    std::string room;
    const char* key = JS_PropertyKey(name ? name : "", &room);
    return key;
}

std::string KeyText(const ScriptValue* key)
{
    if (key->Kind() == VALUE_STRING) {
        const char* text = ScriptValue_StringText(key);
        return text ? text : "";
    }
    if (key->Kind() == VALUE_INT32) return VariableKey(Variable_GetName(nullptr, -1, key->i32));
    ScriptValue text = ScriptValue_Undefined();
    JS_ConvertToString(&text, key);
    const char* t = ScriptValue_StringText(&text);
    std::string name = t ? t : "";
    ScriptValue_SetUndefined(&text);
    return name;
}
// Slots 0 and 1 hold the runner's own cells on some objects: in slot 0 a
// constructor's prototype or the holder a built-in constructor gives its
// object (either an object whose "constructor" is this one), in slot 1 the
// element store of an Array or Arguments object. Whatever else is there is
// a property that a name from data put there.
bool RunnersCell(KVObjectBase* object, int32_t slot, const ScriptValue* value)
{
    if (slot == 1) return JS_HasClass(object, "Array") || JS_HasClass(object, "Arguments");
    if (value->Kind() != VALUE_OBJECT || !value->obj) return false;
    // Read where it lies: a getter is game code, which a listing never runs.
    KVObjectBase* holder = value->obj;
    const CVariableListNode* node = holder->m_properties ? holder->m_properties->Find("constructor") : nullptr;
    const int32_t at = node ? -1 : Variable_FindInstance("constructor");
    const ScriptValue* constructor = node ? &node->value : at >= 0 ? holder->PeekSlot(at) : nullptr;
    return constructor && constructor->Kind() == VALUE_OBJECT && constructor->obj == object;
}

// Whether the name leads back to the slot: a slot no name of the game's
// tables reaches is no property.
bool NamesSlot(KVObjectBase* object, const char* name, int32_t slot)
{
    return (object == Variable_GlobalObject() ? Variable_FindGlobal(name) : Variable_FindInstance(name)) == slot;
}
}  // namespace

PropertyIterator::PropertyIterator(KVObjectBase* object, uint32_t filter, bool followPrototype, Named named)
    : m_object(object), m_filter(filter), m_followPrototype(followPrototype), m_named(named)
{
    if (!object) {
        m_stage = DONE;
        return;
    }
    if (!object->m_slotHash) {
        EnterNamed();
        return;
    }
    // A name given at run time (variable_instance_set of a name the code
    // never uses) may take a slot past those the object was made with.
    const bool global = object == Variable_GlobalObject();
    m_slotEnd = std::max(object->m_slotCount,
                         Variable_SlotsInUse(global ? VARIABLE_TABLE_GLOBAL : VARIABLE_TABLE_INSTANCE));
}

void PropertyIterator::EnterNamed()
{
    m_stage = NAMED;
    m_index = 0;
    if (!m_object->m_properties) return;
    if (m_named == LIVE) {
        m_live = m_object->m_properties->IterBegin();
        m_freedNodes = CVariableList::FreedNodes();
        return;
    }
    for (CVariableList::Iterator it = m_object->m_properties->IterBegin(); it.node; it.Next()) {
        ScriptValue key = ScriptValue_Undefined();
        key.Assign(it.node->key);
        m_keys.push_back(key);
    }
}

PropertyIterator::~PropertyIterator()
{
    delete m_nested;
    for (ScriptValue& key : m_keys) ScriptValue_SetUndefined(&key);
}

bool PropertyIterator::Step(std::string* name, ScriptValue* value)
{
    ScriptValue_SetUndefined(value);
    value->kind = VALUE_UNSET;
    switch (m_stage) {
    case SLOTS: {
        if (m_index >= m_slotEnd) {
            // The element store lives in slot 1 even when the game declares
            // fewer instance variables than that (the slot hash holds it).
            m_stage = ELEMENTS;
            m_index = 0;
            // Elements added while the walk runs are not visited, as named
            // properties added then are not.
            const ScriptValue* holder = m_object->PeekSlot(1);
            const bool store = holder && holder->Kind() == VALUE_OBJECT && RunnersCell(m_object, 1, holder);
            m_elementEnd = store ? holder->obj->m_slotCount : 0;
            return Step(name, value);
        }
        const int32_t scope = m_object == Variable_GlobalObject() ? -5 : -1;
        // A game file may name fewer slots than it declares.
        const char* slotName = Variable_GetName(nullptr, scope, VARIABLE_ID_BASE + m_index);
        *name = VariableKey(slotName);
        if (const ScriptValue* slot = m_object->PeekSlot(m_index)) {
            const bool own = m_index < 2 && slot->Kind() != VALUE_UNSET &&
                             (!NamesSlot(m_object, slotName, m_index) || RunnersCell(m_object, m_index, slot));
            if (!own) value->Assign(*slot);
        }
        ++m_index;
        return true;
    }
    case ELEMENTS: {
        const ScriptValue* holder = m_object->PeekSlot(1);
        KVObjectBase* store = holder && holder->Kind() == VALUE_OBJECT ? holder->obj : nullptr;
        if (store && m_index < std::min(m_elementEnd, store->m_slotCount)) {
            *name = std::to_string(m_index);
            if (const ScriptValue* element = store->PeekSlot(m_index)) value->Assign(*element);
            ++m_index;
            return true;
        }
        EnterNamed();
        return Step(name, value);
    }
    case NAMED: {
        if (m_named == LIVE) {
            const CVariableListNode* node = m_live.node;
            if (!node || CVariableList::FreedNodes() != m_freedNodes) {
                m_stage = DONE;
                return false;
            }
            m_live.Next();
            *name = KeyText(&node->key);
            value->Assign(node->value);
            return true;
        }
        if (m_index >= static_cast<int32_t>(m_keys.size())) {
            m_stage = DONE;
            return false;
        }
        const ScriptValue* key = &m_keys[static_cast<size_t>(m_index++)];
        *name = KeyText(key);
        if (const CVariableListNode* node = m_object->m_properties->FindKey(key)) value->Assign(node->value);
        return true;
    }
    case DONE: return false;
    }
    return false;
}

bool PropertyIterator::ShadowedNearer(const char* name)
{
    ScriptValue own = ScriptValue_Undefined();
    bool found = false;
    int32_t depth = 0;
    for (KVObjectBase* o = m_start; o && o != m_object && !found && depth < kChainLimit; o = JS_PrototypeOf(o), ++depth) {
        JS_Object_GetOwnProperty(o, &own, name);
        found = own.Kind() != VALUE_UNSET;
        ScriptValue_SetUndefined(&own);
    }
    return found;
}

bool PropertyIterator::Next(std::string* name)
{
    ScriptValue value = ScriptValue_Undefined();
    for (;;) {
        if (m_stage == DONE) {
            ScriptValue_SetUndefined(&value);
            if (!m_followPrototype) return false;
            if (!m_nested) {
                KVObjectBase* prototype = JS_PrototypeOf(m_object);
                if (!prototype || m_depth >= kChainLimit) return false;
                m_nested = new PropertyIterator(prototype, m_filter, true, m_named);
                m_nested->m_start = m_start ? m_start : m_object;
                m_nested->m_depth = m_depth + 1;
            }
            if (m_nested->Next(name)) return true;
            delete m_nested;
            m_nested = nullptr;
            m_followPrototype = false;
            return false;
        }
        if (!Step(name, &value)) continue;
        if (JS_IsInternalKey(name->c_str()) || value.Kind() == VALUE_UNSET) continue;
        if (m_filter && !(value.flags & m_filter)) continue;
        if (m_start && ShadowedNearer(name->c_str())) continue;
        ScriptValue_SetUndefined(&value);
        return true;
    }
}
