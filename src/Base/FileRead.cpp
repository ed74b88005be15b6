/*
 * Replaces out with the file's bytes, read in chunks; after a read error it returns false with a
 * partial text left there.
 */
#include "Base/FileRead.h"

#include <cstdio>

#include "Host/Host_Paths.h"

bool File_ReadWhole(const std::string& path, std::string* out)
{
    std::FILE* file = Host_OpenForReading(path.c_str());
    if (!file) return false;
    out->clear();
    char chunk[65536];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) out->append(chunk, n);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}
