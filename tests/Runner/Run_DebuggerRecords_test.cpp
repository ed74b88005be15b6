// Every record of the remote debugger's replies, field by field, through the
// real runner (quillstep_plain started with -debugwait, so that it waits,
// paused before its first room): a client that knows only the wire format
// reads the game structure, the paused state, instance records, variable
// lists, watches, the running summary and the profiler's records of a game
// this test built, and checks each field against that game: its code,
// objects, rooms, scripts and timelines, and the values its own code copied
// out of the built-in variables. The game declares its globals and instance
// variables in one order, then in another, a run each. Nothing waits for a
// time: every wait is for a datagram, a reply or the end of the link.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Code/VM_Main.h"
#include "Debug/DebugClient.h"
#include "Host/Host_Socket.h"
#include "gamedata/Assembler.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/OwnDeadline.h"

namespace QS_FILE_ID {

namespace {
using W = DebugClient;

// Value kinds on the wire: the low 28 bits of a value's kind word.
enum : uint32_t { kReal = 0, kString = 1, kArray = 2, kPointer = 3, kObject = 6, kInt32 = 7, kInt64 = 10, kBool = 13 };

struct Value {
    uint32_t kind = ~0u;
    double real = 0;
    std::string text;
    uint64_t word = 0;
    bool operator==(const Value&) const = default;
};
void PrintTo(const Value& v, std::ostream* out)
{
    *out << "kind " << v.kind << " real " << v.real << " text \"" << v.text << "\" word " << v.word;
}
Value Real(double v)
{
    Value value;
    value.kind = kReal;
    value.real = v;
    return value;
}
Value String(const std::string& text)
{
    Value value;
    value.kind = kString;
    value.text = text;
    return value;
}
Value Int64(uint64_t v)
{
    Value value;
    value.kind = kInt64;
    value.word = v;
    return value;
}

Value ReadValue(ReplyReader& r)
{
    Value v;
    v.kind = r.U32() & 0x0FFFFFFFu;
    switch (v.kind) {
    case kReal:
    case kBool: v.real = r.F64(); break;
    case kString: v.text = r.Text(); break;
    case kArray:
    case kPointer:
    case kObject:
    case kInt64: v.word = r.U64(); break;
    case kInt32: v.word = r.U32(); break;
    default: break;
    }
    return v;
}

// u32 count, then per item s32 id and a value.
std::map<int32_t, Value> ReadVariables(ReplyReader& r)
{
    std::map<int32_t, Value> variables;
    for (uint32_t n = r.U32(); n > 0 && r.Ok(4); --n) {
        const int32_t id = r.S32();
        variables[id] = ReadValue(r);
    }
    return variables;
}

uint32_t FloatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// A field of the instance record: its name (the built-in variable the game
// reads it from, or a description for those it cannot read) and its wire
// type: 'u' u32, 's' s32, 'f' f32; 'F' an f32 and 'U' a u32 that the game
// cannot read as one variable.
struct Field {
    std::string name;
    char type;
};

std::vector<Field> InstanceFields()
{
    std::vector<Field> f = {{"id", 'u'}, {"object_index", 'u'}};
    for (const char* n : {"x", "y", "direction", "friction", "gravity", "gravity_direction", "hspeed", "vspeed",
                          "speed", "xprevious", "yprevious"})
        f.push_back({n, 'f'});
    f.insert(f.end(), {{"sprite_index", 'u'}, {"image_alpha", 'f'}, {"image_angle", 'f'}, {"image_blend", 'u'},
                       {"image_index", 'f'}, {"image_number", 'u'}, {"image_speed", 'f'}, {"image_xscale", 'f'},
                       {"image_yscale", 'f'}});
    for (int a = 0; a < 12; ++a) f.push_back({"alarm[" + std::to_string(a) + "]", 'u'});
    f.insert(f.end(), {{"path_index", 'u'}, {"path_position", 'f'}, {"path_positionprevious", 'f'},
                       {"path_endaction", 'u'}, {"path_scale", 'f'}, {"path_speed", 'f'}, {"path_orientation", 'f'},
                       {"xstart", 'f'}, {"ystart", 'f'}, {"persistent", 'u'}, {"depth", 'f'}, {"visible", 'u'},
                       {"mask_index", 's'}, {"solid", 'u'}, {"bbox_top", 's'}, {"bbox_bottom", 's'},
                       {"bbox_left", 's'}, {"bbox_right", 's'}, {"sprite width x image_xscale", 'F'},
                       {"sprite height x image_yscale", 'F'}, {"sprite x origin x image_xscale", 'F'},
                       {"sprite y origin x image_yscale", 'F'}});
    // The physics block: flags as u32, the rest f32; all 0 without a body.
    const char* const physics[18] = {"phy_active", "phy_fixed_rotation", "phy_rotation", "phy_linear_velocity_x",
                                     "phy_linear_velocity_y", "phy_speed_x", "phy_speed_y", "phy_position_x",
                                     "phy_position_y", "phy_angular_velocity", "phy_bullet", "phy_com_x",
                                     "phy_com_y", "phy_dynamic", "phy_kinematic", "phy_inertia", "phy_mass",
                                     "phy_sleeping"};
    const std::set<std::string> physicsFlags = {"phy_active", "phy_fixed_rotation", "phy_bullet", "phy_dynamic",
                                                "phy_kinematic", "phy_sleeping"};
    for (const char* n : physics) f.push_back({n, physicsFlags.count(n) ? 'U' : 'F'});
    f.insert(f.end(), {{"timeline_index", 'u'}, {"timeline_running", 'u'}, {"timeline_speed", 'f'},
                       {"timeline_position", 'f'}, {"timeline_loop", 'u'}});
    return f;
}

bool GameReads(const Field& field) { return field.type == 'u' || field.type == 's' || field.type == 'f'; }

// The instance variable the game copies a field into: "r_x", "r_alarm3".
std::string CopyName(std::string field)
{
    std::string name = "r_";
    for (char c : field)
        if (c != '[' && c != ']') name += c;
    return name;
}

// Code that copies every field the game can read into its instance variable.
std::string CopyCode()
{
    std::string code;
    for (const Field& field : InstanceFields()) {
        if (!GameReads(field)) continue;
        if (field.name.rfind("alarm[", 0) == 0)
            code += "push.i " + field.name.substr(6, field.name.size() - 7) + "\npush.v self.@alarm[]\n";
        else code += "push.v self.@" + field.name + "\n";
        code += "pop.v.v self.$" + CopyName(field.name) + "\n";
    }
    return code;
}

std::string SetCode(const std::string& variable, double value)
{
    return "push.d " + std::to_string(value) + "\nconv.d.v\npop.v.v self.@" + variable + "\n";
}

struct Declared {
    std::string name;
    std::string push;  // code that pushes its value
    Value value;
};

const std::vector<Declared> kGlobals = {
    {"n", "push.d 401\nconv.d.v", Real(401)},
    {"wv", "push.d 4321\nconv.d.v", Real(4321)},
    {"score", "push.l 7\nconv.l.v", Int64(7)},
};
const std::vector<Declared> kInstanceVariables = {
    {"hp", "push.d 42\nconv.d.v", Real(42)},
    {"mp", "push.d 17.5\nconv.d.v", Real(17.5)},
    {"tag", "push.s \"hello\"\nconv.s.v", String("hello")},
};

// The sprite of obj_two: 16 x 16 with its origin at (4, 2).
gamedata::SpriteEntry Sprite()
{
    gamedata::SpriteEntry sprite = testgames::SquareSprite();
    sprite.xOrigin = 4;
    sprite.yOrigin = 2;
    return sprite;
}

// Objects: obj_main (0: create, alarm 1, step, end step, draw, and a user
// event without action; depth 0, then 70), obj_two (1: a sprite and its
// mask, depth -5, solid, parent obj_plain, an end step, which runs after
// obj_main's and where the debugger stops) and obj_plain (2: no events,
// invisible, persistent, depth -3).
// Rooms: room0, started, without creation code, holding obj_two (100001,
// with creation code), obj_plain (100002) and obj_main (100003); room1
// with creation code, and instances with and without; room2 with
// instances, none with code; room3 with creation code only. A script and
// an empty script slot; a timeline of two moments.
struct Game {
    testgames::BytecodeGameParts parts;
    std::vector<Declared> globals, instances;  // in the order the game declares them
    int32_t create = -1, alarm = -1, step = -1, endStep = -1, draw = -1, twoEndStep = -1, twoCreation = -1,
            plainCreation = -1, room1 = -1, room3 = -1, moment0 = -1, moment30 = -1, script = -1;
    uint32_t breakAt = 0;  // the last instruction of obj_two's end step
    std::vector<uint8_t> bytes;
};

// The byte offset of each instruction of assembled code.
std::vector<uint32_t> InstructionOffsets(const std::vector<uint32_t>& words)
{
    std::vector<uint32_t> offsets;
    for (uint32_t at = 0; at < words.size() * 4;) {
        offsets.push_back(at);
        const uint32_t word = words[at / 4];
        at += 4 + ((word & 0x40000000u) ? uint32_t(VM_OperandSize(int((word >> 16) & 0xF))) : 0);
    }
    return offsets;
}

void MakeGame(Game& g, bool reversed)
{
    g.globals = kGlobals;
    g.instances = kInstanceVariables;
    if (reversed) {
        std::reverse(g.globals.begin(), g.globals.end());
        std::reverse(g.instances.begin(), g.instances.end());
    }
    testgames::CodeBuilder& code = g.parts.code;
    std::string create = R"(
        call.i @ds_list_create 0
        popz.v
        push.d 0
        conv.d.v
        push.d 0
        conv.d.v
        call.i @ds_list_add 2
        popz.v
        push.s ""
        conv.s.v
        popz.v
)";
    for (const Declared& d : g.globals) create += d.push + "\npop.v.v global.$" + d.name + "\n";
    for (const Declared& d : g.instances) create += d.push + "\npop.v.v self.$" + d.name + "\n";
    g.create = code.Add("gml_Object_obj_main_Create_0", create);
    g.alarm = code.Add("gml_Object_obj_main_Alarm_1", "push.d 1\nconv.d.v\npopz.v");
    // Distinct values for what the record carries; the game ends once the
    // debugger sets its list's first element to 1.
    std::string step = SetCode("speed", 3) + SetCode("direction", 30) + SetCode("friction", 0.25) +
                       SetCode("gravity", 0.5) + SetCode("gravity_direction", 200) + SetCode("image_alpha", 0.75) +
                       SetCode("image_angle", 15) + SetCode("image_blend", 0x123456) + SetCode("image_speed", 0.5) +
                       SetCode("depth", 70) + SetCode("timeline_index", 0) + SetCode("timeline_position", 3) +
                       SetCode("timeline_speed", 2) + SetCode("timeline_loop", 1) + SetCode("path_scale", 1.5) +
                       SetCode("path_speed", 2.5) + SetCode("path_orientation", 90) + SetCode("path_endaction", 1) +
                       "push.d 40\nconv.d.v\npush.i 3\npop.v.v self.@alarm[]\n"
                       "push.d 9\nconv.d.v\npush.i 7\npop.v.v self.@alarm[]\n" + kEndWhenTheDebuggerSaysSo;
    g.step = code.Add("gml_Object_obj_main_Step_0", step);
    // The copies (the first copies id); obj_two's end step, which runs
    // after obj_main's, then sets two locals and ends at the instruction the
    // debugger stops at.
    g.endStep = code.Add("gml_Object_obj_main_Step_2", CopyCode());
    g.draw = code.Add("gml_Object_obj_main_Draw_0", "push.d 2\nconv.d.v\npopz.v");
    const std::string twoEndStepName = "gml_Object_obj_two_Step_2";
    g.twoEndStep = code.Add(twoEndStepName,
                            CopyCode() + "push.d 5\nconv.d.v\npop.v.v local.100000\n"
                                         "push.d 6\nconv.d.v\npop.v.v local.100001\npush.d 0\nconv.d.v\npopz.v",
                            0, 2);
    code.NameLocals(twoEndStepName, {"i", "j"});
    g.twoCreation = code.Add("gml_RoomCC_room0_100001",
                             "push.d 99\nconv.d.v\npop.v.v self.$hp\n" + SetCode("image_xscale", 2) +
                                 SetCode("image_yscale", 3) + "push.d 50\nconv.d.v\npush.i 0\npop.v.v self.@alarm[]");
    g.plainCreation = code.Add("gml_RoomCC_room1_100004", "push.d 3\nconv.d.v\npopz.v");
    g.room1 = code.Add("gml_Room_room1_Create", "push.d 4\nconv.d.v\npopz.v");
    g.room3 = code.Add("gml_Room_room3_Create", "push.d 5\nconv.d.v\npopz.v\npush.d 6\nconv.d.v\npopz.v");
    g.moment0 = code.Add("gml_Timeline_tl_a_0", "push.d 7\nconv.d.v\npopz.v");
    g.moment30 = code.Add("gml_Timeline_tl_a_30", "push.d 8\nconv.d.v\npopz.v\npush.d 9\nconv.d.v\npopz.v");
    g.script = code.Add("gml_Script_scr_a", "push.d 10\nconv.d.v\nret.v");
    ASSERT_EQ(code.Error(), "");
    g.breakAt = InstructionOffsets(code.Entries()[size_t(g.twoEndStep)].bytecode).back();

