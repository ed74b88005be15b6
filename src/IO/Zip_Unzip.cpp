#include "IO/Zip_Unzip.h"

#include <cstring>
#include <string>

#include "Base/Console.h"
#include "Base/MemoryManager.h"
#include "Host/Host_Zip.h"
#include "IO/LoadSave.h"

namespace {
constexpr int kPathSize = LOADSAVE_PATH_SIZE;
constexpr size_t kMaxEntryName = 1023;

// The entry's bytes in a new memory-manager block, null when it cannot be read.
uint8_t* ReadEntry(HostZip* archive, int64_t index, uint64_t size)
{
    auto* data = static_cast<uint8_t*>(QS_ALLOC(size_t(size), false));
    const int64_t done = HostZip_Read(archive, index, data, size);
    if (done < 0) {
        QS_FREE(data);
        return nullptr;
    }
    if (uint64_t(done) < size) {
        LogConsole->Output("read underflow detected\n");
        std::memset(data + done, 0, size_t(size - uint64_t(done)));
    }
    return data;
}
}  // namespace

int32_t Zip_Unzip(const char* archive, const char* destination)
{
    char archivePath[kPathSize];
    if (!LoadSave_ResolvePath(archive, archivePath, sizeof archivePath))
        LoadSave_MakeSavePath(archivePath, sizeof archivePath, archive);
    char folder[kPathSize];
    LoadSave_MakeSavePath(folder, sizeof folder, destination);

    HostZip* zip = HostZip_Open(archivePath);
    if (!zip) {
        LogConsole->Output("Unable to open %s for decompression\n", archivePath);
        return 0;
    }
    const int64_t count = HostZip_EntryCount(zip);
    bool failed = false;
    for (int64_t i = 0; i < count; ++i) {
        const char* name = nullptr;
        uint64_t size = 0;
        if (!HostZip_Entry(zip, i, &name, &size)) continue;
        if (size == 0) continue;  // a folder or an empty file
        // Sizes are 32-bit wherever files are held in memory.
        bool written = false;
        if (folder[0] && std::strlen(name) <= kMaxEntryName && size < 0x7FFFFFFFull) {
            if (uint8_t* data = ReadEntry(zip, i, size)) {
                // The save-area writer re-roots the path, so "../x" cannot climb out.
                written = LoadSave_WriteSaveFile((std::string(folder) + "/" + name).c_str(), data, size_t(size));
                QS_FREE(data);
            }
        }
        if (!written) {
            LogConsole->Output("UNZIP: Failed to write compressed file entry :o\n");
            failed = true;
        }
    }
    HostZip_Close(zip);
    // An unpacking that lost entries is not answered as a whole one.
    return failed ? 0 : int32_t(count);
}
