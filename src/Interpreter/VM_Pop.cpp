/*
 * Moves items from the stack into variables, and swaps, duplicates or drops them. The stack grows
 * down: taking an item raises sp, and each handler returns the new sp. A store takes the value out
 * of its slot into a local ScriptValue, decodes the variable, then stores by scope. From then on
 * the handler owns that value and must free its payload on the paths that leave early too. Tags,
 * one for each 8-byte slot, say what a slot owns and must move or change together with the bytes.
 */
#include <algorithm>
#include <cstdio>
#include <vector>

#include "Code/Code_Variable.h"
#include "Code/Code_ValueIndex.h"
#include "Code/Object/JS_Main.h"
#include "Code/ObjectBase.h"
#include "GameData/GameHeader.h"
#include "Interpreter/VM_Interpreter.h"
#include "Interpreter/VM_Variable.h"
#include "Variable/Variable_Target.h"
#include "Variable/Variable_Value.h"
#include "World/Instance.h"

namespace {
uint8_t* Malformed(VMFrame* f, uint8_t* sp)
{
    VM_RuntimeError(f, "Pop :: Execution Error - Instruction malformed");
    return sp;
}

// True when the boundary at b falls inside a whole value (between its two slots).
bool SplitsValue(VMFrame* f, const uint8_t* b)
{
    // A value's tag sits on its lower slot, so a value tag just below b means its second half
    // starts at b. The bound check keeps the read inside the stack.
    return b - 8 >= f->stack && VM_Tag(f, b - 8) == VMTAG_VALUE;
}

// Swaps the item of size bytes at sp with the n bytes beneath it, tags included.
void Exchange(VMFrame* f, uint8_t* sp, int32_t size, int32_t n)
{
    // With size 8 and n 16, the top item moves to sp + 16 and the 16 bytes beneath come down to
    // sp; the three tags rotate by one in step.
    std::rotate(sp, sp + size, sp + size + n);
    uint8_t* tags = &VM_Tag(f, sp);
    std::rotate(tags, tags + size / 8, tags + (size + n) / 8);
}

// Takes the value to store off the stack by its type (the second type of the word).
bool TakeStoreValue(VMFrame* f, uint8_t** sp, int type, bool int64Kind, ScriptValue* out)
{
    const int32_t size = VM_ItemSize(type);
    // Floats and debug strings can be pushed but not stored, so they are refused along with types
    // that have no item size.
    if (!size || type == VMT_FLOAT || type == VMT_DEBUGSTRING) {
        VM_RuntimeError(f, "Pop :: Execution Engine");
        return false;
    }
    if (!VM_Has(f, *sp, size)) return false;
    switch (type) {
    case VMT_DOUBLE: *out = VM_Real(VM_Load<double>(*sp)); break;
    case VMT_INT: *out = VM_Real(VM_Load<int32_t>(*sp)); break;
    // DoPop asks for the 64-bit kind only when the first type is VMT_VAR. Otherwise the long
    // becomes a real, which rounds integers too large for a double's 53-bit precision.
    case VMT_LONG:
        *out = int64Kind ? VM_MakeValue(VALUE_INT64, VM_Load<int64_t>(*sp))
                         : VM_Real(static_cast<double>(VM_Load<int64_t>(*sp)));
        break;
    case VMT_BOOL: *out = VM_Bool(VM_Load<int32_t>(*sp) != 0); break;
    case VMT_VAR:
        if (!VM_TakeValue(f, *sp, out, "Pop")) return false;
        break;
    case VMT_STRING: {
        RefString* s = VM_StringAt(f, *sp, "Pop");
        if (f->stopped) return false;
        // The reference now belongs to the value, so the slot is marked plain to keep it from
        // being released a second time. A null string is stored as undefined.
        VM_Tag(f, *sp) = VMTAG_PLAIN;
        *out = s ? VM_StringValue(s) : ScriptValue_Undefined();
        break;
    }
    }
    // A number read from a slot that owned something (malformed code): that goes.
    if (type != VMT_VAR && type != VMT_STRING) VM_ReleaseRange(f, *sp, *sp + size);
    *sp += size;
    return true;
}

void ReleaseMember(VMMemberOperands* member)
{
    ScriptValue_SetUndefined(&member->object);
    ScriptValue_SetUndefined(&member->key);
}

// Returns false when the store was refused, which DoPop reports. A missing local and an invalid
// scope return true because their error has been raised already, and a second message would follow
// otherwise.
bool StoreByScope(VMFrame* f, const VMVariableOperand& v, ScriptValue* value)
{
    switch (v.scope) {
    case -1:
    case -2: {
        CInstance* instance = v.scope == -1 ? f->self : f->other;
        // Without an instance, only game-wide built-ins can be set.
        return (instance || Variable_IsGameWideBuiltIn(v.id)) && Variable_SetValue(instance, v.id, v.index, value);
    }
    case -5: return Variable_SetGlobalValue(v.id, v.index, value);
    case -6:
    case -8:
        if (Variable_IsGlobalName(v.id)) return Variable_SetGlobalValue(v.id, v.index, value);
        return (f->self || Variable_IsGameWideBuiltIn(v.id)) && Variable_SetValue(f->self, v.id, v.index, value);
    case -7: {
        ScriptValue* cell = VM_LocalSlot(f, v.id);
        if (cell) ScriptValue_SetIndexed(cell, value, v.index);
        return true;
    }
    default:
        if (v.scope >= 0) return Variable_SetByTarget(v.scope, v.id, v.index, value);
        VM_RuntimeError(f, "Pop :: Execution Error - Variable references invalid object (%d).%s", v.scope,
                        Variable_GetName(VM_FrameName(f), v.scope, v.id));
        return true;
    }
}
}  // namespace

