/*
 * Stores script values under script keys in bucket chains that fix the iteration order, and speeds
 * look-ups with a separate index once the map has outgrown its single chain. An operation hashes
 * the key once, finds its node through the index or the chain, and then changes the element in
 * place, inserts a new cell or drops one. The chains hold every element, while the index leaves
 * out repeats of an earlier key, so deletion has to promote the next repeat. Emptying the map must
 * destroy the elements before their cells are released.
 */
#include "DataStructure/DS_Map.h"

#include <cstring>
#include <new>

#include "Base/CRC32.h"
#include "Code/Code_ValueConvert.h"
#include "DataStructure/DS_Handles.h"
#include "DataStructure/DS_Values.h"

namespace {
// The mask of a bucket count: raised to a power of two.
int32_t MaskFor(int32_t requested)
{
    if (requested < 1) requested = DsMap::DEFAULT_BUCKETS;
    // Doubling from 1 gives the power of two: a request of 100 stops at 128 and returns mask 127,
    // and one above 2^20 stops at 2^20.
    int32_t n = 1;
    while (n < requested && n < (1 << 20)) n <<= 1;
    return n - 1;
}
}  // namespace

DsMapElement::DsMapElement(const ScriptValue* k, const ScriptValue* v)
{
    // Both fields are made undefined first, because Assign works on a value that already exists.
    key = ScriptValue_Undefined();
    value = ScriptValue_Undefined();
    key.Assign(*k);
    value.Assign(*v);
}

DsMapElement::~DsMapElement()
{
    ScriptValue_SetUndefined(&key);
    ScriptValue_SetUndefined(&value);
}

// Equal keys must hash alike or a look-up misses them, so the hash follows the kind: text by its
// characters, the pointer-like kinds by their 64 bits, numbers by their value as a double.
uint32_t DsMap_HashKey(const ScriptValue* key)
{
    switch (key->Kind()) {
    case VALUE_STRING: {
        const char* text = ScriptValue_StringText(key);
        return text ? CRC32_String(text) : 0xFFFFFFFFu;
    }
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_VEC3:
    case VALUE_OBJECT:
    case VALUE_VEC4:
    case VALUE_VEC44:
    case VALUE_ACCESSOR:
        return CRC32_Calc(&key->i64, sizeof key->i64);
    case VALUE_UNDEFINED:
    case VALUE_UNSET:
        return 0;
    case VALUE_INT64:
        // An integer no double holds equals no number: its own bits keep it
        // apart from the number it would round to.
        if (key->i64 != DoubleToInt64(static_cast<double>(key->i64)) || key->i64 == INT64_MAX)
            return CRC32_Calc(&key->i64, sizeof key->i64);
        // An integer that a double holds exactly is hashed as that double, so int64 5 and real 5.0
        // land in the same bucket and can match as one key.
        [[fallthrough]];
    default: {
        double d = ScriptValue_ToReal(key);
        return CRC32_Calc(&d, sizeof d);
    }
    }
}

DsMap::DsMap(int32_t buckets) : m_bucketMask(MaskFor(buckets)) {}

DsMap::~DsMap()
{
    // Clear returns early when the map is already clearing; the Forget after it is a harmless
    // repeat on a map that was emptied.
    Clear();
    Forget();
}

// The look-up of a map that has grown stays small enough to be inlined into
// its callers, as it was before small maps: the walk of a small map's chain
// is a call of its own.
inline DsMap::Node* DsMap::FindNode(const ScriptValue* key, uint32_t hash) const
{
    if (!m_indexed) [[unlikely]]
        return FindInChain(key, hash);
    return m_index.Find(hash, [key](const Node* node) { return DsCompare(&node->value->key, key) == 0; });
}

DsMap::Node* DsMap::FindInChain(const ScriptValue* key, uint32_t hash) const
{
    for (Node* node = m_few.first; node; node = node->next) {
        if (static_cast<uint32_t>(node->key) == hash && DsCompare(&node->value->key, key) == 0) return node;
    }
    return nullptr;
}

