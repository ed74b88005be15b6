/*
 * Exposes buffers to scripts as numbered objects: each built-in checks its argument count, turns
 * an id into an IBuffer and lets that object do the work. Most routines look the id up through
 * Checked, which reports a bad one, while the query routines use Named, which stays silent.
 * Results that must be defined on failure are set first and overwritten on success, so an early
 * return leaves the failure value in place. Loading and decoding into a new buffer share
 * CreateFilled, which deletes the buffer again if filling fails. InitBufferFunctions registers the
 * table and then the surface, vertex and async groups.
 */
#include "Function/Function_Buffer.h"

#include <cstring>

#include "Base/ErrorReport.h"
#include "Base/MemoryManager.h"
#include "Buffer/Buffer_Main.h"
#include "Buffer/Buffer_Manager.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "Code/Code_ValueConvert.h"
#include "Function/Function_BufferAsync.h"
#include "Function/Function_BufferSurface.h"
#include "Function/Function_BufferVertex.h"

namespace {
void SetReal(ScriptValue* result, double value)
{
    ScriptValue_SetReal(result, value);
}

// The buffer of argument n, null (reported) when the id names none.
IBuffer* Checked(ScriptValue* args, int n = 0)
{
    // The id is always fetched as an integer here, with no look at the value's kind; callers must
    // have passed Arg_Need for index n and must test the returned pointer.
    IBuffer* buffer = Buffer_Get(Arg_Int32(args, n));
    if (!buffer) ReportRuntimeError("Illegal Buffer Index", false);
    return buffer;
}

// The buffer an argument names when it is a number or a string; no message.
IBuffer* Named(ScriptValue* value)
{
    // Kinds not listed give null without any conversion, so asking whether an undefined value or
    // an array is a buffer simply answers no.
    switch (value->Kind()) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_STRING: {
        const double id = ScriptValue_ToReal(value);
        // The range is tested on the double before the cast, because converting an out-of-range
        // double to int is undefined. 1e12 and NaN both fail the test, -0.5 is refused, and 2.9 is
        // cut to buffer 2.
        return id >= 0 && id < Buffer_Capacity() ? Buffer_Get(int(id)) : nullptr;
    }
    default:
        return nullptr;
    }
}

// Takes ownership of text, which must come from the allocator QS_FREE belongs to. The value is set
// before the free, so the string has to be stored in it by then; null becomes an empty string.
void SetNewText(ScriptValue* result, char* text)
{
    ScriptValue_SetString(result, text ? text : "");
    if (text) QS_FREE(text);
}

QS_BUILTIN(F_Create)
{
    // Set before any check, so a wrong argument count, size or alignment all leave -1, which is
    // never a usable id.
    SetReal(result, -1);
    if (!Arg_Need(argc, 3, "buffer_create")) return;
    const int32_t size = Arg_Int32(args, 0);
    const int32_t kind = Arg_Int32(args, 1);
    const int32_t alignment = Arg_Int32(args, 2);
    // Scripts cannot ask for an empty buffer; CreateFilled can, since it calls Buffer_Create
    // directly with size 0.
    if (size <= 0) {
        ReportRuntimeError("buffer_create: Illegal size", false);
        return;
    }
    if (!Buffer_AlignmentAllowed(alignment)) {
        ReportRuntimeError("buffer_create: Illegal alignment size", false);
        return;
    }
    SetReal(result, Buffer_Create(size, kind, alignment));
}

QS_BUILTIN(F_Delete)
{
    if (!Arg_Need(argc, 1, "buffer_delete")) return;
    const int32_t id = Arg_Int32(args, 0);
    IBuffer* buffer = Buffer_Get(id);
    // Deleting an id that names no buffer is silently accepted, unlike the routines that go
    // through Checked.
    if (!buffer) return;
    // inUse counts users that still hold the buffer, so it must drop to zero before the memory may
    // go. The script gets an error and the buffer stays.
    if (buffer->inUse > 0) {
        ReportRuntimeError("Cannot delete buffer, it's in use", false);
        return;
    }
    Buffer_Delete(id);
}

