/*
 * Reads, writes, shares and deletes a player's cloud files, and publishes cloud files as workshop
 * items. The simple calls go straight to the storage service and turn its answer into 1, 0 or a
 * number for game code. Sharing and publishing are asynchronous: a handler object is handed to
 * Storefront_AwaitCall and its OnResult runs later. A publish runs in two stages, first sharing
 * the file and its optional preview, then publishing once the last share has reported, with
 * g_publish carrying the names and the count between them. A file has to be written to the cloud
 * before it can be shared or published.
 */
#include "Storefront/steam_remotestorage.h"

#include <cstring>

#include "Base/Console.h"
#include "Base/MemoryManager.h"
#include "IO/LoadSave.h"
#include "Storefront/Storefront_Main.h"

namespace {
// Every platform the service knows.
constexpr int32_t kAllPlatforms = -1;

// The one publish under way. The texts are copies because the publish request goes out from a
// later share result, when the caller's pointers may no longer be valid.
struct PublishState {
    bool inProgress = false;
    bool shareFailed = false;
    int32_t sharesPending = 0;
    std::string file;
    std::string preview;
    std::string title;
    std::string description;
};
PublishState g_publish;

StorefrontRemoteStorage* Storage()
{
    return Storefront_RemoteStorage();
}

// Turns a null name into an empty string, so the service calls, the log formats and the
// std::string assignments get a real pointer.
const char* Name(const char* name)
{
    return name ? name : "";
}

// Reports a stand-alone share to the console and leaves g_publish alone, so it can't disturb a
// publish that is counting its own shares.
class CFileShareResultHandler : public StorefrontCallResult {
public:
    CFileShareResultHandler() : StorefrontCallResult(StorefrontService::RemoteStorage) {}
    void OnResult(void* record, bool ioFailure) override
    {
        const auto* result = static_cast<RemoteStorageFileShareResult_t*>(record);
        if (ioFailure || !result)
            LogConsole->Output("File share failed : IO Failure\n");
        else if (result->result == 1)
            LogConsole->Output("File share success\n");
        else
            LogConsole->Output("File share failed with error: %d\n", result->result);
    }
};

// Ends the second stage. Success and failure both clear inProgress, without which later publishes
// would be refused until the next init or shutdown.
class RemoteStorageCallbacks : public StorefrontCallResult {
public:
    RemoteStorageCallbacks() : StorefrontCallResult(StorefrontService::RemoteStorage) {}
    void OnResult(void* record, bool ioFailure) override
    {
        const auto* result = static_cast<RemoteStoragePublishFileResult_t*>(record);
        if (!ioFailure && result && result->result == 1)
            LogConsole->Output("workshop publish success\n");
        else
            LogConsole->Output("Error publishing to workshop - error code %d\n", result ? result->result : 0);
        g_publish.inProgress = false;
    }
};

// Starts the second stage from the stored texts. inProgress stays true until
// RemoteStorageCallbacks gets the result.
void Publish()
{
    const PublishState& p = g_publish;
    Storefront_AwaitCall(new RemoteStorageCallbacks(),
                         Storage()->functions->PublishWorkshopFile(Storage(), p.file.c_str(), p.preview.c_str(),
                                                                   Storefront_ServiceAppId(), p.title.c_str(),
                                                                   p.description.c_str(), 0, nullptr, 0));
}

// One of the publish's shares has its result; the last one publishes unless
// a share failed.
class PublishShareHandler : public StorefrontCallResult {
public:
    PublishShareHandler() : StorefrontCallResult(StorefrontService::RemoteStorage) {}
    void OnResult(void* record, bool ioFailure) override
    {
        const auto* result = static_cast<RemoteStorageFileShareResult_t*>(record);
        if (ioFailure || !result) {
            LogConsole->Output("File share failed: IO Failure\n");
            // The flag outlasts this result: if the first of two shares fails and the second
            // succeeds, the second still finds it set and doesn't publish.
            g_publish.shareFailed = true;
        } else if (result->result != 1) {
            LogConsole->Output("File share failed with error: %d\n", result->result);
            g_publish.shareFailed = true;
        } else {
            LogConsole->Output("File share success\n");
        }
        // With a preview the count starts at 2: the first result leaves 1 and returns, the second
        // reaches 0 and decides. Failed shares count down too, so the publish can't stay waiting
        // on them.
        if (--g_publish.sharesPending > 0) return;
        if (g_publish.shareFailed)
            g_publish.inProgress = false;
        else
            Publish();
    }
};

bool Exists(const char* name)
{
    return Storage()->functions->FileExists(Storage(), Name(name));
}
}  // namespace

void Steam_RemoteStorage_Init()
{
    g_publish = PublishState();
}

void Steam_RemoteStorage_Shutdown()
{
    // The waiting calls go before the state is cleared. A share result handled afterwards would
    // take the count from 0 to -1, find no failure and publish with empty names.
    Storefront_DropWaitingCalls(StorefrontService::RemoteStorage);
    g_publish = PublishState();
}

double Steam_FileWrite(const char* name, const char* data, int32_t length, double size)
{
    // A size that is no count of bytes is refused before anything reaches the
    // service: it would replace the cloud file of that name with nothing.
    if (!(size >= 0)) {
        LogConsole->Output("File write failed: size %g of \"%s\" is not a byte count\n", size, Name(name));
        return 0;
    }
    // The data is game text: never read past its end.
    const auto count = static_cast<int32_t>(size < length ? size : length);
    // The result is ignored, so the write goes ahead whatever the service answers here.
    Storage()->functions->FileForget(Storage(), Name(name));
    if (!Storage()->functions->FileWrite(Storage(), Name(name), data ? data : "", count)) return 0;
    Storage()->functions->SetSyncPlatforms(Storage(), Name(name), kAllPlatforms);
    return 1;
}

