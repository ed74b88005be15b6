/*
 * Answers questions about the kernel, the locale and the network from uname, environment variables
 * and getifaddrs, and sets thread priorities by way of /proc/self/task. The functions share no
 * state and need no order of calls. Output pointers must not be null, except the priority
 * function's reason.
 */
#include "Host/Host_System.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/utsname.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

bool Host_OSVersion(int* major, int* minor)
{
    utsname name;
    if (uname(&name) != 0) return false;
    char* end = nullptr;
    const long first = std::strtol(name.release, &end, 10);
    if (end == name.release) return false;
    const long second = *end == '.' ? std::strtol(end + 1, nullptr, 10) : 0;
    *major = static_cast<int>(first);
    *minor = static_cast<int>(second);
    return true;
}

void Host_UserLocale(std::string* language, std::string* region)
{
    language->clear();
    region->clear();
    const char* locale = nullptr;
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            locale = value;
            break;
        }
    }
    if (!locale) return;
    const std::string text(locale);
    if (text == "C" || text == "POSIX" || text.rfind("C.", 0) == 0) return;
    // language[_REGION][.codeset][@modifier]
    size_t at = 0;
    while (at < text.size() && std::isalpha(static_cast<unsigned char>(text[at])))
        language->push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(text[at++]))));
    if (at >= text.size() || text[at] != '_') return;
    ++at;
    // Digits are accepted here, unlike in the language, so "es_419" gives "es" and "419"; a '.' or
    // '@' ends the region.
    while (at < text.size() && std::isalnum(static_cast<unsigned char>(text[at])))
        region->push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(text[at++]))));
}

bool Host_NetworkConnected()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool connected = false;
    for (const ifaddrs* entry = list; entry && !connected; entry = entry->ifa_next) {
        const unsigned flags = entry->ifa_flags;
        // ifa_addr is null for an entry without an address. The first entry that passes ends the
        // loop, so a later one cannot reset the result.
        connected = entry->ifa_addr && (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
    }
    freeifaddrs(list);
    return connected;
}

bool Host_SetProgramPriority(int level, std::string* reason)
{
    // Nice values for the levels -3 .. 3: idle, lowest, below normal, normal,
    // above normal, highest, time-critical.
    static const int kNice[] = {19, 10, 5, 0, -5, -10, -20};
    // Level -3 picks index 0 (19) and level 3 index 6 (-20); the range check keeps other levels
    // from reading outside the table.
    const int nice = level >= -3 && level <= 3 ? kNice[level + 3] : 0;
    // Each thread has a nice value of its own: every thread of the process gets it.
    DIR* tasks = opendir("/proc/self/task");
    int error = 0;
    if (!tasks) {
        if (setpriority(PRIO_PROCESS, 0, nice) != 0) error = errno;
    } else {
        while (const dirent* entry = readdir(tasks)) {
            const int tid = std::atoi(entry->d_name);
            // The names "." and ".." convert to 0 and are skipped. A refusal does not stop the
            // loop: the remaining threads are still tried, and the first error is the one
            // reported.
            if (tid > 0 && setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) != 0 && !error) error = errno;
        }
        closedir(tasks);
    }
    if (error == 0) return true;
    if (reason) *reason = std::strerror(error);
    return false;
}
