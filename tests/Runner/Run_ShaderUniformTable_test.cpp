// The engine's uniforms as a game shader reads them, in a game file run by
// the real runner: the matrices, the ambient colour, each light's direction,
// position and range and colour, and the lighting switch, after every state
// that feeds them, read back from the pixels the shader writes. Fog and the
// alpha test are no uniforms of a game shader: their rows check that they
// change neither the uniforms nor what the shader writes.
//
// The shader writes the bits of its constant buffer into one row of pixels,
// a float a pixel (its four bytes as red, green, blue and alpha), so every
// value comes back exactly. Values are compared within 1e-6 of their size
// (1e-6 near zero), for the matrix products, which the test forms in an order
// of its own; the lighting switch, an integer, exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/DxbcWriter.h"
#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ProcessRun.h"
#include "support/ShaderFixtures.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
using namespace gamecode;

// The constant buffer of the shader, by register: five matrices, then eight
// directions, positions and ranges, colours, the ambient colour and the switch.
constexpr int kMatrices = 0, kDirections = 20, kPositions = 28, kColours = 36, kAmbient = 44, kLighting = 45;
constexpr int kRegisters = 46, kWidth = 4 * kRegisters;

shaderfixtures::Entry UniformShader()
{
    shaderfixtures::Description vertex;
    vertex.inputs = {{"POSITION", 0}};
    vertex.bytecode = dxbc::ClipSpaceVertexProgram();
    shaderfixtures::Description pixel;
    pixel.buffers = {{"$Globals", 0, 16 * kRegisters}};
    // Not in register order: each is found by its name.
    pixel.variables = {{"qs_AmbientColour", 0, 16 * kAmbient, 16, 1, 4, 1, 0},
                       {"qs_Lights_Colour", 0, 16 * kColours, 128, 1, 4, 1, 8},
                       {"qs_Matrices", 0, 16 * kMatrices, 320, 5, 4, 4, 5},
                       {"qs_Lights_Direction", 0, 16 * kDirections, 128, 1, 4, 1, 8},
                       {"qs_LightingEnabled", 0, 16 * kLighting, 4, 2, 1, 1, 0},
                       {"qs_Lights_PosRange", 0, 16 * kPositions, 128, 1, 4, 1, 8}};
    pixel.bytecode = dxbc::RegisterBitsPixelProgram(kRegisters);
    shaderfixtures::Entry entry;
    entry.name = "sh_uniforms";
    entry.vertex = shaderfixtures::DescriptionBytes(vertex);
    entry.pixel = shaderfixtures::DescriptionBytes(pixel);
    entry.attributes = {"in_Position"};
    return entry;
}

// The light state as its built-ins describe it, the expected side of the table.
struct Light {
    float enable = 0;
    int kind = 0;
    float direction[4] = {};
    float position[4] = {};
    float colour[4] = {};
};
struct LightModel {
    Light lights[8];
    uint32_t ambient = 0xFFFFFFFFu;
    bool lighting = false;
};

void SetColour(Light& light, uint32_t colour)
{
    for (int c = 0; c < 4; ++c)
        light.colour[c] = static_cast<float>(((colour | 0xFF000000u) >> (8 * c)) & 0xFF) * 0.003921569f;
}

// One step of a row: its game code and what it does to the light state.
struct Step {
    std::string code;
    std::function<void(LightModel&)> apply = [](LightModel&) {};
};

Step Direction(int i, float x, float y, float z, uint32_t colour)
{
    return {Do("draw_light_define_direction", {Number(i), Number(x), Number(y), Number(z), Number(colour)}),
            [=](LightModel& m) {
                Light& light = m.lights[i];
                const float length = std::sqrt(x * x + y * y + z * z);
                const float n[3] = {x / length, y / length, z / length};
                for (int c = 0; c < 3; ++c) light.direction[c] = -n[c];
                light.direction[3] = 1;
                for (float& v : light.position) v = 0;
                SetColour(light, colour);
                light.kind = 0;
            }};
}

