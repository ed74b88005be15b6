// Draws through the device layer and reads the pixels back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Host/Host_GPU.h"
#include "support/GpuTestFrame.h"

namespace QS_FILE_ID {

namespace {

// Positions are given with depth from 0 to w. Under QS_FLIP_CLIP the shader turns y over and
// stretches depth to OpenGL's range of -w to w: with w = 1, a depth of 0.25 becomes -0.5.
const char kVertex[] =
    "#version 330 core\n"
    "in vec3 in_Position;\n"
    "in vec4 in_Colour;\n"
    "in vec2 in_TexCoord;\n"
    "out vec4 v_Colour;\n"
    "out vec2 v_TexCoord;\n"
    "void main() {\n"
    "    gl_Position = vec4(in_Position, 1.0);\n"
    "#ifdef QS_FLIP_CLIP\n"
    "    gl_Position.y = -gl_Position.y;\n"
    "    gl_Position.z = 2.0 * gl_Position.z - gl_Position.w;\n"
    "#endif\n"
    "    v_Colour = in_Colour;\n"
    "    v_TexCoord = in_TexCoord;\n"
    "}\n";
// The result is a product, so with a tint and a texture of all ones the vertex colour comes out
// unchanged.
const char kPixel[] =
    "#version 330 core\n"
    "layout(std140) uniform Tint { vec4 tint; } t;\n"
    "uniform sampler2D image;\n"
    "in vec4 v_Colour;\n"
    "in vec2 v_TexCoord;\n"
    "out vec4 o_Colour;\n"
    "void main() { o_Colour = v_Colour * t.tint * texture(image, v_TexCoord); }\n";

// Ties each shader input to a semantic. The names and indices have to agree with those in kLayout,
// which says where the data lies.
const HGPU_ShaderInput kInputs[] = {
    {"in_Position", "POSITION", 0}, {"in_Colour", "COLOR", 0}, {"in_TexCoord", "TEXCOORD", 0}};
// These slots, 1 for the block and 2 for the image below, are the ones SetUp binds the tint and
// the texture to.
const HGPU_ShaderBlock kBlocks[] = {{"Tint", 1}};
const HGPU_ShaderBlock kTextures[] = {{"image", 2}};
// The offsets follow the Vertex struct: three floats take 12 bytes and the colour 4, so the
// texture coordinates start at 16.
const HGPU_InputElement kLayout[] = {{"POSITION", 0, HGPU_ElementFormat::Float3, 0},
                                     {"COLOR", 0, HGPU_ElementFormat::UByte4Norm, 12},
                                     {"TEXCOORD", 0, HGPU_ElementFormat::Float2, 16}};

// Copied to the vertex buffer byte for byte, 24 bytes each. A change of field order or type needs
// the same change in kLayout.
struct Vertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

// One pixel is 2 / 16 = 0.125 wide in clip space.
constexpr int kSize = 16;

class PipelineTest : public ::testing::Test {
protected:
    static HGPU_ShaderBindings VertexBindings()
    {
        HGPU_ShaderBindings bindings;
        bindings.inputs = kInputs;
        bindings.inputCount = 3;
        return bindings;
    }
    static HGPU_ShaderBindings PixelBindings()
    {
        HGPU_ShaderBindings bindings;
        bindings.constantBuffers = kBlocks;
        bindings.constantBufferCount = 1;
        bindings.textures = kTextures;
        bindings.textureCount = 1;
        return bindings;
    }

    // All start as null because TearDown also runs when an assertion has ended SetUp early.
    HGPU_Shader* vertex = nullptr;
    HGPU_Shader* pixel = nullptr;
    HGPU_InputLayout* layout = nullptr;
    HGPU_Buffer* vertices = nullptr;
    HGPU_Buffer* tint = nullptr;
    HGPU_Texture* white = nullptr;
    HGPU_Texture* target = nullptr;
    HGPU_Texture* depth = nullptr;

