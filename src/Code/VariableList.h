#pragma once
// The named property list of an object: a fixed 64-bucket hash whose entries
// are keyed by a variable id, a name or any value. The buckets give the
// listing order (Object.keys, for-in, saved games); a list of many entries
// also keeps a look-up index beside them that grows with it, so that finding
// an entry costs the same at any count. Nodes of every list are recycled
// through one shared pool; each is one cache line, so that a walk or a
// look-up reads one line for each node it meets.
#include <cstdint>

#include "Code/Code_Value.h"

class IBuffer;

struct alignas(64) CVariableListNode {
    CVariableListNode* next;       // bucket chain; the shared free pool's while free
    CVariableListNode* prev;       // bucket chain, back
    CVariableListNode* indexNext;  // look-up index chain
    uint32_t hash;
    ScriptValue key;               // int32 variable id, string name, or any value
    ScriptValue value;             // flags hold the attribute bits

    // Copies with references counted.
    void Construct(const ScriptValue* newKey, const ScriptValue* newValue);
    void ConstructKey(const ScriptValue* newKey);
    void CopyConstruct(const CVariableListNode* other);
};
static_assert(sizeof(CVariableListNode) == 64);

class CVariableList {
public:
    static constexpr int32_t kBuckets = 64;

    // Lists of more entries than this keep a look-up index.
    static constexpr int32_t kIndexFrom = 128;

    CVariableList() = default;
    virtual ~CVariableList();
    CVariableList(const CVariableList&) = delete;
    CVariableList& operator=(const CVariableList&) = delete;

    int32_t Count() const { return m_count; }

    void Clear();
    void CopyFrom(const CVariableList* other);

    static CVariableListNode* NewIdNode(int32_t id);
    static CVariableListNode* NewNameNode(const char* name);
    static CVariableListNode* NewKeyNode(const ScriptValue* key);
    // Releases key and value and puts the node on the shared pool.
    static void FreeNode(CVariableListNode* node);
    // How many nodes all lists have freed so far: while it stays the same,
    // every node seen in a list is still there.
    static uint64_t FreedNodes();

    void Insert(CVariableListNode* node);
    void Remove(CVariableListNode* node);

    CVariableListNode* Find(const char* name) const;
    CVariableListNode* FindKey(const ScriptValue* key) const;
    CVariableListNode* FindId(int32_t id) const;
    bool HasId(int32_t id) const { return FindId(id) != nullptr; }

    bool GetById(int32_t id, int32_t arrayIndex, ScriptValue* out) const;
    bool SetById(int32_t id, int32_t arrayIndex, ScriptValue* value);

    // Bucket 0 to 63, each chain from its head (newest first).
    struct Iterator {
        CVariableListNode* node;
        int32_t bucket;
        int32_t endBucket;
        CVariableListNode* const* buckets;
        void Next();
    };
    Iterator IterBegin() const;

    // The named-variable section of a saved game: a count, then {name, value}
    // per entry. Id entries are written under their variable's name and name
    // entries under their own name; value-keyed entries have no name and are
    // left out.
    void SaveToBuffer(IBuffer* buffer) const;
    // Loads the section over the list of a fresh instance: an entry the list
    // has takes the saved value when it is writable (a built-in variable's
    // accessor is not) and the value is no object, which cannot come back;
    // with byId (an owner without slots) a name of an instance variable comes
    // back under its id; any other name comes back as a member, an internal
    // one only with a warning that it cannot. False when the data ends early
    // or holds a count that cannot fit, with the entries read so far put back.
    bool LoadFromBuffer(IBuffer* buffer, bool byId);

private:
    void FreeAllNodes();
    void PutSaved(const char* name, const ScriptValue* value, bool byId);
    // The first node of the hash, in listing order, that match accepts.
    template <typename Match>
    CVariableListNode* Lookup(uint32_t hash, Match match) const;
    CVariableListNode** IndexChain(uint32_t hash) const;
    // Makes the index of slots chains (a power of two) from the buckets;
    // false, the old index kept, when out of memory.
    bool BuildIndex(uint32_t slots);
    void FreeIndex();

    CVariableListNode* m_buckets[kBuckets] = {};
    int32_t m_count = 0;
    // Chains of the nodes by a spread of their hash, each (as a bucket) the
    // newest node first, so that of two nodes of one hash the index meets
    // first the one the bucket lists first. Null below kIndexFrom entries.
    CVariableListNode** m_index = nullptr;
    uint32_t m_indexBits = 0;
};