QS_BUILTIN(F_Write)
{
    if (!Arg_Need(argc, 3, "buffer_write")) return;
    // Buffer_Write takes the id itself, so there is no lookup here. The value is passed as the
    // argument array plus index 2, not as a number, which leaves its kind intact.
    SetReal(result, Buffer_Write(Arg_Int32(args, 0), Arg_Int32(args, 1), args, 2));
}

QS_BUILTIN(F_Read)
{
    SetReal(result, 0);
    if (!Arg_Need(argc, 2, "buffer_read")) return;
    IBuffer* buffer = Checked(args);
    if (!buffer) return;
    // Read stores the value in result and returns a status. Both are tested because -3 can be real
    // data: a stored -3 read with status 0 is passed on, while a non-zero status with -3 is
    // reported and replaced by 0.
    if (buffer->Read(Arg_Int32(args, 1), result) != 0 && result->Kind() == VALUE_REAL && result->real == -3) {
        ReportRuntimeError("Attempting to read from outside the buffer, returning 0", false);
        SetReal(result, 0);
    }
}

QS_BUILTIN(F_Poke)
{
    if (!Arg_Need(argc, 4, "buffer_poke")) return;
    if (IBuffer* buffer = Checked(args)) buffer->Poke(Arg_Int32(args, 1), Arg_Int32(args, 2), args, 3);
}

QS_BUILTIN(F_Peek)
{
    if (!Arg_Need(argc, 3, "buffer_peek")) return;
    // Peek writes result itself, and nothing is set beforehand, so after a bad id result is as the
    // caller left it.
    if (IBuffer* buffer = Checked(args)) buffer->Peek(Arg_Int32(args, 1), Arg_Int32(args, 2), result);
}

QS_BUILTIN(F_Seek)
{
    SetReal(result, -1);
    if (!Arg_Need(argc, 3, "buffer_seek")) return;
    if (IBuffer* buffer = Checked(args)) SetReal(result, buffer->Seek(Arg_Int32(args, 1), Arg_Int32(args, 2)));
}

QS_BUILTIN(F_Tell)
{
    SetReal(result, -1);
    if (!Arg_Need(argc, 1, "buffer_tell")) return;
    if (IBuffer* buffer = Checked(args)) SetReal(result, buffer->Position());
}

QS_BUILTIN(F_GetSize)
{
    SetReal(result, -1);
    if (!Arg_Need(argc, 1, "buffer_get_size")) return;
    if (IBuffer* buffer = Checked(args)) SetReal(result, buffer->Size());
}

QS_BUILTIN(F_Exists)
{
    // argc is tested first because there is no Arg_Need here: a call without arguments answers
    // false instead of reading args[0].
    const bool exists = argc >= 1 && Named(&args[0]);
    SetReal(result, exists ? 1 : 0);
    // Only the kind changes; the payload stays the 1 or 0 stored as a real. It must follow
    // SetReal, which marks the value as a real.
    result->kind = VALUE_BOOL;
}

QS_BUILTIN(F_GetType)
{
    const IBuffer* buffer = argc >= 1 ? Named(&args[0]) : nullptr;
    SetReal(result, buffer ? buffer->Kind() : -1);
}

QS_BUILTIN(F_GetAlignment)
{
    const IBuffer* buffer = argc >= 1 ? Named(&args[0]) : nullptr;
    SetReal(result, buffer ? buffer->Alignment() : -1);
}

QS_BUILTIN(F_Sizeof)
{
    if (!Arg_Need(argc, 1, "buffer_sizeof")) return;
    // Takes a type number, not a buffer id, so no buffer has to exist.
    SetReal(result, IBuffer_TypeSize(Arg_Int32(args, 0)));
}

QS_BUILTIN(F_Resize)
{
    if (!Arg_Need(argc, 2, "buffer_resize")) return;
    IBuffer* buffer = Checked(args);
    // Read even when the buffer is missing, since the condition below uses it three times. The
    // cast to size_t is reached only for a size SizeAllowed accepts.
    const int32_t size = Arg_Int32(args, 1);
    // A size no buffer can have changes nothing; a size the memory cannot
    // give is the game's error, not a buffer left as it was.
    if (buffer && !buffer->Resize(size) && buffer->SizeAllowed(size)) Code_ReportOutOfMemory("buffer_resize", size_t(size));
}

