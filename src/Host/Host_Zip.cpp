/*
 * Reads zip archives through libzip, whose functions are looked up at run time when an archive is
 * first opened. HostZip_Open hands the file to the library through a callback source rather than
 * by path, so that the bytes can be altered on their way in: method fields the library would
 * reject the whole archive for are overwritten as they are read. The entries concerned are
 * remembered in the HostZip, and HostZip_OpenEntry refuses them itself. The other calls use the
 * function table without checking it, so they depend on a handle from a successful HostZip_Open.
 */
#include "Host/Host_Zip.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "Host/Host_OnUse.h"
#include "Host/Host_Paths.h"
#include "Host/Host_ZipDirectory.h"

struct HostZip {
    zip_t* archive;
    // Compared with the index given to HostZip_OpenEntry, so these numbers must count entries as
    // the library does.
    std::vector<int64_t> unknownMethod;  // entries whose method was hidden from the library
};

namespace {
// decltype takes just the type of each function and does not call or link to it, so the header is
// needed to build but the library is not.
struct ZipCalls {
    decltype(&zip_source_function_create) source_function_create;
    decltype(&zip_source_free) source_free;
    decltype(&zip_open_from_source) open_from_source;
    decltype(&zip_error_init) error_init;
    decltype(&zip_error_fini) error_fini;
    decltype(&zip_stat_init) stat_init;
    decltype(&zip_close) close;
    decltype(&zip_get_num_entries) get_num_entries;
    decltype(&zip_get_name) get_name;
    decltype(&zip_stat_index) stat_index;
    decltype(&zip_fopen_index) fopen_index;
    decltype(&zip_fread) fread;
    decltype(&zip_fclose) fclose;
    decltype(&zip_strerror) strerror;
    decltype(&zip_get_error) get_error;
    decltype(&zip_error_code_zip) error_code_zip;
};
ZipCalls s_zip;
HostOnUse s_zipLibrary("libzip.so.4", "zip archive library");

bool StartZip()
{
    // The chain stops at the first function not found and yields false, so a partly filled table
    // is not reported as usable.
    return s_zipLibrary.Load([](HostOnUse& library) {
        return library.Find(s_zip.source_function_create, "zip_source_function_create") &&
               library.Find(s_zip.source_free, "zip_source_free") &&
               library.Find(s_zip.open_from_source, "zip_open_from_source") &&
               library.Find(s_zip.error_init, "zip_error_init") && library.Find(s_zip.error_fini, "zip_error_fini") &&
               library.Find(s_zip.stat_init, "zip_stat_init") && library.Find(s_zip.close, "zip_close") &&
               library.Find(s_zip.get_num_entries, "zip_get_num_entries") &&
               library.Find(s_zip.get_name, "zip_get_name") && library.Find(s_zip.stat_index, "zip_stat_index") &&
               library.Find(s_zip.fopen_index, "zip_fopen_index") && library.Find(s_zip.fread, "zip_fread") &&
               library.Find(s_zip.fclose, "zip_fclose") && library.Find(s_zip.strerror, "zip_strerror") &&
               library.Find(s_zip.get_error, "zip_get_error") &&
               library.Find(s_zip.error_code_zip, "zip_error_code_zip");
    });
}

// The archive file as the library reads it, with the method of each entry it
// would refuse the whole archive for (HostZip_FindUnknownMethods) made one it
// does not know, so that only that entry fails to open.
struct Source {
    int fd;
    uint64_t size;
    uint64_t at = 0;
    std::vector<HostZipUnknownMethod> hidden;
    int error[2] = {ZIP_ER_OK, 0};  // the library's code and errno
};

// Keeps the error for the ZIP_SOURCE_ERROR command, by which the library asks for it after a
// callback has returned -1.
zip_int64_t Fail(Source& source, int code, int systemError)
{
    source.error[0] = code;
    source.error[1] = systemError;
    return -1;
}

zip_int64_t Read(Source& source, uint8_t* out, zip_uint64_t size)
{
    // Cut to what is left of the size taken at opening: with size 100 and at 90, a request for 32
    // bytes becomes 10. At the end it becomes 0, and the 0 returned means end of data.
    const size_t want = size_t(std::min<uint64_t>(size, source.size - std::min(source.at, source.size)));
    ssize_t n;
    do n = pread(source.fd, out, want, off_t(source.at));
    while (n < 0 && errno == EINTR);
    if (n < 0) return Fail(source, ZIP_ER_READ, errno);
    // A read may begin or end inside a two-byte field, so each byte is tested alone. For a field
    // at offset 10, a read of 4 bytes from 8 sets out[2] and out[3]; a read from 11 sets just
    // out[0].
    for (const HostZipUnknownMethod& field : source.hidden)
        for (uint64_t byte = field.offset; byte < field.offset + 2; ++byte)
            if (byte >= source.at && byte < source.at + uint64_t(n)) out[byte - source.at] = 0xFF;
    source.at += uint64_t(n);
    return n;
}

zip_int64_t Seek(Source& source, const void* data, zip_uint64_t size)
{
    if (size < sizeof(zip_source_args_seek_t)) return Fail(source, ZIP_ER_INVAL, 0);
    const auto* args = static_cast<const zip_source_args_seek_t*>(data);
    const int64_t base = args->whence == SEEK_SET   ? 0
                         : args->whence == SEEK_CUR ? int64_t(source.at)
                                                    : int64_t(source.size);
    if (args->whence != SEEK_SET && args->whence != SEEK_CUR && args->whence != SEEK_END)
        return Fail(source, ZIP_ER_INVAL, 0);
    // Keeps the place within 0..size, with the end itself allowed. With size 100 and at 40,
    // SEEK_CUR accepts offsets from -40 to 60. Comparing with the remaining distance avoids a sum
    // that could overflow.
    if ((args->offset < 0 && -args->offset > base) || (args->offset > 0 && args->offset > int64_t(source.size) - base))
        return Fail(source, ZIP_ER_INVAL, 0);
    source.at = uint64_t(base + args->offset);
    return 0;
}

// The library's one way to the file: state is the Source given to zip_source_function_create, and
// the meaning of data and size depends on the command.
zip_int64_t Answer(void* state, void* data, zip_uint64_t size, zip_source_cmd_t command)
{
    Source& source = *static_cast<Source*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        source.at = 0;
        return 0;
    case ZIP_SOURCE_READ:
        return Read(source, static_cast<uint8_t*>(data), size);
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        if (size < sizeof(zip_stat_t)) return Fail(source, ZIP_ER_INVAL, 0);
        auto* st = static_cast<zip_stat_t*>(data);
        s_zip.stat_init(st);
        st->size = source.size;
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        if (size < sizeof source.error) return -1;
        std::copy(source.error, source.error + 2, static_cast<int*>(data));
        return sizeof source.error;
    case ZIP_SOURCE_SEEK:
        return Seek(source, data, size);
    case ZIP_SOURCE_TELL:
        return zip_int64_t(source.at);
    case ZIP_SOURCE_ACCEPT_EMPTY:
        return 0;  // an empty file is no archive
    // The last command a source gets; the Source and its descriptor end here, so neither may be
    // used or released again afterwards.
    case ZIP_SOURCE_FREE:
        close(source.fd);
        delete &source;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        // The library goes by this mask to learn what the source can do, so a case added above
        // needs its bit here too. No write command is listed, which fits the ZIP_RDONLY opening.
        return ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_OPEN) | ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_READ) |
               ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_CLOSE) | ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_STAT) |
               ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_ERROR) | ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_SEEK) |
               ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_TELL) | ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_FREE) |
               ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_SUPPORTS) |
               ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_ACCEPT_EMPTY);
    default:
        return Fail(source, ZIP_ER_OPNOTSUPP, 0);
    }
}

