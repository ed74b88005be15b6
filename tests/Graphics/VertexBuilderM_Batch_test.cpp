// The vertex batcher: which reservations share a draw call, fans, the buffer
// ring and the draw path, counted and drawn on the software device.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Host/Host_Dialog.h"
#include "Graphics/RenderStateCache.h"
#include "Graphics/StateManagerM.h"
#include "Graphics/TexturesM.h"
#include "Graphics/VertexBuilderM.h"
#include "Graphics/VertexFormat.h"
#include "Host/Host_GPU.h"
#include "IO/IO_Dialog.h"
#include "support/GameFiles.h"
#include "support/GpuTestFrame.h"

namespace QS_FILE_ID {

namespace {

// Draws through the vertex batcher on a 32 by 32 software target and checks how many draw calls a
// run of reservations costs and which pixels it leaves. BatchTest sets a projection in which
// vertex coordinates are pixels, and DrawCalls puts a flush before and after a piece of work so
// that its count stands alone. A reservation returns memory for the test to fill; it is drawn at a
// flush, or when a later reservation cannot join its batch. Vertices meant to be seen are
// therefore written before the next reservation is made. The last test uses no frame and reads the
// text of the error dialog.
struct V16 { float x, y, z; uint32_t colour; };
// The format numbers 16, 24 and 36 are sizes in bytes, so the structs must have no gaps: here 8
// for the texture coordinates, 4 for the colour and 12 for the position make 24.
struct V24 { float u, v; uint32_t colour; float x, y, z; };
struct V36 { float x, y, z, nx, ny, nz; uint32_t colour; float u, v; };

constexpr int kSize = 32;
const uint32_t kRed = Rgba(255, 0, 0, 255), kGreen = Rgba(0, 255, 0, 255), kBlue = Rgba(0, 0, 255, 255),
               kWhite = Rgba(255, 255, 255, 255), kBlack = Rgba(0, 0, 0, 255);

class BatchTest : public ::testing::Test {
protected:
    // Destroyed after TearDown has run, so the frame outlives the flush and the texture releases
    // made there.
    GpuTestFrame frame{kSize, kSize};
    D3DTexture* texture = nullptr;
    D3DTexture* other = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(frame.ok);
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        const float s = 2.0f / kSize;
        // Maps pixel coordinates to clip space, with the translation in the last row: x becomes x
        // / 16 - 1 and y becomes 1 - y / 16, so (0, 0) goes to the top-left corner (-1, 1), (16,
        // 16) to the centre and (32, 32) to (1, -1).
        const float projection[16] = {s, 0, 0, 0, 0, -s, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
        GR_D3D_SetMatrix(MATRIX_WORLD, identity);
        GR_D3D_SetMatrix(MATRIX_VIEW, identity);
        GR_D3D_SetMatrix(MATRIX_PROJECTION, projection);
        g_RenderStateCache.SetRenderState(RS_BLENDENABLE, 0);
        GR_D3D_Clear(kBlack, 1.0f, 0, CLEAR_COLOUR | CLEAR_DEPTH);
        const uint32_t white[4] = {kWhite, kWhite, kWhite, kWhite};
        // White texels leave the vertex colour as it is, and two textures with the same content
        // show that batches are split by which texture is used, not by what it holds.
        texture = GR_D3D_CreateTextureFromPixels(white, 2, 2, nullptr);
        other = GR_D3D_CreateTextureFromPixels(white, 2, 2, nullptr);
    }
    void TearDown() override
    {
        // An open batch may still refer to one of the textures, so it is drawn before they are
        // freed.
        GR_VertexBuilder_Flush();
        GR_D3D_FreeTexture(texture);
        GR_D3D_FreeTexture(other);
    }

    // Draw calls made by the work, counting the flush that ends it.
    template <typename Work>
    static int DrawCalls(Work work)
    {
        // Draws what earlier steps left open before the count is read, or its draw call would be
        // charged to this work.
        GR_VertexBuilder_Flush();
        const int before = GR_D3D_DrawCallCount;
        work();
        GR_VertexBuilder_Flush();
        return GR_D3D_DrawCallCount - before;
    }

