// Game shaders from the "SHDR" chunk: the reader's checks, the not-compatible
// path, and the whole way from a record through translation to a drawn,
// read-back frame, with the uniform layout rules of the constant buffers.
#include "Graphics/ShaderM.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "GameData/GameData.h"
#include "Graphics/Graphics_DisplayM.h"
#include "Graphics/StateManagerM.h"
#include "Graphics/VertexBuilderM.h"
#include "Host/Host_GPU.h"
#include "support/DxbcWriter.h"
#include "support/GpuTestFrame.h"
#include "support/LoadedGame.h"
#include "support/ShaderFixtures.h"

namespace QS_FILE_ID {

namespace {

using shaderfixtures::Entry;

// The extra byte copied is the terminating zero, so the blob can be read back as a C string.
std::vector<uint8_t> Text(const char* text) { return std::vector<uint8_t>(text, text + std::strlen(text) + 1); }

struct ShaderRecords : LoadedGameTest {};

TEST_F(ShaderRecords, ReadsEntriesSkippingEmptyOffsets)
{
    // The entries cover three cases: only a vertex program, only a pixel program, and neither.
    Entry b;
    b.name = "sh_b";
    b.attributes = {"in_Position", "in_Colour"};
    b.vertex = Text("syntax error at line 3");
    Entry c;
    c.name = "sh_c";
    c.pixel = Text("pixel error");
    Entry none;
    none.name = "sh_none";
    // The leading nullopt becomes an empty offset. It takes no id, so the three real entries are
    // numbered 0 to 2 and "sh_b" is found at 0 rather than 1.
    ASSERT_TRUE(Load(shaderfixtures::Game({std::nullopt, b, c, none}))) << GameData_LastError();
    ASSERT_EQ(Shader_Count(), 3);
    EXPECT_EQ(Shader_Find("sh_b"), 0);
    EXPECT_EQ(Shader_Find("sh_none"), 2);
    // Names are compared with case.
    EXPECT_EQ(Shader_Find("SH_B"), -1);
    const ShaderResource* first = Shader_Get(0);
    ASSERT_EQ(first->attributeNames.size(), 2u);
    EXPECT_STREQ(first->attributeNames[1], "in_Colour");
    EXPECT_EQ(first->type, 1);
    // A lone program field holds the other target's compile error.
    EXPECT_EQ(first->errorText, "syntax error at line 3");
    // Stage 0 stands for the vertex program and 1 for the pixel program.
    EXPECT_EQ(first->errorStage, 0);
    EXPECT_EQ(Shader_Get(1)->errorText, "pixel error");
    EXPECT_EQ(Shader_Get(1)->errorStage, 1);
    EXPECT_EQ(Shader_Get(2)->errorText, "Invalid shader");
    EXPECT_NE(log.Text().find("Invalid shader (is it marked as incompatible type for this target?) \"sh_none\":\n"),
              std::string::npos);
    EXPECT_EQ(log.Text().find("\"sh_b\""), std::string::npos);
}

TEST_F(ShaderRecords, ProgramBlockFieldsAreKept)
{
    gamedata::FormWriter w;
    w.Gen8(gamedata::GeneralHeader{});
    gamedata::Chunk& c = w.Add("SHDR");
    // The count takes bytes 0 to 3 and the entry's offset bytes 4 to 7, so the entry itself starts
    // at payload position 8.
    c.U32(1).Offset(8);
    // The top bit of the type word announces the version number and program block that follow the
    // attribute count; the low bits still hold the type.
    c.String("sh_block").U32(0x80000000u | 1);
    c.Zeros(4 * 8).U32(0);         // programs 1-6, both device programs, no attributes
    c.U32(2);                      // block version 2
    // Program offsets alternate with plain numbers: the first Offset(8) becomes programs[6] and
    // the 7 after it words[0]. The last two offsets, 8 and 12, become programs[10] and
    // programs[11], which is why the first equals programs[6] and the second lies 4 bytes further
    // on.
    c.Offset(8).I32(7).U32(0).I32(8).U32(0).I32(9).U32(0).I32(10).Offset(8).U32(0).Offset(12);
    w.Strg();
    ASSERT_TRUE(Load(w.Finish())) << GameData_LastError();
    const ShaderResource* s = Shader_Get(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->words[0], 7);
    EXPECT_EQ(s->words[3], 10);
    EXPECT_EQ(s->programs[6], s->programs[10]);
    EXPECT_NE(s->programs[6], nullptr);
    EXPECT_EQ(s->programs[11], s->programs[6] + 4);
    // Programs in the block do not make the shader usable here, because both device programs are
    // empty.
    EXPECT_EQ(s->errorText, "Invalid shader");
}

TEST_F(ShaderRecords, MalformedEntriesRefuseTheChunk)
{
    // A full entry has 11 words: name, type, six programs, two device programs and the attribute
    // count. The count 0x40000000 is chosen for its size: at 4 bytes each it makes 2^32 bytes,
    // which would wrap to 0 in 32-bit arithmetic and slip past a bounds check done that way.
    struct Case { const char* what; std::vector<uint32_t> words; };
    // Each payload: count 1, the entry's offset as a payload position (patched), then the entry.
    const Case cases[] = {
        {"entry cut short", {0, 0, 0}},
        {"name outside the file", {0x7FFFFFF0u, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"program outside the chunk", {0, 1, 0, 0, 0, 0, 0, 0, 0x7FFFFFF0u, 0, 0}},
        {"attribute count past the chunk", {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0x40000000u}},
        {"program block cut short", {0, 0x80000001u, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0}},
    };
    for (const Case& k : cases) {
        gamedata::FormWriter w;
        w.Gen8(gamedata::GeneralHeader{});
        gamedata::Chunk& c = w.Add("SHDR");
        c.U32(1).Offset(8);
        // The words go in raw, not through Offset, so the bad positions reach the reader
        // unpatched.
        for (uint32_t word : k.words) c.U32(word);
        w.Strg();
        EXPECT_FALSE(Load(w.Finish())) << k.what;
        EXPECT_NE(std::string(GameData_LastError()).find("SHDR"), std::string::npos) << k.what;
        // One bad entry refuses the whole chunk, and no partly read shader may stay in the list.
        EXPECT_EQ(Shader_Count(), 0) << k.what;
        testgames::Unload();
    }
}

TEST_F(ShaderRecords, WithoutADeviceBothProgramsAreNotCompatible)
{
    // Both programs are valid, and only the device is absent. The vertex program is tried first,
    // so its message is the one kept, and the backend and uniform handles stay at -1.
    ASSERT_TRUE(Load(shaderfixtures::Game({shaderfixtures::TintShader("sh_tint", false)})));
    EXPECT_EQ(Shader_Get(0)->errorText, "Vertex shader not compatible with this device");
    EXPECT_EQ(Shader_Get(0)->backend, -1);
    EXPECT_EQ(Shader_Get(0)->matricesUniform, -1);
}

TEST(ShaderUsage, SemanticNamesMapToUsageCodes)
{
    // Case is ignored, as "color" and "Normal" show. Names without a code of their own, such as
    // "MYSTERY", get 4, the same as "texcoord".
    const std::pair<const char*, int> cases[] = {{"POSITION", 1}, {"color", 2},    {"Normal", 3},  {"texcoord", 4},
                                                 {"BLENDINDICES", 6}, {"FOG", 12}, {"DEPTH", 4}, {"SAMPLE", 4},
                                                 {"MYSTERY", 4}};
    for (const auto& [name, code] : cases) EXPECT_EQ(Shader_UsageFromSemantic(name), code) << name;
}

// --- on the software device ---

struct V24 { float u, v; uint32_t colour; float x, y, z; };
// Used for world and view, so the projection alone places the vertices.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// A test first loads its shaders, then calls Use, Tint and LeftHalf in that order and reads pixels
// back from the 32 × 32 frame. Use has to come before Tint, because uniforms are written to the
// current shader.
class ShaderDevice : public LoadedGameTest {
protected:
    std::unique_ptr<GpuTestFrame> frame;

    void SetUp() override
    {
        frame = std::make_unique<GpuTestFrame>(32, 32);
        ASSERT_TRUE(frame->ok);
        // With blending off a pixel takes the shader's output as it is, so the expected colours
        // need no share of the background.
        StateManagerM::SetRenderState(RS_BLENDENABLE, 0);
        GR_D3D_Clear(Rgba(0, 0, 0, 255), 1.0f, 0, CLEAR_COLOUR);
        // Pixels to clip space with the top-left origin.
        const float projection[16] = {2.0f / 32, 0, 0, 0, 0, -2.0f / 32, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
        // The translation sits in the last four elements. Pixel x 16 maps to 16 × 2 / 32 − 1 = 0,
        // the middle of clip space, while y 0 maps to 1 at the top and y 32 to −1 at the bottom.
        GR_D3D_SetMatrix(MATRIX_WORLD, kIdentity);
        GR_D3D_SetMatrix(MATRIX_VIEW, kIdentity);
        GR_D3D_SetMatrix(MATRIX_PROJECTION, projection);
    }
    void TearDown() override
    {
        // Shaders hold device objects, so they are freed while the frame still exists; the base
        // class cleans up last.
        Shader_FreeAll();
        frame.reset();
        LoadedGameTest::TearDown();
    }

    // A white rectangle of 24-byte vertices over x 0..16, y 0..32.
    static void LeftHalf(uint32_t colour = 0xFFFFFFFF)
    {
        auto* v = static_cast<V24*>(GR_VertexBuilder_AllocVerts(PR_TRIANGLELIST, nullptr, 24, 6));
        // A failed ASSERT in a helper returns from the helper only. The calling test would go on
        // and fail at its pixel checks.
        ASSERT_NE(v, nullptr);
        const V24 a{0, 0, colour, 0, 0, 0}, b{1, 0, colour, 16, 0, 0}, c{0, 1, colour, 0, 32, 0},
            d{1, 1, colour, 16, 32, 0};
        // Two triangles, a-b-c and b-d-c, share the edge from b to c and turn the same way on
        // screen.
        v[0] = a, v[1] = b, v[2] = c, v[3] = b, v[4] = d, v[5] = c;
    }
    static void Use(int id)
    {
        Shader_SetPending(id);
        Shader_Apply();
    }
    static void Tint(float r, float g, float b, float a)
    {
        const float values[4] = {r, g, b, a};
        // The handle is looked up in the current record on each call, so the same helper serves
        // any shader that has a "tint" uniform.
        ASSERT_TRUE(Shader_SetUniformF(Shader_GetUniformIndex(Shader_GetCurrentRecord(), "tint"), 4, values));
    }
};

TEST_F(ShaderDevice, TranslatedProgramsDrawTheTint)
{
    ASSERT_TRUE(Load(shaderfixtures::Game(
        {shaderfixtures::TintShader("sh_plain", false), shaderfixtures::TintShader("sh_textured", true)})));
    for (int id = 0; id < 2; ++id) {
        const ShaderResource* s = Shader_Get(id);
        ASSERT_TRUE(s->errorText.empty()) << s->errorText;
        EXPECT_GE(s->backend, 0);
        EXPECT_GE(s->matricesUniform, 0);
        EXPECT_EQ(s->ambientUniform, -1);
    }
    // A program without a base texture sampler gets -1; in the textured one it is at slot 0.
    EXPECT_EQ(Shader_Get(0)->baseTextureSampler, -1);
    EXPECT_EQ(Shader_Get(1)->baseTextureSampler, 0);

    Use(0);
    Tint(1, 0.5f, 0, 1);
    LeftHalf();
    // Half intensity is 127.5 of 255, which may round either way, hence the tolerance of 2. The
    // second pixel lies right of x 16 and keeps the clear colour.
    EXPECT_TRUE(Near(frame->Pixel(4, 16), Rgba(255, 128, 0, 255), 2)) << std::hex << frame->Pixel(4, 16);
    EXPECT_EQ(frame->Pixel(28, 16), Rgba(0, 0, 0, 255));

    // The textured program samples the white texture the batcher binds for
    // "no texture", times the vertex colour.
    Use(1);
    Tint(1, 0.5f, 1, 1);
    // The colour's bytes run alpha, blue, green, red from the top, so this is red 0, green 255,
    // blue 128. Times the tint (1, 0.5, 1) it gives 0, 128, 128.
    LeftHalf(0xFF80FF00);
    EXPECT_TRUE(Near(frame->Pixel(8, 8), Rgba(0, 128, 128, 255), 2)) << std::hex << frame->Pixel(8, 8);

    // Back to the built-in programs.
    Use(-1);
    // The last tint would halve green to 128. A full 255 shows that the built-in programs ignore
    // it.
    LeftHalf(0xFF00FF00);
    EXPECT_TRUE(Near(frame->Pixel(8, 8), Rgba(0, 255, 0, 255), 2)) << std::hex << frame->Pixel(8, 8);
}

// The translated vertex program mirrors the position itself, as the device
// asks: the top-left quarter stays top-left.
TEST_F(ShaderDevice, PositionsKeepTheTopLeftOrigin)
{
    ASSERT_TRUE(Load(shaderfixtures::Game({shaderfixtures::TintShader("sh_plain", false)})));
    Use(0);
    Tint(1, 1, 1, 1);
    // The square fills just one quarter, so a flip on either axis would move it: to (4, 28) if y
    // were mirrored wrongly, to (28, 4) if x were.
    auto* v = static_cast<V24*>(GR_VertexBuilder_AllocVerts(PR_TRIANGLESTRIP, nullptr, 24, 4));
    ASSERT_NE(v, nullptr);
    v[0] = {0, 0, 0xFFFFFFFF, 0, 0, 0.5f};
    v[1] = {0, 0, 0xFFFFFFFF, 16, 0, 0.5f};
    v[2] = {0, 0, 0xFFFFFFFF, 0, 16, 0.5f};
    v[3] = {0, 0, 0xFFFFFFFF, 16, 16, 0.5f};
    EXPECT_EQ(frame->Pixel(4, 4), Rgba(255, 255, 255, 255));
    EXPECT_EQ(frame->Pixel(4, 28), Rgba(0, 0, 0, 255));
    EXPECT_EQ(frame->Pixel(28, 4), Rgba(0, 0, 0, 255));
}

TEST_F(ShaderDevice, UniformValuesSurviveADeviceReset)
{
    ASSERT_TRUE(Load(shaderfixtures::Game({shaderfixtures::TintShader("sh_plain", false)})));
    Use(0);
    Tint(0, 1, 0, 1);
    // Tint is not called again after this, so the green below can come only from values kept
    // outside the lost device. The matrices are not set again either, and pixel (4, 4) is covered
    // only if the projection still holds.
    GR_D3D_RecreateDevice();
    ASSERT_TRUE(Start_Frame());
    StateManagerM::SetRenderState(RS_BLENDENABLE, 0);
    // The shader has to be applied again so that its programs are bound on the new device.
    Use(0);
    LeftHalf();
    EXPECT_TRUE(Near(frame->Pixel(4, 4), Rgba(0, 255, 0, 255), 2)) << std::hex << frame->Pixel(4, 4);
}

TEST_F(ShaderDevice, ProgramsTheDeviceCannotTakeAreNotCompatible)
{
    // Each entry starts from a working shader and spoils one thing, so the message expected for it
    // has a single cause.
    Entry badPixel = shaderfixtures::TintShader("sh_bad_pixel", false);
    shaderfixtures::Description pixel = shaderfixtures::TintPixel(false);
    pixel.bytecode = dxbc::UntranslatablePixelProgram();
    badPixel.pixel = shaderfixtures::DescriptionBytes(pixel);

    Entry badChecksum = shaderfixtures::TintShader("sh_bad_sum", false);
    shaderfixtures::Description vertex = shaderfixtures::PassThroughVertex();
    // Bytes 4 to 19 of a DXBC container hold its checksum. Flipping a bit in byte 5 leaves the
    // program itself intact but makes the sum wrong.
    vertex.bytecode[5] ^= 0x40;
    badChecksum.vertex = shaderfixtures::DescriptionBytes(vertex);

    Entry swapped = shaderfixtures::TintShader("sh_swapped", false);
    // Both stages are wrong after the swap, and the vertex program is checked first, so that is
    // the stage reported.
    std::swap(swapped.vertex, swapped.pixel);

    // A description whose bytecode runs past the chunk's end.
    Entry cut = shaderfixtures::TintShader("sh_cut", false);
    cut.pixel->at(0x18) = 0xFF;
    cut.pixel->at(0x19) = 0xFF;

    // Loading still succeeds. A program that cannot be used disables its own shader only, unlike a
    // malformed entry, which refuses the whole chunk.
    ASSERT_TRUE(Load(shaderfixtures::Game({badPixel, badChecksum, swapped, cut}))) << GameData_LastError();
    const char* expected[] = {"Pixel shader not compatible with this device", "Vertex shader not compatible with this device",
                              "Vertex shader not compatible with this device", "Pixel shader not compatible with this device"};
    for (int id = 0; id < 4; ++id) {
        EXPECT_EQ(Shader_Get(id)->errorText, expected[id]) << id;
        EXPECT_EQ(Shader_Get(id)->backend, -1) << id;
    }
    EXPECT_NE(log.Text().find("Shader translation failed (pixel program)"), std::string::npos);

    // Applied, such a shader draws nothing of its own and takes no uniforms.
    Use(0);
    const float values[4] = {1, 1, 1, 1};
    // Handle 0 would be the first uniform of a working shader; here there is no list to find it
    // in.
    EXPECT_FALSE(Shader_SetUniformF(0, 4, values));
    LeftHalf();
    // No pixel is checked after this: the point is that drawing with such a shader current runs
    // through to the flush.
    GR_VertexBuilder_Flush();
}

// A description of uniforms for the layout rules; the pass-through programs
// carry it (their own buffers are what the device reads).
TEST_F(ShaderDevice, UniformWritesFollowTheRegisterLayout)
{
    Entry e = shaderfixtures::TintShader("sh_layout", false);
    shaderfixtures::Description vertex = shaderfixtures::PassThroughVertex();
    // The buffer in slot 1 has 128 bytes, enough for the weights at 0 to 47 and the matrix at 48
    // to 111.
    vertex.buffers.push_back({"extra", 1, 128});
    vertex.variables.push_back({"_weights", 1, 0, 48, 0, 1, 1, 3});   // float weights[3]
    vertex.variables.push_back({"model", 1, 48, 64, 5, 4, 4, 0});     // float4x4
    vertex.variables.push_back({"lost", 7, 0, 16, 0, 4, 1, 0});       // no such buffer: left out
    e.vertex = shaderfixtures::DescriptionBytes(vertex);
    ASSERT_TRUE(Load(shaderfixtures::Game({e})));
    const ShaderResource* s = Shader_Get(0);
    ASSERT_GE(s->backend, 0) << s->errorText;
    Use(0);
    // The leading underscore of "_weights" is dropped for the lookup, and a name asked for with an
    // underscore, like "_tint" below, is not found.
    const int weights = Shader_GetUniformIndex(s, "weights");
    const int model = Shader_GetUniformIndex(s, "model");
    ASSERT_GE(weights, 0);
    ASSERT_GE(model, 0);
    EXPECT_EQ(Shader_GetUniformIndex(s, "lost"), -1);
    EXPECT_EQ(Shader_GetUniformIndex(s, "_tint"), -1);

    const float three[3] = {1, 2, 3};
    // Each array element takes a whole 16-byte register, so three floats fill 48 bytes and land at
    // float positions 0, 4 and 8. The gaps between them stay 0.
    ASSERT_TRUE(Shader_SetUniformFArray(weights, 3, three));
    uint32_t size = 0;
    const auto* bytes = reinterpret_cast<const float*>(Shader_UniformBytes(s->backend, weights, &size));
    ASSERT_EQ(size, 48u);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[4], 2);
    EXPECT_EQ(bytes[8], 3);
    EXPECT_EQ(bytes[1], 0);

    float m[16];
    for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(i);
    // The matrix is stored transposed: source element i goes to (i % 4) × 4 + i / 4. Element 4
    // lands at 1 and element 1 at 4, while 15 stays in place.
    ASSERT_TRUE(Shader_SetUniformMatrix(model, 1, m));
    const auto* stored = reinterpret_cast<const float*>(Shader_UniformBytes(s->backend, model, &size));
    EXPECT_EQ(stored[1], 4);   // element (row 0, column 1) holds source (row 1, column 0)
    EXPECT_EQ(stored[4], 1);
    EXPECT_EQ(stored[15], 15);

    // Handles past the list, and no current shader, change nothing.
    const float values[4] = {9, 9, 9, 9};
    EXPECT_FALSE(Shader_SetUniformF(4, 4, values));
    EXPECT_FALSE(Shader_SetUniformF(-1, 4, values));
    Use(-1);
    // The handle was valid a moment ago, but with no current shader there is nothing to write to.
    // The first weight must still be 1, not 9.
    EXPECT_FALSE(Shader_SetUniformF(weights, 1, values));
    EXPECT_EQ(bytes[0], 1);
}

TEST_F(ShaderDevice, SamplersAndLayoutsAreFoundAndCached)
{
    Entry e = shaderfixtures::TintShader("sh_samplers", true);
    shaderfixtures::Description pixel = shaderfixtures::TintPixel(true);
    // The prefix "sampler__" is dropped from the name. The lookup returns the slot, 3, and not the
    // position in the sampler list.
    pixel.samplers.push_back({"sampler__noise", 3});
    e.pixel = shaderfixtures::DescriptionBytes(pixel);
    ASSERT_TRUE(Load(shaderfixtures::Game({e})));
    const ShaderResource* s = Shader_Get(0);
    ASSERT_GE(s->backend, 0) << s->errorText;
    EXPECT_EQ(Shader_GetSamplerIndex(s, "noise"), 3);
    EXPECT_EQ(Shader_GetSamplerIndex(s, "qs_BaseTexture"), 0);
    EXPECT_EQ(Shader_GetSamplerIndex(s, "missing"), -1);

    // Input layouts are kept per shader and vertex size in bytes.
    HGPU_InputLayout* layout24 = Shader_GetInputLayout(s->backend, 24);
    ASSERT_NE(layout24, nullptr);
    EXPECT_EQ(Shader_GetInputLayout(s->backend, 36), Shader_GetInputLayout(s->backend, 36));
    // Asking for size 36 in between must not displace the layout for 24, so the same pointer comes
    // back.
    EXPECT_EQ(Shader_GetInputLayout(s->backend, 24), layout24);
    // No vertex format has this size, so the result is null instead of a layout that does not fit.
    EXPECT_EQ(Shader_GetInputLayout(s->backend, 12345), nullptr);
}

}  // namespace

}  // namespace QS_FILE_ID
