/*
 * Checks how a variable is found from an id and a target, where the target is one instance, an
 * object with its descendants, all instances, the global object or a chain of scopes. The fixture
 * registers two small built-ins of its own, so ids 0 and 1 go through accessors and ids from
 * VARIABLE_ID_BASE up are the game's variables. Instances are made by hand and entered in both the
 * id lookup and the room's active list, as targets are resolved through these. Other tests cover
 * saving the globals and finding slots by name.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Base/Console.h"
#include "Base/ErrorLast.h"
#include "Base/ErrorReport.h"
#include "Buffer/Buffer_Main.h"
#include "Code/Code_ValueConvert.h"
#include "Code/Code_ValueSave.h"
#include "Code/Code_Variable.h"
#include "Variable/Variable_Target.h"
#include "Variable/Variable_Value.h"
#include "Code/Object/JS_Main.h"
#include "Code/VariableList.h"
#include "World/InstanceFixture.h"
#include "World/WithIterator.h"
#include "World/World_CommandInstance.h"
#include "Runner/Run_Room.h"
#include "Runner/Runner_Entry.h"
#include "Options/Options_Runner.h"

namespace QS_FILE_ID {

namespace {
// The second of the game's own variables, which is why the global test finds it in slot 1.
constexpr int32_t kHp = VARIABLE_ID_BASE + 1;
// Holds only while "x" is the first built-in that SetUp adds.
constexpr int32_t kX = 0;

bool GetX(CInstance* self, int32_t, ScriptValue* out)
{
    ScriptValue_SetReal(out, self ? self->x : -1);
    return true;
}

// Every instance x is written to, in order.
std::vector<CInstance*> g_xWrites;

bool SetX(CInstance* self, int32_t, ScriptValue* value)
{
    // Recorded before the null check, so each call is counted, with or without an instance. Tests
    // compare this list to see who was written, in which order and how often.
    g_xWrites.push_back(self);
    if (self) self->x = static_cast<float>(ScriptValue_ToReal(value));
    return true;
}

// Registered without a setter, which makes it the read-only built-in of these tests.
bool GetFps(CInstance*, int32_t, ScriptValue* out)
{
    ScriptValue_SetReal(out, 60);
    return true;
}

struct TargetTest : InstanceWorld {
    std::vector<std::unique_ptr<CInstance>> made;
    int32_t parent = 0, child = 0, other = 0;

    void SetUp() override
    {
        InstanceWorld::SetUp();
        // Several tests cause errors on purpose. These three settings keep them from opening a
        // dialog or filling the test output.
        HeadlessMode.noDialogs = true;
        ShowErrorDialogs = false;
        Console_SetStdoutSuppressed(true);
        Variable_BuiltIn_Add("x", GetX, SetX);
        Variable_BuiltIn_Add("fps", GetFps, nullptr);
        // The first count is the number of globals; the save tests depend on it being 3.
        Variable_SetCounts(3, 2, 0);
        parent = NewObject(-1, 0)->index;
        CGameObject* c = NewObject(-1, 0);
        c->parent = parent;
        // The link to the parent object is set by hand next to the index, as a target on the
        // parent has to reach the child's instances.
        c->parentObject = Object_Get(parent);
        child = c->index;
        other = NewObject(-1, 0)->index;
    }
    // Our own instances are not the room's to delete.
    void TearDown() override
    {
        // The list and the id lookup hold plain pointers, so each instance is taken out of both
        // before made.clear() frees it.
        for (auto& i : made) {
            room.activeInstances.Remove(i.get());
            Instance_Delete(i->id);
        }
        made.clear();
        InstanceWorld::TearDown();
    }
    CInstance* Make(int32_t objectIndex, float depth)
    {
        // Ids are consecutive from VARIABLE_ID_BASE and depend on the size before the push, so the
        // first instance gets 100000.
        const int32_t id = VARIABLE_ID_BASE + static_cast<int32_t>(made.size());
        made.push_back(std::make_unique<CInstance>(0.0f, 0.0f, id, objectIndex, true));
        CInstance* instance = made.back().get();
        // The depth has to be in place before the instance enters the active list, which is
        // ordered by it.
        instance->depth = depth;
        Room_LastInstanceId = id;  // made before the targets are walked
        Instance_Insert(id, instance);
        room.activeInstances.Insert(instance);
        return instance;
    }
    // Two values mark the special results: -999 for a refused read, and -998 for a read that
    // worked on a variable that was never set.
    static double Read(CInstance* instance, int32_t id)
    {
        ScriptValue out = ScriptValue_Undefined();
        if (!Variable_GetValue(instance, id, ARRAY_INDEX_NONE, &out)) return -999;
        if (out.Kind() == VALUE_UNSET) return -998;
        return ScriptValue_ToReal(&out);
    }
};

TEST_F(TargetTest, ValuesByIdOnInstances)
{
    CInstance* a = Make(parent, 0);
    ScriptValue seven = ScriptValue_Real(7);
    EXPECT_TRUE(Variable_SetValue(a, kHp, ARRAY_INDEX_NONE, &seven));
    EXPECT_EQ(Read(a, kHp), 7);
    EXPECT_TRUE(Variable_SetValue(a, 0, ARRAY_INDEX_NONE, &seven));  // x through its setter
    EXPECT_EQ(a->x, 7);
    // A read-only built-in, ids of nothing and the unused id range are refused.
    EXPECT_FALSE(Variable_SetValue(a, 1, ARRAY_INDEX_NONE, &seven));
    EXPECT_FALSE(Variable_SetValue(a, 2, ARRAY_INDEX_NONE, &seven));
    EXPECT_EQ(Read(a, 2), -999);
    EXPECT_EQ(Read(a, 50000), -999);
    EXPECT_EQ(Read(nullptr, kHp), -999);
    EXPECT_EQ(Read(a, 1), 60);
}

TEST_F(TargetTest, GlobalsKeepTheirFlagsAndSurviveASave)
{
    Variable_CreateGlobalObject();
    ScriptValue v = ScriptValue_Real(3);
    EXPECT_TRUE(Variable_SetGlobalValue(kHp, ARRAY_INDEX_NONE, &v));
    ScriptValue* cell = Variable_GlobalObject()->SlotAt(1);
    // The first write creates the cell with its default flags. The flags are then changed by hand,
    // so the second write shows that storing a value leaves them alone.
    EXPECT_EQ(cell->flags, 7u);
    cell->flags = 1;
    v.real = 4;
    Variable_SetGlobalValue(kHp, ARRAY_INDEX_NONE, &v);
    EXPECT_EQ(cell->flags, 1u);

    Variable_InitGlobalFlags();
    // There is one byte for each global, so this marks the third, which is VARIABLE_ID_BASE + 2.
    Variable_GlobalFlags.bytes[2] = 1;
    IBuffer saved;
    Variable_SaveGlobals(&saved);
    // Both the value and the flag are changed after saving, so the 4 and the mark found later can
    // only have come from the load.
    v.real = 99;
    Variable_SetGlobalValue(kHp, ARRAY_INDEX_NONE, &v);
    Variable_GlobalFlags.bytes[2] = 0;
    // Writing left the position at the end, and loading starts from wherever it stands.
    saved.Seek(eBuffer_SeekStart, 0);
    ASSERT_TRUE(Variable_LoadGlobals(&saved));
    ScriptValue out = ScriptValue_Undefined();
    ASSERT_TRUE(Variable_GetGlobalValue(kHp, ARRAY_INDEX_NONE, &out));
    EXPECT_EQ(out.real, 4);
    EXPECT_EQ(Variable_IsGlobalName(VARIABLE_ID_BASE + 2), 1);

    // A save cut short is refused; one of another global count is fatal.
    saved.Seek(eBuffer_SeekStart, 0);
    // Losing the last 4 bytes is enough for the load to fail instead of accepting a partial state.
    saved.Resize(saved.UsedSize() - 4);
    EXPECT_FALSE(Variable_LoadGlobals(&saved));
    // The buffer still says 3 globals while the game now has 4. The count stands at the front and
    // is compared before the values, so the shortened end plays no part here.
    Variable_SetCounts(4, 2, 0);
    saved.Seek(eBuffer_SeekStart, 0);
    // With this set, the fatal report returns, so the test can look at its message.
    ChildGame = true;
    EXPECT_FALSE(Variable_LoadGlobals(&saved));
    EXPECT_NE(std::string(ErrorLast_Get()).find("Save game format has changed"), std::string::npos);
}

TEST_F(TargetTest, EmptyFlagSectionFreesTheFlags)
{
    Variable_CreateGlobalObject();
    Variable_InitGlobalFlags();
    IBuffer saved;
    ScriptValue n = ScriptValue_Real(3);
    // A save built by hand: the count of 3, three unset values, and then a flag section of length
    // 0.
    saved.Write(eBuffer_S32, &n);
    ScriptValue unset = ScriptValue_Undefined();
    for (int i = 0; i < 3; ++i) ScriptValue_WriteToBuffer(&unset, &saved);
    n.real = 0;
    saved.Write(eBuffer_S32, &n);
    saved.Seek(eBuffer_SeekStart, 0);
    ASSERT_TRUE(Variable_LoadGlobals(&saved));
    EXPECT_EQ(Variable_GlobalFlags.length, 0);
    // With no flags left, the lookup has to answer 0 rather than read past an empty array.
    EXPECT_EQ(Variable_IsGlobalName(VARIABLE_ID_BASE), 0);
}

TEST_F(TargetTest, AllInstancesWriteEveryOneReadTheFirst)
{
    CInstance* deep = Make(other, 10);
    CInstance* front = Make(parent, -5);
    CInstance* middle = Make(child, 0);
    room.activeInstances.Remove(deep);
    room.activeInstances.Remove(front);
    room.activeInstances.Remove(middle);
    // Inserted again with the deepest first, so only ordering by depth can bring front, at -5, to
    // the head.
    for (CInstance* i : {deep, front, middle}) room.activeInstances.Insert(i);
    ScriptValue v = ScriptValue_Real(5);
    EXPECT_TRUE(Variable_SetByTarget(TARGET_ALL, kHp, ARRAY_INDEX_NONE, &v));
    for (CInstance* i : {deep, front, middle}) EXPECT_EQ(Read(i, kHp), 5);
    v.real = 6;
    // Only front gets the 6 while the others keep 5, so the value read shows which instance
    // answered.
    Variable_SetValue(front, kHp, ARRAY_INDEX_NONE, &v);
    ScriptValue out = ScriptValue_Undefined();
    ASSERT_TRUE(Variable_GetByTarget(TARGET_ALL, kHp, ARRAY_INDEX_NONE, &out));
    EXPECT_EQ(out.real, 6);  // the first in depth order
}

TEST_F(TargetTest, ObjectTargetsReachDescendantsAndQueuedChanges)
{
    CInstance* p = Make(parent, 0);
    CInstance* c = Make(child, 0);
    CInstance* o = Make(other, 0);
    ScriptValue v = ScriptValue_Real(8);
    EXPECT_TRUE(Variable_SetByTarget(parent, kHp, ARRAY_INDEX_NONE, &v));
    EXPECT_EQ(Read(p, kHp), 8);
    EXPECT_EQ(Read(c, kHp), 8);
    // The unrelated object's instance has the variable but was never written, hence the mark for
    // unset and not the one for a refused read.
    EXPECT_EQ(Read(o, kHp), -998);

    // Changed to the child object this step: found through its new object.
    o->ChangeObject(child);
    v.real = 9;
    Variable_SetValue(o, kHp, ARRAY_INDEX_NONE, &v);
    // With the child object's own instance switched off, the changed one is the only instance that
    // can supply the 9.
    c->m_deactivated = true;
    ScriptValue out = ScriptValue_Undefined();
    ASSERT_TRUE(Variable_GetByTarget(child, kHp, ARRAY_INDEX_NONE, &out));
    EXPECT_EQ(out.real, 9);
    EXPECT_FALSE(TargetMissingFlag);
}

// An object target writes each instance it names once, in the order of the
// target built-ins: one deactivated and activated again in this event (on
// its object's list and in the activation queue) once, one changed into the
// object (waiting in the object-change queue) after the object's list, and
// one changed away (still on the object's list) not at all.
TEST_F(TargetTest, ObjectTargetsWriteWhatTheTargetBuiltInsVisitOnce)
{
    CInstance* woken = Make(parent, 0);
    CInstance* gone = Make(parent, 0);
    CInstance* arrived = Make(other, 0);
    Instance_Deactivate(woken);
    Instance_Activate(woken);
    gone->ChangeObject(other);
    arrived->ChangeObject(child);
    g_xWrites.clear();
    ScriptValue v = ScriptValue_Real(4);
    EXPECT_TRUE(Variable_SetByTarget(parent, kX, ARRAY_INDEX_NONE, &v));
    // The object's own list comes first and the queue of changed instances after it. Each appears
    // once, and gone is missing although it still stands on that list.
    EXPECT_EQ(g_xWrites, (std::vector<CInstance*>{woken, arrived}));
    g_xWrites.clear();
    EXPECT_TRUE(Variable_SetByTarget(other, kX, ARRAY_INDEX_NONE, &v));
    // The reverse case: gone is reached through the queue, while arrived, still on the list of
    // other, is passed over.
    EXPECT_EQ(g_xWrites, std::vector<CInstance*>{gone});
    ScriptValue out = ScriptValue_Undefined();
    // The writes left 4 in the instances, so the 1 can be read only if woken is the first one
    // asked.
    woken->x = 1;
    ASSERT_TRUE(Variable_GetByTarget(parent, kX, ARRAY_INDEX_NONE, &out));
    EXPECT_EQ(out.real, 1);
}

TEST_F(TargetTest, DeactivatedOnlyInstanceIsFoundByIdAlone)
{
    CInstance* c = Make(child, 0);
    c->m_deactivated = true;
    ScriptValue out = ScriptValue_Undefined();
    // An object target passes over deactivated instances, so nothing is found and the flag is
    // raised. Asking by instance id still reaches it, and that success clears the flag again.
    EXPECT_FALSE(Variable_GetByTarget(child, kHp, ARRAY_INDEX_NONE, &out));
    EXPECT_TRUE(TargetMissingFlag);
    EXPECT_TRUE(Variable_GetByTarget(c->id, kHp, ARRAY_INDEX_NONE, &out));
    EXPECT_FALSE(TargetMissingFlag);
    c->m_marked = true;  // marked for destruction: not even by id
    EXPECT_FALSE(Variable_GetByTarget(c->id, kHp, ARRAY_INDEX_NONE, &out));
    EXPECT_FALSE(Variable_GetByTarget(-7, kHp, ARRAY_INDEX_NONE, &out));
    EXPECT_TRUE(TargetMissingFlag);
    // An instance id that does not exist and an unknown negative target share one placeholder
    // name, so a message always has text to show.
    EXPECT_STREQ(Variable_TargetName(VARIABLE_ID_BASE + 500), "<unknown_object>");
    EXPECT_STREQ(Variable_TargetName(-7), "<unknown_object>");
}

TEST_F(TargetTest, WritingWhereNoInstanceIsIsFatal)
{
    ChildGame = true;  // the report returns instead of ending the process
    ScriptValue v = ScriptValue_Real(1);
    // Reading from a missing target only fails, but writing to one is fatal. Objects are numbered
    // from 0, so other is 2, and its default name carries the same number.
    EXPECT_FALSE(Variable_SetByTarget(other, kHp, ARRAY_INDEX_NONE, &v));
    EXPECT_NE(std::string(ErrorLast_Get()).find("Unable to find any instance for object index '2' name '__newobject2'"),
              std::string::npos)
        << ErrorLast_Get();
    // Cleared so that the next failure is reported afresh; the message must then name id 100077,
    // which has no object name to go with it.
    FatalErrorShown = false;
    EXPECT_FALSE(Variable_SetByTarget(VARIABLE_ID_BASE + 77, kHp, ARRAY_INDEX_NONE, &v));
    EXPECT_NE(std::string(ErrorLast_Get()).find("Unable to find any instance for object index '100077'"),
              std::string::npos);
    EXPECT_FALSE(Variable_SetByTarget(-9, kHp, ARRAY_INDEX_NONE, &v));
    // A fatal error also leaves the request to end the game pending.
    EXPECT_EQ(PendingRoomCode, ROOMCODE_END);
}
TEST_F(TargetTest, ScopeChainInObjectMode)
{
    ObjectMode = true;
    NewCodeFormat = true;
    // Room for two names, which get the ids VARIABLE_ID_BASE and VARIABLE_ID_BASE + 1 below.
    Variable_SetTableSizes(0, 2, 0);
    Variable_DefineName("lives", -1, 0);
    Variable_DefineName("locked", -1, 1);
    KVObjectBase* inner = KVObjectBase::Alloc(0, VALUE_UNSET, false);
    KVObjectBase* outer = KVObjectBase::Alloc(0, VALUE_UNSET, false);
    inner->m_parentScope = outer;
    // The search starts at the inner scope, which is left empty, and goes on through its parent
    // link to the outer one that holds both names.
    GlobalScopeObject = inner;
    // This property is configurable, so it can be deleted. The next one has no flags and cannot.
    outer->AddReal("lives", 3, VALUE_FLAG_CONFIGURABLE);
    outer->AddReal("locked", 1, 0);

    ScriptValue out = ScriptValue_Undefined();
    ASSERT_TRUE(Variable_GetScoped(VARIABLE_ID_BASE, ARRAY_INDEX_NONE, &out));
    EXPECT_EQ(out.real, 3);
    ScriptValue v = ScriptValue_Real(4);
    Variable_SetScoped(VARIABLE_ID_BASE, ARRAY_INDEX_NONE, &v);  // where it lives: the outer scope
    EXPECT_EQ(outer->m_properties->Find("lives")->value.real, 4);
    EXPECT_EQ(inner->m_properties->Find("lives"), nullptr);

    // A refused delete reports false and must leave the property where it is.
    EXPECT_FALSE(Variable_DeleteScoped(VARIABLE_ID_BASE + 1, ARRAY_INDEX_NONE));
    EXPECT_NE(outer->m_properties->Find("locked"), nullptr);
    EXPECT_TRUE(Variable_DeleteScoped(VARIABLE_ID_BASE, ARRAY_INDEX_NONE));
    EXPECT_EQ(outer->m_properties->Find("lives"), nullptr);
    // Once deleted, the name is found on neither scope, so the read fails instead of giving an old
    // value.
    EXPECT_FALSE(Variable_GetScoped(VARIABLE_ID_BASE, ARRAY_INDEX_NONE, &out));

    // The scope pointer is cleared before the objects are freed, and both modes are switched back,
    // since all three are global.
    GlobalScopeObject = nullptr;
    KVObjectBase::Free(inner);
    KVObjectBase::Free(outer);
    ObjectMode = false;
    NewCodeFormat = false;
}
TEST_F(TargetTest, SlotsByNameFollowTheObjectsTable)
{
    Variable_CreateGlobalObject();
    CInstance* a = Make(parent, 0);
    // Looking up a name must not create it: the slot appears only with the FindOrAdd call below.
    EXPECT_EQ(Variable_FindSlot(Variable_GlobalObject(), "gold"), -1);
    const int32_t gold = Variable_FindOrAddSlot(Variable_GlobalObject(), "gold");
    EXPECT_EQ(Variable_FindGlobal("gold"), gold);
    // Names of globals and of instances are kept apart, so gold is known to the global side alone,
    // and speed, added through an instance, is unknown there.
    EXPECT_EQ(Variable_FindInstance("gold"), -1);
    const int32_t speed = Variable_FindOrAddSlot(a, "speed");
    EXPECT_EQ(Variable_FindSlot(a, "speed"), speed);
    // Adding a name that exists gives back its slot and does not make a second one.
    EXPECT_EQ(Variable_FindOrAddSlot(a, "speed"), speed);
    EXPECT_EQ(Variable_FindGlobal("speed"), -1);
}
}  // namespace

}  // namespace QS_FILE_ID
