/*
 * Runs the virtual machine's operators on operands that may be script values rather than plain
 * numbers, following JavaScript's conversion rules. Each entry point decodes the item types from
 * the instruction word, checks that the stack holds the items, and moves them out into
 * ScriptValues that it then has to release. Shared helpers convert and compute, and the result is
 * pushed where the operands were. Malformed instructions go to VM_RuntimeError and give back the
 * stack pointer unchanged. Script errors go through the JS_Raise functions or the conversions
 * themselves, and give back the pointer past the consumed operands with no result pushed.
 */
#include "Interpreter/VM_Object.h"

#include <cmath>
#include <cstring>
#include <string>

#include "Base/MemoryManager.h"
#include "Code/Object/JS_Main.h"

namespace {
// The texts of an operator's object-mode errors.
struct OperatorTexts {
    // Search key for VM_ObjectBinary; NumericValues also switches on it, so a row selects the
    // arithmetic as well as the messages.
    uint32_t opcode;
    // Raised as a ReferenceError when the operand is unset; the notNumber texts go into a
    // TypeError when its conversion fails.
    const char* unsetLeft;
    const char* unsetRight;
    const char* notNumberLeft;
    const char* notNumberRight;
};

// An opcode without a row is refused before its operands are touched. A new row also needs a case
// in NumericValues, whose last switch treats an unknown opcode as a remainder, and a look at
// HasForm, which by default admits form 1 only.
const OperatorTexts kOperators[] = {
    {VMO_ADD, "could not find variable before '+'", "could not find variable after '+'",
     "Could not convert left-hand-side of add operator to a number # 2",
     "Could not convert right-hand-side of add operator to a number # 2"},
    {VMO_SUB, "could not find variable before '-'", "could not find variable after '-'",
     "Could not convert left-hand-side of subtraction operator to a number",
     "Could not convert right-hand-side of subtraction operator to a number"},
    {VMO_MUL, "could not find lhs variable on multiply", "could not find lhs variable on multiply",
     "Could not convert left-hand-side of '*' operator to a number",
     "Could not convert right-hand-side of '*' operator to a number"},
    {VMO_DIV, "could not find lhs variable on div", "could not find lhs variable on div",
     "Could not convert left-hand-side of '/' operator to a number",
     "Could not convert right-hand-side of '/' operator to a number"},
    {VMO_MOD, "could not find lhs variable on mod", "could not find lhs variable on mod",
     "Could not convert left-hand-side of '%' operator to a number",
     "Could not convert right-hand-side of '%' operator to a number"},
    {VMO_AND, "could not find variable before '&'", "could not find variable after '&'",
     "Could not convert left-hand-side of '&' operator to a number",
     "Could not convert right-hand-side of '&' operator to a number"},
    {VMO_OR, "could not find variable before '|'", "could not find variable after '|'",
     "DoOr - could not convert lhs expr to a number", "DoOr - could not convert rhs expr to a number"},
    {VMO_XOR, "could not find variable before '^'", "could not find variable after '^'",
     "DoXor - could not convert lhs expr to a number", "DoXor - could not convert rhs expr to a number"},
    {VMO_SHL, "could not find variable before '<<'", "could not find variable after '<<'",
     "Could not convert left-hand-side of '<<' operator to a number",
     "Could not convert right-hand-side of '<<' operator to a number"},
    {VMO_SHR, "could not find variable before '>>'", "could not find variable after '>>'",
     "Could not convert left-hand-side of '>>' operator to a number",
     "Could not convert right-hand-side of '>>' operator to a number"},
};

// Unset is a different kind from undefined: it stands for a variable that was not found and leads
// to a ReferenceError, while undefined goes on to be converted like other values.
bool Unset(const ScriptValue& v) { return v.Kind() == VALUE_UNSET; }

// A conversion's status as the handler's go-on: a failure throws text.
bool Converted(int status, const char* text)
{
    if (status == JS_CONVERTED) return true;
    // Only JS_FAILED raises the text. Another unsuccessful status also stops the handler, but
    // without a second error on top.
    if (status == JS_FAILED) JS_RaiseTypeError(text);
    return false;
}

// Setting the value to undefined drops what it held, so releasing the same variable again does no
// harm.
void Release(ScriptValue* v) { ScriptValue_SetUndefined(v); }

// False, after a RangeError, when the joined text would pass the string
// limit or the memory cannot hold it.
bool Concatenate(const ScriptValue& a, const ScriptValue& b, ScriptValue* out)
{
    // Both arguments must already be strings, since str is read without looking at the kind;
    // AddValues converts them first.
    RefString* joined = VM_JoinStrings(a.str, b.str);
    if (!joined) {
        // The length is worked out again because no joined string exists to ask; the reason text
        // is chosen from it.
        JS_RaiseRangeError(VM_NoStringReason(VM_JoinedLength(a.str, b.str)));
        return false;
    }
    *out = VM_StringValue(joined);
    return true;
}

// The "+" of form 1: strings concatenate when either primitive is one.
bool AddValues(const ScriptValue& left, const ScriptValue& right, ScriptValue* out)
{
    // Left is tested before right, so when both are unset the error names the left one.
    if (Unset(left)) {
        JS_RaiseReferenceError("could not find variable before '+' operator");
        return false;
    }
    if (Unset(right)) {
        JS_RaiseReferenceError("could not find variable after '+' operator");
        return false;
    }
    ScriptValue pl = ScriptValue_Undefined(), pr = ScriptValue_Undefined();
    // The && keeps the right side from being converted once the left has failed, so conversion
    // code for it does not run and no second error is raised.
    bool ok = Converted(F_JS_ToPrimitive(&pl, &left, 0), "Could not convert left-hand-side of add operator to a primitive") &&
              Converted(F_JS_ToPrimitive(&pr, &right, 0), "Could not convert right-hand-side of add operator to a primitive");
    // One string is enough. The other primitive is turned into text too, so "a" + 1 joins "a" and
    // "1".
    if (ok && (pl.Kind() == VALUE_STRING || pr.Kind() == VALUE_STRING)) {
        ScriptValue sl = ScriptValue_Undefined(), sr = ScriptValue_Undefined();
        ok = Converted(JS_ConvertToString(&sl, &pl), "Could not convert left-hand-side of add operator to a string") &&
             Converted(JS_ConvertToString(&sr, &pr), "Could not convert right-hand-side of add operator to a string");
        ok = ok && Concatenate(sl, sr, out);
        Release(&sl);
        Release(&sr);
    } else if (ok) {
        ScriptValue nl = ScriptValue_Undefined(), nr = ScriptValue_Undefined();
        ok = Converted(JS_ConvertToNumber(&nl, &pl), "Could not convert left-hand-side of add operator to a number") &&
             Converted(JS_ConvertToNumber(&nr, &pr), "Could not convert right-hand-side of add operator to a number");
        if (ok) *out = VM_Real(nl.real + nr.real);
    }
    // Reached on success and failure alike. Both started as undefined, so releasing one that was
    // never converted is harmless.
    Release(&pl);
    Release(&pr);
    return ok;
}

// Computes the operators that work on numbers alone, including form 2 of add, where "1" and "2"
// give 3 instead of "12". The word is needed only for the bit that selects the logical right
// shift.
bool NumericValues(const OperatorTexts& t, uint32_t word, const ScriptValue& left, const ScriptValue& right,
                   ScriptValue* out)
{
    if (Unset(left) || Unset(right)) {
        JS_RaiseReferenceError(Unset(left) ? t.unsetLeft : t.unsetRight);
        return false;
    }
    ScriptValue a = ScriptValue_Undefined(), b = ScriptValue_Undefined();
    switch (t.opcode) {
    case VMO_AND: case VMO_OR: case VMO_XOR: case VMO_SHL: case VMO_SHR: {
        // Bit 15 lies outside the form bits (8 to 11) and turns the right shift into the
        // zero-filling one, which needs its left side as uint32.
        const bool logical = t.opcode == VMO_SHR && (word & 0x8000u);
        const bool unsignedRight = t.opcode == VMO_SHR;
        if (!Converted(logical ? JS_ConvertToUint32(&a, &left) : JS_ConvertToInt32(&a, &left), t.notNumberLeft) ||
            !Converted(unsignedRight ? JS_ConvertToUint32(&b, &right) : JS_ConvertToInt32(&b, &right),
                       t.notNumberRight))
            return false;
        // Going through int64_t matters: casting a negative double straight to uint32_t is
        // undefined in C++. This way -1.0 becomes 0xFFFFFFFF.
        const auto ux = static_cast<uint32_t>(static_cast<int64_t>(a.real));
        const auto x = static_cast<int32_t>(ux);
        // Only the low five bits of the count are used, as in JavaScript, so a shift by 33 shifts
        // by 1. It also keeps the C++ shifts below within the 32-bit width, where they are
        // defined.
        const uint32_t count = static_cast<uint32_t>(static_cast<int64_t>(b.real)) & 31u;
        const auto y = static_cast<int32_t>(static_cast<int64_t>(b.real));
        double r = 0.0;
        switch (t.opcode) {
        case VMO_AND: r = x & y; break;
        case VMO_OR: r = x | y; break;
        case VMO_XOR: r = x ^ y; break;
        // The shift is done unsigned so that bits may pass through the sign position without
        // signed overflow; 1 << 31 comes out as -2147483648.
        case VMO_SHL: r = static_cast<int32_t>(static_cast<uint32_t>(x) << count); break;
        // With -8 on the left, the logical shift by 28 gives 15 and the arithmetic shift by 1
        // gives -4.
        default: r = logical ? static_cast<double>(ux >> count) : static_cast<double>(x >> count); break;
        }
        *out = VM_Real(r);
        return true;
    }
    default: break;
    }
    if (!Converted(JS_ConvertToNumber(&a, &left), t.notNumberLeft) ||
        !Converted(JS_ConvertToNumber(&b, &right), t.notNumberRight))
        return false;
    switch (t.opcode) {
    case VMO_ADD: *out = VM_Real(a.real + b.real); break;
    case VMO_SUB: *out = VM_Real(a.real - b.real); break;
    case VMO_MUL: *out = VM_Real(a.real * b.real); break;
    // Division by zero needs no check, as IEEE doubles give an infinity or NaN, which is what
    // scripts expect.
    case VMO_DIV: *out = VM_Real(a.real / b.real); break;
    // The result of fmod takes the sign of the left side, as JavaScript's % does: -5 % 3 is -2.
    default: *out = VM_Real(std::fmod(a.real, b.real)); break;
    }
    return true;
}

// Which forms each operator has: "add" 1 and 2, the bitwise ones any, the others 1.
bool HasForm(uint32_t opcode, uint32_t form)
{
    switch (opcode) {
    // Form 1 is the add that may concatenate, form 2 the purely numeric one.
    case VMO_ADD: return form == 1 || form == 2;
    case VMO_AND: case VMO_OR: case VMO_XOR: case VMO_SHL: case VMO_SHR: return form != 0;
    default: return form == 1;
    }
}
}  // namespace