Step Point(int i, float x, float y, float z, float range, uint32_t colour)
{
    return {Do("draw_light_define_point", {Number(i), Number(x), Number(y), Number(z), Number(range), Number(colour)}),
            [=](LightModel& m) {
                Light& light = m.lights[i];
                for (float& v : light.direction) v = 0;
                const float position[4] = {x, y, z, range};
                std::memcpy(light.position, position, sizeof position);
                SetColour(light, colour);
                light.kind = 1;
            }};
}

Step Enable(int i, bool on)
{
    return {Do("draw_light_enable", {Number(i), Number(on ? 1 : 0)}),
            [=](LightModel& m) { m.lights[i].enable = on ? 1.0f : 0.0f; }};
}

Step Ambient(uint32_t word)
{
    return {Do("draw_light_define_ambient", {Number(word)}), [=](LightModel& m) { m.ambient = word; }};
}

Step Lighting(bool on)
{
    return {Do("draw_set_lighting", {Number(on ? 1 : 0)}), [=](LightModel& m) { m.lighting = on; }};
}

Step Code(const std::string& code) { return {code}; }

// matrix_set(which, values) with the 16 values row by row.
std::string SetMatrix(int which, const float (&values)[16])
{
    std::string code = Set("m", Call("array_create", {Number(16), Number(0)}));
    for (int k = 0; k < 16; ++k) code += Do("array_set", {Var("m"), Number(k), Number(values[k])});
    return code + Do("matrix_set", {Number(which), Var("m")});
}

// Distinct values in every element, so that a transposition or a slot
// taken for another shows.
constexpr float kView[16] = {1, 2, 3, 0, -4, 5, 6, 0, 7, -8, 9, 0, 10, 11, -12, 1};
constexpr float kProjection[16] = {0.5f, 0, 0.25f, 0, 0, -0.75f, 0.125f, 0, 0, 0, 0.0625f, 1, -1, 1, 0.5f, 0};
constexpr float kWorld[16] = {2, -1, 0, 0, 1, 2, 0, 0, 0.5f, 0, 3, 0, 100, -200, 300, 1};

struct Row {
    const char* name;
    std::vector<Step> steps;
    bool setsMatrices = false;  // to view, projection and world above
};

// Rows run in order, each on the state the rows before it left.
std::vector<Row> Rows()
{
    return {
        {"at the start", {}},
        {"ambient 0x000080FF: red 1, green 128/255, blue and alpha 0", {Ambient(0x000080FF)}},
        {"ambient with an alpha byte", {Ambient(0x7F336699)}},
        {"directional (-3, 0, -4) in slot 0, not enabled", {Direction(0, -3, 0, -4, 0x123456)}},
        {"slot 0 enabled", {Enable(0, true)}},
        {"directional (3, 0, 4) in slot 1, enabled", {Direction(1, 3, 0, 4, 0xFFFFFF), Enable(1, true)}},
        {"point in slot 0 over the directional: the direction gone", {Point(0, 10, -20, 30, 40, 0x00FF00)}},
        {"directional in slot 0 over the point: position and range gone", {Direction(0, 0, 2, 0, 0xFF0000)}},
        {"slot 0 disabled", {Enable(0, false)}},
        {"every slot: directional in the even ones, point in the odd ones, odd ones enabled",
         {Direction(0, 1, 1, 0, 0x010203), Point(1, -1.5f, 2.25f, -3, 0.5f, 0x040506), Direction(2, 0, 0, -7, 0x070809),
          Point(3, 4, 5, 6, 1000, 0x0A0B0C), Direction(4, -2, 3, 6, 0x0D0E0F), Point(5, 0, 0, 0, 0, 0x101112),
          Direction(6, 1, -1, 1, 0x131415), Point(7, 65536, -0.125f, 9, 7, 0xFFFFFF), Enable(0, false),
          Enable(1, true), Enable(2, false), Enable(3, true), Enable(4, false), Enable(5, true), Enable(6, false),
          Enable(7, true)}},
        {"lighting on", {Lighting(true)}},
        {"fog on", {Code(Do("gpu_set_fog", {Number(1), Number(0xFF0000), Number(0), Number(1)}))}},
        {"alpha test on, reference 254", {Code(Do("gpu_set_alphatestenable", {Number(1)}) +
                                               Do("gpu_set_alphatestref", {Number(254)}))}},
        {"fog and alpha test off", {Code(Do("gpu_set_fog", {Number(0), Number(0), Number(0), Number(1)}) +
                                         Do("gpu_set_alphatestenable", {Number(0)}))}},
        {"matrices set", {Code(SetMatrix(0, kView) + SetMatrix(1, kProjection) + SetMatrix(2, kWorld))}, true},
        {"lighting off", {Lighting(false)}},
    };
}

