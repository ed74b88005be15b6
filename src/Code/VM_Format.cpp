/*
 * Turns bytecode words and debug-table entries into readable text. The listing walks a buffer
 * instruction by instruction, taking sizes, mnemonics and suffixes from small tables and handing
 * whole operands to OperandText, which asks the function, variable and string tables for names.
 * Separately, a code offset becomes a source line in two steps: VM_FindPosEntry picks the entry,
 * then VM_LineFromPos or VM_LineText reads the source at its offset. Both line routines go through
 * SourcePosition so that number and text agree. Their static result buffers and the installed
 * debugger string source are shared by the whole process without locking.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Base/Console.h"
#include "Base/UTF8.h"
#include "Code/Code_Function.h"
#include "Code/Code_Variable.h"
#include "Code/VM_Main.h"
#include "GameData/GameHeader.h"

namespace {
VMDebuggerStringSource s_debuggerStrings = nullptr;
}

// Handing back the old source lets a caller reinstall it afterwards.
VMDebuggerStringSource VM_SetDebuggerStrings(VMDebuggerStringSource source)
{
    const VMDebuggerStringSource previous = s_debuggerStrings;
    s_debuggerStrings = source;
    return previous;
}

const char* VM_DebuggerStringText(uint32_t index) { return s_debuggerStrings ? s_debuggerStrings(index) : nullptr; }

// Types 8 to 15 have no operand bytes, and the mask keeps a larger number inside the table.
// VM_ListCode steps by these sizes, so one wrong entry would put it out of step with the
// instructions that follow.
int VM_OperandSize(int type)
{
    static const int kSizes[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
    return kSizes[type & 0xF];
}

// VMO_CALLV and VMO_CALL share a mnemonic, so the hex bytes of the listing tell them apart. Names
// with a dot still get a type suffix there: VMO_PUSHI with type 15 reads push.i.e.
const char* VM_OpcodeName(uint32_t opcodeByte)
{
    switch (opcodeByte & 0xFF) {
    case VMO_POPV: return "popv";
    case VMO_CONV: return "conv";
    case VMO_MUL: return "mul";
    case VMO_DIV: return "div";
    case VMO_REM: return "rem";
    case VMO_MOD: return "mod";
    case VMO_ADD: return "add";
    case VMO_SUB: return "sub";
    case VMO_AND: return "and";
    case VMO_OR: return "or";
    case VMO_XOR: return "xor";
    case VMO_NEG: return "neg";
    case VMO_NOT: return "not";
    case VMO_SHL: return "shl";
    case VMO_SHR: return "shr";
    case VMO_SET: return "set";
    case VMO_POP: return "pop";
    case VMO_PUSHV: return "pushv";
    case VMO_PUSHI: return "push.i";
    case VMO_DUP: return "dup";
    case VMO_CALLV: return "call";
    case VMO_RET: return "ret";
    case VMO_EXIT: return "exit";
    case VMO_POPZ: return "popz";
    case VMO_B: return "b";
    case VMO_BT: return "bt";
    case VMO_BF: return "bf";
    case VMO_PUSHENV: return "pushenv";
    case VMO_POPENV: return "popenv";
    case VMO_PUSH: return "push";
    case VMO_PUSHL: return "push.l";
    case VMO_PUSHG: return "push.g";
    case VMO_PUSHB: return "push.b";
    case VMO_CALL: return "call";
    case VMO_BREAK: return "break";
    default: return "unknown";
    }
}

const char* VM_TypeSuffix(int type)
{
    static const char* const kSuffixes[16] = {".d", ".f", ".i", ".l", ".b", ".v", ".s", ".ds",
                                              "",   "",   "",   "",   "",   "",   "",   ".e"};
    return kSuffixes[type & 0xF];
}

const VMDebugEntry* VM_FindPosEntry(const VMBuffer* table, int32_t codeOffset)
{
    if (!table || !table->m_code || table->m_size <= 0) return nullptr;
    const auto* entries = reinterpret_cast<const VMDebugEntry*>(table->m_code);
    // The division drops a partial entry at the end of the table.
    const int count = table->m_size / static_cast<int>(sizeof(VMDebugEntry));
    const VMDebugEntry* found = nullptr;
    // Relies on ascending offsets, as the scan stops at the first entry beyond codeOffset. With
    // entries at 0, 8 and 20, offset 12 yields the one at 8; an offset before the first entry
    // yields null.
    for (int i = 0; i < count && entries[i].codeOffset <= codeOffset; ++i) found = &entries[i];
    return found;
}

namespace {
// The entry's source offset, a byte position in source, clamped to its last
// byte; -1 when there is none.
int64_t SourcePosition(const VMDebugEntry* entry, const char* source)
{
    if (!entry || !source) return -1;
    const int64_t n = static_cast<int64_t>(std::strlen(source));
    int64_t k = entry->sourceOffset;
    // With an empty source a positive offset becomes -1 here, so both callers take their
    // no-position path.
    if (k > n) k = n - 1;
    return k < 0 ? -1 : k;
}
}  // namespace

// Walks backwards from the position, counting line feeds until it meets a "#line" directive or the
// start of the source.
int VM_LineFromPos(const VMDebugEntry* entry, const char* source, const char** fileName)
{
    static char s_fileName[256];
    if (fileName) *fileName = nullptr;
    const int64_t k = SourcePosition(entry, source);
    if (k < 0) return -1;
    int count = 0;
    for (int64_t at = k;; --at) {
        // A step back skips continuation bytes, so each stop is a character's start.
        while (at > 0 && (static_cast<uint8_t>(source[at]) & 0xC0) == 0x80) --at;
        if (source[at] == '\n') {
            // The feed that ends the directive's own line is already counted, so the line right
            // after a directive with number 10 gives 1 + 10 - 1 = 10, and the one below it 11.
            if (std::strncmp(source + at + 1, "#line ", 6) == 0) {
                const char* token = source + at + 7;
                const char* end = token;
                while (*end && *end != ' ' && *end != '\t' && *end != '\r' && *end != '\n') ++end;
                const char* number = end;
                while (*number == ' ' || *number == '\t') ++number;
                if (fileName) {
                    // A longer token is cut to 255 bytes to leave room for the terminator.
                    const size_t length = std::min(static_cast<size_t>(end - token), sizeof s_fileName - 1);
                    std::memcpy(s_fileName, token, length);
                    s_fileName[length] = '\0';
                    *fileName = s_fileName;
                }
                return count + static_cast<int>(std::strtol(number, nullptr, 10)) - 1;
            }
            ++count;
        }
        if (at == 0) break;
    }
    // No directive was met: a position on the first line has passed no line feed and gives 1.
    return count + 1;
}

const char* VM_LineText(const VMDebugEntry* entry, const char* source)
{
    static char s_text[255];
    const int64_t k = SourcePosition(entry, source);
    if (k < 0) return "<unknown source line>";
    // The line whose number VM_LineFromPos gives: the one after the last
    // line feed at or before the position, in bytes for both.
    const char* lineStart = source;
    // The bound includes k, so a position on a line feed selects the line after it, just as
    // VM_LineFromPos counts that feed.
    for (int64_t at = 0; at <= k; ++at)
        if (source[at] == '\n') lineStart = source + at + 1;
    char* out = s_text;
    const char* cursor = lineStart;
    while (*cursor) {
        const char* before = cursor;
        const uint32_t c = UTF8_DecodeAdvance(&cursor);
        if (c == '\r' || c == '\n') break;
        // Stops before a character that would not fit whole, keeping the last byte for the
        // terminator.
        if (out + UTF8_CharLength(c) > s_text + sizeof s_text - 1) break;
        UTF8_EncodeChar(&out, c);
        // If decoding did not move the cursor, the same character would be copied again and again.
        if (cursor == before) break;
    }
    *out = '\0';
    return s_text;
}

namespace {
// Appends the operand's text (or the branch target) to line.
void OperandText(char* line, size_t size, uint32_t word, const uint8_t* operand, int32_t position)
{
    const uint32_t opcode = word >> 24;
    const int first = static_cast<int>((word >> 16) & 0xF);
    if (!(word & 0x40000000u)) {
        if (word & 0x20000000u) {
            // The low 23 bits are a signed distance in words from the branch itself: 0xB6FFFFFE at
            // 0x20 holds -2, so the target is 0x20 - 8 = 0x18.
            const int32_t offset = static_cast<int32_t>(word << 9) >> 9;
            std::snprintf(line, size, "0x%08x", static_cast<uint32_t>(position + offset * 4));
        }
        return;
    }
    uint32_t u32 = 0;
    // Copies nothing for types without an operand, so u32 stays 0 and the bytes of the next
    // instruction are left alone.
    std::memcpy(&u32, operand, std::min(4, VM_OperandSize(first)));
    switch (first) {
    case VMT_DOUBLE: {
        double d;
        std::memcpy(&d, operand, 8);
        std::snprintf(line, size, "%f", d);
        break;
    }
    case VMT_FLOAT: {
        float f;
        std::memcpy(&f, operand, 4);
        std::snprintf(line, size, "%f", static_cast<double>(f));
        break;
    }
    case VMT_INT: {
        const int32_t id = static_cast<int32_t>(u32);
        // Call ids from CALLID_SCRIPT_BASE up, ids without a built-in and plain integers all print
        // as numbers.
        const BuiltinFunction* builtin =
            opcode == VMO_CALL && id < CALLID_SCRIPT_BASE ? CodeFunction_At(id) : nullptr;
        if (builtin) std::snprintf(line, size, "%s", builtin->name);
        else std::snprintf(line, size, "%d", id);
        break;
    }
    case VMT_LONG: {
        int64_t l;
        std::memcpy(&l, operand, 8);
        std::snprintf(line, size, "%lld", static_cast<long long>(l));
        break;
    }
    case VMT_BOOL: std::snprintf(line, size, "%s", u32 == 1 ? "true" : "false"); break;
    case VMT_VAR:
        if (u32 & VMREF_SCOPE_IN_WORD) {
            // The low half of the word is signed, so 0xFFFF is scope -1. With the instance flag
            // set, 5 becomes 100005.
            int32_t scope = static_cast<int16_t>(word & 0xFFFF);
            if (u32 & VMREF_SCOPE_INSTANCE) scope += 100000;
            const char* name = Variable_GetName(nullptr, scope, static_cast<int32_t>(u32 & VMREF_ID_MASK));
            std::snprintf(line, size, "$%s$", name ? name : "");
        } else {
            std::snprintf(line, size, "$unknown$");
        }
        break;
    case VMT_STRING: {
        const char* text = GameData_StringTableText(u32);
        std::snprintf(line, size, "\"%s\"", text ? text : "");
        break;
    }
    case VMT_DEBUGSTRING: {
        const char* text = VM_DebuggerStringText(u32);
        std::snprintf(line, size, "\"%s\"", text ? text : "");
        break;
    }
    default: break;
    }
}
}  // namespace

void VM_ListCode(const char* name, const VMBuffer* buffer, tagIConsole* console)
{
    (void)name;
    if (!buffer || !buffer->m_code || !console) return;
    const auto* bytes = reinterpret_cast<const uint8_t*>(buffer->m_code);
    // Drops trailing bytes that do not fill a word, which keeps the 4-byte read below inside the
    // buffer.
    const int32_t size = buffer->m_size & ~3;
    for (int32_t at = 0; at < size;) {
        uint32_t word;
        std::memcpy(&word, bytes + at, 4);
        const int first = static_cast<int>((word >> 16) & 0xF);
        const int second = static_cast<int>((word >> 20) & 0xF);
        int32_t length = 4 + ((word & 0x40000000u) ? VM_OperandSize(first) : 0);
        if (at + length > size) length = size - at;  // an operand cut off by the end is shown as far as it goes
        char line[512];
        int column = std::snprintf(line, sizeof line, "%08x : ", static_cast<uint32_t>(at));
        // The offset prefix takes 11 characters and the longest instruction, 12 bytes, another 24,
        // which ends at column 35, so the mnemonics line up at 36.
        for (int32_t i = 0; i < length; ++i)
            column += std::snprintf(line + column, sizeof line - column, "%02x", bytes[at + i]);
        while (column < 36) line[column++] = ' ';
        const uint32_t opcode = word >> 24;
        column += std::snprintf(line + column, sizeof line - column, "%s", VM_OpcodeName(opcode));
        // Break and the opcodes with bit 0x20, the branches, get no suffix. Bit 0x80 means one
        // type, otherwise both are shown: a pop with types 5 and 2 reads pop.v.i.
        if (opcode != VMO_BREAK && !(opcode & 0x20)) {
            const char* firstSuffix = VM_TypeSuffix(first);
            column += std::snprintf(line + column, sizeof line - column, "%-2s", firstSuffix);
            if (!(opcode & 0x80))
                column += std::snprintf(line + column, sizeof line - column, "%-2s", VM_TypeSuffix(second));
        }
        while (column < 46) line[column++] = ' ';
        line[column] = '\0';
        // A cut-off operand keeps its hex bytes but is not decoded, since OperandText would read
        // past the end.
        if (length == 4 + ((word & 0x40000000u) ? VM_OperandSize(first) : 0))
            OperandText(line + column, sizeof line - column, word, bytes + at + 4, at);
        console->Output("%s\n", line);
        // Steps by the full size, not the clipped length, so a cut-off instruction carries at
        // beyond size and ends the loop.
        at += 4 + ((word & 0x40000000u) ? VM_OperandSize(first) : 0);
    }
}
