/*
 * Saves a small running game to bytes, changes the game, loads the bytes back and compares. The
 * main measure is a second save: equal bytes mean that the saved state is the same, both after an
 * accepted load and, against a save of the changed game, after a refused one. Damaged saves are
 * made by cutting the bytes, by overwriting a field at a known offset, or by saving while the game
 * briefly holds a wrong value. Further tests go through files, game buffers and the built-ins,
 * where a load is only queued until Game_ApplyQueuedLoad runs it. Nearly all of this state is
 * global, so the fixture ends the game after each test.
 */
#include "Runner/Game_SaveLoad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Buffer/Buffer_Main.h"
#include "Buffer/Buffer_Manager.h"
#include "Code/Code_Function.h"
#include "Code/Code_Variable.h"
#include "Runner/Runner_GameSave.h"
#include "IO/IO_Input.h"
#include "IO/LoadSave.h"
#include "Runner/Run_Globals.h"
#include "Variable/Variable_Value.h"
#include "Variable/Variable_GameState.h"
#include "World/Camera.h"
#include "World/Room_Layers.h"
#include "World/Room_Main.h"
#include "World/WorldFixture.h"
#include "support/RecordingConsole.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
using Bytes = std::vector<uint8_t>;

// A running game of three rooms: room 0 persistent and dormant with one
// instance, room 1 current with an active and a deactivated instance, tiles,
// a view, global and instance variables and a camera; room 2 never visited.
struct SaveLoadTest : WorldFixture {
    RecordingConsole logged;
    tagIConsole* savedLog = nullptr;
    int32_t object = -1;
    // Ids are kept instead of pointers, because a load replaces the instances and an old pointer
    // would dangle.
    int32_t dormantId = 0, activeId = 0, hiddenId = 0;

    void SetUp() override
    {
        WorldFixture::SetUp();
        savedLog = LogConsole;
        LogConsole = &logged;
        // Two global variables and three per instance. A save depends on these counts; a later
        // test changes the first one and has its load refused.
        Variable_SetCounts(2, 3, 0);
        Variable_CreateGlobalObject();
        object = NewObject();
        Room_Init();
        for (int32_t i = 0; i < 3; ++i) ASSERT_EQ(Room_Add(), i);
        CameraList::CreateCamera();
        Run_StartRoom(0, true);
        // Set before the room is left. A persistent room stays in its slot when the game moves on,
        // which gives the save a dormant room to hold.
        Run_Room->persistent = true;
        dormantId = Run_Room->CreateInstance(10, 20, object)->id;
        SwitchRoom(1);
        ASSERT_EQ(::room, 1);
        // The fraction in x shows later that instance positions are stored unrounded, unlike view
        // positions.
        CInstance* active = Run_Room->CreateInstance(3.5f, 4, object);
        active->SetAlarm(2, 30);
        active->image_blend = 0xABCDEF;
        ScriptValue_SetString(active->SlotAt(1), "hello");
        activeId = active->id;
        CInstance* hidden = Run_Room->CreateInstance(7, 8, object);
        // Deactivates the instance by hand: the flag, the move from the active to the deactivated
        // list, and the removal from its object's own list belong together. Its id still finds it
        // while the room runs.
        hidden->m_deactivated = true;
        Run_Room->activeInstances.Remove(hidden);
        Run_Room->deactivatedInstances.Append(hidden);
        Object_Get(object)->RemoveInstance(hidden);
        hiddenId = hidden->id;
        STile tile{1, 2, 0, 0, 0, 16, 16, 5, 17, 1, 1, 0xFFFFFF, 1, true};
        Run_Room->AppendTile(tile);
        // Has a fraction on purpose: the save holds view positions as whole numbers, so 10.75
        // comes back as 10.
        Run_Room->views[0].viewX = 10.75f;
        score = 12;
        ScriptValue_SetString(&caption_score, "Points: ");
        // An unusual value, so that its eight bytes can be searched for in a save and used to
        // locate the stored variable.
        ScriptValue number = ScriptValue_Real(12345.678);
        Variable_SetGlobalValue(VARIABLE_ID_BASE + 1, ARRAY_INDEX_NONE, &number);
    }
    void TearDown() override
    {
        Run_EndGame();
        // The code is a global and would otherwise still be pending when the next test starts its
        // game.
        PendingRoomCode = -1;
        LogConsole = savedLog;
        WorldFixture::TearDown();
    }

