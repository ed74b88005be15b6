/*
 * Stores the values of script objects by slot number or by name, and recycles both objects and
 * cells. An object with a slot array is indexed directly; one without gets a SlotStore on its
 * first GetSlot, whose own cells are used up before ScriptValuePool is asked. Alloc registers an
 * object with the collector; Free unregisters it, then deletes it or empties it into the object
 * pool. The Add methods write through AdderTarget, which refuses objects that are not extensible.
 */
#include "Code/ObjectBase.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "Base/MemoryManager.h"
#include "Code/Code_ValueConvert.h"
#include "Code/GCRegistry.h"
#include "Code/Object/JS_Main.h"
#include "Code/VariableList.h"
#include "Code/Code_Variable.h"
#include "GameData/GameHeader.h"

// ---------------------------------------------------------------- slot hash

bool SlotHash::Init(int32_t newCapacity)
{
    // newCapacity must be a power of two, since mask keeps the low bits of a hash. A failure
    // changes only entries, which lets Grow put the old table back.
    entries = static_cast<Entry*>(QS_ALLOC(sizeof(Entry) * static_cast<size_t>(newCapacity), true));
    if (!entries) return false;
    entriesInline = false;
    capacity = newCapacity;
    count = 0;
    mask = newCapacity - 1;
    growThreshold = static_cast<int32_t>(static_cast<float>(newCapacity) * 0.8f);
    return true;
}

int32_t SlotHash::Find(int32_t slot) const
{
    const uint32_t h = HashKey(slot);
    int32_t i = static_cast<int32_t>(h) & mask;
    for (int32_t d = 0;; ++d, i = (i + 1) & mask) {
        const Entry& e = entries[i];
        if (e.hash == 0) return -1;
        // How far the resident sits from its home place; adding the capacity handles entries that
        // wrapped around. At capacity 8, hash 7 found at place 1 gives (8 + 1 - 7) & 7 = 2.
        int32_t resident = (capacity + i - (static_cast<int32_t>(e.hash) & mask)) & mask;
        // Insert would have taken this place from a resident nearer its home than the sought key
        // is, so the key is absent.
        if (resident < d) return -1;
        // The hash is the slot number plus one, so for slots from 0 to INT32_MAX - 1 an equal hash
        // means the same slot.
        if (e.hash == h) return i;
    }
}

void SlotHash::Insert(int32_t slot, ScriptValue* cell)
{
    // At capacity 8 the threshold is 6, so the table takes seven entries and doubles on the eighth
    // insert, while an empty entry is still left to stop the probes.
    if (count > growThreshold) Grow();
    ++count;
    Entry placing{HashKey(slot), slot, cell};
    int32_t i = static_cast<int32_t>(placing.hash) & mask;
    for (int32_t d = 0;; ++d, i = (i + 1) & mask) {
        Entry& e = entries[i];
        if (e.hash == 0) {
            e = placing;
            return;
        }
        int32_t resident = (capacity + i - (static_cast<int32_t>(e.hash) & mask)) & mask;
        // The entry farther from home takes the place, and the displaced one moves on from its own
        // distance. Find's early stop depends on this order.
        if (resident < d) {
            Entry displaced = e;
            e = placing;
            placing = displaced;
            d = resident;
        }
    }
}

void SlotHash::Grow()
{
    Entry* old = entries;
    const bool oldInline = entriesInline;
    int32_t oldCapacity = capacity;
    if (!Init(oldCapacity * 2)) {
        // Out of memory: keep probing the full table rather than lose entries.
        entries = old;
        return;
    }
    for (int32_t i = 0; i < oldCapacity; ++i) {
        // Init reset count to 0 and Insert counts the entries again. Only cell pointers are
        // copied, so the values keep their addresses.
        if (old[i].hash != 0) Insert(old[i].slot, old[i].cell);
    }
    if (!oldInline) QS_FREE(old);
}

// ---------------------------------------------------------------- slot store

