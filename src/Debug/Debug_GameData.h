#pragma once
// The game-state records the debugger reads: the game's structure, instance
// records, variable lists, object property lists, data-structure pages, the
// running summary and the paused state. Code positions go on the wire as
// code references: (code index + 1) << 32 plus a byte offset.
#include <cstdint>

class CCode;
class CInstance;
class IBuffer;
class KVObjectBase;
class VMBuffer;
struct kvSocket;

// State flags of the state request.
enum DebugStateFlags : int32_t {
    DEBUG_STATE_INSTANCES = 1,
    DEBUG_STATE_RENDER = 2,
    DEBUG_STATE_IMAGES = 4,
    DEBUG_STATE_GLOBALS = 8,
    DEBUG_STATE_LOCALS = 16,
    DEBUG_STATE_SELF = 32,
    DEBUG_STATE_CALLS = 64,
};

uint64_t Debug_BufferReference(const VMBuffer* buffer);
// The instruction word a reference names: inside the bytecode of a loaded
// code entry, at the start of an instruction; null for anything else.
uint32_t* Debug_InstructionAt(uint64_t reference);

void Debug_SendGameStructure(kvSocket* link, IBuffer* reply);
void Debug_WriteInstance(IBuffer* reply, CInstance* instance);
void Debug_WriteObjectProperties(IBuffer* reply, KVObjectBase* object);
// kind 0 list, 1 map, 2 stack, 3 queue, 4 priority queue, 5 grid; u32
// 0xFFFFFFFF for a handle that names nothing.
void Debug_WriteDsPage(IBuffer* reply, uint32_t kind, int32_t index, int32_t start);
// Sub-command 17: true when the element existed and took the value.
bool Debug_SetDsValue(uint32_t kind, int32_t index, int32_t position, int32_t row, const struct ScriptValue* value);
void Debug_WriteSummary(IBuffer* reply, int32_t flags);
void Debug_WritePausedState(IBuffer* reply, int32_t flags);
