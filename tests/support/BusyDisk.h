#pragma once
// Another program writing to a disk while it lives: the disk and its journal
// are kept busy while a game saves there.
#include <string>
#include <sys/types.h>

class BusyDisk {
public:
    // Writes up to 1 GB (at most a quarter of the free space) to the file
    // system of folder, each megabyte synced before the next, with little of
    // the machine's memory held in unwritten data; nothing when busy is false.
    BusyDisk(const std::string& folder, bool busy);
    ~BusyDisk();
    BusyDisk(const BusyDisk&) = delete;
    BusyDisk& operator=(const BusyDisk&) = delete;

private:
    pid_t m_dd = -1;
    std::string m_file;
};
