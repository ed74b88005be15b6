#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Host/Host_Folders.h"
#include "Host/Host_Paths.h"
#include "Host/Host_SafeFile.h"
#include "IO/LoadSave.h"
#include "IO/Zip_Unzip.h"

// 1,000 small files saved into the save area in one step (each whole or not
// at all, the step's saves finished together at its end), beside the same
// files written plainly into the same folder and the same saves each synced
// on its own; the steps of a game that changes files in two folders, and of
// one that makes and destroys folders; and zip_unzip of an archive of
// 100,000 one-byte entries. Every
// run starts with the disk clean: what the runs before left unwritten is
// synced first, outside the timing.
namespace {
namespace fs = std::filesystem;
constexpr int kSaves = 1000;
constexpr int kEntries = 100000;
constexpr char kText[] = "a small saved file\n";

struct SaveArea {
    explicit SaveArea(bool batched = true)
    {
        char pattern[] = "/var/tmp/qs_bench_save_XXXXXX";
        if (mkdtemp(pattern)) path = pattern;
        Runner_SetSavePrefix((path + "/").c_str());
        for (const char* folder : {"/s", "/p", "/q"}) fs::create_directories(path + folder);
        Host_SafeFile_BatchSaves(batched);  // on as in the runner's steps
    }
    ~SaveArea()
    {
        Host_SafeFile_BatchSaves(false);
        std::error_code ignored;
        fs::remove_all(path, ignored);
        Runner_SetSavePrefix("");
    }
    void SyncDisk(benchmark::State& state) const
    {
        state.PauseTiming();
        const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY);
        syncfs(fd);
        close(fd);
        state.ResumeTiming();
    }
    std::string path;
};

std::string Name(int i)
{
    return "s/f" + std::to_string(i) + ".txt";
}

void BM_Save_PlainWrites(benchmark::State& state)
{
    const SaveArea area;
    for (auto _ : state) {
        area.SyncDisk(state);
        for (int i = 0; i < kSaves; ++i) {
            std::FILE* f = std::fopen((area.path + "/" + Name(i)).c_str(), "wb");
            if (!f || std::fwrite(kText, 1, sizeof kText - 1, f) != sizeof kText - 1) state.SkipWithError("not written");
            if (f) std::fclose(f);
        }
    }
    state.SetItemsProcessed(state.iterations() * kSaves);
}
BENCHMARK(BM_Save_PlainWrites)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_Save_OneStep(benchmark::State& state)
{
    const SaveArea area;
    for (auto _ : state) {
        area.SyncDisk(state);
        for (int i = 0; i < kSaves; ++i)
            if (!LoadSave_WriteSaveFile(Name(i).c_str(), kText, sizeof kText - 1)) state.SkipWithError("not saved");
        Host_SafeFile_Flush();  // the step's end
    }
    state.SetItemsProcessed(state.iterations() * kSaves);
}
BENCHMARK(BM_Save_OneStep)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The same saves without batching: each synced, renamed and its folder synced on its own.
void BM_Save_EachSyncedAlone(benchmark::State& state)
{
    const SaveArea area(false);
    for (auto _ : state) {
        area.SyncDisk(state);
        for (int i = 0; i < kSaves; ++i)
            if (!LoadSave_WriteSaveFile(Name(i).c_str(), kText, sizeof kText - 1)) state.SkipWithError("not saved");
    }
    state.SetItemsProcessed(state.iterations() * kSaves);
}
BENCHMARK(BM_Save_EachSyncedAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// A game that changes files every step in two folders: it saves q/b.txt,
// renames it to q/r<n>.txt and deletes q/r<n-1>.txt, then saves p/s<n>.txt and
// deletes p/s<n-1>.txt; each step handed off at its end, as the runner's are,
// the last one flushed. The steps do not wait for the disk; what a power cut
// may keep of the two folders depends on how their syncs are ordered.
constexpr int kSteps = 200;

void BM_Save_TwoFoldersSteps(benchmark::State& state)
{
    const SaveArea area;
    const std::string p = area.path + "/p/", q = area.path + "/q/";
    for (auto _ : state) {
        area.SyncDisk(state);
        for (int n = 1; n <= kSteps; ++n) {
            const std::string step = std::to_string(n), before = std::to_string(n - 1);
            bool made = LoadSave_WriteSaveFile("q/b.txt", kText, sizeof kText - 1) &&
                        Host_RenameFile((q + "b.txt").c_str(), (q + "r" + step + ".txt").c_str()) &&
                        LoadSave_WriteSaveFile(("p/s" + step + ".txt").c_str(), kText, sizeof kText - 1);
            if (n > 1)
                made = made && Host_DeleteFile((q + "r" + before + ".txt").c_str()) &&
                       Host_DeleteFile((p + "s" + before + ".txt").c_str());
            if (!made) state.SkipWithError("a change refused");
            Host_SafeFile_HandOff();
        }
        Host_SafeFile_Flush();
        const std::string last = std::to_string(kSteps) + ".txt";
        for (const std::string& left : {q + "r" + last, p + "s" + last}) Host_DeleteFile(left.c_str());
        Host_SafeFile_Flush();
    }
    state.SetItemsProcessed(state.iterations() * (kSteps * 5 - 2));
}
BENCHMARK(BM_Save_TwoFoldersSteps)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A game that each step makes a folder, saves into it and destroys the
// folder of the step before: making and destroying a folder wait for the
// changes before them (they change folders at once).
void BM_Save_FoldersMadeAndDestroyed(benchmark::State& state)
{
    const SaveArea area;
    for (auto _ : state) {
        area.SyncDisk(state);
        for (int n = 1; n <= kSteps; ++n) {
            const std::string folder = "d" + std::to_string(n);
            bool made = CreateDirectoryRecursive((area.path + "/" + folder).c_str()) &&
                        LoadSave_WriteSaveFile((folder + "/f.txt").c_str(), kText, sizeof kText - 1);
            if (n > 1) made = made && Host_DeleteTree((area.path + "/d" + std::to_string(n - 1)).c_str());
            if (!made) state.SkipWithError("a change refused");
            Host_SafeFile_HandOff();
        }
        Host_DeleteTree((area.path + "/d" + std::to_string(kSteps)).c_str());
    }
    state.SetItemsProcessed(state.iterations() * kSteps * 3);
}
BENCHMARK(BM_Save_FoldersMadeAndDestroyed)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Save_Unzip100000Entries(benchmark::State& state)
{
    const SaveArea area;
    const std::string archive = area.path + "/many.zip";
    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    static const char kByte = 'x';
    for (int i = 0; zip && i < kEntries; ++i) {
        zip_source_t* source = zip_source_buffer(zip, &kByte, 1, 0);
        const std::string name = "d" + std::to_string(i / 1000) + "/e" + std::to_string(i);
        if (zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) zip_source_free(source);
        zip_set_file_compression(zip, zip_uint64_t(i), ZIP_CM_STORE, 0);
    }
    if (!zip || zip_close(zip) != 0) {
        state.SkipWithError("no archive");
        return;
    }
    for (auto _ : state) {
        area.SyncDisk(state);
        if (Zip_Unzip(archive.c_str(), "out") != kEntries) state.SkipWithError("not unzipped whole");
        Host_SafeFile_Flush();
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_Save_Unzip100000Entries)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
}  // namespace
