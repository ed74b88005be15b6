#include "DataStructure/DS_List.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <utility>
#include <vector>

#include "Base/ErrorReport.h"
#include "Base/Random.h"
#include "Code/Code_Function.h"
#include "DataStructure/DS_Handles.h"
#include "DataStructure/DS_Values.h"

CDS_List::~CDS_List()
{
    Clear();
    DsValues_Free(m_items, m_allocated);
}

bool CDS_List::Grow(int64_t capacity)
{
    if (capacity <= m_capacity) return true;
    if (!DsValues_Reserve(&m_items, &m_allocated, capacity)) return false;
    m_capacity = static_cast<int32_t>(capacity);
    return true;
}

void CDS_List::Add(const ScriptValue* value)
{
    if (m_count >= m_capacity && !Grow(int64_t{m_count} + std::max(16, m_capacity / 8))) return;
    m_items[m_count++].Assign(*value);
}

bool CDS_List::Reserve(int32_t capacity)
{
    return Grow(capacity);
}

void CDS_List::Insert(int32_t position, const ScriptValue* value)
{
    if (position < 0 || position > m_count) return;
    if (m_count >= m_capacity && !Grow(int64_t{m_count} + 16)) return;
    for (int32_t i = m_count; i > position; --i) DsValue_Move(&m_items[i], &m_items[i - 1]);
    m_items[position] = ScriptValue_Undefined();
    m_items[position].Assign(*value);
    ++m_count;
}

ScriptValue* CDS_List::Set(int32_t position, const ScriptValue* value, ScriptValue* old)
{
    if (position < 0) return nullptr;
    const int64_t count = std::max<int64_t>(m_count, int64_t{position} + 1);
    if (count + 16 > DS_MAX_VALUES) {
        char message[128];
        std::snprintf(message, sizeof message, "%s: a list of %lld entries cannot be made",
                      CurrentBuiltinFunction ? CurrentBuiltinFunction->name : "ds_list_set",
                      static_cast<long long>(count));
        ReportRuntimeError(message, false);
        return nullptr;
    }
    if (count >= m_capacity && !Grow(count + 16)) return nullptr;
    m_count = static_cast<int32_t>(count);
    if (old) old->Assign(m_items[position]);
    m_items[position].Assign(*value);
    return old;
}

void CDS_List::Replace(int32_t position, const ScriptValue* value)
{
    if (position >= 0 && position < m_count) m_items[position].Assign(*value);
}

void CDS_List::Delete(int32_t position)
{
    if (position < 0 || position >= m_count) return;
    ScriptValue_SetUndefined(&m_items[position]);
    for (int32_t i = position; i < m_count - 1; ++i) DsValue_Move(&m_items[i], &m_items[i + 1]);
    DsValue_Forget(&m_items[--m_count]);
}

ScriptValue* CDS_List::GetItem(int32_t position)
{
    return (position >= 0 && position < m_count) ? &m_items[position] : nullptr;
}

int32_t CDS_List::FindIndex(const ScriptValue* value)
{
    for (int32_t i = 0; i < m_count; ++i) {
        if (DsCompare(&m_items[i], value) == 0) return i;
    }
    return -1;
}

void CDS_List::Clear()
{
    DsMutexLock lock;
    if (m_clearing) return;
    m_clearing = true;
    {
        // What it names goes while the list still counts as clearing (see DsMap::Clear).
        DsDestroyScope scope;
        for (int32_t i = 0; i < m_count; ++i) {
            ScriptValue& entry = m_items[i];
            DsValue_DestroyNested(&entry);
            DsValue_Unmark(&entry);
            ScriptValue_SetUndefined(&entry);
        }
        m_count = 0;
    }
    m_clearing = false;
}

void CDS_List::Copy(CDS_List* source)
{
    if (source == this) return;
    if (!source) {
        Clear();
        return;
    }
    if (!Grow(source->m_capacity)) return;
    for (int32_t i = 0; i < source->m_capacity; ++i) {
        ScriptValue value = source->m_items[i];
        DsValue_Unmark(&value);
        m_items[i].Assign(value);
    }
    // Slots the source does not have must not keep entries past the new count.
    for (int32_t i = source->m_capacity; i < m_count; ++i) ScriptValue_SetUndefined(&m_items[i]);
    m_count = source->m_count;
}