    void SetUp() override
    {
        ASSERT_EQ(HGPU_CreateDevice(HGPU_Driver::Warp, nullptr), HGPU_OK);
        vertex = HGPU_CreateShader(HGPU_Stage::Vertex, kVertex, VertexBindings(), nullptr);
        pixel = HGPU_CreateShader(HGPU_Stage::Pixel, kPixel, PixelBindings(), nullptr);
        ASSERT_NE(vertex, nullptr);
        ASSERT_NE(pixel, nullptr);
        layout = HGPU_CreateInputLayout(kLayout, 3);
        // Room for 64 vertices, the most a single Draw call can pass. MapRefusesRangesPastTheEnd
        // counts on this size as well.
        vertices = HGPU_CreateBuffer(HGPU_BufferKind::Vertex, 64 * sizeof(Vertex), true, nullptr);
        const float one[4] = {1, 1, 1, 1};
        // A tint of ones and the white texel below leave colours as they are, so tests can compare
        // pixels with the vertex colour.
        tint = HGPU_CreateBuffer(HGPU_BufferKind::Constant, sizeof one, false, one);
        const uint32_t texel = 0xFFFFFFFFu;
        white = HGPU_CreateTexture(1, 1, HGPU_Format::R8G8B8A8, HGPU_BIND_SHADER_RESOURCE, 1, &texel);
        target = HGPU_CreateTexture(kSize, kSize, HGPU_Format::R8G8B8A8, HGPU_BIND_RENDER_TARGET, 1, nullptr);
        depth = HGPU_CreateTexture(kSize, kSize, HGPU_Format::D24S8, HGPU_BIND_DEPTH_STENCIL, 1, nullptr);
        // Everything bound from here on stays in force for the test body. A test that binds
        // something else for a while puts these back if it draws with them again.
        HGPU_SetRenderTargets(&target, 1, depth);
        HGPU_SetViewport(0, 0, kSize, kSize, 0, 1);
        HGPU_SetScissor(0, 0, kSize, kSize);
        HGPU_SetShaders(vertex, pixel);
        HGPU_SetInputLayout(layout);
        HGPU_SetVertexBuffer(vertices, sizeof(Vertex), 0);
        HGPU_SetConstantBuffer(HGPU_Stage::Pixel, 1, tint);
        HGPU_SetTexture(2, white);
        // Opaque black is what the tests expect wherever nothing was drawn.
        const float black[4] = {0, 0, 0, 1};
        HGPU_ClearRenderTarget(target, black);
        // 1 is the far end of the depth range, so the first draw with a LESS test passes anywhere
        // in front of it.
        HGPU_ClearDepthStencil(depth, true, 1.0f, true, 0);
    }

    // The device goes last, after the objects made from it.
    void TearDown() override
    {
        HGPU_ReleaseShader(vertex);
        HGPU_ReleaseShader(pixel);
        HGPU_ReleaseInputLayout(layout);
        HGPU_ReleaseBuffer(vertices);
        HGPU_ReleaseBuffer(tint);
        HGPU_ReleaseTexture(white);
        HGPU_ReleaseTexture(target);
        HGPU_ReleaseTexture(depth);
        HGPU_DestroyDevice();
    }

    // Each call overwrites the buffer from its start and draws from vertex 0. Discard gives up the
    // old contents, so a draw still waiting on them is not disturbed. A failed map ends only this
    // helper, not the calling test.
    void Draw(HGPU_Topology topology, std::vector<Vertex> list)
    {
        const uint32_t bytes = static_cast<uint32_t>(list.size() * sizeof(Vertex));
        void* mapped = HGPU_MapBuffer(vertices, HGPU_Map::Discard, 0, bytes);
        ASSERT_NE(mapped, nullptr);
        std::memcpy(mapped, list.data(), bytes);
        HGPU_UnmapBuffer(vertices);
        HGPU_Draw(topology, static_cast<uint32_t>(list.size()), 0);
    }

    // The top-left half of the target, clockwise on screen.
    void UpperTriangle(uint32_t colour, float z = 0.5f)
    {
        Draw(HGPU_Topology::TriangleList, {{-1, 1, z, colour, 0, 0}, {1, 1, z, colour, 1, 0}, {-1, -1, z, colour, 0, 1}});
    }
    void FullQuad(uint32_t colour, float z)
    {
        // The strip runs bottom left, top left, bottom right, top right. Its first triangle is
        // clockwise on screen, like UpperTriangle.
        Draw(HGPU_Topology::TriangleStrip, {{-1, -1, z, colour, 0, 1}, {-1, 1, z, colour, 0, 0},
                                            {1, -1, z, colour, 1, 1}, {1, 1, z, colour, 1, 0}});
    }

