#include "Host/Host_Dialog.h"

#include "Host/Host_Clipboard.h"
#include "Host/Host_ClipboardX.h"
#include "Host/Host_DialogStop.h"
#include "Host/Host_MessageBox.h"
#include "Host/Host_SafeFile.h"
#include "Host/Host_WindowSdl.h"
#include "Host/Host_Zenity.h"

#include <SDL.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>


namespace {
HostDialog* s_override = nullptr;
constinit const bool* s_noDialogs = nullptr;

bool EnvSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

}  // namespace

int HeadlessDialog::Show(const HostDialogRequest& request)
{
    Record(request.title, request.text);
    if (m_answers.empty()) return request.defaultId;
    const int id = m_answers.front();
    m_answers.pop_front();
    return id;
}

namespace {
// The request on SDL's box, where no X display can be reached: a process of
// its own, which a request to end ends. False when it could not be shown.
bool ShowSdlBox(const HostDialogRequest& request, const std::string& text, int* chosen)
{
    std::vector<SDL_MessageBoxButtonData> buttons;
    for (int i = 0; i < request.buttonCount; ++i) {
        const int id = request.buttons[i].id;
        uint32_t flags = 0;
        if (id == request.defaultId) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (id == request.escapeId) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        buttons.push_back(SDL_MessageBoxButtonData{flags, id, request.buttons[i].text});
    }
    SDL_MessageBoxData data{};
    data.flags = request.icon == HOSTDIALOG_ERROR     ? SDL_MESSAGEBOX_ERROR
                 : request.icon == HOSTDIALOG_WARNING ? SDL_MESSAGEBOX_WARNING
                                                      : SDL_MESSAGEBOX_INFORMATION;
    data.flags |= SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    data.title = request.title ? request.title : "";
    data.message = text.c_str();
    data.numbuttons = static_cast<int>(buttons.size());
    data.buttons = buttons.data();
    HostDialogStopScope scope;
    return SDL_ShowMessageBox(&data, chosen) == 0;
}

// The request on a box of the runner's own, waited for here without a
// process of its own. The box's events, a request to end and the game
// window's events (where its close comes) wake the wait; a box that the
// end takes down answers -1. False when no X display can be reached.
bool ShowOwnBox(const HostDialogRequest& request, int* chosen)
{
    const int box = HostMessageBox_Open(request);
    if (!box) return false;
    HostDialogStopScope scope;
    pollfd waits[] = {{HostMessageBox_Descriptor(), POLLIN, 0},
                      {HostDialogStopScope::EndDescriptor(), POLLIN, 0},
                      {HostWindow_LatestX11Connection(), POLLIN, 0}};
    while (!HostMessageBox_Poll(box, chosen)) {
        if (HostDialogStopScope::EndAsked()) {
            HostMessageBox_Close(box);
            *chosen = -1;
            break;
        }
        poll(waits, sizeof waits / sizeof waits[0], -1);
    }
    return true;
}
}  // namespace

int SdlDialog::Show(const HostDialogRequest& request)
{
    if (HostDialogStopScope::Stopped()) return request.defaultId;  // the runner is ending
    int chosen = -1;
    const std::string text = HostDialog_WithoutCarriageReturns(request.text);
    // Each scope closes before the text is written: an end by signal stops there.
    const bool shown = ShowOwnBox(request, &chosen) || ShowSdlBox(request, text, &chosen);
    // The display went away, or the box was closed because the runner is
    // asked to end (no button then): answer as a headless run would.
    if (!shown || (chosen < 0 && HostDialogStopScope::Stopped())) {
        std::fprintf(stderr, "%s:\n%s\n", request.title ? request.title : "", text.c_str());
        return request.defaultId;
    }
    return chosen;
}

void SdlDialog::SetClipboardText(const char* text)
{
    // Without an X display the clipboard belongs to SDL's video subsystem,
    // which may not be up yet when an error comes before the game window.
    if (!HostClipboardX_Connect() && !SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) < 0) return;
    Host_Clipboard_SetText(text);
}

bool Host_HasDisplay()
{
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0))
        return false;
    return EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY");
}

void Host_Dialog_SetSuppressFlag(const bool* noDialogs)
{
    s_noDialogs = noDialogs;
}

HeadlessDialog& Host_HeadlessDialog()
{
    static HeadlessDialog dialog;
    return dialog;
}

HostDialog& Host_Dialog_Get()
{
    if (s_override) return *s_override;
    if (!(s_noDialogs && *s_noDialogs) && Host_HasDisplay()) {
        static SdlDialog desktop;
        return desktop;
    }
    return Host_HeadlessDialog();
}

void Host_Dialog_Set(HostDialog* dialog)
{
    s_override = dialog;
}

HostDialogAnswer HostDialog::AskText(const char*, const char*, const char* defaultText)
{
    return HostDialogAnswer{true, defaultText ? defaultText : "", ""};
}

HostDialogAnswer HostDialog::AskLogin(const char*, const char* user, const char* password)
{
    return HostDialogAnswer{true, user ? user : "", password ? password : ""};
}

HostDialogAnswer HostDialog::AskFile(const HostFileRequest&) { return HostDialogAnswer{false, "", ""}; }

std::string HostDialog_WithoutCarriageReturns(const char* text)
{
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p != '\r') out += *p;
        else if (p[1] != '\n') out += '\n';
    }
    return out;
}

