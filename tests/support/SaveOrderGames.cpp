/*
 * Builds small games as assembler text, along with what their file calls should leave in the save
 * area. Script::Operation adds the code of one change and applies the same change to its model,
 * now, calling Changed or Add as it goes. RotationGame and MixedGame instead compose a step that
 * repeats with a rising frame number, and StepGame wraps it into a game file. Code strings are
 * joined in stack order, operands before their operator. WriteArchive makes the zip that the unzip
 * steps expect, and SummarisedBytes shortens large contents.
 */
#include "support/SaveOrderGames.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <functional>
#include <string>
#include <vector>

#include "support/GameCode.h"
#include "support/GameFiles.h"

namespace saveorder {

using namespace gamecode;

// Appends one operation's code and brings the model to the state after it; i makes the names
// distinct, as in h3.txt. S, F, N and X work on the last entry of folders, and D, R and C on the
// last of files, so that list must not be empty when they are used.
void Script::Operation(char kind, int i)
{
    const std::string n = std::to_string(i);
    switch (kind) {
    case 'H': {  // a held save
        const std::string name = "h" + n + ".txt";
        code.push_back(Set("f", Call("file_text_open_write", {Text(name)})) +
                       Do("file_text_write_string", {Var("f"), Text("h" + n)}) + Do("file_text_close", {Var("f")}));
        Add(name, "h" + n);
        break;
    }
    case 'B': {  // a save over a megabyte
        // Stays within 1 to 200 for i from 0, so it fits a byte and is never zero. Neighbouring
        // operations differ, even at the wrap: i = 199 gives 200 and i = 200 gives 1. As all of
        // them write big.bin, a mix of two saves can be told from either.
        const int value = 1 + i % 200;
        code.push_back(Set("b", Call("buffer_create", {Number(kBig), Number(0), Number(1)})) +
                       Do("buffer_fill", {Var("b"), Number(0), Number(1), Number(value), Number(kBig)}) +
                       Do("buffer_save", {Var("b"), Text("big.bin")}) + Do("buffer_delete", {Var("b")}));
        now["big.bin"] = std::string(kBig, char(value));
        Changed();
        break;
    }
    case 'A':  // an asynchronous buffer save, into the folder "default"
    case 'P': {
        const std::string folder = kind == 'P' ? "p/" : "", name = folder + "a" + n + ".txt", bytes = "a" + n;
        code.push_back(Set("b", Call("buffer_create", {Number(16), Number(1), Number(1)})) +
                       Do("buffer_write", {Var("b"), Number(13), Text(bytes)}) +
                       Do("buffer_save_async", {Var("b"), Text(name), Number(0), Number(double(bytes.size()))}) +
                       Do("buffer_delete", {Var("b")}));
        std::vector<std::string> made = {"default"};
        if (kind == 'P') made.push_back("default/p");
        // Each folder not yet there is a change of its own, parent first: on an empty area, P
        // passes through default, then default/p, then the file.
        for (const std::string& madeFolder : made) {
            if (now.count(madeFolder)) continue;
            now[madeFolder] = kSaveAreaFolder;
            Changed();
        }
        Add("default/" + name, bytes);
        break;
    }
    case 'S': {
        const std::string name = folders.back() + "/s" + n + ".txt";
        code.push_back(Set("f", Call("file_text_open_write", {Text(name)})) +
                       Do("file_text_write_string", {Var("f"), Text("s" + n)}) + Do("file_text_close", {Var("f")}));
        Add(name, "s" + n);
        break;
    }
    case 'F': {  // the folder made last renamed
        const std::string from = folders.back(), to = "f" + n;
        code.push_back(Do("file_rename", {Text(from), Text(to)}));
        State moved;
        // Map keys can't be edited in place, so the map is rebuilt. Renaming d1 to f3 turns
        // d1/s2.txt into f3/s2.txt; the slash in the test keeps d10 from being taken for part of
        // d1. A nested folder moves to the root, as the new name has no parent.
        for (const auto& [name, bytes] : now) {
            const bool inside = name == from || name.rfind(from + "/", 0) == 0;
            moved[inside ? to + name.substr(from.size()) : name] = bytes;
        }
        now = moved;
        // The list of files needs the new paths too, or a later D, R or C would name a file that
        // has moved.
        for (std::string& file : files)
            if (file.rfind(from + "/", 0) == 0) file = to + file.substr(from.size());
        folders.back() = to;
        Changed();
        break;
    }
    case 'D': {
        const std::string name = files.back();
        files.pop_back();
        code.push_back(Do("file_delete", {Text(name)}));
        now.erase(name);
        Changed();
        break;
    }
    case 'R': {
        const std::string from = files.back(), to = "r" + n + ".txt";
        code.push_back(Do("file_rename", {Text(from), Text(to)}));
        // The bytes are copied before the old entry is erased. A file from a subfolder ends up in
        // the root.
        now[to] = now[from];
        now.erase(from);
        files.back() = to;
        Changed();
        break;
    }
    case 'C': {
        const std::string from = files.back(), to = "c" + n + ".txt";
        code.push_back(Do("file_copy", {Text(from), Text(to)}));
        Add(to, now[from]);
        break;
    }
    case 'M':  // a folder made in the save area's root
    case 'N': {  // one made in the folder made last
        const std::string name = kind == 'N' ? folders.back() + "/n" + n : "d" + n;
        code.push_back(Do("directory_create", {Text(name)}));
        now[name] = kSaveAreaFolder;
        folders.push_back(name);
        Changed();
        break;
    }
    case 'X': {
        const std::string folder = folders.back();
        folders.pop_back();
        code.push_back(Do("directory_destroy", {Text(folder)}));
        // The folder and everything below it go before the single Changed call, so the model has
        // no state with the folder half emptied.
        for (auto it = now.begin(); it != now.end();)
            it = it->first == folder || it->first.rfind(folder + "/", 0) == 0 ? now.erase(it) : std::next(it);
        Changed();
        break;
    }
    case 'I': {
        const std::string name = "i" + n + ".ini";
        code.push_back(Do("ini_open", {Text(name)}) + Do("ini_write_string", {Text("s"), Text("k"), Text("i" + n)}) +
                       Do("ini_close", {}));
        Add(name, kSaveAreaHolding + "i" + n);
        break;
    }
    case 'Z': {  // pack.zip, beside the game, holds e.txt
        code.push_back(Do("zip_unzip", {Text("pack.zip"), Text("z" + n)}));
        // The folder and its entry are two changes. The text "entry" must stay the same as what
        // WriteArchive packs.
        now["z" + n] = kSaveAreaFolder;
        Changed();
        Add("z" + n + "/e.txt", "entry");
        break;
    }
    default:
        // An unknown letter fails the test and adds neither code nor a change.
        ADD_FAILURE() << kind;
    }
}

// The create event sets frame to first, and the step event adds 1 after the given code, so that
// code sees first, first + 1 and so on. A negative id for the step entry fails the test with the
// assembler's error.
std::vector<uint8_t> StepGame(double first, const std::string& step)
{
    testgames::BytecodeGameParts game;
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0", Set("frame", Number(first)));
    const int32_t stepped =
        game.code.Add("gml_Object_obj_main_Step_0", step + Set("frame", Var("frame") + Number(1) + "add.v.v\n"));
    EXPECT_GE(stepped, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    game.events[3] = {{0, stepped}};
    return testgames::WriteBytecodeGame(game);
}

void WriteArchive(const std::string& path)
{
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    // Static because libzip doesn't copy the buffer and reads it only in zip_close. The size
    // leaves out the terminating zero, so the entry is 5 bytes.
    static const char kEntry[] = "entry";
    zip_file_add(zip, "e.txt", zip_source_buffer(zip, kEntry, sizeof kEntry - 1, 0), ZIP_FL_ENC_UTF_8);
    ASSERT_EQ(zip_close(zip), 0);
}

// Step k saves s<k>.txt and only then deletes s<k-1>.txt, so the new file is written before the
// old one goes; after step 3, s3.txt is left of the files it wrote. An endStep of 0 or less adds
// no game_end.
std::vector<uint8_t> RotationGame(int endStep)
{
    // Takes code that pushes a number, not the number itself, so the same helper names both this
    // step's file and the previous one's.
    const auto name = [](const std::string& frame) {
        return Text("s") + Call("string", {frame}) + "add.v.v\n" + Text(".txt") + "add.v.v\n";
    };
    const std::string frame = Var("frame");
    return StepGame(1, Set("f", Call("file_text_open_write", {name(frame)})) +
                           Do("file_text_write_string", {Var("f"), Text("s") + Call("string", {frame}) + "add.v.v\n"}) +
                           Do("file_text_close", {Var("f")}) + Do("file_delete", {name(frame + Number(1) + "sub.v.v\n")}) +
                           Show("step ", frame) +
                           (endStep > 0 ? IfEqual(frame, Number(endStep), Do("game_end", {})) : ""));
}

namespace {
// Code that pushes a joined name: at frame 7, "one/s" and ".txt" give "one/s7.txt".
std::string Numbered(const std::string& stem, const std::string& frame, const std::string& ending)
{
    return Text(stem) + Call("string", {frame}) + "add.v.v\n" + Text(ending) + "add.v.v\n";
}

// Logs "A <frame> <j> <result>". The code in value runs while the message is being put together,
// so the file call has returned before its line appears.
std::string Answer(int j, const std::string& value)
{
    return Do("show_debug_message", {Text("A ") + Call("string", {Var("frame")}) + "add.v.v\n" + Text(" " + std::to_string(j) + " ") +
                                     "add.v.v\n" + value + "call.i @string 1\nadd.v.v\n"});
}

std::string SaveText(const std::string& name, const std::string& text)
{
    return Set("f", Call("file_text_open_write", {name})) + Do("file_text_write_string", {Var("f"), text}) +
           Do("file_text_close", {Var("f")});
}

}  // namespace

// Every step saves one/s<k>.txt, deletes the one before, rewrites two/t.txt and renames
// two/r<k-1>.txt to two/r<k>.txt. No step writes a two/r file, so two/r0.txt has to exist before
// the first step for the renames to carry on.
std::vector<uint8_t> MixedGame(const MixedEnd& end)
{
    const std::string k = Var("frame"), before = Var("frame") + Number(1) + "sub.v.v\n";
    const std::string fourth = Var("frame") + Number(4) + "sub.v.v\n";
    std::string step = SaveText(Numbered("one/s", k, ".txt"), Numbered("s", k, "")) +
                       Answer(1, Call("file_delete", {Numbered("one/s", before, ".txt")})) +
                       SaveText(Text("two/t.txt"), Numbered("t", k, "")) +
                       Answer(3, Call("file_rename", {Numbered("two/r", before, ".txt"), Numbered("two/r", k, ".txt")}));
    // Placed after the four regular changes but ahead of the rarer ones, so end.code runs before
    // any of those in its step.
    if (end.endStep > 0) step += IfEqual(k, Number(end.endStep), end.code);
    // The fill value is k mod 200 plus 1: 5 at step 4, and 1 at step 200. Step 8 makes one/d8 with
    // a file inside before it destroys one/d4, so the newest folder stays. The length of the
    // asynchronous save is worked out in the game, since "a8" has 2 characters and "a12" has 3.
    const std::string rare =
        Set("b", Call("buffer_create", {Number(kBig), Number(0), Number(1)})) +
        Do("buffer_fill", {Var("b"), Number(0), Number(1), k + Number(200) + "mod.v.v\n" + Number(1) + "add.v.v\n",
                           Number(kBig)}) +
        Answer(4, Call("buffer_save", {Var("b"), Text("two/big.bin")})) + Do("buffer_delete", {Var("b")}) +
        Answer(5, Call("file_copy", {Numbered("one/s", k, ".txt"), Text("two/c.txt")})) +
        Answer(6, Call("directory_create", {Numbered("one/d", k, "")})) +
        SaveText(Numbered("one/d", k, "/in.txt"), Numbered("d", k, "")) +
        Do("directory_destroy", {Numbered("one/d", fourth, "")}) + Do("ini_open", {Text("two/i.ini")}) +
        Do("ini_write_string", {Text("s"), Text("k"), Numbered("i", k, "")}) + Do("ini_close", {}) +
        Set("b", Call("buffer_create", {Number(16), Number(1), Number(1)})) +
        Do("buffer_write", {Var("b"), Number(13), Numbered("a", k, "")}) +
        Do("buffer_save_async", {Var("b"), Text("a.txt"), Number(0), Call("string_length", {Numbered("a", k, "")})}) +
        Do("buffer_delete", {Var("b")});
    step += IfEqual(k + Number(4) + "mod.v.v\n", Number(0), rare);
    // Multiples of 8 are also multiples of 4, so step 8 unzips after the whole rare part.
    step += IfEqual(k + Number(8) + "mod.v.v\n", Number(0),
                    Answer(7, Call("zip_unzip", {Text("pack.zip"), Numbered("two/z", k, "")})));
    // The step line comes last, once the step's other calls have been made.
    return StepGame(1, step + Show("step ", k));
}

std::string SummarisedBytes(const std::string& bytes)
{
    // Only contents of exactly kBig bytes are summarised; a big file cut short comes back whole.
    if (bytes.size() != kBig) return bytes;
    const bool even = bytes.find_first_not_of(bytes[0]) == std::string::npos;
    // The cast matters for fill values above 127, which a signed char would turn negative.
    // Contents with more than one byte value become a "<torn ...>" mark.
    return even ? MixedScript::BigBytes(static_cast<unsigned char>(bytes[0])) : "<torn " + std::to_string(bytes.size()) + ">";
}

}  // namespace saveorder
