#include "support/XServer.h"

#include "support/ProcessRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testgames {

std::string StartXServer(const std::string& screen)
{
    // The number is written once the server takes connections; a line whole
    // is the sign that it is all there.
    return "rm -f xdisplay.txt; Xvfb -displayfd 3 -screen 0 " + screen +
           " -nolisten tcp 3>xdisplay.txt >/dev/null 2>&1 & x=$!; " +
           Await("$x", "-w -m ^ xdisplay.txt") + "; "
           "n=$(grep -m1 -x '[0-9][0-9]*' xdisplay.txt 2>/dev/null); "
           "if [ -z \"$n\" ]; then kill $x 2>/dev/null; echo 'no X server'; exit 0; fi; ";
}

XServer::XServer(const std::string& screen)
{
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        // The copy dup2 makes is kept across exec; where the end is fd 3 already, it is kept by hand.
        if (ready[1] == 3) fcntl(3, F_SETFD, 0);
        else dup2(ready[1], 3);
        execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen.c_str(), "-nolisten", "tcp",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ready[1]);
    // Until the number comes or the server ends: a loaded machine only makes
    // the start longer.
    std::string number;
    while (m_pid > 0) {
        pollfd wait = {ready[0], POLLIN, 0};
        if (poll(&wait, 1, -1) <= 0) continue;
        char c;
        if (read(ready[0], &c, 1) != 1) break;  // the server ended
        if (c == '\n') {
            if (!number.empty()) m_name = ":" + number;
            break;
        }
        number += c;
    }
    close(ready[0]);
    if (m_name.empty() && m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
}

XServer::~XServer()
{
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
}

}  // namespace testgames