    g.parts.events[0] = {{0, g.create}};
    g.parts.events[2] = {{1, g.alarm}};
    g.parts.events[3] = {{0, g.step}, {2, g.endStep}};
    g.parts.events[7] = {{10, std::nullopt}};
    g.parts.events[8] = {{0, g.draw}};
    gamedata::ObjectEntry two;
    two.name = "obj_two";
    two.sprite = 0;
    two.mask = 0;
    two.depth = -5;
    two.solid = 1;
    two.parent = 2;
    two.events[3] = {{2, g.twoEndStep}};
    gamedata::ObjectEntry plain;
    plain.name = "obj_plain";
    plain.visible = 0;
    plain.persistent = 1;
    plain.depth = -3;
    g.parts.moreObjects = {two, plain};
    g.parts.sprites = {Sprite()};
    g.parts.instances = std::vector<gamedata::RoomInstanceEntry>{
        {48, 64, 1, 100001, g.twoCreation}, {100, 20, 2, 100002, -1}, {200, 120, 0, 100003, -1}};
    gamedata::RoomEntry room1, room2, room3;
    room1.name = "room1";
    room1.creationCode = g.room1;
    room1.instances = {{0, 0, 2, 100004, g.plainCreation}, {8, 8, 2, 100005, -1}};
    room2.name = "room2";
    room2.instances = {{0, 0, 2, 100006, -1}};
    room3.name = "room3";
    room3.creationCode = g.room3;
    g.parts.moreRooms = {room1, room2, room3};
    gamedata::TimelineEntry timeline;
    timeline.name = "tl_a";
    timeline.moments = {{0, {0, g.moment0}}, {30, {0, g.moment30}}};
    g.parts.timelines = {timeline};
    g.parts.scripts = {gamedata::Script{"scr_a", uint32_t(g.script)}, std::nullopt};
    g.bytes = testgames::WriteBytecodeGame(g.parts);
    ASSERT_FALSE(g.bytes.empty());
}

const std::vector<uint32_t>& Words(const Game& g, int32_t entry)
{
    return g.parts.code.Entries()[size_t(entry)].bytecode;
}
uint64_t Length(const Game& g, int32_t entry) { return Words(g, entry).size() * 4; }
const std::string& Name(const Game& g, int32_t entry) { return g.parts.code.Entries()[size_t(entry)].name; }

// What the game-structure reply names, for the later replies.
struct Structure {
    std::vector<std::string> functions, builtins;
    std::map<int32_t, std::string> globals, instances;  // by the ids the reply gives them
    uint32_t osType = 0;
    int32_t InstanceId(const std::string& name) const
    {
        for (const auto& [id, n] : instances)
            if (n == name) return id;
        return -1;
    }
};

// The reply of one request, its header checked; the reader stands after it.
ReplyReader Ask(DebugClient& client, uint32_t command, const std::string& arguments = "")
{
    client.Send(command, arguments);
    ReplyReader r{client.Reply()};
    EXPECT_EQ(r.U32(), 0xBE11C0DEu);
    EXPECT_EQ(r.U32(), r.bytes.size());
    EXPECT_EQ(r.U32(), command);
    return r;
}

// The 14 event lists of an object: per kind, (sub-kind, code index).
using EventLists = std::vector<std::vector<std::pair<uint32_t, int32_t>>>;

void CheckObject(ReplyReader& r, const Game& g, uint32_t index, uint32_t flags, int32_t sprite, int32_t mask,
                 int32_t depth, int32_t parent, const std::string& name, const EventLists& events)
{
    SCOPED_TRACE(name);
    EXPECT_EQ(r.Raw(24), W::Words({index, flags, uint32_t(sprite), uint32_t(mask), uint32_t(depth), uint32_t(parent)}));
    EXPECT_EQ(r.Text(), name);
    for (uint32_t kind = 0; kind < 14; ++kind) {
        SCOPED_TRACE("event kind " + std::to_string(kind));
        const auto& expected = events[kind];
        EXPECT_EQ(r.U32(), expected.size());
        for (const auto& [sub, entry] : expected) {
            EXPECT_EQ(r.U32(), sub);
            EXPECT_EQ(r.U32(), uint32_t(entry));
            EXPECT_EQ(r.U64(), Length(g, entry));
            EXPECT_EQ(r.Text(), Name(g, entry));
        }
    }
}

void CheckStructure(DebugClient& client, const Game& g, Structure& s)
{
    ReplyReader r = Ask(client, 2);
    const std::vector<gamedata::CodeEntry>& entries = g.parts.code.Entries();

    EXPECT_EQ(r.U32(), 0x5645525Fu);  // "VER_"
    EXPECT_EQ(r.U32(), 4u);
    s.osType = r.U32();

    EXPECT_EQ(r.U32(), 0x434F4445u);  // "CODE": every entry once, its name and its bytecode
    const uint32_t codeCount = r.U32();
    EXPECT_EQ(codeCount, entries.size());
    std::map<uint32_t, std::string> blocks;
    for (uint32_t n = 0; n < codeCount && r.Ok(4); ++n) {
        const uint32_t index = r.U32();
        const std::string name = r.Text();
        const uint32_t length = r.U32();
        blocks[index] = r.Raw(length);
        r.at += (4 - length % 4) % 4;
        ASSERT_LT(index, entries.size());
        EXPECT_EQ(name, entries[index].name);
    }
    EXPECT_EQ(blocks.size(), entries.size());
    // The instructions as written (the loader resolves only the operands).
    for (const auto& [index, block] : blocks) {
        const std::vector<uint32_t>& words = entries[index].bytecode;
        ASSERT_EQ(block.size(), words.size() * 4) << entries[index].name;
        for (uint32_t at : InstructionOffsets(words))
            EXPECT_EQ(block.substr(at, 4), W::Words({words[at / 4]})) << entries[index].name << " at " << at;
    }
    auto operand = [&](int32_t entry, uint32_t at) {
        uint32_t word = 0;
        std::memcpy(&word, blocks[uint32_t(entry)].data() + at, 4);
        return word;
    };

    EXPECT_EQ(r.U32(), 0x4F424A5Fu);  // "OBJ_"
    EXPECT_EQ(r.U32(), 3u);
    EventLists mainEvents(14), twoEvents(14), none(14);
    mainEvents[0] = {{0, g.create}};
    mainEvents[2] = {{1, g.alarm}};
    mainEvents[3] = {{0, g.step}, {2, g.endStep}};
    mainEvents[8] = {{0, g.draw}};  // the user event without action is no event
    twoEvents[3] = {{2, g.twoEndStep}};
    CheckObject(r, g, 0, 2, -1, -1, 0, -1, "obj_main", mainEvents);
    CheckObject(r, g, 1, 3, 0, 0, -5, 2, "obj_two", twoEvents);
    CheckObject(r, g, 2, 4, -1, -1, -3, -1, "obj_plain", none);

    EXPECT_EQ(r.U32(), 0x53435254u);  // "SCRT"
    EXPECT_EQ(r.U32(), 2u);
    EXPECT_EQ(r.U32(), uint32_t(g.script));
    EXPECT_EQ(r.U64(), Length(g, g.script));
    EXPECT_EQ(r.Text(), "scr_a");
    EXPECT_EQ(r.U32(), 0xFFFFFFFFu);
    EXPECT_EQ(r.Text(), "<null>");

    EXPECT_EQ(r.U32(), 0x46554E43u);  // "FUNC"
    for (uint32_t n = r.U32(); n > 0 && r.Ok(4); --n) s.functions.push_back(r.Text());
    for (uint32_t n = r.U32(); n > 0 && r.Ok(4); --n) s.builtins.push_back(r.Text());
    for (uint32_t n = r.U32(); n > 0 && r.Ok(4); --n) {
        const int32_t id = r.S32();
        s.globals[id] = r.Text();
    }
    for (uint32_t n = r.U32(); n > 0 && r.Ok(4); --n) {
        const int32_t id = r.S32();
        s.instances[id] = r.Text();
    }
    // Calls and built-in reads in the code name what these lists name at
    // the ids the loader gave them.
    const uint32_t listCreate = operand(g.create, 4), idRead = operand(g.endStep, 4) & 0x0FFFFFFFu;
    ASSERT_LT(listCreate, s.functions.size());
    EXPECT_EQ(s.functions[listCreate], "ds_list_create");
    ASSERT_LT(idRead, s.builtins.size());
    EXPECT_EQ(s.builtins[idRead], "id");
    // The names the game declared, at the slots it declared them in: four
    // slots by number, then the named ones in the order of their first use.
    std::map<int32_t, std::string> globals, instances;
    for (size_t i = 0; i < g.globals.size(); ++i) globals[int32_t(4 + i)] = g.globals[i].name;
    int32_t slot = 100004;
    for (const Declared& d : g.instances) instances[slot++] = d.name;
    for (const Field& field : InstanceFields())
        if (GameReads(field)) instances[slot++] = CopyName(field.name);
    EXPECT_EQ(s.globals, globals);
    EXPECT_EQ(s.instances, instances);
    EXPECT_EQ(r.U32(), 1u);  // one entry names its locals
    EXPECT_EQ(r.Text(), "gml_Object_obj_two_Step_2");
    EXPECT_EQ(r.U32(), 2u);
    EXPECT_EQ(r.S32(), 200000);
    EXPECT_EQ(r.Text(), "i");
    EXPECT_EQ(r.S32(), 200001);
    EXPECT_EQ(r.Text(), "j");
    EXPECT_NE(r.U64(), 0u);  // where the string table lies
    std::vector<std::string> strings;
    for (uint32_t n = r.U32(); n > 0 && r.Ok(4); --n) strings.push_back(r.Text());
    const std::vector<std::string>& codeStrings = g.parts.code.Strings();
    ASSERT_GE(strings.size(), codeStrings.size());
    for (size_t i = 0; i < codeStrings.size(); ++i)
        EXPECT_EQ(strings[i], codeStrings[i].empty() ? "<null>" : codeStrings[i]);
    const std::set<std::string> held(strings.begin(), strings.end());
    for (const char* name : {"obj_main", "obj_two", "obj_plain", "room0", "room3", "tl_a", "scr_a", "<null>"})
        EXPECT_TRUE(held.count(name)) << name;

    EXPECT_EQ(r.U32(), 0x43434F44u);  // "CCOD": instances with creation code only, by their code's index
    EXPECT_EQ(r.U32(), 4u);
    EXPECT_EQ(r.Text(), "room0");
    EXPECT_EQ(r.U32(), 0xFFFFFFFFu);
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U32(), uint32_t(g.twoCreation));
    EXPECT_EQ(r.U64(), Length(g, g.twoCreation));
    EXPECT_EQ(r.Text(), Name(g, g.twoCreation));
    EXPECT_EQ(r.U32(), 100001u);
    EXPECT_EQ(r.Text(), "room1");
    EXPECT_EQ(r.U32(), uint32_t(g.room1));
    EXPECT_EQ(r.U64(), Length(g, g.room1));
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U32(), uint32_t(g.plainCreation));
    EXPECT_EQ(r.U64(), Length(g, g.plainCreation));
    EXPECT_EQ(r.Text(), Name(g, g.plainCreation));
    EXPECT_EQ(r.U32(), 100004u);
    EXPECT_EQ(r.Text(), "room2");
    EXPECT_EQ(r.Raw(8), W::Words({0xFFFFFFFFu, 0}));
    EXPECT_EQ(r.Text(), "room3");
    EXPECT_EQ(r.U32(), uint32_t(g.room3));
    EXPECT_EQ(r.U64(), Length(g, g.room3));
    EXPECT_EQ(r.U32(), 0u);

    EXPECT_EQ(r.U32(), 0x544D4C4Eu);  // "TMLN"
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.Text(), "tl_a");
    EXPECT_EQ(r.U32(), 2u);
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.U32(), uint32_t(g.moment0));
    EXPECT_EQ(r.U64(), Length(g, g.moment0));
    EXPECT_EQ(r.U32(), 30u);
    EXPECT_EQ(r.U32(), uint32_t(g.moment30));
    EXPECT_EQ(r.U64(), Length(g, g.moment30));
    EXPECT_TRUE(r.AtEnd());
}