    // Returns just the bytes written: the buffer may have grown beyond them, and its position
    // after the save marks their end.
    static Bytes Saved()
    {
        IBuffer buffer(256, eBuffer_Grow, 1);
        Game_WriteSave(&buffer);
        return Bytes(buffer.Data(), buffer.Data() + buffer.Position());
    }
    // Takes its own copy of the bytes, which lives until the read is over, so a caller can load
    // the same save again. The buffer is fixed at exactly that length, so a cut save really ends
    // where it was cut.
    static bool Load(Bytes bytes)
    {
        IBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), eBuffer_Fixed, 1, false);
        return Game_ReadSave(&buffer);
    }
    // The game changed in every section a load replaces.
    void Disturb()
    {
        score = 99;
        ScriptValue_SetString(&caption_score, "other");
        ScriptValue number = ScriptValue_Real(1);
        Variable_SetGlobalValue(VARIABLE_ID_BASE + 1, ARRAY_INDEX_NONE, &number);
        // Both deletions are guarded because the method can run more than once in a test, and
        // after the first time the instance and the tile may be gone.
        if (CInstance* active = Instance_Find(activeId)) Run_Room->DeleteInstance(active);
        Run_Room->CreateInstance(1, 1, object);
        if (Run_Room->tileCount > 0) Run_Room->DeleteTile(0);
        CameraList::CreateCamera();
    }
    // Gives the offset of the first match, or npos. The bound is written as i + length, since
    // size() - length would wrap round for a pattern longer than the data.
    static size_t Find(const Bytes& bytes, const void* pattern, size_t length)
    {
        for (size_t i = 0; i + length <= bytes.size(); ++i) {
            if (std::memcmp(bytes.data() + i, pattern, length) == 0) return i;
        }
        return std::string::npos;
    }
};

// Copies byte by byte because a field in a save need not be aligned. There is no bounds check: at
// least four bytes must follow the offset.
void PutS32(Bytes& bytes, size_t at, int32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
}  // namespace

TEST_F(SaveLoadTest, ALoadBringsBackEveryFieldOfTheSavedGame)
{
    const Bytes before = Saved();
    // Instance ids count upwards, so this is the id Disturb is about to give to its new instance.
    const int32_t extraId = Room_LastInstanceId + 1;
    Disturb();
    // Makes sure the disturbance shows in a save at all; otherwise the equality after the load
    // would prove nothing.
    ASSERT_NE(Saved(), before);
    ASSERT_TRUE(Load(before));
    // Saving again gives the same bytes: every saved field came back.
    EXPECT_EQ(Saved(), before);

    CInstance* active = Instance_Find(activeId);
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->x, 3.5f);
    EXPECT_EQ(active->GetAlarm(2), 30);
    EXPECT_STREQ(ScriptValue_StringText(active->SlotAt(1)), "hello");
    // The link to the object is a pointer and cannot be stored as such, so the load has to set it
    // again from the index.
    EXPECT_EQ(active->m_object, Object_Get(object));
    EXPECT_EQ(Instance_Find(extraId), nullptr) << "an instance made after the save is gone";
    EXPECT_NE(Instance_Find(hiddenId), nullptr);
    EXPECT_EQ(score, 12);
    EXPECT_STREQ(ScriptValue_StringText(&caption_score), "Points: ");
    EXPECT_EQ(Run_Room->views[0].viewX, 10.0f) << "view positions are whole numbers";
    ASSERT_EQ(Run_Room->tileCount, 1);
    EXPECT_EQ(Run_Room->tiles[0].id, 17);
    EXPECT_EQ(::room, 1);
    // The current-room pointer and the room's slot must name the same object. Two copies would
    // drift apart at the next room change.
    EXPECT_EQ(Run_Room, Run_RuntimeRoom(1));
    // The dormant room came back with its instance, which is not in the id table.
    CGameRoom* dormant = Run_RuntimeRoom(0);
    ASSERT_NE(dormant, nullptr);
    ASSERT_NE(dormant->activeInstances.first, nullptr);
    EXPECT_EQ(dormant->activeInstances.first->id, dormantId);
    EXPECT_EQ(Instance_Find(dormantId), nullptr);
    // A room never visited has no runtime copy, and loading must not make one.
    EXPECT_EQ(Run_RuntimeRoom(2), nullptr);

    // The loaded persistent room runs again with its instance.
    SwitchRoom(0);
    EXPECT_NE(Instance_Find(dormantId), nullptr);
}