namespace {
// SlotStore::Of casts the hash pointer back to its store, and ReleaseSlots frees the whole block
// through it.
static_assert(offsetof(SlotStore, hash) == 0, "an object's hash opens its store");

SlotHash* NewSlotStore()
{
    auto* store = static_cast<SlotStore*>(QS_ALLOC(sizeof(SlotStore), true));
    if (!store) return nullptr;
    // Set up by hand because Init would allocate a separate table. The zeroed block already makes
    // the table's entries empty.
    SlotHash& hash = store->hash;
    hash.capacity = SlotStore::kTable;
    hash.count = 0;
    hash.mask = SlotStore::kTable - 1;
    hash.growThreshold = static_cast<int32_t>(static_cast<float>(SlotStore::kTable) * 0.8f);
    hash.entries = store->table;
    hash.entriesInline = true;
    for (int32_t& slot : store->cellSlot) slot = -1;
    return &hash;
}

bool InStore(const SlotStore* store, const ScriptValue* cell)
{
    return cell >= store->cells && cell < store->cells + SlotStore::kCells;
}

// A fresh undefined cell for slot n: the store's next free one, else one from the pool.
ScriptValue* TakeCell(SlotHash* hash, int32_t n)
{
    SlotStore* store = SlotStore::Of(hash);
    // A negative n skips the store, where -1 marks a free cell. The first four other slots asked
    // for get the store's cells, whatever their numbers.
    for (int32_t k = 0; n >= 0 && k < SlotStore::kCells; ++k) {
        if (store->cellSlot[k] != -1) continue;
        store->cellSlot[k] = n;
        store->cells[k] = ScriptValue_Undefined();
        return &store->cells[k];
    }
    return ScriptValuePool::Take();
}
}  // namespace

// ---------------------------------------------------------------- cell pool

namespace {
// A new block's cells are handed out in address order from its untouched
// remainder once the free list is empty: neither filled nor linked up front,
// so its pages are written (and faulted in) only as its cells are taken.
struct PoolState {
    void* blocks;  // each block's first word links the next
    ScriptValue* freeCells;
    ScriptValue* fresh;  // the newest block's first cell never handed out
    ScriptValue* freshEnd;
};
PoolState s_pool = {};

ScriptValue* FirstCell(void* block)
{
    // The offset clears the link in the first word and the rounding aligns to 16. The first cell
    // lies at most 35 bytes in, and 35 + 65535 * 16 = 1048595 stays within kBlockSize.
    auto address = reinterpret_cast<uintptr_t>(block) + 20;
    address = (address + 15) & ~static_cast<uintptr_t>(15);
    return reinterpret_cast<ScriptValue*>(address);
}
}  // namespace

void ScriptValuePool::Grow()
{
    // Operator new throws on failure instead of giving null, so Take has no null test. Calling
    // this before the fresh range is used up would abandon the cells left in it.
    void* block = ::operator new(kBlockSize);
    *static_cast<void**>(block) = s_pool.blocks;
    s_pool.blocks = block;
    s_pool.fresh = FirstCell(block);
    s_pool.freshEnd = s_pool.fresh + kCellsPerBlock;
}

ScriptValue* ScriptValuePool::Take()
{
    ScriptValue* cell = s_pool.freeCells;
    if (cell) {
        s_pool.freeCells = *reinterpret_cast<ScriptValue**>(cell);
    } else {
        if (s_pool.fresh == s_pool.freshEnd) Grow();
        cell = s_pool.fresh++;
    }
    *cell = ScriptValue_Undefined();
    return cell;
}

// The link overwrites the payload, so the value must have been released already. A cell returned
// twice in a row would link to itself and be handed out repeatedly.
void ScriptValuePool::Return(ScriptValue* cell)
{
    *reinterpret_cast<ScriptValue**>(cell) = s_pool.freeCells;
    s_pool.freeCells = cell;
}

bool ScriptValuePool::Owns(const ScriptValue* cell)
{
    for (void* block = s_pool.blocks; block; block = *static_cast<void**>(block)) {
        const ScriptValue* first = FirstCell(block);
        if (cell >= first && cell < first + kCellsPerBlock) return true;
    }
    return false;
}