// An instance record read field by field: each field's raw word, its own
// variables, and its bytes.
struct InstanceRecord {
    std::map<std::string, uint32_t> fields;
    std::map<int32_t, Value> variables;
    std::string bytes;
};

InstanceRecord ReadInstance(ReplyReader& r)
{
    InstanceRecord record;
    const size_t start = r.at;
    for (const Field& field : InstanceFields()) record.fields[field.name] = r.U32();
    record.variables = ReadVariables(r);
    record.bytes = r.bytes.substr(start, r.at - start);
    return record;
}

// Every field the game can read equals the copy its code made of it; the
// others equal what is given (sprite size and origin times the scale,
// physics 0).
void CheckInstance(const InstanceRecord& record, const Structure& s, const std::map<std::string, float>& computed)
{
    for (const Field& field : InstanceFields()) {
        SCOPED_TRACE(field.name);
        const uint32_t got = record.fields.at(field.name);
        if (!GameReads(field)) {
            const float expected = computed.count(field.name) ? computed.at(field.name) : 0.0f;
            EXPECT_EQ(got, field.type == 'U' ? uint32_t(expected) : FloatBits(expected));
            continue;
        }
        const auto copy = record.variables.find(s.InstanceId(CopyName(field.name)));
        ASSERT_NE(copy, record.variables.end());
        const double value = copy->second.real;
        EXPECT_EQ(got, field.type == 'f' ? FloatBits(float(value)) : uint32_t(int64_t(value))) << value;
    }
}