QS_BUILTIN(F_Fill)
{
    if (!Arg_Need(argc, 5, "buffer_fill")) return;
    // Fill's parameter order differs from the script's: script argument 4 goes second and argument
    // 2 third, while the value stays in args and is named by its index, 3.
    if (IBuffer* buffer = Checked(args))
        buffer->Fill(Arg_Int32(args, 1), Arg_Int32(args, 4), Arg_Int32(args, 2), args, 3, -1, true);
}

QS_BUILTIN(F_Copy)
{
    SetReal(result, 0);
    if (!Arg_Need(argc, 5, "buffer_copy")) return;
    const int32_t source = Arg_Int32(args, 0);
    const int32_t destination = Arg_Int32(args, 3);
    IBuffer* from = Buffer_Get(source);
    IBuffer* to = Buffer_Get(destination);
    // Either id being bad ends here, and the message names the source in both cases.
    if (!from || !to) {
        ReportRuntimeError("Illegal Source Buffer Index", false);
        return;
    }
    // Compares ids, after both are known to exist, so a bad id used twice gets the index error
    // instead of this one.
    if (source == destination) {
        ReportRuntimeError("Source and Destination buffers can't be the same", false);
        return;
    }
    from->Copy(Arg_Int32(args, 1), Arg_Int32(args, 2), to, Arg_Int32(args, 4));
}

QS_BUILTIN(F_Save)
{
    // 0 therefore stands for a written file and also for a bad buffer id, which Checked has
    // reported; only a failed Save gives -1.
    SetReal(result, 0);
    if (!Arg_Need(argc, 2, "buffer_save")) return;
    // A file that could not be written is -1, as a refused write is elsewhere.
    if (IBuffer* buffer = Checked(args); buffer && !buffer->Save(Arg_String(args, 1), 0, -1)) SetReal(result, -1);
}

QS_BUILTIN(F_SaveExt)
{
    if (!Arg_Need(argc, 4, "buffer_save_ext")) return;
    if (IBuffer* buffer = Checked(args))
        SetReal(result, buffer->Save(Arg_String(args, 1), Arg_Int32(args, 2), Arg_Int32(args, 3)) ? 0 : -1);
}

// A new grow buffer that fill gives its contents; its id, or -1 (reported,
// the buffer gone) when fill fails.
template <typename Fill>
void CreateFilled(ScriptValue* result, Fill fill)
{
    // The id replaces this only once fill has succeeded, so a script never sees the id of a buffer
    // that is about to be deleted.
    SetReal(result, -1);
    const int id = Buffer_Create(0, eBuffer_Grow, 1);
    IBuffer* buffer = Buffer_Get(id);
    // fill returns true on success and runs only if the new buffer was found, so it may use its
    // pointer without a test.
    if (buffer && fill(buffer)) {
        SetReal(result, id);
        return;
    }
    Buffer_Delete(id);
    ReportRuntimeError("Cannot load buffer file", false);
}

QS_BUILTIN(F_Load)
{
    if (!Arg_Need(argc, 1, "buffer_load")) return;
    const char* name = Arg_String(args, 0);
    // The lambda keeps only the pointer to the name, which is enough because CreateFilled calls it
    // before returning.
    CreateFilled(result, [name](IBuffer* buffer) { return buffer->Load(name, 0, -1, 0) != 0; });
}

QS_BUILTIN(F_LoadExt)
{
    if (!Arg_Need(argc, 3, "buffer_load_ext")) return;
    // Loads into an existing buffer, so no id is created. The last parameter, 0 in buffer_load,
    // comes from script argument 2 here.
    if (IBuffer* buffer = Checked(args)) buffer->Load(Arg_String(args, 1), 0, -1, Arg_Int32(args, 2));
}

QS_BUILTIN(F_LoadPartial)
{
    if (!Arg_Need(argc, 5, "buffer_load_partial")) return;
    if (IBuffer* buffer = Checked(args))
        buffer->Load(Arg_String(args, 1), Arg_Int32(args, 2), Arg_Int32(args, 3), Arg_Int32(args, 4));
}

QS_BUILTIN(F_Md5)
{
    if (!Arg_Need(argc, 3, "buffer_md5")) return;
    IBuffer* buffer = Checked(args);
    if (!buffer) return;
    // An MD5 digest is 16 bytes, so 32 hex digits and the terminator.
    char digest[33];
    buffer->MD5(digest, Arg_Int32(args, 1), Arg_Int32(args, 2));
    ScriptValue_SetString(result, digest);
}