// ---------------------------------------------------------------- objects

namespace {
KVObjectBase* s_objectPool = nullptr;
int32_t s_objectPoolCount = 0;

void ReleaseCell(ScriptValue* cell)
{
    ScriptValue_SetUndefined(cell);
    if (ScriptValuePool::Owns(cell)) ScriptValuePool::Return(cell);
}
}  // namespace

// m_slotCapacity is set although no array exists yet, so it says nothing about storage until
// m_slots is set.
KVObjectBase::KVObjectBase(int32_t slotCount, uint32_t defaultKind)
    : m_slotCount(slotCount), m_slotCapacity(slotCount), m_defaultKind(defaultKind)
{
    if (ObjectMode) m_properties = new CVariableList();
}

KVObjectBase::~KVObjectBase()
{
    // Free has already removed the objects it deletes or pools, so Remove can run twice for one
    // object.
    GCRegistry::Remove(this);
    ReleaseSlots();
    QS_FREE(m_slots);
    m_slots = nullptr;
    delete m_properties;
    m_properties = nullptr;
    m_slotCount = 0;
}

void KVObjectBase::ReleaseSlots()
{
    if (m_slotHash) {
        SlotStore* store = SlotStore::Of(m_slotHash);
        for (int32_t i = 0; i < m_slotHash->capacity; ++i) {
            ScriptValue* cell = m_slotHash->entries[i].cell;
            if (m_slotHash->entries[i].hash == 0) continue;
            // A store cell has its value released but must not enter the cell pool, because its
            // memory goes with the store.
            if (InStore(store, cell)) ScriptValue_SetUndefined(cell);
            else ReleaseCell(cell);
        }
        if (!m_slotHash->entriesInline) QS_FREE(m_slotHash->entries);
        QS_FREE(store);
        m_slotHash = nullptr;
    }
    // Every cell of the array: SlotAt writes past the slot count of an object
    // whose array came with it from the pool.
    if (m_slots) {
        for (int32_t i = 0; i < m_slotCapacity; ++i) ScriptValue_SetUndefined(&m_slots[i]);
    }
}

// The slot array holds at least count values afterwards (new ones zeroed).
bool KVObjectBase::EnsureArray(int32_t count)
{
    int32_t wanted = count > 0 ? count : 1;
    if (!m_slots) {
        m_slots = static_cast<ScriptValue*>(QS_ALLOC(sizeof(ScriptValue) * static_cast<size_t>(wanted), true));
        if (!m_slots) return false;
        m_slotCapacity = wanted;
        return true;
    }
    if (m_slotCapacity >= count) return true;
    // Kept as a number because the old pointer is invalid once the block has moved. With capacity
    // 4 and count 10, cells 4 to 9 are zeroed and the 4 moved values are fixed up, so
    // m_slotCapacity changes last.
    auto old = reinterpret_cast<uintptr_t>(m_slots);
    auto* grown = static_cast<ScriptValue*>(QS_REALLOC(m_slots, sizeof(ScriptValue) * static_cast<size_t>(count)));
    if (!grown) return false;
    std::memset(static_cast<void*>(grown + m_slotCapacity), 0, sizeof(ScriptValue) * static_cast<size_t>(count - m_slotCapacity));
    ScriptValue_FixOwnersAfterMove(grown, old, m_slotCapacity);
    m_slots = grown;
    m_slotCapacity = count;
    return true;
}

