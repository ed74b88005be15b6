/*
 * Keeps a disk busy by running dd as a child process that writes a fill file, from the constructor
 * until the destructor kills it and removes the file.
 */
#include "support/BusyDisk.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

BusyDisk::BusyDisk(const std::string& folder, bool busy)
{
    struct statvfs disk {};
    if (!busy || statvfs(folder.c_str(), &disk) != 0) return;
    // With 2 GB free this gives 512 megabytes; from 4 GB on, the cap of 1024 holds.
    const unsigned long long megabytes =
        std::min<unsigned long long>(1024, disk.f_bavail * disk.f_frsize / 4 / (1 << 20));
    m_file = folder + "/busy.fill";
    const std::string count = "count=" + std::to_string(megabytes);
    const std::string to = "of=" + m_file;
    m_dd = fork();
    if (m_dd == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        execl("/bin/dd", "dd", "if=/dev/zero", to.c_str(), "bs=1M", count.c_str(), "oflag=dsync",
              static_cast<char*>(nullptr));
        // Reached only if dd could not be started; _exit leaves the parent's buffered output and
        // exit handlers alone.
        _exit(127);
    }
    // Under way before the game starts.
    std::error_code ignored;
    for (int i = 0; i < 200 && std::filesystem::file_size(m_file, ignored) < (64u << 20); ++i) usleep(10000);
}

BusyDisk::~BusyDisk()
{
    // After a failed fork m_dd is -1, and kill(-1) would signal every process it may.
    if (m_dd > 0) {
        kill(m_dd, SIGKILL);
        waitpid(m_dd, nullptr, 0);
    }
    std::error_code ignored;
    if (!m_file.empty()) std::filesystem::remove(m_file, ignored);
}