VM_HANDLER(DoPop)
{
    const int first = VM_FirstType(word);
    const int second = VM_SecondType(word);
    // This first type selects the swap form, which stores nothing and leaves sp where it was.
    if (first == VMT_ERROR) {
        const int32_t size = VM_ItemSize(second);
        // The low byte is a signed count of 4-byte units, and only whole slots can move: 2 gives 8
        // bytes and is accepted, 3 gives 12 and is refused, 0xFF gives -4 and is refused.
        const int32_t n = static_cast<int8_t>(word & 0xFF) * 4;
        if (n < 0 || (n & 7) || !VM_Has(f, sp, size + n)) return n < 0 || (n & 7) ? Malformed(f, sp) : sp;
        // Both edges of the lower block are checked, since a cut through a value would separate
        // its halves and leave its tag on the wrong bytes.
        if (SplitsValue(f, sp + size) || SplitsValue(f, sp + size + n) ||
            (second == VMT_VAR && VM_Tag(f, sp) != VMTAG_VALUE))
            return Malformed(f, sp);
        Exchange(f, sp, size, n);
        return sp;
    }
    if (first != VMT_INT && first != VMT_VAR) return Malformed(f, sp);

    ScriptValue value = ScriptValue_Undefined();
    // The first type decides the operand order. With VMT_INT the value lies on top, above the
    // index, scope and member operands; with VMT_VAR it lies beneath them and is taken further
    // down.
    if (first == VMT_INT && !TakeStoreValue(f, &sp, second, false, &value)) return sp;
    VMVariableOperand v;
    if (!VM_DecodeVariable(f, word, operand, &sp, &v)) {
        // The value has already left the stack, so nothing else would release it.
        if (value.MayOwn()) ScriptValue_FreePayload(&value);
        return sp;
    }
    if ((v.ref & VMREF_CLEAR_CONFIGURABLE) && first == VMT_INT && second == VMT_VAR)
        value.flags &= ~VALUE_FLAG_CONFIGURABLE;
    const bool objectScope = VM_IsObjectScope(v.scope);
    VMMemberOperands member;
    if (!VM_TakeMemberOperands(f, &sp, v, &member)) {
        if (value.MayOwn()) ScriptValue_FreePayload(&value);
        return sp;
    }
    int form = VMT_VAR;
    if (first == VMT_VAR) {
        // These two forms carry no value, so none is taken and value stays undefined. They need an
        // object scope, except that delete also accepts a local.
        if (second == VMT_DELETE || second == VMT_DECLARE) {
            if (!objectScope && !(v.scope == -7 && second == VMT_DELETE)) {
                VM_RuntimeError(f, "Pop :: Execution Engine");
                return sp;
            }
            form = second;
        } else if (!TakeStoreValue(f, &sp, second, true, &value)) {
            ReleaseMember(&member);
            return sp;
        }
    }
    if (ObjectMode && value.Kind() == VALUE_UNSET && form == VMT_VAR) {
        ReleaseMember(&member);
        char text[512];
        const char* name = Variable_GetName(VM_FrameName(f), v.scope, v.id);
        std::snprintf(text, sizeof text, "Attempting to set variable %s to an invalid value", name ? name : "");
        JS_RaiseReferenceError(text);
        return sp;
    }
    // Deleting a local leaves its cell alone and pushes a bool, true only when the cell already
    // holds undefined.
    if (form == VMT_DELETE && v.scope == -7) {
        const ScriptValue* cell = VM_LocalSlot(f, v.id);
        return VM_PushValue(f, sp, VM_Bool(cell && cell->Kind() == VALUE_UNDEFINED));
    }
    if (objectScope) {
        bool stored = true;
        sp = VM_StoreObjectScope(f, sp, v, form, &member, &value, &stored);
        ReleaseMember(&member);
        // A stopped frame or a pending exception already accounts for the failure, so no second
        // error is raised.
        if (!stored && !f->stopped && !VM_Exception.pending)
            VM_RuntimeError(f, "Pop :: Execution Error - Variable set failed %s - read only variable?",
                            Variable_GetName(VM_FrameName(f), v.scope, v.id));
        if (value.MayOwn()) ScriptValue_FreePayload(&value);
        return sp;
    }
    // The fault record is global and may be left over from an earlier access, so it is cleared
    // before the store and read right after. A recorded fault is reported ahead of the general
    // failure, as it names the exact index and bounds.
    g_ArrayIndexFault.set = false;
    const bool ok = StoreByScope(f, v, &value);
    if (!f->stopped) {
        if (g_ArrayIndexFault.set) {
            const ArrayIndexFault& fault = g_ArrayIndexFault;
            VM_RuntimeError(f, "Pop :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)",
                            fault.row, fault.column, fault.rowCount, fault.rowLength, v.scope,
                            Variable_GetName(VM_FrameName(f), v.scope, v.id), v.id, v.index);
        } else if (!ok) {
            VM_RuntimeError(f, "Pop :: Execution Error - Variable set failed %s - read only variable?",
                            Variable_GetName(VM_FrameName(f), v.scope, v.id));
        }
    }
    if (value.MayOwn()) ScriptValue_FreePayload(&value);
    return sp;
}

