#pragma once
// A modal dialog holds the runner while it waits for a person: a message box
// of the runner's own (Host_MessageBox.h) waits in the runner's process, SDL's
// box (where no X display can be reached) and the text and file dialogs
// (zenity) in a child process. A request to end the runner (SIGTERM, SIGINT,
// SIGHUP) must not wait for a person: while a scope is open, the watchdog's
// thread ends the dialog's child as soon as both the request and the child's
// id are known, in whichever order they come, and a box of the runner's own
// takes itself down once EndDescriptor wakes it (or the game's window is
// closed) and EndAsked says so. When the scope closes a quit is posted, so
// the run ends as a closed window ends it (a game that failed to load still
// ends with its error). Dialogs asked for once such a request came are not
// shown: the process is ending. A child forked for the dialog also dies with
// the runner, however the runner ends. A signal that ends the process
// without the game's end (Host_Watchdog.h) ends the dialog too, and the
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
    // that nobody has taken yet. Does not return while an end by signal is
    // under way.
    static bool Stopped();
    // The same question for a dialog that is open, which goes at once when
    // the answer is yes: it returns during an end by signal too (the scope's
    // close then waits). Reads the game window's events, where a close comes.
    static bool EndAsked();
    // Turns readable once a request to end or a signal came (-1 without a
    // watchdog): a dialog in the runner's process waits on it.
    static int EndDescriptor();
};
