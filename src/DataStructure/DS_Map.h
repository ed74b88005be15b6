#pragma once
// A map of values to values: a bucket hash table keyed by the CRC of the key.
// The bucket count is fixed for the map's life, so iteration order (buckets
// ascending, each bucket in insertion order) follows the hashes; an index
// beside the buckets finds keys without walking the chains. Keys are equal
// when their hashes are and they compare equal under DsPrecision.
// A map of a few elements has neither bucket array nor index: its elements
// lie in one chain in iteration order and a look-up walks it, so that the
// many small maps of a document cost their elements and little more. The
// bucket array and the index are made when it grows past kFew.
// Callers hold DsMutex while a map is reachable from another thread.
#include <cstdint>

#include "Base/Hash.h"
#include "Code/Code_Value.h"
#include "DataStructure/DS_MapCells.h"
#include "DataStructure/DS_MapIndex.h"

struct DsMapElement {
    ScriptValue key;
    ScriptValue value;

    DsMapElement(const ScriptValue* k, const ScriptValue* v);
    ~DsMapElement();
    DsMapElement(const DsMapElement&) = delete;
    DsMapElement& operator=(const DsMapElement&) = delete;
};

uint32_t DsMap_HashKey(const ScriptValue* key);

class DsMap {
public:
    static constexpr int32_t DEFAULT_BUCKETS = 256;
    // A count below 1 gives the default; counts are raised to a power of two
    // (so every bucket is reachable) and capped at 2^20.
    explicit DsMap(int32_t buckets = DEFAULT_BUCKETS);
    ~DsMap();
    DsMap(const DsMap&) = delete;
    DsMap& operator=(const DsMap&) = delete;

    // Room for count elements in the first cells the map takes, when its size
    // is known before it is filled.
    void Reserve(int32_t count) { m_cells.Reserve(count); }
    // True when added; false when an equal key exists (map unchanged).
    bool Add(const ScriptValue* key, const ScriptValue* value);
    // Overwrites the value of an equal key (true), else adds the pair (false).
    bool Replace(const ScriptValue* key, const ScriptValue* value);
    // Overwrites key and value of an equal key, or adds the pair. previous,
    // when given, receives the old value (the new one when the key was absent).
    void Set(const ScriptValue* key, const ScriptValue* value, ScriptValue* previous);
    // Add of a string key and a string value (when text is given) or the real.
    bool AddRealOrString(const char* key, double real, const char* text);
    // Adds the pair without looking for an equal key (the legacy text form
    // keeps repeated keys).
    bool AddDuplicate(const ScriptValue* key, const ScriptValue* value);
    // Removes the element; a nested structure it names stays alive.
    bool Delete(const ScriptValue* key);
    DsMapElement* FindElement(const ScriptValue* key);
    bool Exists(const ScriptValue* key) { return FindElement(key) != nullptr; }
    int32_t Size() const { return m_count; }
    bool Empty() const { return m_count == 0; }
    int32_t BucketCount() const { return m_bucketMask + 1; }
    bool Clearing() const { return m_clearing; }
    // True once an equal key was added beside another (AddDuplicate).
    bool HasRepeats() const { return m_repeats; }

    // Keys in iteration order; callers copy them before the map changes.
    // FindNext and FindPrevious start from the element of an equal key;
    // without one they take the first whose key compares equal by value
    // alone (no hash test), walking from the start.
    const ScriptValue* FindFirst();
    const ScriptValue* FindLast();
    const ScriptValue* FindNext(const ScriptValue* key);
    const ScriptValue* FindPrevious(const ScriptValue* key);

    // Destroys the nested structures its marked values name, then removes
    // every element. Takes DsMutex.
    void Clear();
    // Makes this map a copy of source (nothing when source is this map). The
    // copy's values carry no nested marks: the source stays the only owner of
    // its nested structures, so destroying one map never frees them under the
    // other. Old elements are removed without destroying what they name.
    void Copy(DsMap* source);

    // The text form (a new memory-manager text the caller frees). Read first
    // removes every element (without destroying nested structures); false for
    // a missing or foreign text. A text whose second character is ':' is the
    // legacy form, which keeps repeated keys. Callers hold DsMutex.
    char* Write();
    bool Read(const char* text, bool legacy);

    // Calls visit for each element in iteration order.
    template <typename F>
    void ForEach(F&& visit)
    {
        for (int32_t b = 0; b <= m_mask; ++b) {
            for (auto* node = m_buckets[b].first; node; node = node->next) visit(node->value);
        }
    }

    // Elements a map holds before it makes its bucket array and index.
    static constexpr int32_t kFew = 8;

private:
    using Node = Hash<DsMapElement>::Node;
    using Bucket = Hash<DsMapElement>::Bucket;
    // An element in its chain node's block: a look-up reaches the key
    // without a further pointer.
    struct Cell {
        Node node;
        DsMapElement element;
    };

    Node* FindNode(const ScriptValue* key, uint32_t hash) const;
    // FindNode in the one chain of a map without its index.
    [[gnu::noinline]] Node* FindInChain(const ScriptValue* key, uint32_t hash) const;
    // Appends the node to its bucket; in the one chain of a map without its
    // bucket array, after the nodes of its bucket and those before it.
    void Link(Node* node);
    // Link in the one chain: after the nodes of buckets up to the node's own.
    [[gnu::noinline]] void LinkInChain(Bucket& chain, Node* node);
    void Unlink(Node* node);
    // Indexes every node but repeats and spreads them over the bucket array;
    // false, map unchanged, when the index cannot be made. Without room for
    // the bucket array the map keeps its one chain.
    bool Grow();
    // Back to one empty chain, bucket array and index given back.
    void Forget();
    DsMapElement* Find(const ScriptValue* key, uint32_t hash) const;
    // indexed: no equal key is in the map. A repeated key stays out of the
    // index until the elements before it go.
    bool Insert(const ScriptValue* key, const ScriptValue* value, uint32_t hash, bool indexed);
    // Removes every element, destroying the nested structures their marked
    // values name when asked.
    void RemoveAll(bool destroyNested = false);
    // Unlinks the node and gives its cell back, element destroyed.
    void Drop(Node* node);
    const ScriptValue* FirstKeyFrom(int32_t bucket) const;
    const ScriptValue* LastKeyFrom(int32_t bucket) const;

    Bucket m_few{};
    Bucket* m_buckets = &m_few;  // m_few until the bucket array is made
    int32_t m_mask = 0;          // of m_buckets
    int32_t m_bucketMask;        // the bucket count's, fixed
    int32_t m_count = 0;
    bool m_indexed = false;
    DsMapCells<Cell> m_cells;
    // Every element but the repeats of an earlier key, by hash, once the map
    // has grown past kFew.
    DsMapIndex<Node> m_index;
    bool m_repeats = false;
    bool m_clearing = false;
};
