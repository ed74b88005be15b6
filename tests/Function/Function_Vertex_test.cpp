// The vertex format and vertex buffer built-ins through the built-in table,
// as compiled code calls them: what they store, what they draw on the
// software device, and what they refuse.
#include "Function/Function_Vertex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Base/ErrorLast.h"
#include "Base/ErrorReport.h"
#include "Buffer/Buffer_Main.h"
#include "Buffer/Buffer_Manager.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "Graphics/Graphics_Display.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics/VertexBuffer.h"
#include "Graphics/VertexBuilderM.h"
#include "Graphics/VertexFormat.h"
#include "Options/Options_Runner.h"
#include "support/EngineReset.h"
#include "support/GpuTestFrame.h"

namespace QS_FILE_ID {

namespace {

// The drawing tests choose vertices and probe pixels by this side length: the edge from (32,0) to
// (0,32) splits the frame, so a pixel with x + y well below 32 lies in the top-left triangle and
// (28,28) lies outside it.
constexpr int kSize = 32;
// The built-ins take a colour with red in the lowest byte, so a test that passes 0x0000FF to
// vertex_colour expects kRed from the frame, and 0x00FF00 gives kGreen.
const uint32_t kBlack = Rgba(0, 0, 0, 255), kRed = Rgba(255, 0, 0, 255), kGreen = Rgba(0, 255, 0, 255);

// Gives each test a fresh frame, a newly filled built-in table and an empty error record. Tests
// reach the built-ins through Call, by name, and then inspect the stored bytes with Data, the
// pixels with frame.Pixel, or the error text with Reported. Buffers and formats are not released
// by the fixture, so a test deletes the buffers it makes.
class VertexFunctions : public ::testing::Test {
protected:
    GpuTestFrame frame{kSize, kSize};