    // A sprite: two triangles of the 24-byte format.
    static void Sprite(D3DTexture* t, float x, float y, float size, uint32_t colour)
    {
        auto* v = static_cast<V24*>(GR_VertexBuilder_AllocVerts(PR_TRIANGLELIST, t, 24, 6));
        v[0] = {0, 0, colour, x, y, 0.5f};
        v[1] = {1, 0, colour, x + size, y, 0.5f};
        v[2] = {0, 1, colour, x, y + size, 0.5f};
        v[3] = {1, 0, colour, x + size, y, 0.5f};
        v[4] = {1, 1, colour, x + size, y + size, 0.5f};
        v[5] = {0, 1, colour, x, y + size, 0.5f};
    }

    static void Strip(float x, uint32_t colour)
    {
        // Covers x to x + 8 and y 0 to 8. The corners go in zigzag order, as a strip needs:
        // vertices 0, 1, 2 make one triangle and 1, 2, 3 the other.
        auto* v = static_cast<V16*>(GR_VertexBuilder_AllocVerts(PR_TRIANGLESTRIP, nullptr, 16, 4));
        v[0] = {x, 0, 0.5f, colour};
        v[1] = {x + 8, 0, 0.5f, colour};
        v[2] = {x, 8, 0.5f, colour};
        v[3] = {x + 8, 8, 0.5f, colour};
    }
};

TEST_F(BatchTest, SpritesOfOneTextureShareADrawCallUntilAStateChanges)
{
    EXPECT_EQ(DrawCalls([&] {
                  Sprite(texture, 0, 0, 8, kRed);
                  Sprite(texture, 16, 16, 8, kGreen);
              }),
              1);
    EXPECT_EQ(frame.Pixel(4, 4), kRed);
    EXPECT_EQ(frame.Pixel(20, 20), kGreen);
    EXPECT_EQ(DrawCalls([&] {
                  Sprite(texture, 0, 0, 8, kRed);
                  // The first sprite was reserved under the old blend mode, so it needs a draw
                  // call of its own before the new mode applies.
                  GR_SetBlendMode(1);
                  Sprite(texture, 16, 16, 8, kGreen);
              }),
              2);
    // A change undone before the next reservation leaves nothing pending.
    EXPECT_EQ(DrawCalls([&] {
                  Sprite(texture, 0, 0, 8, kRed);
                  // The case above ended in blend mode 1, so going to 0 and back to 1 restores the
                  // state the first sprite was reserved under. This case depends on running after
                  // that one.
                  GR_SetBlendMode(0);
                  GR_SetBlendMode(1);
                  Sprite(texture, 16, 16, 8, kGreen);
              }),
              1);
    // Another texture, format or kind starts a new batch.
    EXPECT_EQ(DrawCalls([&] {
                  Sprite(texture, 0, 0, 8, kRed);
                  Sprite(other, 8, 0, 8, kRed);
                  // Coming back to the first texture does not reopen its earlier batch, since that
                  // would change the drawing order. The five batches are texture, other, texture,
                  // 36-byte triangles and 36-byte lines.
                  Sprite(texture, 16, 0, 8, kRed);
                  GR_VertexBuilder_AllocVerts(PR_TRIANGLELIST, texture, 36, 3);
                  GR_VertexBuilder_AllocVerts(PR_LINELIST, texture, 36, 2);
              }),
              5);
}

// A quad of four corners TL, TR, BR, BL with the colour on all of them.
void Quad(V24* v, float x, float y, float size, uint32_t colour)
{
    v[0] = {0, 0, colour, x, y, 0.5f};
    v[1] = {1, 0, colour, x + size, y, 0.5f};
    v[2] = {1, 1, colour, x + size, y + size, 0.5f};
    v[3] = {0, 1, colour, x, y + size, 0.5f};
}

TEST_F(BatchTest, TenThousandQuadsOfOneTextureAreDrawnInFourPiecesInOrder)
{
    // 10,000 quads, the last four reaching the frame's corners over the rest:
    // pieces of 2,592 quads, the last of 2,224 drawn over the earlier ones.
    EXPECT_EQ(DrawCalls([&] {
                  for (int i = 0; i < 10000; ++i) {
                      auto* v = static_cast<V24*>(GR_VertexBuilder_AllocQuads(texture, 24, 1));
                      ASSERT_NE(v, nullptr);
                      // Negative for the first 9,996 quads, then 0 to 3. An odd value goes to the
                      // right and 2 or more to the bottom, so corner 2 lands at x 0, y 24 in blue.
                      const int corner = i - 9996;
                      const uint32_t colours[4] = {kRed, kGreen, kBlue, kWhite};
                      if (corner < 0) Quad(v, 12, 12, 8, kGreen);
                      else Quad(v, corner % 2 ? 24.0f : 0.0f, corner / 2 ? 24.0f : 0.0f, 8, colours[corner]);
                  }
              }),
              4);
    EXPECT_EQ(frame.Pixel(2, 2), kRed);
    EXPECT_EQ(frame.Pixel(29, 2), kGreen);
    EXPECT_EQ(frame.Pixel(2, 29), kBlue);
    EXPECT_EQ(frame.Pixel(29, 29), kWhite);
    EXPECT_EQ(frame.Pixel(16, 16), kGreen);
    EXPECT_EQ(frame.Pixel(16, 2), kBlack);
    // Both triangles of a quad: the corners on either side of its diagonal.
    GR_D3D_Clear(kBlack, 1.0f, 0, CLEAR_COLOUR);
    // Pixel (30, 1) lies next to corner 1 and (1, 30) next to corner 3, so a quad drawn with one
    // of its triangles missing would leave one of them black.
    Quad(static_cast<V24*>(GR_VertexBuilder_AllocQuads(texture, 24, 1)), 0, 0, 32, kRed);
    GR_VertexBuilder_Flush();
    EXPECT_EQ(frame.Pixel(30, 1), kRed);
    EXPECT_EQ(frame.Pixel(1, 30), kRed);
}

TEST_F(BatchTest, QuadBatchesEndAtTheIndexReachAndJoinNoTriangleList)
{
    // One reservation may hold up to 16,384 quads; a batch that holds more
    // than a piece takes no more quads.
    EXPECT_EQ(DrawCalls([&] {
                  // Zeroed vertices all sit at one point, so these quads have no area and colour
                  // no pixel. 16,000 quads are 64,000 vertices; with the 384 quads that follow
                  // they come to 65,536, the number a 16-bit index can reach, and the last quad
                  // would go past it.
                  std::memset(GR_VertexBuilder_AllocQuads(texture, 24, 16000), 0, sizeof(V24) * 64000);
                  std::memset(GR_VertexBuilder_AllocQuads(texture, 24, 384), 0, sizeof(V24) * 1536);
                  Quad(static_cast<V24*>(GR_VertexBuilder_AllocQuads(texture, 24, 1)), 0, 0, 8, kRed);
              }),
              2);
    EXPECT_EQ(frame.Pixel(4, 4), kRed) << "the quad of the second batch";
    // A piece is 243 KB: 2,592 quads of 24 bytes, 1,728 of 36; the quad that
    // starts the next piece is drawn over the first.
    struct PieceCase { int format, quads, drawCalls; };
    // 2,591 + 1 quads just fill a piece of 2,592 x 4 x 24 = 248,832 bytes and take one call; 2,592
    // + 1 spill into a second. With 36-byte vertices the same size is reached at 1,728 quads.
    for (const PieceCase& c : {PieceCase{24, 2591, 1}, PieceCase{24, 2592, 2}, PieceCase{36, 1727, 1},
                               PieceCase{36, 1728, 2}}) {
        GR_D3D_Clear(kBlack, 1.0f, 0, CLEAR_COLOUR);
        const int size = GR_VertexBuilder_VertexSize(c.format);
        EXPECT_EQ(DrawCalls([&] {
                      auto* first = static_cast<uint8_t*>(GR_VertexBuilder_AllocQuads(texture, c.format, c.quads));
                      ASSERT_NE(first, nullptr);
                      std::memset(first, 0, static_cast<size_t>(size) * 4 * c.quads);
                      // The first quad of the block fills the frame in red and the rest stay
                      // empty, so the single quad reserved after it must show blue on top, whether
                      // it ends the same piece or starts the next.
                      if (c.format == 24) Quad(reinterpret_cast<V24*>(first), 0, 0, 32, kRed);
                      void* last = GR_VertexBuilder_AllocQuads(texture, c.format, 1);
                      ASSERT_NE(last, nullptr);
                      if (c.format == 24) Quad(static_cast<V24*>(last), 0, 0, 16, kBlue);
                      else std::memset(last, 0, static_cast<size_t>(size) * 4);
                  }),
                  c.drawCalls)
            << c.format << "-byte vertices, " << c.quads << " quads and one more";
        if (c.format == 24) {
            EXPECT_EQ(frame.Pixel(4, 4), kBlue) << c.quads;
            EXPECT_EQ(frame.Pixel(20, 20), kRed) << c.quads;
        }
    }
    // Quads and six-vertex sprites of one texture do not share a batch, and
    // each keeps its place in the drawing order.
    EXPECT_EQ(DrawCalls([&] {
                  // Overlapping squares reveal the order: (12, 12) lies in the red and the green
                  // one, (20, 20) in the green and the blue one, and the later of the two must
                  // win.
                  Quad(static_cast<V24*>(GR_VertexBuilder_AllocQuads(texture, 24, 1)), 0, 0, 16, kRed);
                  Sprite(texture, 8, 8, 16, kGreen);
                  Quad(static_cast<V24*>(GR_VertexBuilder_AllocQuads(texture, 24, 1)), 16, 16, 16, kBlue);
              }),
              3);
    EXPECT_EQ(frame.Pixel(4, 4), kRed);
    EXPECT_EQ(frame.Pixel(12, 12), kGreen);
    EXPECT_EQ(frame.Pixel(20, 20), kBlue);
    testgames::CapturedLog log;
    // Two limits apply: 16,385 quads fail on the count, while 12,000 quads of 36-byte vertices
    // fail at 1,728,000 bytes although their count is allowed. 10,000 of them, 1,440,000 bytes,
    // still fit.
    EXPECT_EQ(GR_VertexBuilder_AllocQuads(texture, 24, 16385), nullptr);
    EXPECT_EQ(GR_VertexBuilder_AllocQuads(texture, 36, 12000), nullptr) << "more bytes than the staging memory";
    EXPECT_NE(GR_VertexBuilder_AllocQuads(texture, 36, 10000), nullptr);
    // The accepted quads were not filled in, so the batch is dropped here before the flush in
    // TearDown could draw it.
    GR_VertexBuilder_Reset();
}

TEST_F(BatchTest, StripsAndFansAreNeverJoined)
{
    // Joined into one strip, the eight vertices would give six triangles instead of four, two of
    // them bridging the gap between the squares.
    EXPECT_EQ(DrawCalls([&] {
                  Strip(0, kRed);
                  Strip(16, kGreen);
              }),
              2);
    EXPECT_EQ(frame.Pixel(4, 4), kRed);
    EXPECT_EQ(frame.Pixel(20, 4), kGreen);
    EXPECT_EQ(DrawCalls([&] {
                  GR_VertexBuilder_AllocVerts(PR_TRIANGLEFAN, nullptr, 16, 3);
                  GR_VertexBuilder_AllocVerts(PR_TRIANGLEFAN, nullptr, 16, 3);
                  GR_VertexBuilder_AllocVerts(PR_LINESTRIP, nullptr, 16, 2);
                  GR_VertexBuilder_AllocVerts(PR_LINESTRIP, nullptr, 16, 2);
              }),
              4);
}

TEST_F(BatchTest, BatchesEndAtTheVertexLimitAndOversizedReservationsAreRefused)
{
    EXPECT_EQ(GR_VertexBuilder_GetMaxVerts(), 16384);
    EXPECT_EQ(GR_VertexBuilder_GetMaxBytes(), 589824);
    EXPECT_EQ(DrawCalls([&] {
                  // 16,200 + 180 = 16,380 vertices stay within 16,384, so the first two
                  // reservations share a batch.
                  GR_VertexBuilder_AllocVerts(PR_TRIANGLELIST, nullptr, 36, 16200);
                  GR_VertexBuilder_AllocVerts(PR_TRIANGLELIST, nullptr, 36, 180);
                  GR_VertexBuilder_AllocVerts(PR_TRIANGLELIST, nullptr, 36, 6);  // 16,386: a new batch
              }),
              2);
    testgames::CapturedLog log;
    EXPECT_EQ(GR_VertexBuilder_AllocVerts(PR_TRIANGLELIST, nullptr, 36, 16385), nullptr);
    EXPECT_NE(GR_VertexBuilder_AllocVerts(PR_POINTLIST, nullptr, 36, 16384), nullptr);
    GR_VertexBuilder_Reset();
}

TEST_F(BatchTest, FanOfFiveIsDrawnAsThreeTriangles)
{
    auto* v = static_cast<V16*>(GR_VertexBuilder_AllocVerts(PR_TRIANGLEFAN, nullptr, 16, 5));
    v[0] = {16, 16, 0.5f, kWhite};
    v[1] = {0, 0, 0.5f, kWhite};
    v[2] = {32, 0, 0.5f, kWhite};
    v[3] = {32, 32, 0.5f, kWhite};
    v[4] = {0, 32, 0.5f, kWhite};
    GR_VertexBuilder_Flush();
    // (0,1,2) top, (0,2,3) right, (0,3,4) bottom; nothing closes the left side.
    EXPECT_EQ(frame.Pixel(16, 3), kWhite);
    EXPECT_EQ(frame.Pixel(28, 16), kWhite);
    EXPECT_EQ(frame.Pixel(16, 28), kWhite);
    EXPECT_EQ(frame.Pixel(3, 16), kBlack);
    // A fan of fewer than three vertices draws nothing.
    GR_VertexBuilder_AllocVerts(PR_TRIANGLEFAN, nullptr, 16, 2);
    GR_VertexBuilder_Flush();
}

TEST_F(BatchTest, ReturnedVerticesAreNotDrawn)
{
    auto* v = static_cast<V16*>(GR_VertexBuilder_AllocVerts(PR_TRIANGLELIST, nullptr, 16, 6));
    v[0] = {0, 0, 0.5f, kRed};
    v[1] = {16, 0, 0.5f, kRed};
    v[2] = {0, 16, 0.5f, kRed};
    // Gives back the last three of the six reserved vertices, which were left unwritten; the flush
    // then draws 6 - 3 = 3 vertices, one triangle.
    GR_VertexBuilder_ReturnVerts(3);
    GR_VertexBuilder_Flush();
    EXPECT_EQ(frame.Pixel(2, 2), kRed);
    EXPECT_EQ(frame.Pixel(30, 30), kBlack);
    // The end of a frame forgets an open batch without drawing it.
    Strip(16, kGreen);
    GR_VertexBuilder_Reset();
    GR_VertexBuilder_Flush();
    EXPECT_EQ(frame.Pixel(20, 4), kBlack);
}

TEST_F(BatchTest, BatchesOfDifferentVertexSizesFollowEachOtherInTheRing)
{
    // One 24-byte point leaves the ring at byte 24; the 36-byte batch must start at 36.
    auto* point = static_cast<V24*>(GR_VertexBuilder_AllocVerts(PR_POINTLIST, nullptr, 24, 1));
    *point = {0, 0, kBlue, 30.5f, 30.5f, 0.5f};
    GR_VertexBuilder_Flush();
    // The start is rounded up to a whole number of 36-byte vertices: byte 24 lies inside vertex 0,
    // so this batch begins at vertex 1. Starting lower would mix the point's bytes into the first
    // vertex.
    auto* v = static_cast<V36*>(GR_VertexBuilder_AllocVerts(PR_TRIANGLELIST, nullptr, 36, 3));
    v[0] = {0, 0, 0.5f, 0, 0, -1, kGreen, 0, 0};
    v[1] = {16, 0, 0.5f, 0, 0, -1, kGreen, 0, 0};
    v[2] = {0, 16, 0.5f, 0, 0, -1, kGreen, 0, 0};
    GR_VertexBuilder_Flush();
    EXPECT_EQ(frame.Pixel(3, 3), kGreen);
    EXPECT_EQ(frame.Pixel(30, 30), kBlue);
}

TEST_F(BatchTest, TheRingWrapsAndKeepsDrawing)
{
    // Batches of 16,000 36-byte vertices: three fill the first buffer, the
    // small ones cannot take them, so the ring comes back to the first.
    const uint32_t colours[4] = {kRed, kGreen, kBlue, kWhite};
    for (int round = 0; round < 8; ++round) {
        auto* v = static_cast<V36*>(GR_VertexBuilder_AllocVerts(PR_TRIANGLELIST, nullptr, 36, 16000));
        ASSERT_NE(v, nullptr);
        std::memset(v, 0, sizeof(V36) * 16000);  // degenerate triangles
        // Neighbouring rounds differ in colour, so old data drawn again after the wrap would show
        // up as a wrong pixel.
        const uint32_t c = colours[round % 4];
        // Legs of 64 on a frame of 32: the slanted edge passes through (32, 32), so this one
        // triangle covers the whole frame.
        v[0] = {0, 0, 0.5f, 0, 0, -1, c, 0, 0};
        v[1] = {64, 0, 0.5f, 0, 0, -1, c, 0, 0};
        v[2] = {0, 64, 0.5f, 0, 0, -1, c, 0, 0};
        GR_VertexBuilder_Flush();
        EXPECT_EQ(frame.Pixel(4, 4), c) << round;
    }
    // A small batch after the wrap still lands where it belongs.
    Strip(0, kRed);
    GR_VertexBuilder_Flush();
    EXPECT_EQ(frame.Pixel(4, 4), kRed);
}

TEST_F(BatchTest, DrawPathTakesPointsForUnknownKindsAndRefusesUnknownFormats)
{
    const V16 vertex = {10.5f, 10.5f, 0.5f, kGreen};
    HGPU_Buffer* buffer = HGPU_CreateBuffer(HGPU_BufferKind::Vertex, sizeof vertex, false, &vertex);
    // Draws straight from a buffer, past the batcher. Kind 7 is not one the draw path knows, and
    // one vertex makes one point.
    GR_D3D_DrawPrimitive(7, 1, 0, 16, buffer);
    EXPECT_EQ(frame.Pixel(10, 10), kGreen);
    HGPU_ReleaseBuffer(buffer);

    testgames::CapturedLog log;
    GR_VertexBuilder_AllocVerts(PR_TRIANGLELIST, nullptr, VERTEX_FORMAT_USER | 5, 3);
    GR_VertexBuilder_Flush();
    EXPECT_NE(log.Text().find("Invalid vertex format: 0x1000005\n"), std::string::npos);
    EXPECT_NE(log.Text().find("Draw failed due to invalid input layout\n"), std::string::npos);
}

TEST_F(BatchTest, UserFormatBatchesStopAtTheStagingSize)
{
    // 48-byte vertices: position, colour, then padding the programs never read.
    struct V48 { float x, y, z; uint32_t colour; float pad[8]; };
    ASSERT_TRUE(VertexFormat_Begin());
    // The elements are added in memory order, and their sizes must add up to the struct: 12 + 4 +
    // 16 + 16 = 48.
    VertexFormat_Add(VERTEX_TYPE_FLOAT3, VERTEX_USE_POSITION);
    VertexFormat_Add(VERTEX_TYPE_COLOUR, VERTEX_USE_COLOUR);
    VertexFormat_Add(VERTEX_TYPE_FLOAT4, VERTEX_USE_BLENDWEIGHT);
    VertexFormat_Add(VERTEX_TYPE_FLOAT4, VERTEX_USE_BLENDWEIGHT);
    const int id = VertexFormat_End();
    ASSERT_EQ(VertexFormat_Get(id)->size, 48);
    // 10,000 + 3,000 vertices stay under the vertex limit but not under the
    // 589,824 staging bytes: the second reservation starts a new batch.
    EXPECT_EQ(DrawCalls([&] {
                  auto* a = static_cast<V48*>(GR_VertexBuilder_AllocVerts(PR_TRIANGLELIST, nullptr, id, 10000));
                  // 480,000 bytes are now in use; another 144,000 would make 624,000. The first
                  // block is written in full before the second is reserved, since that reservation
                  // ends this batch.
                  std::memset(a, 0, sizeof(V48) * 10000);
                  a[0] = {0, 0, 0.5f, kGreen, {}};
                  a[1] = {16, 0, 0.5f, kGreen, {}};
                  a[2] = {0, 16, 0.5f, kGreen, {}};
                  auto* b = static_cast<V48*>(GR_VertexBuilder_AllocVerts(PR_TRIANGLELIST, nullptr, id, 3000));
                  std::memset(b, 0, sizeof(V48) * 3000);
                  b[0] = {32, 32, 0.5f, kRed, {}};
                  b[1] = {16, 32, 0.5f, kRed, {}};
                  b[2] = {32, 16, 0.5f, kRed, {}};
              }),
              2);
    EXPECT_EQ(frame.Pixel(3, 3), kGreen);
    EXPECT_EQ(frame.Pixel(29, 29), kRed);
    // 12,288 x 48 is exactly 589,824, so one vertex more is refused for its bytes although 12,289
    // is below the vertex limit.
    EXPECT_EQ(GR_VertexBuilder_AllocVerts(PR_TRIANGLELIST, nullptr, id, 12289), nullptr);
    // A format without elements has nothing to draw (and nothing to divide by).
    ASSERT_TRUE(VertexFormat_Begin());
    const int empty = VertexFormat_End();
    EXPECT_EQ(DrawCalls([&] { EXPECT_NE(GR_VertexBuilder_AllocVerts(PR_TRIANGLEFAN, nullptr, empty, 5), nullptr); }), 0);
    VertexFormat_Delete(id);
    VertexFormat_Delete(empty);
}

TEST_F(BatchTest, FrozenBufferDrawsWithOneCallAfterTheOpenBatch)
{
    FrozenVertexBuffer frozen{};
    ASSERT_TRUE(GR_D3D_CreateVertexBuffer(&frozen, 16, 4, 0));
    EXPECT_EQ(frozen.vertexSize, 16);
    EXPECT_EQ(frozen.capacity, 4);
    // Six vertices offered, four kept: the strip covers the left half.
    const V16 strip[6] = {{0, 0, 0.5f, kBlue}, {16, 0, 0.5f, kBlue}, {0, 32, 0.5f, kBlue},
                          {16, 32, 0.5f, kBlue}, {32, 0, 0.5f, kBlue}, {32, 32, 0.5f, kBlue}};
    GR_D3D_UploadVertexBuffer(&frozen, strip, 6);
    EXPECT_EQ(DrawCalls([&] {
                  Strip(20, kRed);  // drawn first, under nothing
                  // The frozen draw does not join the batch, so the open red strip must be drawn
                  // first to keep the order: one call for each.
                  GR_D3D_DrawVertexBuffer(PR_TRIANGLESTRIP, 4, 0, 16, nullptr, &frozen);
              }),
              2);
    EXPECT_EQ(frame.Pixel(4, 20), kBlue);
    EXPECT_EQ(frame.Pixel(24, 4), kRed);
    EXPECT_EQ(frame.Pixel(24, 20), kBlack);
    GR_D3D_ReleaseVertexBuffer(&frozen);
    EXPECT_EQ(frozen.buffer, nullptr);
    EXPECT_FALSE(GR_D3D_CanFreezePrimitive(PR_TRIANGLEFAN));
    EXPECT_TRUE(GR_D3D_CanFreezePrimitive(PR_TRIANGLESTRIP));
}

TEST(CheckHResultTest, FailuresShowTheCallAndTheFileName)
{
    // Marks the dialog's last text, so the check below can tell that a successful result showed
    // nothing.
    ShowMessageBox("before");
    EXPECT_TRUE(GR_D3D_CheckHResult(HGPU_OK, "GR_D3D_Device->CreateBuffer", 10, "/src/VertexBuilderM.cpp"));
    EXPECT_STREQ(Host_HeadlessDialog().LastText().c_str(), "before");
    // The path is cut at its last slash, which is kept: /a/b/VertexBuilderM.cpp becomes
    // /VertexBuilderM.cpp. The call text and the line number go into the message as passed.
    EXPECT_FALSE(GR_D3D_CheckHResult(HGPU_E_FAIL, "GR_D3D_Device->CreateBuffer", 42, "/a/b/VertexBuilderM.cpp"));
    EXPECT_STREQ(Host_HeadlessDialog().LastText().c_str(),
                 "Win32 function failed: HRESULT: 0x80004005\n\nCall: GR_D3D_Device->CreateBuffer at line 42 in file "
                 "/VertexBuilderM.cpp");
}

}  // namespace

}  // namespace QS_FILE_ID
