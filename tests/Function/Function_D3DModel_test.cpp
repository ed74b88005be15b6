// The d3d_model_ built-ins through the built-in table: the commands they add,
// saving and loading through the save area and the bundle, drawing, and ids
// and arguments that are wrong.
#include "Function/Function_D3DModel.h"


#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "Base/Console.h"
#include "Function/BuiltinCallFixture.h"
#include "GameData/GameHeader.h"
#include "Graphics/Graphics_3D_Model.h"
#include "Graphics/Graphics_Legacy3D.h"
#include "Graphics/Graphics_Primitive.h"
#include "Graphics/VertexBuilderM.h"
#include "IO/LoadSave.h"
#include "support/FileWorld.h"
#include "support/GpuTestFrame.h"
#include "support/RecordingConsole.h"

namespace QS_FILE_ID {

using ::testing::HasSubstr;

namespace {

// Runs the d3d_model_ built-ins against real models and a temporary save area and game folder.
// Each test creates a model by name, calls built-ins on its id and then reads the stored commands,
// the files, the log or the drawn pixels. The fixture joins the built-in call support with
// FileWorld and swaps in a recording console, so messages to the log and errors raised by calls
// can be checked apart. Models and the log pointer are global, and TearDown frees the first and
// restores the second.
struct D3DModelFunctions : BuiltinCallFixture, FileWorld {
    tagIConsole* savedLog = nullptr;
    RecordingConsole log;

