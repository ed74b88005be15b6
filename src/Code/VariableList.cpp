#include "Code/VariableList.h"

#include <bit>
#include <cstring>

#include "Base/CRC32.h"
#include "Base/Console.h"
#include "Base/MemoryManager.h"
#include "Buffer/Buffer_Main.h"
#include "Code/Code_ValueConvert.h"
#include "Code/Code_ValueIndex.h"
#include "Code/Code_ValueSave.h"
#include "Code/MathEpsilon.h"
#include "Code/Object/JS_Object.h"
#include "Code/Code_Variable.h"
#include "GameData/GameOptions.h"

namespace {
CVariableListNode* s_nodePool = nullptr;
uint64_t s_freedNodes = 0;

// A name's hash. A leading escape mark (the object model keeps a name from
// data that looks internal behind one) does not count: such a name sits in
// the bucket its own text gives, where a listing meets it.
uint32_t ListNameHash(const char* name) { return CRC32_String(name[0] == '\x01' ? name + 1 : name); }

uint32_t ListKeyHash(const ScriptValue* key)
{
    const char* text = key->Kind() == VALUE_STRING ? ScriptValue_StringText(key) : nullptr;
    return text ? ListNameHash(text) : ScriptValue_Hash(key);
}

// Nodes are made this many at a time, side by side, and handed out in
// address order: the nodes of a list grown at once lie together. Blocks are
// never freed; their nodes go back to the pool.
constexpr int32_t kNodesPerBlock = 64;

CVariableListNode* TakeNode()
{
    if (!s_nodePool) {
        auto* block = new CVariableListNode[kNodesPerBlock];
        for (int32_t i = kNodesPerBlock; i-- > 0;) {
            block[i].next = s_nodePool;
            s_nodePool = &block[i];
        }
    }
    CVariableListNode* node = s_nodePool;
    s_nodePool = node->next;
    node->next = nullptr;
    node->prev = nullptr;
    node->indexNext = nullptr;
    node->key = ScriptValue_Undefined();
    node->value = ScriptValue_Undefined();
    node->hash = 0;
    return node;
}

bool IsNameKey(const ScriptValue& key) { return key.kind == VALUE_STRING && key.str; }

constexpr uint32_t kAttributes = VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;
}  // namespace

// ---------------------------------------------------------------- nodes

void CVariableListNode::Construct(const ScriptValue* newKey, const ScriptValue* newValue)
{
    key = ScriptValue_Undefined();
    value = ScriptValue_Undefined();
    key.Assign(*newKey);
    value.Assign(*newValue);
}

void CVariableListNode::ConstructKey(const ScriptValue* newKey)
{
    key = ScriptValue_Undefined();
    value = ScriptValue_Undefined();
    key.Assign(*newKey);
}

void CVariableListNode::CopyConstruct(const CVariableListNode* other)
{
    Construct(&other->key, &other->value);  // flags come along; an owned pointer is only borrowed
    hash = other->hash;
}

CVariableListNode* CVariableList::NewIdNode(int32_t id)
{
    CVariableListNode* node = TakeNode();
    node->key.i32 = id;
    node->key.kind = VALUE_INT32;
    node->value = ScriptValue_Real(0.0);
    node->hash = static_cast<uint32_t>(id);
    return node;
}

CVariableListNode* CVariableList::NewNameNode(const char* name)
{
    CVariableListNode* node = TakeNode();
    ScriptValue_InitString(&node->key, name);
    node->value = ScriptValue_Real(0.0);
    node->hash = ListNameHash(name);
    return node;
}

CVariableListNode* CVariableList::NewKeyNode(const ScriptValue* key)
{
    CVariableListNode* node = TakeNode();
    node->ConstructKey(key);
    node->hash = ListKeyHash(key);
    return node;
}

void CVariableList::FreeNode(CVariableListNode* node)
{
    ScriptValue_SetUndefined(&node->key);
    ScriptValue_SetUndefined(&node->value);
    node->prev = node->indexNext = nullptr;
    node->next = s_nodePool;
    s_nodePool = node;
    ++s_freedNodes;
}

uint64_t CVariableList::FreedNodes() { return s_freedNodes; }

// ---------------------------------------------------------------- the list

CVariableList::~CVariableList()
{
    FreeAllNodes();
    FreeIndex();
}

void CVariableList::FreeAllNodes()
{
    for (CVariableListNode*& head : m_buckets) {
        CVariableListNode* node = head;
        while (node) {
            CVariableListNode* next = node->next;
            FreeNode(node);
            node = next;
        }
    }
}