// Moves one stack item into a ScriptValue that the caller must release, and leaves its slot owning
// nothing. It does not check that the item is on the stack, so callers run VM_Has first. An
// unknown type gives a runtime error and leaves out undefined.
bool VM_TakeItemValue(VMFrame* f, uint8_t* p, int type, ScriptValue* out)
{
    *out = ScriptValue_Undefined();
    switch (type) {
    case VMT_DOUBLE: *out = VM_Real(VM_Load<double>(p)); break;
    case VMT_FLOAT: *out = VM_Real(VM_Load<float>(p)); break;
    case VMT_INT: *out = VM_Real(VM_Load<int32_t>(p)); break;
    // A double holds integers exactly only up to 2^53, so larger longs are rounded here.
    case VMT_LONG: *out = VM_Real(static_cast<double>(VM_Load<int64_t>(p))); break;
    case VMT_BOOL: *out = VM_Bool(VM_Load<int32_t>(p) != 0); break;
    case VMT_VAR: return VM_TakeValue(f, p, out, "Operand");
    case VMT_STRING:
    case VMT_DEBUGSTRING: {
        RefString* s = VM_StringAt(f, p, "Operand");
        if (f->stopped) return false;
        // The slot is marked plain without being released, so the string passes to the value and
        // later stack cleanup does not drop it as well.
        VM_Tag(f, p) = VMTAG_PLAIN;
        if (s) *out = VM_StringValue(s);
        return true;
    }
    default:
        VM_RuntimeError(f, "Operand :: Execution Error - type %d is no operand", type);
        return false;
    }
    // A number was read from the slot, but its tag may still mark something held there; that is
    // released before the slot is given up.
    if (VM_Tag(f, p) != VMTAG_PLAIN) VM_ReleaseRange(f, p, p + 8);
    return true;
}

