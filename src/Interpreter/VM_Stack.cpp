/*
 * Checks, moves and releases items on the value stack, and makes the strings that instructions
 * push. Each 8-byte slot has one tag, and a whole value spans two slots with its tag on the first.
 * The tags decide ownership: taking a value clears its tag, and a release frees just what the tags
 * still mark. A mismatch raises a runtime error and returns a fallback the caller can go on with.
 */
#include "Interpreter/VM_Stack.h"

#include "Base/MemoryManager.h"
#include "Code/ObjectBase.h"

namespace {
ScriptValue s_scratch;

// An array whose owner link named the slot a value left must not keep it.
void ForgetSlotOwner(ScriptValue* v, const uint8_t* slot)
{
    if (v->Kind() == VALUE_ARRAY && v->arr && v->arr->owner == reinterpret_cast<const ScriptValue*>(slot))
        v->arr->owner = nullptr;
}
}  // namespace

bool VM_ListOnRun = false;

// Returns false so that VM_Has can end its test with this call.
bool VM_Underflow(VMFrame* f)
{
    VM_RuntimeError(f, "Execution Error - value stack underflow");
    return false;
}

ScriptValue* VM_ValueAt(VMFrame* f, uint8_t* p, const char* what)
{
    if (VM_Tag(f, p) == VMTAG_VALUE) return reinterpret_cast<ScriptValue*>(p);
    VM_RuntimeError(f, "%s :: Malformed variable", what);
    // Reset at each failure, because the scratch value is shared and an earlier caller may have
    // written to it.
    s_scratch = ScriptValue_Undefined();
    return &s_scratch;
}

RefString* VM_StringAt(VMFrame* f, uint8_t* p, const char* what)
{
    if (VM_Tag(f, p) == VMTAG_STRING) return VM_Load<RefString*>(p);
    VM_RuntimeError(f, "%s :: Malformed string", what);
    return nullptr;
}

bool VM_TakeValue(VMFrame* f, uint8_t* p, ScriptValue* out, const char* what)
{
    if (VM_Tag(f, p) != VMTAG_VALUE) {
        VM_RuntimeError(f, "%s :: Malformed variable", what);
        *out = ScriptValue_Undefined();
        return false;
    }
    std::memcpy(out, p, 16);
    ForgetSlotOwner(out, p);
    // The bytes were moved, not copied with a new reference. Clearing the tag keeps a later
    // release from freeing the payload a second time.
    VM_Tag(f, p) = VMTAG_PLAIN;
    return true;
}

void VM_ReleaseRange(VMFrame* f, uint8_t* from, uint8_t* to)
{
    for (uint8_t* p = from; p < to;) {
        uint8_t& tag = VM_Tag(f, p);
        const uint8_t kind = tag;
        // Cleared before the payload is freed, so the slot no longer counts as an owner by then.
        tag = VMTAG_PLAIN;
        // A value goes whole even when the range ends after its first slot:
        // code that consumes half of it leaves nothing that could still own it.
        if (kind == VMTAG_VALUE) {
            auto* v = reinterpret_cast<ScriptValue*>(p);
            if (v->MayOwn()) ScriptValue_FreePayload(v);
            p += 16;
            continue;
        }
        if (kind == VMTAG_STRING) {
            if (auto* s = VM_Load<RefString*>(p)) s->Release();
        } else if (kind == VMTAG_WITH_ARRAY) {
            QS_FREE(VM_Load<void*>(p));
        }
        p += 8;
    }
}

// Types whose size is 0 release nothing and leave sp where it is; a value (type 5) moves it by 16.
// After an underflow error sp comes back unchanged.
uint8_t* VM_DropItem(VMFrame* f, uint8_t* sp, int type)
{
    const int32_t size = VM_ItemSize(type);
    if (!VM_Has(f, sp, size)) return sp;
    // Whatever the word says, the items there may own a string or value
    // (malformed code): the tags decide what is released.
    VM_ReleaseRange(f, sp, sp + size);
    return sp + size;
}

double VM_ItemAsDouble(const uint8_t* p, int type)
{
    switch (type) {
    case VMT_DOUBLE: return VM_Load<double>(p);
    case VMT_FLOAT: return static_cast<double>(VM_Load<float>(p));
    // Integers beyond 2^53 in magnitude may be rounded here.
    case VMT_LONG: return static_cast<double>(VM_Load<int64_t>(p));
    default: return static_cast<double>(VM_Load<int32_t>(p));
    }
}

RefString* VM_NewStringOfLength(size_t length)
{
    return length > kStringMaxLength ? nullptr : RefString_New(length);
}

RefString* VM_NewString(const char* text, size_t length)
{
    RefString* s = VM_NewStringOfLength(length);
    if (s && length > 0) std::memcpy(s->text, text, length);
    return s;
}

const char* VM_NoStringReason(int64_t length)
{
    // Judged from the length alone, so pass the same length that the failed maker was given.
    return length > static_cast<int64_t>(kStringMaxLength) ? "string too long" : "out of memory";
}

int64_t VM_JoinedLength(const RefString* a, const RefString* b)
{
    // Added in 64 bits, so two long lengths cannot wrap before the sum is compared with the limit.
    return (a && a->text ? int64_t{a->length} : 0) + (b && b->text ? int64_t{b->length} : 0);
}

// A null string or one without text counts as empty. With lengths 5 and 3, b's text is copied to
// offset 5 of an 8-byte string. Neither input is released.
RefString* VM_JoinStrings(const RefString* a, const RefString* b)
{
    const size_t la = a && a->text ? static_cast<size_t>(a->length) : 0;
    const size_t lb = b && b->text ? static_cast<size_t>(b->length) : 0;
    RefString* s = VM_NewStringOfLength(la + lb);
    if (!s) return nullptr;
    if (la) std::memcpy(s->text, a->text, la);
    if (lb) std::memcpy(s->text + la, b->text, lb);
    return s;
}

bool VM_JumpFailed(VMFrame* f, int32_t target)
{
    // A stopped run fails its jumps silently, so no second error follows the stop.
    if (!f->stopped)
        VM_RuntimeError(f, "Execution Error - branch to 0x%08x outside the code", static_cast<uint32_t>(target));
    return false;
}

KVObjectBase* VM_AllocLocals(int32_t count)
{
    return AllocLocalsObject(count);
}

void VM_FreeLocals(KVObjectBase* locals)
{
    // A function object keeps the locals as its scope: the collector frees them then.
    if (locals && !locals->m_scopeCaptured) KVObjectBase::Free(locals);
}
