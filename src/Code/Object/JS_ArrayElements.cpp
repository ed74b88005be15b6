/*
 * Decides whether script code may change an array's elements or length, and carries the change
 * out. Judge compares what a cell holds with what it is to become, using the cell's attributes and
 * the array's extensibility; a length that is not writable is checked apart. The JS_ArrayElements
 * functions each apply one change, while JSElementChange collects many, lets them be read back
 * through Cell, and applies them in Commit. Verdicts come before changes throughout, so a refusal
 * leaves the elements as they were. The store itself is altered through JS_ArrayStore_Set,
 * JS_ArrayStore_Resize and direct writes to cells.
 */
#include "Code/Object/JS_ArrayElements.h"

#include <algorithm>
#include <cstdio>

#include "Code/Code_Variable.h"
#include "Code/Object/JS_Array.h"
#include "Code/Object/JS_Main.h"
#include "Code/ObjectBase.h"
#include "Code/VariableList.h"

namespace {
constexpr uint32_t kGateAttributes = VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;
constexpr char kNotConfigurable[] = "Trying to delete a non-configurable variable in a strict mode script.";

// Why the gate refuses a change.
enum class Refusal { None, ReadOnly, NotExtensible, NotConfigurable, LengthFixed };

// An element, not a hole.
bool HoldsElement(const ScriptValue* cell) { return cell && cell->Kind() != VALUE_UNSET; }

ScriptValue* LiveCell(KVObjectBase* store, uint32_t index)
{
    // Null means at or past the length; a hole inside the length still gives a cell. The address
    // holds only until the store grows.
    return store && index < static_cast<uint32_t>(store->m_slotCount) ? &store->m_slots[index] : nullptr;
}

// The cell of the array's "length", wherever the array keeps it: its named
// property, else a declared variable's slot when the game's code names
// "length"; null when it has none.
ScriptValue* LengthCell(KVObjectBase* array)
{
    if (CVariableListNode* node = array->m_properties ? array->m_properties->Find("length") : nullptr)
        return &node->value;
    const int32_t slot = Variable_FindInstance("length");
    ScriptValue* cell = slot >= 0 ? array->PeekSlot(slot) : nullptr;
    return cell && cell->Kind() != VALUE_UNSET ? cell : nullptr;
}

// The verdict on one index going from what the store holds (was) to an
// element or not (becomes); written: a value is stored there.
Refusal Judge(KVObjectBase* array, const ScriptValue* was, bool becomes, bool written)
{
    const bool is = HoldsElement(was);
    // Filling a hole adds a property, so it asks for an extensible array; emptying a cell asks for
    // configurable and ignores writable; overwriting asks for writable. A hole that stays a hole
    // needs nothing.
    if (!is && becomes) return array->IsExtensible() ? Refusal::None : Refusal::NotExtensible;
    if (is && !becomes) return was->flags & VALUE_FLAG_CONFIGURABLE ? Refusal::None : Refusal::NotConfigurable;
    if (is && written && !(was->flags & VALUE_FLAG_WRITABLE)) return Refusal::ReadOnly;
    return Refusal::None;
}

int Refuse(Refusal why, bool throwOnReject)
{
    // Without throwOnReject the refusal is only a return code and no error is raised.
    if (!throwOnReject) return JS_DEFINE_REJECTED;
    JS_RaiseTypeError(why == Refusal::NotConfigurable ? kNotConfigurable : "NoMessage");
    return JS_DEFINE_THROW;
}


// [[DefineOwnProperty]]'s writer for elements: the store takes the value
// with exactly the attributes settled on, or new attributes on what it holds.
void StoreDefined(KVObjectBase* array, const char* name, const ScriptValue* value, uint32_t attributes)
{
    uint32_t index = 0;
    KVObjectBase* store = JS_Array_Store(array);
    // The writer is handed a name, so the index is read back from its text.
    if (!JS_IndexName(name, &index) || !store || !JS_ArrayStore_Set(store, index, value)) return;
    // Must follow JS_ArrayStore_Set, which switches all three attributes on.
    store->m_slots[index].flags = attributes & kGateAttributes;
}

void SetDefinedAttributes(KVObjectBase* array, const char* name, uint32_t attributes)
{
    uint32_t index = 0;
    ScriptValue* cell = JS_IndexName(name, &index) ? LiveCell(JS_Array_Store(array), index) : nullptr;
    // The owned-pointer flag is no attribute but belongs to the value held, so it survives the
    // change.
    if (cell && cell->Kind() != VALUE_UNSET)
        cell->flags = (cell->flags & VALUE_FLAG_OWNED_PTR) | (attributes & kGateAttributes);
}

const JSPropertyWriter kElementWriter = {StoreDefined, SetDefinedAttributes};
}  // namespace

