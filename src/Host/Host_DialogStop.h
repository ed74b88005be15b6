#pragma once
// A modal dialog runs in a child process (SDL forks one for a message box;
// text and file dialogs are zenity) while the runner waits for it. A request
// to end the runner (SIGTERM, SIGINT, SIGHUP) must not wait for a person: while a
// scope is open, the watchdog's thread ends the dialog's child as soon as
// both the request and the child's id are known, in whichever order they
// come, and when the scope closes a quit is posted, so the run ends as a
// closed window ends it (a game that failed to load still ends with its
// error). Dialogs asked for once such a request came are not shown: the
// process is ending. A child forked for the dialog also dies with the
// runner, however the runner ends. A signal that ends the process without
// the game's end (Host_Watchdog.h) ends the dialog's child too, and the
// scope's close then never returns: the dialog's caller does not go on.
#include <sys/types.h>

class HostDialogStopScope {
public:
    HostDialogStopScope();
    ~HostDialogStopScope();
    HostDialogStopScope(const HostDialogStopScope&) = delete;
    HostDialogStopScope& operator=(const HostDialogStopScope&) = delete;

    // A child started for the dialog other than by fork.
    void SetChild(pid_t child);
    // Whether the runner is asked to end: a request to end came, or a quit
    // that nobody has taken yet.
    static bool Stopped();
};
