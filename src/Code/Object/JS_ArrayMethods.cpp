#include "Code/Object/JS_ArrayMethods.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "Code/Code_Value.h"
#include "Code/Object/JS_Array.h"
#include "Code/Object/JS_ArrayElements.h"
#include "Code/Object/JS_Main.h"
#include "Code/Object/JS_ObjectConstructor.h"
#include "Code/Object/JS_PropertyIterator.h"
#include "Code/ObjectBase.h"

namespace {
constexpr uint32_t kMethodFlags = VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;

KVObjectBase* Receiver(CInstance* self) { return reinterpret_cast<KVObjectBase*>(self); }

struct Name {
    char text[32];
    explicit Name(uint32_t index) { std::snprintf(text, sizeof text, "%u", index); }
};

ScriptValue ObjectValue(KVObjectBase* object)
{
    ScriptValue v = ScriptValue_Undefined();
    v.obj = object;
    v.kind = VALUE_OBJECT;
    return v;
}

void SetObject(ScriptValue* out, KVObjectBase* object)
{
    ScriptValue_SetUndefined(out);
    *out = ObjectValue(object);
}

void SetBool(ScriptValue* out, bool truth)
{
    ScriptValue_SetUndefined(out);
    out->real = truth ? 1.0 : 0.0;
    out->kind = VALUE_BOOL;
}

uint32_t Length(KVObjectBase* object)
{
    ScriptValue length = ScriptValue_Undefined();
    JS_Object_Get(object, &length, "length");
    ScriptValue n = ScriptValue_Real(0);
    if (length.Kind() != VALUE_UNSET) JS_ConvertToUint32(&n, &length);
    ScriptValue_SetUndefined(&length);
    return static_cast<uint32_t>(n.real);
}

// [[Get]] of an index; unset when absent. The caller releases it.
ScriptValue Element(KVObjectBase* object, uint32_t index)
{
    ScriptValue v = ScriptValue_Undefined();
    JS_Object_Get(object, &v, Name(index).text);
    return v;
}

// An element store's cell holds an element unless it is a hole.
bool Present(const ScriptValue* cell) { return cell->Kind() != VALUE_UNSET; }

// Where a generic method's steps go. Its steps make one change, taken whole
// at the end or refused whole: on an Array the element gate decides it; on
// any other object (an Arguments object, an object with a "length") each
// step is judged as its [[Put]] or [[Delete]] would be, against what the
// steps before it left, and the steps are made through those internal
// methods once all of them passed. A method that puts and deletes with the
// throw flag (throwing) raises a TypeError at the first refusal, which ends
// it; push and pop put without it and are refused silently.
class Steps {
public:
    Steps(KVObjectBase* object, bool throwing) : m_object(object), m_throwing(throwing)
    {
        if (JS_Array_Store(object)) m_change.emplace(object);
    }
    ~Steps()
    {
        for (auto& entry : m_staged) ScriptValue_SetUndefined(&entry.second);
    }
    Steps(const Steps&) = delete;
    Steps& operator=(const Steps&) = delete;

    uint32_t Length() { return m_change ? m_change->Length() : ::Length(m_object); }

    bool Exists(uint32_t index)
    {
        if (m_change) return Present(m_change->Cell(index));
        if (const ScriptValue* staged = Staged(index)) return Present(staged);
        ScriptValue v = ScriptValue_Undefined();
        const bool found = JS_Object_GetProperty(m_object, &v, Name(index).text) != VALUE_UNSET;
        ScriptValue_SetUndefined(&v);
        return found;
    }

    // [[Get]] of an index; unset when absent. The caller releases it.
    ScriptValue Get(uint32_t index)
    {
        ScriptValue v = ScriptValue_Undefined();
        if (m_change) v.Assign(*m_change->Cell(index));
        else if (const ScriptValue* staged = Staged(index)) v.Assign(*staged);
        else JS_Object_Get(m_object, &v, Name(index).text);
        return v;
    }

    bool Put(uint32_t index, const ScriptValue* value)
    {
        if (m_change) return m_change->Put(index, value), true;
        if (JS_ExceptionPending()) return false;  // a getter's, in a read before
        const Name name(index);
        const ScriptValue* staged = Staged(index);
        // Written before by this change, the property is there (or made);
        // removed by it, a put makes it anew.
        const bool allowed = staged ? staged->Kind() != VALUE_UNSET || m_object->IsExtensible()
                                    : JS_Object_CanPut(m_object, name.text);
        if (!allowed) return Refused("NoMessage");
        Stage(index)->Assign(*value);
        return true;
    }

    bool Remove(uint32_t index)
    {
        if (m_change) return m_change->Remove(index), true;
        if (JS_ExceptionPending()) return false;
        ScriptValue own = ScriptValue_Undefined();
        JS_Object_GetOwnProperty(m_object, &own, Name(index).text);
        const bool fixed = own.Kind() != VALUE_UNSET && !(own.flags & VALUE_FLAG_CONFIGURABLE);
        ScriptValue_SetUndefined(&own);
        if (fixed) return Refused("Trying to delete a non-configurable variable in a strict mode script.");
        ScriptValue* cell = Stage(index);
        ScriptValue_SetUndefined(cell);
        cell->kind = VALUE_UNSET;
        return true;
    }

    bool SetLength(double length)
    {
        if (m_change) return m_change->SetLength(static_cast<uint32_t>(length)), true;
        if (JS_ExceptionPending()) return false;
        if (!m_lengthStaged && !JS_Object_CanPut(m_object, "length")) return Refused("NoMessage");
        m_lengthStaged = true;
        m_length = length;
        return true;
    }