void HeadlessDialog::Record(const char* title, const char* text)
{
    m_lastText = text ? text : "";
    ++m_showCount;
    std::fprintf(stderr, "%s:\n%s\n", title ? title : "", HostDialog_WithoutCarriageReturns(text).c_str());
    std::fflush(stderr);
}

HostDialogAnswer HeadlessDialog::Cancelled(const char* title, const char* text)
{
    Record(title, text);
    return HostDialogAnswer{false, "", ""};
}

bool HeadlessDialog::TakeText(HostDialogAnswer* out)
{
    if (m_texts.empty()) return false;
    *out = m_texts.front();
    m_texts.pop_front();
    return true;
}

HostDialogAnswer HeadlessDialog::AskText(const char* title, const char* prompt, const char* defaultText)
{
    Record(title, prompt);
    HostDialogAnswer answer;
    return TakeText(&answer) ? answer : HostDialog::AskText(title, prompt, defaultText);
}

HostDialogAnswer HeadlessDialog::AskLogin(const char* title, const char* user, const char* password)
{
    Record(title, user);
    HostDialogAnswer answer;
    return TakeText(&answer) ? answer : HostDialog::AskLogin(title, user, password);
}

HostDialogAnswer HeadlessDialog::AskFile(const HostFileRequest& request)
{
    Record(request.title ? request.title : (request.save ? "Save" : "Open"), request.fileName);
    HostDialogAnswer answer;
    return TakeText(&answer) ? answer : HostDialog::AskFile(request);
}

namespace {
// Runs zenity with the arguments, no shell; its standard output without the
// final line break. False when it could not run or was cancelled.
bool RunZenity(const std::vector<std::string>& arguments, std::string* output)
{
    const std::string program = HostZenity_Find();
    if (program.empty() || HostDialogStopScope::Stopped()) return false;
    HostDialogStopScope scope;
    int from = -1;
    const pid_t child = HostZenity_Start(program, arguments, &from);
    if (child <= 0) return false;
    scope.SetChild(child);
    char chunk[4096];
    ssize_t n;
    while ((n = read(from, chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) output->append(chunk, static_cast<size_t>(n));
    close(from);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    if (!output->empty() && output->back() == '\n') output->pop_back();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Without zenity, or once the runner is asked to end (no dialog is shown
// then), the answers are a headless run's: the default comes back. A dialog
// open when the request came is closed and answers as if cancelled.
bool AnswerAsHeadless() { return HostZenity_Find().empty() || HostDialogStopScope::Stopped(); }

// "Text|*.txt;*.md|All|*.*" as zenity's "--file-filter=Text | *.txt *.md" arguments.
void AddFilters(const char* filter, std::vector<std::string>* arguments)
{
    if (!filter || !*filter) return;
    std::vector<std::string> parts;
    std::string part;
    for (const char* p = filter;; ++p) {
        if (*p == '|' || *p == 0) {
            parts.push_back(part);
            part.clear();
            if (*p == 0) break;
        } else {
            part += *p == ';' ? ' ' : *p;
        }
    }
    for (size_t i = 0; i + 1 < parts.size(); i += 2)
        arguments->push_back("--file-filter=" + parts[i] + " | " + parts[i + 1]);
}
}  // namespace

HostDialogAnswer SdlDialog::AskText(const char* title, const char* prompt, const char* defaultText)
{
    if (AnswerAsHeadless()) return Host_HeadlessDialog().AskText(title, prompt, defaultText);
    HostDialogAnswer answer{false, "", ""};
    answer.ok = RunZenity(HostZenity_TextArguments(title, prompt, defaultText), &answer.text);
    if (!answer.ok && HostDialogStopScope::Stopped()) return Host_HeadlessDialog().Cancelled(title, prompt);
    if (!answer.ok) answer.text.clear();
    return answer;
}

HostDialogAnswer SdlDialog::AskLogin(const char* title, const char* user, const char* password)
{
    if (AnswerAsHeadless()) return Host_HeadlessDialog().AskLogin(title, user, password);
    std::string output;
    HostDialogAnswer answer{false, "", ""};
    if (!RunZenity(HostZenity_LoginArguments(title), &output))
        return HostDialogStopScope::Stopped() ? Host_HeadlessDialog().Cancelled(title, user) : answer;
    answer.ok = true;
    HostZenity_SplitLogin(output, &answer.text, &answer.password);
    return answer;
}

HostDialogAnswer SdlDialog::AskFile(const HostFileRequest& request)
{
    if (AnswerAsHeadless()) return Host_HeadlessDialog().AskFile(request);
    // The folder zenity lists holds the game's last saves.
    Host_SafeFile_Flush();
    std::vector<std::string> arguments{"--file-selection"};
    if (request.save) {
        arguments.push_back("--save");
        arguments.push_back("--confirm-overwrite");
    }
    if (request.title && *request.title) arguments.push_back(std::string("--title=") + request.title);
    std::string start = request.directory && *request.directory ? request.directory : "";
    if (!start.empty() && start.back() != '/') start += '/';
    if (request.fileName) start += request.fileName;
    if (!start.empty()) arguments.push_back("--filename=" + start);
    AddFilters(request.filter, &arguments);
    HostDialogAnswer answer{false, "", ""};
    answer.ok = RunZenity(arguments, &answer.text);
    if (!answer.ok && HostDialogStopScope::Stopped())
        return Host_HeadlessDialog().Cancelled(request.title ? request.title : (request.save ? "Save" : "Open"),
                                               request.fileName);
    if (!answer.ok) answer.text.clear();
    return answer;
}
