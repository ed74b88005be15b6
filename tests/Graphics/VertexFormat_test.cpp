// Vertex formats: element layout, ids, the device input elements built for
// them, the element limit and the per-component byte swap.
#include "Graphics/VertexFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Graphics/VertexBuilderM.h"

namespace QS_FILE_ID {

namespace {

// Builds one format in a single Begin, Add, End round and hands back its id, which the caller has
// to delete. No other format may be open at that moment, or Begin fails. An empty list is allowed
// and gives a format without elements.
int Make(std::initializer_list<std::pair<int, int>> elements)
{
    EXPECT_TRUE(VertexFormat_Begin());
    for (auto [type, usage] : elements) EXPECT_EQ(VertexFormat_Add(type, usage), 0);
    return VertexFormat_End();
}

TEST(VertexFormat, ElementsFollowOneAnotherAndCarryTheirDeviceFormat)
{
    // The sizes are 8, 4 and 8 bytes, so the elements start at 0, 8 and 12 and a vertex takes 20
    // bytes.
    const int id = Make({{VERTEX_TYPE_FLOAT2, VERTEX_USE_POSITION},
                         {VERTEX_TYPE_COLOUR, VERTEX_USE_COLOUR},
                         {VERTEX_TYPE_FLOAT2, VERTEX_USE_TEXCOORD}});
    const VertexFormat* f = VertexFormat_Get(id);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(id & VERTEX_FORMAT_USER, VERTEX_FORMAT_USER);
    EXPECT_EQ(f->size, 20);
    // One bit for each element in order of adding: 1 + 2 + 4 = 7.
    EXPECT_EQ(f->elementMask, 7u);
    // 0x16 is 2 + 4 + 16: this mask goes by usage, so its bits do not follow the order of the
    // elements.
    EXPECT_EQ(f->usageMask, 0x16u);
    ASSERT_EQ(f->elements.size(), 3u);
    EXPECT_EQ(f->elements[1].offset, 8);
    EXPECT_EQ(f->elements[2].offset, 12);
    EXPECT_EQ(f->elements[2].bit, 4u);
    ASSERT_EQ(f->inputElements.size(), 3u);
    EXPECT_STREQ(f->inputElements[1].semantic, "COLOR");
    EXPECT_EQ(f->inputElements[1].format, HGPU_ElementFormat::UByte4Norm);
    EXPECT_EQ(f->inputElements[2].offset, 12u);

    // Every type: its size, components and device format, in one format.
    const int all = Make({{1, VERTEX_USE_POSITION}, {2, VERTEX_USE_POSITION}, {3, VERTEX_USE_NORMAL},
                          {4, VERTEX_USE_BLENDWEIGHT}, {5, VERTEX_USE_COLOUR}, {6, VERTEX_USE_BLENDINDICES},
                          {6, VERTEX_USE_SAMPLE}});
    const VertexFormat* g = VertexFormat_Get(all);
    ASSERT_NE(g, nullptr);
    // Each offset is the sum of the sizes before it. The types take 4, 8, 12, 16, 4, 4 and 4
    // bytes, which also gives the total of 52.
    const int offsets[] = {0, 4, 12, 24, 40, 44, 48};
    // Types 5 and 6 are both four bytes wide. Only the format tells them apart: the colour is
    // normalised, the indices are not.
    const HGPU_ElementFormat formats[] = {HGPU_ElementFormat::Float1, HGPU_ElementFormat::Float2,
                                          HGPU_ElementFormat::Float3, HGPU_ElementFormat::Float4,
                                          HGPU_ElementFormat::UByte4Norm, HGPU_ElementFormat::UByte4,
                                          HGPU_ElementFormat::UByte4};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(g->elements[i].offset, offsets[i]) << i;
        EXPECT_EQ(g->inputElements[i].format, formats[i]) << i;
    }
    EXPECT_EQ(g->size, 52);
    // Two positions: semantic indices 0 and 1; usage 14 has a name no shader input maps to.
    EXPECT_EQ(g->inputElements[1].semanticIndex, 1);
    EXPECT_STREQ(g->inputElements[1].semantic, "POSITION");
    EXPECT_STREQ(g->inputElements[6].semantic, "SAMPLE");
    // 7 is one past the last type used above. Its size is 0, while its device format falls back to
    // Float4, so the two lookups do not fail in the same way.
    EXPECT_EQ(VertexType_Size(7), 0);
    EXPECT_EQ(VertexType_ElementFormat(7), HGPU_ElementFormat::Float4);