void DsMap::Link(Node* node)
{
    Bucket& bucket = m_buckets[static_cast<uint32_t>(node->key) & static_cast<uint32_t>(m_mask)];
    ++m_count;
    // Differing masks mean that one chain stands in for all the buckets, so the node must be
    // placed by its bucket number instead of simply appended.
    if (m_mask != m_bucketMask) [[unlikely]] {
        LinkInChain(bucket, node);
        return;
    }
    node->prev = bucket.last;
    node->next = nullptr;
    (bucket.last ? bucket.last->next : bucket.first) = node;
    bucket.last = node;
}

void DsMap::LinkInChain(Bucket& chain, Node* node)
{
    const uint32_t mine = static_cast<uint32_t>(node->key) & static_cast<uint32_t>(m_bucketMask);
    Node* before = chain.last;
    // Walks back past higher buckets only. With chain buckets 3, 7, 7, 9, a new node of bucket 7
    // passes the 9 and lands after the second 7, so nodes of one bucket keep their insertion
    // order.
    while (before && (static_cast<uint32_t>(before->key) & static_cast<uint32_t>(m_bucketMask)) > mine)
        before = before->prev;
    Node* after = before ? before->next : chain.first;
    node->prev = before;
    node->next = after;
    (before ? before->next : chain.first) = node;
    (after ? after->prev : chain.last) = node;
}

void DsMap::Unlink(Node* node)
{
    Bucket& bucket = m_buckets[static_cast<uint32_t>(node->key) & static_cast<uint32_t>(m_mask)];
    (node->prev ? node->prev->next : bucket.first) = node->next;
    (node->next ? node->next->prev : bucket.last) = node->prev;
    --m_count;
}

// Runs when the ninth element is already linked, so that node is indexed here too and Insert does
// not index it again.
bool DsMap::Grow()
{
    // In iteration order, so that of equal keys the first is indexed.
    for (int32_t b = 0; b <= m_mask; ++b) {
        for (Node* node = m_buckets[b].first; node; node = node->next) {
            const bool repeat =
                m_repeats && m_index.Find(static_cast<uint32_t>(node->key), [node](const Node* other) {
                    return DsCompare(&other->value->key, &node->value->key) == 0;
                });
            if (repeat) continue;
            if (!m_index.Insert(node)) {
                m_index.Clear();
                return false;
            }
        }
    }
    m_indexed = true;
    if (m_mask == m_bucketMask) return true;
    auto* buckets =
        static_cast<Bucket*>(QS_ALLOC(sizeof(Bucket) * (static_cast<size_t>(m_bucketMask) + 1), true));
    // The index alone is enough to go on: the mask stays 0 and later nodes are still sorted into
    // the one chain.
    if (!buckets) return true;
    Node* node = m_few.first;
    m_few = Bucket{};
    m_buckets = buckets;
    m_mask = m_bucketMask;
    // Link counts each node again, so the count is saved here and put back after the loop; nine
    // elements would otherwise read as 18.
    const int32_t count = m_count;
    while (node) {
        // Link overwrites the node's next pointer, so it is read first. The chain is already
        // sorted by bucket, so appending in this order leaves the iteration order unchanged.
        Node* next = node->next;
        Link(node);
        node = next;
    }
    m_count = count;
    return true;
}

// Destroys no element and frees no cell; callers deal with those themselves.
void DsMap::Forget()
{
    m_index.Clear();
    if (m_buckets != &m_few) QS_FREE(m_buckets);
    m_few = Bucket{};
    m_buckets = &m_few;
    m_mask = 0;
    m_count = 0;
    m_indexed = false;
}

DsMapElement* DsMap::Find(const ScriptValue* key, uint32_t hash) const
{
    const Node* node = FindNode(key, hash);
    return node ? node->value : nullptr;
}