VM_HANDLER(VM_PopLocalFast)
{
    // A whole value into a local of the slot array, neither owning anything:
    // the store is a copy of the value's bytes.
    if (word & 0x40000000u) {
        const uint32_t ref = VM_Load<uint32_t>(operand);
        const int32_t slot = static_cast<int32_t>(ref & VMREF_ID_MASK) - VARIABLE_ID_BASE;
        // With no index and the scope in the word, the value is the top item and nothing has to be
        // decoded first. When a condition fails nothing has been changed yet, so the general path
        // below can start afresh.
        if ((ref & VMREF_NO_INDEX) && (ref & VMREF_SCOPE_IN_WORD) && VM_Floor(f) - sp >= 16 &&
            VM_Tag(f, sp) == VMTAG_VALUE && slot >= 0 && slot < VM_LocalCellCount(f)) {
            ScriptValue* cell = &VM_LocalCells(f)[slot];
            // The old content matters as much as the new: overwriting a cell that owns something
            // would lose its reference.
            if (!reinterpret_cast<const ScriptValue*>(sp)->MayOwn() && !cell->MayOwn()) {
                std::memcpy(cell, sp, 16);
                VM_Tag(f, sp) = VMTAG_PLAIN;
                return sp + 16;
            }
        }
    }
    VMVariableOperand v;
    if (!VM_DecodeVariable(f, word, operand, &sp, &v)) return sp;
    ScriptValue value;
    if (!VM_Has(f, sp, 16) || !VM_TakeValue(f, sp, &value, "Pop")) return sp;
    sp += 16;
    // The decoded scope is not consulted, so this handler suits only pops whose target is a local.
    if (ScriptValue* cell = VM_LocalSlot(f, v.id)) ScriptValue_SetIndexed(cell, &value, v.index);
    if (value.MayOwn()) ScriptValue_FreePayload(&value);
    return sp;
}