QS_BUILTIN(F_Sha1)
{
    if (!Arg_Need(argc, 3, "buffer_sha1")) return;
    IBuffer* buffer = Checked(args);
    if (!buffer) return;
    // SHA-1 gives 20 bytes: 40 hex digits and the terminator.
    char digest[41];
    buffer->SHA1(digest, Arg_Int32(args, 1), Arg_Int32(args, 2));
    ScriptValue_SetString(result, digest);
}

QS_BUILTIN(F_Base64Encode)
{
    if (!Arg_Need(argc, 3, "buffer_base64_encode")) return;
    // Base64Encode returns a newly allocated string, which SetNewText frees after storing it.
    if (IBuffer* buffer = Checked(args)) SetNewText(result, buffer->Base64Encode(Arg_Int32(args, 1), Arg_Int32(args, 2)));
}

QS_BUILTIN(F_Base64Decode)
{
    if (!Arg_Need(argc, 1, "buffer_base64_decode")) return;
    const char* text = Arg_String(args, 0);
    // Text that cannot be decoded ends like a failed load: the new buffer is deleted, the same
    // message is reported and the result is -1.
    CreateFilled(result, [text](IBuffer* buffer) { return buffer->Base64Decode(text, 0, -1) != 0; });
}

QS_BUILTIN(F_Base64DecodeExt)
{
    if (!Arg_Need(argc, 3, "buffer_base64_decode_ext")) return;
    if (IBuffer* buffer = Checked(args)) buffer->Base64Decode(Arg_String(args, 1), Arg_Int32(args, 2), -1);
}

QS_BUILTIN(F_GetAddress)
{
    if (!Arg_Need(argc, 1, "buffer_get_address")) return;
    IBuffer* buffer = Buffer_Get(Arg_Int32(args, 0));
    if (!buffer) {
        ReportRuntimeError("buffer_get_address: Illegal Buffer Index", false);
        return;
    }
    // Must come before the two writes below, since it would reset the kind. The pointer is what
    // Data() returns at this moment and is not updated if the buffer later changes.
    ScriptValue_SetUndefined(result);
    result->ptr = buffer->Data();
    result->kind = VALUE_PTR;
}
}  // namespace

void InitBufferFunctions()
{
    // These rows give three fields where the audio tables give four, so the last takes its
    // default. Static storage keeps the rows alive after this function returns.
    static const BuiltinRow kFunctions[] = {
        {"buffer_create", F_Create, 3},
        {"buffer_delete", F_Delete, 1},
        {"buffer_write", F_Write, 3},
        {"buffer_read", F_Read, 2},
        {"buffer_poke", F_Poke, 4},
        {"buffer_peek", F_Peek, 3},
        {"buffer_seek", F_Seek, 3},
        {"buffer_tell", F_Tell, 1},
        {"buffer_get_size", F_GetSize, 1},
        {"buffer_exists", F_Exists, 1},
        {"buffer_get_type", F_GetType, 1},
        {"buffer_get_alignment", F_GetAlignment, 1},
        {"buffer_sizeof", F_Sizeof, 1},
        {"buffer_resize", F_Resize, 2},
        {"buffer_fill", F_Fill, 5},
        {"buffer_copy", F_Copy, 5},
        {"buffer_save", F_Save, 2},
        {"buffer_save_ext", F_SaveExt, 4},
        {"buffer_load", F_Load, 1},
        {"buffer_load_ext", F_LoadExt, 3},
        {"buffer_load_partial", F_LoadPartial, 5},
        {"buffer_md5", F_Md5, 3},
        {"buffer_sha1", F_Sha1, 3},
        {"buffer_base64_encode", F_Base64Encode, 3},
        {"buffer_base64_decode", F_Base64Decode, 1},
        {"buffer_base64_decode_ext", F_Base64DecodeExt, 3},
        {"buffer_get_address", F_GetAddress, 1},
    };
    CodeFunction_RegisterTable(kFunctions);
    InitBufferSurfaceFunctions();
    InitBufferVertexFunctions();
    InitBufferAsyncFunctions();
}