double Steam_FileWriteFile(const char* cloudName, const char* localName)
{
    // An empty path marks a file found in neither place. The save area is tried first, so a saved
    // file hides a bundled one of the same name.
    char path[1024];
    path[0] = '\0';
    if (localName && LoadSave_SaveFileExists(localName))
        LoadSave_FindSavePath(path, sizeof path, localName);
    else if (localName && LoadSave_BundleFileExists(localName))
        LoadSave_MakeBundlePath(path, sizeof path, localName);
    if (!path[0]) {
        LogConsole->Output("Failed to find local file %s\n", Name(localName));
        return 0;
    }
    uint32_t size = 0;
    uint8_t* bytes = LoadSave_ReadWholeFile(path, &size);
    if (!bytes) {
        LogConsole->Output("ERROR!!! :: Failed to open file: %s\n", path);
        return 0;
    }
    // The file's byte count serves as both length and size, so binary data with zero bytes is
    // written whole.
    const double written = Steam_FileWrite(cloudName, reinterpret_cast<const char*>(bytes),
                                           static_cast<int32_t>(size), size);
    QS_FREE(bytes);
    return written;
}

// Sets text only on success; a missing file, an empty one or a short read returns false and leaves
// it unchanged.
bool Steam_FileRead(const char* name, std::string* text)
{
    if (!Exists(name)) {
        LogConsole->Output("File read failed: file does not exist\n");
        return false;
    }
    const int32_t size = Storage()->functions->GetFileSize(Storage(), Name(name));
    if (size <= 0) return false;
    std::string bytes(static_cast<size_t>(size), '\0');
    if (Storage()->functions->FileRead(Storage(), Name(name), bytes.data(), size) != size) return false;
    // The caller's value is text: it ends at the first zero byte.
    *text = bytes.c_str();
    return true;
}

double Steam_FileDelete(const char* name)
{
    return Storage()->functions->FileDelete(Storage(), Name(name)) ? 1 : 0;
}

double Steam_FileExists(const char* name)
{
    return Exists(name) ? 1 : 0;
}

double Steam_FilePersisted(const char* name)
{
    return Storage()->functions->FilePersisted(Storage(), Name(name)) ? 1 : 0;
}

double Steam_FileSize(const char* name)
{
    return Storage()->functions->GetFileSize(Storage(), Name(name));
}

// The service fills both figures at once; total stays 0 if it fills nothing.
double Steam_QuotaTotal()
{
    uint64_t total = 0;
    uint64_t available = 0;
    Storage()->functions->GetQuota(Storage(), &total, &available);
    return static_cast<double>(total);
}

double Steam_QuotaFree()
{
    uint64_t total = 0;
    uint64_t available = 0;
    Storage()->functions->GetQuota(Storage(), &total, &available);
    return static_cast<double>(available);
}

double Steam_IsCloudEnabledForAccount()
{
    return Storage()->functions->IsCloudEnabledForAccount(Storage()) ? 1 : 0;
}

double Steam_IsCloudEnabledForApp()
{
    return Storage()->functions->IsCloudEnabledForApp(Storage()) ? 1 : 0;
}

// A return of 1 means the share was requested. Its outcome reaches only the console, through
// CFileShareResultHandler.
double Steam_FileShare(const char* name)
{
    if (!Storefront_LoggedOn()) {
        LogConsole->Output("File share failed: must be logged on\n");
        return 0;
    }
    if (!Exists(name)) {
        LogConsole->Output("File share failed: \"%s\" does not exist, must write first\n", Name(name));
        return 0;
    }
    LogConsole->Output("Uploading %s to cloud...\n", Name(name));
    Storefront_AwaitCall(new CFileShareResultHandler(), Storage()->functions->FileShare(Storage(), Name(name)));
    return 1;
}

// Returns 1 once the shares are requested, not when the item is published. All checks come before
// g_publish is touched, so a refused call leaves it as it was.
double Steam_PublishWorkshopFile(const char* file, const char* preview, const char* title, const char* description)
{
    if (g_publish.inProgress) {
        LogConsole->Output("Workshop publish already in progress...\n");
        return 0;
    }
    const std::string previewName = Name(preview);
    // An empty preview becomes null and is skipped, while the main file is checked even when its
    // name is empty.
    for (const char* name : {Name(file), previewName.empty() ? nullptr : previewName.c_str()}) {
        if (name && !Exists(name)) {
            LogConsole->Output("Write file \"%s\" to remote storage first\n", name);
            return 0;
        }
    }
    if (!Storefront_LoggedOn()) {
        LogConsole->Output("Workshop publish error - user must be logged on\n");
        return 0;
    }
    LogConsole->Output("workshop publish - uploading to cloud...\n");
    g_publish.inProgress = true;
    g_publish.shareFailed = false;
    g_publish.file = Name(file);
    g_publish.preview = previewName;
    g_publish.title = Name(title);
    g_publish.description = Name(description);
    g_publish.sharesPending = previewName.empty() ? 1 : 2;
    // Both shares are counted before either can fail at once.
    Storefront_AwaitCall(new PublishShareHandler(), Storage()->functions->FileShare(Storage(), Name(file)));
    if (!previewName.empty())
        Storefront_AwaitCall(new PublishShareHandler(),
                             Storage()->functions->FileShare(Storage(), previewName.c_str()));
    return 1;
}
