// The resident memory that zip_unzip takes to unpack a deflate bomb: one
// entry of 500 MB of zeros packed into some 500 KB. The counters give the
// answer (1 unpacked, 0 refused, decided by the free space of the disk that
// holds the temporary folder), the bytes written and the rise of the
// process's peak resident memory (VmHWM, its peak reset before unpacking by
// /proc/self/clear_refs) over what was resident before.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Base/Console.h"
#include "IO/LoadSave.h"
#include "IO/Zip_Unzip.h"

namespace {
constexpr uint64_t kBombSize = 500ull << 20;
constexpr char kName[] = "bomb.bin";

void Put(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) out += char(value >> (8 * i));
}

// The archive's bytes: one deflated entry of size zeros, stated truthfully.
std::string Bomb(uint64_t size)
{
    std::vector<uint8_t> zeros(1 << 20, 0);
    std::string packed;
    std::vector<uint8_t> out(1 << 16);
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);  // raw deflate, as zip holds it
    uLong crc = crc32(0, nullptr, 0);
    for (uint64_t left = size;;) {
        const uInt n = uInt(left < zeros.size() ? left : zeros.size());
        crc = crc32(crc, zeros.data(), n);
        left -= n;
        z.next_in = zeros.data();
        z.avail_in = n;
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            deflate(&z, flush);
            packed.append(reinterpret_cast<char*>(out.data()), out.size() - z.avail_out);
        } while (z.avail_out == 0);
        if (flush == Z_FINISH) break;
    }
    deflateEnd(&z);
    const uint32_t nameLength = uint32_t(std::strlen(kName));
    std::string zip;
    Put(zip, 0x04034b50, 4);
    Put(zip, 20, 2), Put(zip, 0, 2), Put(zip, 8, 2), Put(zip, 0, 4);  // version, flags, deflate, time
    Put(zip, uint32_t(crc), 4), Put(zip, uint32_t(packed.size()), 4), Put(zip, uint32_t(size), 4);
    Put(zip, nameLength, 2), Put(zip, 0, 2);
    zip += kName;
    zip += packed;
    const uint32_t directory = uint32_t(zip.size());
    Put(zip, 0x02014b50, 4);
    Put(zip, 20, 2), Put(zip, 20, 2), Put(zip, 0, 2), Put(zip, 8, 2), Put(zip, 0, 4);
    Put(zip, uint32_t(crc), 4), Put(zip, uint32_t(packed.size()), 4), Put(zip, uint32_t(size), 4);
    Put(zip, nameLength, 2), Put(zip, 0, 2), Put(zip, 0, 2), Put(zip, 0, 2), Put(zip, 0, 2), Put(zip, 0, 4);
    Put(zip, 0, 4);  // the local header's offset
    zip += kName;
    const uint32_t directorySize = uint32_t(zip.size()) - directory;
    Put(zip, 0x06054b50, 4);
    Put(zip, 0, 2), Put(zip, 0, 2), Put(zip, 1, 2), Put(zip, 1, 2);
    Put(zip, directorySize, 4), Put(zip, directory, 4), Put(zip, 0, 2);
    return zip;
}

// A kB figure of /proc/self/status ("VmRSS", "VmHWM").
double StatusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, std::strlen(field), field) == 0 && line[std::strlen(field)] == ':')
            return std::atof(line.c_str() + std::strlen(field) + 1);
    return -1;
}

void BM_UnzipBombMemory(benchmark::State& state)
{
    namespace fs = std::filesystem;
    const char* tmp = std::getenv("TMPDIR");
    std::string root = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/qs_bench_zip_XXXXXX";
    if (!mkdtemp(root.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    fs::create_directories(root + "/save");
    const std::string bomb = Bomb(kBombSize);
    std::ofstream(root + "/save/bomb.zip", std::ios::binary) << bomb;
    Runner_SetSavePrefix((root + "/save/").c_str());
    InitProgramDirectory((root + "/game.win").c_str());
    Console_SetStdoutSuppressed(true);
    double result = 0, written = 0, rise = 0;
    for (auto _ : state) {
        std::error_code ignored;
        fs::remove_all(root + "/save/out", ignored);
        const double before = StatusKb("VmRSS");
        std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from what is resident now
        result = Zip_Unzip("bomb.zip", "out");
        rise = StatusKb("VmHWM") - before;
        const uintmax_t bytes = fs::file_size(root + "/save/out/" + kName, ignored);
        written = ignored ? 0 : double(bytes);
    }
    Console_SetStdoutSuppressed(false);
    Runner_SetSavePrefix("");
    InitProgramDirectory(nullptr);
    std::error_code ignored;
    fs::remove_all(root, ignored);
    state.counters["archive_KB"] = double(bomb.size()) / 1024;
    state.counters["result"] = result;
    state.counters["written_MB"] = written / (1 << 20);
    state.counters["peak_rise_MB"] = rise / 1024;
}
BENCHMARK(BM_UnzipBombMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
}  // namespace