namespace {
// Whether the values take the sort by runs: finite numbers and texts, which
// compare as one order but for numbers within the precision of each other.
// A bool and a text each rank above the other, and a value of any other kind
// may not follow an order at all; so may a precision that is not a number.
bool SortsByRuns(const ScriptValue* items, int32_t count)
{
    if (std::isnan(DsPrecision)) return false;
    bool texts = false, bools = false;
    for (int32_t i = 0; i < count; ++i) {
        const ScriptValue& v = items[i];
        switch (v.Kind()) {
        case VALUE_BOOL: bools = true; [[fallthrough]];
        case VALUE_REAL:
            if (!std::isfinite(v.real)) return false;
            break;
        case VALUE_STRING:
            if (!ScriptValue_StringText(&v)) return false;
            texts = true;
            break;
        default: return false;
        }
    }
    return !(texts && bools);
}

// The order of the values without the precision: numbers, then texts as bytes.
bool ExactlyBefore(const ScriptValue& a, const ScriptValue& b)
{
    const bool aText = a.Kind() == VALUE_STRING, bText = b.Kind() == VALUE_STRING;
    if (aText != bText) return bText;
    if (!aText) return a.real < b.real;
    return std::strcmp(ScriptValue_StringText(&a), ScriptValue_StringText(&b)) < 0;
}

// The positions of values sorted step by step: each walks down past those
// it goes before, so ascending keeps equal values in order and descending
// reverses them.
void SortStepByStep(std::vector<int32_t>& positions, const ScriptValue* items, bool ascending)
{
    for (size_t i = 1; i < positions.size(); ++i) {
        for (size_t j = i; j > 0; --j) {
            const int c = DsSortOrder(&items[positions[j - 1]], &items[positions[j]]);
            if ((c > 0) != ascending) break;
            std::swap(positions[j - 1], positions[j]);
        }
    }
}

// The order SortStepByStep gives values that SortsByRuns takes, in n log n:
// the values are ordered exactly, then cut into runs of neighbours within
// the precision of each other. Values of two runs compare as their runs do,
// so the step by step sort leaves the runs in order and the values of each
// as it leaves that run's values alone, in the order they had: kept for
// equal ones, reversed descending, sorted step by step in a run of near
// values.
std::vector<int32_t> OrderByRuns(const ScriptValue* items, int32_t count, bool ascending)
{
    std::vector<int32_t> exact(static_cast<size_t>(count));
    std::iota(exact.begin(), exact.end(), 0);
    std::stable_sort(exact.begin(), exact.end(),
                     [items](int32_t a, int32_t b) { return ExactlyBefore(items[a], items[b]); });
    std::vector<std::vector<int32_t>> runs;
    for (size_t start = 0, end; start < exact.size(); start = end) {
        for (end = start + 1; end < exact.size() && DsCompare(&items[exact[end - 1]], &items[exact[end]]) == 0;)
            ++end;
        std::vector<int32_t> run(exact.begin() + static_cast<std::ptrdiff_t>(start),
                                 exact.begin() + static_cast<std::ptrdiff_t>(end));
        if (ExactlyBefore(items[run.front()], items[run.back()])) {
            std::sort(run.begin(), run.end());
            SortStepByStep(run, items, ascending);
        } else if (!ascending) {
            std::reverse(run.begin(), run.end());
        }
        runs.push_back(std::move(run));
    }
    if (!ascending) std::reverse(runs.begin(), runs.end());
    std::vector<int32_t> order;
    order.reserve(exact.size());
    for (const std::vector<int32_t>& run : runs) order.insert(order.end(), run.begin(), run.end());
    return order;
}
}  // namespace

void CDS_List::Sort(bool ascending)
{
    std::vector<int32_t> order;
    if (SortsByRuns(m_items, m_count)) {
        order = OrderByRuns(m_items, m_count, ascending);
    } else {
        order.resize(static_cast<size_t>(m_count));
        std::iota(order.begin(), order.end(), 0);
        SortStepByStep(order, m_items, ascending);
    }
    // The records move (no copying), each array's owner link with the slot
    // that holds it.
    std::vector<ScriptValue> records(m_items, m_items + m_count);
    std::vector<bool> owns(records.size());
    for (size_t i = 0; i < records.size(); ++i)
        owns[i] = records[i].Kind() == VALUE_ARRAY && records[i].arr && records[i].arr->owner == &m_items[i];
    for (size_t k = 0; k < order.size(); ++k) {
        const auto from = static_cast<size_t>(order[k]);
        m_items[k] = records[from];
        if (owns[from]) m_items[k].arr->owner = &m_items[k];
    }
}

void CDS_List::Shuffle()
{
    for (int64_t step = 0; step < int64_t{8} * m_count; ++step) {
        const auto a = static_cast<int32_t>(Random_NextInt(m_count));
        const auto b = static_cast<int32_t>(Random_NextInt(m_count));
        DsValue_Swap(&m_items[a], &m_items[b]);
    }
}
