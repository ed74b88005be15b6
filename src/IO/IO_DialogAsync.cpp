// Asynchronous dialogs: requests queue up and are shown one at a time,
// oldest first, while the game goes on; the asynchronous step takes the
// open one's answer once the host has it, hands its result to the game and
// opens the next.
#include <deque>
#include <string>

#include "Host/Host_Dialog.h"
#include "IO/IO_Async.h"
#include "IO/IO_Dialog.h"

namespace {
enum DialogKind { DIALOG_INPUT = 0, DIALOG_QUESTION = 1, DIALOG_MESSAGE = 2, DIALOG_LOGIN = 3 };

struct DialogRequest {
    int id;
    DialogKind kind;
    std::string caption, text, defaultText;
    int handle = 0;  // the host's, once the dialog is open
    bool complete = false;
    int status = 0;
    std::string result, password;
};

std::deque<DialogRequest> g_Queue;  // oldest first

const HostDialogButton kYesNo[] = {{1, "Yes"}, {0, "No"}};
const HostDialogButton kOk[] = {{1, "OK"}};

// Opens the oldest request; the game goes on while it is open.
void OpenOldest()
{
    if (g_Queue.empty() || g_Queue.front().handle) return;
    DialogRequest& r = g_Queue.front();
    HostDialog& dialog = Host_Dialog_Get();
    switch (r.kind) {
    case DIALOG_INPUT: r.handle = dialog.OpenText(r.caption.c_str(), r.text.c_str(), r.defaultText.c_str()); break;
    case DIALOG_QUESTION:
        r.handle = dialog.OpenButtons(HostDialogRequest{r.caption.c_str(), r.text.c_str(), HOSTDIALOG_INFO, kYesNo, 2, 1, 0});
        break;
    // Escape closes the message as OK does: it has no other answer.
    case DIALOG_MESSAGE:
        r.handle = dialog.OpenButtons(HostDialogRequest{r.caption.c_str(), r.text.c_str(), HOSTDIALOG_INFO, kOk, 1, 1, 1});
        break;
    case DIALOG_LOGIN: r.handle = dialog.OpenLogin("Login", r.text.c_str(), r.defaultText.c_str()); break;
    }
}

// Takes the open request's answer once the host has one.
void TakeAnswer(DialogRequest& r)
{
    HostAsyncAnswer answer;
    if (r.complete || !r.handle || !HostAsync_Poll(r.handle, &answer)) return;
    r.handle = 0;
    r.complete = true;
    switch (r.kind) {
    case DIALOG_INPUT:
        r.status = answer.text.ok ? 1 : 0;
        r.result = answer.text.ok ? answer.text.text : std::string();
        break;
    case DIALOG_QUESTION:
        r.status = answer.button == 1;
        r.result = r.status ? "1" : "";
        break;
    case DIALOG_MESSAGE:
        r.status = 1;
        r.result = "OK";
        break;
    case DIALOG_LOGIN:
        if (answer.text.ok) {
            r.result = answer.text.text;
            r.password = answer.text.password;
        }
        // An empty user name counts as cancelled; the password is reported all the same.
        r.status = answer.text.ok && !answer.text.text.empty() ? static_cast<int>(answer.text.text.size()) + 1 : 0;
        break;
    }
}

int Queue(DialogKind kind, const char* caption, const char* text, const char* defaultText)
{
    IO_PrepareForDialog();
    DialogRequest request;
    request.id = IO_TakeAsyncId();
    request.kind = kind;
    request.caption = caption ? caption : "";
    request.text = text ? text : "";
    request.defaultText = defaultText ? defaultText : "";
    g_Queue.push_back(request);
    if (g_Queue.size() == 1) OpenOldest();
    return request.id;
}

std::vector<IO_AsyncPair> ResultPairs(const DialogRequest& r)
{
    switch (r.kind) {
    case DIALOG_INPUT:
        return {IO_AsyncNumber("id", r.id), IO_AsyncText("result", r.result.c_str()),
                IO_AsyncNumber("value", Dialog_TextValue(r.result.c_str())), IO_AsyncNumber("status", r.status)};
    case DIALOG_QUESTION:
        return {IO_AsyncNumber("id", r.id), IO_AsyncText("result", r.result.c_str()),
                IO_AsyncNumber("value", r.status), IO_AsyncNumber("status", r.status)};
    case DIALOG_MESSAGE: return {IO_AsyncNumber("id", r.id), IO_AsyncNumber("status", 1)};
    case DIALOG_LOGIN:
        return {IO_AsyncNumber("id", r.id), IO_AsyncText("username", r.result.c_str()),
                IO_AsyncText("password", r.password.c_str()), IO_AsyncNumber("status", r.status)};
    }
    return {};
}
}  // namespace

int InputQuery_InputAsync(const char* caption, const char* prompt, const char* defaultText)
{
    return Queue(DIALOG_INPUT, caption, prompt, defaultText);
}

int InputQuery_QuestionAsync(const char* caption, const char* text)
{
    return Queue(DIALOG_QUESTION, caption, text, nullptr);
}

int InputQuery_MessageAsync(const char* caption, const char* text)
{
    return Queue(DIALOG_MESSAGE, caption, text, nullptr);
}

int InputQuery_LoginAsync(const char* user, const char* password)
{
    return Queue(DIALOG_LOGIN, "Login", user, password);
}

void InputQuery_ProcessAsync()
{
    if (g_Queue.empty()) return;
    TakeAnswer(g_Queue.front());
    if (!g_Queue.front().complete) return;
    IO_PostAsync(IO_ASYNC_DIALOG, ResultPairs(g_Queue.front()));
    g_Queue.pop_front();
    OpenOldest();
}

void InputQuery_CloseAll()
{
    for (const DialogRequest& r : g_Queue)
        if (r.handle) HostAsync_Close(r.handle);
    g_Queue.clear();
}