TEST_F(SaveLoadTest, EveryTruncationIsRefusedWithTheGameUnchanged)
{
    const Bytes full = Saved();
    Disturb();
    const Bytes running = Saved();
    // Tries each length from 0 to one byte short of the whole save, so a cut falls inside every
    // field as well as between fields.
    for (size_t cut = 0; cut < full.size(); ++cut) {
        if (!Load(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut)))) {
            // Reported without stopping, so one run lists all the lengths that go wrong.
            if (Saved() != running) ADD_FAILURE() << "the game changed after a refused load cut at " << cut;
        } else {
            ADD_FAILURE() << "a save cut at " << cut << " of " << full.size() << " was accepted";
        }
    }
    EXPECT_NE(logged.text.find("WARNING: Game load failed"), std::string::npos);
}

TEST_F(SaveLoadTest, CorruptedFieldsAreRefusedWithTheGameUnchanged)
{
    const Bytes good = Saved();
    const double marked = 12345.678;
    // Finds the marked global variable in the save. The four bytes before it hold the value's
    // kind, which one case overwrites.
    const size_t real = Find(good, &marked, 8);
    ASSERT_NE(real, std::string::npos);
    const size_t end = good.size();
    struct Case {
        const char* what;
        size_t at;
        int32_t value;
    };
    // The marker is at offset 0, the current room at 8 and the pending room at 12; the last eight
    // bytes are the virtual-button marker and count. The rooms are 0 to 2: room 7 has no slot,
    // room 2 was never visited, and 3 is the first room the game lacks. With kind 2 the bytes of
    // 12345.678 are read as an array, and so as its row count.
    const Case cases[] = {
        {"not the marker", 0, 850},
        {"a current room beyond the slots", 8, 7},
        {"a negative current room", 8, -1},
        {"a current room that is not live", 8, 2},
        {"a pending room past every room", 12, 0x7FFFFFFF},
        {"a pending room the game does not have", 12, 3},
        {"a pending code that means nothing", 12, -2},
        {"a value turned into an array of a huge row count", real - 4, 2},
        {"a virtual-button count beyond the data", end - 4, 0x7FFFFFFF},
        {"no virtual-button marker", end - 8, 0},
    };
    // The running game is made to differ from the save, so even a partly applied load would change
    // the comparison below.
    Disturb();
    const Bytes running = Saved();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from the good bytes each time, so just one field is wrong per case.
        Bytes bad = good;
        PutS32(bad, c.at, c.value);
        EXPECT_FALSE(Load(bad));
        EXPECT_EQ(Saved(), running);
    }
}

