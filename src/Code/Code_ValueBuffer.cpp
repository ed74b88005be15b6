// Buffer reads and writes of script values: the buffer works on plain
// elements, and this is where values become elements and back.

#include "Base/ErrorReport.h"
#include "Buffer/Buffer_Main.h"
#include "Buffer/Buffer_Manager.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Value.h"

namespace {
// Value n of values as an element of type: a kind the type cannot take is
// the argument getters' error, which names argument n + 1 of the built-in.
BufferElement ElementOf(int type, const ScriptValue* values, int n)
{
    auto* v = const_cast<ScriptValue*>(values);
    BufferElement e;
    switch (type) {
    case eBuffer_U8:
    case eBuffer_S8:
    case eBuffer_U16:
    case eBuffer_S16:
    case eBuffer_S32: e.integer = Arg_Int32(v, n); break;
    case eBuffer_U32: e.integer = Arg_UInt32(v, n); break;
    case eBuffer_U64: e.integer = Arg_Int64(v, n); break;
    case eBuffer_Bool: e.integer = Arg_Bool(v, n) ? 1 : 0; break;
    case eBuffer_F32: e.real = Arg_Float(v, n); break;
    case eBuffer_F64: e.real = Arg_Real(v, n); break;
    case eBuffer_String:
    case eBuffer_Text: e.text = Arg_String(v, n); break;
    default: break;
    }
    return e;
}

// A read or peek's element as a value: a text, a 64-bit integer or a number.
void SetFromElement(ScriptValue* out, const BufferElement& e)
{
    if (e.isText) {
        ScriptValue_SetStringBytes(out, e.text, e.length > 0 ? static_cast<size_t>(e.length) : 0);
    } else if (e.isInt64) {
        ScriptValue_SetUndefined(out);
        out->i64 = e.integer;
        out->kind = VALUE_INT64;
    } else {
        ScriptValue_SetReal(out, e.real);
    }
}
}  // namespace

int IBuffer::Write(int type, const ScriptValue* values, int n)
{
    if (type == eBuffer_F16 || (IBuffer_TypeSize(type) == 0 && type != eBuffer_String && type != eBuffer_Text))
        return -1;
    return WriteElement(type, ElementOf(type, values, n));
}

int IBuffer::Read(int type, ScriptValue* out)
{
    BufferElement e;
    const int result = ReadElement(type, &e);
    SetFromElement(out, e);
    return result;
}

void IBuffer::Peek(int32_t offset, int type, ScriptValue* out) const
{
    BufferElement e;
    PeekElement(offset, type, &e);
    SetFromElement(out, e);
}

bool IBuffer::Poke(int32_t offset, int type, const ScriptValue* values, int n)
{
    return PokeElement(offset, type, ElementOf(type, values, n));
}

void IBuffer::Fill(int32_t offset, int32_t size, int type, const ScriptValue* values, int n, int32_t stride,
                   bool zeroPadding)
{
    Fill(offset, size, type, ElementOf(type, values, n), stride, zeroPadding);
}

int Buffer_Write(int id, int type, const ScriptValue* values, int n)
{
    IBuffer* buffer = Buffer_Get(id);
    if (!buffer) {
        ReportRuntimeError("Illegal Buffer Index", false);
        return -1;
    }
    return buffer->Write(type, values, n);
}