    // Moves the element at from to to (put when it exists, else the target deleted).
    bool Move(uint32_t from, uint32_t to)
    {
        if (!Exists(from)) return Remove(to);
        ScriptValue v = Get(from);
        const bool done = Put(to, &v);
        ScriptValue_SetUndefined(&v);
        return done;
    }

    // The change goes in whole, or none of it does.
    bool Finish()
    {
        if (m_change) return m_change->Commit(m_throwing) == JS_DEFINE_DONE || !m_throwing;
        if (m_refused) return !m_throwing;
        for (const auto& [index, value] : m_staged) {
            const Name name(index);
            if (value.Kind() == VALUE_UNSET) JS_Object_Delete(m_object, name.text, m_throwing);
            else JS_Object_Put(m_object, &value, name.text, m_throwing);
            if (JS_ExceptionPending()) return false;
        }
        if (m_lengthStaged) {
            const ScriptValue n = ScriptValue_Real(m_length);
            JS_Object_Put(m_object, &n, "length", m_throwing);
        }
        return !JS_ExceptionPending();
    }

private:
    const ScriptValue* Staged(uint32_t index) const
    {
        const auto found = m_staged.find(index);
        return found == m_staged.end() ? nullptr : &found->second;
    }
    ScriptValue* Stage(uint32_t index) { return &m_staged.try_emplace(index, ScriptValue_Undefined()).first->second; }

    // A step refused: the change will be dropped whole. A throwing method
    // raises the error and ends; the others go on, changing nothing.
    bool Refused(const char* message)
    {
        m_refused = true;
        if (!m_throwing) return true;
        JS_RaiseTypeError(message);
        return false;
    }

    KVObjectBase* m_object;
    bool m_throwing;
    std::optional<JSElementChange> m_change;
    std::map<uint32_t, ScriptValue> m_staged;  // counted copies; unset: removed
    bool m_lengthStaged = false;
    double m_length = 0;
    bool m_refused = false;
};

int32_t Int32Argument(int argc, ScriptValue* args, int i, int32_t absent)
{
    if (i >= argc) return absent;
    ScriptValue n = ScriptValue_Real(0);
    JS_ConvertToInt32(&n, &args[i]);
    return static_cast<int32_t>(n.real);
}

// A relative position of slice and splice: negative counts from the end.
uint32_t Position(int32_t p, uint32_t length)
{
    if (p < 0) {
        const int64_t from = static_cast<int64_t>(length) + p;
        return from > 0 ? static_cast<uint32_t>(from) : 0;
    }
    return static_cast<uint32_t>(p) < length ? static_cast<uint32_t>(p) : length;
}

// Whether a generic method may walk span indices one by one: an
// array-like's length may lie far past what it holds (a length of -1 reads
// as 4294967295), and a walk past what an Array can hold is refused with a
// RangeError before any step, as an Array would refuse growing that far.
bool WithinReach(uint64_t span)
{
    if (span <= JS_ARRAY_MAX_ELEMENTS) return true;
    JS_RaiseRangeError("Array length too large");
    return false;
}

// A new Array (count holes); null when it cannot be made (RangeError raised).
KVObjectBase* NewArray(ScriptValue* out, uint32_t count)
{
    ScriptValue made = ScriptValue_Undefined();
    JS_NewArrayObject(&made, nullptr, nullptr, static_cast<int>(count), nullptr);
    if (made.Kind() != VALUE_OBJECT) return nullptr;
    SetObject(out, made.obj);
    return made.obj;
}

// Stores a copy of value at index of a new Array, a listed element; the
// cells it passes over stay holes, as the source's were.
void Store(KVObjectBase* array, uint32_t index, const ScriptValue* value)
{
    if (KVObjectBase* store = JS_Array_Store(array)) JS_ArrayStore_Set(store, index, value);
}

// Gives a new Array the length of what it copies, whose last cells may be
// holes: they stay holes.
void EndWithHoles(KVObjectBase* array, uint32_t length)
{
    KVObjectBase* store = JS_Array_Store(array);
    if (store && length > static_cast<uint32_t>(store->m_slotCount)) JS_ArrayStore_Resize(store, length);
}

// A copy of start .. end - 1 of what the steps read into a new Array.
void CopyRange(KVObjectBase* made, Steps& from, uint32_t start, uint32_t end)
{
    for (uint32_t k = start; k < end; ++k) {
        if (!from.Exists(k)) continue;
        ScriptValue v = from.Get(k);
        Store(made, k - start, &v);
        ScriptValue_SetUndefined(&v);
    }
    EndWithHoles(made, end > start ? end - start : 0);
}

// The element store's cell when it holds an element, else null (holes,
// past the count).
const ScriptValue* Cell(KVObjectBase* store, uint32_t index)
{
    if (!store || index >= static_cast<uint32_t>(store->m_slotCount)) return nullptr;
    const ScriptValue* cell = store->PeekSlot(static_cast<int32_t>(index));
    return cell && Present(cell) ? cell : nullptr;
}

// Empty indices in a row that a walk over an object's indices tries one by
// one before it jumps.
constexpr uint32_t kShortGap = 64;

// The index nearest after index, going up (step 1) or down (step -1), that
// the object or its prototypes name as they are now; length or -1 when none
// is left. An object's length may lie far past what it holds (a length of
// -1 reads as 4294967295): a walk that jumps its empty runs costs what the
// object holds, not what its length says.
int64_t NamedIndexAfter(KVObjectBase* object, int64_t index, int64_t step, uint32_t length)
{
    constexpr int32_t kChainLimit = 10000;  // a longer prototype chain is a cycle game code made
    int64_t nearest = step > 0 ? int64_t{length} : int64_t{-1};
    int32_t depth = 0;
    for (KVObjectBase* o = object; o && depth < kChainLimit; o = JS_PrototypeOf(o), ++depth) {
        PropertyIterator names(o, 0, false, PropertyIterator::LIVE);
        std::string name;
        uint32_t k = 0;
        while (names.Next(&name)) {
            if (!JS_IndexName(name.c_str(), &k)) continue;
            if (step > 0 ? k > index && k < nearest : k < index && k > nearest) nearest = k;
        }
    }
    return nearest;
}

// What the reading methods see of their receiver: an Array's element store
// itself, any other object (an Arguments object, an object with a "length",
// a String object) through its "length" and its indices' [[Get]], as the
// changing methods reach it. The length is taken once; an element is read
// when the walk comes to it, so one that a callback removed, or that lies
// past the count a callback shortened the array to, is not visited.
class Reader {
public:
    explicit Reader(KVObjectBase* object) : m_object(object)
    {
        const KVObjectBase* store = JS_Array_Store(object);
        m_array = store != nullptr;
        m_length = store ? static_cast<uint32_t>(store->m_slotCount) : ::Length(object);
    }

