#pragma once
// Small games made with the game-data writer, and helpers to load them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Base/Console.h"
#include "gamedata/FormWriter.h"
#include "support/ShaderFixtures.h"

namespace testgames {

// GEN8, OPTN, LANG, TPAG, TXTR, GLOB, an empty SPRT, an empty SHDR and STRG: a little of everything.
std::vector<uint8_t> SmallGame();

// Code entries written as assembler text (tools/gamedata/Assembler.h), with
// the names they use resolved by the loader as in a real game file: "@name"
// in a call ("call.i @name 2", "call.i @@@NewObject@@ 0") names a function
// or script, anywhere else (a variable operand, "pushb @argument0") a
// built-in variable. "$name" in a variable operand names a variable of the
// game: a global one after "global." ("push.v global.$Math"), otherwise an
// instance one ("pop.v.v self.$hp", "push.v -9.$b"); they take the slots
// after the first four of their table, which code may use by number.
// "${name}" takes a name of any characters but "}" ("push.v -9.${[[Class]]}").
// A text in double quotes ("push.s \"hello\"") is a string of the game.
class CodeBuilder {
public:
    // Adds an entry with that many local slots and returns its code index;
    // -1 when the source does not assemble (Error() says why).
    int32_t Add(const std::string& name, const std::string& source, uint16_t arguments = 0, uint16_t locals = 0);
    // An object-mode game runs each script from the start of its code once
    // as the game starts: a function's entry starts after an "exit.i" there
    // (its code positions count that instruction's 4 bytes). Its function
    // object's "length" is the entry's argument count.
    int32_t AddFunction(const std::string& name, const std::string& source, uint16_t locals = 0,
                        uint16_t arguments = 0);
    // Gives instance slot (0 to 3, which code reaches by number) a name, so
    // that "$name" reaches that slot, as a compiler leaves a name it keeps
    // in a fixed slot ("prototype" in slot 0).
    void NameInstanceSlot(const std::string& name, int32_t slot);
    // Before the first Add: no instance slots by number, so that a game whose
    // code names no instance variable declares none.
    void WithoutNumberedInstanceSlots() { m_numberedInstances = 0; }
    // Names the local slots of the entry of that name (from 0), as the
    // function chunk's local-name lists do.
    void NameLocals(const std::string& codeName, const std::vector<std::string>& names);
    // The game's strings, in string-table order: the first strings of the file.
    const std::vector<std::string>& Strings() const { return m_strings; }
    // The entries by code index, their bytecode as assembled (names unresolved).
    const std::vector<gamedata::CodeEntry>& Entries() const { return m_entries; }
    // Writes CODE, VARI (four globals and instances by number, then the
    // named ones; as many locals as the entry with most) and FUNC.
    void Write(gamedata::FormWriter& w) const;
    const std::string& Error() const { return m_error; }

private:
    std::vector<gamedata::CodeEntry> m_entries;
    std::vector<gamedata::Variable> m_variables;
    std::vector<gamedata::Function> m_functions;
    std::vector<gamedata::LocalNames> m_locals;
    std::vector<std::string> m_strings;
    std::string m_error;
    uint32_t m_globals = 0, m_instances = 0;  // named variables of each table
    uint32_t m_numberedInstances = 4;
};

// A game of one room, run at 1000 steps a second, holding one instance of
// its first object, obj_main (whose parent and further objects may be given),
// unless its instances are given.
struct BytecodeGameParts {
    CodeBuilder code;
    std::vector<std::vector<gamedata::EventEntry>> events = std::vector<std::vector<gamedata::EventEntry>>(14);
    int32_t mainParent = -1;
    std::vector<gamedata::ObjectEntry> moreObjects;  // indexes 1 on
    std::vector<std::optional<gamedata::TimelineEntry>> timelines;  // a "TMLN" chunk when any
    std::vector<std::optional<gamedata::PathEntry>> paths;          // a "PATH" chunk when any
    int32_t roomCode = -1;
    std::vector<int32_t> initialisers;
    std::vector<std::optional<gamedata::Script>> scripts;
    std::vector<std::optional<gamedata::ExtensionPackageEntry>> extensions;  // an "EXTN" chunk when any
    std::vector<std::optional<gamedata::SpriteEntry>> sprites;               // a "SPRT" chunk when any
    std::vector<std::optional<shaderfixtures::Entry>> shaders;              // a "SHDR" chunk when any
    uint32_t storefrontAppId = 0;  // the general header's app id of the storefront service
    uint32_t gameId = 0;           // the general header's game id
    bool objectMode = false;       // the code runs in the interpreter's object mode
    bool layerMode = false;        // a game of room layers and cameras (major version 2)
    bool audioEngine = false;      // the options choose the audio engine over the legacy sound layer
    // Names of the audio groups, group 0 first (an "AGRP" chunk when any).
    std::vector<std::optional<std::string>> audioGroups;
    // Sound assets and the audio their entries index ("SOND" and "AUDO" chunks when any).
    std::vector<std::optional<gamedata::SoundEntry>> sounds;
    std::vector<std::optional<std::vector<uint8_t>>> audio;
    bool collisionIndex = false;   // the options turn on the spatial index of collision queries
    int32_t roomWidth = 640, roomHeight = 480;
    // The window's size as the game starts (the general header's).
    uint32_t windowWidth = gamedata::GeneralHeader{}.windowWidth, windowHeight = gamedata::GeneralHeader{}.windowHeight;
    // The general header's window flags (0x1 full screen, 0x10 keep the aspect ratio, 0x40 sizeable).
    uint32_t infoFlags = 0;
    int32_t roomSpeed = 1000;  // steps a second
    std::vector<gamedata::RoomViewEntry> views;  // the room's views, enabled when any is given
    // The room's instances in place of the one of obj_main, and its layers
    // (written with the room format that has them) when given.
    std::optional<std::vector<gamedata::RoomInstanceEntry>> instances;
    std::optional<std::vector<gamedata::RoomLayerEntry>> layers;
    // Rooms after room0 in the play order.
    std::vector<gamedata::RoomEntry> moreRooms;
    // Backgrounds, and the texture-page entries and pages they are cut
    // from ("BGND", "TPAG" and "TXTR" chunks when any).
    std::vector<std::optional<gamedata::BackgroundEntry>> backgrounds;
    std::vector<gamedata::TexturePageEntry> pageEntries;
    std::vector<gamedata::Texture> texturePages;
};
// Nothing (no bytes) when any of its code did not assemble.
std::vector<uint8_t> WriteBytecodeGame(const BytecodeGameParts& parts);

// Step-event code that counts the instance's steps in self.100000 (which
// its create event sets to 0) and from step n on runs then.
std::string FromStep(int n, const std::string& then);

// Code that writes text into the save area's file name through the text-file
// built-ins, keeping the file's id in self.100000.
std::string WriteTextFile(const std::string& name, const std::string& text);

// An extension function: its name in game code, its id, the library symbol
// it calls, its argument types and result type (1 text, 2 real).
gamedata::ExtensionFunctionEntry ExtensionFunction(const char* name, int32_t id, const char* symbol,
                                                   std::vector<int32_t> types = {}, int32_t returnType = 2);

// The game whose create, step, alarm 0, draw and game-end events, room
// creation code, global initialiser and script scr_line(text, n) (called
// directly and through script_execute) are all bytecode. What runs writes a
// line to "results.txt" in the save area; the step event ends the game with
// game_end on the fourth step.
std::vector<uint8_t> BytecodeGame();

// An object-mode game of one room, whose creation code is code entry 0
// (the code of a linked game module), with these objects and scripts.
std::vector<uint8_t> ObjectModeGame(const std::string& roomName,
                                    const std::vector<std::optional<gamedata::ObjectEntry>>& objects = {},
                                    const std::vector<std::optional<gamedata::Script>>& scripts = {});

// Writes the general header of a one-room game of the first format
// version, whose room speed paces the frames, and default options; returns
// the header.
gamedata::GeneralHeader WriteOneRoomStart(gamedata::FormWriter& w);

// An instance layer of a room's layer data, listing those instance ids.
gamedata::RoomLayerEntry InstanceLayer(const std::string& name, int32_t id, int32_t depth,
                                       std::vector<int32_t> instances);

// "square": 16 x 16 with its box the whole square, one frame without a
// texture, in the frame list of a game before layers.
gamedata::SpriteEntry SquareSprite();
// An object showing sprite 0 (SquareSprite) that is not drawn: the frame
// has no texture to draw.
gamedata::ObjectEntry HiddenSquareObject(const std::string& name);

// Runs both passes over bytes; false with GameData_LastError() when refused.
bool LoadBoth(const std::vector<uint8_t>& bytes);

// Releases everything the passes kept.
void Unload();

// Collects what is written to VerboseConsole and LogConsole while alive.
class CapturedLog {
public:
    CapturedLog();
    ~CapturedLog();
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;
    std::string Text() const;

private:
    TErrStreamConsole m_stream;
    tagIConsole* m_verbose;
    tagIConsole* m_log;
};

}  // namespace testgames
