/*
 * Shows modal dialogs through the host's dialog interface and turns the answers into plain return
 * values. Each path to the host runs the prepare hook first, then waits for the answer. The
 * message boxes share ShowUnlogged and differ in caption and logging, while AskForGameFile builds
 * on the open dialog. Dialog_TextValue stands apart: it shows nothing and reads a number from
 * text.
 */
#include "IO/IO_Dialog.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Base/Console.h"
#include "Base/MemoryManager.h"
#include "GameData/GameHeader.h"
#include "Host/Host_Dialog.h"

namespace {
void Nothing() {}
// Starts as a function that does nothing, so IO_PrepareForDialog can call it without a null check.
void (*s_prepareForDialog)() = Nothing;
}  // namespace

void IO_SetPrepareForDialogHook(void (*prepare)()) { s_prepareForDialog = prepare ? prepare : Nothing; }
void IO_PrepareForDialog() { s_prepareForDialog(); }

namespace {
// The extension of the filter's first pattern: after the first '.' that
// follows the first '|', up to the next '|' (or ';' between patterns).
std::string DefaultExtension(const char* filter)
{
    if (!filter) return {};
    const char* bar = std::strchr(filter, '|');
    if (!bar) return {};
    const char* dot = std::strchr(bar + 1, '.');
    if (!dot) return {};
    std::string extension;
    // "Save|*.sav;*.bak" gives "sav".
    for (const char* p = dot + 1; *p && *p != '|' && *p != ';'; ++p) extension += *p;
    // "*.*" names no extension.
    return extension.find_first_of("*?") == std::string::npos ? extension : std::string();
}

// The dot must belong to the last path component and not be its first character after a slash:
// "/a.b/save" and "/a/.save" have no extension, "/a/save.dat" has one.
bool HasExtension(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
}
}  // namespace

namespace {
// The host's answer is ignored: there is one button, so the result is 1 however the dialog ends.
int ShowUnlogged(const char* caption, const char* text)
{
    IO_PrepareForDialog();
    static const HostDialogButton kOk[] = {{1, "OK"}};
    const HostDialogRequest request{caption, text ? text : "", HOSTDIALOG_INFO, kOk, 1, 1, 1};
    Host_Dialog_Get().Show(request);
    return 1;
}
}  // namespace

int ShowMessageBox(const char* text) { return ShowMessageBoxCaptioned(GameGeneral_DisplayName(), text); }

int ShowMessageBoxCaptioned(const char* caption, const char* text)
{
    LogConsole->Output("%s\n", text ? text : "");
    return ShowUnlogged(caption, text);
}

int ShowLoggedMessageBox(const char* text) { return ShowUnlogged(GameGeneral_DisplayName(), text); }

char* AskForGameFile()
{
    const std::string path = Dialog_GetOpenFilename("Game data|*.win|All files|*", "", "", "Choose a game");
    if (path.empty()) return nullptr;
    // The extra byte holds the terminator, which the copy below includes. The block passes to the
    // caller.
    char* copy = static_cast<char*>(QS_ALLOC(path.size() + 1, false));
    std::memcpy(copy, path.c_str(), path.size() + 1);
    return copy;
}

// A null default is shown as empty text. result may be null when the caller only needs to know
// whether OK was chosen.
bool InputQuery_GetString(const char* caption, const char* prompt, const char* defaultText, std::string* result)
{
    IO_PrepareForDialog();
    const HostDialogAnswer answer = Host_Dialog_Get().AskText(caption, prompt, defaultText ? defaultText : "");
    if (!answer.ok) return false;
    if (result) *result = answer.text;
    return true;
}

bool InputQuery_ShowQuestion(const char* caption, const char* text)
{
    IO_PrepareForDialog();
    // The numbers are what Show returns for each button; an answer other than 1 counts as No.
    static const HostDialogButton kYesNo[] = {{1, "Yes"}, {0, "No"}};
    const bool yes = Host_Dialog_Get().Show(HostDialogRequest{caption, text, HOSTDIALOG_INFO, kYesNo, 2, 1, 0}) == 1;
    LogConsole->Output(yes ? "Finished dialog - IDOK\n" : "Finished dialog - IDCANCEL\n");
    return yes;
}

// An empty result stands both for a cancelled dialog and for an answer without text.
std::string Dialog_GetOpenFilename(const char* filter, const char* fileName, const char* directory, const char* title)
{
    IO_PrepareForDialog();
    const HostDialogAnswer answer =
        Host_Dialog_Get().AskFile(HostFileRequest{false, title, filter, fileName, directory});
    return answer.ok ? answer.text : std::string();
}

std::string Dialog_GetSaveFilename(const char* filter, const char* fileName, const char* directory, const char* title)
{
    IO_PrepareForDialog();
    const HostDialogAnswer answer =
        Host_Dialog_Get().AskFile(HostFileRequest{true, title, filter, fileName, directory});
    if (!answer.ok || answer.text.empty()) return {};
    std::string path = answer.text;
    const std::string extension = DefaultExtension(filter);
    // With the filter "Save|*.sav", "/home/save" becomes "/home/save.sav", while "/home/save.txt"
    // keeps the extension it was given.
    if (!extension.empty() && !HasExtension(path)) path += "." + extension;
    return path;
}

// Gathers the characters of the number itself and gives only those to strtod, which alone would
// also accept hexadecimal, infinity and NaN. So "0x10" and "inf" give 0, and " -1.5e2x" gives
// -150.
double Dialog_TextValue(const char* text)
{
    if (!text) return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    std::string number;
    if (*p == '+' || *p == '-') number += *p++;
    bool digits = false;
    while (std::isdigit(static_cast<unsigned char>(*p))) number += *p++, digits = true;
    if (*p == '.') {
        number += *p++;
        while (std::isdigit(static_cast<unsigned char>(*p))) number += *p++, digits = true;
    }
    // A sign or a point without digits is no number; digits on either side of the point are
    // enough, as in "5." or ".5".
    if (!digits) return 0;
    // The exponent is taken only when a digit follows the letter and its optional sign: "2e3"
    // gives 2000, but "2e" and "2e+" give 2.
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        if (*q == '+' || *q == '-') ++q;
        if (std::isdigit(static_cast<unsigned char>(*q))) {
            number.append(p, static_cast<size_t>(q - p));
            for (p = q; std::isdigit(static_cast<unsigned char>(*p)); ++p) number += *p;
        }
    }
    return std::strtod(number.c_str(), nullptr);
}