bool JS_ArrayElements_LengthWritable(KVObjectBase* array)
{
    const ScriptValue* length = LengthCell(array);
    // An array for which no "length" cell is found counts as having a writable length.
    return !length || (length->flags & VALUE_FLAG_WRITABLE);
}

int JS_ArrayElements_Put(KVObjectBase* array, uint32_t index, const ScriptValue* value, bool throwOnReject)
{
    KVObjectBase* store = JS_Array_Store(array);
    if (!store) return JS_DEFINE_REJECTED;
    const ScriptValue* was = LiveCell(store, index);
    Refusal why = Judge(array, was, true, true);
    // A null cell, unlike a hole, means the write would lengthen the array, and only then must
    // "length" be writable.
    if (why == Refusal::None && !was && !JS_ArrayElements_LengthWritable(array)) why = Refusal::LengthFixed;
    if (why != Refusal::None) return Refuse(why, throwOnReject);
    // Read before the store is written: JS_ArrayStore_Set resets the flags and may move the cells,
    // after which was can no longer be relied on. Holes and new cells get all three attributes.
    const uint32_t attributes = HoldsElement(was) ? was->flags & kGateAttributes : kGateAttributes;
    // The store has already raised RangeError when this fails, so none is added here.
    if (!JS_ArrayStore_Set(store, index, value)) return throwOnReject ? JS_DEFINE_THROW : JS_DEFINE_REJECTED;
    store->m_slots[index].flags = attributes;
    return JS_DEFINE_DONE;
}

bool JS_ArrayElements_Delete(KVObjectBase* array, uint32_t index, bool strict)
{
    ScriptValue* cell = LiveCell(JS_Array_Store(array), index);
    // An index past the length gives false, whereas deleting a hole succeeds and changes nothing.
    if (!cell) return false;
    if (Judge(array, cell, false, false) != Refusal::None) {
        // A removal can be refused for this reason only. Refuse raises the error in strict mode,
        // and the caller gets false either way.
        Refuse(Refusal::NotConfigurable, strict);
        return false;
    }
    // The cell becomes a hole and the length stays the same.
    JS_MakeHole(cell);
    return true;
}

int JS_ArrayElements_SetLength(KVObjectBase* array, uint32_t length, bool throwOnReject)
{
    KVObjectBase* store = JS_Array_Store(array);
    if (!store) return JS_DEFINE_REJECTED;
    const auto count = static_cast<uint32_t>(store->m_slotCount);
    // Setting the current length again succeeds even when "length" is read-only.
    if (length == count) return JS_DEFINE_DONE;
    if (!JS_ArrayElements_LengthWritable(array)) return Refuse(Refusal::LengthFixed, throwOnReject);
    // All elements to be cut are judged before one is removed. If index 1 of three elements is not
    // configurable, length 0 is refused and index 2 stays too.
    for (uint32_t i = length; i < count; ++i)
        if (Judge(array, &store->m_slots[i], false, false) != Refusal::None)
            return Refuse(Refusal::NotConfigurable, throwOnReject);
    if (!JS_ArrayStore_Resize(store, length)) return throwOnReject ? JS_DEFINE_THROW : JS_DEFINE_REJECTED;
    return JS_DEFINE_DONE;
}