namespace {
// The two operand items of a binary form (right on top, then left) taken as
// values; false, with nothing kept, when either is missing or malformed.
bool TakeOperands(VMFrame* f, uint8_t* sp, int rt, int32_t rs, int lt, int32_t ls, ScriptValue* left,
                  ScriptValue* right)
{
    // Room for both items is checked before either is taken, so a short stack leaves them
    // untouched.
    if (!VM_Has(f, sp, rs + ls) || !VM_TakeItemValue(f, sp, rt, right)) return false;
    if (VM_TakeItemValue(f, sp + rs, lt, left)) return true;
    // The right value was already moved off the stack, so nobody else would release it once the
    // left one fails.
    Release(right);
    return false;
}
}  // namespace

// Serves the operators in the table. The name is used only in the execution error for a word with
// an unknown opcode, a form the operator lacks, or a missing operand type.
uint8_t* VM_ObjectBinary(const char* name, uint32_t word, uint8_t* sp, VMFrame* f)
{
    const uint32_t opcode = word >> 24;
    // The opcode fills the top eight bits and the form bits 8 to 11; a word whose low 16 bits are
    // 0x0100 has form 1.
    const uint32_t form = (word >> 8) & 0xF;
    const OperatorTexts* texts = nullptr;
    for (const OperatorTexts& t : kOperators)
        if (t.opcode == opcode) texts = &t;
    const int rt = VM_FirstType(word), lt = VM_SecondType(word);
    // A size of zero marks a missing type, which the test below refuses along with bad forms.
    const int32_t rs = rt == VMT_ERROR ? 0 : VM_ItemSize(rt), ls = lt == VMT_ERROR ? 0 : VM_ItemSize(lt);
    if (!texts || !HasForm(opcode, form) || !rs || !ls) {
        VM_RuntimeError(f, "%s :: Execution Error", name);
        return sp;
    }
    ScriptValue right, left;
    if (!TakeOperands(f, sp, rt, rs, lt, ls, &left, &right)) return sp;
    // Popping moves the pointer up by the sizes of both items; the result is pushed from there.
    uint8_t* top = sp + rs + ls;
    ScriptValue result = ScriptValue_Undefined();
    const bool ok = opcode == VMO_ADD && form == 1 ? AddValues(left, right, &result)
                                                   : NumericValues(*texts, word, left, right, &result);
    Release(&left);
    Release(&right);
    return ok ? VM_PushValue(f, top, result) : top;
}