    VertexFormat_Delete(id);
    VertexFormat_Delete(all);
    EXPECT_EQ(VertexFormat_Get(id), nullptr);
}

TEST(VertexFormat, IdsAreNeverReused)
{
    const int first = Make({{VERTEX_TYPE_FLOAT2, VERTEX_USE_POSITION}});
    const int second = Make({});
    // A format without elements uses up an id like any other.
    EXPECT_EQ(second, first + 1);
    VertexFormat_Delete(second);
    VertexFormat_Delete(second);  // a second delete finds nothing
    // The deleted format was the newest one, yet its number is not handed out again. An id kept
    // too long therefore finds nothing instead of a different format.
    const int third = Make({});
    EXPECT_EQ(third, first + 2);
    // A format closed with no elements has no size and no element bits.
    EXPECT_EQ(VertexFormat_Get(third)->size, 0);
    EXPECT_EQ(VertexFormat_Get(third)->elementMask, 0u);
    EXPECT_NE(VertexFormat_Get(first), nullptr) << "the cache does not hide the others";
    VertexFormat_Delete(first);
    VertexFormat_Delete(third);
    EXPECT_EQ(VertexFormat_Get(third), nullptr);
}

TEST(VertexFormat, OneFormatIsBuiltAtATimeWithAtMost32Elements)
{
    // Add returns 0 on success, 1 when no format is open and, further down, 2 when the open one is
    // full.
    EXPECT_EQ(VertexFormat_Add(VERTEX_TYPE_FLOAT1, VERTEX_USE_FOG), 1);
    ASSERT_TRUE(VertexFormat_Begin());
    VertexFormat_Add(VERTEX_TYPE_FLOAT2, VERTEX_USE_POSITION);
    EXPECT_FALSE(VertexFormat_Begin()) << "the open format is kept";
    // Counting starts at 1 because the position already took the first of the 32 places.
    for (int i = 1; i < 32; ++i) EXPECT_EQ(VertexFormat_Add(VERTEX_TYPE_FLOAT1, VERTEX_USE_FOG), 0);
    EXPECT_EQ(VertexFormat_Add(VERTEX_TYPE_FLOAT1, VERTEX_USE_FOG), 2);
    EXPECT_EQ(VertexFormat_Building()->elements.size(), 32u);
    // All 32 bits of the mask are taken, so a 33rd element would have no bit of its own.
    EXPECT_EQ(VertexFormat_Building()->elementMask, 0xFFFFFFFFu);
    const int id = VertexFormat_End();
    // The 8 bytes are the position added before the refused Begin, which shows that the refusal
    // did not empty the open format. The refused 33rd element adds nothing either.
    EXPECT_EQ(VertexFormat_Get(id)->size, 8 + 31 * 4);
    // The first End closed the format, so there is nothing left to close and no id to return.
    EXPECT_EQ(VertexFormat_End(), -1);
    VertexFormat_Delete(id);
}

TEST(VertexFormat, ByteSwapReversesEachComponent)
{
    // A vertex is 12 + 4 = 16 bytes, four components of 4 bytes. The colour is reversed as one
    // component, like a float.
    const int id = Make({{VERTEX_TYPE_FLOAT3, VERTEX_USE_POSITION}, {VERTEX_TYPE_COLOUR, VERTEX_USE_COLOUR}});
    const VertexFormat* f = VertexFormat_Get(id);
    // Room for two and a half vertices, so that both the bound and the wrap fall inside the array.
    uint8_t bytes[40];
    // Each byte holds its own index, so a moved byte shows where it came from.
    auto fill = [&] {
        for (int i = 0; i < 40; ++i) bytes[i] = static_cast<uint8_t>(i);
    };
    // A swapped component at 4 reads 7, 6, 5, 4 instead of 4, 5, 6, 7.
    auto swapped = [&](int at) { return bytes[at] == at + 3 && bytes[at + 3] == at && bytes[at + 1] == at + 2; };

    fill();
    f->ByteSwapVertices(bytes, 1, 0, 40, false);
    for (int at : {0, 4, 8, 12}) EXPECT_TRUE(swapped(at)) << at;
    EXPECT_EQ(bytes[16], 16) << "one vertex only";

    // Bounded: three 16-byte vertices asked from offset 8 of 40 bytes, two fit.
    fill();
    // The 32 bytes after offset 8 hold the vertices at 8 and 24; the third would start at 40, the
    // end. Byte 36 begins the last component of the second vertex, and byte 4 lies before the
    // range.
    f->ByteSwapVertices(bytes, 3, 8, 40, false);
    EXPECT_EQ(bytes[4], 4);
    EXPECT_TRUE(swapped(8));
    EXPECT_TRUE(swapped(36));

    // Wrapped: a vertex from offset 32 continues at the start.
    fill();
    // The first 8 bytes of the vertex are at 32 to 39 and the other 8 at 0 to 7, so byte 8 is the
    // first one left alone.
    f->ByteSwapVertices(bytes, 1, 32, 40, true);
    EXPECT_TRUE(swapped(32));
    EXPECT_TRUE(swapped(36));
    EXPECT_TRUE(swapped(0));
    EXPECT_TRUE(swapped(4));
    EXPECT_EQ(bytes[8], 8);

    // Nothing for a wrap without a size, or an offset outside the data.
    fill();
    // The three calls run on the same filled array, and the loop below finds a change made by any
    // of them.
    f->ByteSwapVertices(bytes, 1, 0, -1, true);
    f->ByteSwapVertices(bytes, 1, 41, 40, false);
    f->ByteSwapVertices(nullptr, 1, 0, 40, false);
    for (int i = 0; i < 40; ++i) ASSERT_EQ(bytes[i], i);
    VertexFormat_Delete(id);
}

}  // namespace

}  // namespace QS_FILE_ID