TEST_F(SaveLoadTest, AHealthThatIsNoNumberAndANegativeStepCountAreRefused)
{
    health = 4321.25;
    // Both values are chosen to be easy to recognise, because their offsets are found by searching
    // the save for their bytes.
    StepCounter = 0x1234567;
    const Bytes good = Saved();
    const double markedHealth = health;
    // The save holds the step count in four bytes, so the pattern to search for needs that width.
    const auto markedStep = static_cast<int32_t>(StepCounter);
    const size_t at = Find(good, &markedHealth, 8), stepAt = Find(good, &markedStep, 4);
    ASSERT_NE(at, std::string::npos);
    ASSERT_NE(stepAt, std::string::npos);
    const double inf = std::numeric_limits<double>::infinity();
    Disturb();
    // Other values than the saved ones, so that a refused load which had already set them would be
    // noticed.
    health = 7;
    StepCounter = 3;
    const Bytes running = Saved();
    // None of the three is a finite number; each is written over the eight bytes of the saved
    // health.
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), inf, -inf}) {
        SCOPED_TRACE(bad);
        Bytes changed = good;
        std::memcpy(changed.data() + at, &bad, 8);
        EXPECT_FALSE(Load(changed));
        EXPECT_EQ(Saved(), running);
    }
    Bytes negative = good;
    PutS32(negative, stepAt, INT32_MIN);
    EXPECT_FALSE(Load(negative));
    EXPECT_EQ(Saved(), running);
    EXPECT_TRUE(logged.Has("the saved game holds a health that is no number or a negative step count")) << logged.text;
    // The same file with its own values loads.
    EXPECT_TRUE(Load(good));
    EXPECT_EQ(health, 4321.25);
    EXPECT_EQ(StepCounter, 0x1234567);
}

TEST_F(SaveLoadTest, AssetsAndLayersTheGameDoesNotHaveAreRefused)
{
    // Each case names, in a save of this game, something the game lacks:
    // a field of the active instance, or the cursor sprite.
    struct Case {
        const char* what;
        // Picks the field to spoil in the active instance. A null pointer stands for
        // cursor_sprite, which is a global and belongs to no instance.
        int32_t* (*field)(CInstance*);
        int32_t value;
    };
    const Case cases[] = {
        {"the cursor sprite", nullptr, 3},
        {"an instance's object", [](CInstance* i) { return &i->object_index; }, 9},
        {"an instance's negative object", [](CInstance* i) { return &i->object_index; }, -1},
        {"an instance's sprite", [](CInstance* i) { return &i->sprite_index; }, 4},
        {"an instance's mask", [](CInstance* i) { return &i->mask_index; }, 4},
        {"an instance's path", [](CInstance* i) { return &i->EditExtra().path_index; }, 2},
        {"an instance's timeline", [](CInstance* i) { return &i->EditExtra().timeline_index; }, 2},
        {"an instance's layer", [](CInstance* i) { return &i->layer; }, 77},
    };
    // A sprite element naming a sprite the game lacks, on a layer of its own.
    {
        // Layer mode is on only while this save is made. The layer is destroyed and the mode
        // switched off before the comparison save, so the running game is again the one from
        // SetUp.
        LayerMode = true;
        RoomLayer* layer = Layer_Create(Run_Room, 50, "sprites");
        LayerElement_Sprite* element = Layer_NewSpriteElement();
        // The sprite is named only by a layer element, so the check has to reach into the layers
        // and not stop at the instances.
        element->sprite = 6;
        Layer_AddElement(Run_Room, layer, element, true);
        const Bytes bad = Saved();
        Layer_Destroy(Run_Room, layer->id);
        LayerMode = false;
        const Bytes running = Saved();
        EXPECT_FALSE(Load(bad));
        EXPECT_EQ(Saved(), running);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Looked up anew for each case by its id. It must still be there, since the load before it
        // was refused and left the game alone.
        CInstance* active = Instance_Find(activeId);
        ASSERT_NE(active, nullptr);
        int32_t* field = c.field ? c.field(active) : &cursor_sprite;
        const int32_t kept = *field;
        *field = c.value;
        // The wrong value is in the game only while this save is written. It is put back before
        // the comparison save, so the fault exists in the bytes alone.
        const Bytes bad = Saved();
        *field = kept;
        const Bytes running = Saved();
        // Cleared so that the "does not have" found below was logged for this case and not for an
        // earlier one.
        logged.text.clear();
        EXPECT_FALSE(Load(bad));
        EXPECT_NE(logged.text.find("does not have"), std::string::npos);
        EXPECT_EQ(Saved(), running);
    }
}

TEST_F(SaveLoadTest, ASavedIdCounterBelowTheSavedInstancesGivesNoIdTwice)
{
    // Sets the counter below the ids already given out. If the load took the saved 5 as it stands,
    // new instances would count up towards ids in use.
    Room_LastInstanceId = 5;
    const Bytes low = Saved();
    ASSERT_TRUE(Load(low));
    const int32_t id = Run_Room->CreateInstance(0, 0, object)->id;
    // The dormant room's instance counts as well, although its id is not found from here: it would
    // clash as soon as its room runs again.
    EXPECT_GT(id, std::max({dormantId, activeId, hiddenId}));
}