// A row's drawing: the steps, the shader over the whole surface (one pixel
// high), its pixels and the matrices of its draw (view, projection, world,
// as 48 floats) shown in base64 after "ROW n = " and "MATRICES n = ".
std::string RowCode(size_t n, const Row& row)
{
    std::string code = Do("surface_set_target", {Var("s")}) +
                       Do("draw_clear_alpha", {Number(0xFFFFFF), Number(1)});  // all bits set: NaN
    for (const Step& step : row.steps) code += step.code;
    code += Do("shader_set", {Number(0)}) + Do("draw_primitive_begin", {Number(5)});
    const int corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (const auto& corner : corners) code += Do("draw_vertex", {Number(corner[0]), Number(corner[1])});
    code += Do("draw_primitive_end", {}) + Do("shader_reset", {});
    const std::string write = Do("buffer_write", {Var("mb"), Number(8), Call("array_get", {Var("a"), Var("i")})});
    code += Set("mb", Call("buffer_create", {Number(192), Number(0), Number(1)})) +
            For("w", 0, Number(3), Set("a", Call("matrix_get", {Var("w")})) + For("i", 0, Number(16), write)) +
            Do("surface_reset_target", {}) +
            Do("buffer_get_surface", {Var("b"), Var("s"), Number(0), Number(0), Number(0)});
    const std::string number = std::to_string(n);
    code += Do("show_debug_message", {Text("ROW " + number + " = ") +
                                      Call("buffer_base64_encode", {Var("b"), Number(0), Number(4 * kWidth)}) +
                                      "add.v.v\n"}) +
            Do("show_debug_message", {Text("MATRICES " + number + " = ") +
                                      Call("buffer_base64_encode", {Var("mb"), Number(0), Number(192)}) +
                                      "add.v.v\n"}) +
            Do("buffer_delete", {Var("mb")});
    return code;
}

std::vector<float> Floats(const std::string& bytes)
{
    std::vector<float> out(bytes.size() / 4);
    std::memcpy(out.data(), bytes.data(), 4 * out.size());
    return out;
}

// Row-vector matrices: a then b.
std::vector<float> Product(const float* a, const float* b)
{
    std::vector<float> out(16);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k) out[4 * r + c] += a[4 * r + k] * b[4 * k + c];
    return out;
}

// The registers the shader should hold: the matrices transposed (a
// register a column), then the light state's values.
std::vector<float> Expected(const LightModel& m, const std::vector<float>& matrices)
{
    std::vector<float> out(4 * kRegisters);
    const float* view = matrices.data();
    const float* world = view + 32;
    const std::vector<float> worldView = Product(world, view), all = Product(worldView.data(), view + 16);
    const float* slots[5] = {view, view + 16, world, worldView.data(), all.data()};
    for (int s = 0; s < 5; ++s)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) out[4 * (kMatrices + 4 * s + c) + r] = slots[s][4 * r + c];
    for (int i = 0; i < 8; ++i) {
        const Light& light = m.lights[i];
        for (int c = 0; c < 4; ++c) {
            out[4 * (kDirections + i) + c] = light.direction[c];
            out[4 * (kPositions + i) + c] = light.position[c];
            out[4 * (kColours + i) + c] = light.colour[c] * light.enable;
        }
    }
    for (int c = 0; c < 4; ++c) out[4 * kAmbient + c] = static_cast<float>((m.ambient >> (8 * c)) & 0xFF) / 255.0f;
    return out;
}