VM_HANDLER(DoDup)
{
    (void)operand;
    const int type = VM_FirstType(word);
    // Any bit set in bits 8-15 selects the swap mode; otherwise the top items are duplicated.
    if ((word >> 8) & 0xFF) {
        if (type == VMT_VAR) {
            // The two nibbles count 16-byte values: a low byte of 0x12 moves the top value beneath
            // the next two. Each one is checked for a value tag first, so the exchange cannot
            // split any.
            const int32_t a = static_cast<int32_t>((word >> 4) & 0xF) * 16;
            const int32_t b = static_cast<int32_t>(word & 0xF) * 16;
            if (!VM_Has(f, sp, a + b)) return sp;
            for (int32_t at = 0; at < a + b; at += 16)
                if (VM_Tag(f, sp + at) != VMTAG_VALUE) return Malformed(f, sp);
            Exchange(f, sp, a, b);
        } else if (type <= VMT_STRING) {
            VM_FatalError(f, "Argument type %d currently unhandled by DoDup swap mode", type);
        }
        return sp;
    }
    const int32_t itemSize = type <= VMT_STRING ? VM_ItemSize(type) : 0;
    if (!itemSize) return sp;
    // The low byte holds the number of items less one, so 0 duplicates one item and 1 with doubles
    // copies 16 bytes. The copies go below sp in the same order as the originals.
    const int32_t size = itemSize * (static_cast<int32_t>(word & 0xFF) + 1);
    if (!VM_Has(f, sp, size)) return sp;
    uint8_t* to = sp - size;
    for (int32_t at = 0; at < size; at += itemSize) {
        uint8_t* src = sp + at;
        if (type == VMT_VAR) {
            const ScriptValue* value = VM_ValueAt(f, src, "DoDup");
            if (f->stopped) return sp;
            // The new slot holds leftover stack bytes, so it is made a valid undefined value
            // before Assign works on it.
            VM_PlaceValue(f, to + at, ScriptValue_Undefined());
            reinterpret_cast<ScriptValue*>(to + at)->Assign(*value);
            continue;
        }
        std::memcpy(to + at, src, 8);
        // The slot's tag, not the written type, decides whether there is a reference to count.
        // Both slots then hold the same string, so its count goes up by one, unless the pointer is
        // null.
        const bool isString = VM_Tag(f, src) == VMTAG_STRING;
        VM_Tag(f, to + at) = isString ? VMTAG_STRING : VMTAG_PLAIN;
        if (isString)
            if (auto* s = VM_Load<RefString*>(src)) ++s->count;
    }
    return to;
}

VM_HANDLER(DoPopNull)
{
    (void)operand;
    // The break instruction shares this handler and is told apart by its opcode in the top byte.
    if ((word >> 24) == VMO_BREAK) return VM_BreakService(word, sp, f, true);
    const int type = VM_FirstType(word);
    if (type == VMT_VAR) {
        if (!VM_Has(f, sp, 16)) return sp;
        ScriptValue* value = VM_ValueAt(f, sp, "DoPopNull");
        if (f->stopped) return sp;
        // The throw goes on to the handler once the value is dropped.
        if (ObjectMode && value->Kind() == VALUE_UNSET) JS_RaiseReferenceError("DoPopNull : Could not find variable");
    } else if (type == VMT_STRING || type == VMT_DEBUGSTRING) {
        if (!VM_Has(f, sp, 8)) return sp;
        // Called for its check alone: the string is not used, but a bad slot stops the frame
        // before the drop.
        VM_StringAt(f, sp, "DoPopNull");
        if (f->stopped) return sp;
    }
    // Types past VMT_DEBUGSTRING leave the stack as it is.
    return type <= VMT_DEBUGSTRING ? VM_DropItem(f, sp, type) : sp;
}
