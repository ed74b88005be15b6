/*
 * Builds game files as byte vectors and loads them into the process under test. CodeBuilder takes
 * assembler text, swaps strings and names for numbers, and remembers where each name was used. Its
 * Write later hands entries, variables and functions to a FormWriter, which WriteBytecodeGame
 * calls after the other chunks that hold game assets. Code must therefore be added before the game
 * is written, and one failed entry makes the whole game come out empty. LoadBoth, Unload and
 * CapturedLog work on global state of the runner, so a test has to undo what it loads or
 * redirects.
 */
#include "support/GameFiles.h"

#include <algorithm>
#include <sstream>
#include <utility>

#include "Code/VM_Main.h"
#include "gamedata/Assembler.h"
#include "Runner/GameChunks.h"
#include "GameData/GameData.h"
#include "GameData/GameHeader.h"
#include "Runner/Runner_LoadGame.h"
#include "Runner/Runner_GameHeader.h"

namespace testgames {

std::vector<uint8_t> SmallGame()
{
    gamedata::FormWriter w;
    gamedata::GeneralHeader h;
    h.roomOrder = {0, 1};
    h.gameSpeed = 30.0f;
    w.Gen8(h);
    gamedata::Options o;
    o.constants = {{"@@SleepMargin", "4"}, {"Lives", "3"}};
    w.Optn(o);
    gamedata::Languages l;
    l.keys = {"hello"};
    l.languages = {{"English", "GB", {"Hello"}}};
    w.Lang(l);
    gamedata::TexturePageEntry e;
    // Both page entries below are copies of this one: a 16 x 16 piece shown uncropped.
    e.width = e.height = e.cropWidth = e.cropHeight = e.fullWidth = e.fullHeight = 16;
    w.Tpag({e, e});
    gamedata::Texture t;
    t.image = {0x89, 'P', 'N', 'G', 1, 2, 3, 4};
    w.Txtr({t});
    w.Glob({0});
    // A chunk holding nothing but the count 0 stands for an empty asset list, which differs from
    // leaving the chunk out.
    w.Add("SPRT").U32(0);
    w.Add("SHDR").U32(0);
    w.Strg();
    return w.Finish();
}

namespace {
// The index of text in list, appended when new.
template <typename T, typename Make>
size_t IndexOf(std::vector<T>& list, const std::string& text, Make make)
{
    // A linear search is enough for small lists, and as entries are appended and not moved, an
    // index given out earlier stays valid.
    for (size_t i = 0; i < list.size(); ++i)
        if (make(list[i]) == text) return i;
    // make returns a reference to the text inside an element, so the same function compares
    // existing elements and fills in the new one.
    list.push_back(T{});
    make(list.back()) = text;
    return list.size() - 1;
}
}  // namespace

// Works in two passes. The first rewrites each line into plain assembler and notes the names by
// instruction number; the second, after assembling, turns those numbers into byte offsets and
// files each use under its function or variable. A failure returns before any entry, function or
// variable is added, though strings already met stay in the table, and m_error keeps the message
// of the latest failure.
int32_t CodeBuilder::Add(const std::string& name, const std::string& source, uint16_t arguments, uint16_t locals)
{
    struct Use {
        std::string name;
        bool call;
        // Counted in instructions, since byte offsets are not known until the text is assembled.
        size_t instruction;
        int32_t kind;  // of a variable: -6 built-in, -5 global, -1 instance
    };
    std::vector<Use> uses;
    std::string text;
    size_t instruction = 0;
    std::istringstream lines(source);
    for (std::string line; std::getline(lines, line);) {
        const size_t first = line.find_first_not_of(" \t");
        // Blank lines, comments and labels pass through without being counted, or later uses would
        // point past their instruction. A label is recognised by its last character, so no blank
        // may follow the colon.
        if (first == std::string::npos || line[first] == ';' || line.back() == ':') {
            text += line + "\n";
            continue;
        }
        // Strings go first, so that an @ or $ inside quotes is not taken for a name. With "hello"
        // as the first string of the game, push.s "hello" becomes push.s 0.
        if (const size_t open = line.find('"'); open != std::string::npos) {
            const size_t close = line.find('"', open + 1);
            const size_t index = IndexOf(m_strings, line.substr(open + 1, close - open - 1),
                                         [](std::string& s) -> std::string& { return s; });
            line.replace(open, close - open + 1, std::to_string(index));
        }
        // One name a line is handled, the first one found.
        if (const size_t at = line.find_first_of("@$"); at != std::string::npos) {
            // ${name} names a variable of any characters but a closing brace.
            const bool braced = line.compare(at, 2, "${") == 0;
            // The @ belongs to the allowed characters because some function names contain it:
            // "@@@NewObject@@" gives the name "@@NewObject@@", without its first @.
            const size_t end = braced ? line.find('}', at) + 1
                                      : line.find_first_not_of(
                                            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_@", at + 1);
            // In "push.v self.$hp" the $ is at 12 and the length is 3, so the name is the 2
            // characters from 13. For "${a b}" the length is 6, and taking off the "${" and "}"
            // leaves 3.
            const size_t length = (end == std::string::npos ? line.size() : end) - at;
            // The seven characters of "global." must stand directly before the $. Any other
            // prefix, such as "self." or "-9.", gives an instance variable.
            const int32_t kind = line[at] == '@'                                   ? -6
                                 : at >= 7 && line.compare(at - 7, 7, "global.") == 0 ? -5
                                                                                      : -1;
            const std::string name = braced ? line.substr(at + 2, length - 3) : line.substr(at + 1, length - 1);
            // The number is taken before the increment below, so the first instruction is 0. For a
            // call the kind is not looked at afterwards.
            uses.push_back({name, line.compare(first, 4, "call") == 0, instruction, kind});
            // The 0 merely gives the assembler an operand it can read; the recorded use is what
            // ties the instruction to the name.
            line.replace(at, length, "0");
        }
        // This count matches the assembled code as long as each remaining line makes exactly one
        // instruction.
        ++instruction;
        text += line + "\n";
    }
    const gamedata::Assembled assembled = gamedata::Assemble(text);
    if (!assembled.error.empty()) {
        m_error = name + ": " + assembled.error;
        return -1;
    }
    std::vector<uint32_t> offsets;
    // Walks the bytecode to find where each instruction starts. Bit 30 of the first word says that
    // an operand follows, and bits 16 to 19 give its type and so its size. An instruction without
    // operand at 0 followed by one with an 8-byte operand at 4 puts the third at 16.
    for (uint32_t at = 0; at < assembled.words.size() * 4;) {
        const uint32_t word = assembled.words[at / 4];
        offsets.push_back(at);
        at += 4 + ((word & 0x40000000u) ? VM_OperandSize(static_cast<int>((word >> 16) & 0xF)) : 0);
    }
    // The index this entry will have once it is appended at the end; the uses need it before then.
    const uint32_t entry = static_cast<uint32_t>(m_entries.size());
    for (const Use& use : uses) {
        // The checked access throws when there are fewer instructions than lines counted, instead
        // of recording a wrong place.
        const gamedata::CodeUse place{entry, offsets.at(use.instruction)};
        if (use.call) {
            m_functions[IndexOf(m_functions, use.name, [](gamedata::Function& f) -> std::string& { return f.name; })]
                .uses.push_back(place);
        } else {
            // Name and kind together identify a variable, so a global and an instance variable may
            // share a name and still have separate slots.
            auto known = std::find_if(m_variables.begin(), m_variables.end(), [&](const gamedata::Variable& v) {
                return v.name == use.name && v.kind == use.kind;
            });
            if (known == m_variables.end()) {
                gamedata::Variable variable;
                variable.name = use.name;
                variable.kind = use.kind;
                // Built-in variables have no slot and carry -6 here as well. The first named
                // global gets 4, the next 5; instance variables count the same way from
                // m_numberedInstances, which is 4 or 0.
                variable.slot = use.kind == -6   ? -6
                                : use.kind == -5 ? static_cast<int32_t>(4 + m_globals++)
                                                 : static_cast<int32_t>(m_numberedInstances + m_instances++);
                // The insertion may move the whole vector, so the iterator has to be taken from
                // its result.
                known = m_variables.insert(m_variables.end(), variable);
            }
            known->uses.push_back(place);
        }
    }
    gamedata::CodeEntry code;
    code.name = name;
    code.bytecode = assembled.words;
    code.arguments = arguments;
    code.locals = locals;
    m_entries.push_back(code);
    return static_cast<int32_t>(entry);
}

// Call this before adding code that uses the name. Add takes the first variable of matching name
// and kind, so a name it has already met keeps the slot it was given then. The count of named
// instance variables is unchanged, as the slot is one of the numbered ones.
void CodeBuilder::NameInstanceSlot(const std::string& name, int32_t slot)
{
    gamedata::Variable variable;
    variable.name = name;
    variable.kind = -1;
    variable.slot = slot;
    m_variables.push_back(variable);
}

// Takes the locals before the arguments, the reverse of Add.
int32_t CodeBuilder::AddFunction(const std::string& name, const std::string& source, uint16_t locals,
                                 uint16_t arguments)
{
    const int32_t entry = Add(name, "exit.i\n" + source, arguments, locals);
    // Skips the 4 bytes of the leading exit.i. After a failed Add the last entry would be a
    // different function, or there would be none, hence the check.
    if (entry >= 0) m_entries.back().startOffset = 4;
    return entry;
}

void CodeBuilder::NameLocals(const std::string& codeName, const std::vector<std::string>& names)
{
    // Only recorded until Write: neither the entry's existence nor its local count is checked
    // against the names.
    m_locals.push_back({codeName, names});
}

// Can be called on a const builder, as the uses were already collected by Add and just the totals
// are worked out here.
void CodeBuilder::Write(gamedata::FormWriter& w) const
{
    uint32_t locals = 0;
    for (const gamedata::CodeEntry& entry : m_entries) locals = std::max<uint32_t>(locals, entry.locals);
    w.Code(m_entries);
    // Two named globals make a table of 6: the four reached by number and the two after them.
    w.Vari({4 + m_globals, m_numberedInstances + m_instances, locals}, m_variables);
    w.Func(m_functions, m_locals);
}

// Variable numbers in code start at 100000, so the counter is instance slot 0. With n = 3 it is 1
// and 2 in the first two steps, where "lt" holds and the code jumps to done; at 3 it falls through
// to then.
std::string FromStep(int n, const std::string& then)
{
    // The label "done" is taken, so then may not define it again. The line break before it keeps
    // the label on a line of its own, and code appended after the result has to begin with
    // another.
    return "push.v self.100000\npush.d 1\nconv.d.v\nadd.v.v\npop.v.v self.100000\n"
           "push.v self.100000\npush.d " + std::to_string(n) + "\nconv.d.v\nset.v.v lt\nbt done\n" + then +
           "\ndone:";
}

// Name and text go between quotes as they are, so neither may contain a double quote. The file's
// id replaces whatever slot 0 held: used inside FromStep, it overwrites the step counter.
std::string WriteTextFile(const std::string& name, const std::string& text)
{
    // Arguments are pushed last one first, so the text comes before the file id in the call that
    // writes it.
    return "push.s \"" + name + "\"\nconv.s.v\ncall.i @file_text_open_write 1\npop.v.v self.100000\n"
           "push.s \"" + text + "\"\nconv.s.v\npush.v self.100000\ncall.i @file_text_write_string 2\npopz.v\n"
           "push.v self.100000\ncall.i @file_text_close 1\npopz.v\n";
}

gamedata::ExtensionFunctionEntry ExtensionFunction(const char* name, int32_t id, const char* symbol,
                                                   std::vector<int32_t> types, int32_t returnType)
{
    gamedata::ExtensionFunctionEntry f;
    f.name = name;
    f.id = id;
    f.externalName = symbol;
    f.argumentTypes = std::move(types);
    f.returnType = returnType;
    return f;
}

std::vector<uint8_t> WriteBytecodeGame(const BytecodeGameParts& parts)
{
    // Written, the game would run without the entries that failed (an event
    // with no code, a game that may never end); no file at all is refused at once.
    if (!parts.code.Error().empty()) return {};
    gamedata::FormWriter w;
    // Added before any chunk brings its own names, so that string i of the builder is string i of
    // the file, the number CodeBuilder wrote into the push.s instructions.
    for (const std::string& text : parts.code.Strings()) w.AddString(text);
    gamedata::GeneralHeader header;
    header.major = parts.layerMode ? 2 : 1;  // before layers, the room speed paces the frames
    // Rooms play in index order: two more rooms give 0, 1, 2, where 0 is room0.
    for (uint32_t r = 0; r <= parts.moreRooms.size(); ++r) header.roomOrder.push_back(r);
    header.steamAppId = parts.storefrontAppId;
    header.gameId = parts.gameId;
    header.objectMode = parts.objectMode;
    header.windowWidth = parts.windowWidth;
    header.windowHeight = parts.windowHeight;
    header.infoFlags = parts.infoFlags;
    w.Gen8(header);
    gamedata::Options options;
    if (parts.audioEngine) options.flags |= 0x4;
    if (parts.collisionIndex) options.flags |= 1ull << 26;
    w.Optn(options);
    if (!parts.extensions.empty()) w.Extn(parts.extensions);
    if (!parts.audioGroups.empty()) w.Agrp(parts.audioGroups);
    // The audio is written along with the sounds that index it; audio given without sounds is left
    // out.
    if (!parts.sounds.empty()) {
        w.Sond(parts.sounds);
        w.Audo(parts.audio);
    }
    // The sprite format depends on the major version, so it has to be the one in the header.
    if (!parts.sprites.empty()) w.Sprt(parts.sprites, header.major);
    // Scripts come before the functions: a call names a script by its name.
    if (!parts.scripts.empty()) w.Scpt(parts.scripts);
    if (!parts.initialisers.empty()) w.Glob(parts.initialisers);
    if (!parts.backgrounds.empty()) w.Bgnd(parts.backgrounds);
    if (!parts.paths.empty()) w.Path(parts.paths);
    if (!parts.shaders.empty()) shaderfixtures::Shdr(w, parts.shaders);
    gamedata::ObjectEntry object;
    object.name = "obj_main";
    object.events = parts.events;
    object.parent = parts.mainParent;
    // obj_main comes first and has index 0, which is why the further objects count from 1.
    std::vector<std::optional<gamedata::ObjectEntry>> objects = {object};
    objects.insert(objects.end(), parts.moreObjects.begin(), parts.moreObjects.end());
    w.Objt(objects);
    if (!parts.timelines.empty()) w.Tmln(parts.timelines);
    gamedata::RoomEntry room;
    room.name = "room0";
    room.speed = parts.roomSpeed;
    room.creationCode = parts.roomCode;
    // An empty list is not the same as none: it makes a room without instances, while leaving it
    // unset gives the single default one.
    room.instances = parts.instances ? *parts.instances : std::vector{gamedata::RoomInstanceEntry{}};
    if (parts.layers) {
        room.layers = parts.layers;
        // This flag tells the loader that the room record carries layers, so it is set only along
        // with them.
        room.flags |= 2u << 16;
    }
    room.width = parts.roomWidth;
    room.height = parts.roomHeight;
    room.views = parts.views;
    if (!parts.views.empty()) room.flags |= 1;
    std::vector<std::optional<gamedata::RoomEntry>> rooms = {room};
    rooms.insert(rooms.end(), parts.moreRooms.begin(), parts.moreRooms.end());
    w.Room(rooms);
    if (!parts.pageEntries.empty()) w.Tpag(parts.pageEntries);
    parts.code.Write(w);
    // The code chunks above still bring in names, so the string table has to wait for them; the
    // texture pages follow it.
    w.Strg();
    if (!parts.texturePages.empty()) w.Txtr(parts.texturePages);
    return w.Finish();
}

// A full run writes "create 5", "room 5", "step 1" to "step 4" and "game end 4", among lines from
// the draw and alarm events. The file stays open from the initialiser to the game-end event, its
// id in global 0.
std::vector<uint8_t> BytecodeGame()
{
    BytecodeGameParts game;
    CodeBuilder& code = game.code;
    // scr_line(text, n): writes text and n as a line; returns n + 1.
    const int32_t line = code.Add("gml_Script_scr_line", R"(
        pushb @argument0
        pushb @argument1
        call.i @string 1
        add.v.v
        push.v global.100000
        call.i @file_text_write_string 2
        popz.v
        push.v global.100000
        call.i @file_text_writeln 1
        popz.v
        pushb @argument1
        push.d 1
        conv.d.v
        add.v.v
        ret.v)", 2);
    // The name is what "@scr_line" in a call refers to, and its place in this list, 0, is what
    // script_execute is given.
    game.scripts = {gamedata::Script{"scr_line", static_cast<uint32_t>(line)}};
    // Runs before everything else: opens the file; global 1 = 5.
    game.initialisers = {code.Add("gml_GlobalScript_init", R"(
        push.s "results.txt"
        conv.s.v
        call.i @file_text_open_write 1
        pop.v.v global.100000
        push.d 5
        conv.d.v
        pop.v.v global.100001)")};
    // Instance variable 0 counts the steps; 1 holds scr_line's last result.
    auto write = [](const std::string& text, const std::string& value) {
        // The number is pushed before the text because the last value pushed is the first
        // argument. The result of scr_line is dropped.
        return value + "\npush.s \"" + text + "\"\nconv.s.v\ncall.i @scr_line 2\npopz.v\n";
    };
    // After its line it sets the step counter and the last result to 0 and alarm 0 to 2; the array
    // index is pushed after the value.
    const int32_t create = code.Add("gml_Object_obj_main_Create_0",
                                    write("create ", "push.v global.100001") + R"(
        push.d 0
        conv.d.v
        pop.v.v self.100000
        push.d 0
        conv.d.v
        pop.v.v self.100001
        push.d 2
        conv.d.v
        push.i 0
        pop.v.v self.@alarm[])");
    // Calls the script by index and keeps its result: after step 1 the kept value is 2, which the
    // draw event writes. When the counter reaches 4 the comparison holds and game_end runs.
    const int32_t step = code.Add("gml_Object_obj_main_Step_0", R"(
        push.v self.100000
        push.d 1
        conv.d.v
        add.v.v
        pop.v.v self.100000
        push.v self.100000
        push.s "step "
        conv.s.v
        push.d 0
        conv.d.v
        call.i @script_execute 3
        pop.v.v self.100001
        push.v self.100000
        push.d 4
        conv.d.v
        set.v.v ge
        bf done
        call.i @game_end 0
        popz.v
        done:)");
    const int32_t alarm = code.Add("gml_Object_obj_main_Alarm_0", write("alarm ", "push.v self.100000"));
    const int32_t draw = code.Add("gml_Object_obj_main_Draw_0", write("draw ", "push.v self.100001"));
    const int32_t end = code.Add("gml_Object_obj_main_Other_3", write("game end ", "push.v self.100000") + R"(
        push.v global.100000
        call.i @file_text_close 1
        popz.v)");
    game.roomCode = code.Add("gml_Room_room0_Create", write("room ", "push.v global.100001"));
    // The outer index is the event type and each pair holds the subtype and the code index; type 7
    // with subtype 3 is the game-end event.
    game.events[0] = {{0, create}};
    game.events[2] = {{0, alarm}};
    game.events[3] = {{0, step}};
    game.events[7] = {{3, end}};
    game.events[8] = {{0, draw}};
    return WriteBytecodeGame(game);
}

std::vector<uint8_t> ObjectModeGame(const std::string& roomName,
                                    const std::vector<std::optional<gamedata::ObjectEntry>>& objects,
                                    const std::vector<std::optional<gamedata::Script>>& scripts)
{
    gamedata::FormWriter w;
    gamedata::GeneralHeader header;
    header.objectMode = true;
    header.roomOrder = {0};
    w.Gen8(header);
    w.Optn(gamedata::Options{});
    if (!objects.empty()) w.Objt(objects);
    if (!scripts.empty()) w.Scpt(scripts);
    gamedata::RoomEntry room;
    room.name = roomName;
    room.creationCode = 0;
    w.Room({room});
    w.Strg();
    return w.Finish();
}

// The file is left unfinished: the caller still writes room 0, which the order names, then the
// string table, and calls Finish. The returned header gives the major version to chunks that
// depend on it.
gamedata::GeneralHeader WriteOneRoomStart(gamedata::FormWriter& w)
{
    gamedata::GeneralHeader header;
    header.major = 1;
    header.roomOrder = {0};
    w.Gen8(header);
    w.Optn(gamedata::Options{});
    return header;
}

gamedata::RoomLayerEntry InstanceLayer(const std::string& name, int32_t id, int32_t depth,
                                       std::vector<int32_t> instances)
{
    gamedata::RoomLayerEntry layer;
    layer.name = name;
    layer.id = id;
    layer.depth = depth;
    layer.instances = std::move(instances);
    return layer;
}

gamedata::SpriteEntry SquareSprite()
{
    gamedata::SpriteEntry square;
    square.name = "square";
    square.width = square.height = 16;
    // The box edges are inclusive, so 0 to 15 covers all 16 pixels.
    square.bboxRight = square.bboxBottom = 15;
    square.frames = {std::nullopt};
    square.plainForm = true;
    return square;
}

gamedata::ObjectEntry HiddenSquareObject(const std::string& name)
{
    gamedata::ObjectEntry object;
    object.name = name;
    // An index, not a name: the square has to be the first sprite of the game.
    object.sprite = 0;
    object.visible = 0;
    return object;
}

// The old error is cleared first, so a message found afterwards belongs to this load. The chunk
// pass runs only when the header was accepted, and a refusal releases nothing here: Unload does
// that.
bool LoadBoth(const std::vector<uint8_t>& bytes)
{
    GameData_ClearError();
    const uint32_t size = static_cast<uint32_t>(bytes.size());
    return LoadGameHeader(bytes.data(), size) && LoadGameChunks(bytes.data(), size);
}

void Unload()
{
    UnloadGameData();
    GameData_ClearError();
}

// The current consoles are saved before both are pointed at one stream, which keeps their output
// in the order it was written. Nested captures must end in reverse order to restore the right
// ones.
CapturedLog::CapturedLog() : m_verbose(VerboseConsole), m_log(LogConsole)
{
    VerboseConsole = &m_stream;
    LogConsole = &m_stream;
}

// Runs before the members are destroyed, so the globals no longer point at the stream when it
// goes.
CapturedLog::~CapturedLog()
{
    VerboseConsole = m_verbose;
    LogConsole = m_log;
}

std::string CapturedLog::Text() const
{
    return m_stream.Text();
}

}  // namespace testgames
