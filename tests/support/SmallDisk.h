#pragma once
// A small file system of its own (a 4 MiB tmpfs) mounted at a folder while
// it lives, for tests of a full or read-only disk; mounted is false where
// the test may not mount (not root).
#include <cstddef>
#include <string>

struct SmallDisk {
    explicit SmallDisk(const std::string& where);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Takes every byte left.
    void Fill() const;
    // Leaves exactly pages pages of 4 KiB free: the rest goes to a file of
    // another program's. False when it cannot.
    bool LeaveFree(size_t pages) const;
    bool MakeReadOnly() const;

    std::string path;
    bool mounted = false;
};

// Writes a file shut on exec, for tests that run rows in threads: a file of
// one row open for writing while another row starts a program is inherited
// by it and keeps the first row's small disk busy, so that its remount
// read-only fails.
void SmallDisk_Write(const std::string& path, const std::string& bytes);