bool DsMap::Insert(const ScriptValue* key, const ScriptValue* value, uint32_t hash, bool indexed)
{
    Cell* cell = m_cells.Take();
    if (!cell) return false;
    Node* node = &cell->node;
    node->key = static_cast<int32_t>(hash);
    node->value = new (&cell->element) DsMapElement(key, value);
    Link(node);
    // Set before Grow runs, since Grow looks for repeats only when this flag is on.
    if (!indexed) m_repeats = true;
    if (!m_indexed) {
        if (m_count <= kFew || Grow()) return true;
    } else if (!indexed || m_index.Insert(node)) {
        return true;
    }
    // The index could not take the node, so the new element is taken out again and the map holds
    // what it held before the call.
    Drop(node);
    return false;
}

// Leaves the index alone, so an indexed node must be erased from it first. Unlinking comes before
// Give, which reuses the node's next pointer for the free list. The cast holds because the node is
// the first member of its cell.
void DsMap::Drop(Node* node)
{
    Unlink(node);
    node->value->~DsMapElement();
    m_cells.Give(reinterpret_cast<Cell*>(node));
}

DsMapElement* DsMap::FindElement(const ScriptValue* key)
{
    return Find(key, DsMap_HashKey(key));
}

bool DsMap::Add(const ScriptValue* key, const ScriptValue* value)
{
    const uint32_t hash = DsMap_HashKey(key);
    if (Find(key, hash)) return false;
    return Insert(key, value, hash, true);
}

bool DsMap::AddRealOrString(const char* key, double real, const char* text)
{
    ScriptValue k = ScriptValue_Undefined(), v = ScriptValue_Real(real);
    // A null key is stored as the empty string, and a given text takes the place of the real.
    ScriptValue_InitString(&k, key ? key : "");
    if (text) ScriptValue_InitString(&v, text);
    const bool added = Add(&k, &v);
    ScriptValue_SetUndefined(&k);
    ScriptValue_SetUndefined(&v);
    return added;
}

bool DsMap::AddDuplicate(const ScriptValue* key, const ScriptValue* value)
{
    const uint32_t hash = DsMap_HashKey(key);
    // The look-up rejects nothing; it tells Insert whether the key is new and belongs in the index
    // or is a repeat that stays out.
    return Insert(key, value, hash, !Find(key, hash));
}

bool DsMap::Replace(const ScriptValue* key, const ScriptValue* value)
{
    const uint32_t hash = DsMap_HashKey(key);
    if (DsMapElement* element = Find(key, hash)) {
        // The stored key is kept: replacing under real 5.0 an element added under int64 5 leaves
        // the int64 key, whereas Set overwrites it.
        element->value.Assign(*value);
        return true;
    }
    Insert(key, value, hash, true);
    return false;
}

void DsMap::Set(const ScriptValue* key, const ScriptValue* value, ScriptValue* previous)
{
    const uint32_t hash = DsMap_HashKey(key);
    if (DsMapElement* element = Find(key, hash)) {
        if (previous) previous->Assign(element->value);
        // The new key has the same hash as the old one, or Find would not have matched, so the
        // node can stay in its bucket and index slot.
        element->key.Assign(*key);
        element->value.Assign(*value);
        return;
    }
    if (previous) previous->Assign(*value);
    Insert(key, value, hash, true);
}

bool DsMap::Delete(const ScriptValue* key)
{
    const uint32_t hash = DsMap_HashKey(key);
    Node* node = FindNode(key, hash);
    if (!node) return false;
    if (m_indexed) m_index.Erase(node);
    Node* repeat = nullptr;
    if (m_repeats) {
        // A repeat always lies later in the same chain, so the search goes forward only. It runs
        // before Drop because it reads the node's key and links.
        for (repeat = node->next; repeat; repeat = repeat->next) {
            if (repeat->key == node->key && DsCompare(&repeat->value->key, &node->value->key) == 0) break;
        }
    }
    Drop(node);
    // The index had room for the deleted node, so it has room for its repeat.
    if (repeat && m_indexed) m_index.Insert(repeat);
    return true;
}

const ScriptValue* DsMap::FirstKeyFrom(int32_t bucket) const
{
    // A start beyond the last bucket, as FindNext passes at the end of the map, skips the loop and
    // gives null; LastKeyFrom does the same for -1.
    for (int32_t b = bucket; b <= m_mask; ++b) {
        if (m_buckets[b].first) return &m_buckets[b].first->value->key;
    }
    return nullptr;
}

