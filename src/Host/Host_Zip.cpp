#include "Host/Host_Zip.h"

#include <unistd.h>
#include <zip.h>

#include <cstdio>

#include "Host/Host_OnUse.h"
#include "Host/Host_Paths.h"

namespace {
struct ZipCalls {
    decltype(&zip_fdopen) fdopen;
    decltype(&zip_close) close;
    decltype(&zip_get_num_entries) get_num_entries;
    decltype(&zip_get_name) get_name;
    decltype(&zip_stat_index) stat_index;
    decltype(&zip_fopen_index) fopen_index;
    decltype(&zip_fread) fread;
    decltype(&zip_fclose) fclose;
};
ZipCalls s_zip;
HostOnUse s_zipLibrary("libzip.so.4", "zip archive library");

bool StartZip()
{
    return s_zipLibrary.Load([](HostOnUse& library) {
        return library.Find(s_zip.fdopen, "zip_fdopen") && library.Find(s_zip.close, "zip_close") &&
               library.Find(s_zip.get_num_entries, "zip_get_num_entries") &&
               library.Find(s_zip.get_name, "zip_get_name") && library.Find(s_zip.stat_index, "zip_stat_index") &&
               library.Find(s_zip.fopen_index, "zip_fopen_index") && library.Find(s_zip.fread, "zip_fread") &&
               library.Find(s_zip.fclose, "zip_fclose");
    });
}

zip_t* Archive(HostZip* zip)
{
    return reinterpret_cast<zip_t*>(zip);
}
}  // namespace

HostZip* HostZip_Open(const char* path)
{
    if (!path || !path[0] || !StartZip()) return nullptr;
    // Opened here, so that a pipe or device is refused without waiting on it.
    std::FILE* file = Host_OpenForReading(path);
    if (!file) return nullptr;
    const int fd = dup(fileno(file));
    std::fclose(file);
    if (fd < 0) return nullptr;
    int error = 0;
    zip_t* zip = s_zip.fdopen(fd, 0, &error);
    if (!zip) close(fd);  // the archive owns the descriptor only once open
    return reinterpret_cast<HostZip*>(zip);
}

void HostZip_Close(HostZip* zip)
{
    if (zip) s_zip.close(Archive(zip));
}

int64_t HostZip_EntryCount(HostZip* zip)
{
    return s_zip.get_num_entries(Archive(zip), 0);
}

bool HostZip_Entry(HostZip* zip, int64_t index, const char** name, uint64_t* size)
{
    zip_stat_t st;
    *name = s_zip.get_name(Archive(zip), zip_uint64_t(index), 0);
    if (!*name || s_zip.stat_index(Archive(zip), zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return false;
    *size = st.size;
    return true;
}

HostZipEntry* HostZip_OpenEntry(HostZip* zip, int64_t index)
{
    return reinterpret_cast<HostZipEntry*>(s_zip.fopen_index(Archive(zip), zip_uint64_t(index), 0));
}

int64_t HostZip_ReadEntry(HostZipEntry* entry, uint8_t* out, uint64_t size)
{
    const zip_int64_t n = s_zip.fread(reinterpret_cast<zip_file_t*>(entry), out, size);
    return n < 0 ? -1 : int64_t(n);
}

void HostZip_CloseEntry(HostZipEntry* entry)
{
    if (entry) s_zip.fclose(reinterpret_cast<zip_file_t*>(entry));
}