int JS_ArrayElements_DefineIndex(KVObjectBase* array, uint32_t index, const ScriptValue* desc, bool throwOnReject)
{
    const int reject = throwOnReject ? JS_DEFINE_THROW : JS_DEFINE_REJECTED;
    // Elements are data: the store keeps values only, and keyed reads would
    // hand the accessor pair itself to the game.
    if (JS_IsAccessorValue(desc)) return reject;
    const ScriptValue* was = LiveCell(JS_Array_Store(array), index);
    // Filling a hole counts as adding a property, just as writing past the end does.
    if (!HoldsElement(was) && !array->IsExtensible()) return reject;
    if (!was && !JS_ArrayElements_LengthWritable(array)) return reject;
    // The largest index has ten digits, so 16 bytes hold it with its terminator.
    char name[16];
    std::snprintf(name, sizeof name, "%u", index);
    // Otherwise an element takes a descriptor as any property does: the
    // attributes it names, the others kept (off for a new element).
    return JS_DefineOwnPropertyThrough(array, name, desc, throwOnReject, kElementWriter);
}

int JS_ArrayElements_DefineLength(KVObjectBase* array, const ScriptValue* desc, bool throwOnReject)
{
    ScriptValue* length = LengthCell(array);
    // Where "length" is kept as a plain value, or not at all, it is defined like any other
    // property.
    if (!length || !JS_IsAccessorValue(length)) return JS_DefaultDefineOwnProperty(array, "length", desc, throwOnReject);
    const int reject = throwOnReject ? JS_DEFINE_THROW : JS_DEFINE_REJECTED;
    const uint32_t had = length->flags & kGateAttributes;
    // The shifted bits mark the attributes the descriptor leaves out, and those keep their present
    // state. If "length" is writable and configurable and the descriptor says only that writable
    // is off, the result is configurable alone.
    const uint32_t kept = (desc->flags >> JS_DESC_KEEPS_SHIFT) & kGateAttributes;
    const uint32_t wants = (desc->flags & kGateAttributes & ~kept) | (had & kept);
    // "length" stays the count's own accessor: only its attributes change
    // (Object.freeze and Object.seal hand it back), or its value sets the count.
    if (JS_IsAccessorValue(desc) && desc->obj != length->obj) return reject;
    // Once not configurable, "length" cannot become configurable again, change its enumerable
    // state or regain writable; giving up writable is still allowed.
    if (!(had & VALUE_FLAG_CONFIGURABLE) &&
        ((wants & VALUE_FLAG_CONFIGURABLE) || ((wants ^ had) & VALUE_FLAG_ENUMERABLE) ||
         (!(had & VALUE_FLAG_WRITABLE) && (wants & VALUE_FLAG_WRITABLE))))
        return reject;
    // Undefined with the keeps-value flag means that no value was given; undefined without it is a
    // real value and goes through the conversion.
    const bool valueGiven =
        !JS_IsAccessorValue(desc) && !(desc->Kind() == VALUE_UNDEFINED && (desc->flags & JS_DESC_KEEPS_VALUE));
    if (valueGiven) {
        ScriptValue n = ScriptValue_Real(0.0);
        if (JS_ConvertToUint32(&n, desc) != JS_CONVERTED) return reject;
        // The count is set before the attributes, so one descriptor can give a new length and make
        // it read-only; the other way round the new length would be refused.
        if (JS_ArrayElements_SetLength(array, static_cast<uint32_t>(n.real), false) != JS_DEFINE_DONE) return reject;
        // The conversion may have run game code that moved the array's cells.
        length = LengthCell(array);
        if (!length) return JS_DEFINE_DONE;
    }
    // Flag bits outside the three attributes are left as they are.
    length->flags = (length->flags & ~kGateAttributes) | wants;
    return JS_DEFINE_DONE;
}

// ------------------------------------------------------------------ a whole change

JSElementChange::JSElementChange(KVObjectBase* array) : m_array(array), m_unset(ScriptValue_Undefined())
{
    const KVObjectBase* store = JS_Array_Store(array);
    // m_count is the planned length. m_cut is the lowest length the plan has passed through: live
    // cells from there on no longer count, even if the plan grows again.
    m_count = m_cut = store ? static_cast<uint32_t>(store->m_slotCount) : 0;
    m_unset.kind = VALUE_UNSET;
}

JSElementChange::~JSElementChange()
{
    // Each entry holds its own copy of a value, and Commit copies once more, so the entries are
    // released here whether or not they were committed.
    for (auto& entry : m_written) ScriptValue_SetUndefined(&entry.second);
}