    uint32_t At(int x, int y) const
    {
        // Zero has no alpha, so a failed read cannot pass for one of the opaque colours expected.
        uint32_t pixel = 0;
        EXPECT_TRUE(HGPU_ReadTexture(target, x, y, 1, 1, &pixel, 4));
        return pixel;
    }
};

TEST_F(PipelineTest, TopOfClipSpaceIsTheFirstRowRead)
{
    // The diagonal runs from the top right corner to the bottom left one. Pixel (1, 0) lies well
    // inside the triangle and (14, 14) well outside, so neither depends on edge rules.
    UpperTriangle(Rgba(255, 0, 0, 255));
    EXPECT_EQ(At(1, 0), Rgba(255, 0, 0, 255));
    EXPECT_EQ(At(14, 14), Rgba(0, 0, 0, 255));
}

// A pixel whose centre lies on a top or left edge is drawn, one on a bottom
// or right edge is not; a line on the border of two rows or columns lights
// the upper row or the left column. Positions are in pixels, y down.
TEST_F(PipelineTest, PixelCentresOnEdgesGoToTheTopAndTheLeft)
{
    struct Case {
        const char* what;
        HGPU_Topology topology;
        std::vector<std::pair<float, float>> points;
        const char* picture[6];  // rows 0-5 of columns 0-7, '#' lit
    };
    // In the quad, columns 1 to 3 have their centres at 1.5 to 3.5 and are lit, while 4.5 lies on
    // the right edge and is not. The triangle's row 2 reaches x = 4.5 on its slanted edge, so it
    // too stops at column 3. The point at (2, 2) touches four pixels and lights the upper left
    // one.
    const Case cases[] = {
        {"quad", HGPU_Topology::TriangleStrip, {{1.5f, 1.5f}, {4.5f, 1.5f}, {1.5f, 3.5f}, {4.5f, 3.5f}},
         {"........", ".###....", ".###....", "........", "........", "........"}},
        {"triangle", HGPU_Topology::TriangleList, {{1.5f, 1.5f}, {5.5f, 1.5f}, {1.5f, 5.5f}},
         {"........", ".####...", ".###....", ".##.....", ".#......", "........"}},
        {"point", HGPU_Topology::PointList, {{2, 2}},
         {"........", ".#......", "........", "........", "........", "........"}},
        {"line along a row border", HGPU_Topology::LineList, {{1, 2}, {5, 2}},
         {"........", ".####...", "........", "........", "........", "........"}},
        {"line along a column border", HGPU_Topology::LineList, {{2, 1}, {2, 5}},
         {"........", ".#......", ".#......", ".#......", ".#......", "........"}},
    };
    for (const Case& c : cases) {
        const float black[4] = {0, 0, 0, 1};
        // Without this the picture of the case before would still be there.
        HGPU_ClearRenderTarget(target, black);
        std::vector<Vertex> list;
        // From pixels to clip space with y turned over: x = 1.5 becomes 1.5 * 2 / 16 - 1 =
        // -0.8125, and y = 1.5 becomes 0.8125.
        for (const auto& [x, y] : c.points)
            list.push_back({x * 2 / kSize - 1, 1 - y * 2 / kSize, 0.5f, 0xFFFFFFFFu, 0, 0});
        Draw(c.topology, list);
        for (int y = 0; y < 6; ++y) {
            std::string row;
            for (int x = 0; x < 8; ++x) row += At(x, y) == Rgba(0, 0, 0, 255) ? '.' : '#';
            EXPECT_EQ(row, c.picture[y]) << c.what << ", row " << y;
        }
    }
}

TEST_F(PipelineTest, FrontFacesAreClockwiseOnScreen)
{
    struct Case { int32_t cull; bool frontCounterClockwise; bool drawn; };
    // The triangle drawn is clockwise. It is a front face with the flag off and a back face with
    // it on, so the flag swaps the results of the two cull modes.
    const Case cases[] = {
        {HGPU_CULL_NONE, false, true}, {HGPU_CULL_BACK, false, true}, {HGPU_CULL_FRONT, false, false},
        {HGPU_CULL_BACK, true, false}, {HGPU_CULL_FRONT, true, true},
    };
    for (const Case& c : cases) {
        const float black[4] = {0, 0, 0, 1};
        HGPU_ClearRenderTarget(target, black);
        HGPU_RasterizerDesc desc;
        desc.cull = c.cull;
        desc.frontCounterClockwise = c.frontCounterClockwise;
        HGPU_RasterizerState* state = HGPU_CreateRasterizerState(desc);
        HGPU_SetRasterizerState(state);
        UpperTriangle(Rgba(0, 255, 0, 255));
        EXPECT_EQ(At(1, 1) == Rgba(0, 255, 0, 255), c.drawn) << c.cull << " " << c.frontCounterClockwise;
        // The default state is put back first, so that no released state stays bound for the next
        // clear and draw.
        HGPU_SetRasterizerState(nullptr);
        HGPU_ReleaseRasterizerState(state);
    }
}

TEST_F(PipelineTest, DepthRangeIsZeroToOne)
{
    HGPU_DepthStencilDesc desc;
    desc.depthEnable = true;
    desc.depthWrite = true;
    // Tested against the cleared 1.0, the draw at 0.25 passes and is stored, 0.75 then fails and
    // 0.1 passes.
    desc.depthFunc = HGPU_CMP_LESS;
    HGPU_DepthStencilState* state = HGPU_CreateDepthStencilState(desc);
    HGPU_SetDepthStencilState(state, 0);
    FullQuad(Rgba(0, 0, 255, 255), 0.25f);
    FullQuad(Rgba(255, 0, 0, 255), 0.75f);  // behind: hidden
    EXPECT_EQ(At(8, 8), Rgba(0, 0, 255, 255));
    FullQuad(Rgba(0, 255, 0, 255), 0.1f);
    EXPECT_EQ(At(8, 8), Rgba(0, 255, 0, 255));
    // -0.1 is less than the stored 0.1 and would pass the depth test, so only clipping can keep it
    // off the target.
    FullQuad(Rgba(255, 255, 255, 255), -0.1f);  // in front of the near plane: clipped
    EXPECT_EQ(At(8, 8), Rgba(0, 255, 0, 255));
    HGPU_SetDepthStencilState(nullptr, 0);
    HGPU_ReleaseDepthStencilState(state);
}

// The depth-stencil texture gets its storage at the first draw that tests
// depth or stencil: draws before it and the clears asked for in between
// (depth and stencil apart) must leave it as if it had been there all along.
TEST_F(PipelineTest, DepthAndStencilClearedBeforeTheirFirstUseHoldTheirValues)
{
    FullQuad(Rgba(40, 40, 40, 255), 0.9f);  // no depth test: the texture is not needed yet
    HGPU_ClearDepthStencil(depth, true, 0.5f, false, 0);
    // The depth of 0 given here must be ignored because its flag is off. If it were used, nothing
    // could pass the LESS test and the green quad would be missing.
    HGPU_ClearDepthStencil(depth, false, 0.0f, true, 3);
    HGPU_DepthStencilDesc desc;
    desc.depthEnable = true;
    desc.depthFunc = HGPU_CMP_LESS;
    desc.stencilEnable = true;
    desc.stencilFunc = HGPU_CMP_EQUAL;
    HGPU_DepthStencilState* state = HGPU_CreateDepthStencilState(desc);
    // Both tests have to pass. The quad at 0.75 fails on the depth of 0.5; the one at 0.25 passes
    // it and finds the stencil equal to 3.
    HGPU_SetDepthStencilState(state, 3);
    FullQuad(Rgba(255, 0, 0, 255), 0.75f);
    EXPECT_EQ(At(8, 8), Rgba(40, 40, 40, 255)) << "behind the cleared depth";
    FullQuad(Rgba(0, 255, 0, 255), 0.25f);
    EXPECT_EQ(At(8, 8), Rgba(0, 255, 0, 255)) << "in front, with the cleared stencil";
    // The depth of 0.1 would pass, so the 3 in the stencil against the reference 4 is what stops
    // this quad.
    HGPU_SetDepthStencilState(state, 4);
    FullQuad(Rgba(0, 0, 255, 255), 0.1f);
    EXPECT_EQ(At(8, 8), Rgba(0, 255, 0, 255)) << "another stencil reference fails";
    // Now both values are replaced in one clear: 0.9 is in front of 1.0 and the stencil matches
    // the reference 4 still set.
    HGPU_ClearDepthStencil(depth, true, 1.0f, true, 4);
    FullQuad(Rgba(0, 0, 255, 255), 0.9f);
    EXPECT_EQ(At(8, 8), Rgba(0, 0, 255, 255)) << "a clear once the texture is made";
    HGPU_SetDepthStencilState(nullptr, 0);
    HGPU_ReleaseDepthStencilState(state);
}

// The swap chain's back buffer gets its storage when first drawn into: the
// clear asked for before must lie under the first drawing.
TEST_F(PipelineTest, BackBufferClearedBeforeItsFirstDrawingKeepsTheClear)
{
    // The same size as the fixture's target, so the viewport and scissor set in SetUp fit it as
    // well.
    ASSERT_EQ(HGPU_CreateSwapChain(kSize, kSize), HGPU_OK);
    HGPU_Texture* back = HGPU_GetBackBuffer();
    HGPU_SetRenderTargets(&back, 1, nullptr);
    const float grey[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    HGPU_ClearRenderTarget(back, grey);
    UpperTriangle(Rgba(255, 0, 0, 255));
    uint32_t corner[2] = {};
    ASSERT_TRUE(HGPU_ReadTexture(back, 1, 1, 1, 1, &corner[0], 4));
    ASSERT_TRUE(HGPU_ReadTexture(back, kSize - 2, kSize - 2, 1, 1, &corner[1], 4));
    EXPECT_EQ(corner[0], Rgba(255, 0, 0, 255)) << "drawn";
    // 0.2 * 255 = 51.
    EXPECT_EQ(corner[1], Rgba(51, 51, 51, 255)) << "cleared";
}

TEST_F(PipelineTest, StencilMasksLaterDraws)
{
    HGPU_DepthStencilDesc write;
    write.stencilEnable = true;
    // Replace stores the reference value, 1, wherever the triangle covers a pixel.
    write.stencilPass = HGPU_STENCIL_REPLACE;
    HGPU_DepthStencilState* writer = HGPU_CreateDepthStencilState(write);
    HGPU_BlendDesc noColour;
    // With no colour channel written, the triangle leaves its mark in the stencil only.
    noColour.writeMask = 0;
    HGPU_BlendState* masked = HGPU_CreateBlendState(noColour);
    HGPU_SetBlendState(masked);
    HGPU_SetDepthStencilState(writer, 1);
    UpperTriangle(Rgba(255, 255, 255, 255));
    EXPECT_EQ(At(1, 1), Rgba(0, 0, 0, 255)) << "write mask 0 draws nothing";
    HGPU_DepthStencilDesc test;
    test.stencilEnable = true;
    // The stencil is 1 under the triangle and still 0 from SetUp elsewhere, so of the full quad
    // only the upper left half gets through.
    test.stencilFunc = HGPU_CMP_EQUAL;
    HGPU_DepthStencilState* tester = HGPU_CreateDepthStencilState(test);
    HGPU_SetBlendState(nullptr);
    HGPU_SetDepthStencilState(tester, 1);
    FullQuad(Rgba(255, 0, 255, 255), 0.5f);
    EXPECT_EQ(At(1, 1), Rgba(255, 0, 255, 255));
    EXPECT_EQ(At(14, 14), Rgba(0, 0, 0, 255));
    HGPU_SetDepthStencilState(nullptr, 0);
    HGPU_ReleaseDepthStencilState(writer);
    HGPU_ReleaseDepthStencilState(tester);
    HGPU_ReleaseBlendState(masked);
}

TEST_F(PipelineTest, BlendUsesSeparateAlphaFactors)
{
    HGPU_BlendDesc desc;
    desc.enable = true;
    desc.srcBlend = HGPU_BLEND_SRC_ALPHA;
    desc.destBlend = HGPU_BLEND_INV_SRC_ALPHA;
    // Alpha has factors of its own: the source's is taken as it is and the target's is dropped.
    desc.srcBlendAlpha = HGPU_BLEND_ONE;
    desc.destBlendAlpha = HGPU_BLEND_ZERO;
    HGPU_BlendState* state = HGPU_CreateBlendState(desc);
    HGPU_SetBlendState(state);
    FullQuad(Rgba(255, 0, 0, 128), 0.5f);
    const uint32_t pixel = At(8, 8);
    // Red is 255 * 128 / 255 over black, so 128, give or take one for rounding.
    EXPECT_NEAR(static_cast<int>(pixel & 0xFF), 128, 1);
    // With the colour factors alpha would come out near 191: about 64 from the source and 127 from
    // the opaque target.
    EXPECT_EQ((pixel >> 24) & 0xFF, 128u) << "alpha written as the source alpha";
    HGPU_SetBlendState(nullptr);
    HGPU_ReleaseBlendState(state);
}

TEST_F(PipelineTest, SamplerFiltersAndAddressModes)
{
    // One red and one blue texel, so the change of colour lies at u = 0.5.
    const uint32_t texels[2] = {Rgba(255, 0, 0, 255), Rgba(0, 0, 255, 255)};
    HGPU_Texture* texture = HGPU_CreateTexture(2, 1, HGPU_Format::R8G8B8A8, HGPU_BIND_SHADER_RESOURCE, 1, texels);
    HGPU_SetTexture(2, texture);
    HGPU_SamplerDesc clampPoint;
    clampPoint.magPoint = clampPoint.minPoint = true;
    clampPoint.addressU = HGPU_ADDRESS_CLAMP;
    HGPU_SamplerState* sampler = HGPU_CreateSamplerState(clampPoint);
    HGPU_SetSampler(2, sampler);
    // u from -1 to 2 across the target: clamped ends, a hard edge in the middle.
    Draw(HGPU_Topology::TriangleStrip, {{-1, -1, 0.5f, 0xFFFFFFFFu, -1, 0}, {-1, 1, 0.5f, 0xFFFFFFFFu, -1, 0},
                                        {1, -1, 0.5f, 0xFFFFFFFFu, 2, 0}, {1, 1, 0.5f, 0xFFFFFFFFu, 2, 0}});
    EXPECT_EQ(At(0, 8), Rgba(255, 0, 0, 255));
    // Pixel 7 samples u = -1 + 3 * 7.5 / 16, about 0.41, inside the red texel. Linear filtering
    // would mix some blue into it. Pixel 9 samples about 0.78, in the blue one.
    EXPECT_EQ(At(7, 8), Rgba(255, 0, 0, 255));
    EXPECT_EQ(At(9, 8), Rgba(0, 0, 255, 255));
    EXPECT_EQ(At(15, 8), Rgba(0, 0, 255, 255));
    HGPU_SetSampler(2, nullptr);
    HGPU_ReleaseSamplerState(sampler);
    // The fixture's texture goes back in the slot before the one bound there is released.
    HGPU_SetTexture(2, white);
    HGPU_ReleaseTexture(texture);
}

TEST_F(PipelineTest, MultisampledTargetResolves)
{
    // Four samples a pixel. At reads the single-sampled target, so the drawing has to be resolved
    // into that first.
    HGPU_Texture* multi = HGPU_CreateTexture(kSize, kSize, HGPU_Format::R8G8B8A8, HGPU_BIND_RENDER_TARGET, 4, nullptr);
    ASSERT_NE(multi, nullptr);
    HGPU_SetRenderTargets(&multi, 1, nullptr);
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    HGPU_ClearRenderTarget(multi, grey);
    UpperTriangle(Rgba(255, 255, 255, 255));
    HGPU_ResolveTexture(target, multi);
    EXPECT_EQ(At(1, 1), Rgba(255, 255, 255, 255));
    // 0.5 * 255 = 127.5, stored as 128. Both pixels read lie away from the diagonal, so all their
    // samples agree.
    EXPECT_EQ(At(14, 14), Rgba(128, 128, 128, 255));
    HGPU_ReleaseTexture(multi);
}

TEST_F(PipelineTest, BrokenShaderReportsItsCompilerLog)
{
    char* log = nullptr;
    HGPU_Shader* broken = HGPU_CreateShader(HGPU_Stage::Pixel, "#version 330 core\nvoid main() { nonsense; }\n",
                                            HGPU_ShaderBindings{}, &log);
    EXPECT_EQ(broken, nullptr);
    // Fatal, because strlen below must not be given a null pointer.
    ASSERT_NE(log, nullptr);
    EXPECT_GT(std::strlen(log), 0u);
    // The log belongs to the caller and was made with new[].
    delete[] log;
}

TEST_F(PipelineTest, ShadersCompiledOnUseDrawAsOthersAndABrokenOneDrawsNothing)
{
    HGPU_Shader* lateVertex = HGPU_CreateShaderOnUse(HGPU_Stage::Vertex, kVertex, VertexBindings());
    HGPU_Shader* latePixel = HGPU_CreateShaderOnUse(HGPU_Stage::Pixel, kPixel, PixelBindings());
    HGPU_Shader* broken =
        HGPU_CreateShaderOnUse(HGPU_Stage::Pixel, "#version 330 core\nvoid main() { nonsense; }\n", HGPU_ShaderBindings{});
    ASSERT_NE(lateVertex, nullptr);
    ASSERT_NE(latePixel, nullptr);
    // Even the broken source gives an object: its text is not compiled before a draw needs it, so
    // the error cannot show here.
    ASSERT_NE(broken, nullptr);
    HGPU_SetShaders(lateVertex, broken);
    // The first draw meets the compile error, the second the pair already known to be broken.
    // Neither may touch the target.
    for (int i = 0; i < 2; ++i) UpperTriangle(Rgba(255, 255, 255, 255));
    EXPECT_EQ(At(1, 1), Rgba(0, 0, 0, 255));
    // The vertex stage compiled for the failed pair serves the next one.
    HGPU_SetShaders(lateVertex, latePixel);
    UpperTriangle(Rgba(255, 0, 255, 255));
    EXPECT_EQ(At(1, 1), Rgba(255, 0, 255, 255));
    EXPECT_EQ(At(14, 14), Rgba(0, 0, 0, 255));
    // The fixture's shaders are bound again before the three here are released.
    HGPU_SetShaders(vertex, pixel);
    HGPU_ReleaseShader(broken);
    HGPU_ReleaseShader(latePixel);
    HGPU_ReleaseShader(lateVertex);
}

TEST_F(PipelineTest, MismatchedStagesDrawNothing)
{
    // The pixel stage reads the colour with another type than the vertex stage writes.
    char* log = nullptr;
    HGPU_Shader* other = HGPU_CreateShader(HGPU_Stage::Pixel,
                                           "#version 330 core\nin vec3 v_Colour;\nout vec4 o;\n"
                                           "void main() { o = vec4(v_Colour, 1.0); }\n",
                                           HGPU_ShaderBindings{}, &log);
    // Deleting a null pointer does nothing, so this holds whether or not a log was written.
    delete[] log;
    // On its own the stage compiles. The clash shows only when it is joined with the vertex stage
    // for a draw.
    ASSERT_NE(other, nullptr);
    HGPU_SetShaders(vertex, other);
    for (int i = 0; i < 2; ++i) UpperTriangle(Rgba(255, 255, 255, 255));
    EXPECT_EQ(At(1, 1), Rgba(0, 0, 0, 255));
    HGPU_ReleaseShader(other);
    HGPU_SetShaders(vertex, pixel);
    // A pair that failed must not spoil later draws with a good one.
    UpperTriangle(Rgba(255, 255, 255, 255));
    EXPECT_EQ(At(1, 1), Rgba(255, 255, 255, 255));
}

TEST_F(PipelineTest, MapRefusesRangesPastTheEnd)
{
    // The buffer is 64 * 24 = 1536 bytes. The range starts 4 bytes before the end and is 8 long,
    // so it runs 4 bytes over.
    EXPECT_EQ(HGPU_MapBuffer(vertices, HGPU_Map::NoOverwrite, 64 * sizeof(Vertex) - 4, 8), nullptr);
    // Added in 32 bits, start and length wrap round to 16, which looks like a range inside the
    // buffer. The check must not rely on that sum.
    EXPECT_EQ(HGPU_MapBuffer(vertices, HGPU_Map::NoOverwrite, 0xFFFFFFF0u, 32), nullptr);
    // The refused calls leave the buffer unmapped, so a range inside it can still be mapped, and
    // only this one needs an unmap.
    void* mapped = HGPU_MapBuffer(vertices, HGPU_Map::NoOverwrite, 8, 8);
    EXPECT_NE(mapped, nullptr);
    HGPU_UnmapBuffer(vertices);
}

}  // namespace

}  // namespace QS_FILE_ID
