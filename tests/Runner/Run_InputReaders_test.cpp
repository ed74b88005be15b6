// Input as a game reads it through the real runner: the readers and
// setters of keys, devices, buttons and pads that do not exist, the last
// character a game sets, and recorded input files whose last record is cut
// short or whose values no live input makes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
using namespace gamecode;

constexpr size_t kRecordSize = 3034;

// One frame record of the input file: the last character, the keyboard
// string, the last and the current key and the keys held.
std::vector<uint8_t> Record(uint16_t lastChar, const std::string& typed, int32_t lastKey, int32_t currentKey,
                            const std::vector<int>& held)
{
    std::vector<uint8_t> r(kRecordSize, 0);
    r[0] = static_cast<uint8_t>(lastChar), r[1] = static_cast<uint8_t>(lastChar >> 8);
    for (size_t i = 0; i < typed.size(); ++i) r[2 + 2 * i] = static_cast<uint8_t>(typed[i]);
    for (int b = 0; b < 4; ++b) {
        r[2052 + b] = static_cast<uint8_t>(lastKey >> (8 * b));
        r[2056 + b] = static_cast<uint8_t>(currentKey >> (8 * b));
    }
    for (int key : held) r[2060 + key] = 1;
    return r;
}

// Plays input.rec in dir to a game that shows the line of frame, after the
// text "frame <n>", in each of its first frames and then ends; gives its
// output log.
std::string PlayBack(TempFolder& dir, const std::string& frame, int frames)
{
    testgames::BytecodeGameParts game;
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0", Number(0) + "pop.v.v self.$n\n");
    const std::string shown = Text("frame ") + "push.v self.$n\ncall.i @string 1\nadd.v.v\n" + frame;
    const int32_t step = game.code.Add(
        "gml_Object_obj_main_Step_0", "push.v self.$n\n" + Number(1) + "add.v.v\npop.v.v self.$n\n" +
                                          Do("show_debug_message", {shown}) + "push.v self.$n\n" + Number(frames) +
                                          "set.v.v lt\nbt running\n" + Do("game_end", {}) + "running:\n");
    EXPECT_GE(create, 0) << game.code.Error();
    EXPECT_GE(step, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    game.events[3] = {{0, step}};
    const ProcessRun run = testgames::RunGame(dir, testgames::WriteBytecodeGame(game),
                                              "-headless -playback input.rec -output " + ShellQuote(dir / "out.log") +
                                                  " -debugoutput " + ShellQuote(dir / "debug.log"));
    EXPECT_FALSE(run.timedOut) << run.Describe();
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    return dir.Read("out.log");
}
}  // namespace

// A device outside 0..9 has no buttons: every reader answers 0 for it, "no
// button" (mb_none) included, where device 0 and 9 with no button held
// answer 1. keyboard_lastchar set to a text takes its first character whole.
TEST(RunInputReaders, ReadersOfDevicesThatDoNotExistAnswer0AndTheLastCharacterIsTheTextsFirst)
{
    const struct {
        const char* reader;
        int device;
        int answer;
    } buttons[] = {
        {"device_mouse_check_button", 10, 0},          {"device_mouse_check_button", -1, 0},
        {"device_mouse_check_button_pressed", 10, 0},  {"device_mouse_check_button_released", -1, 0},
        {"device_mouse_check_button_pressed", -1, 0},  {"device_mouse_check_button_released", 10, 0},
        {"device_mouse_check_button", 0, 1},           {"device_mouse_check_button_pressed", 9, 1},
    };
    std::string code, expected;
    for (const auto& b : buttons) {
        const std::string tag = std::string(b.reader) + "(" + std::to_string(b.device) + ", mb_none) ";
        code += Show(tag, Call(b.reader, {Number(b.device), Number(0)}));
        expected += tag + std::to_string(b.answer) + "\n";
    }
    const struct {
        const char* text;
        const char* code;  // ord of what keyboard_lastchar then reads
    } characters[] = {{"\xC3\xA9", "233"}, {"abc", "97"}, {"\xE2\x82\xAC!", "8364"}, {"\xF0\x9F\x98\x80", "65533"}};
    for (const auto& c : characters) {
        code += Text(c.text) + "pop.v.v self.@keyboard_lastchar\n" +
                Show(std::string("lastchar ") + c.code + " ", Call("ord", {"push.v self.@keyboard_lastchar\n"}));
        expected += std::string("lastchar ") + c.code + " " + c.code + "\n";
    }
    TempFolder dir;
    const ProcessRun run = testgames::RunCreateCode(dir, code + Do("game_end", {}));
    ASSERT_FALSE(run.timedOut) << run.Describe();
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_NE(dir.Read("out.log").find(expected), std::string::npos) << dir.Read("out.log");
}