void CVariableList::Clear()
{
    FreeAllNodes();
    for (CVariableListNode*& head : m_buckets) head = nullptr;
    m_count = 0;
    FreeIndex();
}

void CVariableList::Insert(CVariableListNode* node)
{
    CVariableListNode*& head = m_buckets[node->hash & (kBuckets - 1)];
    node->prev = nullptr;
    node->next = head;
    if (head) head->prev = node;
    head = node;
    ++m_count;
    // A new index has twice the entries in chains, so the next comes once the
    // count has doubled; it holds the node already.
    const bool grow = m_count > kIndexFrom && (!m_index || m_count > (int32_t{1} << m_indexBits));
    if (grow && BuildIndex(std::bit_ceil(static_cast<uint32_t>(m_count) * 2))) return;
    if (m_index) {
        CVariableListNode** chain = IndexChain(node->hash);
        node->indexNext = *chain;
        *chain = node;
    }
}

void CVariableList::Remove(CVariableListNode* node)
{
    CVariableListNode** link = m_index ? IndexChain(node->hash) : &m_buckets[node->hash & (kBuckets - 1)];
    while (*link && *link != node) link = m_index ? &(*link)->indexNext : &(*link)->next;
    if (!*link) return;  // not in this list
    if (m_index) *link = node->indexNext;
    (node->prev ? node->prev->next : m_buckets[node->hash & (kBuckets - 1)]) = node->next;
    if (node->next) node->next->prev = node->prev;
    --m_count;
    FreeNode(node);
}

// ---------------------------------------------------------------- look-up index

CVariableListNode** CVariableList::IndexChain(uint32_t hash) const
{
    // Ids and value hashes run in sequence: spread them over the chains.
    return &m_index[(hash * 0x9E3779B1u) >> (32 - m_indexBits)];
}

bool CVariableList::BuildIndex(uint32_t slots)
{
    auto* index = static_cast<CVariableListNode**>(QS_ALLOC(sizeof(CVariableListNode*) * slots, true));
    if (!index) return false;
    FreeIndex();
    m_index = index;
    m_indexBits = static_cast<uint32_t>(std::countr_zero(slots));
    // Each bucket from its oldest node on, each node placed first in its
    // chain: nodes of one hash keep the bucket's order.
    for (CVariableListNode* head : m_buckets) {
        CVariableListNode* node = head;
        while (node && node->next) node = node->next;
        for (; node; node = node->prev) {
            CVariableListNode** chain = IndexChain(node->hash);
            node->indexNext = *chain;
            *chain = node;
        }
    }
    return true;
}

void CVariableList::FreeIndex()
{
    QS_FREE(m_index);
    m_index = nullptr;
    m_indexBits = 0;
}

void CVariableList::CopyFrom(const CVariableList* other)
{
    Clear();
    for (Iterator it = other->IterBegin(); it.node; it.Next()) {
        CVariableListNode* node = TakeNode();
        node->CopyConstruct(it.node);
        Insert(node);
    }
}

CVariableList::Iterator CVariableList::IterBegin() const
{
    Iterator it{nullptr, -1, kBuckets, m_buckets};
    it.Next();
    return it;
}

void CVariableList::Iterator::Next()
{
    if (node && node->next) {
        node = node->next;
    } else {
        node = nullptr;
        while (!node && ++bucket < endBucket) node = buckets[bucket];
    }
    // A walker reads each node and its key's text: the node after next and
    // the key of the next one are on their way while it reads this one.
    if (const CVariableListNode* after = node ? node->next : nullptr) {
        __builtin_prefetch(after->next);
        if (after->key.Kind() == VALUE_STRING) __builtin_prefetch(after->key.str);
    }
}

// ---------------------------------------------------------------- lookups

template <typename Match>
CVariableListNode* CVariableList::Lookup(uint32_t hash, Match match) const
{
    if (m_index) {
        for (CVariableListNode* node = *IndexChain(hash); node; node = node->indexNext) {
            if (node->hash == hash && match(node)) return node;
        }
        return nullptr;
    }
    for (CVariableListNode* node = m_buckets[hash & (kBuckets - 1)]; node; node = node->next) {
        if (node->hash == hash && match(node)) return node;
    }
    return nullptr;
}

CVariableListNode* CVariableList::Find(const char* name) const
{
    if (!name) return nullptr;
    return Lookup(ListNameHash(name), [name](const CVariableListNode* node) {
        return IsNameKey(node->key) && std::strcmp(ScriptValue_StringText(&node->key), name) == 0;
    });
}

CVariableListNode* CVariableList::FindKey(const ScriptValue* key) const
{
    return Lookup(ListKeyHash(key), [key](const CVariableListNode* node) {
        return Value_CompareEpsilon(&node->key, key, MathEpsilon) == 0;
    });
}