std::string UniformName(int reg, int component)
{
    const char* parts = "xyzw";
    const auto named = [&](const char* name, int base) {
        return std::string(name) + "[" + std::to_string(reg - base) + "]." + parts[component];
    };
    if (reg < kDirections)
        return "qs_Matrices[" + std::to_string(reg / 4) + "] column " + std::to_string(reg % 4) + "." + parts[component];
    if (reg < kPositions) return named("qs_Lights_Direction", kDirections);
    if (reg < kColours) return named("qs_Lights_PosRange", kPositions);
    if (reg < kAmbient) return named("qs_Lights_Colour", kColours);
    return named("qs_AmbientColour", kAmbient);
}

bool Close(float got, float want)
{
    return std::fabs(got - want) <= 1e-6f * std::fmax(1.0f, std::fabs(want));
}
}  // namespace

TEST(RunShaderUniformTable, EveryEngineUniformReadsTheStateThatFeedsIt)
{
    const std::vector<Row> rows = Rows();
    testgames::BytecodeGameParts game;
    game.layerMode = true;  // the draw_light_ and gpu_ built-ins
    game.shaders = {UniformShader()};
    std::string create = Set("s", Call("surface_create", {Number(kWidth), Number(1)})) +
                         Set("b", Call("buffer_create", {Number(4 * kWidth), Number(0), Number(1)})) +
                         Do("gpu_set_blendenable", {Number(0)});
    for (size_t n = 0; n < rows.size(); ++n) create += RowCode(n, rows[n]);
    TempFolder dir;
    const ProcessRun run = testgames::RunWithCreate(dir, game, create + Do("game_end", {}));
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    const std::string log = dir.Read("out.log");

    LightModel model;
    for (size_t n = 0; n < rows.size(); ++n) {
        const Row& row = rows[n];
        SCOPED_TRACE(row.name);
        for (const Step& step : row.steps) step.apply(model);
        const std::vector<float> pixels = Floats(testgames::Base64After(log, "ROW " + std::to_string(n) + " = "));
        const std::vector<float> matrices =
            Floats(testgames::Base64After(log, "MATRICES " + std::to_string(n) + " = "));
        ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth)) << log;
        ASSERT_EQ(matrices.size(), 48u) << log;
        if (row.setsMatrices)
            for (int k = 0; k < 16; ++k) {
                EXPECT_EQ(matrices[k], kView[k]) << "view " << k;
                EXPECT_EQ(matrices[16 + k], kProjection[k]) << "projection " << k;
                EXPECT_EQ(matrices[32 + k], kWorld[k]) << "world " << k;
            }
        const std::vector<float> expected = Expected(model, matrices);
        for (int k = 0; k < 4 * kLighting; ++k)
            EXPECT_TRUE(Close(pixels[k], expected[k]))
                << UniformName(k / 4, k % 4) << ": " << pixels[k] << " where " << expected[k] << " was expected";
        int32_t lighting[4];
        std::memcpy(lighting, &pixels[4 * kLighting], sizeof lighting);
        EXPECT_EQ(lighting[0], model.lighting ? 1 : 0) << "qs_LightingEnabled";
        EXPECT_EQ(lighting[1] | lighting[2] | lighting[3], 0) << "past qs_LightingEnabled";
    }
}

}  // namespace QS_FILE_ID
