#pragma once
// Reading zip archives. The archive library is loaded by the first archive
// opened; when it cannot be, no archive opens (the reason is logged once).
#include <cstdint>

struct HostZip;

// Null when the archive (or the library) cannot be opened.
HostZip* HostZip_Open(const char* path);
void HostZip_Close(HostZip* zip);
int64_t HostZip_EntryCount(HostZip* zip);
// The entry's name (held by the archive until it is closed) and size; false
// when either cannot be read.
bool HostZip_Entry(HostZip* zip, int64_t index, const char** name, uint64_t* size);
// Reads up to size bytes of the entry into out: the count read, -1 when the
// entry cannot be opened.
int64_t HostZip_Read(HostZip* zip, int64_t index, uint8_t* out, uint64_t size);