    uint32_t Length() const { return m_length; }

    // value (released first) becomes a copy of the element at index with
    // its flags; false when there is none there (value unset) or a getter
    // raised an exception.
    bool Read(uint32_t index, ScriptValue* value)
    {
        ScriptValue_SetUndefined(value);
        value->kind = VALUE_UNSET;
        if (m_array) {
            const ScriptValue* cell = Cell(JS_Array_Store(m_object), index);
            if (cell) value->Assign(*cell);
            return cell != nullptr;
        }
        JS_Object_Get(m_object, value, Name(index).text);
        const bool present = Present(value) && !JS_ExceptionPending();
        if (present) m_gap = 0;
        return present;
    }

    // The next index the walk is to try after index, which held nothing,
    // going up (step 1) or down (step -1): -1 or the length when none is
    // left. Past a run of empty indices it jumps (NamedIndexAfter).
    int64_t After(int64_t index, int64_t step)
    {
        if (m_array || ++m_gap < kShortGap) return index + step;
        m_gap = 0;
        return NamedIndexAfter(m_object, index, step, m_length);
    }

private:
    KVObjectBase* m_object;
    bool m_array = false;
    uint32_t m_length = 0;
    uint32_t m_gap = 0;
};

// Appends ToString of value; false (TypeError raised) when it fails.
bool AppendText(std::string* text, const ScriptValue* value, const char* message)
{
    ScriptValue s = ScriptValue_Undefined();
    const int status = JS_ConvertToString(&s, value);
    if (status == JS_CONVERTED) {
        const char* t = ScriptValue_StringText(&s);
        text->append(t ? t : "");
    } else if (status == JS_FAILED) {
        JS_RaiseTypeError(message);
    }
    ScriptValue_SetUndefined(&s);
    return status == JS_CONVERTED;
}

void SetText(ScriptValue* out, const std::string& text)
{
    ScriptValue_SetUndefined(out);
    ScriptValue_InitString(out, text.c_str());
}

// join, and toLocaleString with its conversion of each element. A hole,
// undefined and null add nothing between their separators, so that every
// element keeps its place in the text.
template <typename Convert>
void Join(ScriptValue* result, KVObjectBase* object, const std::string& separator, Convert convert)
{
    const uint32_t length = Length(object);
    std::string text;
    uint32_t gap = 0;
    for (int64_t i = 0; i < length; ++i) {
        if (i > 0) text += separator;
        ScriptValue v = Element(object, static_cast<uint32_t>(i));
        const uint32_t kind = v.Kind();
        const bool ok = kind == VALUE_UNSET || kind == VALUE_UNDEFINED || kind == VALUE_NULL || convert(&text, &v);
        ScriptValue_SetUndefined(&v);
        if (!ok) return;
        if (kind != VALUE_UNSET || ++gap < kShortGap) {
            if (kind != VALUE_UNSET) gap = 0;
            continue;
        }
        // A run of empty indices writes its separators at once, up to the
        // next index the object names.
        gap = 0;
        const int64_t next = NamedIndexAfter(object, i, 1, length);
        const auto skipped = static_cast<uint64_t>(next - i - 1);
        if (skipped * separator.size() > kStringMaxLength - std::min(text.size(), kStringMaxLength)) {
            String_ReportTooLong();
            SetText(result, "");
            return;
        }
        if (!separator.empty())
            for (uint64_t k = 0; k < skipped; ++k) text += separator;
        i = next - 1;
    }
    SetText(result, text);
}

// The callback of the iteration methods; null (TypeError raised) when it is not callable.
KVObjectBase* Callback(int argc, ScriptValue* args, const char* method)
{
    if (argc > 0 && JS_IsCallable(&args[0])) return args[0].obj;
    JS_RaiseTypeError((std::string("Could not call comparison function from Array.prototype.") + method).c_str());
    return nullptr;
}

// Calls the callback with (element, index, array); JS_EXCEPTION_PENDING ends the method.
int Visit(KVObjectBase* callback, KVObjectBase* thisArg, KVObjectBase* array, const ScriptValue* element,
          uint32_t index, ScriptValue* out)
{
    ScriptValue callArgs[3] = {ScriptValue_Undefined(), ScriptValue_Real(index), ObjectValue(array)};
    callArgs[0].Assign(*element);
    callArgs[0].flags = element->flags;
    const int status = JS_CallFunction(thisArg, out, callback, 3, callArgs);
    ScriptValue_SetUndefined(&callArgs[0]);
    return status;
}

// every, some, forEach, map and filter share one walk.
enum class Walk { Every, Some, ForEach, Map, Filter };

void Iterate(ScriptValue* result, CInstance* self, int argc, ScriptValue* args, Walk walk, const char* method)
{
    KVObjectBase* array = Receiver(self);
    KVObjectBase* callback = Callback(argc, args, method);
    if (!callback || !array) return;
    KVObjectBase* thisArg = argc > 1 && args[1].Kind() == VALUE_OBJECT ? args[1].obj : nullptr;
    Reader reader(array);
    if (JS_ExceptionPending()) return;
    const uint32_t length = reader.Length();
    KVObjectBase* made = nullptr;
    // map's result has the length it read, its holes where the receiver has them.
    if (walk == Walk::Map || walk == Walk::Filter) {
        made = NewArray(result, walk == Walk::Map ? length : 0);
        if (!made) return;
    }
    if (walk == Walk::Every || walk == Walk::Some) SetBool(result, walk == Walk::Every);
    if (walk == Walk::ForEach) ScriptValue_SetUndefined(result);
    ScriptValue element = ScriptValue_Undefined();
    for (int64_t at = 0; at < length;) {
        const auto i = static_cast<uint32_t>(at);
        if (!reader.Read(i, &element)) {
            if (JS_ExceptionPending()) break;
            at = reader.After(at, 1);
            continue;
        }
        ++at;
        ScriptValue answer = ScriptValue_Undefined();
        const int status = Visit(callback, thisArg, array, &element, i, &answer);
        bool stop = status == JS_EXCEPTION_PENDING;
        if (!stop) {
            const bool truth = JS_ToBoolean(&answer);
            if (walk == Walk::Every && !truth) SetBool(result, false), stop = true;
            if (walk == Walk::Some && truth) SetBool(result, true), stop = true;
            if (walk == Walk::Map) Store(made, i, &answer);
            if (walk == Walk::Filter && truth) JS_Array_Append(made, &element);
        }
        ScriptValue_SetUndefined(&answer);
        if (stop) break;
    }
    ScriptValue_SetUndefined(&element);
}

void Reduce(ScriptValue* result, CInstance* self, int argc, ScriptValue* args, bool fromRight)
{
    KVObjectBase* array = Receiver(self);
    KVObjectBase* callback = Callback(argc, args, fromRight ? "reduceRight" : "reduce");
    if (!callback || !array) return;
    Reader reader(array);
    if (JS_ExceptionPending()) return;
    const int64_t length = reader.Length();
    const int64_t step = fromRight ? -1 : 1;
    int64_t i = fromRight ? length - 1 : 0;
    ScriptValue accumulator = ScriptValue_Undefined();
    ScriptValue element = ScriptValue_Undefined();
    if (argc > 1) {
        accumulator.Assign(args[1]);
    } else {
        // The first present element; none is an error (there is nothing to reduce).
        bool found = false;
        while (!found && i >= 0 && i < length) {
            found = reader.Read(static_cast<uint32_t>(i), &element);
            if (JS_ExceptionPending()) break;
            i = found ? i + step : reader.After(i, step);
        }
        if (!found) {
            ScriptValue_SetUndefined(&element);
            if (!JS_ExceptionPending()) JS_RaiseTypeError("Reduce of empty array with no initial value");
            return;
        }
        accumulator = element;
        element = ScriptValue_Undefined();
    }
    for (; i >= 0 && i < length; i += step) {
        if (!reader.Read(static_cast<uint32_t>(i), &element)) {
            if (JS_ExceptionPending()) break;
            i = reader.After(i, step) - step;
            continue;
        }
        ScriptValue callArgs[4] = {accumulator, element, ScriptValue_Real(static_cast<double>(i)), ObjectValue(array)};
        ScriptValue next = ScriptValue_Undefined();
        const int status = JS_CallFunction(nullptr, &next, callback, 4, callArgs);
        ScriptValue_SetUndefined(&accumulator);
        accumulator = next;
        if (status == JS_EXCEPTION_PENDING) break;
    }
    ScriptValue_SetUndefined(&element);
    ScriptValue_SetUndefined(result);
    *result = accumulator;
}

// Sifts cell root down a heap of count cells from base; false on a comparator error (in *rc).
bool SiftDown(ScriptValue* base, int32_t root, int32_t count, const ScriptValue* compareFn, JSArrayComparator comparator,
              int* rc)
{
    for (;;) {
        int32_t child = 2 * root + 1;
        if (child >= count) return true;
        if (child + 1 < count) {
            const int c = comparator(compareFn, &base[child], &base[child + 1]);
            if (c <= -4) return *rc = c, false;
            if (c < 0) ++child;
        }
        const int c = comparator(compareFn, &base[root], &base[child]);
        if (c <= -4) return *rc = c, false;
        if (c >= 0) return true;
        std::swap(base[root], base[child]);
        root = child;
    }
}

int HeapSort(ScriptValue* base, int32_t count, const ScriptValue* compareFn, JSArrayComparator comparator)
{
    int rc = 0;
    for (int32_t root = count / 2 - 1; root >= 0; --root)
        if (!SiftDown(base, root, count, compareFn, comparator, &rc)) return rc;
    for (int32_t end = count - 1; end > 0; --end) {
        std::swap(base[0], base[end]);
        if (!SiftDown(base, 0, end, compareFn, comparator, &rc)) return rc;
    }
    return 0;
}

int QuickSort(ScriptValue* cells, int32_t first, int32_t last, const ScriptValue* compareFn,
              JSArrayComparator comparator, int depth)
{
    while (first < last) {
        if (depth-- <= 0) return HeapSort(cells + first, last - first + 1, compareFn, comparator);
        std::swap(cells[first], cells[first + (last - first) / 2]);
        int32_t i = first;
        for (int32_t j = first + 1; j <= last; ++j) {
            const int rc = comparator(compareFn, &cells[j], &cells[first]);
            if (rc == -4 || rc == -5) return rc;
            if (rc < 0) std::swap(cells[++i], cells[j]);
        }
        std::swap(cells[first], cells[i]);
        // The smaller side recursively, the larger one by the loop: the stack stays shallow.
        const bool leftSmaller = i - first < last - i;
        const int rc = leftSmaller ? QuickSort(cells, first, i - 1, compareFn, comparator, depth)
                                   : QuickSort(cells, i + 1, last, compareFn, comparator, depth);
        if (rc != 0) return rc;
        if (leftSmaller) first = i + 1;
        else last = i - 1;
    }
    return 0;
}
}  // namespace

