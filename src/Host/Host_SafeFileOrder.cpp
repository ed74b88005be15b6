#include "Host/Host_SafeFileOrder.h"
#include "Host/Host_SafeFileLedger.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cstring>

namespace {
using Folder = HostSafeFileOrder::Folder;

// The folder path lies in, as the first bytes of path ("." for a bare name,
// "/" for a name in the root).
Folder FolderHolding(const char* path)
{
    size_t end = std::strlen(path);
    // A trailing slash names the folder itself, not a name in it.
    while (end > 1 && path[end - 1] == '/') --end;
    while (end > 0 && path[end - 1] != '/') --end;
    if (end == 0) return {".", 1, -1};
    while (end > 1 && path[end - 1] == '/') --end;
    return {path, end, -1};
}

bool Same(const Folder& a, const Folder& b)
{
    if (a.fd >= 0 || b.fd >= 0) return a.fd == b.fd;
    return a.length == b.length && std::memcmp(a.path, b.path, a.length) == 0;
}

void SyncOne(const Folder& folder)
{
    if (folder.fd >= 0) {
        fsync(folder.fd);
    } else {
        char path[PATH_MAX];
        if (folder.length >= sizeof path) return;
        std::memcpy(path, folder.path, folder.length);
        path[folder.length] = '\0';
        const int dir = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0) return;
        fsync(dir);
        close(dir);
    }
    HostSafeFileLedger_Answered();
}

bool Holds(const HostSafeFileOrder& order, const Folder& folder)
{
    for (size_t i = 0; i < order.count; ++i)
        if (Same(order.folders[i], folder)) return true;
    return false;
}

void Note(HostSafeFileOrder& order, const Folder& folder)
{
    if (Holds(order, folder)) return;
    // A batch of more folders syncs those it has so far: more syncs, never fewer.
    if (order.count == HostSafeFileOrder::kFolders) HostSafeFileOrder_Sync(order);
    order.folders[order.count++] = folder;
}
}  // namespace

void HostSafeFileOrder_Before(HostSafeFileOrder& order, const char* target, const char*)
{
    // A rename from the folder with changes into another syncs it here too:
    // the rename's own syncs (After) come after the changes before it.
    if (!order.journaled && order.count > 0 && !Holds(order, FolderHolding(target))) HostSafeFileOrder_Sync(order);
}

void HostSafeFileOrder_After(HostSafeFileOrder& order, const char* target, const char* source)
{
    const Folder to = FolderHolding(target);
    if (source && !order.journaled && !Same(to, FolderHolding(source))) {
        SyncOne(to);
        SyncOne(FolderHolding(source));
        order.count = 0;
        return;
    }
    Note(order, to);
    if (source) Note(order, FolderHolding(source));
}

void HostSafeFileOrder_Folder(HostSafeFileOrder& order, int fd)
{
    if (fd >= 0) Note(order, {nullptr, 0, fd});
}

void HostSafeFileOrder_Sync(HostSafeFileOrder& order)
{
    for (size_t i = 0; i < order.count; ++i) SyncOne(order.folders[i]);
    order.count = 0;
}

void HostSafeFileOrder_SyncNow(const char* target)
{
    HostSafeFileOrder order;
    HostSafeFileOrder_After(order, target, nullptr);
    HostSafeFileOrder_Sync(order);
}
