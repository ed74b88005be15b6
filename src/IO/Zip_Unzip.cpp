#include "IO/Zip_Unzip.h"

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Base/Console.h"
#include "Host/Host_Paths.h"
#include "Host/Host_SafeFile.h"
#include "Host/Host_Zip.h"
#include "IO/LoadSave.h"
#include "IO/LoadSaveFOpen.h"

namespace {
constexpr int kPathSize = LOADSAVE_PATH_SIZE;
constexpr size_t kMaxEntryName = 1023;
// Entries pass through one buffer of this size, however large they are.
constexpr size_t kPiece = 64 * 1024;
// An archive is unpacked only when its stated total leaves a tenth of what is
// free before, up to this much, still free: the game and the rest of the
// system must still be able to write, and a small archive still fits on a
// small disk.
constexpr uint64_t kMostLeftFree = 64ull << 20;

enum class Copy { Whole, Damaged, Unwritten };

// What the entries say they hold, unpacked (at most the largest count).
uint64_t StatedTotal(HostZip* zip, int64_t count)
{
    uint64_t total = 0;
    for (int64_t i = 0; i < count; ++i) {
        const char* name = nullptr;
        uint64_t size = 0;
        if (HostZip_Entry(zip, i, &name, &size)) total = size > UINT64_MAX - total ? UINT64_MAX : total + size;
    }
    return total;
}

uint64_t Margin(uint64_t free)
{
    return std::min(kMostLeftFree, free / 10);
}

// Copies the entry into out piece by piece. It is read one byte past its
// stated size, so that data running past it shows, and on to the end of its
// data, where the archive's check of it is made.
Copy CopyEntry(HostZipEntry* entry, const char* name, uint64_t size, LoadSaveFile* out, std::vector<uint8_t>& piece)
{
    uint64_t done = 0;
    const char* damage = nullptr;
    while (!damage) {
        const uint64_t left = size - done;
        const int64_t n = HostZip_ReadEntry(entry, piece.data(), left >= piece.size() ? piece.size() : left + 1);
        if (n == 0 && done == size) return Copy::Whole;
        if (n == 0) {
            LogConsole->Output("read underflow detected\n");
            damage = "its data ends before its stated size";
        } else if (n < 0) {
            damage = "its data is broken or fails its check sum";
        } else if (uint64_t(n) > left) {
            damage = "its data runs past its stated size";
        } else {
            done += uint64_t(n);
            if (LoadSaveFile_Write(piece.data(), 1, size_t(n), out) != size_t(n)) return Copy::Unwritten;
        }
    }
    LogConsole->Output("UNZIP: entry '%s' is damaged (%s): not written\n", name, damage);
    return Copy::Damaged;
}

// Makes folder with its missing parents, adding those it made to made in
// the order made.
bool MakeFolders(const std::string& folder, std::vector<std::string>& made)
{
    std::vector<std::string> missing;
    for (std::string at = folder; at.size() > 1 && !DirectoryExists(at.c_str()); at.resize(at.rfind('/')))
        missing.push_back(at);
    const bool exists = CreateDirectoryRecursive(folder.c_str());
    for (auto at = missing.rbegin(); at != missing.rend(); ++at)
        if (DirectoryExists(at->c_str())) made.push_back(*at);
    return exists;
}

// An entry climbing up out of the destination's area (the save area, or the
// temporary-files folder the game may also write in) lands nowhere: an
// archive never writes where the game did not point it.
bool StaysInArea(const char* path, const char* name, const char* folder)
{
    if (LoadSave_InFoldersArea(path, folder)) return true;
    LogConsole->Output("UNZIP: entry '%s' climbs out of the folder the game may write in: not written\n", name);
    return false;
}

// Unpacks one entry into the save-area folder, straight into the temporary
// that becomes its file once the whole entry has been read and checked.
bool UnpackEntry(HostZip* zip, int64_t index, const char* name, uint64_t size, const char* folder,
                 std::vector<uint8_t>& piece, std::vector<std::string>& made)
{
    if (!folder[0] || std::strlen(name) > kMaxEntryName) return false;
    // The path is re-rooted into the save area, so "../x" cannot climb out.
    char path[kPathSize];
    LoadSave_MakeSavePath(path, sizeof path, (std::string(folder) + "/" + name).c_str());
    if (!path[0] || !StaysInArea(path, name, folder)) return false;
    std::string reason;
    HostZipEntry* entry = HostZip_OpenEntry(zip, index, reason);
    if (!entry) {
        LogConsole->Output("UNZIP: entry '%s' cannot be unpacked (%s): not written\n", name, reason.c_str());
        return false;
    }
    bool written = false;
    // A folder that cannot be made fails the stream, whose line says why.
    const std::string file = path;
    MakeFolders(file.substr(0, file.rfind('/')), made);
    if (LoadSaveFile* out = LoadSave_OpenFile(path)) {
        // A write that failed keeps its reason for the close, which logs it.
        if (CopyEntry(entry, name, size, out, piece) == Copy::Damaged) LoadSaveFile_Discard(out);
        else written = LoadSaveFile_Close(out);
    }
    HostZip_CloseEntry(entry);
    return written;
}

// A folder entry ("name/") is made in the save-area folder, with its parents.
bool MakeFolderEntry(const char* name, const char* folder, std::vector<std::string>& made)
{
    if (!folder[0] || std::strlen(name) > kMaxEntryName) return false;
    char path[kPathSize];
    LoadSave_MakeSavePath(path, sizeof path, (std::string(folder) + "/" + name).c_str());
    return path[0] && StaysInArea(path, name, folder) && MakeFolders(path, made);
}
}  // namespace

