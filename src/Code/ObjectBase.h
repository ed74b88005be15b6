#pragma once
// The object base of every script-visible object (instances, the global
// object, locals objects of calls, object-model objects): numbered value slots
// held in an array or in a per-object slot hash of pooled cells, the named
// property list of object mode, and the object's place in the collector's
// registry. Plain objects are recycled through an object pool.
#include <cstdint>

#include "Code/Code_Value.h"

class CVariableList;

// Open-addressing map from slot number to value cell (Robin Hood probing).
struct SlotHash {
    struct Entry {
        uint32_t hash;  // 0 = empty
        int32_t slot;
        ScriptValue* cell;
    };

    int32_t capacity;
    int32_t count;
    int32_t mask;
    int32_t growThreshold;
    Entry* entries;
    // The entries lie in the allocation that holds the hash (an object's slot
    // store): a growth leaves them there instead of freeing them.
    bool entriesInline;

    static uint32_t HashKey(int32_t slot) { return (static_cast<uint32_t>(slot) + 1u) & 0x7FFFFFFFu; }

    // False when the entries cannot be allocated.
    bool Init(int32_t newCapacity);
    int32_t Find(int32_t slot) const;
    // Callers insert only slots that are absent.
    void Insert(int32_t slot, ScriptValue* cell);
    void Grow();
};

// An object's slot hash with its first table and its first cells, in one
// allocation (an object's m_slotHash is always the hash of one): an object
// with few variables has them in one block after its record, found by their
// numbers in the block's head, where a hash, a table and pooled cells apart
// would each be a cache miss of their own. The cells never move (a growth
// moves only the table), as cells must not.
struct SlotStore {
    static constexpr int32_t kCells = 4;
    static constexpr int32_t kTable = 8;
    SlotHash hash;
    int32_t cellSlot[kCells];  // the slot each cell holds; -1 while free
    ScriptValue cells[kCells];
    SlotHash::Entry table[kTable];

    static SlotStore* Of(SlotHash* hash) { return reinterpret_cast<SlotStore*>(hash); }
    // The store's own cell of slot n (n >= 0); null when the slot is elsewhere or absent.
    [[gnu::always_inline]] ScriptValue* OwnCell(int32_t n)
    {
        for (int32_t k = 0; k < kCells; ++k) {
            if (cellSlot[k] == n) return &cells[k];
        }
        return nullptr;
    }
};

// The process-wide pool of 16-byte value cells, carved from 1 MB blocks.
struct ScriptValuePool {
    static constexpr int32_t kCellsPerBlock = 65535;
    static constexpr size_t kBlockSize = 1048596;

    // A cell with kind undefined and a zero payload.
    static ScriptValue* Take();
    static void Return(ScriptValue* cell);
    static bool Owns(const ScriptValue* cell);
    static void Grow();
};

// Root of the object classes: a destructor and the slot reference.
class CInstanceBase {
public:
    virtual ~CInstanceBase() {}
    virtual ScriptValue* SlotRef(int32_t n) = 0;
};

enum : int32_t {
    OBJECT_KIND_PLAIN = 0,
    OBJECT_KIND_INSTANCE = 1,
    OBJECT_KIND_ACCESSOR = 2,
};

class KVObjectBase : public CInstanceBase {
public:
    KVObjectBase(int32_t slotCount, uint32_t defaultKind);
    ~KVObjectBase() override;
    KVObjectBase(const KVObjectBase&) = delete;
    KVObjectBase& operator=(const KVObjectBase&) = delete;

    // A plain object from the pool, or a new one; registered with the collector.
    static KVObjectBase* Alloc(int32_t slotCount, uint32_t defaultKind, bool withArray);
    // Releases an object no longer referenced: plain objects are emptied and
    // pooled, instances and accessor pairs deleted.
    static void Free(KVObjectBase* object);
    // Deletes every pooled object.
    static void FreePool();
    static int32_t PoolCount();

    // A slot array too short for n (an object from the pool keeps the array of
    // its earlier life) grows first; null only when out of memory.
    ScriptValue* SlotAt(int32_t n)
    {
        if (!m_slots) return GetSlot(n);
        return n < m_slotCapacity || ReserveSlots(n + 1) ? &m_slots[n] : nullptr;
    }
    // The cell of slot n in the slot hash, made on demand; null only when out of memory.
    ScriptValue* GetSlot(int32_t n);
    ScriptValue* SlotRef(int32_t n) override { return GetSlot(n); }
    // The cell of slot n when it exists, without making one; null otherwise.
    ScriptValue* PeekSlot(int32_t n);
    // The slot array holds at least count cells afterwards (new ones unset);
    // false when it cannot grow.
    bool ReserveSlots(int32_t count);

    // Object mode: the cell of a declared variable's slot, else the named
    // property (made when absent); name is a stored key (JS_PropertyKey).
    ScriptValue* FindOrAllocProperty(const char* name);
    bool IsExtensible();

    void AddString(const char* name, const char* text, uint32_t flags);
    void AddValue(const char* name, const ScriptValue* value, uint32_t flags);
    void AddInt(const char* name, int32_t value, uint32_t flags);
    void AddReal(const char* name, double value, uint32_t flags);
    void AddObject(const char* name, KVObjectBase* object, uint32_t flags);
    void AddPointer(const char* name, void* pointer, uint32_t flags);
    void AddBool(const char* name, bool value, uint32_t flags);
    void AddNull(const char* name, uint32_t flags);

    // Pointers first, then the 4-byte fields and the flag: no gap inside the
    // record, and a derived record (an instance) starts its own fields right
    // after the flag.
    ScriptValue* m_slots = nullptr;           // slot array, null when slots live in the slot hash
    // The enclosing scope object of the object model; in the object pool,
    // where an object has no scope, the pool's link.
    KVObjectBase* m_parentScope = nullptr;
    CVariableList* m_properties = nullptr;    // object mode only
    SlotHash* m_slotHash = nullptr;
    int32_t m_slotCount = 0;
    int32_t m_slotCapacity = 0;               // values the slot array holds
    uint32_t m_visitMark = 0;                 // cycle guard of the text form
    uint32_t m_markStamp = 0;                 // last collection pass that reached the object
    int32_t m_registryIndex = -1;
    int32_t m_kind = OBJECT_KIND_PLAIN;
    uint32_t m_defaultKind = VALUE_UNSET;
    // An activation object that a function object keeps as its scope: the
    // call that made it leaves it to the collector instead of freeing it.
    bool m_scopeCaptured = false;

protected:
    // Releases every slot value (array and hash), frees the hash; the array stays.
    void ReleaseSlots();

private:
    // The property cell an adder writes to; null when the object is not extensible.
    ScriptValue* AdderTarget(const char* name);
    bool EnsureArray(int32_t count);
};

// The value (a fresh one: its old payload is not released, its flags are
// kept) becomes a reference to a new pooled object with one unset slot per
// instance variable and no slot storage yet.
KVObjectBase* ScriptValue_NewObject(ScriptValue* value);
// The locals object of a call: n unset slots with their storage, no scope parent.
KVObjectBase* AllocLocalsObject(int32_t n);
