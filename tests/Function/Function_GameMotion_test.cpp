// The motion-planning built-ins as game code calls them: their arguments,
// targets and the path they must be given.
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "Code/Code_Function.h"
#include "DataStructure/DS_Grid.h"
#include "DataStructure/DS_Handles.h"
#include "Function/Function_Game.h"
#include "Motion/Motion_Grid.h"
#include "Path/Path_Class.h"
#include "Path/Path_Main.h"
#include "World/WorldFixture.h"
#include "support/TestSprites.h"

namespace QS_FILE_ID {

namespace {
// Calls the motion-planning built-ins for instances in a test room and checks results, positions,
// paths and grid cells. SetUp makes three objects: a solid wall, a ghost of the same shape that is
// not solid, and a one-pixel mover that does the travelling. Call finds a built-in by name and
// runs it for a given instance. Built-ins, paths and grids live in global tables, so TearDown
// empties them for the next test.
struct MotionBuiltins : WorldFixture {
    int32_t wall = -1, ghost = -1, mover = -1;

    void SetUp() override
    {
        WorldFixture::SetUp();
        CodeFunction_FreeAll();
        InitGameFunctions();
        Path_Init();
        const int32_t square = TestSprite_Add({1, 16, 16, 0, nullptr});
        const int32_t dot = TestSprite_Add({1, 1, 1, 0, nullptr});
        wall = Object(square, true);
        ghost = Object(square, false);
        mover = Object(dot, false);
    }
    void TearDown() override
    {
        WorldFixture::TearDown();
        Path_FreeAll();
        MP_Grid_DestroyAll();
        CodeFunction_FreeAll();
    }
    int32_t Object(int32_t sprite, bool solid)
    {
        const int32_t index = NewObject();
        Object_Get(index)->sprite = sprite;
        // The two flag values differ only in the lowest bit, which is the one that makes an object
        // solid.
        Object_Get(index)->flags = solid ? 0x13u : 0x12u;
        return index;
    }
    // Calls a built-in by name with self as both self and other; the result's
    // real, or NaN when it is not a real.
    static double Call(CInstance* self, const char* name, std::vector<double> args)
    {
        int32_t index = -1;
        EXPECT_TRUE(CodeFunction_Find(name, &index)) << name;
        std::vector<ScriptValue> values;
        for (double a : args) values.push_back(ScriptValue_Real(a));
        std::vector<ScriptValue*> pointers;
        // Addresses are taken only after the values are complete, because a growing vector would
        // move its elements.
        for (ScriptValue& v : values) pointers.push_back(&v);
        // The result starts as a real, so a NaN from this helper means that the call itself left
        // something other than a real.
        ScriptValue result = ScriptValue_Real(0);
        CallBuiltinFunction(self, self, &result, static_cast<int>(values.size()), index, pointers.data());
        return result.Kind() == VALUE_REAL ? result.real : std::numeric_limits<double>::quiet_NaN();
    }
};

TEST_F(MotionBuiltins, PathFormsNeedAnExistingPath)
{
    CInstance* self = room.CreateInstance(100, 100, mover);
    const int32_t grid = static_cast<int32_t>(Call(self, "mp_grid_create", {0, 0, 10, 10, 16, 16}));
    // No path has been added yet, so neither 7 nor -1 names one. The grid form takes its path
    // second, after a valid grid, so the missing path is the only reason to refuse.
    const std::vector<std::pair<const char*, std::vector<double>>> calls = {
        {"mp_linear_path", {7, 110, 100, 4, 0}},
        {"mp_linear_path_object", {-1, 110, 100, 4, double(wall)}},
        {"mp_potential_path", {7, 110, 100, 4, 2, 0}},
        {"mp_potential_path_object", {7, 110, 100, 4, 2, double(wall)}},
        {"mp_grid_path", {double(grid), 7, 8, 8, 100, 100, 1}},
    };
    for (const auto& [name, args] : calls) {
        ForgetErrors();
        EXPECT_TRUE(std::isnan(Call(self, name, args))) << name << ": the result stays unset";
        EXPECT_NE(LastReport().find("\nTrying to assign to a non-existing path.\n"), std::string::npos) << name;
        // A refused call must leave the instance where it was.
        EXPECT_EQ(self->x, 100.0f);
    }
    const int32_t path = Path_Add();
    ForgetErrors();
    EXPECT_EQ(Call(self, "mp_linear_path", {double(path), 110, 100, 4, 0}), 1.0);
    // From 100 to 110 in steps of 4 the points are 100, 104, 108 and 110; the last step is
    // shortened to end on the goal.
    EXPECT_EQ(Path_Get(path)->GetPointCount(), 4);
    // A missing grid gives a plain 0 and no report, unlike a missing path; the empty LastReport
    // below depends on that.
    EXPECT_EQ(Call(self, "mp_grid_path", {grid + 5.0, double(path), 8, 8, 100, 100, 1}), 0.0) << "no such grid";
    EXPECT_EQ(Call(self, "mp_grid_path", {double(grid), double(path), 8, 8, 100, 100, 1}), 1.0);
    EXPECT_EQ(LastReport(), "");
}

TEST_F(MotionBuiltins, PlainFormsTestSolidOrAllAndObjectFormsTheirObject)
{
    room.CreateInstance(110, 92, ghost);
    CInstance* self = room.CreateInstance(100, 100, mover);
    // The ghost covers the target at (112,100). The result is 1 even though nothing moved: a step
    // gives 1 when it is blocked as well as when it arrives, and 0 while there is still way to go.
    EXPECT_EQ(Call(self, "mp_linear_step_object", {112, 100, 20, double(ghost)}), 1.0);
    EXPECT_EQ(self->x, 100.0f) << "the ghost blocks when named";
    EXPECT_EQ(Call(self, "mp_linear_step", {112, 100, 20, 1}), 1.0);
    EXPECT_EQ(self->x, 100.0f) << "checkall: every instance blocks";
    // There is no wall instance in the room, so the way is free. A step of 20 covers the distance
    // of 12 and stops on the target instead of passing it.
    EXPECT_EQ(Call(self, "mp_potential_step_object", {112, 100, 20, double(wall)}), 1.0);
    EXPECT_EQ(self->x, 112.0f) << "no wall there";
    // The mover now stands inside the ghost. With the last argument 0 the ghost is ignored, and a
    // step of 4 leads from 112 to 116, short of 130.
    EXPECT_EQ(Call(self, "mp_linear_step", {130, 100, 4, 0}), 0.0);
    EXPECT_EQ(self->x, 116.0f) << "only solid instances block";
}

TEST_F(MotionBuiltins, AddInstancesSkipsDeactivatedAndDestroyedInstances)
{
    CInstance* live = room.CreateInstance(0, 0, wall);
    CInstance* asleep = room.CreateInstance(16, 0, wall);
    CInstance* gone = room.CreateInstance(32, 0, wall);
    asleep->SetDeactivated(true);
    gone->m_marked = true;
    CInstance* self = room.CreateInstance(200, 200, mover);
    // Four cells of 16 pixels in one row put each wall in a cell of its own, so a marked cell
    // tells which instance was added.
    const double grid = Call(self, "mp_grid_create", {0, 0, 4, 1, 16, 16});
    // The sleeping and the destroyed wall are also named directly by id, which must not get them
    // past the check either.
    for (double target : {double(wall), -3.0, double(asleep->id), double(gone->id)})
        Call(self, "mp_grid_add_instances", {grid, target, 0});
    std::vector<double> cells;
    for (int x = 0; x < 4; ++x) cells.push_back(Call(self, "mp_grid_get_cell", {grid, double(x), 0}));
    EXPECT_EQ(cells, (std::vector<double>{-1, 0, 0, 0}));
    // Self names the caller.
    live->SetPosition(48, 0);
    // The wall was moved to x = 48, which is cell 3. It has to be the caller, since -1 would
    // otherwise stand for the mover outside the grid.
    Call(live, "mp_grid_add_instances", {grid, -1, 1});
    EXPECT_EQ(Call(self, "mp_grid_get_cell", {grid, 3, 0}), -1.0);
}

TEST_F(MotionBuiltins, GridToDsGridTakesBothGrids)
{
    int32_t index = -1;
    ASSERT_TRUE(CodeFunction_Find("mp_grid_to_ds_grid", &index));
    EXPECT_EQ(CodeFunction_At(index)->argumentCount, 2);
    CInstance* self = room.CreateInstance(0, 0, mover);
    const double grid = Call(self, "mp_grid_create", {0, 0, 2, 2, 8, 8});
    // With 8-pixel cells, pixels 8 to 15 fill exactly cell (1,1), so its neighbour (0,1) must stay
    // 0.
    Call(self, "mp_grid_add_rectangle", {grid, 8, 8, 15, 15});
    const int32_t ds = DsGridTable.Store(new DsGrid(2, 2));
    Call(self, "mp_grid_to_ds_grid", {grid, double(ds)});
    EXPECT_EQ(DsGridTable.Get(ds)->Cell(1, 1)->real, -1.0);
    EXPECT_EQ(DsGridTable.Get(ds)->Cell(0, 1)->real, 0.0);
    DsGrid_Destroy(ds);

    ForgetErrors();
    // A grid with no columns is refused with -1 and a report, so the caller never gets a handle to
    // an empty grid.
    EXPECT_EQ(Call(self, "mp_grid_create", {0, 0, 0, 2, 8, 8}), -1.0);
    EXPECT_NE(LastReport(), "");
}
}  // namespace

}  // namespace QS_FILE_ID
