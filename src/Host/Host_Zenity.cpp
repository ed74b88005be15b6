#include "Host/Host_Zenity.h"

#include "Host/Host_Dialog.h"
#include "Host/Host_Exit.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

std::string HostZenity_Find()
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    size_t start = 0;
    while (start <= folders.size()) {
        const size_t end = folders.find(':', start);
        std::string candidate = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!candidate.empty()) {
            candidate += "/zenity";
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return {};
}

pid_t HostZenity_Start(const std::string& program, const std::vector<std::string>& arguments, int* output)
{
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return 0;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t runner = getpid();
    // Forked, not spawned: the child sets its own death signal before it runs
    // zenity, so it dies with the runner however the runner ends, also
    // before the runner has its id.
    const pid_t child = fork();
    if (child == 0) {
        // Only what is safe in the child of a process with threads.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != runner) Host_ExitNow(1);
        // Its output end must stay open in zenity: as 1 already, it loses its close-on-exec.
        if (pipeEnds[1] == 1) fcntl(1, F_SETFD, 0);
        else dup2(pipeEnds[1], 1);
        // What zenity says on its own (toolkit warnings, its arguments) is not
        // the game's: the runner writes a dialog's text itself when it must.
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) dup2(quiet, 2);
        execve(program.c_str(), argv.data(), environ);
        Host_ExitNow(127);
    }
    close(pipeEnds[1]);
    if (child < 0) {
        close(pipeEnds[0]);
        return 0;
    }
    *output = pipeEnds[0];
    return child;
}

std::vector<std::string> HostZenity_TextArguments(const char* title, const char* prompt, const char* defaultText)
{
    return {"--entry", std::string("--title=") + (title ? title : ""),
            "--text=" + HostDialog_WithoutCarriageReturns(prompt),
            std::string("--entry-text=") + (defaultText ? defaultText : "")};
}

std::vector<std::string> HostZenity_LoginArguments(const char* title)
{
    return {"--password", "--username", std::string("--title=") + (title ? title : "")};
}

void HostZenity_SplitLogin(const std::string& output, std::string* user, std::string* password)
{
    const size_t bar = output.find('|');
    *user = output.substr(0, bar);
    *password = bar != std::string::npos ? output.substr(bar + 1) : std::string();
}
