#pragma once
// Reading zip archives. The archive library is loaded by the first archive
// opened; when it cannot be, no archive opens (the reason is logged once).
#include <cstdint>
#include <string>

struct HostZip;

// Null when the archive (or the library) cannot be opened.
HostZip* HostZip_Open(const char* path);
void HostZip_Close(HostZip* zip);
int64_t HostZip_EntryCount(HostZip* zip);
// The entry's name (held by the archive until it is closed) and size; false
// when either cannot be read.
bool HostZip_Entry(HostZip* zip, int64_t index, const char** name, uint64_t* size);

// An entry's bytes, read from its start in pieces.
struct HostZipEntry;

// Null, with the reason (an unknown compression method among them), when the
// entry cannot be opened. An entry the library would refuse the whole archive
// for (marked as encrypted, method 99, without saying how) is refused alone.
HostZipEntry* HostZip_OpenEntry(HostZip* zip, int64_t index, std::string& reason);
// Reads up to size bytes into out: the count read, 0 at the end of the
// entry's data, -1 when the data is damaged. Reading on to the end is what
// checks the data: an entry whose check sum or length disagrees with what the
// archive states gives -1 there instead of 0.
int64_t HostZip_ReadEntry(HostZipEntry* entry, uint8_t* out, uint64_t size);
void HostZip_CloseEntry(HostZipEntry* entry);
