/*
 * Fills the global built-in table with InitQSCFunctions, then looks entries up by name to see
 * which exist and which routine each one holds. The first test follows routines through
 * SetReleaseMode; the second rebuilds the table for both values of LayerMode, which must be set
 * before the table is filled. Both empty the table at the start and at the end, so no entries
 * carry over.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Code/Code_Function.h"
#include "DataStructure/DS_Handles.h"
#include "Function/BuiltinCallFixture.h"
#include "GameData/GameHeader.h"
#include "Runner/Runner_StartUp.h"

namespace QS_FILE_ID {

namespace {
ScriptValue CallByName(const char* name, std::vector<ScriptValue> args)
{
    return BuiltinCalls::CallFrom(ScriptValue_Undefined(), name, std::move(args));
}

// Game code finds the data-structure built-ins in the table the runner fills,
// and qsc_release_mode's switch swaps ds_grid_get and the vertex writers
// back and forth.
TEST(RunnerFunctions, DataStructureGroupIsRegisteredAndReleaseModeSwapsGridAccess)
{
    CodeFunction_FreeAll();
    InitQSCFunctions();
    ScriptValue grid = CallByName("ds_grid_create", {ScriptValue_Real(2), ScriptValue_Real(2)});
    // The grid's handle comes back as a real and is needed by the later calls, so a failure stops
    // the test here.
    ASSERT_EQ(grid.kind, VALUE_REAL);
    int32_t index = -1;
    ASSERT_TRUE(CodeFunction_Find("ds_grid_get", &index));
    // Taken straight after the fill, this is the routine that SetReleaseMode(true) must bring
    // back; passing false installs a different one.
    const BuiltinRoutine checked = CodeFunction_At(index)->routine;
    int32_t writer = -1, format = -1;
    ASSERT_TRUE(CodeFunction_Find("vertex_position", &writer));
    ASSERT_TRUE(CodeFunction_Find("vertex_format_begin", &format));
    const BuiltinRoutine checkedWriter = CodeFunction_At(writer)->routine;
    // Kept because SetReleaseMode works on global state that other tests share.
    const bool savedChecks = ReleaseModeChecks;
    SetReleaseMode(false);
    EXPECT_NE(CodeFunction_At(index)->routine, checked);
    EXPECT_NE(CodeFunction_At(writer)->routine, checkedWriter);
    SetReleaseMode(true);
    EXPECT_EQ(CodeFunction_At(index)->routine, checked);
    EXPECT_EQ(CodeFunction_At(writer)->routine, checkedWriter);
    // Restores only the flag. The table entries already hold their initial routines after the call
    // with true.
    ReleaseModeChecks = savedChecks;
    // Cell (1, 1) is the last one of the 2 by 2 grid. It was never written, yet reads as a real.
    ScriptValue cell = CallByName("ds_grid_get", {grid, ScriptValue_Real(1), ScriptValue_Real(1)});
    EXPECT_EQ(cell.kind, VALUE_REAL);
    // Releases the grid and also shows that the handle was still valid.
    EXPECT_TRUE(DsGrid_Destroy(int32_t(grid.real)));
    CodeFunction_FreeAll();
}

// The light, GPU-state, legacy 3D switches, legacy 3D drawing and models exist by game format; the
// display and window built-ins exist in both.
TEST(RunnerFunctions, LightAndGpuStateBuiltinsFollowTheGameFormat)
{
    struct Case {
        bool layerMode;
        std::vector<const char*> present, absent;
    };
    // The two lists mirror each other: gpu_get_state is present with layers and absent without,
    // d3d_set_fog the reverse, while window_set_caption is expected in both.
    const Case cases[] = {
        {true,
         {"gpu_get_state", "gpu_set_fog", "gpu_push_state", "draw_light_get", "draw_set_lighting", "window_set_caption",
          "display_reset"},
         {"d3d_set_fog", "d3d_light_enable", "Kivo_EnableAlphaBlend", "d3d_set_culling", "d3d_primitive_begin",
          "d3d_draw_block", "d3d_model_create"}},
        {false,
         {"d3d_set_fog", "d3d_set_shading", "d3d_light_enable", "d3d_set_lighting", "draw_enable_alphablend",
          "Kivo_EnableAlphaBlend", "d3d_set_hidden", "window_set_caption", "display_get_width", "d3d_primitive_begin",
          "d3d_vertex_normal_texture_color", "d3d_draw_ellipsoid", "d3d_model_create", "d3d_model_floor"},
         {"gpu_get_state", "gpu_set_blendmode", "draw_light_get", "draw_get_lighting"}},
    };
    for (const Case& c : cases) {
        // Without this, names from the first pass, such as gpu_get_state, would still be found in
        // the second, where they must be absent.
        CodeFunction_FreeAll();
        LayerMode = c.layerMode;
        InitQSCFunctions();
        int32_t index = -1;
        // The name and mode are added to the message because one line checks many names.
        for (const char* name : c.present) EXPECT_TRUE(CodeFunction_Find(name, &index)) << name << " " << c.layerMode;
        for (const char* name : c.absent) EXPECT_FALSE(CodeFunction_Find(name, &index)) << name << " " << c.layerMode;
    }
    // Puts the global mode back to false for the tests that follow.
    LayerMode = false;
    CodeFunction_FreeAll();
}
}  // namespace

}  // namespace QS_FILE_ID