std::map<std::string, float> SpriteFields(float xscale, float yscale)
{
    return {{"sprite width x image_xscale", 16 * xscale},
            {"sprite height x image_yscale", 16 * yscale},
            {"sprite x origin x image_xscale", 4 * xscale},
            {"sprite y origin x image_yscale", 2 * yscale}};
}

// A watch request: per watch its id, its name, its bytecode (one
// instruction whose variable operand the one fix-up names), no function
// fix-ups, strings or exits.
struct Watch {
    uint32_t id;
    std::string code;      // assembler text
    std::string variable;  // the name its fix-up gives
    Value expected;
};

std::string WatchRequest(const std::vector<Watch>& watches)
{
    std::string request = W::Words({uint32_t(watches.size())});
    for (const Watch& w : watches) {
        const gamedata::Assembled assembled = gamedata::Assemble(w.code);
        EXPECT_EQ(assembled.error, "");
        const std::string program(reinterpret_cast<const char*>(assembled.words.data()), assembled.words.size() * 4);
        request += W::Words({w.id}) + W::Text(w.variable) + W::Words({uint32_t(program.size())}) + program +
                   W::Words({1}) + W::Text(w.variable) + W::Words({1, 0}) + W::Words({0, 0, 0});
    }
    return request;
}

// The UDP socket where the game's ping arrives, bound to the number of the
// debugger's TCP port; -1 when that number is taken for UDP.
int PingSocket(int port)
{
    const int udp = HostSocket_Create(true);
    if (HostSocket_Bind(udp, 0x7F000001u, uint16_t(port)) != 0) {
        HostSocket_Close(udp);
        return -1;
    }
    HostSocket_SetNonBlocking(udp, true);
    return udp;
}

