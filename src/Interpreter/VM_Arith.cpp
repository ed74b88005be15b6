/*
 * Carries out the arithmetic, bit and shift instructions on the interpreter's stack, where the
 * right operand lies on top and the left one below it. Each two-operand handler passes its
 * operation to Binary, which computes two reals in place, hands object operands on, and otherwise
 * reads both operands, lets Compute fill a Result, releases the operands and pushes that Result.
 * The one-operand handlers go through Unary, which overwrites the top item. VM_ArithToLocal joins
 * an operation with the store after it. A refused operand is reported as a runtime error, and sp
 * comes back unmoved with the items still on the stack.
 */
#include <cmath>
#include <cstdio>

#include "Code/Code_ValueConvert.h"
#include "Code/Code_Variable.h"
#include "Code/ObjectBase.h"
#include "Interpreter/VM_Object.h"
#include "Interpreter/VM_Operand.h"

namespace {
// The order counts: Binary lets an operation take its shortcut for two reals when it is <=
// Op::Div, so Add, Sub, Mul and Div must stay the first four.
enum class Op { Add, Sub, Mul, Div, Rem, Mod, And, Or, Xor, Shl, Shr };

// type says which field holds the result: d for VMT_DOUBLE, s for VMT_STRING, and l for int, long
// and bool alike.
struct Result {
    int type;    // VMT_DOUBLE, VMT_INT, VMT_LONG, VMT_BOOL, VMT_STRING; VMT_ERROR when none was computed
    double d;
    int64_t l;
    RefString* s;
};

// An integer beyond 2^53 may be rounded here, as a double has 53 bits of precision.
double AsDouble(const VMOperand& o) { return o.type == VMT_DOUBLE ? o.d : static_cast<double>(o.l); }
int64_t AsInt64(const VMOperand& o) { return o.type == VMT_DOUBLE ? DoubleToInt64(o.d) : o.l; }

// The result is false every time, so that a caller can report the error and fail in one return
// statement.
bool DivideByZero(VMFrame* f, const char* name)
{
    VM_RuntimeError(f, "%s :: Divide by zero", name);
    return false;
}

// The refusals below are the instructions' own messages, which differ in
// how they mark the operand's side (":1:" right, ":2:" left, "::" none).
void ExecutionError(VMFrame* f, Op op, const char* name)
{
    // This message has no space before its colons, so the shared format below cannot produce it.
    if (op == Op::Sub) VM_RuntimeError(f, "DoSub:: Execution Error");
    else VM_RuntimeError(f, "%s :: Execution Error", name);
}

// A value kind the instruction has no operation for, on side 1 (right) or 2 (left).
void RefuseOperand(VMFrame* f, Op op, const char* name, int side, uint32_t kind)
{
    // Mul words its refusals itself and gives neither its name nor a side.
    if (op == Op::Mul) {
        VM_RuntimeError(f, "%s", kind == VALUE_ARRAY       ? "illegal array use"
                                 : kind == VALUE_PTR       ? "illegal pointer use"
                                 : kind == VALUE_UNDEFINED ? "undefined value"
                                                           : "Variable is malformed");
    } else if (op == Op::Shl && side == 1) {
        // Shl leaves the side out for its right operand only; a refused left one gets ":2:" from
        // the branch below.
        VM_RuntimeError(f, "%s :: %s", name, VM_RefusalText(kind));
    } else {
        VM_RuntimeError(f, "%s :%d: %s", name, side, VM_RefusalText(kind));
    }
}

// A string operand of an instruction that takes none; value: a whole value
// of kind string rather than a string item.
void RefuseString(VMFrame* f, Op op, const char* name, int side, bool value)
{
    // True puts the side number into the message. DoAnd with a string item on the right reports
    // "DoAnd ::", with a whole value of kind string "DoAnd :1:".
    bool marked = true;
    switch (op) {
    case Op::Sub: marked = false; break;
    case Op::Div:
    case Op::Rem:
    case Op::Mod: marked = side == 1 && value; break;
    case Op::And: marked = value; break;
    case Op::Or: marked = side == 2 || value; break;
    case Op::Shl: marked = side == 2; break;
    // Xor and Shr come here and name the side in every case. Add and Mul do not reach this
    // function, as the callers ask TakesStrings first.
    default: break;
    }
    if (marked) VM_RuntimeError(f, "%s :%d: Execution Engine - Cannot operate on string type", name, side);
    else VM_RuntimeError(f, "%s :: Execution Engine - Cannot operate on string type", name);
}

bool TakesStrings(Op op) { return op == Op::Add || op == Op::Mul; }

// 64-bit integer operations with defined results for every input.
bool IntegerOp(VMFrame* f, Op op, const char* name, int64_t a, int64_t b, bool wide, int64_t* out)
{
    // Add, Sub, Mul and Shl work on the unsigned copies, where overflow wraps; on signed numbers
    // it would be undefined.
    const auto ua = static_cast<uint64_t>(a), ub = static_cast<uint64_t>(b);
    // The lowest number of the width in use. Divided by -1 it has no positive counterpart in that
    // width, so the quotient stays the minimum instead of overflowing.
    const int64_t minimum = wide ? INT64_MIN : INT32_MIN;
    switch (op) {
    case Op::Add: *out = static_cast<int64_t>(ua + ub); break;
    case Op::Sub: *out = static_cast<int64_t>(ua - ub); break;
    case Op::Mul: *out = static_cast<int64_t>(ua * ub); break;
    case Op::Div:
    case Op::Rem:
        // Div and Rem share this quotient: 7 and 2 give 3 for both. The remainder is Mod's.
        if (b == 0) return DivideByZero(f, name);
        *out = (a == minimum && b == -1) ? minimum : a / b;
        break;
    case Op::Mod:
        // A divisor of -1 leaves no remainder, so 0 is given without dividing; INT64_MIN % -1
        // would overflow in the division behind it.
        if (b == 0) return DivideByZero(f, name);
        *out = b == -1 ? 0 : a % b;
        break;
    case Op::And: *out = a & b; break;
    case Op::Or: *out = a | b; break;
    case Op::Xor: *out = a ^ b; break;
    // The count is cut to the width, since shifting by the full width or more is undefined: a
    // 32-bit shift by 33 shifts by 1.
    case Op::Shl: *out = static_cast<int64_t>(ua << (b & (wide ? 63 : 31))); break;
    // The signed operand keeps its sign: -8 shifted right by 1 gives -4.
    case Op::Shr: *out = a >> (b & (wide ? 63 : 31)); break;
    }
    // A 32-bit result keeps its low 32 bits and is sign-extended again: 2147483647 + 1 becomes
    // -2147483648.
    if (!wide) *out = static_cast<int32_t>(static_cast<uint32_t>(*out));
    return true;
}

// Computes into r without touching the stack; the operands remain the caller's to release. False
// means that the error has been reported and r must not be pushed.
bool Compute(VMFrame* f, Op op, const char* name, const VMOperand& left, const VMOperand& right, Result* r)
{
    // The left type is the high hex digit and the right type the low one, so 0x20 is an int on the
    // left with a double on the right.
    const int pair = left.type * 16 + right.type;
    r->type = VMT_ERROR;
    if (pair == 0x66 && op == Op::Add) {
        r->s = VM_JoinStrings(left.s, right.s);
        if (!r->s) {
            VM_RuntimeError(f, "DoAdd :: Execution Error - %s", VM_NoStringReason(VM_JoinedLength(left.s, right.s)));
            return false;
        }
        r->type = VMT_STRING;
        return true;
    }
    // A number times a string repeats the string, with the number on the left only: 3 * "ab" gives
    // "ababab". A string on the left falls through to the execution error below.
    if (op == Op::Mul && right.type == VMT_STRING && (left.type == VMT_DOUBLE || left.type == VMT_INT)) {
        const int64_t times = left.type == VMT_DOUBLE ? DoubleToInt32(left.d) : left.l;
        const int64_t length = right.s && right.s->text ? right.s->length : 0;
        // A count of zero or less, or a string without text, gives an empty string and no error.
        const int64_t total = times > 0 ? times * length : 0;
        // The length is checked before anything is allocated; a null string then covers both a
        // result that is too long and a failed allocation.
        r->s = total > static_cast<int64_t>(kStringMaxLength) ? nullptr : VM_NewStringOfLength(static_cast<size_t>(total));
        if (!r->s) {
            VM_RuntimeError(f, "DoMul :: Execution Error - %s", VM_NoStringReason(total));
            return false;
        }
        // With length 0 the step would be 0 too, but total is then 0 and the loop does not start.
        for (int64_t i = 0; i < total; i += length) std::memcpy(r->s->text + i, right.s->text, length);
        r->type = VMT_STRING;
        return true;
    }
    if (left.type == VMT_STRING || right.type == VMT_STRING) {
        // add and mul take strings: a string with a partner they have no
        // operation for is their execution error, not a refused operand.
        // The right operand is looked at first.
        if (TakesStrings(op)) ExecutionError(f, op, name);
        else if (right.type == VMT_STRING) RefuseString(f, op, name, 1, right.kind == VALUE_STRING);
        else RefuseString(f, op, name, 2, left.kind == VALUE_STRING);
        return false;
    }
    const bool logic = op == Op::And || op == Op::Or || op == Op::Xor;
    // Two bools have only these three operations, which test truth instead of bits and stay bool.
    // Any other operation on them ends as the execution error at the bottom.
    if (pair == 0x44 && logic) {
        const bool a = left.l != 0, b = right.l != 0;
        r->type = VMT_BOOL;
        r->l = op == Op::And ? (a && b) : op == Op::Or ? (a || b) : (a != b);
        return true;
    }
    // A bool paired with a double is accepted for And and Or only; the rest, Xor included, leave
    // the switch for the execution error.
    const bool mixedBool = (pair == 0x04 || pair == 0x40) && (op == Op::And || op == Op::Or);
    switch (pair) {
    case 0x00: case 0x02: case 0x03: case 0x20: case 0x30: case 0x04: case 0x40: {
        if ((pair == 0x04 || pair == 0x40) && !mixedBool) break;
        r->type = VMT_DOUBLE;
        const double a = AsDouble(left), b = AsDouble(right);
        switch (op) {
        case Op::Add: r->d = a + b; return true;
        case Op::Sub: r->d = a - b; return true;
        case Op::Mul: r->d = a * b; return true;
        // A zero divisor is not refused for reals: 1 / 0 gives infinity and 0 / 0 a NaN, unlike
        // the integer division, which reports it.
        case Op::Div: r->d = a / b; return true;
        case Op::Mod:
            // A divisor closer to zero than 1e-10 counts as zero. The result of fmod takes the
            // sign of the left operand: -7 and 3 give -1.
            if (std::fabs(b) < 1e-10) return DivideByZero(f, name);
            r->d = std::fmod(a, b);
            return true;
        default: {
            int64_t value = 0;
            // Rem, the bit operations and the shifts go through 64-bit integers and back: 7.0 Rem
            // 2.0 gives 3.0. They convert the operands afresh, not a and b, because a long may
            // have lost low bits as a double.
            if (!IntegerOp(f, op, name, AsInt64(left), AsInt64(right), true, &value)) return false;
            r->d = static_cast<double>(value);
            return true;
        }
        }
    }
    // Two ints stay 32 bits wide and wrap there; one long on either side makes the whole operation
    // 64 bits wide, as the next case shows.
    case 0x22:
        r->type = VMT_INT;
        return IntegerOp(f, op, name, left.l, right.l, false, &r->l);
    case 0x23: case 0x32: case 0x33:
        r->type = VMT_LONG;
        return IntegerOp(f, op, name, left.l, right.l, true, &r->l);
    default: break;
    }
    ExecutionError(f, op, name);
    return false;
}

// asValue is set when either operand was a whole value: the result then goes back as a 16-byte
// value, otherwise as a typed item.
uint8_t* PushResult(VMFrame* f, uint8_t* sp, const Result& r, bool asValue)
{
    if (asValue) {
        switch (r.type) {
        case VMT_DOUBLE: return VM_PushValue(f, sp, VM_Real(r.d));
        case VMT_INT: return VM_PushValue(f, sp, VM_MakeValue(VALUE_INT32, static_cast<int32_t>(r.l)));
        case VMT_LONG: return VM_PushValue(f, sp, VM_MakeValue(VALUE_INT64, r.l));
        case VMT_BOOL: return VM_PushValue(f, sp, VM_Bool(r.l != 0));
        case VMT_STRING: return VM_PushValue(f, sp, VM_StringValue(r.s));
        default: return VM_PushValue(f, sp, VM_Real(0.0));
        }
    }
    switch (r.type) {
    case VMT_DOUBLE: return VM_PushDouble(f, sp, r.d);
    case VMT_LONG: return VM_PushI64(f, sp, r.l);
    case VMT_STRING: return VM_PushString(f, sp, r.s);
    case VMT_INT:
    // A bool result has no item form of its own here and is pushed as the int 0 or 1.
    case VMT_BOOL: return VM_PushInt(f, sp, static_cast<int32_t>(r.l));
    default: return VM_PushDouble(f, sp, 0.0);
    }
}

// The low type in word belongs to the right operand at sp, the next one to the left operand behind
// it.
uint8_t* Binary(Op op, const char* name, uint32_t word, uint8_t* sp, VMFrame* f)
{
    // Two real values, the common case: computed in place, as nothing is owned.
    if ((word & 0xFF0F00u) == 0x550000u && op <= Op::Div && VM_Floor(f) - sp >= 32 &&
        VM_Tag(f, sp) == VMTAG_VALUE && VM_Tag(f, sp + 16) == VMTAG_VALUE) {
        auto* right = reinterpret_cast<const ScriptValue*>(sp);
        auto* left = reinterpret_cast<ScriptValue*>(sp + 16);
        if (right->Kind() == VALUE_REAL && left->Kind() == VALUE_REAL) {
            const double a = left->real, b = right->real;
            *left = VM_Real(op == Op::Add ? a + b : op == Op::Sub ? a - b : op == Op::Mul ? a * b : a / b);
            // Only the popped right slot loses its tag; the left slot already carries VMTAG_VALUE
            // and now holds the result.
            VM_Tag(f, sp) = VMTAG_PLAIN;
            return sp + 16;
        }
    }
    // Any of these bits marks a form with object operands, which is handled elsewhere from the
    // untouched stack.
    if (word & 0xF00) return VM_ObjectBinary(name, word, sp, f);
    const int rt = VM_FirstType(word), lt = VM_SecondType(word);
    const int32_t rs = VM_ItemSize(rt), ls = VM_ItemSize(lt);
    // Float items, the error type and types without a size have no operation here, and are refused
    // before the stack is read.
    if (!rs || !ls || rt == VMT_FLOAT || lt == VMT_FLOAT || rt == VMT_ERROR || lt == VMT_ERROR) {
        ExecutionError(f, op, name);
        return sp;
    }
    if (!VM_Has(f, sp, rs + ls)) return sp;
    VMOperand right, left;
    if (!VM_ReadOperand(f, sp, rt, false, &right)) {
        // A read that stopped the run gets no second message.
        if (!f->stopped) RefuseOperand(f, op, name, 1, right.kind);
        return sp;
    }
    if (!VM_ReadOperand(f, sp + rs, lt, false, &left)) {
        // A string on the right is refused before the left is looked at.
        if (f->stopped) return sp;
        if (right.type == VMT_STRING && !TakesStrings(op)) RefuseString(f, op, name, 1, right.kind == VALUE_STRING);
        else RefuseOperand(f, op, name, 2, left.kind);
        return sp;
    }
    Result r{};
    if (!Compute(f, op, name, left, right, &r)) return sp;
    // Released only after Compute, which copies text out of the operands' strings.
    VM_ReleaseRange(f, sp, sp + rs + ls);
    // The push starts above both consumed items: two whole values take 32 bytes and their result
    // 16, so the new top is sp + 16.
    return PushResult(f, sp + rs + ls, r, rt == VMT_VAR || lt == VMT_VAR);
}

// "neg" and "not" act on the top item in place.
// Malformed code may name a typed number where the stack holds a string or a
// whole value: what the slot owns is released, and its tag cleared, before the
// result overwrites its bytes.
void ReleaseForOverwrite(VMFrame* f, uint8_t* sp)
{
    const uint8_t tag = VM_Tag(f, sp);
    if (tag == VMTAG_PLAIN) return;
    // A whole value takes two 8-byte words; its second word is included only if the stack reaches
    // that far.
    VM_ReleaseRange(f, sp, sp + (tag == VMTAG_VALUE && VM_Has(f, sp, 16) ? 16 : 8));
}

// "neg" marks its one operand ":1:"; "not" marks no side, and names every
// refused kind but an array malformed.
void RefuseUnary(VMFrame* f, bool negate, const char* name, uint32_t kind)
{
    if (kind == VALUE_STRING)
        VM_RuntimeError(f, "%s %s Execution Engine - Cannot operate on string type", name, negate ? ":1:" : "::");
    else if (negate)
        VM_RuntimeError(f, "%s :1: %s", name, VM_RefusalText(kind));
    else
        VM_RuntimeError(f, "%s :: %s", name, kind == VALUE_ARRAY ? "illegal array use" : "Malformed variable");
}

// The result replaces the operand in its own slot, so the typed and value paths give back the sp
// they received, after a refusal as well.
uint8_t* Unary(bool negate, const char* name, uint32_t word, uint8_t* sp, VMFrame* f)
{
    if (word & 0xF00) return VM_ObjectUnary(name, word, sp, f);
    const int type = VM_FirstType(word);
    // Types beyond VMT_STRING are passed over without a message.
    if (type > VMT_STRING) return sp;
    if (!VM_Has(f, sp, VM_ItemSize(type))) return sp;
    switch (type) {
    case VMT_DOUBLE: {
        // The number is read before ReleaseForOverwrite gives up whatever the slot owns.
        const double d = VM_Load<double>(sp);
        ReleaseForOverwrite(f, sp);
        // "not" flips all 64 bits of the number as an integer: 5.0 becomes -6.0.
        const double out = negate ? -d : static_cast<double>(~DoubleToInt64(d));
        std::memcpy(sp, &out, 8);
        return sp;
    }
    case VMT_FLOAT: {
        const float x = VM_Load<float>(sp);
        ReleaseForOverwrite(f, sp);
        const float out = negate ? -x : static_cast<float>(~DoubleToInt64(x));
        std::memcpy(sp, &out, 4);
        return sp;
    }
    case VMT_INT:
    case VMT_BOOL: {
        const int32_t x = VM_Load<int32_t>(sp);
        ReleaseForOverwrite(f, sp);
        // Subtracting from an unsigned 0 makes the lowest int negate to itself instead of
        // overflowing.
        int32_t out = negate ? static_cast<int32_t>(0u - static_cast<uint32_t>(x)) : ~x;
        // A typed bool is inverted as a truth value: 1 gives 0, where ~1 would give -2.
        if (!negate && type == VMT_BOOL) out = x == 0;
        // Pushing from sp + 8 lands on sp again.
        return VM_PushInt(f, sp + 8, out);
    }
    case VMT_LONG: {
        const int64_t x = VM_Load<int64_t>(sp);
        ReleaseForOverwrite(f, sp);
        return VM_PushI64(f, sp + 8, negate ? static_cast<int64_t>(0ull - static_cast<uint64_t>(x)) : ~x);
    }
    case VMT_STRING:
        VM_RuntimeError(f, "%s :: Execution Engine - Cannot operate on string type", name);
        return sp;
    default: break;
    }
    // Only VMT_VAR is left here. Without the value tag the slot has no kind to read, so a number
    // past VALUE_UNSET is passed as the refused kind.
    if (VM_Tag(f, sp) != VMTAG_VALUE) {
        RefuseUnary(f, negate, name, VALUE_UNSET + 1);
        return sp;
    }
    auto* v = reinterpret_cast<ScriptValue*>(sp);
    switch (v->Kind()) {
    case VALUE_REAL:
    // A bool value keeps its number in real as well, so both kinds share the computation, and the
    // kind stays as it was.
    case VALUE_BOOL: v->real = negate ? -v->real : static_cast<double>(~DoubleToInt64(v->real)); return sp;
    case VALUE_INT32:
        v->i32 = negate ? static_cast<int32_t>(0u - static_cast<uint32_t>(v->i32)) : ~v->i32;
        return sp;
    case VALUE_INT64:
        v->i64 = negate ? static_cast<int64_t>(0ull - static_cast<uint64_t>(v->i64)) : ~v->i64;
        return sp;
    default: RefuseUnary(f, negate, name, v->Kind()); return sp;
    }
}
}  // namespace

