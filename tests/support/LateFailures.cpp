/*
 * Builds the pieces of a test in which another program spoils a change of the runner's at its
 * turn. LateFailure_Start and LateFailure_Script give shell text to be joined in one shell, the
 * first leaving the runner's process id in $r for what follows. LateFailure_ReadFolder turns a
 * folder into a map of names to bytes, so that two states compare with ==, and
 * LateFailure_Describe makes such a map readable in a failure message.
 */
#include "support/LateFailures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/ProcessRun.h"

const std::string kFolderInState = "<folder>";

bool LateFailure_OwnDisk(LateFailureKind kind)
{
    return kind == LateFailureKind::Full || kind == LateFailureKind::ReadOnly;
}

std::unique_ptr<SmallDisk> LateFailure_Disk(LateFailureKind kind, const std::string& save)
{
    return LateFailure_OwnDisk(kind) ? std::make_unique<SmallDisk>(save) : nullptr;
}

std::string LateFailure_Start(const std::string& dir, const std::string& environment)
{
    // environment goes in unquoted so that it can hold several NAME=value words, or none; the
    // paths are quoted as they may hold spaces. The & ends the runner's command, so r=$! must
    // follow at once to catch its process id.
    return "cd " + ShellQuote(dir) + "; ulimit -c 0; env XDG_DATA_HOME=" + ShellQuote(dir + "/save") + " " +
           environment + " " + ShellQuote(QS_RUNNER_PATH) +
           " -headless -game game.win -output out.log -debugoutput debug.log & r=$!; ";
}

void LateFailure_RunRows(size_t count, const std::function<void(size_t)>& run)
{
    constexpr size_t kAtOnce = 4;
    // Rows go in batches: 10 rows run as 0 to 3, 4 to 7, then 8 and 9. A batch starts once the
    // slowest row of the one before it has been joined.
    for (size_t first = 0; first < count; first += kAtOnce) {
        std::vector<std::thread> workers;
        for (size_t i = first; i < std::min(count, first + kAtOnce); ++i) workers.emplace_back(run, i);
        for (std::thread& worker : workers) worker.join();
    }
}

std::string LateFailure_Script(LateFailureKind kind, const std::string& disk, const std::string& renameTarget,
                               const std::string& deleteTarget)
{
    switch (kind) {
    // With no count, dd writes until the disk has no room left and then fails; its message is
    // hidden, and the semicolon lets the script go on.
    case LateFailureKind::Full: return "dd if=/dev/zero of=" + ShellQuote(disk + "/more") + " bs=4k 2>/dev/null; ";
    case LateFailureKind::ReadOnly: return "mount -o remount,ro " + ShellQuote(disk) + "; ";
    case LateFailureKind::RenameTaken: return "printf other > " + ShellQuote(renameTarget) + "; ";
    case LateFailureKind::DeleteRefused:
        // A folder cannot be unlinked like a file, so a delete of this name fails even for root.
        // The && makes the folder only where the file was there to remove.
        return "rm " + ShellQuote(deleteTarget) + " && mkdir " + ShellQuote(deleteTarget) + "; ";
    case LateFailureKind::Device: break;
    }
    return "";
}

FolderState LateFailure_ReadFolder(const std::string& folder)
{
    FolderState state;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename();
        if (name.find(".qssave") != std::string::npos) continue;
        if (entry.is_directory()) {
            state[name] = kFolderInState;
        } else {
            std::ifstream f(entry.path(), std::ios::binary);
            state[name] = std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        }
    }
    return state;
}

std::string LateFailure_Describe(const FolderState& state)
{
    std::string text;
    // More than 20 bytes show as their count: 21 bytes give "<21 bytes>", while 20 are printed as
    // they are.
    for (const auto& [name, bytes] : state)
        text += name + "=" + (bytes.size() > 20 ? "<" + std::to_string(bytes.size()) + " bytes>" : bytes) + " ";
    return text;
}

std::string LateFailure_SaveText(const std::string& file, const std::string& text)
{
    using namespace gamecode;
    return Set("f", Call("file_text_open_write", {Text(file)})) +
           Do("file_text_write_string", {Var("f"), Text(text)}) + Do("file_text_close", {Var("f")});
}

std::vector<uint8_t> LateFailure_Game(const std::string& create, const std::string& step)
{
    testgames::BytecodeGameParts game;
    // Add gives the index that the event lists below refer to. EXPECT rather than ASSERT, as this
    // function returns a value.
    const int32_t created = game.code.Add("gml_Object_obj_main_Create_0", create);
    EXPECT_GE(created, 0) << game.code.Error();
    const int32_t stepped = game.code.Add("gml_Object_obj_main_Step_0", step);
    EXPECT_GE(stepped, 0) << game.code.Error();
    game.events[0] = {{0, created}};
    game.events[3] = {{0, stepped}};
    return testgames::WriteBytecodeGame(game);
}