const ScriptValue* DsMap::LastKeyFrom(int32_t bucket) const
{
    for (int32_t b = bucket; b >= 0; --b) {
        if (m_buckets[b].last) return &m_buckets[b].last->value->key;
    }
    return nullptr;
}

const ScriptValue* DsMap::FindFirst()
{
    return FirstKeyFrom(0);
}

const ScriptValue* DsMap::FindLast()
{
    return LastKeyFrom(m_mask);
}

const ScriptValue* DsMap::FindNext(const ScriptValue* key)
{
    if (const Node* node = FindNode(key, DsMap_HashKey(key))) {
        if (node->next) return &node->next->value->key;
        return FirstKeyFrom(static_cast<int32_t>(static_cast<uint32_t>(node->key) & static_cast<uint32_t>(m_mask)) + 1);
    }
    bool found = false;
    const ScriptValue* next = nullptr;
    // ForEach cannot stop early, so the visits after the answer return at once. A match on the
    // last element leaves next null.
    ForEach([&](DsMapElement* element) {
        if (next) return;
        if (found) {
            next = &element->key;
            return;
        }
        found = DsCompare(&element->key, key) == 0;
    });
    return next;
}

const ScriptValue* DsMap::FindPrevious(const ScriptValue* key)
{
    if (const Node* node = FindNode(key, DsMap_HashKey(key))) {
        if (node->prev) return &node->prev->value->key;
        return LastKeyFrom(static_cast<int32_t>(static_cast<uint32_t>(node->key) & static_cast<uint32_t>(m_mask)) - 1);
    }
    const ScriptValue* before = nullptr;
    const ScriptValue* result = nullptr;
    bool done = false;
    ForEach([&](DsMapElement* element) {
        if (done) return;
        if (DsCompare(&element->key, key) == 0) {
            result = before;
            done = true;
            return;
        }
        // Trails one element behind the walk, so a match on the first element gives null.
        before = &element->key;
    });
    return result;
}

void DsMap::RemoveAll(bool destroyNested)
{
    // The index goes first, so the Drop calls below need not erase their nodes from it.
    m_index.Clear();
    m_indexed = false;
    bool nested = false;
    // Finds out whether any value is marked, so that a map without nested structures can skip the
    // ordered walk over its buckets.
    if (destroyNested) {
        m_cells.ForEachTaken(
            [&nested](Cell* cell) { nested = nested || DsValue_NestedKind(&cell->element.value) != DS_NESTED_NONE; });
    }
    if (nested) {
        // One walk in iteration order: nested structures go in the order the
        // map lists them, each element right after what it names.
        for (int32_t b = 0; b <= m_mask; ++b) {
            while (Node* node = m_buckets[b].first) {
                // The value must be read before Drop destroys it. Drop also moves the bucket's
                // first pointer on, which ends the loop.
                DsValue_DestroyNested(&node->value->value);
                Drop(node);
            }
        }
    } else {
        // Nothing to destroy but the elements: in the order of their cells.
        m_cells.ForEachTaken([](Cell* cell) { cell->element.~DsMapElement(); });
    }
    Forget();
    m_cells.Release();
    m_repeats = false;
}

void DsMap::Clear()
{
    DsMutexLock lock;
    if (m_clearing) return;
    m_clearing = true;
    {
        // What it names goes while the map still counts as clearing: a
        // structure that names it back leaves it alone.
        DsDestroyScope scope;
        RemoveAll(true);
    }
    m_clearing = false;
}

void DsMap::Copy(DsMap* source)
{
    if (!source || source == this) return;
    // Done without destroying nested structures, so whatever the old values named stays alive.
    RemoveAll();
    source->ForEach([this](DsMapElement* element) {
        // The mark is taken off a local copy, so the source's own value keeps it.
        ScriptValue value = element->value;
        DsValue_Unmark(&value);
        // Keeps the source's repeated keys. The bucket count is not copied, so a map of another
        // size lists the elements in its own bucket order.
        AddDuplicate(&element->key, &value);
    });
}
