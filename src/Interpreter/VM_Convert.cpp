/*
 * Converts the item on top of the stack from one type to another, both named in the instruction
 * word. DoConv reads the item into a Source, which reduces the many stack types and value kinds to
 * a number, an integer or a string, then works out the result with the To helpers, releases the
 * item and pushes the result in its place. That order matters, since a string source may go away
 * with its item. Two short handlers convert plain ints and doubles to values directly and fall
 * back on DoConv when the stack is not as expected.
 */
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Code/Code_ValueConvert.h"
#include "Code/Object/JS_Main.h"
#include "Interpreter/VM_Object.h"
#include "Interpreter/VM_Operand.h"

namespace {
// Declared apart from its definition to carry the attribute, which lets the compiler check the
// arguments against the format.
RefString* NumberText(const char* format, ...) __attribute__((format(printf, 1, 2)));
RefString* NumberText(const char* format, ...)
{
    char text[64];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // vsnprintf returns the length the whole text would have had, so a longer one is cut to the 63
    // characters that fit; a failure gives an empty string.
    return VM_NewString(text, n < 0 ? 0 : std::min(n, static_cast<int>(sizeof text) - 1));
}

// The source as one of double, int64 (ints, longs, bools) or string, with its effective type.
struct Source {
    int type;   // VMT_DOUBLE, VMT_FLOAT, VMT_INT, VMT_LONG, VMT_BOOL, VMT_STRING
    double d;
    int64_t l;
    // Borrowed from the stack item, and may be null: it must not be read after the item is
    // released unless DoConv has raised its count.
    RefString* s;
};

// Reads the leading decimal digits and ignores the rest: "12.9" gives 12, and text without a
// leading number gives 0.
int64_t TextToInteger(const RefString* s) { return s && s->text ? std::strtoll(s->text, nullptr, 10) : 0; }
double TextToDouble(const RefString* s) { return s && s->text ? std::strtod(s->text, nullptr) : 0.0; }
bool TextIsTrue(const RefString* s) { return s && s->text && std::strcmp(s->text, "true") == 0; }

double ToDouble(const Source& x)
{
    switch (x.type) {
    case VMT_DOUBLE:
    // A float goes through a 32-bit integer here and so loses its fraction; a double passes
    // unchanged.
    case VMT_FLOAT: return x.type == VMT_FLOAT ? static_cast<double>(DoubleToInt32(x.d)) : x.d;
    case VMT_BOOL: return x.l != 0 ? 1.0 : 0.0;
    case VMT_STRING: return TextToDouble(x.s);
    default: return static_cast<double>(x.l);
    }
}

int64_t ToInt64(const Source& x)
{
    switch (x.type) {
    case VMT_DOUBLE:
    case VMT_FLOAT: return DoubleToInt64(x.d);
    case VMT_BOOL: return x.l != 0;
    case VMT_STRING: return TextToInteger(x.s);
    default: return x.l;
    }
}

// The threshold depends on the source: a real must be above 0.5, an int or long above 0, so -1 is
// false, and a string must be exactly "true", so "1" is false too.
bool ToBool(const Source& x)
{
    switch (x.type) {
    case VMT_DOUBLE:
    case VMT_FLOAT: return x.d > 0.5;
    case VMT_BOOL: return x.l != 0;
    case VMT_STRING: return TextIsTrue(x.s);
    default: return x.l > 0;
    }
}

RefString* ToText(const Source& x)
{
    switch (x.type) {
    case VMT_DOUBLE:
    // %g keeps six significant digits: 1234567.0 becomes 1.23457e+06.
    case VMT_FLOAT: return NumberText("%g", x.d);
    case VMT_INT: return NumberText("%d", static_cast<int32_t>(x.l));
    case VMT_LONG: return NumberText("%lld", static_cast<long long>(x.l));
    case VMT_BOOL: return NumberText("%s", x.l != 0 ? "true" : "false");
    // A string source ends here when DoConv had no string to keep; the null then becomes an empty
    // string at the push.
    default: return nullptr;
    }
}
}  // namespace

