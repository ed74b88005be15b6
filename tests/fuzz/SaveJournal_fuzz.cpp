// Fuzzes the journal's log as a start reads it back, its sum made right (a
// torn log's refusal is the unit tests'): any bytes are a whole log or
// none, and what a start does by one stays inside the save area of
// its own and the temporary-files folder: a file beside them and one
// reached only through a link in the save area are never touched.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FuzzEntry.h"
#include "Host/Host_SafeFileJournal.h"
#include "Host/Host_SafeFileReplay.h"

namespace {
namespace fs = std::filesystem;
std::string s_root;

void Require(bool holds)
{
    if (!holds) __builtin_trap();
}

void RemoveRoot()
{
    std::error_code ignored;
    fs::remove_all(s_root, ignored);
}

// The seeds name the folders by these paths, from the fuzzer's own folder.
constexpr char kArea[] = "journal/save", kTemporary[] = "journal/tmp";

void Start()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/qs_journal_fuzz_XXXXXX";
    Require(mkdtemp(pattern.data()) != nullptr);
    s_root = pattern;
    Require(chdir(s_root.c_str()) == 0);
    fs::create_directories(kArea);
    fs::create_directories(kTemporary);
    std::ofstream("journal/outside.txt") << "outside";
    fs::create_directory_symlink("..", std::string(kArea) + "/up");
    std::atexit(RemoveRoot);
}

// The input with its header's sum made right, so that the fuzzer reaches
// the records too: the sum (FNV-1a of the body, then the sequence, the
// body's length and the count, at bytes 8 to 31) at bytes 32 to 39.
std::vector<uint8_t> Sealed(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    constexpr size_t kHeader = 48;
    if (bytes.size() < kHeader) return bytes;
    uint64_t length = 0;
    for (size_t i = 8; i-- > 0;) length = length << 8 | bytes[16 + i];
    if (length > bytes.size() - kHeader) return bytes;
    uint64_t hash = 14695981039346656037ull;
    const auto mix = [&](uint8_t byte) { hash = (hash ^ byte) * 1099511628211ull; };
    for (size_t i = 0; i < length; ++i) mix(bytes[kHeader + i]);
    for (size_t i = 8; i < 32; ++i) mix(bytes[i]);
    for (size_t i = 0; i < 8; ++i, hash >>= 8) bytes[32 + i] = uint8_t(hash);
    return bytes;
}

int TestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = (Start(), true);
    (void)started;
    const std::vector<uint8_t> bytes = Sealed(data, size);
    HostSafeFileLog log;
    if (!HostSafeFileLog_Read(bytes.data(), bytes.size(), log)) return 0;
    HostSafeFileReplay_Log(log, "fuzzed", kArea, kTemporary);
    Require(fs::exists("journal/outside.txt"));
    Require(fs::is_symlink(std::string(kArea) + "/up"));
    return 0;
}
}  // namespace

QS_FUZZ_TARGET(SaveJournal, nullptr, TestOneInput);