int32_t Zip_Unzip(const char* archive, const char* destination)
{
    char archivePath[kPathSize];
    if (!LoadSave_ResolvePath(archive, archivePath, sizeof archivePath))
        LoadSave_MakeSavePath(archivePath, sizeof archivePath, archive);
    // No destination, or ".", names the save area itself.
    char folder[kPathSize];
    if (!destination || !destination[0] || std::strcmp(destination, ".") == 0 || std::strcmp(destination, "./") == 0) {
        const std::string area = SavePrePend();
        const size_t end = area.find_last_not_of('/');
        std::snprintf(folder, sizeof folder, "%s", area.substr(0, end == std::string::npos ? area.size() : end + 1).c_str());
    } else {
        LoadSave_MakeSavePath(folder, sizeof folder, destination);
    }

    HostZip* zip = HostZip_Open(archivePath);
    if (!zip) {
        LogConsole->Output("Unable to open %s for decompression\n", archivePath);
        return 0;
    }
    const int64_t count = HostZip_EntryCount(zip);
    const uint64_t total = StatedTotal(zip, count);
    uint64_t free = 0;
    if (folder[0] && Host_FreeSpace(folder, &free) && total > free - Margin(free)) {
        LogConsole->Output("UNZIP: %s not unpacked: its entries hold %llu bytes, and the disk has %llu free, "
                           "of which at least %llu must stay free\n",
                           archivePath, static_cast<unsigned long long>(total), static_cast<unsigned long long>(free),
                           static_cast<unsigned long long>(Margin(free)));
        HostZip_Close(zip);
        return 0;
    }
    // Every entry counts: one that cannot be described, made or written
    // (refused, damaged, the disk full) makes the answer 0, whichever it was.
    // The end of the process refuses every entry from its start on, while
    // those made before it land: that answer says how many they are.
    std::vector<uint8_t> piece(kPiece);
    std::vector<std::string> madeFolders;
    bool failed = false, cut = false;
    int32_t made = 0;
    for (int64_t i = 0; i < count && !cut; ++i) {
        const char* name = nullptr;
        uint64_t size = 0;
        bool entryMade = HostZip_Entry(zip, i, &name, &size);
        if (entryMade) {
            const size_t length = std::strlen(name);
            entryMade = length > 0 && name[length - 1] == '/'
                            ? MakeFolderEntry(name, folder, madeFolders)
                            : UnpackEntry(zip, i, name, size, folder, piece, madeFolders);
        }
        if (entryMade) {
            ++made;
        } else if (!(cut = Host_SafeFile_Ending())) {
            LogConsole->Output("UNZIP: Failed to write compressed file entry :o\n");
            failed = true;
        }
    }
    HostZip_Close(zip);
    // An unpacking that lost entries is not answered as a whole one.
    const int32_t answer = cut ? made : failed ? 0 : int32_t(count);
    // One that made no entry leaves no folder made for them either, also
    // when the end cut it short.
    if (made == 0)
        for (auto at = madeFolders.rbegin(); at != madeFolders.rend(); ++at) Host_RemoveMadeFolder(at->c_str());
    return answer;
}