// ------------------------------------------------------------------ sorting

int JS_Array_DefaultCompare(const ScriptValue*, const ScriptValue* x, const ScriptValue* y)
{
    if (x->Kind() == VALUE_UNDEFINED) return 1;
    if (y->Kind() == VALUE_UNDEFINED) return -1;
    ScriptValue tx = ScriptValue_Undefined(), ty = ScriptValue_Undefined();
    int status = JS_ConvertToString(&tx, x);
    if (status == JS_CONVERTED) status = JS_ConvertToString(&ty, y);
    int order = 0;
    if (status == JS_CONVERTED) {
        const char* a = ScriptValue_StringText(&tx);
        const char* b = ScriptValue_StringText(&ty);
        order = std::strcmp(a ? a : "", b ? b : "");
    }
    ScriptValue_SetUndefined(&tx);
    ScriptValue_SetUndefined(&ty);
    if (status == JS_FAILED) return -5;
    if (status == JS_EXCEPTION_PENDING) return -4;
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

int JS_Array_UserCompare(const ScriptValue* compareFn, const ScriptValue* x, const ScriptValue* y)
{
    if (compareFn->Kind() != VALUE_OBJECT || !compareFn->obj) return -5;
    ScriptValue callArgs[2] = {*x, *y};   // borrowed: the call only reads them
    ScriptValue out = ScriptValue_Undefined();
    const int status = JS_CallFunction(nullptr, &out, compareFn->obj, 2, callArgs);
    ScriptValue n = ScriptValue_Real(0);
    if (status != JS_EXCEPTION_PENDING) JS_ConvertToNumber(&n, &out);
    ScriptValue_SetUndefined(&out);
    if (status == JS_EXCEPTION_PENDING) return -4;
    const double d = n.Kind() == VALUE_REAL && !std::isnan(n.real) ? std::trunc(n.real) : 0;
    return d < 0 ? -1 : d > 0 ? 1 : 0;
}

int JS_Array_QuickSort(ScriptValue* cells, int32_t first, int32_t last, const ScriptValue* compareFn,
                       JSArrayComparator comparator)
{
    int depth = 0;
    for (int64_t n = static_cast<int64_t>(last) - first + 1; n > 1; n >>= 1) depth += 2;
    return QuickSort(cells, first, last, compareFn, comparator, depth + 2);
}

// ------------------------------------------------------------------ the methods

namespace {
QS_BUILTIN(ArrayToString)
{
    KVObjectBase* object = Receiver(self);
    if (!object) return;
    ScriptValue join = ScriptValue_Undefined();
    JS_Object_Get(object, &join, "join");
    if (JS_IsCallable(&join)) JS_CallFunction(object, result, join.obj, 0, nullptr);
    else JS_ObjectProto_toString(result, self, other, 0, nullptr);
    ScriptValue_SetUndefined(&join);
}

QS_BUILTIN(ArrayJoin)
{
    KVObjectBase* object = Receiver(self);
    if (!object) return;
    std::string separator = ",";
    if (argc > 0) {
        separator.clear();
        if (!AppendText(&separator, &args[0], "Array.join : toString on seperator caused exception")) return;
    }
    Join(result, object, separator, [](std::string* text, const ScriptValue* v) {
        return AppendText(text, v, "Array.join : toString on element caused exception");
    });
}

QS_BUILTIN(ArrayToLocaleString)
{
    KVObjectBase* object = Receiver(self);
    if (!object) return;
    Join(result, object, ",", [](std::string* text, const ScriptValue* v) {
        ScriptValue element = ScriptValue_Undefined();
        if (F_JS_ToObject(&element, v) != JS_CONVERTED || element.Kind() != VALUE_OBJECT) {
            JS_RaiseTypeError("Array.toLocaleString : toString on element caused exception");
            return false;
        }
        ScriptValue method = ScriptValue_Undefined();
        JS_Object_Get(element.obj, &method, "toLocaleString");
        bool ok = true;
        if (JS_IsCallable(&method)) {
            ScriptValue out = ScriptValue_Undefined();
            ok = JS_CallFunction(element.obj, &out, method.obj, 0, nullptr) == JS_CONVERTED &&
                 AppendText(text, &out, "Array.toLocaleString : toString on element caused exception");
            ScriptValue_SetUndefined(&out);
        }
        ScriptValue_SetUndefined(&method);
        return ok;
    });
}

QS_BUILTIN(ArrayPop)
{
    KVObjectBase* object = Receiver(self);
    ScriptValue_SetUndefined(result);
    if (!object) return;
    Steps steps(object, false);
    const uint32_t length = steps.Length();
    if (length == 0) {
        if (steps.SetLength(0)) steps.Finish();
        return;
    }
    ScriptValue last = steps.Get(length - 1);
    if (steps.Remove(length - 1) && steps.SetLength(length - 1) && steps.Finish() && last.Kind() != VALUE_UNSET) {
        *result = last;
        return;
    }
    ScriptValue_SetUndefined(&last);
}

QS_BUILTIN(ArrayPush)
{
    KVObjectBase* object = Receiver(self);
    if (!object) return;
    Steps steps(object, false);
    double length = steps.Length();
    for (int i = 0; i < argc; ++i, ++length) {
        if (length >= 4294967295.0) {
            JS_RaiseRangeError("Array length too large");
            return;
        }
        if (!steps.Put(static_cast<uint32_t>(length), &args[i])) return;
    }
    if (steps.SetLength(length) && steps.Finish()) ScriptValue_SetReal(result, length);
}

QS_BUILTIN(ArrayReverse)
{
    KVObjectBase* object = Receiver(self);
    if (!object) return;
    Steps steps(object, true);
    const uint32_t length = steps.Length();
    if (!WithinReach(length)) return;
    bool going = true;
    for (uint32_t lower = 0; going && lower < length / 2; ++lower) {
        const uint32_t upper = length - 1 - lower;
        const bool hasLower = steps.Exists(lower), hasUpper = steps.Exists(upper);
        ScriptValue low = steps.Get(lower), high = steps.Get(upper);
        if (hasLower && hasUpper) going = steps.Put(lower, &high) && steps.Put(upper, &low);
        else if (hasUpper) going = steps.Put(lower, &high) && steps.Remove(upper);
        else if (hasLower) going = steps.Put(upper, &low) && steps.Remove(lower);
        ScriptValue_SetUndefined(&low);
        ScriptValue_SetUndefined(&high);
    }
    if (going && steps.Finish()) SetObject(result, object);
}

QS_BUILTIN(ArrayShift)
{
    KVObjectBase* object = Receiver(self);
    ScriptValue_SetUndefined(result);
    if (!object) return;
    Steps steps(object, true);
    const uint32_t length = steps.Length();
    if (length == 0) {
        if (steps.SetLength(0)) steps.Finish();
        return;
    }
    if (!WithinReach(length)) return;
    ScriptValue first = steps.Get(0);
    bool going = true;
    for (uint32_t k = 1; going && k < length; ++k) going = steps.Move(k, k - 1);
    if (going && steps.Remove(length - 1) && steps.SetLength(length - 1) && steps.Finish() &&
        first.Kind() != VALUE_UNSET) {
        *result = first;
        return;
    }
    ScriptValue_SetUndefined(&first);
}

QS_BUILTIN(ArraySlice)
{
    KVObjectBase* object = Receiver(self);
    if (!object) return;
    const uint32_t length = Length(object);
    const uint32_t start = Position(Int32Argument(argc, args, 0, 0), length);
    const uint32_t end = argc > 1 ? Position(Int32Argument(argc, args, 1, 0), length) : length;
    if (end > start && !WithinReach(end - start)) return;
    Steps reads(object, true);
    if (KVObjectBase* made = NewArray(result, 0)) CopyRange(made, reads, start, end);
}

QS_BUILTIN(ArraySplice)
{
    KVObjectBase* object = Receiver(self);
    if (!object) return;
    const uint32_t length = Length(object);
    const uint32_t start = Position(Int32Argument(argc, args, 0, 0), length);
    const int32_t wanted = Int32Argument(argc, args, 1, 0);
    const uint32_t deleteCount = wanted < 0 ? 0 : std::min(static_cast<uint32_t>(wanted), length - start);
    if (!WithinReach(length - start)) return;
    ScriptValue removed = ScriptValue_Undefined();
    KVObjectBase* made = NewArray(&removed, 0);
    if (!made) return;
    Steps steps(object, true);
    CopyRange(made, steps, start, start + deleteCount);
    const uint32_t itemCount = argc > 2 ? static_cast<uint32_t>(argc - 2) : 0;
    bool going = true;
    if (itemCount < deleteCount) {
        for (uint32_t k = start; going && k < length - deleteCount; ++k)
            going = steps.Move(k + deleteCount, k + itemCount);
        for (uint32_t k = length; going && k > length - deleteCount + itemCount; --k) going = steps.Remove(k - 1);
    } else if (itemCount > deleteCount) {
        for (uint32_t k = length - deleteCount; going && k > start; --k)
            going = steps.Move(k + deleteCount - 1, k + itemCount - 1);
    }
    for (uint32_t j = 0; going && j < itemCount; ++j) going = steps.Put(start + j, &args[2 + j]);
    if (going && steps.SetLength(static_cast<double>(length) - deleteCount + itemCount) && steps.Finish())
        SetObject(result, made);
}

// unshift on any other object: the elements move up through its internal
// methods, as one change.
void UnshiftGeneric(ScriptValue* result, KVObjectBase* object, int argc, ScriptValue* args)
{
    Steps steps(object, true);
    const uint32_t length = steps.Length();
    const double total = static_cast<double>(length) + argc;
    if (!WithinReach(length + static_cast<uint64_t>(argc))) return;
    bool going = true;
    for (uint32_t k = length; going && k > 0; --k) going = steps.Move(k - 1, k - 1 + static_cast<uint32_t>(argc));
    for (int i = 0; going && i < argc; ++i) going = steps.Put(static_cast<uint32_t>(i), &args[i]);
    if (going && steps.SetLength(total) && steps.Finish()) ScriptValue_SetReal(result, total);
}

// unshift works on an Array's element store, as one change the element gate takes whole.
QS_BUILTIN(ArrayUnshift)
{
    KVObjectBase* array = Receiver(self);
    if (!array) return;
    KVObjectBase* store = JS_Array_Store(array);
    if (argc <= 0) {
        ScriptValue_SetReal(result, store ? store->m_slotCount : Length(array));
        return;
    }
    if (!store) {
        UnshiftGeneric(result, array, argc, args);
        return;
    }
    JSElementChange change(array);
    const uint32_t count = change.Length();
    const int64_t total = static_cast<int64_t>(count) + argc;
    if (total > JS_ARRAY_MAX_ELEMENTS) {
        JS_RaiseRangeError("Array length too large");
        return;
    }
    // The old elements move up, holes as holes; the new ones are elements
    // like any stored, not read-only copies of the arguments.
    for (uint32_t k = count; k > 0; --k) {
        const ScriptValue* cell = change.Cell(k - 1);
        const uint32_t to = k - 1 + static_cast<uint32_t>(argc);
        if (!Present(cell)) {
            change.Remove(to);
            continue;
        }
        ScriptValue moving = ScriptValue_Undefined();
        moving.Assign(*cell);
        change.Put(to, &moving);
        ScriptValue_SetUndefined(&moving);
    }
    for (int i = 0; i < argc; ++i) change.Put(static_cast<uint32_t>(i), &args[i]);
    change.SetLength(static_cast<uint32_t>(total));
    if (change.Commit(true) == JS_DEFINE_DONE) ScriptValue_SetReal(result, static_cast<double>(total));
}

QS_BUILTIN(ArrayConcat)
{
    ScriptValue made = ScriptValue_Undefined();
    KVObjectBase* array = NewArray(&made, 0);
    if (!array) return;
    for (int i = -1; i < argc; ++i) {
        const ScriptValue item = i < 0 ? ObjectValue(Receiver(self)) : args[i];
        if (item.Kind() == VALUE_OBJECT && item.obj && JS_HasClass(item.obj, "Array")) {
            // Holes keep their places: closing them up would move the
            // elements after them to other indices.
            KVObjectBase* store = JS_Array_Store(item.obj);
            const uint32_t count = store ? static_cast<uint32_t>(store->m_slotCount) : 0;
            const uint32_t base = static_cast<uint32_t>(JS_Array_Store(array)->m_slotCount);
            if (static_cast<uint64_t>(base) + count > JS_ARRAY_MAX_ELEMENTS) {
                JS_RaiseRangeError("Array length too large");
                return;
            }
            for (uint32_t k = 0; k < count; ++k)
                if (Present(&store->m_slots[k])) Store(array, base + k, &store->m_slots[k]);
            EndWithHoles(array, base + count);
            continue;
        }
        std::string text;
        if (!AppendText(&text, &item, "Array.concat : toString on element caused exception")) return;
        ScriptValue piece = ScriptValue_Undefined();
        ScriptValue_InitString(&piece, text.c_str());
        JS_Array_Append(array, &piece);
        ScriptValue_SetUndefined(&piece);
    }
    SetObject(result, array);
}

// indexOf and lastIndexOf: strict equality over the present elements.
void Search(ScriptValue* result, CInstance* self, int argc, ScriptValue* args, bool fromEnd)
{
    KVObjectBase* object = Receiver(self);
    if (!object) return;
    Reader reader(object);
    if (JS_ExceptionPending()) return;
    const int64_t length = reader.Length();
    const ScriptValue undefined = ScriptValue_Undefined();
    const ScriptValue* wanted = argc > 0 ? &args[0] : &undefined;
    const int64_t start = !fromEnd ? Int32Argument(argc, args, 1, 0)
                          : argc > 1 ? std::min<int64_t>(Int32Argument(argc, args, 1, 0), length - 1)
                                     : length - 1;
    double found = -1;
    ScriptValue element = ScriptValue_Undefined();
    const int64_t step = fromEnd ? -1 : 1;
    for (int64_t k = start; start >= 0 && k >= 0 && k < length;) {
        const bool present = reader.Read(static_cast<uint32_t>(k), &element);
        if (present && JS_StrictEqualityCompare(&element, wanted)) {
            found = static_cast<double>(k);
            break;
        }
        if (JS_ExceptionPending()) break;
        k = present ? k + step : reader.After(k, step);
    }
    ScriptValue_SetUndefined(&element);
    if (!JS_ExceptionPending()) ScriptValue_SetReal(result, found);
}

// Whether two cells hold the same thing (a NaN its own payload too).
bool Identical(const ScriptValue* a, const ScriptValue* b)
{
    if (a->Kind() != b->Kind()) return false;
    if (a->Kind() == VALUE_STRING) {
        const char* x = ScriptValue_StringText(a);
        const char* y = ScriptValue_StringText(b);
        return std::strcmp(x ? x : "", y ? y : "") == 0;
    }
    return a->Kind() == VALUE_UNDEFINED || a->Kind() == VALUE_NULL || a->i64 == b->i64;
}

// sort works on the element store: the elements are sorted apart, then
// what changes (values, and holes going last) is one change the element
// gate takes whole.
QS_BUILTIN(ArraySort)
{
    KVObjectBase* object = Receiver(self);
    JSArrayComparator comparator = JS_Array_DefaultCompare;
    if (argc > 0) {
        if (!JS_IsCallable(&args[0])) {
            JS_RaiseTypeError("Could not call comparison function from Array.prototype.sort");
            return;
        }
        comparator = JS_Array_UserCompare;
    }
    if (!object) return;
    // The elements present, holes left out; an object
    // other than an Array gives its own through its internal methods.
    KVObjectBase* store = JS_Array_Store(object);
    std::optional<Steps> steps;
    if (!store) steps.emplace(object, true);
    const uint32_t length = store ? static_cast<uint32_t>(store->m_slotCount) : steps->Length();
    if (!WithinReach(length)) return;
    std::vector<ScriptValue> elements;
    for (uint32_t i = 0; i < length && !JS_ExceptionPending(); ++i) {
        if (store ? !Present(&store->m_slots[i]) : !steps->Exists(i)) continue;
        elements.push_back(store ? ScriptValue_Undefined() : steps->Get(i));
        if (store) elements.back().Assign(store->m_slots[i]);
    }
    const ScriptValue none = ScriptValue_Undefined();
    const auto present = static_cast<int32_t>(elements.size());
    const int rc = JS_ExceptionPending() ? -4
                   : present > 1 ? JS_Array_QuickSort(elements.data(), 0, present - 1, argc > 0 ? &args[0] : &none,
                                                      comparator)
                                 : 0;
    if (rc == -5) JS_RaiseTypeError("Could not convert array entry to string in call to Array.prototype.sort.");
    bool done = rc == 0;
    if (done && store) {
        // The holes go last, as holes.
        JSElementChange change(object);
        for (uint32_t i = 0; i < change.Length(); ++i) {
            const ScriptValue* cell = change.Cell(i);
            if (i < elements.size()) {
                if (!Present(cell) || !Identical(cell, &elements[i])) change.Put(i, &elements[i]);
            } else if (Present(cell)) {
                change.Remove(i);
            }
        }
        done = change.Commit(true) == JS_DEFINE_DONE;
    } else if (done) {
        for (uint32_t i = 0; done && i < length; ++i) {
            if (i < elements.size()) {
                ScriptValue held = steps->Exists(i) ? steps->Get(i) : ScriptValue_Undefined();
                const bool same = steps->Exists(i) && Identical(&held, &elements[i]);
                ScriptValue_SetUndefined(&held);
                if (!same) done = steps->Put(i, &elements[i]);
            } else if (steps->Exists(i)) {
                done = steps->Remove(i);
            }
        }
        done = done && steps->Finish();
    }
    for (ScriptValue& v : elements) ScriptValue_SetUndefined(&v);
    if (done) SetObject(result, object);
}

QS_BUILTIN(ArrayIndexOf) { Search(result, self, argc, args, false); }
QS_BUILTIN(ArrayLastIndexOf) { Search(result, self, argc, args, true); }
QS_BUILTIN(ArrayEvery) { Iterate(result, self, argc, args, Walk::Every, "every"); }
QS_BUILTIN(ArraySome) { Iterate(result, self, argc, args, Walk::Some, "some"); }
QS_BUILTIN(ArrayForEach) { Iterate(result, self, argc, args, Walk::ForEach, "forEach"); }
QS_BUILTIN(ArrayMap) { Iterate(result, self, argc, args, Walk::Map, "map"); }
QS_BUILTIN(ArrayFilter) { Iterate(result, self, argc, args, Walk::Filter, "filter"); }
QS_BUILTIN(ArrayReduce) { Reduce(result, self, argc, args, false); }
QS_BUILTIN(ArrayReduceRight) { Reduce(result, self, argc, args, true); }
}  // namespace

void JS_InstallArrayMethods(KVObjectBase* prototype)
{
    static const struct {
        const char* name;
        BuiltinRoutine routine;
        int32_t length;
    } kMethods[] = {
        {"toString", ArrayToString, 0},
        {"toLocaleString", ArrayToLocaleString, 0},
        {"concat", ArrayConcat, 1},
        {"join", ArrayJoin, 1},
        {"pop", ArrayPop, 0},
        {"push", ArrayPush, 1},
        {"reverse", ArrayReverse, 0},
        {"shift", ArrayShift, 0},
        {"slice", ArraySlice, 2},
        {"sort", ArraySort, 1},
        {"splice", ArraySplice, 2},
        {"unshift", ArrayUnshift, 1},
        {"indexOf", ArrayIndexOf, 1},
        {"lastIndexOf", ArrayLastIndexOf, 1},
        {"every", ArrayEvery, 1},
        {"some", ArraySome, 1},
        {"forEach", ArrayForEach, 1},
        {"map", ArrayMap, 1},
        {"filter", ArrayFilter, 1},
        {"reduce", ArrayReduce, 1},
        {"reduceRight", ArrayReduceRight, 1},
    };
    for (const auto& m : kMethods) JS_AddNativeMethod(prototype, m.name, m.routine, m.length, kMethodFlags);
}
