// The buffer built-ins through the built-in table, as compiled code calls
// them, in a temporary file world: what they do with good ids, what they
// report for bad ones, and asynchronous saves and loads with their events.
#include "Function/Function_Buffer.h"

#include <cstring>
#include <filesystem>
#include <string>

#include <gmock/gmock.h>

#include "Buffer/Buffer_Main.h"
#include "Buffer/Buffer_Manager.h"
#include "Code/ValueTestSupport.h"
#include "Function/FileWorldFunctions.h"
#include "Graphics/VertexBuffer.h"
#include "Graphics/VertexFormat.h"
#include "IO/FileWhitelist.h"
#include "Network/Async_Requests.h"
#include "support/AsyncEvents.h"

namespace QS_FILE_ID {

using ::testing::HasSubstr;

namespace {
// Buffers, requests, the open group and the event list are global, so this fixture empties them
// around each test. Without that, ids and events of one test would show up in the next.
struct BufferFunctions : FileWorldFunctions {
    void SetUp() override
    {
        FileWorldFunctions::SetUp();
        InitBufferFunctions();
        // Drops events recorded earlier, because a test may assert that its calls caused none.
        asyncevents::Events.clear();
    }
    void TearDown() override
    {
        // Walks the whole id range instead of a list of created ids, since the built-ins make
        // buffers that a test does not keep track of. Slots that a test has already emptied are
        // passed to Buffer_Delete too.
        for (int id = 0; id < Buffer_Capacity(); ++id) Buffer_Delete(id);
        Async_FreeRequests();
        // GroupMisuseEndsTheGame leaves a group open on purpose, and beginning a group inside an
        // open one is a fatal error.
        InitBufferFunctions();  // forgets an open group
        FileWorldFunctions::TearDown();
    }
    // A buffer holding the bytes of text (fixed, alignment 1).
    int Holding(const std::string& text)
    {
        // The size is exactly that of the text, so Bytes gives the same text back with no padding.
        const int id = Buffer_Create(int32_t(text.size()), eBuffer_Fixed, 1);
        Buffer_Get(id)->WriteBytes(text.data(), 1, int32_t(text.size()));
        return id;
    }
    // Builds the string from pointer and size, so zero bytes inside the data survive the
    // comparison. An id without a buffer gives a marker text instead of a null access.
    static std::string Bytes(int id)
    {
        const IBuffer* b = Buffer_Get(id);
        return b ? std::string(reinterpret_cast<const char*>(b->Data()), size_t(b->Size())) : "<none>";
    }
};

TEST_F(BufferFunctions, BadIdsReportAndGiveTheDefault)
{
    // Marks a case in which the result must stay undefined. It is a number that no case expects as
    // a real result, so it cannot be confused with the -1 and 0 that some routines give.
    constexpr double kUnset = -1234.5;
    // This test creates neither buffers nor vertex buffers, so the same number serves as the bad
    // id for both kinds.
    const ScriptValue none = R(57);  // names no buffer
    // An empty message means that the routine has to stay silent, which is checked as strictly as
    // a text. For the others a part of the message is enough.
    struct Case {
        const char* name;
        std::vector<ScriptValue> args;
        double result;  // kUnset: nothing set (undefined)
        const char* message;
    } cases[] = {
        {"buffer_write", {none, R(eBuffer_U8), R(1)}, -1, "Illegal Buffer Index"},
        {"buffer_read", {none, R(eBuffer_U8)}, 0, "Illegal Buffer Index"},
        {"buffer_poke", {none, R(0), R(eBuffer_U8), R(1)}, kUnset, "Illegal Buffer Index"},
        {"buffer_peek", {none, R(0), R(eBuffer_U8)}, kUnset, "Illegal Buffer Index"},
        {"buffer_seek", {none, R(0), R(0)}, -1, "Illegal Buffer Index"},
        {"buffer_tell", {none}, -1, "Illegal Buffer Index"},
        {"buffer_get_size", {none}, -1, "Illegal Buffer Index"},
        {"buffer_resize", {none, R(4)}, kUnset, "Illegal Buffer Index"},
        {"buffer_fill", {none, R(0), R(eBuffer_U8), R(1), R(4)}, kUnset, "Illegal Buffer Index"},
        {"buffer_copy", {none, R(0), R(1), R(0), R(0)}, 0, "Illegal Source Buffer Index"},
        {"buffer_save", {none, S("x.bin")}, 0, "Illegal Buffer Index"},
        {"buffer_save_ext", {none, S("x.bin"), R(0), R(1)}, kUnset, "Illegal Buffer Index"},
        {"buffer_load_ext", {none, S("x.bin"), R(0)}, kUnset, "Illegal Buffer Index"},
        {"buffer_load_partial", {none, S("x.bin"), R(0), R(1), R(0)}, kUnset, "Illegal Buffer Index"},
        {"buffer_md5", {none, R(0), R(1)}, kUnset, "Illegal Buffer Index"},
        {"buffer_sha1", {none, R(0), R(1)}, kUnset, "Illegal Buffer Index"},
        {"buffer_base64_encode", {none, R(0), R(1)}, kUnset, "Illegal Buffer Index"},
        {"buffer_base64_decode_ext", {none, S("AAAA"), R(0)}, kUnset, "Illegal Buffer Index"},
        {"buffer_get_address", {none}, kUnset, "buffer_get_address: Illegal Buffer Index"},
        {"buffer_get_surface", {none, R(0), R(0), R(0), R(0)}, kUnset,
         "Error in buffer_get_surface(): Illegal Buffer Index"},
        {"buffer_set_surface", {none, R(0), R(0), R(0), R(0)}, kUnset,
         "Error in buffer_set_surface(): Illegal Buffer Index"},
        {"buffer_save_async", {none, S("x.bin"), R(0), R(1)}, -1, "Illegal Buffer Index"},
        {"buffer_load_async", {none, S("x.bin"), R(0), R(1)}, -1, "Illegal Buffer Index"},
        {"buffer_load_async", {R(-3), S("x.bin"), R(0), R(1)}, -1, "Illegal Buffer Index"},
        {"buffer_create_from_vertex_buffer", {none, R(eBuffer_Fixed), R(1)}, -1,
         "buffer_create_from_vertex_buffer: Specified vertex buffer doesn't exist."},
        {"buffer_create_from_vertex_buffer_ext", {none, R(eBuffer_Fixed), R(1), R(0), R(1)}, -1,
         "buffer_create_from_vertex_buffer_ext: Specified vertex buffer doesn't exist."},
        {"buffer_copy_from_vertex_buffer", {none, R(0), R(1), R(0), R(0)}, kUnset,
         "buffer_copy_from_vertex_buffer: Illegal Vertex Buffer Index"},
        // Silent ones.
        {"buffer_delete", {none}, kUnset, ""},
        {"buffer_get_type", {none}, -1, ""},
        {"buffer_get_alignment", {none}, -1, ""},
    };
    // The arguments are moved out of the case, so the loop takes the cases by non-const reference
    // and can go over them once.
    for (Case& c : cases) {
        ScriptValue result = Call(c.name, std::move(c.args));
        // The exact comparison of doubles is fine here, because both sides come from the same
        // constant without arithmetic.
        if (c.result == kUnset) {
            EXPECT_EQ(result.Kind(), VALUE_UNDEFINED) << c.name;
        } else {
            EXPECT_EQ(result.Kind(), VALUE_REAL) << c.name;
            EXPECT_EQ(result.real, c.result) << c.name;
        }
        ScriptValue_SetUndefined(&result);
        // Taking the error also has to clear it: the silent cases come last, after many that
        // report, and they expect an empty text.
        const std::string error = TakeError();
        if (c.message[0]) EXPECT_THAT(error, HasSubstr(c.message)) << c.name;
        else EXPECT_EQ(error, "") << c.name;
    }
    // Matters for the asynchronous cases in the table. A refused id must end at the call, with no
    // event later and no request left in the list.
    EXPECT_TRUE(asyncevents::Events.empty());
    EXPECT_EQ(AsyncRequestHead, nullptr) << "no request was made";
}

TEST_F(BufferFunctions, CreateReadWriteAndTheirRefusals)
{
    // A size of 0 is refused even for a growing buffer, which could have grown later.
    EXPECT_EQ(Num("buffer_create", {R(0), R(eBuffer_Grow), R(1)}), -1);
    EXPECT_THAT(TakeError(), HasSubstr("buffer_create: Illegal size"));
    // One value above the accepted range and two below it. These are reported and give -1, whereas
    // the unknown buffer type that follows ends the game.
    for (const double alignment : {1025.0, 0.0, -4.0}) {
        EXPECT_EQ(Num("buffer_create", {R(8), R(eBuffer_Grow), R(alignment)}), -1) << alignment;
        EXPECT_THAT(TakeError(), HasSubstr("buffer_create: Illegal alignment size")) << alignment;
    }
    EXPECT_FATAL_ERROR(Run("buffer_create", {R(8), R(5), R(1)}), "Unknown buffer type");

    // Four bytes on a grid of 2 are just enough to show the padding. The u8 goes to byte 0, the
    // u16 skips byte 1 and takes bytes 2 and 3, and the position ends at 4.
    const double fixed = Num("buffer_create", {R(4), R(eBuffer_Fixed), R(2)});
    ASSERT_GE(fixed, 0);
    EXPECT_EQ(Num("buffer_write", {R(fixed), R(eBuffer_U8), R(7)}), 0);
    EXPECT_EQ(Num("buffer_write", {R(fixed), R(eBuffer_U16), R(0x1234)}), 0);
    EXPECT_EQ(Num("buffer_tell", {R(fixed)}), 4) << "the u16 went to the alignment grid";
    // The buffer is full and of fixed type, so it cannot grow. The -2 tells this apart from the -1
    // for an id that names no buffer.
    EXPECT_EQ(Num("buffer_write", {R(fixed), R(eBuffer_U8), R(1)}), -2);
    EXPECT_EQ(Num("buffer_seek", {R(fixed), R(eBuffer_SeekStart), R(0)}), 0);
    EXPECT_EQ(Num("buffer_read", {R(fixed), R(eBuffer_U8)}), 7);
    // Reading follows the same grid as writing. After the u8 the position is 1 and moves on to 2,
    // so the value comes back whole.
    EXPECT_EQ(Num("buffer_read", {R(fixed), R(eBuffer_U16)}), 0x1234);
    EXPECT_EQ(Num("buffer_read", {R(fixed), R(eBuffer_U8)}), 0);
    EXPECT_THAT(TakeError(), HasSubstr("Attempting to read from outside the buffer, returning 0"));
    EXPECT_EQ(Num("buffer_peek", {R(fixed), R(2), R(eBuffer_U16)}), 0x1234);
    // A u16 at offset 3 would need bytes 3 and 4, and the buffer ends at byte 3. The result is 0,
    // the same as for a stored 0.
    EXPECT_EQ(Num("buffer_peek", {R(fixed), R(3), R(eBuffer_U16)}), 0) << "past the end";
    // Offset 1 is off the grid of 2 and is still used as given: the 9 lands on byte 1, in the gap
    // that the aligned write left. The u16 0x1234 lies behind it with its low byte first.
    Run("buffer_poke", {R(fixed), R(1), R(eBuffer_U8), R(9)});
    EXPECT_EQ(Bytes(int(fixed)), std::string("\x07\x09\x34\x12", 4));
    EXPECT_EQ(Num("buffer_get_size", {R(fixed)}), 4);
    EXPECT_EQ(Num("buffer_get_type", {R(fixed)}), eBuffer_Fixed);
    EXPECT_EQ(Num("buffer_get_alignment", {R(fixed)}), 2);
    EXPECT_EQ(Num("buffer_sizeof", {R(eBuffer_F64)}), 8);

    // Strings and other plain values name buffers; arrays do not.
    const std::string id = std::to_string(int(fixed));
    // The id is passed as text and read as a number. The answer has the bool kind, not the real
    // kind that most of these routines give, so Num is not used here.
    ScriptValue exists = Call("buffer_exists", {S(id.c_str())});
    EXPECT_EQ(exists.Kind(), VALUE_BOOL);
    EXPECT_EQ(exists.real, 1);
    // The array holds a valid id, yet it names no buffer, and the type query treats it the same
    // way. Neither call leaves an error text.
    EXPECT_EQ(Call("buffer_exists", {A({fixed})}).real, 0);
    EXPECT_EQ(Call("buffer_exists", {R(57)}).real, 0);
    EXPECT_EQ(Num("buffer_get_type", {A({fixed})}), -1);
    EXPECT_EQ(TakeError(), "");

    Run("buffer_resize", {R(fixed), R(6)});
    // The fill starts at the first new byte, and -1 lets it run to the end of the 6 bytes. On the
    // grid of 2 the u8 goes to byte 4 and byte 5 becomes its padding, so the value is not repeated
    // there.
    Run("buffer_fill", {R(fixed), R(4), R(eBuffer_U8), R(0xAB), R(-1)});
    EXPECT_EQ(Bytes(int(fixed)), std::string("\x07\x09\x34\x12\xAB\x00", 6)) << "zeros pad up to the grid";

    // Set by hand to stand for an operation that still holds the buffer. The refused delete leaves
    // the buffer in place, and the next lines rely on that when they clear the mark.
    Buffer_Get(int(fixed))->inUse = 1;
    Run("buffer_delete", {R(fixed)});
    EXPECT_THAT(TakeError(), HasSubstr("Cannot delete buffer, it's in use"));
    Buffer_Get(int(fixed))->inUse = 0;
    Run("buffer_delete", {R(fixed)});
    EXPECT_EQ(Buffer_Get(int(fixed)), nullptr);
}

TEST_F(BufferFunctions, CopiesDigestsTextAndFiles)
{
    const int source = Holding("abc");
    const int grow = Buffer_Create(1, eBuffer_Grow, 1);
    // Takes 2 bytes from offset 1, which are "bc", and puts them at offset 3 of a buffer of 1
    // byte. It grows to 3 + 2 = 5 bytes, and the gap before the copy reads as zeros.
    Run("buffer_copy", {R(source), R(1), R(2), R(grow), R(3)});
    EXPECT_EQ(Bytes(grow), std::string("\0\0\0bc", 5));
    // Refused for the same id on both sides, even though this range would be copied onto itself.
    Run("buffer_copy", {R(source), R(0), R(1), R(source), R(0)});
    EXPECT_THAT(TakeError(), HasSubstr("Source and Destination buffers can't be the same"));

    // Both digests are the well known ones for the text abc, so they check the algorithm as well
    // as the range. The size is 3 in one call and -1, meaning up to the end, in the next.
    EXPECT_EQ(Str("buffer_md5", {R(source), R(0), R(3)}), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Str("buffer_sha1", {R(source), R(0), R(-1)}), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Str("buffer_base64_encode", {R(source), R(0), R(-1)}), "YWJj");
    const double decoded = Num("buffer_base64_decode", {S("YWJj")});
    // Compares the first three bytes and leaves the size of the new buffer open.
    EXPECT_EQ(Bytes(int(decoded)).substr(0, 3), "abc");
    // Decodes into a buffer that already has content. The text stands for the two bytes "xy", and
    // they replace the first two zeros that the copy left.
    Run("buffer_base64_decode_ext", {R(grow), S("eHk="), R(0)});
    EXPECT_EQ(Bytes(grow).substr(0, 2), "xy");

    ScriptValue address = Call("buffer_get_address", {R(source)});
    EXPECT_EQ(address.Kind(), VALUE_PTR);
    // The address is that of the buffer's own bytes and not of a copy, so writing through it would
    // change the buffer.
    EXPECT_EQ(address.ptr, Buffer_Get(source)->Data());

    // A bad id gives 0 from this routine as well, so the result alone does not prove a save, and
    // the file is read back.
    EXPECT_EQ(Num("buffer_save", {R(source), S("files/abc.bin")}), 0);
    EXPECT_EQ(Saved("files/abc.bin"), "abc");
    // Asks for 10 bytes from offset 1 of a buffer of 3, so 2 bytes are left to write.
    Run("buffer_save_ext", {R(source), S("files/bc.bin"), R(1), R(10)});
    EXPECT_EQ(Saved("files/bc.bin"), "bc") << "cut at the end of the buffer";
    const double loaded = Num("buffer_load", {S("files/abc.bin")});
    EXPECT_EQ(Bytes(int(loaded)), "abc");
    EXPECT_EQ(Num("buffer_get_type", {R(loaded)}), eBuffer_Grow);
    // Goes into the game folder and not the save area, and is then loaded by its bare name. Offset
    // 1 and length 2 of "12345" give "23".
    root.Write("game/bundled.bin", "12345");
    Run("buffer_load_partial", {R(grow), S("bundled.bin"), R(1), R(2), R(0)});
    EXPECT_EQ(Bytes(grow).substr(0, 2), "23");

    // Counts live buffers rather than comparing capacities, because a failed load may have
    // enlarged the table. The second count therefore asks for the capacity again.
    const int before = Buffer_Capacity();
    int used = 0;
    for (int id = 0; id < before; ++id) used += Buffer_Get(id) != nullptr;
    EXPECT_EQ(Num("buffer_load", {S("missing.bin")}), -1);
    EXPECT_THAT(TakeError(), HasSubstr("Cannot load buffer file"));
    int after = 0;
    for (int id = 0; id < Buffer_Capacity(); ++id) after += Buffer_Get(id) != nullptr;
    EXPECT_EQ(after, used) << "no buffer is left behind";
}

// A vertex buffer of n vertices of one float each (0, 1, 2, ...) in a format
// of that one element.
int FloatVertices(int n, int* formatId)
{
    // The elements have to be added between begin and end, and the end gives the id that the
    // caller needs for its format checks.
    VertexFormat_Begin();
    VertexFormat_Add(VERTEX_TYPE_FLOAT1, VERTEX_USE_POSITION);
    *formatId = VertexFormat_End();
    const int vb = VertexBuffer_Create(64);
    VertexBuffer* buffer = VertexBuffer_Get(vb);
    // Writes straight into the storage without a bounds check, so 4 * n bytes must fit in it. The
    // caller's 4 vertices take 16.
    for (int i = 0; i < n; ++i) {
        const float value = float(i);
        std::memcpy(buffer->data + 4 * i, &value, 4);
    }
    // The bytes were written behind the vertex buffer's back, so its byte count, vertex count and
    // format have to be set afterwards. The built-ins work from these numbers.
    VertexBuffer_SetContents(buffer, uint32_t(4 * n), n, VertexFormat_Get(*formatId));
    return vb;
}

TEST_F(BufferFunctions, BuffersFromVertexBuffers)
{
    int format = -1;
    const int vb = FloatVertices(4, &format);
    const double all = Num("buffer_create_from_vertex_buffer", {R(vb), R(eBuffer_Grow), R(1)});
    ASSERT_GE(all, 0);
    // Four vertices of one 4-byte float make 16 bytes, and the float at offset 12 is vertex 3 with
    // the value 3.
    EXPECT_EQ(Num("buffer_get_size", {R(all)}), 16);
    EXPECT_EQ(Num("buffer_peek", {R(all), R(12), R(eBuffer_F32)}), 3);
    // Starts at vertex 2 and asks for 9. Two of the 4 vertices are left, which gives 8 bytes
    // beginning with the value 2.
    const double some = Num("buffer_create_from_vertex_buffer_ext", {R(vb), R(eBuffer_Fixed), R(1), R(2), R(9)});
    EXPECT_EQ(Num("buffer_get_size", {R(some)}), 8) << "the count is cut to the vertices after the first";
    EXPECT_EQ(Num("buffer_peek", {R(some), R(0), R(eBuffer_F32)}), 2);
    const int destination = Buffer_Create(2, eBuffer_Grow, 1);
    // Copies vertices 1 and 2 to offset 4 of a buffer of 2 bytes. It grows to 4 + 8 = 12, and
    // vertex 2 ends up at offset 8.
    Run("buffer_copy_from_vertex_buffer", {R(vb), R(1), R(2), R(destination), R(4)});
    EXPECT_EQ(Num("buffer_get_size", {R(destination)}), 12);
    EXPECT_EQ(Num("buffer_peek", {R(destination), R(8), R(eBuffer_F32)}), 2);

    // With 4 vertices the valid starts are 0 to 3, so 4 is the first one too high and -1 the first
    // one too low. The destination 99 names no buffer.
    struct Case {
        const char* name;
        std::vector<double> args;
        const char* message;
    } cases[] = {
        {"buffer_create_from_vertex_buffer", {double(vb), 0, 0}, "buffer_create_from_vertex_buffer: Illegal alignment size"},
        {"buffer_create_from_vertex_buffer_ext", {double(vb), 0, 1, 0, 0}, "Specified number of verts invalid."},
        {"buffer_create_from_vertex_buffer_ext", {double(vb), 0, 1, 4, 1}, "Specified start vertex out of range."},
        {"buffer_copy_from_vertex_buffer", {double(vb), -1, 1, double(destination), 0}, "Specified start vertex out of range."},
        {"buffer_copy_from_vertex_buffer", {double(vb), 0, 1, 99, 0}, "Illegal Destination Buffer Index"},
    };
    for (const Case& c : cases) {
        std::vector<ScriptValue> args;
        for (double d : c.args) args.push_back(R(d));
        // The result is dropped, because the creating routines and the copying one differ in what
        // they give on failure. The message is the common check.
        Run(c.name, std::move(args));
        EXPECT_THAT(TakeError(), HasSubstr(c.message)) << c.name;
    }

    // A format that does not exist is never used.
    VertexBuffer_Get(vb)->format = format + 1000;
    EXPECT_EQ(Num("buffer_create_from_vertex_buffer", {R(vb), R(eBuffer_Grow), R(1)}), -1);
    EXPECT_THAT(TakeError(), HasSubstr("buffer_create_from_vertex_buffer: vertex format is invalid."));
    EXPECT_EQ(Num("buffer_create_from_vertex_buffer_ext", {R(vb), R(eBuffer_Grow), R(1), R(0), R(1)}), -1);
    EXPECT_THAT(TakeError(), HasSubstr("buffer_create_from_vertex_buffer_ext: vertex format is invalid."));

    // The format is still the bad one from above, yet the report is about the empty buffer. The
    // vertex count is therefore looked at before the format.
    VertexBuffer_Get(vb)->vertexCount = 0;
    EXPECT_EQ(Num("buffer_create_from_vertex_buffer", {R(vb), R(eBuffer_Grow), R(1)}), -1);
    EXPECT_THAT(TakeError(), HasSubstr("Can't create buffer from empty vertex buffer."));
    // The fixture's TearDown goes through the buffers and does not touch vertex buffers, so the
    // test deletes its own.
    VertexBuffer_Delete(vb);
}

TEST_F(BufferFunctions, AsyncSaveOutsideAGroupUsesTheDefaultFolder)
{
    const int source = Holding("0123456789");
    // Offset 2 and size 3 select "234". Outside a group the call itself gives the request id, and
    // the file goes to the folder "default".
    const double id = Num("buffer_save_async", {R(source), S("one.bin"), R(2), R(3)});
    ASSERT_GE(id, 0);
    // The bytes were taken at the call.
    Buffer_Get(source)->Data()[2] = 'X';
    // Runs until event 72 arrives for this id. Had the request read the buffer late, the file
    // would hold "X34", because byte 2 was overwritten in between.
    const auto fields = asyncevents::RunUntilEvent(72, int(id));
    EXPECT_EQ(fields.at("status"), "1");
    EXPECT_EQ(fields.at("error"), "0");
    EXPECT_EQ(Saved("default/one.bin"), "234");

    // A range past the end takes only the buffer's own bytes.
    const double past = Num("buffer_save_async", {R(source), S("tail.bin"), R(8), R(1000)});
    EXPECT_EQ(asyncevents::RunUntilEvent(72, int(past)).at("status"), "1");
    // From offset 8 of 10 bytes there are 2 left, whatever size was asked for.
    EXPECT_EQ(Saved("default/tail.bin"), "89");
}

TEST_F(BufferFunctions, GroupsSaveAndLoadInTheirFolder)
{
    const int a = Holding("aaaa"), b = Holding("bb");
    Run("buffer_async_group_begin", {S("slot1")});
    // Inside a group -1 does not mean failure: the file is just added, and the id comes from the
    // end of the group. A caller cannot tell this -1 from the one for a bad buffer id.
    EXPECT_EQ(Num("buffer_save_async", {R(a), S("a.bin"), R(0), R(-1)}), -1);
    EXPECT_EQ(Num("buffer_save_async", {R(b), S("b.bin"), R(0), R(2)}), -1);
    const double saveId = Num("buffer_async_group_end");
    ASSERT_GE(saveId, 0);
    // Both files belong to one request, so a single event reports on the pair, and the files are
    // checked after it.
    EXPECT_EQ(asyncevents::RunUntilEvent(72, int(saveId)).at("status"), "1");
    EXPECT_EQ(Saved("slot1/a.bin"), "aaaa");
    EXPECT_EQ(Saved("slot1/b.bin"), "bb");

    // Loads grow their target to fit; a missing file fails the request but not the others.
    const int into = Buffer_Create(1, eBuffer_Fixed, 1);
    const int other = Buffer_Create(1, eBuffer_Grow, 1);
    Run("buffer_async_group_begin", {S("slot1")});
    // The target has 1 byte and the fixed type, and still it is enlarged: offset 2 plus the 4
    // bytes of the file make 6, with zeros before the data.
    Run("buffer_load_async", {R(into), S("a.bin"), R(2), R(-1)});
    // The file holds "bb", and the size of 1 limits the load to its first byte.
    Run("buffer_load_async", {R(other), S("b.bin"), R(0), R(1)});
    const double loadId = Num("buffer_async_group_end");
    EXPECT_EQ(asyncevents::RunUntilEvent(72, int(loadId)).at("status"), "1");
    EXPECT_EQ(Bytes(into), std::string("\0\0aaaa", 6));
    EXPECT_EQ(Bytes(other), "b");

    // Made outside a group, so it is a request of its own. The call still gives an id, and the
    // failure shows up later as status 0 in the event.
    const double missing = Num("buffer_load_async", {R(other), S("none.bin"), R(0), R(-1)});
    EXPECT_EQ(asyncevents::RunUntilEvent(72, int(missing)).at("status"), "0");
}

TEST_F(BufferFunctions, GroupMisuseEndsTheGame)
{
    const int a = Holding("a");
    // Needs a state with no open group, which is why it comes first.
    EXPECT_FATAL_ERROR(Run("buffer_async_group_end", {}), "no matching buffer_group_begin");
    // The name becomes a folder, so spaces and slashes are refused. A refused begin opens nothing,
    // since the begin with "g" below goes through.
    EXPECT_FATAL_ERROR(Run("buffer_async_group_begin", {S("two words")}), "should not contain whitespace or slash");
    EXPECT_FATAL_ERROR(Run("buffer_async_group_begin", {S("a/b")}), "should not contain whitespace or slash");
    Run("buffer_async_group_begin", {S("g")});
    // The refused second begin leaves "g" open, so the following end complains about an empty
    // group and not about a missing begin. That failed end closes the group all the same, as the
    // next begin succeeds.
    EXPECT_FATAL_ERROR(Run("buffer_async_group_begin", {S("h")}), "only one buffer group at a time");
    EXPECT_FATAL_ERROR(Run("buffer_async_group_end", {}), "no content in group to save");

    Run("buffer_async_group_begin", {S("g")});
    Run("buffer_save_async", {R(a), S("a.bin"), R(0), R(1)});
    // The first entry decides whether a group saves or loads. A refused load is not added and does
    // not spoil the group, so the end still gives a request id for the save.
    EXPECT_FATAL_ERROR(Run("buffer_load_async", {R(a), S("a.bin"), R(0), R(1)}), "mixing async save and loads");
    EXPECT_GE(Num("buffer_async_group_end"), 0) << "the save goes ahead";
    Run("buffer_async_group_begin", {S("g")});
    Run("buffer_load_async", {R(a), S("a.bin"), R(0), R(1)});
    // The reverse mix. The group stays open after this, and the fixture's TearDown has to drop it.
    EXPECT_FATAL_ERROR(Run("buffer_save_async", {R(a), S("a.bin"), R(0), R(1)}), "mixing async save and loads");
}

TEST_F(BufferFunctions, LoadGroupsMixingBundleAndSaveAreaEndTheGame)
{
    const int into = Buffer_Create(1, eBuffer_Grow, 1);
    std::filesystem::create_directories(root / "game/mix");
    std::filesystem::create_directories(root / "save/mix");
    // Each file exists in one of the two places, so its name settles whether it counts as a bundle
    // or a save area load.
    root.Write("game/mix/bundled.bin", "b");
    root.Write("save/mix/saved.bin", "s");
    // Runs the pair in both orders, so the check cannot depend on which kind comes first. The
    // second begin also shows that the failed end closed the group.
    for (bool bundleFirst : {true, false}) {
        Run("buffer_async_group_begin", {S("mix")});
        for (const char* name : bundleFirst ? std::vector<const char*>{"bundled.bin", "saved.bin"}
                                            : std::vector<const char*>{"saved.bin", "bundled.bin"})
            Run("buffer_load_async", {R(into), S(name), R(0), R(-1)});
        EXPECT_FATAL_ERROR(Run("buffer_async_group_end", {}),
                           "Do not mix buffer loads from bundle and savedata in one group.");
    }
    // The end of the group counts its files before it decides: one bundle file among 2 is neither
    // none nor all of them, so the group is mixed.
    EXPECT_THAT(log.text, HasSubstr("LOAD: numFiles 2, numBundleFiles 1\n"));
    EXPECT_EQ(AsyncRequestHead, nullptr) << "no request was made";
}

TEST_F(BufferFunctions, GroupOptions)
{
    EXPECT_EQ(Num("buffer_async_group_option", {S("subtitle"), S("Saving")}), 1);
    EXPECT_EQ(Num("buffer_async_group_option", {S("showdialog"), R(1)}), 1);
    // A 0 does not mean that the option is unknown: "temprloc" below gives 0 too and has its
    // effect. An unknown name is told by the log line.
    EXPECT_EQ(Num("buffer_async_group_option", {S("saveslotsize"), R(10)}), 0);
    EXPECT_EQ(Num("buffer_async_group_option", {S("nonsense"), R(1)}), 0);
    EXPECT_THAT(log.text, HasSubstr("unknown option nonsense passed to F_BUFFER_Async_Group_Option\n"));

    // "temprloc" admits writes below a folder outside the save area.
    TempFolder elsewhere;
    const std::string target = elsewhere / "out.bin";
    const int a = Holding("z");
    // The target lies outside the save area, so the save gives -1 and creates no file. The same
    // call has to succeed once the folder has been admitted.
    EXPECT_EQ(Num("buffer_save", {R(a), S(target.c_str())}), -1) << "refused";
    EXPECT_EQ(elsewhere.Read("out.bin"), "<missing>");
    EXPECT_EQ(Num("buffer_async_group_option", {S("temprloc"), S(elsewhere.Path().c_str())}), 0);
    Run("buffer_save", {R(a), S(target.c_str())});
    EXPECT_EQ(elsewhere.Read("out.bin"), "z");
    // The admitted folder sits in a global list, and without this a later test could write outside
    // its save area unnoticed.
    FileWhitelist_Free(&FileWhitelist_Write);
}
}  // namespace

}  // namespace QS_FILE_ID