// Waits for the game's ping (its link then listens), for as long as the runner runs.
bool AwaitPing(int udp, const std::atomic<bool>& runnerDone)
{
    OwnDeadline deadline(240);
    while (!runnerDone && !deadline.Passed()) {
        char bytes[64];
        uint32_t address;
        uint16_t from;
        const long n = HostSocket_RecvFrom(udp, bytes, sizeof bytes, 0, &address, &from);
        if (n >= 8 && std::string(bytes + n - 8, 8) == "QST:Ping") return true;
        HostSocket_WaitReadable(udp, 5);
    }
    return false;
}

bool Attach(DebugClient& client, int port)
{
    client.Close();
    return client.Connect(port) && client.Handshake();
}

// The profile record of a status poll in the debugger's mode: the totals,
// the tree, the mode's marker and one record a frame; false before a frame.
bool CheckProfile(ReplyReader& r, const Structure& s, uint32_t codeCount)
{
    const int32_t frames = r.S32();
    if (frames == 0) {
        EXPECT_TRUE(r.AtEnd());
        return false;
    }
    EXPECT_GT(frames, 0);
    for (int i = 0; i < 3; ++i) EXPECT_GE(r.F32(), 0.0f);  // frame, step and between-frame totals
    const int32_t nodes = r.S32();
    EXPECT_GT(nodes, 1);
    std::set<uint32_t> names;
    for (int32_t n = 0; n < nodes && r.Ok(20); ++n) {
        const uint32_t name = r.U32();
        names.insert(name);
        r.U32(), r.U32();  // calls, microseconds
        for (int link = 0; link < 2; ++link) {
            const int32_t node = r.S32();
            EXPECT_TRUE(node >= -1 && node < nodes) << node;
        }
        // index + kind x 100000: built-ins, code entries, runner sections.
        const uint32_t kind = name / 100000, index = name % 100000;
        if (n == 0) EXPECT_EQ(name, 0u);
        else if (kind == 0) EXPECT_LT(index, s.functions.size());
        else if (kind == 1) EXPECT_LT(index, codeCount);
        else EXPECT_TRUE(kind == 6 && index < 27) << name;
    }
    EXPECT_TRUE(names.count(600021));  // DoAStep
    EXPECT_EQ(r.U32(), 1u);            // the debugger's mode
    for (int32_t frame = 0; frame < frames; ++frame) {
        r.U32(), r.U32();  // frame time, step time
        const uint32_t frameNodes = r.U32();
        EXPECT_LE(frameNodes, uint32_t(nodes));
        if (frameNodes > 1) r.at += 12 * frameNodes;
    }
    EXPECT_TRUE(r.AtEnd());
    return true;
}