// Opens the archive on fd, which it owns from here on.
zip_t* OpenOn(int fd, std::vector<int64_t>& unknownMethod)
{
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        return nullptr;
    }
    auto* source = new Source{fd, uint64_t(st.st_size), 0, HostZip_FindUnknownMethods(fd, uint64_t(st.st_size))};
    for (const HostZipUnknownMethod& field : source->hidden) unknownMethod.push_back(field.entry);
    zip_error_t error;
    s_zip.error_init(&error);
    zip_source_t* from = s_zip.source_function_create(Answer, source, &error);
    zip_t* zip = from ? s_zip.open_from_source(from, ZIP_RDONLY, &error) : nullptr;
    s_zip.error_fini(&error);
    // With no source made, the library will never send ZIP_SOURCE_FREE, so both are released by
    // hand. In the branch below, source_free sends that command, and releasing them here as well
    // would do it twice.
    if (!from) {
        close(fd);
        delete source;
    } else if (!zip) {
        s_zip.source_free(from);  // the archive owns the source only once open
    }
    return zip;
}
}  // namespace

HostZip* HostZip_Open(const char* path)
{
    if (!path || !path[0] || !StartZip()) return nullptr;
    // Opened here, so that a pipe or device is refused without waiting on it.
    std::FILE* file = Host_OpenForReading(path);
    if (!file) return nullptr;
    // fclose closes the stream's own descriptor, so a duplicate is kept for the archive. The two
    // share a file position, which does not matter because Read uses pread.
    const int fd = dup(fileno(file));
    std::fclose(file);
    if (fd < 0) return nullptr;
    std::vector<int64_t> unknownMethod;
    // A null result needs no close here: OpenOn has already released fd on each of its failure
    // paths.
    zip_t* archive = OpenOn(fd, unknownMethod);
    return archive ? new HostZip{archive, std::move(unknownMethod)} : nullptr;
}