// Handles four operators: under VMO_NEG, form 1 negates and form 2 only converts to a number;
// otherwise form 1 is logical not and form 2 bitwise not.
uint8_t* VM_ObjectUnary(const char* name, uint32_t word, uint8_t* sp, VMFrame* f)
{
    const bool negate = (word >> 24) == VMO_NEG;
    const uint32_t form = (word >> 8) & 0xF;
    const int type = VM_FirstType(word);
    const int32_t size = type == VMT_ERROR ? 0 : VM_ItemSize(type);
    if ((form != 1 && form != 2) || !size) {
        VM_RuntimeError(f, "%s :: Execution Error", name);
        return sp;
    }
    if (!VM_Has(f, sp, size)) return sp;
    ScriptValue operand;
    if (!VM_TakeItemValue(f, sp, type, &operand)) return sp;
    uint8_t* top = sp + size;
    if (Unset(operand)) {
        JS_RaiseReferenceError(negate ? (form == 1 ? "could not find lhs variable in unary-"
                                                   : "could not find lhs variable in unary - #2")
                                      : (form == 1 ? "could not find lhs variable in logical not"
                                                   : "could not find lhs variable in binary not"));
        return top;
    }
    // Logical not pushes an int and goes by truthiness, which cannot fail, so it leaves before the
    // numeric conversion.
    if (!negate && form == 1) {
        const bool truth = JS_ToBoolean(&operand);
        Release(&operand);
        return VM_PushInt(f, top, truth ? 0 : 1);
    }
    ScriptValue n = ScriptValue_Undefined();
    const int status = negate ? JS_ConvertToNumber(&n, &operand) : JS_ConvertToInt32(&n, &operand);
    Release(&operand);
    if (!Converted(status, negate ? "Unary - could not convert expr to a number"
                                  : "Unary ~ could not convert expr to a number"))
        return top;
    // Bitwise not works on the int32 value, so ~5 gives -6. Negating the double directly keeps
    // negative zero, which 0 - n would lose.
    const double r = !negate ? static_cast<double>(~static_cast<int32_t>(n.real)) : form == 1 ? -n.real : n.real;
    return VM_PushValue(f, top, VM_Real(r));
}

