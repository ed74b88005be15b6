// Fuzzes the unpacking of zip archives: the input is an archive in a save
// area of its own, unpacked into a folder there. Whatever it holds, nothing
// may be written outside the save area and no temporary may be left behind.
// Inputs stay small, so that a bomb among them stays modest.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Base/Console.h"
#include "IO/LoadSave.h"
#include "IO/Zip_Unzip.h"
#include "FuzzEntry.h"

namespace {
namespace fs = std::filesystem;
std::string s_root;
std::string s_temporaryMark;  // set on start, so that only the chosen target runs code

void Require(bool holds)
{
    if (!holds) __builtin_trap();
}

void RemoveRoot()
{
    std::error_code ignored;
    fs::remove_all(s_root, ignored);
}

void Start()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/qs_zip_fuzz_XXXXXX";
    Require(mkdtemp(pattern.data()) != nullptr);
    s_root = pattern;
    s_temporaryMark = "." + std::to_string(getpid()) + "-";
    fs::create_directories(s_root + "/save");
    fs::create_directories(s_root + "/game");
    Require(chdir((s_root + "/game").c_str()) == 0);
    Runner_SetSavePrefix((s_root + "/save/").c_str());
    InitProgramDirectory((s_root + "/game/data.win").c_str());
    Console_SetStdoutSuppressed(true);
    std::atexit(RemoveRoot);
}
}  // namespace

static int TestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (Start(), true);
    (void)ready;
    if (size > 16384) return 0;
    std::ofstream(s_root + "/save/in.zip", std::ios::binary).write(reinterpret_cast<const char*>(data),
                                                                    std::streamsize(size));
    Zip_Unzip("in.zip", "out/deeper");
    // Nothing beside the save area, and no temporary left over in it.
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(s_root, error)) {
        const std::string path = entry.path();
        const std::string name = entry.path().filename();
        Require(path == s_root + "/game" || path.compare(0, s_root.size() + 6, s_root + "/save/") == 0 ||
                path == s_root + "/save");
        // A temporary of this process is ".<name>.<pid>-<random>.qssave"; an
        // entry may itself be named like the end of one.
        Require(name.size() < 7 || name.compare(name.size() - 7, 7, ".qssave") != 0 || name[0] != '.' ||
                name.find(s_temporaryMark) == std::string::npos);
    }
    Require(!error);
    fs::remove_all(s_root + "/save", error);
    fs::create_directories(s_root + "/save");
    return 0;
}

QS_FUZZ_TARGET(Zip, nullptr, TestOneInput);