void HostZip_Close(HostZip* zip)
{
    if (!zip) return;
    // Releases the source along with the archive, which closes the file through Answer.
    s_zip.close(zip->archive);
    delete zip;
}

int64_t HostZip_EntryCount(HostZip* zip)
{
    return s_zip.get_num_entries(zip->archive, 0);
}

// The name stays the library's: it must not be freed, and is gone once the archive is closed. On
// false, size is left unset, though name may have been set.
bool HostZip_Entry(HostZip* zip, int64_t index, const char** name, uint64_t* size)
{
    zip_stat_t st;
    *name = s_zip.get_name(zip->archive, zip_uint64_t(index), 0);
    if (!*name || s_zip.stat_index(zip->archive, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return false;
    *size = st.size;
    return true;
}

HostZipEntry* HostZip_OpenEntry(HostZip* zip, int64_t index, std::string& reason)
{
    const std::vector<int64_t>& unknown = zip->unknownMethod;
    // Must come before the library is asked: it sees 0xFFFF in the hidden field, and the message
    // further down would name method 65535.
    if (std::find(unknown.begin(), unknown.end(), index) != unknown.end()) {
        reason = "its compression method 99 is not supported";
        return nullptr;
    }
    zip_file_t* entry = s_zip.fopen_index(zip->archive, zip_uint64_t(index), 0);
    // The handle is the library's own file pointer under another type, with no wrapper to free;
    // HostZip_CloseEntry casts it back.
    if (entry) return reinterpret_cast<HostZipEntry*>(entry);
    zip_stat_t st;
    if (s_zip.error_code_zip(s_zip.get_error(zip->archive)) == ZIP_ER_COMPNOTSUPP &&
        s_zip.stat_index(zip->archive, zip_uint64_t(index), 0, &st) == 0 && (st.valid & ZIP_STAT_COMP_METHOD))
        reason = "its compression method " + std::to_string(st.comp_method) + " is not supported";
    else
        reason = s_zip.strerror(zip->archive);
    return nullptr;
}

// Returns the number of bytes read, 0 at the end of the entry, or -1 on failure.
int64_t HostZip_ReadEntry(HostZipEntry* entry, uint8_t* out, uint64_t size)
{
    const zip_int64_t n = s_zip.fread(reinterpret_cast<zip_file_t*>(entry), out, size);
    return n < 0 ? -1 : int64_t(n);
}

void HostZip_CloseEntry(HostZipEntry* entry)
{
    if (entry) s_zip.fclose(reinterpret_cast<zip_file_t*>(entry));
}
