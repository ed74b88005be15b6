#pragma once
// The user's cloud files on the storefront service (write, read, delete,
// exists, size, persisted, quota, the cloud switches), file sharing, and the
// older way of publishing a workshop file from cloud files. Results of
// sharing and publishing are only logged. Callers test Steam_IsInitialised
// first.
#include <cstdint>
#include <string>

void Steam_RemoteStorage_Init();
void Steam_RemoteStorage_Shutdown();

// Writes size bytes of data (at most its length, the fraction dropped) as the
// cloud file name: 1, or 0 when the service refused it or size is negative
// or not a number (the service is then not asked).
double Steam_FileWrite(const char* name, const char* data, int32_t length, double size);
// Writes the local file of the save area (else the bundle) as the cloud file: 1 or 0.
double Steam_FileWriteFile(const char* cloudName, const char* localName);
// The cloud file's text; false when it does not exist, is empty or cannot be read whole.
bool Steam_FileRead(const char* name, std::string* text);
double Steam_FileDelete(const char* name);
double Steam_FileExists(const char* name);
double Steam_FilePersisted(const char* name);
double Steam_FileSize(const char* name);
double Steam_QuotaTotal();
double Steam_QuotaFree();
double Steam_IsCloudEnabledForAccount();
double Steam_IsCloudEnabledForApp();
double Steam_FileShare(const char* name);
// Shares the file (and the preview, when named) and publishes them once the
// shares succeeded: 1, or 0 while another publish is in progress or a file
// is missing.
double Steam_PublishWorkshopFile(const char* file, const char* preview, const char* title, const char* description);