// The form bits choose the comparison: up to 10 relational, 11 the "in" test, 12 and 13 loose
// equality and its negation, and above that strict equality, negated for 15. An int 1 or 0 is
// pushed unless an error was raised.
uint8_t* VM_ObjectCompare(uint32_t word, uint8_t* sp, VMFrame* f)
{
    const int kind = static_cast<int>((word >> 8) & 0xF);
    const int rt = VM_FirstType(word), lt = VM_SecondType(word);
    const int32_t rs = rt == VMT_ERROR ? 0 : VM_ItemSize(rt), ls = lt == VMT_ERROR ? 0 : VM_ItemSize(lt);
    if (!rs || !ls) {
        VM_RuntimeError(f, "DoSet :: Execution Error");
        return sp;
    }
    ScriptValue right, left;
    if (!TakeOperands(f, sp, rt, rs, lt, ls, &left, &right)) return sp;
    uint8_t* top = sp + rs + ls;
    bool ok = true, result = false;
    ScriptValue outcome = ScriptValue_Undefined();
    if (kind <= 10) {
        if (Unset(left) || Unset(right)) {
            JS_RaiseReferenceError("could not find lhs variable on assignment");
            ok = false;
        } else {
            // Greater-than forms compare the other way round.
            const bool swapped = kind == 8 || kind == 9;
            // One less-than test serves four operators: 7 is left < right, 8 is right < left, and
            // 9 and 10 negate those two for <= and >=. The last argument changes with the swap so
            // that the script's left operand is still converted first.
            const int status = swapped ? JS_AbstractRelationalCompare(&outcome, &right, &left, false)
                                       : JS_AbstractRelationalCompare(&outcome, &left, &right, true);
            // The comparison raised its own TypeError when a conversion failed.
            ok = status == JS_CONVERTED;
            const bool less = outcome.Kind() != VALUE_UNDEFINED && outcome.real != 0.0;
            // An undefined outcome means a NaN was involved, and the result must be false even for
            // the negated kinds; a bare !less would make NaN >= 1 true.
            result = outcome.Kind() == VALUE_UNDEFINED ? false : (kind == 7 || kind == 8) ? less : !less;
        }
    } else if (kind == 11) {
        if (Unset(left) || Unset(right)) {
            JS_RaiseReferenceError(Unset(left) ? "could not find variable before 'in'"
                                               : "could not find variable after 'in'");
            ok = false;
        } else if (right.Kind() != VALUE_OBJECT || !right.obj) {
            JS_RaiseTypeError("right-hand side of in operator must be an object");
            ok = false;
        } else {
            ScriptValue key = ScriptValue_Undefined();
            ok = Converted(JS_ConvertToString(&key, &left), "could not convert left-hand side of in operator to a string");
            if (ok) {
                ScriptValue found = ScriptValue_Undefined();
                std::string room;
                // The buffer is declared outside the call because the returned name may point into
                // it, so it has to live until the lookup is done.
                const char* name = JS_PropertyKey(ScriptValue_StringText(&key), &room);
                // Presence is judged by the returned kind and not the value, so a property that
                // holds undefined still counts as found.
                result = JS_Object_GetProperty(right.obj, &found, name ? name : "") != VALUE_UNSET;
                if (found.Kind() != VALUE_UNSET) Release(&found);
            }
            Release(&key);
        }
    } else if (kind <= 13) {
        if (Unset(left) || Unset(right)) {
            JS_RaiseReferenceError(Unset(left) ? "could not find variable before comparison"
                                               : "could not find variable after comparison");
            ok = false;
        } else {
            ok = JS_AbstractEqualityCompare(&outcome, &left, &right) == JS_CONVERTED;
            // Comparing with (kind == 13) flips the answer for "not equal". After a failed
            // comparison this value means nothing, and ok keeps it from being pushed.
            result = (outcome.Kind() == VALUE_REAL && outcome.real != 0.0) != (kind == 13);
        }
    } else {
        if (Unset(left) || Unset(right)) {
            JS_RaiseReferenceError(Unset(left) ? "could not find variable before '==='/'!=='"
                                               : "could not find variable after '==='/'!=='");
            ok = false;
        } else {
            // Strict equality converts nothing, so unlike the loose form it has no failure status
            // to check.
            result = JS_StrictEqualityCompare(&left, &right) != (kind == 15);
        }
    }
    Release(&outcome);
    Release(&left);
    Release(&right);
    return ok ? VM_PushInt(f, top, result ? 1 : 0) : top;
}

