/*
 * Asks the kernel itself in a forked child, which gives up root for good while the test process
 * keeps its user.
 */
#include "support/OtherUser.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

bool OtherUserMayEnter(const std::string& folder)
{
    const pid_t child = fork();
    if (child == 0) {
        // setuid comes last: after it the child may no longer change its groups.
        const bool enters = setgroups(0, nullptr) == 0 && setgid(kOtherUser) == 0 && setuid(kOtherUser) == 0 &&
                            access(folder.c_str(), X_OK) == 0;
        _exit(enters ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
