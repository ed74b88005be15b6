/*
 * Checks the table of built-in variables: the id each name resolves to, which entries can be
 * written, which object holds them in object mode, and how script values become ints, floats and
 * flags. The fixture fills the table before a test. A test then looks a name up to get its id and
 * passes that id to the table or to the general write call, so a wrong id would reach a different
 * variable. The conversion test stands apart and needs no table.
 */
#include "Variable/Variable_BuiltIn.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Code/Code_Value.h"
#include "Code/Code_Variable.h"
#include "Variable/Variable_Value.h"
#include "Code/VariableList.h"
#include "World/Instance.h"
#include "GameData/GameHeader.h"

namespace QS_FILE_ID {

namespace {
// There is no matching tear-down, so from the second test on the table is filled over a full one.
// That works because filling starts the ids over, which ARestartedRunRegistersTheSameIds checks.
struct BuiltInTable : ::testing::Test {
    void SetUp() override { Variable_BuiltIn_Init(); }
};

TEST_F(BuiltInTable, EveryVariableHasItsFixedId)
{
    // Ids are positions in the table, so a few fixed points guard the stretches between them:
    // argument_relative at 86 and room at 109 leave room for exactly 22 entries, and one more or
    // less would move room. The last two rows are misses: the lookup minds upper and lower case,
    // and an unknown name gives -1.
    struct Case {
        const char* name;
        int32_t id;
    } cases[] = {
        {"x", 0}, {"alarm", 15}, {"sprite_index", 24}, {"path_index", 39}, {"timeline_loop", 50}, {"async_load", 51},
        {"phy_rotation", 54}, {"phy_mass", 67}, {"phy_col_normal_y", 81}, {"display_aa", 82}, {"layer", 85},
        {"argument_relative", 86}, {"room", 109}, {"background_color", 132}, {"background_colour", 134},
        {"view_camera", 169}, {"mouse_x", 170}, {"fps", 185}, {"error_last", 201}, {"application_surface", 202},
        {"os_type", 203}, {"os_device", 204}, {"browser_height", 208}, {"X", -1}, {"quillstep_version", -1},
    };
    // The total catches an entry added behind the last id listed, which would shift none of the
    // rows.
    EXPECT_EQ(Variable_BuiltIn_Count(), BUILTIN_VARIABLE_TOTAL);
    for (const Case& c : cases) EXPECT_EQ(Variable_BuiltIn_Find(c.name), c.id) << c.name;
}

TEST_F(BuiltInTable, ARestartedRunRegistersTheSameIds)
{
    // After a free the ids have to begin at 0 again and not carry on from where the first run
    // ended.
    Variable_BuiltIn_Free();
    Variable_BuiltIn_Init();
    EXPECT_EQ(Variable_BuiltIn_Count(), BUILTIN_VARIABLE_TOTAL);
    EXPECT_EQ(Variable_BuiltIn_Find("application_surface"), 202);
    Variable_BuiltIn_Init();  // over a full table: still the same ids
    EXPECT_EQ(Variable_BuiltIn_Count(), BUILTIN_VARIABLE_TOTAL);
}

TEST_F(BuiltInTable, ExactlyTheReadOnlyVariablesHaveNoSetter)
{
    const std::set<std::string> readOnly = {
        "object_index", "id", "bbox_left", "bbox_right", "bbox_top", "bbox_bottom", "image_number", "sprite_width",
        "sprite_height", "sprite_xoffset", "sprite_yoffset", "path_index", "async_load", "event_data", "iap_data",
        "phy_mass", "phy_inertia", "phy_com_x", "phy_com_y", "phy_speed", "phy_dynamic", "phy_kinematic",
        "phy_sleeping", "phy_position_xprevious", "phy_position_yprevious", "phy_collision_points",
        "phy_collision_x", "phy_collision_y", "phy_col_normal_x", "phy_col_normal_y", "display_aa", "delta_time",
        "webgl_enabled", "argument_relative", "argument_count", "debug_mode", "pointer_invalid", "pointer_null",
        "undefined", "room_first", "room_last", "game_id", "game_guid", "game_display_name", "game_project_name",
        "game_save_id", "working_directory", "temp_directory", "program_directory", "instance_count", "instance_id",
        "background_width", "background_height", "view_current", "mouse_x", "mouse_y", "fps", "fps_real",
        "current_time", "current_year", "current_month", "current_day", "current_weekday", "current_hour",
        "current_minute", "current_second", "event_type", "event_number", "event_object", "event_action",
        "secure_mode", "application_surface", "os_type", "os_device", "os_version", "os_browser", "browser_width",
        "browser_height",
    };
    // A set merges duplicates, so a name typed twice above would make it smaller. The size is
    // checked first, as the loop relies on the list being complete.
    ASSERT_EQ(readOnly.size(), 78u);
    for (int32_t id = 0; id < Variable_BuiltIn_Count(); ++id) {
        const BuiltinVariable* v = Variable_BuiltIn_At(id);
        ASSERT_NE(v->getter, nullptr) << v->name;
        // This works in both directions: a listed variable that can be written fails, and so does
        // an unlisted one that cannot.
        EXPECT_EQ(v->canSet, readOnly.count(v->name) == 0) << v->name;
        // The flag and the setter pointer must agree, or a write could pass the flag and find no
        // function to call.
        EXPECT_EQ(v->setter != nullptr, v->canSet) << v->name;
    }
}

TEST_F(BuiltInTable, AReadOnlyVariableRefusesAWrite)
{
    CInstance self(0, 0, 100007, -1, false);
    // 5 differs from both the object index 0 and the id 100007, so a write that got through would
    // show. The same value is then written to x to prove that the refusals come from the variables
    // and not from the call.
    ScriptValue value = ScriptValue_Real(5);
    EXPECT_FALSE(Variable_SetValue(&self, Variable_BuiltIn_Find("object_index"), ARRAY_INDEX_NONE, &value));
    EXPECT_FALSE(Variable_SetValue(&self, Variable_BuiltIn_Find("id"), ARRAY_INDEX_NONE, &value));
    EXPECT_EQ(self.object_index, 0);
    EXPECT_EQ(self.id, 100007);
    EXPECT_TRUE(Variable_SetValue(&self, Variable_BuiltIn_Find("x"), ARRAY_INDEX_NONE, &value));
    EXPECT_EQ(self.x, 5.0f);
}

TEST_F(BuiltInTable, InObjectModeInstanceAndGlobalObjectShareTheVariablesOut)
{
    // The mode matters while the two objects are made, as that is when they get their properties.
    // It is switched off before the first assertion, so a failed one cannot leave it on for later
    // tests.
    ObjectMode = true;
    CInstance self(0, 0, 100000, -1, false);
    Variable_CreateGlobalObject();
    ObjectMode = false;
    ASSERT_NE(self.m_properties, nullptr);
    EXPECT_NE(self.m_properties->Find("x"), nullptr);
    EXPECT_NE(self.m_properties->Find("event_data"), nullptr);
    EXPECT_NE(self.m_properties->Find("working_directory"), nullptr);
    EXPECT_EQ(self.m_properties->Find("room"), nullptr);
    EXPECT_EQ(self.m_properties->Find("delta_time"), nullptr);

    const KVObjectBase* global = Variable_GlobalObject();
    ASSERT_NE(global->m_properties, nullptr);
    EXPECT_NE(global->m_properties->Find("room"), nullptr);
    EXPECT_NE(global->m_properties->Find("delta_time"), nullptr);
    EXPECT_NE(global->m_properties->Find("os_type"), nullptr);
    // The two sides are checked against each other: x was found on the instance and must be
    // missing here, as room was missing there.
    EXPECT_EQ(global->m_properties->Find("x"), nullptr);
    EXPECT_EQ(global->m_properties->Find("game_guid"), nullptr);
    Variable_FreeGlobalObject();
}

TEST(BuiltInConversions, RoundingAndFlags)
{
    // Rounding takes halves to the even number (0.5 to 0, 1.5 to 2, 2.5 to 2), while truncation
    // drops the fraction towards zero. Both flags need more than a half, so 0.5 is off and 0.6 is
    // on. They part on negative values: -0.6 sets the instance flag but not the room flag.
    struct Case {
        double in;
        int32_t roundedSingle, truncated;
        bool roomFlag, instanceFlag;
    } cases[] = {
        {0.5, 0, 0, false, false},   {1.5, 2, 1, true, true},    {2.5, 2, 2, true, true},
        {0.6, 1, 0, true, true},     {-0.6, -1, 0, false, true}, {-1, -1, -1, false, true},
        {0.4, 0, 0, false, false},   {3.5, 4, 3, true, true},    {-2.5, -2, -2, false, true},
    };
    for (const Case& c : cases) {
        ScriptValue v = ScriptValue_Real(c.in);
        EXPECT_EQ(BuiltIn_ToRoundedSingleInt(&v), c.roundedSingle) << c.in;
        EXPECT_EQ(BuiltIn_ToTruncatedInt(&v), c.truncated) << c.in;
        EXPECT_EQ(BuiltIn_ToRoomFlag(&v), c.roomFlag) << c.in;
        EXPECT_EQ(BuiltIn_ToInstanceFlag(&v), c.instanceFlag) << c.in;
    }
    ScriptValue text;
    // Text is converted by its numeric content. 2.25 has an exact binary form, so the float can be
    // compared for equality. The string payload belongs to the test, which frees it.
    ScriptValue_InitString(&text, "2.25");
    EXPECT_EQ(BuiltIn_ToSingle(&text), 2.25f);
    ScriptValue_FreePayload(&text);
}
}  // namespace

}  // namespace QS_FILE_ID
