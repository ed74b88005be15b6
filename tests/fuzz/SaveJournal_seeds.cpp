// Writes the seed corpus of the journal's reader: logs of every kind of
// change, some naming what no runner writes, for the save area and the
// temporary-files folder the fuzzer replays them in.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "FuzzEntry.h"
#include "Host/Host_SafeFileJournal.h"

namespace {
// The strings are literals in WriteSeeds and are not null: a change with no source or stage holds
// "", which gives a length of 0.
struct Seed {
    uint8_t kind;
    const char *target, *source, *stage;
};

HostSafeFileRecord Record(const Seed& seed)
{
    // The record borrows the seed's pointers and copies no text, so the strings must outlive its
    // use; literals do.
    HostSafeFileRecord record;
    record.kind = seed.kind;
    record.target = seed.target;
    record.targetLength = std::strlen(seed.target);
    record.source = seed.source;
    record.sourceLength = std::strlen(seed.source);
    record.stage = seed.stage;
    record.stageLength = std::strlen(seed.stage);
    record.file = {1, 2, 3, 4};
    return record;
}

int WriteSeeds(const std::string& folder)
{
    // The fuzzer keeps outside.txt beside the save area and a link named up in it that leads to
    // "..", so ../outside.txt and up/outside.txt both name that one file. The last log renames k
    // onto itself.
    const std::vector<std::vector<Seed>> logs = {
        {{kHostSafeFileSave, "x.txt", "", ".x.txt.1-0.qssave"}, {kHostSafeFileDelete, "x.txt", "", ""}},
        {{kHostSafeFileRename, "b/f", "a/f", ".f.1-1.qssave"}},
        {{kHostSafeFileMakeFolder, "d", "", ".d.1-2.qssave"}, {kHostSafeFileSave, "d/x", "", ".x.1-3.qssave"},
         {kHostSafeFileDestroyFolder, "d", "", ".d.1-4.qssave"}},
        {{kHostSafeFileDelete, "../outside.txt", "", ""}, {kHostSafeFileDelete, "up/outside.txt", "", ""}},
        {{kHostSafeFileRename, "k", "k", ".k.1-5.qssave"}},
    };
    static HostSafeFileLogWriter writer;
    int failed = 0, n = 0;
    for (const std::vector<Seed>& log : logs) {
        const int fd = open((folder + "/seed" + std::to_string(n++)).c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) return 1;
        // Both paths must equal the fuzzer's kArea and kTemporary, which are relative to the
        // folder it changes into.
        HostSafeFileLog_Begin(writer, fd, "journal/save", "journal/tmp");
        for (const Seed& seed : log) HostSafeFileLog_Add(writer, Record(seed));
        // A failed log is remembered while the later ones are still written.
        failed |= HostSafeFileLog_End(writer, 1);
        close(fd);
    }
    return failed;
}
}  // namespace

QS_SEED_WRITER(SaveJournal, WriteSeeds);
