#pragma once
// The debugger link's encodings. Requests are read through DebugRequest,
// whose every read is checked against the bytes the request holds; replies
// are written into a growing IBuffer, little-endian. Arrays and objects that
// a reply names go out as handles of the link's own table (1 and up, 0 for
// none), never as addresses, and come back only through that table; a
// pointer value goes as the pointer it holds, which is never followed when
// it comes back (no request takes one).
#include <cstdint>
#include <string>

class IBuffer;
class KVObjectBase;
struct RefArray;
struct ScriptValue;

// Texts a request may carry; a longer length word fails the request.
constexpr uint32_t kDebugMaxRequestText = 65536;

struct DebugRequest {
    const uint8_t* data = nullptr;
    int32_t size = 0;
    int32_t at = 0;
    bool failed = false;  // a read ran past the end: every later read gives 0

    DebugRequest(const uint8_t* bytes, int32_t length) : data(bytes), size(length) {}
    uint32_t U32();
    int32_t S32() { return static_cast<int32_t>(U32()); }
    uint64_t U64();
    double F64();
    // u32 length, then that many bytes (the debugger counts the terminating
    // zero); the text ends at its first zero byte.
    std::string Text();
    // n bytes at the cursor, or null (failed) when fewer remain.
    const uint8_t* Bytes(uint32_t n);
    // Bytes left; a count read from the request is capped by what could
    // still follow it, so that no count makes a loop run on after the end.
    int32_t Remaining() const { return failed ? 0 : size - at; }
};

void DW_U32(IBuffer* out, uint32_t value);
inline void DW_S32(IBuffer* out, int32_t value) { DW_U32(out, static_cast<uint32_t>(value)); }
void DW_U64(IBuffer* out, uint64_t value);
void DW_F32(IBuffer* out, float value);
void DW_F64(IBuffer* out, double value);
// u32 length with the zero, the text, a zero byte; null goes as "<null>".
void DW_Text(IBuffer* out, const char* text);
void DW_EmptyText(IBuffer* out);
// u32 length, the bytes, zero bytes up to a multiple of 4.
void DW_Block(IBuffer* out, const void* data, int32_t length);
void DW_Value(IBuffer* out, const ScriptValue* value);
// Overwrites the u32 at offset (a count known only after its items).
void DW_PatchU32(IBuffer* out, int32_t offset, uint32_t value);

// The handle of an array or object value in the link's table (added when
// new), 0 for others or when the table is full. The table keeps a reference
// to each array, so a handle never outlives what it names.
uint64_t Debug_HandleOf(const ScriptValue* value);
// What a handle from the debugger names, or null: a handle that is not in
// the table, or an object that has since been collected.
RefArray* Debug_ArrayOf(uint64_t handle);
KVObjectBase* Debug_ObjectOf(uint64_t handle);
// Drops every handle (the arrays' references are given back).
void Debug_ClearHandles();