// The debugger's side of a run, from the game's ping to its end.
void Debug(DebugClient& client, const Game& g, int port, const std::atomic<bool>& runnerDone)
{
    // Waiting: paused, before any room, the profiler without a frame.
    ASSERT_TRUE(Attach(client, port));
    ReplyReader status = Ask(client, 1, W::Words({77, 1}));
    EXPECT_EQ(status.Raw(8), W::Words({1, 77}));
    status.S32(), status.U32();
    EXPECT_EQ(status.U64(), 0u);
    status.Text();
    EXPECT_EQ(status.S32(), 0);
    EXPECT_TRUE(status.AtEnd());
    ReplyReader waiting = Ask(client, 11, W::Words({127}));
    EXPECT_EQ(waiting.U32(), 1u);
    waiting.U32();
    EXPECT_EQ(waiting.U64(), 0u);
    EXPECT_EQ(waiting.U64(), ~uint64_t(0));  // no code runs
    EXPECT_EQ(waiting.U32(), 0u);            // no global is set
    waiting.Text();
    EXPECT_EQ(waiting.Raw(28), W::Words({0, 0, 0, 0, 0, 0, 0}));  // no structures, no instances

    Structure s;
    ASSERT_NO_FATAL_FAILURE(CheckStructure(client, g, s));
    EXPECT_EQ(s.osType, 6u);  // os_linux, as the game sees os_type (a watch reads it below)

    // Stop at obj_two's end step's last instruction, then let the game run.
    const uint64_t endStep = uint64_t(g.twoEndStep + 1) << 32;
    client.Send(9, W::Words({1}) + W::U64(endStep + g.breakAt) + W::Words({1}));
    client.Send(4);
    ReplyReader paused{""};
    bool stopped = false;
    OwnDeadline deadline(240);
    while (!stopped && !deadline.Passed() && !runnerDone) {
        paused = Ask(client, 11, W::Words({127}));
        stopped = paused.U32() == 1;
    }
    ASSERT_TRUE(stopped) << "the game never stopped";

    // The paused state: the frame, its locals, the self record, the call
    // frames, the globals, the structures, the instances, the render state,
    // the images and the error.
    paused.U32();
    EXPECT_EQ(paused.U64(), 0u);
    EXPECT_EQ(paused.U64(), endStep);
    EXPECT_EQ(paused.U32(), g.breakAt);
    EXPECT_EQ(paused.Raw(8), W::Words({100001, 100001}));
    const std::map<int32_t, Value> locals = {{200000, Real(5)}, {200001, Real(6)}};
    EXPECT_EQ(ReadVariables(paused), locals);
    EXPECT_EQ(paused.U32(), 1u);
    const InstanceRecord self = ReadInstance(paused);
    EXPECT_EQ(paused.U32(), 0u);  // no arguments on the stack
    EXPECT_EQ(paused.U32(), 1u);  // one call frame
    EXPECT_EQ(paused.U64() >> 32, uint64_t(g.twoEndStep + 1));
    EXPECT_EQ(paused.Raw(16), W::Words({g.breakAt, 100001, 100001, 0}));
    EXPECT_EQ(ReadVariables(paused), locals);
    std::map<int32_t, Value> globals;
    for (size_t i = 0; i < g.globals.size(); ++i) globals[int32_t(4 + i)] = g.globals[i].value;
    EXPECT_EQ(ReadVariables(paused), globals);
    paused.Text();
    EXPECT_EQ(paused.Raw(24), W::Words({1, 0, 0, 0, 0, 0}));  // one list
    EXPECT_EQ(paused.Raw(28), W::Words({3, 100001, 1, 100002, 2, 100003, 0}));
    EXPECT_EQ(paused.U32(), 38u);
    paused.at += 38 * 4;
    if (paused.S32() > 0) {
        paused.S32();
        paused.at += 4 * paused.U32();
    }
    EXPECT_EQ(paused.Text(), "");
    EXPECT_TRUE(paused.AtEnd());

    // Instance records: obj_main, obj_two with its sprite and creation code
    // (as in the paused state), obj_plain with no variables, an id that
    // names nothing and one below 0.
    ReplyReader records = Ask(client, 7, W::Words({5, 100003, 100001, 100002, 4242, uint32_t(-5)}));
    EXPECT_EQ(records.U32(), 5u);
    EXPECT_EQ(records.Raw(8), W::Words({100003, 1}));
    const InstanceRecord main = ReadInstance(records);
    CheckInstance(main, s, {});
    EXPECT_EQ(main.fields.at("depth"), FloatBits(70));
    for (const Declared& d : g.instances) EXPECT_EQ(main.variables.at(s.InstanceId(d.name)), d.value) << d.name;
    EXPECT_EQ(records.Raw(8), W::Words({100001, 1}));
    const InstanceRecord two = ReadInstance(records);
    EXPECT_EQ(two.bytes, self.bytes);
    CheckInstance(two, s, SpriteFields(2, 3));
    EXPECT_EQ(two.fields.at("image_xscale"), FloatBits(2));
    EXPECT_EQ(two.variables.at(s.InstanceId("hp")), Real(99));
    EXPECT_EQ(records.Raw(8), W::Words({100002, 1}));
    const InstanceRecord plain = ReadInstance(records);
    EXPECT_EQ(plain.fields.at("object_index"), 2u);
    EXPECT_EQ(plain.fields.at("x"), FloatBits(100));
    EXPECT_EQ(plain.fields.at("y"), FloatBits(20));
    EXPECT_EQ(plain.variables.size(), 0u);
    EXPECT_EQ(plain.bytes.size(), InstanceFields().size() * 4 + 4);
    EXPECT_EQ(records.Raw(16), W::Words({4242, 0, uint32_t(-5), 0}));
    EXPECT_TRUE(records.AtEnd());

    // Watches read the variable they name, wherever the game declared it.
    std::vector<Watch> watches;
    uint32_t id = 30;
    for (const Declared& d : g.globals) watches.push_back({id++, "push.v global.0", d.name, d.value});
    for (const Declared& d : g.instances) watches.push_back({id++, "push.v 0.0", d.name, d.value});  // obj_main's
    watches.push_back({id++, "push.v self.0", "hp", Real(99)});
    watches.push_back({id++, "push.v local.0", "i", Real(5)});
    watches.push_back({id++, "push.v local.0", "j", Real(6)});
    watches.push_back({id++, "push.v self.0", "os_type", Real(6)});
    watches.push_back({id++, "push.v global.0", "never_set", String("Unable to evaluate")});
    watches.push_back({id++, "push.v local.0", "not_a_local", String("Unable to evaluate")});
    ReplyReader answers = Ask(client, 10, WatchRequest(watches));
    EXPECT_EQ(answers.U32(), watches.size());
    for (const Watch& w : watches) {
        EXPECT_EQ(answers.U32(), w.id);
        EXPECT_EQ(ReadValue(answers), w.expected) << w.code << " " << w.variable;
    }
    EXPECT_TRUE(answers.AtEnd());

    // Running again, without the breakpoint: the running summary, then the
    // profiler's records of the frames since the last poll.
    client.Send(9, W::Words({1}) + W::U64(endStep + g.breakAt) + W::Words({0}));
    client.Send(4);
    ReplyReader summary = Ask(client, 11, W::Words({9}));
    EXPECT_EQ(summary.U32(), 0u);
    EXPECT_EQ(ReadVariables(summary), globals);
    EXPECT_EQ(summary.Raw(24), W::Words({1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(summary.Raw(28), W::Words({3, 100001, 1, 100002, 2, 100003, 0}));
    EXPECT_TRUE(summary.AtEnd());
    bool profiled = false;
    while (!profiled && !deadline.Passed() && !runnerDone) {
        ReplyReader poll = Ask(client, 1, W::Words({5, 1}));
        EXPECT_EQ(poll.U32(), 0u);
        poll.U32(), poll.S32(), poll.U32(), poll.U64();
        poll.Text();
        profiled = CheckProfile(poll, s, uint32_t(g.parts.code.Entries().size()));
    }
    EXPECT_TRUE(profiled);

    // A debugger that comes back the moment it left is taken each time.
    for (int again = 0; again < 8; ++again) {
        ASSERT_TRUE(Attach(client, port)) << "reconnection " << again;
        EXPECT_EQ(Ask(client, 1, W::Words({uint32_t(again), 0})).U32(), 0u);
    }

    // The game ends once its list's first element is 1.
    EXPECT_EQ(Ask(client, 17, W::Words({0, 0, 0, 0, 0}) + W::F64(1)).U32(), 1u);
    EXPECT_EQ(client.Read(1), "");  // the link closes with the game
}

void RunAndDebug(bool reversed)
{
    Game g;
    ASSERT_NO_FATAL_FAILURE(MakeGame(g, reversed));
    TempFolder dir;
    // A reserved TCP port whose number is free for UDP too.
    std::optional<ReservedPort> reserved;
    int udp = -1;
    for (int attempt = 0; attempt < 50 && udp < 0; ++attempt) udp = PingSocket(reserved.emplace().Port());
    ASSERT_GE(udp, 0);
    const int port = reserved->Port();
    ProcessRun run;
    std::atomic<bool> runnerDone{false};
    std::thread runner([&] {
        run = testgames::RunGame(dir, g.bytes,
                                 "-headless -output out.log -debugoutput debug.log -debugwait " + std::to_string(port));
        runnerDone = true;
    });
    const bool pinged = AwaitPing(udp, runnerDone);
    HostSocket_Close(udp);
    EXPECT_TRUE(pinged);
    DebugClient client;
    if (pinged) Debug(client, g, port, runnerDone);
    // A check that failed midway leaves the game running: a debugger ends it.
    client.Close();
    if (pinged && !runnerDone && Attach(client, port)) client.Send(17, W::Words({0, 0, 0, 0, 0}) + W::F64(1));
    runner.join();
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_FALSE(run.timedOut) << run.Describe();
    // The waiting start said so; no debugger that came back was refused.
    const std::string out = dir.Read("out.log");
    EXPECT_NE(out.find("...Waiting for debugger to connect...\n"), std::string::npos) << out;
    size_t connections = 0;
    for (size_t at = out.find("Debugger connected\n"); at != std::string::npos;
         at = out.find("Debugger connected\n", at + 1))
        ++connections;
    EXPECT_EQ(connections, 9u);
    EXPECT_EQ(dir.Read("debug.log").find("Client Refused"), std::string::npos);
}

TEST(RunDebuggerRecords, EveryReplyRecordCarriesEveryFieldOfTheGameItDescribes)
{
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "variables declared in reverse" : "variables declared in order");
        RunAndDebug(reversed);
    }
}
}  // namespace

}  // namespace QS_FILE_ID
