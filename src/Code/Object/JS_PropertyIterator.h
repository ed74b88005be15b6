#pragma once
// The walk over an object's property names that for-in loops, the Object
// functions and the JSON text form use: the declared-variable slots (slots
// 0 and 1 only when a name from data put a property there, not when they
// hold a prototype or an element store), then the
// elements of the element store, then the named properties in the list's
// bucket order, then, when asked, the same walk over the prototype chain.
// Internal names ("[[...]]") are left out, and so are names the walk has
// already met nearer the start of the chain. The names are stored keys:
// JS_PropertyName gives the name a game sees. A hole is no name.
#include <cstdint>
#include <string>
#include <vector>

#include "Code/Code_Value.h"
#include "Code/VariableList.h"

class KVObjectBase;

class PropertyIterator {
public:
    // How the named properties are walked. SNAPSHOT: as they were when the
    // walk reached them, whatever the caller does between steps (a for-in
    // loop's body may delete some, which are then skipped, or add some,
    // which are not visited). LIVE: the list itself, no key copied or looked
    // up again, for a caller that adds or deletes no property until the walk
    // is over (a listing); a walk that sees a node freed ends there.
    enum Named { SNAPSHOT, LIVE };

    // filter: 0 every property, VALUE_FLAG_ENUMERABLE the enumerable ones.
    PropertyIterator(KVObjectBase* object, uint32_t filter, bool followPrototype, Named named);
    ~PropertyIterator();
    PropertyIterator(const PropertyIterator&) = delete;
    PropertyIterator& operator=(const PropertyIterator&) = delete;

    // The next name; false when the walk is over.
    bool Next(std::string* name);

private:
    enum Stage { SLOTS, ELEMENTS, NAMED, DONE };
    // The next entry of this object alone (value unset for an empty one).
    bool Step(std::string* name, ScriptValue* value);
    // Takes the snapshot of the named properties' keys, or starts the live walk.
    void EnterNamed();
    // Whether an object between the start and this one has the name.
    bool ShadowedNearer(const char* name);

    KVObjectBase* m_object;
    KVObjectBase* m_start = nullptr;
    Stage m_stage = SLOTS;
    int32_t m_index = 0;
    int32_t m_slotEnd = 0;      // past the last slot a name reaches
    int32_t m_elementEnd = 0;   // the element count when the walk reached the elements
    uint32_t m_filter;
    bool m_followPrototype;
    Named m_named;
    std::vector<ScriptValue> m_keys;   // SNAPSHOT: the named properties' keys, counted references
    CVariableList::Iterator m_live{};  // LIVE: the next node
    uint64_t m_freedNodes = 0;         // LIVE: the nodes freed when the walk began
    PropertyIterator* m_nested = nullptr;
    int32_t m_depth = 0;
};
