#pragma once
// The buffer table: game code and the engine name buffers by small ids.
// Ids are reused after deletion; the table never shrinks.
#include <cstdint>

class IBuffer;
struct ScriptValue;

// The first empty slot, growing the table (32 slots, then doubling) when full.
int Buffer_AllocIndex();
// A new buffer of a kind (eBuffer_Fixed..eBuffer_VBuffer); an unknown kind is
// a fatal error and gives -1.
int Buffer_Create(int32_t size, int kind, int alignment);
// The alignments a game may ask for: 1 to 1024. The buffer rounds what it is
// given to a power of two (IBuffer), so 3 gives 4 and 600 gives 128.
inline bool Buffer_AlignmentAllowed(int32_t alignment) { return alignment >= 1 && alignment <= 1024; }
// A fixed buffer (alignment 1) over memory, freed with it when owns.
int Buffer_CreateWrapped(uint8_t* memory, int32_t size, bool owns);
// Null for an id outside the table or an empty slot.
IBuffer* Buffer_Get(int id);
// Deletes the buffer whatever its in-use count and empties the slot.
void Buffer_Delete(int id);

// An id as a holder inside the runner keeps it: with the generation of its
// slot, which moves on each time the slot is emptied, so that a holder whose
// buffer the game deleted leaves alone the buffer that took the id since.
struct BufferHeld {
    int id = -1;
    uint32_t generation = 0;
};
BufferHeld Buffer_Hold(int id);
// Null once the held buffer is gone.
IBuffer* Buffer_GetHeld(BufferHeld held);
// Deletes the held buffer when it is still there.
void Buffer_DeleteHeld(BufferHeld held);
// Every buffer deleted and the table freed: the next id is 0 again.
void Buffer_DeleteAll();
// IBuffer::Write of values[n] on a buffer by id; a bad id reports "Illegal
// Buffer Index" and gives -1 (defined with the values, Code/Code_ValueBuffer.cpp).
int Buffer_Write(int id, int type, const ScriptValue* values, int n = 0);
// Slots in the table.
int Buffer_Capacity();
// True when address lies within the bytes of a live buffer: what a native
// library may be handed as an address, where a stale or made-up one may not.
bool Buffer_HoldsAddress(const void* address);