// Replaces the top item by its boolean, pushed as int 1 or 0, or by its number, pushed as a value.
uint8_t* VM_ObjectConvert(uint32_t word, uint8_t* sp, VMFrame* f)
{
    const int type = VM_FirstType(word);
    const int32_t size = type == VMT_ERROR ? 0 : VM_ItemSize(type);
    if (!size) {
        VM_RuntimeError(f, "DoConv :: Execution Error");
        return sp;
    }
    if (!VM_Has(f, sp, size)) return sp;
    ScriptValue value;
    if (!VM_TakeItemValue(f, sp, type, &value)) return sp;
    uint8_t* top = sp + size;
    // This is the lowest form bit: set, it asks for a boolean; clear, for a number.
    if (word & 0x100) {
        if (Unset(value)) {
            JS_RaiseReferenceError("could not find lhs variable on conv");
            return top;
        }
        const bool truth = JS_ToBoolean(&value);
        Release(&value);
        return VM_PushInt(f, top, truth ? 1 : 0);
    }
    ScriptValue n = ScriptValue_Undefined();
    const int status = JS_ConvertToNumber(&n, &value);
    // The operand is released before the status is looked at, so the failing path has nothing left
    // to free.
    Release(&value);
    if (!Converted(status, "DoConv - could not convert expr to a number")) return top;
    return VM_PushValue(f, top, VM_Real(n.real));
}