// A persistent room left with a deactivated instance: a load frees that
// instance exactly once, and its id finds it only while its room runs.
TEST_F(SaveLoadTest, ALoadFreesTheDeactivatedInstancesOfADormantRoomOnce)
{
    // Makes room 1 stay in its slot when it is left; otherwise its deactivated instance would be
    // gone and there would be nothing to free.
    Run_Room->persistent = true;
    SwitchRoom(0);
    ASSERT_EQ(::room, 0);
    ASSERT_EQ(Run_RuntimeRoom(1)->deactivatedInstances.count, 1);
    // A dormant room's instances are not found by id from another room.
    EXPECT_EQ(Instance_Find(hiddenId), nullptr);
    const Bytes saved = Saved();
    ASSERT_TRUE(Load(saved));
    // The first load frees the instances the game made, the second those the first load made. Both
    // paths have to free each one just once.
    ASSERT_TRUE(Load(saved));
    EXPECT_EQ(Saved(), saved);
    CGameRoom* dormant = Run_RuntimeRoom(1);
    ASSERT_NE(dormant, nullptr);
    ASSERT_EQ(dormant->deactivatedInstances.count, 1);
    EXPECT_EQ(dormant->deactivatedInstances.first->id, hiddenId);
    // Back in room 1 the loaded instance is the one the id names.
    SwitchRoom(1);
    EXPECT_EQ(Instance_Find(hiddenId), Run_Room->deactivatedInstances.first);
}

TEST_F(SaveLoadTest, DuplicateInstanceIdsAndAnotherGlobalLayoutAreRefused)
{
    // Two instances now carry one id, and the save is taken in that state.
    Instance_Find(hiddenId)->id = activeId;
    const Bytes twice = Saved();
    // The id is put back through the room's list, which reaches the instance whatever its id says.
    Run_Room->deactivatedInstances.first->id = hiddenId;
    const Bytes running = Saved();
    EXPECT_FALSE(Load(twice));
    EXPECT_EQ(Saved(), running);

    const Bytes good = Saved();
    // Three global variables in place of the two the save was made with: the bytes are intact, but
    // they no longer fit the game.
    Variable_SetCounts(3, 3, 0);
    EXPECT_FALSE(Load(good));
    EXPECT_NE(LastReport().find("Save game format has changed"), std::string::npos);
    // The counts go back, and the pending code is cleared, before the comparison, because a save
    // made with either still changed could differ for that reason alone.
    Variable_SetCounts(2, 3, 0);
    PendingRoomCode = -1;
    EXPECT_EQ(Saved(), running);
}

TEST_F(SaveLoadTest, LoadsWaitForTheNextFrameAndOnlyOneFileLoadIsQueued)
{
    TempFolder saves;
    // Sends the saves into a temporary folder. The prefix is global and is emptied again at the
    // end of the test.
    Runner_SetSavePrefix((saves.Path() + "/").c_str());
    const Bytes before = Saved();
    Game_Save("slot1.sav");
    Disturb();
    Game_Save("slot2.sav");
    const Bytes disturbed = Saved();

    Game_Load("slot1.sav");
    // The second request is dropped and does not replace the first: applying the queue gives the
    // state of slot1, not that of slot2.
    Game_Load("slot2.sav");
    EXPECT_NE(logged.text.find("WARNING: Load game being ignored due to load game already queued\n"),
              std::string::npos);
    EXPECT_EQ(Saved(), disturbed) << "nothing changes before the next frame";
    EXPECT_TRUE(Game_ApplyQueuedLoad());
    EXPECT_EQ(Saved(), before);
    // Applying takes the request out of the queue, so one request cannot load twice.
    EXPECT_FALSE(Game_ApplyQueuedLoad()) << "the queue is empty once applied";

    // The missing file is noticed when the load is asked for, not a frame later, and nothing is
    // queued. The same holds for a null name, as the last check on the queue shows.
    Game_Load("missing.sav");
    EXPECT_NE(logged.text.find("WARNING: Game load failed,  not found\n"), std::string::npos);
    Game_Load(nullptr);
    EXPECT_NE(logged.text.find("WARNING: Game load failed, null filename passed\n"), std::string::npos);
    EXPECT_FALSE(Game_ApplyQueuedLoad());
    Runner_SetSavePrefix("");
}