    void SetUp() override
    {
        // A failure here leaves SetUp and skips the test body, but TearDown still runs.
        ASSERT_TRUE(frame.ok);
        // The table is emptied first, so that it holds just what the two Init calls below
        // register. Call finds its functions there by name.
        CodeFunction_FreeAll();
        InitVertexFormatFunctions();
        InitVertexFunctions();
        ShowErrorDialogs = false;
        ChildGame = true;  // a fatal report returns so that the test goes on
        ForgetErrors();
        GR_D3D_SetView(0, 0, kSize, kSize, 0);
        // Black is the known background: a probe that still reads kBlack shows that nothing was
        // drawn at that pixel.
        GR_D3D_Clear(kBlack, 1.0f, 0, CLEAR_COLOUR);
    }
    void TearDown() override
    {
        // Draws whatever a test left in the open batch while the frame still exists. The frame is
        // a member of the fixture, so it is destroyed only after TearDown returns.
        GR_VertexBuilder_Flush();
        CodeFunction_FreeAll();
        ForgetErrors();
        ChildGame = false;
        ShowErrorDialogs = true;
    }
    // Returns the pending error text, or an empty string when there is none, and clears it. The
    // text is copied into a string before ForgetErrors runs, and clearing it means that the next
    // check sees only what was reported after this one.
    static std::string TakeError()
    {
        std::string text = ErrorLast_Get() ? ErrorLast_Get() : "";
        ForgetErrors();
        return text;
    }
    // Matches a part of the message, so a test may give just its beginning. The error is used up
    // even when the text does not match, so one error can satisfy one check at most; asking twice
    // needs two errors.
    static bool Reported(const char* text) { return TakeError().find(text) != std::string::npos; }
    // Calls a built-in as compiled code does: the name is turned into a table index, the numbers
    // become real values, and the function receives an array of pointers to them with a count. A
    // real result comes back as it is and any other kind, such as undefined, as -9999.
    static double Call(const char* name, std::vector<double> numbers)
    {
        int32_t index = -1;
        EXPECT_TRUE(CodeFunction_Find(name, &index)) << name;
        std::vector<ScriptValue> args;
        for (double d : numbers) args.push_back(ScriptValue_Real(d));
        // The pointers are collected only after args is complete, because push_back may move the
        // elements and would leave earlier pointers dangling.
        std::vector<ScriptValue*> pointers;
        for (ScriptValue& a : args) pointers.push_back(&a);
        // Starts at a number that no test expects, so that a leftover value cannot pass for a real
        // result.
        ScriptValue result = ScriptValue_Real(-1234.5);
        CallBuiltinFunction(nullptr, nullptr, &result, static_cast<int>(args.size()), index, pointers.data());
        return result.Kind() == VALUE_REAL ? result.real : -9999;  // -9999: not a number
    }
    // A format of the named adds, closed.
    static int Format(std::vector<const char*> adds)
    {
        // The format being built is shared state behind the built-ins, not a handle: the adds go
        // to whichever format is open. No other format may be open when this is called.
        Call("vertex_format_begin", {});
        for (const char* add : adds) Call(add, {});
        return static_cast<int>(Call("vertex_format_end", {}));
    }
    static int PositionColourFormat()
    {
        return Format({"vertex_format_add_position", "vertex_format_add_colour"});
    }
    // A triangle of {position, colour} vertices covering the top-left half of the frame.
    static int Triangle(int format, uint32_t colour)
    {
        // The buffer is begun, filled and ended here, so it is ready for vertex_submit or
        // vertex_freeze. The caller owns the id and has to delete it.
        const int vb = static_cast<int>(Call("vertex_create_buffer", {}));
        Call("vertex_begin", {double(vb), double(format)});
        const float points[3][2] = {{0, 0}, {kSize, 0}, {0, kSize}};
        for (const auto& p : points) {
            Call("vertex_position", {double(vb), p[0], p[1]});
            Call("vertex_colour", {double(vb), double(colour), 1});
        }
        Call("vertex_end", {double(vb)});
        return vb;
    }
    // Counts the device draw calls that the work causes. The first flush keeps vertices batched
    // earlier out of the count, and the second forces out those the work left in the batch, which
    // would otherwise be missed. A submit that only fills the batch therefore still counts as 1.
    template <typename Work>
    static int DrawCalls(Work work)
    {
        GR_VertexBuilder_Flush();
        const int before = GR_D3D_DrawCallCount;
        work();
        GR_VertexBuilder_Flush();
        return GR_D3D_DrawCallCount - before;
    }
    // The id has to name a live buffer, since the result of VertexBuffer_Get is used unchecked.
    // The pointer is null once the buffer is frozen.
    static const uint8_t* Data(int vb) { return VertexBuffer_Get(vb)->data; }
};

// Walks one format through its whole life: adds and an end without a begin, a second begin while
// one is open, bad types and usages, the limit of 32 elements, and deletion.
TEST_F(VertexFunctions, FormatBuiltinsReportMisuse)
{
    Call("vertex_format_add_normal", {});
    EXPECT_TRUE(Reported("vertex_format_add_normal(): haven't started a new format."));
    EXPECT_EQ(Call("vertex_format_end", {}), -9999) << "no result (undefined) without a format";
    EXPECT_TRUE(Reported("vertex_format_end(): Can't end format, you haven't started one yet."));
    EXPECT_EQ(Call("vertex_format_begin", {}), -1);
    // This element marks the first format. If the refused begin below started over, its 12 bytes
    // would be missing from the size checked at the end.
    Call("vertex_format_add_position_3d", {});
    Call("vertex_format_begin", {});
    EXPECT_TRUE(Reported("vertex_format_begin(): Can't start a new format, still creating another one."));
    // Types 1 to 6 are accepted in these tests, so 7 is the first value past the range; the usage
    // is valid, which leaves the type as the only reason to refuse.
    Call("vertex_format_add_custom", {7, 1});
    EXPECT_TRUE(Reported("vertex_format_add_custom(): illegal types"));
    // Now the type is valid and the usage is one too high: 14 is accepted two calls further on.
    Call("vertex_format_add_custom", {1, 15});
    EXPECT_TRUE(Reported("vertex_format_add_custom(): illegal usage"));
    Call("vertex_format_add_custom", {6, 14});
    // The loop starts at 2 because the 3D position and the custom element are already in. It adds
    // 30 more and reaches exactly 32, all without an error; the refused custom adds took no place.
    for (int i = 2; i < 32; ++i) Call("vertex_format_add_texcoord", {});
    EXPECT_EQ(TakeError(), "");
    // The American spelling is the same function, so its error carries the British name.
    Call("vertex_format_add_color", {});
    EXPECT_TRUE(Reported("vertex_format_add_colour(): Too many elements"));
    // Type and usage are both valid here, so only the element count can be the cause.
    Call("vertex_format_add_custom", {1, 1});
    EXPECT_TRUE(Reported("vertex_format_add_custom(): Too many elements"));
    const int id = static_cast<int>(Call("vertex_format_end", {}));
    const VertexFormat* f = VertexFormat_Get(id);
    ASSERT_NE(f, nullptr) << "the first format survived the second begin";
    EXPECT_EQ(f->elements.size(), 32u);
    // 12 bytes of 3D position, 4 of the custom type 6 element and 30 texture coordinates of 8
    // bytes each: 256 in all.
    EXPECT_EQ(f->size, 12 + 4 + 30 * 8);
    Call("vertex_format_delete", {double(id)});
    EXPECT_EQ(VertexFormat_Get(id), nullptr);
    Call("vertex_format_delete", {double(id)});
    EXPECT_EQ(TakeError(), "") << "an unknown id is ignored";
}

// Checks where the safe writers put data when calls come out of format order, first with the named
// writers and then with those that go by type. The same buffer serves both halves, because
// vertex_begin restarts it with another format.
TEST_F(VertexFunctions, SafeWritersPutEveryElementInItsPlace)
{
    // Every writer, in an order unlike the format's: the safe set finds each place.
    const int format =
        Format({"vertex_format_add_position_3d", "vertex_format_add_normal", "vertex_format_add_colour",
                "vertex_format_add_textcoord", "vertex_format_add_position"});
    Call("vertex_format_begin", {});
    // Types 1 to 4 are that many floats, 5 is a colour and 6 is four bytes. In the order added the
    // elements start at 0, 4, 12, 24, 40 (bytes) and 44 (colour), which makes a 48-byte vertex.
    Call("vertex_format_add_custom", {1, 5});
    Call("vertex_format_add_custom", {2, 8});
    Call("vertex_format_add_custom", {3, 9});
    Call("vertex_format_add_custom", {4, 12});
    Call("vertex_format_add_custom", {6, 6});
    Call("vertex_format_add_custom", {5, 2});
    const int floats = static_cast<int>(Call("vertex_format_end", {}));

    const int vb = static_cast<int>(Call("vertex_create_buffer_ext", {10}));
    // Ten bytes were asked for, but the buffer is given at least 256.
    EXPECT_EQ(Call("vertex_get_buffer_size", {double(vb)}), 256);
    EXPECT_EQ(Call("vertex_get_number", {double(vb)}), 0);
    EXPECT_EQ(Call("vertex_begin", {double(vb), double(format)}), 0);
    EXPECT_EQ(Call("vertex_texcoord", {double(vb), 0.25, 0.75}), 0);
    // Texture coordinate and 2D position are both two floats, so the type cannot tell them apart;
    // the usage does. This pair goes to the last 8 bytes of the vertex, although it is the second
    // call.
    Call("vertex_position", {double(vb), 7, 8});
    Call("vertex_colour", {double(vb), 0x123456, 0.5});
    Call("vertex_normal", {double(vb), 0, 0, -1});
    Call("vertex_position_3d", {double(vb), 1, 2, 3});
    // The count rises when the fifth and last element of the vertex is filled, not with each call.
    EXPECT_EQ(Call("vertex_get_number", {double(vb)}), 1);
    // The second vertex, in format order, with the other colour writer.
    Call("vertex_position_3d", {double(vb), 4, 5, 6});
    Call("vertex_normal", {double(vb), 1, 0, 0});
    // Here alpha is part of the number and the value is stored unchanged, whereas vertex_colour
    // takes alpha as a separate argument from 0 to 1.
    Call("vertex_argb", {double(vb), double(0xFF00FF00u)});
    Call("vertex_texcoord", {double(vb), 1, 1});
    Call("vertex_position", {double(vb), 9, 9});
    Call("vertex_end", {double(vb)});
    EXPECT_EQ(TakeError(), "");
    EXPECT_EQ(Call("vertex_get_number", {double(vb)}), 2);
    // Mirrors the format field by field: 3D position at 0, normal at 12, colour at 24, texture
    // coordinates at 28 and 2D position at 36.
    struct Vertex {
        float x, y, z, nx, ny, nz;
        uint32_t colour;
        float u, v, x2, y2;
    };
    // Six floats, a colour and four more floats make 44 bytes. Any padding would shift the second
    // vertex in the copy below.
    static_assert(sizeof(Vertex) == 44);
    Vertex v[2];
    std::memcpy(v, Data(vb), sizeof v);
    EXPECT_EQ(v[0].z, 3);
    EXPECT_EQ(v[0].nz, -1);
    // 0.5 * 255 is 127.5, which becomes 127, or 0x7F, in the top byte.
    EXPECT_EQ(v[0].colour, 0x7F123456u) << "alpha 0.5 truncates to 127";
    EXPECT_EQ(v[0].v, 0.75f);
    EXPECT_EQ(v[0].y2, 8);
    EXPECT_EQ(v[1].x, 4);
    EXPECT_EQ(v[1].colour, 0xFF00FF00u);
    EXPECT_EQ(v[1].x2, 9);

    // Elements by type alone, any usage; colour alpha clamps at both ends.
    Call("vertex_begin", {double(vb), double(floats)});
    // Each argument keeps only its low byte: 0x101 is stored as 1, as checked at d[40].
    Call("vertex_ubyte4", {double(vb), 0x101, 2, 3, 255});
    Call("vertex_float4", {double(vb), 1, 2, 3, 4});
    Call("vertex_colour", {double(vb), 0xFFFFFFFF, 1.5});
    Call("vertex_float3", {double(vb), 5, 6, 7});
    Call("vertex_float1", {double(vb), 8});
    Call("vertex_float2", {double(vb), 9, 10});
    // The count is 1 and not 3: vertex_begin dropped the two earlier vertices and writing started
    // again at the front of the buffer.
    EXPECT_EQ(Call("vertex_get_number", {double(vb)}), 1);
    // Only one of the six elements of the second vertex is written, so vertex_end has to refuse.
    Call("vertex_color", {double(vb), 0x10, -1});
    Call("vertex_end", {double(vb)});
    EXPECT_TRUE(Reported("vertex_end: Must finish writing vertex before end."));
    const uint8_t* d = Data(vb);
    float f[10];
    std::memcpy(f, d, sizeof f);
    // Values in the order of the format, not of the calls: the single float 8 comes first although
    // it was written fifth.
    const float expected[10] = {8, 9, 10, 5, 6, 7, 1, 2, 3, 4};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(f[i], expected[i]) << i;
    EXPECT_EQ(d[40], 1);
    EXPECT_EQ(d[43], 255);
    uint32_t colour;
    std::memcpy(&colour, d + 44, 4);
    EXPECT_EQ(colour, 0xFFFFFFFFu);
    // The second vertex starts at byte 48 and its colour lies 44 bytes in. The colour was written
    // in place at once, even though its vertex is unfinished.
    std::memcpy(&colour, d + 48 + 44, 4);
    EXPECT_EQ(colour, 0x00000010u) << "negative alpha is 0";
    // The refused vertex_end changes nothing, so the missing elements could still be written and
    // the buffer ended.
    EXPECT_EQ(VertexBuffer_Get(vb)->buildingFormat, floats) << "still filling";
    Call("vertex_delete_buffer", {double(vb)});
    EXPECT_EQ(VertexBuffer_Get(vb), nullptr);
}

// Each refusal has to leave the vertex as it was, so that the same vertex can be finished normally
// afterwards.
TEST_F(VertexFunctions, WritersRefuseWhatTheVertexCannotTake)
{
    const int format = PositionColourFormat();
    const int vb = static_cast<int>(Call("vertex_create_buffer", {}));
    Call("vertex_position", {double(vb), 1, 2});
    EXPECT_TRUE(Reported("VERTEX BUILDER: Must use vertex_begin() before writing to buffer"));
    Call("vertex_begin", {double(vb), double(format)});
    Call("vertex_position", {double(vb), 1, 2});
    // The colour is still missing, so this call belongs to the same vertex, whose only position is
    // taken.
    Call("vertex_position", {double(vb), 3, 4});
    EXPECT_TRUE(Reported("VERTEX BUILDER: element already written, must write the whole vertex first\n\n"));
    // The format does have a two-float element, but with the usage of a position; a named writer
    // needs the usage to match as well.
    Call("vertex_texcoord", {double(vb), 0, 0});
    EXPECT_TRUE(Reported("VERTEX BUILDER: Vertex format does not contain selected type.\n\n"));
    // This writer goes by type alone, so it does find the position element, and the error is that
    // it is already written instead of that it is missing.
    Call("vertex_float2", {double(vb), 0, 0});
    EXPECT_TRUE(Reported("VERTEX BUILDER: element already written"));
    Call("vertex_position", {double(vb), 1});
    EXPECT_TRUE(Reported("VERTEX BUILDER: Illegal argument count"));
    float xy[2];
    std::memcpy(xy, Data(vb), 8);
    EXPECT_EQ(xy[0], 1) << "the refused writes wrote nothing";
    EXPECT_EQ(xy[1], 2);
    // Supplies the one missing element. That completes the vertex and lets vertex_end succeed.
    Call("vertex_colour", {double(vb), 0xFF, 1});
    Call("vertex_end", {double(vb)});
    EXPECT_EQ(TakeError(), "");

    // Frozen: no more writing, beginning, ending or freezing.
    Call("vertex_freeze", {double(vb)});
    EXPECT_EQ(TakeError(), "");
    // Freezing gives up the memory the writers fill, which is why all the calls below see an
    // illegal buffer.
    EXPECT_EQ(Data(vb), nullptr);
    Call("vertex_position", {double(vb), 1, 2});
    EXPECT_TRUE(Reported("VERTEX BUILDER: Illegal vertex buffer specified."));
    Call("vertex_begin", {double(vb), double(format)});
    EXPECT_TRUE(Reported("vertex_begin: Illegal vertex buffer specified."));
    Call("vertex_end", {double(vb)});
    EXPECT_TRUE(Reported("vertex_end: Illegal vertex buffer specified."));
    Call("vertex_freeze", {double(vb)});
    EXPECT_TRUE(Reported("vertex_freeze: Illegal vertex buffer specified."));
    // The vertex count outlives the data.
    EXPECT_EQ(Call("vertex_get_number", {double(vb)}), 1);
    Call("vertex_delete_buffer", {double(vb)});
}

// One row per bad call, with the result and the error expected from it. The result is part of the
// contract too: some built-ins answer 0 and others -1.
TEST_F(VertexFunctions, BadHandlesAreReportedWithTheirResults)
{
    struct Case {
        const char* name;
        std::vector<double> args;
        double result;
        const char* message;
    };
    const int format = PositionColourFormat();
    // This buffer is never successfully begun: both rows that call vertex_begin on it fail. The
    // submit row relies on that to find a buffer that has not been ended.
    const int vb = static_cast<int>(Call("vertex_create_buffer", {}));
    const Case cases[] = {
        {"vertex_create_buffer", {1}, -1, "vertex_create_buffer: Illegal argument count"},
        {"vertex_delete_buffer", {99}, -1, "vertex_delete_buffer: Invalid vertex buffer specified"},
        {"vertex_delete_buffer", {-1}, -1, "vertex_delete_buffer: Invalid vertex buffer specified"},
        {"vertex_begin", {99, double(format)}, 0, "vertex_begin: Illegal vertex buffer specified."},
        {"vertex_begin", {double(vb), 12345}, 0, "vertex_create_buffer: Illegal vertex format specified"},
        {"vertex_begin", {double(vb)}, 0, "vertex_begin: Illegal argument count"},
        {"vertex_end", {-3}, 0, "vertex_end: Illegal vertex buffer specified."},
        {"vertex_position", {99, 0, 0}, 0, "VERTEX BUILDER: Illegal vertex buffer specified."},
        {"vertex_submit", {99, 4, -1}, -1, "vertex_submit: Illegal vertex buffer specified."},
        {"vertex_submit", {double(vb), 4, -1}, -1, "vertex_submit: Must finish with vertex_end() before submitting."},
        {"vertex_freeze", {99}, -1, "vertex_freeze: Illegal vertex buffer specified."},
        {"vertex_get_number", {99}, 0, "vertex_get_number: specified vertex buffer doesn't exists"},
        {"vertex_get_buffer_size", {99}, -1, "Vertex Buffer index is out of range"},
        {"vertex_create_buffer_from_buffer", {99, double(format)}, -1,
         "vertex_create_buffer_from_buffer: specified buffer doesn't exists"},
        {"vertex_create_buffer_from_buffer_ext", {99, double(format), 0, 1}, -1,
         "vertex_create_buffer_from_buffer_ext: specified buffer doesn't exists"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Call(c.name, c.args), c.result) << c.name;
        // Reading the message also clears it, so a row cannot pass on an error left by the row
        // before.
        EXPECT_TRUE(Reported(c.message)) << c.name << ": " << c.message;
    }
    Call("vertex_delete_buffer", {double(vb)});
}

// Draws one triangle in three states: from the writers' memory through the batch, from a frozen
// device copy, and after that copy was lost.
TEST_F(VertexFunctions, BuffersDrawThroughTheBatchAndFrozen)
{
    const int format = PositionColourFormat();
    const int vb = Triangle(format, 0x0000FF);
    // Primitive 4 is a triangle list and -1 means no texture. The result is -1 on success too, so
    // it does not tell whether anything was drawn; the error text and the pixels do.
    EXPECT_EQ(DrawCalls([&] { EXPECT_EQ(Call("vertex_submit", {double(vb), 4, -1}), -1); }), 1);
    EXPECT_EQ(frame.Pixel(4, 4), kRed);
    EXPECT_EQ(frame.Pixel(28, 28), kBlack);
    Call("vertex_submit", {double(vb), 7, -1});
    EXPECT_TRUE(Reported("vertex_submit: Primitive type error."));

    // Frozen: drawn from the device copy; a fan is refused.
    GR_D3D_Clear(kBlack, 1.0f, 0, CLEAR_COLOUR);
    Call("vertex_freeze", {double(vb)});
    EXPECT_EQ(DrawCalls([&] { Call("vertex_submit", {double(vb), 4, -1}); }), 1);
    EXPECT_EQ(frame.Pixel(4, 4), kRed);
    // A fan is valid for a buffer in memory but is refused once frozen while the safe set is
    // active.
    Call("vertex_submit", {double(vb), 6, -1});
    EXPECT_TRUE(Reported("vertex_submit: Primitive type error."));

    // The device going away takes the copy; the next submit makes it again.
    GR_D3D_Clear(kBlack, 1.0f, 0, CLEAR_COLOUR);
    GR_VertexBuilder_Free();
    GR_VertexBuilder_Init();
    // Only the device buffer is gone. The hardware record itself stays, as this line reads through
    // it.
    EXPECT_EQ(VertexBuffer_Get(vb)->hardware->buffer, nullptr);
    GR_D3D_SetView(0, 0, kSize, kSize, 0);
    Call("vertex_submit", {double(vb), 4, -1});
    EXPECT_EQ(frame.Pixel(4, 4), kRed);

    // Deleting the format leaves the buffer unable to draw, not broken.
    Call("vertex_format_delete", {double(format)});
    const int other = Triangle(PositionColourFormat(), 0xFF);
    // The id is put in by hand because vertex_begin refuses a format it does not know. The case
    // depends on the new format getting an id other than the deleted one.
    VertexBuffer_Get(other)->format = format;
    Call("vertex_submit", {double(other), 4, -1});
    EXPECT_TRUE(Reported("vertex_submit: vertex format invalid"));
    Call("vertex_delete_buffer", {double(vb)});
    Call("vertex_delete_buffer", {double(other)});
}

// Refills one buffer under three formats and draws each without a game shader. The first two are
// layouts that the built-in programs can take; the third lacks what they need.
TEST_F(VertexFunctions, UserLayoutsDrawWithTheBuiltinPrograms)
{
    // Position, colour and texture coordinates sample the texture, whatever
    // order the format gives its elements.
    const uint32_t green[4] = {kGreen, kGreen, kGreen, kGreen};
    const int texture = GR_Texture_Create(2, 2, green, 16);
    ASSERT_GE(texture, 0);
    const int textured =
        Format({"vertex_format_add_colour", "vertex_format_add_texcoord", "vertex_format_add_position"});
    const int vb = static_cast<int>(Call("vertex_create_buffer", {}));
    Call("vertex_begin", {double(vb), double(textured)});
    // Corners in strip order: the first three make the upper-left triangle and the last three the
    // lower-right one.
    const float quad[4][2] = {{0, 0}, {kSize, 0}, {0, kSize}, {kSize, kSize}};
    for (const auto& p : quad) {
        Call("vertex_position", {double(vb), p[0], p[1]});
        // Dividing by the frame size turns the corner positions into texture coordinates from 0 to
        // 1.
        Call("vertex_texcoord", {double(vb), p[0] / kSize, p[1] / kSize});
        // White at full alpha leaves the texture's colour unchanged, so a green pixel can only
        // have come from the texture.
        Call("vertex_colour", {double(vb), 0xFFFFFF, 1});
    }
    Call("vertex_end", {double(vb)});
    Call("vertex_submit", {double(vb), 5, double(texture)});
    // 20 + 20 is over 32, so this pixel belongs to the second triangle of the strip and shows that
    // the whole quad was drawn.
    EXPECT_EQ(frame.Pixel(20, 20), kGreen);

    // The 3D layout: position, normal, colour, texture coordinates, unlit.
    GR_D3D_Clear(kBlack, 1.0f, 0, CLEAR_COLOUR);
    const int full = Format({"vertex_format_add_position_3d", "vertex_format_add_normal", "vertex_format_add_colour",
                             "vertex_format_add_texcoord"});
    // Restarts the buffer with a larger vertex: 12 + 12 + 4 + 8 = 36 bytes instead of 20.
    Call("vertex_begin", {double(vb), double(full)});
    for (const auto& p : quad) {
        Call("vertex_position_3d", {double(vb), p[0], p[1], 0});
        Call("vertex_normal", {double(vb), 0, 0, -1});
        Call("vertex_colour", {double(vb), 0x0000FF, 1});
        Call("vertex_texcoord", {double(vb), 0, 0});
    }
    Call("vertex_end", {double(vb)});
    Call("vertex_submit", {double(vb), 5, -1});
    EXPECT_EQ(frame.Pixel(20, 20), kRed);

    // A format without colour is refused while no game shader is set.
    const int bare = Format({"vertex_format_add_textcoord"});
    Call("vertex_begin", {double(vb), double(bare)});
    Call("vertex_texcoord", {double(vb), 0, 0});
    Call("vertex_end", {double(vb)});
    Call("vertex_submit", {double(vb), 4, -1});
    EXPECT_TRUE(Reported("vertex_submit: vertex format not supported by fixed function emulation (at a minimum you "
                         "need position and colour)"));
    Call("vertex_delete_buffer", {double(vb)});
    GR_Texture_Free(texture);
}

// Submits 20000 vertices, more than one batch takes. A triangle list can be cut between any two
// triangles, but in a strip each triangle shares two vertices with the one before, so a plain cut
// would lose triangles.
TEST_F(VertexFunctions, LargeListsAreCutIntoBatchesAndStripsAreNot)
{
    // 20-byte vertices.
    const int format = Format({"vertex_format_add_position", "vertex_format_add_colour", "vertex_format_add_texcoord"});
    // Exactly the space that all the vertices need, so any growth would show in the capacity
    // below.
    const int vb = static_cast<int>(Call("vertex_create_buffer_ext", {20000 * 20}));
    VertexBuffer* buffer = VertexBuffer_Get(vb);
    Call("vertex_begin", {double(vb), double(format)});
    for (int i = 0; i < 20000; ++i) {
        Call("vertex_position", {double(vb), 0, 0});
        Call("vertex_colour", {double(vb), 0, 0});
        Call("vertex_texcoord", {double(vb), 0, 0});
    }
    Call("vertex_end", {double(vb)});
    ASSERT_EQ(buffer->vertexCount, 20000);
    EXPECT_EQ(buffer->capacity, 400000u) << "filled without growing";
    std::vector<int> batches;
    const int before = GR_D3D_DrawCallCount;
    Call("vertex_submit", {double(vb), 4, -1});
    // The open batch has to be read before the flush empties it.
    batches.push_back(GR_VertexBuilder_GetOpenBatch().count);
    GR_VertexBuilder_Flush();
    EXPECT_EQ(GR_D3D_DrawCallCount - before, 2);
    // 20000 leaves 2 over when divided by 3, so 19998 vertices form whole triangles. The first
    // batch takes 16383, which is 3 * 5461, and 19998 - 16383 = 3615 stay in the open batch.
    EXPECT_EQ(batches[0], 3615) << "16383 first, the rest after but for the two left over";
    // The strip is too long for one batch, and nothing of it is drawn.
    EXPECT_EQ(DrawCalls([&] { Call("vertex_submit", {double(vb), 5, -1}); }), 0);
    Call("vertex_delete_buffer", {double(vb)});
}

// Makes vertex buffers from the contents of byte buffers: a whole one, a range that runs past the
// end, and a range that wraps around. Counts and formats that cannot work end the test.
TEST_F(VertexFunctions, BuffersFromByteBuffers)
{
    const int format = Format({"vertex_format_add_position_3d"});
    const int bytes = Buffer_Create(50, eBuffer_Fixed, 1);
    IBuffer* source = Buffer_Get(bytes);
    std::vector<float> values(16);
    // Each float equals its own index, so a value read back tells which source offset it came
    // from: the float at byte 40 is 10.
    for (int i = 0; i < 16; ++i) values[i] = float(i);
    // 50 is no multiple of 4 or 12, so the source ends in the middle of a float and of a vertex.
    // The array has 64 bytes, enough for this read.
    source->WriteBytes(values.data(), 1, 50);
    const int vb = static_cast<int>(Call("vertex_create_buffer_from_buffer", {double(bytes), double(format)}));
    ASSERT_NE(VertexBuffer_Get(vb), nullptr);
    EXPECT_EQ(Call("vertex_get_number", {double(vb)}), 4) << "50 bytes hold 4 whole 12-byte vertices";
    EXPECT_EQ(Call("vertex_get_buffer_size", {double(vb)}), 256);
    EXPECT_EQ(VertexBuffer_Get(vb)->format, format);
    // The copy takes all 50 bytes, including the 2 that do not make up a vertex.
    EXPECT_EQ(std::memcmp(Data(vb), values.data(), 50), 0);

    // From an offset, for a count of vertices; too few bytes leave zeros, never more.
    const int ext =
        static_cast<int>(Call("vertex_create_buffer_from_buffer_ext", {double(bytes), double(format), 40, 3}));
    ASSERT_NE(VertexBuffer_Get(ext), nullptr);
    // Three vertices of 12 bytes. Here the size is exact and is not raised to 256.
    EXPECT_EQ(Call("vertex_get_buffer_size", {double(ext)}), 36) << "exactly the vertices asked for";
    EXPECT_EQ(Call("vertex_get_number", {double(ext)}), 3);
    float first;
    std::memcpy(&first, Data(ext), 4);
    // From offset 40 the source has 10 bytes left: the floats 10 and 11 and half of the next one.
    EXPECT_EQ(first, 10);
    // Byte 30 lies past the 10 copied bytes, in the part filled with zeros.
    EXPECT_EQ(Data(ext)[30], 0);

    // A wrap buffer continues at its start.
    const int ring = Buffer_Create(16, eBuffer_Wrap, 1);
    // Four floats, 0 to 3, fill the 16 bytes completely.
    Buffer_Get(ring)->WriteBytes(values.data(), 4, 4);
    const int wrapped =
        static_cast<int>(Call("vertex_create_buffer_from_buffer_ext", {double(ring), double(format), 8, 1}));
    float xyz[3];
    std::memcpy(xyz, Data(wrapped), 12);
    // Reading 12 bytes from offset 8 gives 2 and 3 up to the end, then continues at the start with
    // 0.
    EXPECT_EQ(xyz[0], 2);
    EXPECT_EQ(xyz[2], 0);

    Call("vertex_create_buffer_from_buffer_ext", {double(bytes), double(format), 0, -1});
    EXPECT_TRUE(Reported("vertex_create_buffer_from_buffer_ext: could not create vertex buffer"));
    // At 12 bytes a vertex this would be 24 billion bytes, more than a 32-bit size can hold, so it
    // has to be refused and not wrapped to a small number.
    Call("vertex_create_buffer_from_buffer_ext", {double(bytes), double(format), 0, 2e9});
    EXPECT_TRUE(Reported("vertex_create_buffer_from_buffer_ext: could not create vertex buffer"));
    Call("vertex_create_buffer_from_buffer", {double(bytes), 777});
    EXPECT_TRUE(Reported("vertex_create_buffer_from_buffer: specified vertex format doesn't exist"));
    for (int id : {vb, ext, wrapped}) Call("vertex_delete_buffer", {double(id)});
    Buffer_Delete(bytes);
    Buffer_Delete(ring);
}

// The fast set trades checks for speed: elements go one after another in call order, and misuse is
// ignored without a report. What it still has to keep is that no write leaves the buffer and that
// bad handles or frozen buffers do no harm.
TEST_F(VertexFunctions, FastWritersFollowCallOrderAndStayInsideTheBuffer)
{
    const int format = PositionColourFormat();
    // The mode is global and outlives this test's buffers, so it has to be switched back before
    // the test ends; the other tests expect the safe set.
    SetVertexBuilderMode(false);
    const int vb = static_cast<int>(Call("vertex_create_buffer_ext", {0}));
    Call("vertex_position", {double(vb), 1, 2});
    EXPECT_EQ(VertexBuffer_Get(vb)->bytesWritten, 0u) << "not begun: nothing written";
    Call("vertex_begin", {double(vb), double(format)});
    // The centre, then the four corners in turn. The fan has three triangles, covering the top,
    // right and bottom; the left quarter stays open because the first corner is not repeated.
    const float fan[5][2] = {{16, 16}, {0, 0}, {kSize, 0}, {kSize, kSize}, {0, kSize}};
    for (const auto& p : fan) {
        Call("vertex_position", {double(vb), p[0], p[1]});
        Call("vertex_colour", {double(vb), 0x00FF00, 1});
    }
    // 380 bytes written into 256: the buffer grows.
    for (int i = 0; i < 20; ++i) Call("vertex_float4", {double(vb), 0, 0, 0, 0});
    // Ten named writes and twenty vertex_float4 calls are 30 elements, and at two elements per
    // vertex that gives 15, whatever their sizes. In bytes it is 5 * 12 + 20 * 16 = 380.
    EXPECT_EQ(VertexBuffer_Get(vb)->vertexCount, 15) << "elements are counted, not matched";
    EXPECT_GE(VertexBuffer_Get(vb)->capacity, VertexBuffer_Get(vb)->bytesWritten);
    // No buffer has this handle. The three calls have to return without touching memory and
    // without an error.
    Call("vertex_position", {double(99), 1, 2});
    Call("vertex_submit", {double(99), 4, -1});
    Call("vertex_freeze", {double(99)});
    EXPECT_EQ(TakeError(), "") << "the fast set reports nothing";

    // A frozen fan still draws, through the batch.
    Call("vertex_begin", {double(vb), double(format)});
    for (const auto& p : fan) {
        Call("vertex_position", {double(vb), p[0], p[1]});
        Call("vertex_colour", {double(vb), 0x00FF00, 1});
    }
    Call("vertex_end", {double(vb)});
    Call("vertex_freeze", {double(vb)});
    // The second freeze and the write after it both meet a buffer whose data is gone, and both are
    // ignored.
    Call("vertex_freeze", {double(vb)});
    Call("vertex_position", {double(vb), 1, 2});
    EXPECT_EQ(VertexBuffer_Get(vb)->data, nullptr);
    EXPECT_EQ(DrawCalls([&] { Call("vertex_submit", {double(vb), 6, -1}); }), 1);
    // Lies in the fan's right-hand triangle, between the centre and the corners (32,0) and
    // (32,32).
    EXPECT_EQ(frame.Pixel(28, 16), kGreen);
    SetVertexBuilderMode(true);
    // The same frozen fan that was just drawn is refused as soon as the safe set is back.
    Call("vertex_submit", {double(vb), 6, -1});
    EXPECT_TRUE(Reported("vertex_submit: Primitive type error."));
    Call("vertex_delete_buffer", {double(vb)});
}

}  // namespace

}  // namespace QS_FILE_ID