// The handlers differ only in the operation and in the name used for error messages.
VM_HANDLER(DoAdd) { (void)operand; return Binary(Op::Add, "DoAdd", word, sp, f); }
VM_HANDLER(DoSub) { (void)operand; return Binary(Op::Sub, "DoSub", word, sp, f); }
VM_HANDLER(DoMul) { (void)operand; return Binary(Op::Mul, "DoMul", word, sp, f); }
VM_HANDLER(DoDiv) { (void)operand; return Binary(Op::Div, "DoDiv", word, sp, f); }
VM_HANDLER(DoRem) { (void)operand; return Binary(Op::Rem, "DoRem", word, sp, f); }
VM_HANDLER(DoMod) { (void)operand; return Binary(Op::Mod, "DoMod", word, sp, f); }
VM_HANDLER(DoAnd) { (void)operand; return Binary(Op::And, "DoAnd", word, sp, f); }
VM_HANDLER(DoOr) { (void)operand; return Binary(Op::Or, "DoOr", word, sp, f); }
VM_HANDLER(DoXor) { (void)operand; return Binary(Op::Xor, "DoXor", word, sp, f); }
VM_HANDLER(DoShl) { (void)operand; return Binary(Op::Shl, "DoShl", word, sp, f); }
VM_HANDLER(DoShr) { (void)operand; return Binary(Op::Shr, "DoShr", word, sp, f); }
VM_HANDLER(DoNeg) { (void)operand; return Unary(true, "DoNeg", word, sp, f); }
VM_HANDLER(DoNot) { (void)operand; return Unary(false, "DoNot", word, sp, f); }

