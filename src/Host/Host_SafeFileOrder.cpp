#include "Host/Host_SafeFileOrder.h"
#include "Host/Host_SafeFileLedger.h"
#include "Host/Host_SafeFileMove.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace {
// The folder path lies in: false when its name is too long to hold.
bool FolderHolding(const char* path, char (&folder)[PATH_MAX])
{
    const size_t length = std::strlen(path);
    if (length >= sizeof folder) return false;
    std::memcpy(folder, path, length + 1);
    // A trailing slash names the folder itself, not a name in it.
    for (size_t end = length; end > 1 && folder[end - 1] == '/'; --end) folder[end - 1] = '\0';
    char* slash = std::strrchr(folder, '/');
    if (!slash) std::strcpy(folder, ".");
    else if (slash == folder) folder[1] = '\0';
    else *slash = '\0';
    return true;
}

void SyncOneFolder(const char* folder)
{
    const int dir = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    fsync(dir);
    close(dir);
    HostSafeFileLedger_Answered();
}

bool AcrossFolders(const char* target, const char* source, char (&to)[PATH_MAX], char (&from)[PATH_MAX])
{
    return source && FolderHolding(target, to) && FolderHolding(source, from) && std::strcmp(to, from) != 0;
}
}  // namespace

void HostSafeFileOrder_Before(HostSafeFileOrder& order, const char* target, const char* source)
{
    char to[PATH_MAX], from[PATH_MAX];
    // A rename from the folder with changes into another syncs it here too:
    // the rename's own syncs (After) come after the changes before it.
    if (order.unsynced[0] && !(FolderHolding(target, to) && std::strcmp(to, order.unsynced) == 0))
        HostSafeFileOrder_Sync(order);
    if (AcrossFolders(target, source, to, from)) order.recorded = HostSafeFileMove_Record(source, target);
}

void HostSafeFileOrder_After(HostSafeFileOrder& order, const char* target, const char* source)
{
    char to[PATH_MAX], from[PATH_MAX];
    if (AcrossFolders(target, source, to, from)) {
        SyncOneFolder(to);
        SyncOneFolder(from);
        order.unsynced[0] = '\0';
        if (order.recorded) HostSafeFileMove_Done();
        order.recorded = false;
        return;
    }
    // A name too long for a path reaches no folder to sync.
    if (!FolderHolding(target, order.unsynced)) order.unsynced[0] = '\0';
}

void HostSafeFileOrder_Sync(HostSafeFileOrder& order)
{
    if (order.unsynced[0]) SyncOneFolder(order.unsynced);
    order.unsynced[0] = '\0';
    if (order.recorded) HostSafeFileMove_Done();
    order.recorded = false;
}

void HostSafeFileOrder_SyncNow(const char* target)
{
    HostSafeFileOrder order;
    HostSafeFileOrder_After(order, target, nullptr);
    HostSafeFileOrder_Sync(order);
}
