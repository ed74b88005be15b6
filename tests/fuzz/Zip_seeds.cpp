// Writes the seed corpus of the zip unpacking fuzzer: archives made with
// libzip (folders, stored and deflated entries, names that climb), and copies
// whose headers lie about an entry's size, check sum or compression method.
#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TextSeeds.h"
#include "FuzzEntry.h"

namespace {
struct Entry {
    std::string name, bytes;
    bool stored;
};

std::string Archive(const std::string& path, const std::vector<Entry>& entries)
{
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip) return "";
    zip_dir_add(zip, "folder", ZIP_FL_ENC_UTF_8);
    for (const Entry& e : entries) {
        zip_source_t* source = zip_source_buffer(zip, e.bytes.data(), e.bytes.size(), 0);
        const zip_int64_t index = zip_file_add(zip, e.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index >= 0) zip_set_file_compression(zip, zip_uint64_t(index), e.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    if (zip_close(zip) != 0) return "";
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The first file entry's field at offset field of its local header (two bytes
// further on in its central record) xor-ed with change; the folder comes first.
std::string Patched(std::string zip, size_t field, uint32_t change)
{
    auto le = [&](size_t at, int width) {
        uint32_t value = 0;
        for (int i = width - 1; i >= 0; --i) value = value << 8 | uint8_t(zip[at + size_t(i)]);
        return size_t(value);
    };
    if (zip.size() < 22) return zip;
    size_t central = le(zip.size() - 22 + 16, 4);
    central += 46 + le(central + 28, 2) + le(central + 30, 2) + le(central + 32, 2);
    for (size_t at : {le(central + 42, 4) + field, central + field + 2})
        for (int i = 0; i < 4; ++i) zip[at + size_t(i)] = char(uint8_t(zip[at + size_t(i)]) ^ uint8_t(change >> (8 * i)));
    return zip;
}
}  // namespace

static int WriteSeeds(const std::string& folder)
{
    const std::string work = folder + "/.making.zip";
    const std::string plenty(5000, 'z');
    const std::string plain = Archive(work, {{"folder/a.txt", "deflated text, deflated text", false},
                                             {"b.bin", "stored", true}});
    const std::string big = Archive(work, {{"many.txt", plenty, false}});
    const std::string climbing = Archive(work, {{"../up.txt", "up", false}, {"/abs.txt", "abs", true}});
    std::remove(work.c_str());
    return WriteByteSeeds(folder,
                          {plain, big, climbing, Patched(big, 22, 0x00100000), Patched(big, 22, 0x1000),
                           Patched(plain, 14, 1), Patched(plain, 18, 0x100),
                           Patched(plain, 8, 99)});
}

QS_SEED_WRITER(Zip, WriteSeeds);