KVObjectBase* KVObjectBase::Alloc(int32_t slotCount, uint32_t defaultKind, bool withArray)
{
    KVObjectBase* object = s_objectPool;
    if (object) {
        s_objectPool = object->m_parentScope;
        // Left in place, the pool's link would look like an enclosing scope.
        object->m_parentScope = nullptr;
        --s_objectPoolCount;
        if (withArray) {
            if (!object->EnsureArray(slotCount)) {
                // The object still works without an array, as SlotAt falls back to the slot hash.
                // The array's values were released when the object was pooled.
                QS_FREE(object->m_slots);
                object->m_slots = nullptr;
            }
        } else {
            // The array of an earlier life (a call's locals, an element
            // store) goes: an object asked for without one keeps its slots
            // in the slot hash as a new one does, and the walks over members
            // (for-in, keys, the text forms) find its slots only there.
            QS_FREE(object->m_slots);
            object->m_slots = nullptr;
            object->m_slotCapacity = slotCount;
        }
    } else {
        object = new KVObjectBase(slotCount, defaultKind);
        if (withArray) object->EnsureArray(slotCount);
    }
    object->m_slotCount = slotCount;
    object->m_defaultKind = defaultKind;
    // Fresh arrays are zeroed (the kind of the real 0): every cell takes the default kind.
    if (object->m_slots) {
        for (int32_t i = 0; i < slotCount; ++i) object->m_slots[i].kind = defaultKind;
    }
    object->m_registryIndex = GCRegistry::Add(object);
    return object;
}

void KVObjectBase::Free(KVObjectBase* object)
{
    if (!object) return;
    // Done first, so the collector's registry does not list an object that is being emptied or
    // pooled.
    GCRegistry::Remove(object);
    if (object->m_kind != OBJECT_KIND_PLAIN) {
        delete object;
        return;
    }
    object->ReleaseSlots();
    // The emptied list and the slot array stay with the object for its next life.
    if (object->m_properties && object->m_properties->Count() > 0) object->m_properties->Clear();
    object->m_scopeCaptured = false;
    object->m_parentScope = s_objectPool;
    s_objectPool = object;
    ++s_objectPoolCount;
}

void KVObjectBase::FreePool()
{
    while (KVObjectBase* object = s_objectPool) {
        s_objectPool = object->m_parentScope;
        delete object;
    }
    s_objectPoolCount = 0;
}

int32_t KVObjectBase::PoolCount() { return s_objectPoolCount; }

ScriptValue* KVObjectBase::GetSlot(int32_t n)
{
    if (!m_slotHash) {
        m_slotHash = NewSlotStore();
        if (!m_slotHash) return nullptr;
    }
    if (n >= 0) {
        if (ScriptValue* own = SlotStore::Of(m_slotHash)->OwnCell(n)) return own;
    }
    // Most other slots sit at the place the hash looks first: no search for them.
    const uint32_t key = SlotHash::HashKey(n);
    // Slot 9 has key 10 and, with mask 7, home place 2; if slot 1 (key 2) sits there, Find has to
    // probe on.
    const SlotHash::Entry& home = m_slotHash->entries[key & static_cast<uint32_t>(m_slotHash->mask)];
    if (home.hash == key) return home.cell;
    int32_t index = m_slotHash->Find(n);
    if (index >= 0) return m_slotHash->entries[index].cell;
    ScriptValue* cell = TakeCell(m_slotHash, n);
    cell->kind = m_defaultKind;
    // A growth here moves the table but not the cells, so cell can still be returned.
    m_slotHash->Insert(n, cell);
    return cell;
}

ScriptValue* KVObjectBase::PeekSlot(int32_t n)
{
    if (n < 0) return nullptr;
    if (m_slots) return n < m_slotCapacity ? &m_slots[n] : nullptr;
    if (!m_slotHash) return nullptr;
    // The store's own cells are entered in the table too, so Find reaches them as well as pooled
    // ones.
    const int32_t index = m_slotHash->Find(n);
    return index >= 0 ? m_slotHash->entries[index].cell : nullptr;
}

bool KVObjectBase::ReserveSlots(int32_t count)
{
    // Slots held in the slot hash stay there: only arrays grow.
    if (!m_slots && m_slotHash) return false;
    const int32_t had = m_slots ? m_slotCapacity : 0;
    if (!EnsureArray(count)) return false;
    // EnsureArray leaves new cells zeroed, which would read as the real 0.
    for (int32_t i = had; i < m_slotCapacity; ++i) m_slots[i].kind = VALUE_UNSET;
    return true;
}