// Played back, a file of three whole records and a fourth cut short after
// its current key fills, in the fourth frame, the fields that record
// reaches (the last character, the keyboard string, the last and the current
// key), while the keys held stay those of the third; nothing is read after
// it. What the runner says of the file is in its own log, not among the
// game's lines.
TEST(RunInputReaders, AShortLastRecordOfAPlaybackFileFillsTheFieldsItReaches)
{
    std::vector<uint8_t> file;
    for (const std::vector<uint8_t>& r : {Record('x', "x", 88, 88, {88}), Record('x', "x", 88, 0, {}),
                                          Record('x', "", 66, 66, {66}), Record('z', "z", 90, 90, {})}) {
        file.insert(file.end(), r.begin(), r.end());
    }
    file.resize(3 * kRecordSize + 2060);
    TempFolder dir;
    ASSERT_TRUE(gamedata::WriteFile(dir / "input.rec", file));

    const std::string frame = Text(": last ") + "add.v.v\npush.v self.@keyboard_lastkey\ncall.i @string 1\nadd.v.v\n" +
                              Text(" key ") + "add.v.v\npush.v self.@keyboard_key\ncall.i @string 1\nadd.v.v\n" +
                              Text(" s[") + "add.v.v\npush.v self.@keyboard_string\nadd.v.v\n" + Text("] c[") +
                              "add.v.v\npush.v self.@keyboard_lastchar\nadd.v.v\n" + Text("] held B ") + "add.v.v\n" +
                              Call("keyboard_check", {Number('B')}) + "call.i @string 1\nadd.v.v\n";
    const std::string log = PlayBack(dir, frame, 6);
    EXPECT_NE(log.find("frame 1: last 88 key 88 s[x] c[x] held B 0\n"
                       "frame 2: last 88 key 0 s[x] c[x] held B 0\n"
                       "frame 3: last 66 key 66 s[] c[x] held B 1\n"
                       "frame 4: last 90 key 90 s[z] c[z] held B 1\n"
                       "frame 5: last 90 key 90 s[z] c[z] held B 1\n"
                       "frame 6: last 90 key 90 s[z] c[z] held B 1\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("playback"), std::string::npos) << "the runner's own lines are not the game's\n" << log;
    EXPECT_NE(dir.Read("debug.log").find("Input playback: input.rec ends in a partial frame record"),
              std::string::npos)
        << dir.Read("debug.log");
}

// Every key, device, button and pad reader given an index that names none
// answers 0 (a key above 255 maps to itself), and every setter given one
// changes nothing: the readers after it answer as before.
TEST(RunInputReaders, IndicesThatNameNoKeyDeviceButtonOrPadReadAs0AndSetNothing)
{
    std::string code, expected;
    const auto check = [&](const std::string& name, const std::vector<double>& args, const std::string& answer) {
        std::vector<std::string> pushed;
        std::string tag = name + "(";
        for (size_t i = 0; i < args.size(); ++i) {
            pushed.push_back(Number(args[i]));
            char text[32];
            std::snprintf(text, sizeof text, "%s%.17g", i ? ", " : "", args[i]);
            tag += text;
        }
        tag += ") ";
        code += Show(tag, Call(name, pushed));
        expected += tag + answer + "\n";
    };
    for (double k : {-1.0, 256.0, 100000.0, -2147483648.0}) {
        code += Do("keyboard_set_map", {Number(k), Number(65)}) + Do("keyboard_clear", {Number(k)}) +
                Do("keyboard_key_press", {Number(k)}) + Do("keyboard_key_release", {Number(k)});
        for (const char* name : {"keyboard_check", "keyboard_check_pressed", "keyboard_check_released",
                                 "keyboard_check_direct"})
            check(name, {k}, "0");
        char mapped[32];
        std::snprintf(mapped, sizeof mapped, "%.17g", k < 0 ? 0.0 : k);
        check("keyboard_get_map", {k}, mapped);
    }
    for (double d : {-1.0, 10.0, 100000.0}) {
        for (const char* name : {"device_mouse_check_button", "device_mouse_check_button_pressed",
                                 "device_mouse_check_button_released"})
            check(name, {d, 1}, "0");
        for (const char* name : {"device_mouse_raw_x", "device_mouse_raw_y"}) check(name, {d}, "0");
    }
    for (double b : {-2.0, 4.0, 100000.0}) {
        code += Do("mouse_clear", {Number(b)});
        for (const char* name : {"mouse_check_button", "mouse_check_button_pressed", "mouse_check_button_released"})
            check(name, {b}, "0");
        check("device_mouse_check_button", {0, b}, "0");
    }
    for (double p : {-1.0, 1000.0, 100000.0}) {
        code += Do("gamepad_set_button_threshold", {Number(p), Number(0.5)}) +
                Do("gamepad_set_axis_deadzone", {Number(p), Number(0.5)}) +
                Do("gamepad_set_vibration", {Number(p), Number(1), Number(1)}) +
                Do("gamepad_set_colour", {Number(p), Number(255)});
        for (const char* name : {"gamepad_is_connected", "gamepad_get_button_threshold", "gamepad_get_axis_deadzone",
                                 "gamepad_button_count", "gamepad_axis_count"})
            check(name, {p}, "0");
        for (const char* name : {"gamepad_button_check", "gamepad_button_check_pressed",
                                 "gamepad_button_check_released", "gamepad_button_value", "gamepad_axis_value"})
            check(name, {p, 0}, "0");
        check("gamepad_get_description", {p}, "");
    }
    // A pad that exists, asked of buttons and axes it does not have.
    for (double i : {-1.0, 100000.0, 32768.0 + 100})
        for (const char* name : {"gamepad_button_check", "gamepad_button_value", "gamepad_axis_value"})
            check(name, {0, i}, "0");
    // The variables' setters keep out a key or button that is none.
    const struct {
        const char* variable;
        double value;
    } sets[] = {{"keyboard_key", -1}, {"keyboard_key", 256}, {"mouse_button", 4}, {"mouse_button", -1},
                {"mouse_lastbutton", 7}};
    for (const auto& set : sets) {
        const std::string tag = std::string(set.variable) + " = " + std::to_string(static_cast<int>(set.value)) + ": ";
        code += Number(set.value) + "pop.v.v self.@" + set.variable + "\n" +
                Show(tag, std::string("push.v self.@") + set.variable + "\n");
        expected += tag + "0\n";
    }

    TempFolder dir;
    const ProcessRun run = testgames::RunCreateCode(dir, code + Do("game_end", {}));
    ASSERT_FALSE(run.timedOut) << run.Describe();
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    const std::string log = dir.Read("out.log");
    for (size_t at = 0, end; at < expected.size(); at = end + 1) {
        end = expected.find('\n', at);
        const std::string line = expected.substr(at, end - at + 1);
        EXPECT_NE(log.find("\n" + line), std::string::npos) << line;
    }
}

// Played back, a record holding values that no live input makes is played
// as the readers read them: a flag byte that is not 0 is set, a current key
// above 255 and a button above 3 are none, a last key is any number; the
// records after it play on.
TEST(RunInputReaders, PlaybackReadsValuesNoLiveInputMakesAsTheReadersDo)
{
    std::vector<uint8_t> odd = Record(0, "", 0x41414141, 300, {});
    odd[2060 + 'A'] = 0x41;  // key held
    odd[2998] = 2;           // wheel up of device 0
    odd[2908] = 0x80;        // left button held
    odd[2828] = 7;           // last button of device 0
    std::vector<uint8_t> file = odd;
    const std::vector<uint8_t> next = Record(0, "", 66, 66, {66});
    file.insert(file.end(), next.begin(), next.end());
    TempFolder dir;
    ASSERT_TRUE(gamedata::WriteFile(dir / "input.rec", file));

    std::string frame;
    const std::pair<const char*, std::string> shown[] = {
        {" A ", Call("keyboard_check", {Number('A')})},
        {" B ", Call("keyboard_check", {Number('B')})},
        {" wheel ", Call("mouse_wheel_up", {})},
        {" left ", Call("mouse_check_button", {Number(1)})},
        {" key ", "push.v self.@keyboard_key\n"},
        {" last ", "push.v self.@keyboard_lastkey\n"},
        {" button ", "push.v self.@mouse_lastbutton\n"},
    };
    for (const auto& [tag, value] : shown) frame += Text(tag) + "add.v.v\n" + value + "call.i @string 1\nadd.v.v\n";
    const std::string log = PlayBack(dir, frame, 2);
    EXPECT_NE(log.find("frame 1 A 1 B 0 wheel 1 left 1 key 0 last 1094795585 button 0\n"
                       "frame 2 A 0 B 1 wheel 0 left 0 key 66 last 66 button 0\n"),
              std::string::npos)
        << log << dir.Read("debug.log");
}

}  // namespace QS_FILE_ID