// The whole id must match: a name or value key whose low word happens to
// equal the id is a different entry. An id key's hash is the id, whether an
// id node or a value key of kind int32 holds it.
CVariableListNode* CVariableList::FindId(int32_t id) const
{
    return Lookup(static_cast<uint32_t>(id), [id](const CVariableListNode* node) {
        return node->key.Kind() == VALUE_INT32 && node->key.i32 == id;
    });
}

bool CVariableList::GetById(int32_t id, int32_t arrayIndex, ScriptValue* out) const
{
    g_ArrayIndexFault.set = false;
    if (CVariableListNode* node = FindId(id)) return ScriptValue_GetIndexed(out, &node->value, arrayIndex);
    if (GameOptions.unsetVariablesAreErrors) {
        ScriptValue_SetReal(out, 12345678.9);
        return false;
    }
    ScriptValue_SetReal(out, 0.0);
    return true;
}

bool CVariableList::SetById(int32_t id, int32_t arrayIndex, ScriptValue* value)
{
    g_ArrayIndexFault.set = false;
    CVariableListNode* node = FindId(id);
    // A new entry is enumerable, configurable and writable; one that exists
    // keeps its attributes. Other bits of the flags word go with the value.
    uint32_t attributes = kAttributes;
    if (node) {
        attributes = node->value.flags & kAttributes;
    } else {
        node = NewIdNode(id);
        Insert(node);
    }
    ScriptValue_SetIndexed(&node->value, value, arrayIndex);
    node->value.flags = (node->value.flags & ~kAttributes) | attributes;
    return !g_ArrayIndexFault.set;
}

// ---------------------------------------------------------------- saved games

namespace {
// The name an entry is saved under, null for a value key.
const char* SavedName(const CVariableListNode* node)
{
    if (node->key.kind == VALUE_INT32) return Variable_GetName(nullptr, -1, node->key.i32);
    if (IsNameKey(node->key)) return ScriptValue_StringText(&node->key);
    return nullptr;
}

// Smallest room one entry takes: an empty name and the shortest value record.
constexpr size_t kMinEntryBytes = 1 + 4;
}  // namespace

void CVariableList::SaveToBuffer(IBuffer* buffer) const
{
    int32_t saved = 0;
    for (Iterator it = IterBegin(); it.node; it.Next()) {
        if (SavedName(it.node)) ++saved;
    }
    ScriptValue count = ScriptValue_Real(saved);
    buffer->Write(eBuffer_S32, &count);
    for (Iterator it = IterBegin(); it.node; it.Next()) {
        const char* name = SavedName(it.node);
        if (!name) continue;
        buffer->WriteString(name);
        ScriptValue_WriteToBuffer(&it.node->value, buffer);
    }
}

bool CVariableList::LoadFromBuffer(IBuffer* buffer, bool byId)
{
    ScriptValue countValue = ScriptValue_Undefined();
    if (buffer->Read(eBuffer_S32, &countValue) != 0) return false;
    const int32_t count = static_cast<int32_t>(countValue.real);
    if (count > 0 && static_cast<size_t>(count) > buffer->Remaining() / kMinEntryBytes) return false;
    for (int32_t i = 0; i < count; ++i) {
        char* name = buffer->ReadString();
        ScriptValue value = ScriptValue_Undefined();
        const bool read = name && ScriptValue_ReadFromBuffer(&value, buffer);
        if (read) PutSaved(name, &value, byId);
        ScriptValue_SetUndefined(&value);
        QS_FREE(name);
        if (!read) return false;
    }
    return true;
}

void CVariableList::PutSaved(const char* name, const ScriptValue* value, bool byId)
{
    CVariableListNode* node = Find(name);
    const int32_t id = node || !byId ? -1 : Variable_InstanceIdOfName(name);
    if (id >= 0) node = FindId(id);
    if (!node && id < 0 && JS_IsInternalKey(name)) {
        LogConsole->Output("WARNING: Load game failed to find variable \"%s\"\n", name);
        return;
    }
    // An object cannot come back, and an entry that is not writable (a
    // built-in variable's accessor) keeps what it holds.
    if (!ScriptValue_LoadsOver(value) || (node && !(node->value.flags & VALUE_FLAG_WRITABLE))) return;
    const uint32_t attributes = node ? node->value.flags & kAttributes : kAttributes;
    if (!node) {
        node = id >= 0 ? NewIdNode(id) : NewNameNode(name);
        Insert(node);
    }
    node->value.Assign(*value);
    node->value.flags = (node->value.flags & ~kAttributes) | attributes;
}