ScriptValue* KVObjectBase::FindOrAllocProperty(const char* name)
{
    // An internal property never lives in a declared variable's slot; a
    // stored key reaches the slot of the data name it stands for.
    const char* slotName = JS_IsInternalKey(name) ? nullptr : JS_PropertyName(name);
    int32_t slot = !slotName                          ? -1
                   : this == Variable_GlobalObject() ? Variable_FindGlobal(slotName)
                                                      : Variable_FindInstance(slotName);
    // A variable number beyond this object's slot count falls through to the named list, which is
    // searched by the stored key and not by slotName.
    if (slot >= 0 && slot < m_slotCount) return SlotAt(slot);
    if (!m_properties) return nullptr;
    CVariableListNode* node = m_properties->Find(name);
    if (!node) {
        node = CVariableList::NewNameNode(name);
        if (!node) return nullptr;
        m_properties->Insert(node);
    }
    return &node->value;
}

bool KVObjectBase::IsExtensible()
{
    ScriptValue found = ScriptValue_Undefined();
    JS_Object_GetProperty(this, &found, "[[Extensible]]");
    // A missing property leaves the object extensible; a stored 0, as AddBool writes for false,
    // closes it.
    bool closed = found.Kind() != VALUE_UNSET && found.real == 0.0;
    if (found.Kind() != VALUE_UNSET) ScriptValue_SetUndefined(&found);
    return !closed;
}

ScriptValue* KVObjectBase::AdderTarget(const char* name)
{
    // Tested before the lookup so that a closed object gains no empty cell. It also refuses to
    // overwrite a property that exists.
    if (!IsExtensible()) return nullptr;
    ScriptValue* cell = FindOrAllocProperty(name);
    // Most adders write payload and kind directly, so the old value is released here.
    if (cell) ScriptValue_SetUndefined(cell);
    return cell;
}

void KVObjectBase::AddString(const char* name, const char* text, uint32_t flags)
{
    if (ScriptValue* cell = AdderTarget(name)) {
        ScriptValue_InitString(cell, text);
        cell->flags = flags;
    }
}

void KVObjectBase::AddValue(const char* name, const ScriptValue* value, uint32_t flags)
{
    if (ScriptValue* cell = AdderTarget(name)) {
        // The cell has already been emptied, so value must not point to it.
        cell->Assign(*value);
        cell->flags = flags;
    }
}

void KVObjectBase::AddInt(const char* name, int32_t value, uint32_t flags) { AddReal(name, value, flags); }

void KVObjectBase::AddReal(const char* name, double value, uint32_t flags)
{
    if (ScriptValue* cell = AdderTarget(name)) {
        cell->real = value;
        cell->kind = VALUE_REAL;
        cell->flags = flags;
    }
}

void KVObjectBase::AddObject(const char* name, KVObjectBase* object, uint32_t flags)
{
    if (ScriptValue* cell = AdderTarget(name)) {
        cell->obj = object;
        cell->kind = VALUE_OBJECT;
        cell->flags = flags;
    }
}

void KVObjectBase::AddPointer(const char* name, void* pointer, uint32_t flags)
{
    if (ScriptValue* cell = AdderTarget(name)) {
        cell->ptr = pointer;
        cell->kind = VALUE_PTR;
        cell->flags = flags;
    }
}

void KVObjectBase::AddBool(const char* name, bool value, uint32_t flags) { AddReal(name, value ? 1.0 : 0.0, flags); }

void KVObjectBase::AddNull(const char* name, uint32_t flags)
{
    if (ScriptValue* cell = AdderTarget(name)) {
        cell->i64 = 0;
        cell->kind = VALUE_NULL;
        cell->flags = flags;
    }
}

KVObjectBase* ScriptValue_NewObject(ScriptValue* value)
{
    // Without an array, slots are made in the hash as they are first asked for.
    KVObjectBase* object = KVObjectBase::Alloc(Variable_InstanceCount(), VALUE_UNSET, false);
    value->obj = object;
    value->kind = VALUE_OBJECT;
    return object;
}

KVObjectBase* AllocLocalsObject(int32_t n) { return KVObjectBase::Alloc(n, VALUE_UNSET, true); }