TEST_F(SaveLoadTest, BufferLoadsAreQueuedAndABufferWithoutTheMarkerChangesNothing)
{
    const int id = Buffer_Create(64, eBuffer_Grow, 1);
    ASSERT_TRUE(Game_SaveBuffer(id));
    EXPECT_FALSE(Game_SaveBuffer(-5));
    const Bytes before = Saved();
    Disturb();

    IBuffer* buffer = Buffer_Get(id);
    // Saving left the position at the end of the data, and a load reads from the current position,
    // so the buffer has to be rewound first.
    buffer->Seek(eBuffer_SeekStart, 0);
    EXPECT_TRUE(Game_LoadBuffer(id));
    EXPECT_TRUE(Game_ApplyQueuedLoad());
    EXPECT_EQ(Saved(), before);
    EXPECT_NE(Buffer_Get(id), nullptr) << "the game's buffer is its own";

    Disturb();
    const Bytes again = Saved();
    buffer->Seek(eBuffer_SeekStart, 0);
    // Overwrites the first four bytes, the marker, with zero and rewinds again. The rest of the
    // save stays intact.
    ScriptValue zero = ScriptValue_Real(0);
    buffer->Write(eBuffer_S32, &zero);
    buffer->Seek(eBuffer_SeekStart, 0);
    // Queuing succeeds because the contents are not looked at yet. The missing marker is found
    // only when the load is applied, which then gives false.
    EXPECT_TRUE(Game_LoadBuffer(id));
    EXPECT_FALSE(Game_ApplyQueuedLoad());
    EXPECT_EQ(Saved(), again);
    EXPECT_FALSE(Game_LoadBuffer(-5));
    EXPECT_NE(logged.text.find("WARNING: No buffer available for -5\n"), std::string::npos);
    Buffer_Delete(id);
}

// A save begun anywhere in a wrap buffer little longer than it runs on at the
// buffer's start, with numbers, texts and grid gaps across the end, and the
// grid moved by each turn (the size is no multiple of it); it loads back whole.
TEST_F(SaveLoadTest, ASaveRunningRoundTheEndOfAWrapBufferLoadsBack)
{
    const Bytes before = Saved();
    for (const int alignment : {1, 4, 16}) {
        // Measures the save for this alignment, since the gaps that alignment leaves make its
        // length vary.
        IBuffer grown(1, eBuffer_Grow, alignment);
        Game_WriteSave(&grown);
        // Rounds up past the measured length to a multiple of the alignment and adds 3. A length
        // of 1001 with alignment 4 gives 1005 / 4 = 251, then 1004 + 3 = 1007: a little longer
        // than the save and no multiple of 4.
        const int32_t size = (grown.Position() + alignment) / alignment * alignment + 3;
        // Steps through the starting positions by 5, so the end of the buffer falls in many
        // different places of the save.
        for (int32_t start = 0; start < size; start += 5) {
            IBuffer wrap(size, eBuffer_Wrap, alignment);
            wrap.Seek(eBuffer_SeekStart, start);
            Game_WriteSave(&wrap);
            // Changes one saved value, so that the comparison below can hold only if the load
            // really ran.
            score = 99;
            wrap.Seek(eBuffer_SeekStart, start);
            ASSERT_TRUE(Game_ReadSave(&wrap)) << "alignment " << alignment << ", start " << start << "\n"
                                              << logged.text;
            ASSERT_EQ(Saved(), before) << "alignment " << alignment << ", start " << start;
        }
    }
}