VM_HANDLER(VM_ArithToLocal)
{
    // Two real values whose result the next instruction stores into a plain
    // local (the pre-decoder saw that store): the result goes straight into
    // the local and the store counts as run. Anything else runs the
    // arithmetic alone, and the store after it.
    const uint32_t opcode = word >> 24;
    // Whatever is not add, sub or mul is taken for a division, so this handler fits those four
    // opcodes only.
    VMHandler alone = opcode == VMO_ADD ? DoAdd : opcode == VMO_SUB ? DoSub : opcode == VMO_MUL ? DoMul : DoDiv;
    if (VM_Floor(f) - sp < 32 || VM_Tag(f, sp) != VMTAG_VALUE || VM_Tag(f, sp + 16) != VMTAG_VALUE)
        return alone(word, sp, operand, f);
    auto* right = reinterpret_cast<const ScriptValue*>(sp);
    auto* left = reinterpret_cast<ScriptValue*>(sp + 16);
    // operand points at the store instruction that follows: its word first, then the variable
    // reference.
    const uint32_t ref = VM_Load<uint32_t>(operand + 4);
    const int32_t slot = static_cast<int32_t>(ref & VMREF_ID_MASK) - VARIABLE_ID_BASE;
    ScriptValue* cells = VM_LocalCells(f);
    // Besides two reals this needs an unindexed reference with its scope in the word and a slot
    // inside the local cells. A cell that may own something is left to the ordinary store, since
    // the plain assignment below would not release it.
    if (right->Kind() != VALUE_REAL || left->Kind() != VALUE_REAL || !(ref & VMREF_NO_INDEX) ||
        !(ref & VMREF_SCOPE_IN_WORD) || slot < 0 || slot >= VM_LocalCellCount(f) || cells[slot].MayOwn())
        return alone(word, sp, operand, f);
    const double a = left->real, b = right->real;
    const ScriptValue result =
        VM_Real(opcode == VMO_ADD ? a + b : opcode == VMO_SUB ? a - b : opcode == VMO_MUL ? a * b : a / b);
    *left = result;
    cells[slot] = result;
    VM_Tag(f, sp) = VMTAG_PLAIN;
    VM_Tag(f, sp + 16) = VMTAG_PLAIN;
    // Positions from the operand: reading back the position the loop has
    // just written would stall on it.
    const auto store = static_cast<int32_t>(operand - reinterpret_cast<const uint8_t*>(f->code));
    // The store takes 8 bytes, word and reference, so the run goes on behind it; handlerIndex
    // moves along to stay in step with position.
    f->instruction = store;
    f->position = store + 8;
    ++f->handlerIndex;
    // Both operands are gone and nothing is pushed, because the store would have popped the
    // result.
    return sp + 32;
}
