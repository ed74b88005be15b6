// Asynchronous dialogs: a table of handles, each an answer given already, a
// box of the runner's own, or a zenity process whose output is read as it
// comes, without waiting.
#include "Host/Host_Dialog.h"
#include "Host/Host_DialogStop.h"
#include "Host/Host_MessageBox.h"
#include "Host/Host_Zenity.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <map>
#include <string>

namespace {
enum AsyncKind { ASYNC_ANSWERED, ASYNC_BOX, ASYNC_TEXT, ASYNC_LOGIN };

struct AsyncDialog {
    AsyncKind kind = ASYNC_ANSWERED;
    HostAsyncAnswer answer;  // given already
    int box = 0;
    pid_t child = 0;  // zenity, with the read end of its output
    int output = -1;
    std::string written;
};

std::map<int, AsyncDialog> s_dialogs;
int s_lastHandle = 0;

int Add(AsyncDialog dialog)
{
    s_dialogs.emplace(++s_lastHandle, std::move(dialog));
    return s_lastHandle;
}

// Reads what zenity wrote so far; true once it has ended, with its answer.
bool ZenityAnswered(AsyncDialog& dialog, HostAsyncAnswer* answer)
{
    char chunk[4096];
    for (;;) {
        const ssize_t n = read(dialog.output, chunk, sizeof chunk);
        if (n > 0) {
            dialog.written.append(chunk, static_cast<size_t>(n));
            continue;
        }
        if (n == 0) break;
        if (errno != EINTR) return false;  // nothing more yet
    }
    int status = 0;
    pid_t ended;
    while ((ended = waitpid(dialog.child, &status, WNOHANG)) < 0 && errno == EINTR) {}
    if (ended == 0) return false;  // its output is closed; its end comes next
    std::string& text = dialog.written;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    answer->text = HostDialogAnswer{ended > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0, "", ""};
    if (answer->text.ok && dialog.kind == ASYNC_LOGIN) HostZenity_SplitLogin(text, &answer->text.text, &answer->text.password);
    else if (answer->text.ok) answer->text.text = text;
    return true;
}

// Starts zenity for a text or login dialog; a dialog that cannot start is cancelled.
int OpenZenity(AsyncKind kind, const std::vector<std::string>& arguments)
{
    AsyncDialog dialog;
    dialog.kind = kind;
    dialog.child = HostZenity_Start(HostZenity_Find(), arguments, &dialog.output);
    if (dialog.child <= 0) return HostAsync_Answered(HostAsyncAnswer{-1, HostDialogAnswer{false, "", ""}});
    fcntl(dialog.output, F_SETFL, fcntl(dialog.output, F_GETFL) | O_NONBLOCK);
    return Add(std::move(dialog));
}

// Nobody can be asked through zenity: it is not installed, or the runner is asked to end.
bool WithoutZenity() { return HostZenity_Find().empty() || HostDialogStopScope::Stopped(); }
}  // namespace

int HostAsync_Answered(const HostAsyncAnswer& answer)
{
    AsyncDialog dialog;
    dialog.answer = answer;
    return Add(std::move(dialog));
}

bool HostAsync_Poll(int handle, HostAsyncAnswer* answer)
{
    const auto it = s_dialogs.find(handle);
    if (it == s_dialogs.end()) return false;
    AsyncDialog& dialog = it->second;
    HostAsyncAnswer given;
    switch (dialog.kind) {
    case ASYNC_ANSWERED: given = dialog.answer; break;
    case ASYNC_BOX:
        if (!HostMessageBox_Poll(dialog.box, &given.button)) return false;
        break;
    case ASYNC_TEXT:
    case ASYNC_LOGIN:
        if (!ZenityAnswered(dialog, &given)) return false;
        close(dialog.output);
        break;
    }
    s_dialogs.erase(it);
    if (answer) *answer = given;
    return true;
}

void HostAsync_Close(int handle)
{
    const auto it = s_dialogs.find(handle);
    if (it == s_dialogs.end()) return;
    AsyncDialog& dialog = it->second;
    if (dialog.kind == ASYNC_BOX) HostMessageBox_Close(dialog.box);
    if (dialog.child > 0) {
        kill(dialog.child, SIGKILL);
        while (waitpid(dialog.child, nullptr, 0) < 0 && errno == EINTR) {}
        close(dialog.output);
    }
    s_dialogs.erase(it);
}

int HostDialog::OpenButtons(const HostDialogRequest& request)
{
    return HostAsync_Answered(HostAsyncAnswer{Show(request), {}});
}

int HostDialog::OpenText(const char* title, const char* prompt, const char* defaultText)
{
    return HostAsync_Answered(HostAsyncAnswer{-1, AskText(title, prompt, defaultText)});
}

int HostDialog::OpenLogin(const char* title, const char* user, const char* password)
{
    return HostAsync_Answered(HostAsyncAnswer{-1, AskLogin(title, user, password)});
}

int SdlDialog::OpenButtons(const HostDialogRequest& request)
{
    if (!HostDialogStopScope::Stopped()) {
        AsyncDialog dialog;
        dialog.kind = ASYNC_BOX;
        dialog.box = HostMessageBox_Open(request);
        if (dialog.box) return Add(std::move(dialog));
    }
    // No X display (a desktop without one): SDL's box, which the game waits for.
    return HostDialog::OpenButtons(request);
}

int SdlDialog::OpenText(const char* title, const char* prompt, const char* defaultText)
{
    if (WithoutZenity()) return Host_HeadlessDialog().OpenText(title, prompt, defaultText);
    return OpenZenity(ASYNC_TEXT, HostZenity_TextArguments(title, prompt, defaultText));
}

int SdlDialog::OpenLogin(const char* title, const char* user, const char* password)
{
    if (WithoutZenity()) return Host_HeadlessDialog().OpenLogin(title, user, password);
    return OpenZenity(ASYNC_LOGIN, HostZenity_LoginArguments(title));
}