TEST_F(SaveLoadTest, InLayerModeLayersAndTheirElementsComeBackWithTheInstancesOnThem)
{
    // The fixture's game was started without layers, so it is ended and room 1 started anew with
    // the mode already on.
    Run_EndGame();
    LayerMode = true;
    Run_StartRoom(1, true);
    RoomLayer* layer = Layer_Create(Run_Room, 50, "sprites");
    ASSERT_NE(layer, nullptr);
    // Several elements with different positions are needed, as the reversal of their order would
    // not show with a single one.
    for (float x : {4.0f, 5.0f, 6.0f}) {
        LayerElement_Sprite* element = Layer_NewSpriteElement();
        element->sprite = -1;
        element->x = x;
        Layer_AddElement(Run_Room, layer, element, true);
    }
    CInstance* onLayer = Run_Room->CreateInstanceOnLayerId(2, 3, layer->id, object);
    ASSERT_NE(onLayer, nullptr);
    const int32_t id = onLayer->id, layerId = layer->id;
    const Bytes before = Saved();
    Disturb();
    ASSERT_TRUE(Load(before));
    // Each element group comes back in the reverse of its saved order, so a
    // second save and load gives the first save back.
    const Bytes reversed = Saved();
    EXPECT_NE(reversed, before);
    // The same size with other bytes fits a pure change of order: no element was lost or added.
    EXPECT_EQ(reversed.size(), before.size());
    ASSERT_TRUE(Load(reversed));
    EXPECT_EQ(Saved(), before);
    RoomLayer* loaded = Layer_FindByID(Run_Room, layerId);
    ASSERT_NE(loaded, nullptr);
    CInstance* back = Instance_Find(id);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->m_onLayer);
    EXPECT_EQ(back->layer, loaded->id);
    // Loaded elements must be ready like those of a running room, not left waiting to be set up.
    for (LayerElement* element = loaded->first; element; element = element->next) EXPECT_TRUE(element->ready);
    // The mode is global, and the other tests here expect it to be off.
    LayerMode = false;
}

TEST_F(SaveLoadTest, TheBuiltInsSaveIntoAndQueueLoadsFromTheGamesBuffers)
{
    InitGameSaveLoadFunctions();
    // Looks a built-in up by name and calls its routine with one argument and null for both
    // instances. An ASSERT in here leaves only the lambda, and the test carries on after it.
    auto call = [](const char* name, ScriptValue argument) {
        int32_t index = -1;
        ASSERT_TRUE(CodeFunction_Find(name, &index)) << name;
        BuiltinFunction* function = CodeFunction_At(index);
        ASSERT_NE(function, nullptr);
        ScriptValue result = ScriptValue_Undefined();
        function->routine(&result, nullptr, nullptr, 1, &argument);
        EXPECT_EQ(result.Kind(), VALUE_UNDEFINED) << name << " hands back nothing";
    };
    const int id = Buffer_Create(64, eBuffer_Grow, 1);
    call("game_save_buffer", ScriptValue_Real(id));
    const Bytes before = Saved();
    Disturb();
    // The built-in load also reads from the current position, which the save left behind its data.
    Buffer_Get(id)->Seek(eBuffer_SeekStart, 0);
    call("game_load_buffer", ScriptValue_Real(id));
    EXPECT_TRUE(Game_ApplyQueuedLoad());
    EXPECT_EQ(Saved(), before);
    Buffer_Delete(id);
}

TEST_F(SaveLoadTest, VirtualButtonsComeBackWithTheGame)
{
    IO_CreateVirtualButtons();
    IO_VirtualButton* button = IO_AllocVirtualButton();
    ASSERT_NE(button, nullptr);
    button->flags = 3;
    button->x = 5;
    button->key = 65;
    const Bytes saved = Saved();
    // Changes the button after the save, so the old values below can only come from the load.
    button->x = 9;
    button->key = 0;
    ASSERT_TRUE(Load(saved));
    // Fetched again by its id instead of trusting that the old pointer's contents were updated in
    // place.
    button = IO_GetVirtualButton(button->id);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->x, 5);
    EXPECT_EQ(button->key, 65);
    IO_FreeVirtualButtons();
}

}  // namespace QS_FILE_ID