    void SetUp() override
    {
        BuiltinCallFixture::SetUp();
        // Has to be false before the registration below, or the names are not added.
        LayerMode = false;
        InitD3DModelFunctions();
        ASSERT_TRUE(Enter());
        savedLog = LogConsole;
        LogConsole = &log;
    }
    void TearDown() override
    {
        // Models outlive the calls that made them, so whatever a test leaves behind is freed here
        // and tests need not destroy their own.
        Model_FreeAll();
        LogConsole = savedLog;
        EXPECT_TRUE(Leave());
        BuiltinCallFixture::TearDown();
    }
    // Calls a built-in that sets no result.
    void Run(const char* name, std::vector<ScriptValue> args)
    {
        // An undefined result is part of what is tested: a built-in that began to return a value
        // would fail here, under its own name.
        ScriptValue result = Call(name, std::move(args));
        EXPECT_EQ(result.Kind(), VALUE_UNDEFINED) << name;
        ScriptValue_SetUndefined(&result);
    }
    // Puts the model id in front of the values, since these built-ins take it as their first
    // argument.
    static std::vector<ScriptValue> Args(int id, std::vector<double> values)
    {
        std::vector<ScriptValue> args{R(id)};
        for (double v : values) args.push_back(R(v));
        return args;
    }
    // Returns a copy, so the list stays usable when later calls change or free the model. An id
    // without a model gives an empty list, just as an empty model does; use Model_Exists to tell
    // them apart.
    static std::vector<ModelCommand> Commands(int id)
    {
        int count = 0;
        const ModelCommand* c = Model_Commands(id, &count);
        return c ? std::vector<ModelCommand>(c, c + count) : std::vector<ModelCommand>{};
    }
};

TEST_F(D3DModelFunctions, BuiltinsAddTheirCommandsInArgumentOrder)
{
    struct Case {
        const char* name;
        std::vector<double> args;
        int kind;
        std::vector<double> fields;  // integer fields compared as integers
    };
    // The fields leave out the model id, so field 0 is the second argument of the call. Step
    // counts lose their fraction: the cylinder's 10.9 is stored as 10. Both spellings of colour
    // must give the same command kind.
    const Case cases[] = {
        {"d3d_model_primitive_begin", {5}, MODEL_BEGIN, {5}},
        {"d3d_model_primitive_end", {}, MODEL_END, {}},
        {"d3d_model_vertex", {1, 2, 3}, MODEL_VERTEX, {1, 2, 3}},
        {"d3d_model_vertex_colour", {1, 2, 3, 0xFF, 0.5}, MODEL_VERTEX_COLOUR, {1, 2, 3, 0xFF, 0.5}},
        {"d3d_model_vertex_color", {1, 2, 3, 0xFF, 0.5}, MODEL_VERTEX_COLOUR, {1, 2, 3, 0xFF, 0.5}},
        {"d3d_model_vertex_texture", {1, 2, 3, 4, 5}, MODEL_VERTEX_TEXTURE, {1, 2, 3, 4, 5}},
        {"d3d_model_vertex_texture_colour", {1, 2, 3, 4, 5, 6, 7}, MODEL_VERTEX_TEXTURE_COLOUR, {1, 2, 3, 4, 5, 6, 7}},
        {"d3d_model_vertex_texture_color", {1, 2, 3, 4, 5, 6, 7}, MODEL_VERTEX_TEXTURE_COLOUR, {1, 2, 3, 4, 5, 6, 7}},
        {"d3d_model_vertex_normal", {1, 2, 3, 4, 5, 6}, MODEL_VERTEX_NORMAL, {1, 2, 3, 4, 5, 6}},
        {"d3d_model_vertex_normal_colour", {1, 2, 3, 4, 5, 6, 7, 8}, MODEL_VERTEX_NORMAL_COLOUR,
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {"d3d_model_vertex_normal_color", {1, 2, 3, 4, 5, 6, 7, 8}, MODEL_VERTEX_NORMAL_COLOUR,
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {"d3d_model_vertex_normal_texture", {1, 2, 3, 4, 5, 6, 7, 8}, MODEL_VERTEX_NORMAL_TEXTURE,
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {"d3d_model_vertex_normal_texture_colour", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         MODEL_VERTEX_NORMAL_TEXTURE_COLOUR, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"d3d_model_vertex_normal_texture_color", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         MODEL_VERTEX_NORMAL_TEXTURE_COLOUR, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"d3d_model_block", {1, 2, 3, 4, 5, 6, 7, 8}, MODEL_BLOCK, {1, 2, 3, 4, 5, 6, 7, 8}},
        // The closed flag is a bool: anything above 0.5 is closed.
        {"d3d_model_cylinder", {1, 2, 3, 4, 5, 6, 7, 8, 0.75, 10.9}, MODEL_CYLINDER, {1, 2, 3, 4, 5, 6, 7, 8, 1, 10}},
        {"d3d_model_cone", {1, 2, 3, 4, 5, 6, 7, 8, 0.25, 24}, MODEL_CONE, {1, 2, 3, 4, 5, 6, 7, 8, 0, 24}},
        {"d3d_model_ellipsoid", {1, 2, 3, 4, 5, 6, 7, 8, 9}, MODEL_ELLIPSOID, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"d3d_model_wall", {1, 2, 3, 4, 5, 6, 7, 8}, MODEL_WALL, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"d3d_model_floor", {1, 2, 3, 4, 5, 6, 7, 8}, MODEL_FLOOR, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    const int model = static_cast<int>(Num("d3d_model_create"));
    // All cases go into one model, so command k belongs to case k. The size check below also
    // catches a built-in that adds no command or more than one.
    for (const Case& c : cases) Run(c.name, Args(model, c.args));
    const std::vector<ModelCommand> commands = Commands(model);
    ASSERT_EQ(commands.size(), std::size(cases));
    for (size_t k = 0; k < commands.size(); ++k) {
        const Case& c = cases[k];
        const ModelCommand& got = commands[k];
        EXPECT_EQ(got.kind, c.kind) << c.name;
        // All ten fields are checked, and those past the command's own arguments must be zero.
        for (int n = 0; n < 10; ++n) {
            const double want = n < static_cast<int>(c.fields.size()) ? c.fields[static_cast<size_t>(n)] : 0;
            // A field is read as an integer or a float, and the reader must know which was stored.
            // Colours are integers, at 3 after a bare position, 5 after texture coordinates, 6
            // after a normal and 8 after both. So are the cylinder's and cone's closed flag and
            // steps (8 and 9) and the ellipsoid's steps (8).
            const bool integer = (c.kind == MODEL_VERTEX_COLOUR && n == 3) ||
                                 (c.kind == MODEL_VERTEX_TEXTURE_COLOUR && n == 5) ||
                                 (c.kind == MODEL_VERTEX_NORMAL_COLOUR && n == 6) ||
                                 (c.kind == MODEL_VERTEX_NORMAL_TEXTURE_COLOUR && n == 8) ||
                                 ((c.kind == MODEL_CYLINDER || c.kind == MODEL_CONE) && n >= 8) ||
                                 (c.kind == MODEL_ELLIPSOID && n == 8);
            const double value = integer ? got.fields[n].i : got.fields[n].f;
            EXPECT_EQ(value, want) << c.name << " field " << n;
        }
    }
    EXPECT_EQ(TakeError(), "");
    EXPECT_EQ(log.text, "");
}

TEST_F(D3DModelFunctions, SaveAndLoadGoThroughTheSaveAreaAndTheBundle)
{
    const int model = static_cast<int>(Num("d3d_model_create"));
    Run("d3d_model_block", Args(model, {1, 2, 3, 4, 5, 6, 7, 8}));
    Run("d3d_model_save", {R(model), S("models/deep/m.txt")});
    // The second line of the file is the command count, here 1, and each command line opens with
    // its kind, 10 for a block.
    EXPECT_THAT(root.Read("save/models/deep/m.txt"), HasSubstr("100\n1\n10 "))
        << "the folders are made under the save area";

    const int copy = static_cast<int>(Num("d3d_model_create"));
    EXPECT_EQ(Num("d3d_model_load", {R(copy), S("models/deep/m.txt")}), 1);
    ASSERT_EQ(Commands(copy).size(), 1u);
    // The last argument is checked because it shows that the whole command line survived the trip
    // through text.
    EXPECT_EQ(Commands(copy)[0].fields[7].f, 8.0f);

    // This file lies only in the game folder, so the load must look beyond the save area. Its
    // command line holds kind 14 and ten fields: the wall's eight values and two zeros.
    root.Write("game/bundled.txt", "100\n1\n14 0 0 0 1 1 1 1 1 0 0\n");
    EXPECT_EQ(Num("d3d_model_load", {R(copy), S("bundled.txt")}), 1);
    // The copy held a block before this load and still has one command after it, so loading
    // replaces the contents and does not append.
    ASSERT_EQ(Commands(copy).size(), 1u);
    EXPECT_EQ(Commands(copy)[0].kind, MODEL_WALL);

    EXPECT_EQ(Num("d3d_model_load", {R(copy), S("absent.txt")}), 0);
    // The log has not been cleared yet, so the exact match also shows that the earlier saves and
    // loads wrote nothing to it.
    EXPECT_EQ(log.text, "d3d_model_load - unable to find file absent.txt\n");
    EXPECT_EQ(Commands(copy).size(), 1u) << "a missing file changes nothing";

    // Found but not a model: 0, the model is left empty, the log says why.
    log.text.clear();
    // The count promises five commands but no command line follows.
    root.Write("game/broken.txt", "100\n5\n");
    EXPECT_EQ(Num("d3d_model_load", {R(copy), S("broken.txt")}), 0);
    EXPECT_TRUE(Commands(copy).empty());
    EXPECT_THAT(log.text,
                HasSubstr("broken.txt has a command count of 5, more than the file can hold; the model is left empty"));

    log.text.clear();
    // An absolute path leads out of the save area and must be refused without touching the disk
    // there.
    Run("d3d_model_save", {R(model), S("/etc/outside.txt")});
    // Said once, by the save itself.
    EXPECT_EQ(log.text, "Error! not allowing save with filename '/etc/outside.txt'\n");
    EXPECT_FALSE(std::filesystem::exists("/etc/outside.txt"));
}

TEST_F(D3DModelFunctions, IdsThatNameNoModelDoNothingQuietly)
{
    // Three sorts of bad id are tried below: one that was valid and then destroyed, a negative
    // one, and 4096, which was never handed out.
    const int model = static_cast<int>(Num("d3d_model_create"));
    Run("d3d_model_destroy", {R(model)});
    // A well-formed file with no commands, so that the load's 0 can only come from the absent
    // model and not from the file.
    root.Write("save/m.txt", "100\n0\n");
    Run("d3d_model_vertex", Args(model, {1, 2, 3}));
    Run("d3d_model_cone", Args(-1, {0, 0, 0, 1, 1, 1, 1, 1, 1, 8}));
    Run("d3d_model_draw", {R(4096), R(0), R(0), R(0), R(-1)});
    Run("d3d_model_clear", {R(model)});
    Run("d3d_model_destroy", {R(model)});
    Run("d3d_model_save", {R(model), S("out.txt")});
    EXPECT_EQ(Num("d3d_model_load", {R(model), S("m.txt")}), 0) << "there is no model to load into";
    EXPECT_EQ(log.text, "");
    EXPECT_EQ(root.Read("save/out.txt"), "<missing>");
    // None of the calls, the load included, may bring the destroyed model back.
    EXPECT_FALSE(Model_Exists(model));
    EXPECT_EQ(TakeError(), "");
}

TEST_F(D3DModelFunctions, WrongArgumentKindsAreFatalAndShortCallsReported)
{
    const int model = static_cast<int>(Num("d3d_model_create"));
    // Argument numbers in the messages start at 1 and count the model id, so the second coordinate
    // is argument 3.
    Run("d3d_model_vertex", {R(model), R(1), S("two"), R(3)});
    EXPECT_THAT(TakeError(), HasSubstr("d3d_model_vertex argument 3 incorrect type (string)"));
    Run("d3d_model_draw", {R(model), R(0), R(0), R(0), A({1})});
    EXPECT_THAT(TakeError(), HasSubstr("d3d_model_draw argument 5 incorrect type (array)"));
    Run("d3d_model_cylinder", {R(model), R(0), R(0), R(0), R(1), R(1), R(1), R(1), R(1), S("yes"), R(8)});
    EXPECT_THAT(TakeError(), HasSubstr("d3d_model_cylinder argument 10 incorrect type (string)"));
    // Unlike the calls around it, the load gives a number even when its arguments are refused: 0,
    // the same as for a failed load.
    EXPECT_EQ(Num("d3d_model_load", {R(model), R(3)}), 0);
    EXPECT_THAT(TakeError(), HasSubstr("d3d_model_load argument 2 incorrect type (number)"));
    Run("d3d_model_block", {A({0}), R(0), R(0), R(0), R(1), R(1), R(1), R(1), R(1)});
    EXPECT_THAT(TakeError(), HasSubstr("d3d_model_block argument 1 incorrect type (array)"));

    // Counted after the refused calls above, so the last check speaks for the short calls alone.
    const size_t before = Commands(model).size();
    Run("d3d_model_vertex_colour", {R(model), R(1), R(2), R(3)});
    // The needed count includes the id: five vertex values and the model make 6. For the wall
    // below it is eight and one, 9.
    EXPECT_THAT(TakeError(), HasSubstr("4 arguments given, 6 needed"));
    Run("d3d_model_wall", {R(model), R(0), R(0)});
    EXPECT_THAT(TakeError(), HasSubstr("3 arguments given, 9 needed"));
    EXPECT_EQ(Commands(model).size(), before) << "short calls add nothing";
}

TEST_F(D3DModelFunctions, DrawTakesTheModelsPositionAndTexture)
{
    GpuTestFrame frame(64, 64);
    ASSERT_TRUE(frame.ok);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Dividing x and y by 8 makes the 64-pixel frame span -8 to 8, or 4 pixels per unit. Dividing
    // z by 200 puts the block's depths of 10 to 20 at 0.05 to 0.1, in front of the cleared depth
    // of 1.
    const float projection[16] = {1.0f / 8, 0, 0, 0, 0, 1.0f / 8, 0, 0, 0, 0, 1.0f / 200, 0, 0, 0, 0, 1};
    GR_D3D_SetMatrix(MATRIX_WORLD, identity);
    GR_D3D_SetMatrix(MATRIX_VIEW, identity);
    GR_D3D_SetMatrix(MATRIX_PROJECTION, projection);
    GR_3D_SetMode(true);
    // The low byte is red, so this colour appears as Rgba(255, 0, 0, 255) in the pixels below. The
    // block command has no colour of its own and takes this one.
    DrawColour = 0xFF0000FFu;
    GR_D3D_Clear(Rgba(0, 0, 0, 255), 1.0f, 0, CLEAR_COLOUR | CLEAR_DEPTH);

    const int model = static_cast<int>(Num("d3d_model_create"));
    Run("d3d_model_block", Args(model, {-1, -1, 10, 1, 1, 20, 1, 1}));
    Run("d3d_model_draw", {R(model), R(4), R(-4), R(0), R(-1)});
    // The block spans -1 to 1, so moving it by (4, -4) puts x at 3 to 5, pixels 44 to 52. World y
    // points up and pixel rows run down, so -4 also lands around row 48.
    EXPECT_TRUE(Near(frame.Pixel(48, 48), Rgba(255, 0, 0, 255), 2)) << "moved right and down";
    // The middle of the frame is where the block would be without the move, so it must still be
    // black.
    EXPECT_EQ(frame.Pixel(32, 32), Rgba(0, 0, 0, 255));
    // A texture number beyond the int range names none: drawn untextured in a batch of its own.
    Run("d3d_model_draw", {R(model), R(-4), R(4), R(0), R(1e12)});
    EXPECT_TRUE(Near(frame.Pixel(16, 16), Rgba(255, 0, 0, 255), 2));
    EXPECT_EQ(Model_BatchCount(model), 2);
    EXPECT_EQ(TakeError(), "");
    // Done here and not left to TearDown, which runs only after frame has been destroyed, so that
    // the model's batches go while the frame still exists.
    Model_FreeAll();
    // The 3D mode and the draw colour are global and would carry over into later tests.
    GR_3D_SetMode(false);
    DrawColour = 0xFF000000u;
}

TEST(D3DModelRegistration, OnlyLegacyGamesHaveTheNames)
{
    // Starts from an empty table, since names registered by an earlier test would spoil the check
    // that they are absent.
    CodeFunction_FreeAll();
    LayerMode = true;
    InitD3DModelFunctions();
    int32_t index;
    EXPECT_FALSE(CodeFunction_Find("d3d_model_create", &index));
    LayerMode = false;
    // A second registration with the flag cleared adds the names, so the flag alone decides.
    InitD3DModelFunctions();
    EXPECT_TRUE(CodeFunction_Find("d3d_model_create", &index));
    EXPECT_TRUE(CodeFunction_Find("d3d_model_vertex_normal_texture_color", &index));
    CodeFunction_FreeAll();
}

}  // namespace

}  // namespace QS_FILE_ID
