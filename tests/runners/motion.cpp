// A runner for the end-to-end motion-planning test: the engine with a game
// module whose code entries call the mp_* built-ins as a game would, through
// the built-in table, and write what they find to standard output.
#include <cstdio>
#include <initializer_list>

#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "World/Instance.h"
#include "Runner/Run_Globals.h"
#include "motion_codes.h"
#include "TestModule.h"

namespace {

// Objects of the game file (tests/Runner/Run_Motion_test.cpp).
constexpr double kWall = 0;
constexpr double kGhost = 1;  // a wall's child, deactivated before the grid is filled
// This is an instance id, unlike the two object indices above, so destroying it removes one wall
// and leaves the others of its object standing.
constexpr int32_t kDestroyedWall = 100010;

// Shared by the code entries below and set in ControlCreate. WalkerCreate reads s_path, so the
// controller has to be created before the walker.
double s_grid = -1;
double s_path = -1;
bool s_walkerEnded = false;
bool s_potentialReached = false;

// Calls a built-in by name with real arguments; its result as a real (-1000
// when it left none).
double Call(CInstance* self, const char* name, std::initializer_list<double> arguments)
{
    // Room for eight arguments with no check on the count; the longest list passed here is the
    // seven of mp_grid_path.
    ScriptValue values[8];
    ScriptValue* pointers[8];
    int count = 0;
    for (double argument : arguments) {
        values[count] = ScriptValue_Real(argument);
        pointers[count] = &values[count];
        ++count;
    }
    ScriptValue result = ScriptValue_Real(-1000);
    int32_t index = -1;
    // An unknown name writes a line and the run goes on, so the gap shows in the output.
    if (!CodeFunction_Find(name, &index)) {
        std::printf("missing %s\n", name);
        return -1000;
    }
    CallBuiltinFunction(self, self, &result, count, index, pointers);
    return result.Kind() == VALUE_REAL ? result.real : -1000;
}

bool TouchesWall(CInstance* self)
{
    return Call(self, "place_meeting", {self->x, self->y, kWall}) != 0;
}

void ControlCreate(CInstance* self, CInstance*, ScriptValue*, int, ScriptValue**)
{
    // Ten by ten cells of 16 pixels from the origin cover 0 to 160 both ways; cell column 5 spans
    // x 80 to 96.
    s_grid = Call(self, "mp_grid_create", {0, 0, 10, 10, 16, 16});
    // Deactivating and destroying come before the grid is filled, so that the cells read below
    // show whether either wall still marked its place.
    Call(self, "instance_deactivate_object", {kGhost});
    Call(self, "instance_destroy", {kDestroyedWall});
    Call(self, "mp_grid_add_instances", {s_grid, kWall, 0});
    std::printf("cells wall=%g ghost=%g destroyed=%g\n", Call(self, "mp_grid_get_cell", {s_grid, 5, 0}),
                Call(self, "mp_grid_get_cell", {s_grid, 5, 8}), Call(self, "mp_grid_get_cell", {s_grid, 5, 9}));
    s_path = Call(self, "path_add", {});
    // From the centre of cell (0,0) to that of cell (9,0), as 9 * 16 + 8 = 152; the points go into
    // s_path.
    const double found = Call(self, "mp_grid_path", {s_grid, s_path, 8, 8, 152, 8, 1});
    std::printf("grid path found=%g points=%g\n", found, Call(self, "path_get_number", {s_path}));
}

void ControlStep(CInstance* self, CInstance*, ScriptValue*, int, ScriptValue**)
{
    // The step limit ends the run even if one of the two never arrives. The linear stepper is not
    // waited for.
    if ((s_walkerEnded && s_potentialReached) || StepCounter >= 300) Call(self, "game_end", {});
}

void WalkerCreate(CInstance* self, CInstance*, ScriptValue*, int, ScriptValue**)
{
    // The last argument makes the path absolute, because the grid planned it in room coordinates.
    Call(self, "path_start", {s_path, 4, 0, 1});
}

void WalkerStep(CInstance* self, CInstance*, ScriptValue*, int, ScriptValue**)
{
    if (TouchesWall(self)) std::printf("walker touches x=%g y=%g\n", self->x, self->y);
    // The flag keeps this line to a single printing, since path_index stays negative in the steps
    // after the end.
    if (self->Extra().path_index < 0 && !s_walkerEnded) {
        s_walkerEnded = true;
        std::printf("walker ended x=%g y=%g\n", self->x, self->y);
    }
}

void LinearStep(CInstance* self, CInstance*, ScriptValue*, int, ScriptValue**)
{
    const double reached = Call(self, "mp_linear_step", {300, 208, 4, 0});
    std::printf("linear x=%g y=%g reached=%g touches=%d\n", self->x, self->y, reached, TouchesWall(self) ? 1 : 0);
}

void PotentialStep(CInstance* self, CInstance*, ScriptValue*, int, ScriptValue**)
{
    const double reached = Call(self, "mp_potential_step", {300, 100, 2, 0});
    // Latched, so a later step that returns something else cannot undo it; the -1000 of a failed
    // call does not count as reached.
    s_potentialReached = s_potentialReached || reached == 1;
    std::printf("potential x=%g y=%g reached=%g touches=%d\n", self->x, self->y, reached, TouchesWall(self) ? 1 : 0);
}

// The order must follow MotionCode, whose values are the indices into this table.
CompiledCodeEntry s_code[MOTION_CODE_COUNT] = {
    {"ControlCreate", ControlCreate}, {"ControlStep", ControlStep}, {"WalkerCreate", WalkerCreate},
    {"WalkerStep", WalkerStep},       {"LinearStep", LinearStep},   {"PotentialStep", PotentialStep},
};
}  // namespace

QS_TEST_MODULE(motion, s_code)