VM_HANDLER(DoConv)
{
    (void)operand;
    if (word & 0x300) return VM_ObjectConvert(word, sp, f);
    const int from = VM_FirstType(word), to = VM_SecondType(word);
    const int32_t size = VM_ItemSize(from);
    if (!size || from == VMT_ERROR || to > VMT_STRING) {
        VM_RuntimeError(f, "DoConv :: Execution Error");
        return sp;
    }
    if (!VM_Has(f, sp, size)) return sp;
    Source x{from, 0.0, 0, nullptr};
    switch (from) {
    case VMT_DOUBLE: x.d = VM_Load<double>(sp); break;
    case VMT_FLOAT: x.d = static_cast<double>(VM_Load<float>(sp)); break;
    case VMT_INT:
    case VMT_BOOL: x.l = VM_Load<int32_t>(sp); break;
    case VMT_LONG: x.l = VM_Load<int64_t>(sp); break;
    case VMT_STRING:
    case VMT_DEBUGSTRING:
        x.type = VMT_STRING;
        x.s = VM_StringAt(f, sp, "DoConv");
        // Failure shows in f->stopped, not in the pointer, since a null string is accepted and
        // handled by the helpers.
        if (f->stopped) return sp;
        break;
    case VMT_VAR: {
        const ScriptValue* v = VM_ValueAt(f, sp, "DoConv");
        if (f->stopped) return sp;
        if (to == VMT_VAR) return sp;  // already a value
        switch (v->Kind()) {
        case VALUE_REAL:
        // A bool value is read from its real field and follows the rules for doubles from here on,
        // so one holding 1.0 turns into the text "1", not "true".
        case VALUE_BOOL: x.type = VMT_DOUBLE; x.d = v->real; break;
        case VALUE_STRING: x.type = VMT_STRING; x.s = v->str; break;
        case VALUE_UNDEFINED:
        case VALUE_NULL: x.type = VMT_BOOL; x.l = v->i32 != 0; break;
        case VALUE_INT32: x.type = VMT_INT; x.l = v->i32; break;
        case VALUE_INT64: x.type = VMT_LONG; x.l = v->i64; break;
        case VALUE_UNSET:
            JS_RaiseReferenceError("DoConv :1: Could not find variable");
            // The unset value is dropped before the throw unwinds; the runtime errors below leave
            // theirs in place.
            return VM_DropItem(f, sp, VMT_VAR);
        case VALUE_ARRAY: VM_RuntimeError(f, "DoConv :1: illegal array use"); return sp;
        case VALUE_PTR: VM_RuntimeError(f, "DoConv :1: illegal pointer use"); return sp;
        default: VM_RuntimeError(f, "DoConv :1: Malformed variable"); return sp;
        }
        break;
    }
    default: break;
    }

    // A string result from a string source keeps the source's reference.
    RefString* keep = nullptr;
    if (x.type == VMT_STRING && (to == VMT_STRING || to == VMT_VAR)) {
        keep = x.s;
        // Counted before the release below, which gives up the item's own reference; the pushed
        // result then owns this one.
        if (keep) ++keep->count;
    }
    uint8_t* slot = sp + size;
    ScriptValue value{};
    bool asValue = to == VMT_VAR;
    if (asValue) {
        switch (x.type) {
        // Ints become reals, which hold any 32-bit integer exactly. Longs keep a 64-bit kind of
        // their own, as a double is exact only up to 2^53.
        case VMT_DOUBLE: case VMT_FLOAT: case VMT_INT: value = VM_Real(x.type == VMT_INT ? x.l : x.d); break;
        case VMT_LONG: value = VM_MakeValue(VALUE_INT64, x.l); break;
        case VMT_BOOL: value = VM_Bool(x.l != 0); break;
        default: value = keep ? VM_StringValue(keep) : ScriptValue_Undefined(); break;
        }
    }
    double d = 0.0;
    int64_t l = 0;
    RefString* text = nullptr;
    switch (to) {
    case VMT_DOUBLE: d = ToDouble(x); break;
    case VMT_FLOAT: d = static_cast<double>(DoubleToFloat(x.type == VMT_FLOAT ? x.d : ToDouble(x))); break;
    // Keeps the low 32 bits, so a long of 4294967298 (2^32 + 2) becomes 2 and 4294967295 becomes
    // -1.
    case VMT_INT: l = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(ToInt64(x)))); break;
    case VMT_LONG: l = ToInt64(x); break;
    case VMT_BOOL: l = ToBool(x); break;
    case VMT_STRING: text = keep ? keep : ToText(x); break;
    default: break;
    }
    // Everything read from the item has been worked out by now; the push below starts from slot,
    // the item's upper end, and reuses its bytes.
    VM_ReleaseRange(f, sp, slot);
    if (asValue) return VM_PushValue(f, slot, value);
    switch (to) {
    case VMT_DOUBLE: return VM_PushDouble(f, slot, d);
    case VMT_FLOAT: {
        // A float takes a whole 8-byte item: the zero push sets its tag and clears the upper half,
        // and the float goes into the first four bytes, where the load above reads it.
        slot = VM_PushI64(f, slot, 0);
        const float x32 = static_cast<float>(d);
        std::memcpy(slot, &x32, 4);
        return slot;
    }
    case VMT_STRING:
        if (!text) text = VM_NewString("", 0);
        return VM_PushString(f, slot, text);
    case VMT_LONG: return VM_PushI64(f, slot, l);
    default: return VM_PushInt(f, slot, static_cast<int32_t>(l));
    }
}

VM_HANDLER(VM_ConvIntToVar)
{
    if (!VM_Has(f, sp, 8)) return sp;
    // Not an integer item after all (malformed code): the general form
    // releases what is there.
    if (VM_Tag(f, sp) != VMTAG_PLAIN) return DoConv(word, sp, operand, f);
    // The int is loaded before the push writes: the 16-byte value covers the old 8-byte item and
    // the 8 bytes below it.
    return VM_PushValue(f, sp + 8, VM_Real(VM_Load<int32_t>(sp)));
}

VM_HANDLER(VM_ConvDoubleToVar)
{
    // Anything but a plain item there (malformed code) takes the general
    // form, which releases it; so does an empty stack, for its error.
    if (VM_Floor(f) - sp < 8 || VM_Tag(f, sp) != VMTAG_PLAIN) return DoConv(word, sp, operand, f);
    return VM_PushValue(f, sp + 8, VM_Real(VM_Load<double>(sp)));
}