const ScriptValue* JSElementChange::Cell(uint32_t index) const
{
    // Planned entries come before live cells, and the cut hides live cells that the store still
    // holds. With five elements, SetLength(2) and then SetLength(5), index 3 reads as unset.
    if (index >= m_count) return &m_unset;
    if (auto found = m_written.find(index); found != m_written.end()) return &found->second;
    if (index >= m_cut) return &m_unset;
    const ScriptValue* live = LiveCell(JS_Array_Store(m_array), index);
    return live ? live : &m_unset;
}

void JSElementChange::Put(uint32_t index, const ScriptValue* value)
{
    const ScriptValue* held = Cell(index);
    // Taken from the planned state before the entry changes: an overwritten element keeps its
    // attributes, a hole or new index gets all three.
    const uint32_t attributes = HoldsElement(held) ? held->flags & kGateAttributes : kGateAttributes;
    if (index >= m_count) Resize(index + 1);
    auto [entry, made] = m_written.try_emplace(index, ScriptValue_Undefined());
    entry->second.Assign(*value);
    entry->second.flags = attributes;
}

void JSElementChange::Remove(uint32_t index)
{
    if (index >= m_count) return;
    // The removal is recorded as a hole entry; without it Cell would go on showing the live
    // element.
    auto [entry, made] = m_written.try_emplace(index, ScriptValue_Undefined());
    JS_MakeHole(&entry->second);
}

void JSElementChange::SetLength(uint32_t length)
{
    // Remembered even when the number stays the same, so that Commit still asks for a writable
    // "length".
    m_lengthPut = true;
    Resize(length);
}

void JSElementChange::Resize(uint32_t length)
{
    // The inner minimum keeps growth from raising the cut: with three live cells, growing to 6
    // leaves it at 3.
    m_cut = std::min(m_cut, std::min(length, m_count));
    for (auto drop = m_written.lower_bound(length); drop != m_written.end();) {
        // Entries past the new length are released before they are erased, so they do not come
        // back if the plan grows again.
        ScriptValue_SetUndefined(&drop->second);
        drop = m_written.erase(drop);
    }
    m_count = length;
}

int JSElementChange::Commit(bool throwOnReject)
{
    KVObjectBase* store = JS_Array_Store(m_array);
    if (!store) return JS_DEFINE_REJECTED;
    const auto old = static_cast<uint32_t>(store->m_slotCount);
    // Every verdict first, then every change.
    Refusal why = Refusal::None;
    for (const auto& [index, cell] : m_written) {
        // Judged against the store as it is now, not as it was when the change was recorded. A
        // recorded hole is tested for configurable only.
        why = Judge(m_array, LiveCell(store, index), HoldsElement(&cell), true);
        if (why != Refusal::None) return Refuse(why, throwOnReject);
    }
    // These live elements fall to the cut. Those with an entry were judged in the loop above.
    for (uint32_t i = m_cut; i < old; ++i) {
        if (m_written.count(i)) continue;
        why = Judge(m_array, &store->m_slots[i], false, false);
        if (why != Refusal::None) return Refuse(why, throwOnReject);
    }
    if ((m_lengthPut || m_count != old) && !JS_ArrayElements_LengthWritable(m_array))
        return Refuse(Refusal::LengthFixed, throwOnReject);

    // The last step that can fail, and it does so before an element is altered.
    if (!JS_ArrayStore_Resize(store, m_count)) return throwOnReject ? JS_DEFINE_THROW : JS_DEFINE_REJECTED;
    // Resizing leaves cells below both lengths alone, so those that were cut and then grown over
    // are emptied here: after lengths 5, 2 and 5 these are cells 2 to 4.
    for (uint32_t i = m_cut; i < std::min(old, m_count); ++i)
        if (!m_written.count(i)) JS_MakeHole(&store->m_slots[i]);
    for (const auto& [index, cell] : m_written) {
        // The index is within the store, because Resize drops entries at or past the planned
        // length.
        ScriptValue* live = &store->m_slots[index];
        live->Assign(cell);
        live->flags = cell.flags;
    }
    return JS_DEFINE_DONE;
}
