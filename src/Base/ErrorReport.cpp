/*
 * Builds the text of a runtime error, shows it and carries out what a fatal one ends.
 * ReportRuntimeError gathers the interpreter position, event and call chain through the s_hooks
 * table, joins them into one text and passes it to ShowRuntimeError, which runs the dialog, then
 * records and logs the error. FatalRuntimeError formats its message, goes the same way and
 * finishes with ErrorReport_EndAfterFatal. FatalErrorShown is the shared latch: once it is set,
 * later reports are dropped.
 */
#include "Base/ErrorReport.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Base/Console.h"
#include "Base/ErrorLast.h"
#include "Base/MemoryManager.h"
#include "Host/Host_Exit.h"
#include "Host/Host_SafeFile.h"

ErrorContextRecord ErrorContext = {0, 0, nullptr};
bool FatalErrorShown = false;
bool AllErrorsFatal = false;
bool error_occurred = false;
bool WatchEvaluating = false;
bool CodeErrorFlag = false;
bool ChildGame = false;
namespace {
// These defaults leave the caller's initialised fields untouched, so a report can be made before
// hooks are installed. NoDialog hands the fatal flag back unchanged.
void NoPosition(ErrorInterpreterPosition*) {}
void NoEvent(ErrorEventNames*) {}
void NoCallChain(void (*)(void*, const char*, int), void*) {}
bool NoDialog(const char*, bool fatal) { return fatal; }
void Nothing() {}
constexpr ErrorReportHooks kNoHooks = {NoPosition, NoEvent, NoCallChain, NoDialog, Nothing, Nothing, Nothing};
ErrorReportHooks s_hooks = kNoHooks;
constexpr int kHeaderSize = 32768;
constexpr int kMessageSize = 1024;
constexpr int kRuleLength = 92;
// Stream consoles format through a 16 KB scratch buffer; longer texts go in pieces.
constexpr int kStreamPiece = 16000;

void OutputRule(tagIConsole& console, char c)
{
    char rule[kRuleLength + 1];
    std::memset(rule, c, kRuleLength);
    rule[kRuleLength] = '\0';
    console.Output("%s\n", rule);
}

ErrorInterpreterPosition LocateInterpreter()
{
    // Filled in before the call because the hook may write nothing; running and hasDebugTable then
    // stay false and the report omits the position.
    ErrorInterpreterPosition at{false, nullptr, false, -1, nullptr};
    s_hooks.locateInterpreter(&at);
    return at;
}

ErrorEventNames CurrentEvent()
{
    ErrorEventNames names{0, 0, "", ""};
    s_hooks.currentEvent(&names);
    // The hook may have stored null names, and these go straight to %s.
    if (!names.event) names.event = "";
    if (!names.owner) names.owner = "";
    return names;
}

void OutputCallFrame(void* data, const char* name, int line)
{
    auto* console = static_cast<TErrStreamConsole*>(data);
    if (!name) name = "";
    if (line < 0)
        console->Output("called from - %s\n", name);
    else
        console->Output("called from - %s (line %d)\n", name, line);
}

// The action number an object event's compiled name carries at its end.
int ActionFromName(const char* name, int fallback)
{
    // A name such as qsc_Object_12 gives 12, while one without the prefix keeps the fallback. A
    // matching name with no digits at its end gives 0, because strtol finds nothing to convert.
    if (std::strncmp(name, "qsc_Object", 10) != 0) return fallback;
    const char* end = name + std::strlen(name);
    const char* digits = end;
    while (digits > name && digits[-1] >= '0' && digits[-1] <= '9') --digits;
    const long number = std::strtol(digits, nullptr, 10);  // saturates instead of overflowing
    return number > INT32_MAX ? INT32_MAX : static_cast<int>(number);
}

void FormatContextHeader(char* header, bool fatal, int action, const char* message)
{
    const char* prefix = fatal ? "FATAL " : "";
    const ErrorEventNames event = CurrentEvent();
    // The shader text says FATAL whatever the flag, and carries no action number.
    if (event.kind == EVENT_KIND_SHADER) {
        const char* stage = ErrorContext.shaderStage == 0 ? "Vertex" : "Fragment";
        std::snprintf(header, kHeaderSize, "FATAL ERROR in %s Shader compilation\n\nShaderName: %s\n\n\n%s\n", stage,
                      ErrorContext.shaderName ? ErrorContext.shaderName : "", message);
    } else if (event.kind == EVENT_KIND_TIMELINE) {
        std::snprintf(header, kHeaderSize, "%sERROR in\naction number %d\nat time step%d\nof time line %s:\n\n\n%s",
                      prefix, action, event.number, event.owner, message);
    } else {
        std::snprintf(header, kHeaderSize, "%sERROR in\naction number %d\nof %s\nfor object %s:\n\n\n%s", prefix,
                      action, event.event, event.owner, message);
    }
}

void AppendInPieces(tagIConsole& console, const char* text)
{
    // A text of 40000 bytes goes out as 16000, 16000 and 8000. The precision in %.*s ends each
    // piece, so the text needs no terminator there.
    for (size_t left = std::strlen(text); left > 0;) {
        const int n = left > kStreamPiece ? kStreamPiece : static_cast<int>(left);
        console.Output("%.*s", n, text);
        text += n;
        left -= static_cast<size_t>(n);
    }
}

}  // namespace

void ErrorReport_EndAfterFatal(int exitCode)
{
    // In a child game this returns after endGame, so callers must be ready to go on.
    if (ChildGame) {
        s_hooks.endGame();
        return;
    }
    Host_Exit(exitCode);
}

void ReportRuntimeError(const char* message, bool fatal)
{
    if (!message) message = "";
    // Out of memory the report is still made: it may be the report of that.
    static char s_spareHeader[kHeaderSize];
    char* header = static_cast<char*>(QS_ALLOC(kHeaderSize, true));
    // Keeps the heap block apart from header, so that the static spare is never handed to QS_FREE.
    char* const allocated = header;
    if (!header) header = s_spareHeader;

    const ErrorInterpreterPosition at = LocateInterpreter();
    // The index is 0-based and the shown number 1-based: index 2 reads as action number 3. With a
    // debug table, the number in a qsc_Object function name replaces it.
    int action = ErrorContext.actionIndex + 1;
    if (at.hasDebugTable) action = ActionFromName(at.function, action);

    // The call chain is collected in a console of its own, then appended below the closing rule of
    // the report.
    TErrStreamConsole callStack;
    OutputRule(callStack, '-');
    s_hooks.walkCallChain(OutputCallFrame, &callStack);

    FormatContextHeader(header, fatal, action, message);

    TErrStreamConsole report;
    OutputRule(report, '#');
    AppendInPieces(report, header);
    report.Output("\n");
    if (at.running) {
        if (at.hasDebugTable)
            report.Output(" at %s (line %d) - %s\n", at.function, at.line, at.lineText);
        else
            report.Output("at %s\n", at.function);
    }
    OutputRule(report, '#');
    AppendInPieces(report, callStack.Text());
    QS_FREE(allocated);

    // A report the memory could not hold is at least its message.
    if (!FatalErrorShown) ShowRuntimeError(report.Length() > 0 ? report.Text() : message, fatal);
}

void ShowRuntimeError(const char* text, bool fatal)
{
    // Tested here as well as in ReportRuntimeError, because finished texts can be passed in
    // directly.
    if (FatalErrorShown) return;
    // A watch expression only marks the error; the debugger answers for it.
    if (WatchEvaluating) {
        CodeErrorFlag = true;
        return;
    }
    if (!text) text = "";
    if (AllErrorsFatal) fatal = true;
    // A fatal error ends the game: the step's saves are finished before the
    // dialog, which may wait on a person or on a pipe nobody reads.
    if (fatal) Host_SafeFile_Flush();
    // The dialog's answer replaces the flag, so it decides whether the game quits below, even when
    // AllErrorsFatal raised the flag above.
    fatal = s_hooks.showDialog(text, fatal);
    s_hooks.clearInput();
    ErrorLast_Set(text);
    OutputConsole->Output("ERROR!!! :: %s\n", text);
    error_occurred = true;
    if (fatal) {
        // Set before quitGame, so that an error raised while quitting shows no second report.
        FatalErrorShown = true;
        s_hooks.quitGame();
    }
}

void ReportOutOfMemory(const char* name, size_t bytes)
{
    if (FatalErrorShown) return;
    char message[160];
    if (bytes > 0) std::snprintf(message, sizeof message, "%s :: out of memory (%zu bytes could not be had)", name, bytes);
    else std::snprintf(message, sizeof message, "%s :: out of memory", name);
    ReportRuntimeError(message, true);
}

void FatalRuntimeError(const char* format, ...)
{
    // A failing watch expression must return here: going on would reach ErrorReport_EndAfterFatal
    // and end the game being debugged.
    if (WatchEvaluating) {
        CodeErrorFlag = true;
        return;
    }
    char message[kMessageSize] = "";
    if (format) {
        va_list args;
        va_start(args, format);
        // A longer message is cut to 1023 bytes plus the terminator; a null format leaves it
        // empty.
        std::vsnprintf(message, sizeof message, format, args);
        va_end(args);
    }
    ReportRuntimeError(message, true);
    // Reached even when the report was dropped because a fatal error had already been shown.
    ErrorReport_EndAfterFatal(1);
}

ErrorReportHooks ErrorReport_SetHooks(const ErrorReportHooks& hooks)
{
    const ErrorReportHooks previous = s_hooks;
    s_hooks = hooks;
    // Null slots are filled once here, so the report code can call each hook without testing it.
    if (!s_hooks.locateInterpreter) s_hooks.locateInterpreter = kNoHooks.locateInterpreter;
    if (!s_hooks.currentEvent) s_hooks.currentEvent = kNoHooks.currentEvent;
    if (!s_hooks.walkCallChain) s_hooks.walkCallChain = kNoHooks.walkCallChain;
    if (!s_hooks.showDialog) s_hooks.showDialog = kNoHooks.showDialog;
    if (!s_hooks.clearInput) s_hooks.clearInput = kNoHooks.clearInput;
    if (!s_hooks.quitGame) s_hooks.quitGame = kNoHooks.quitGame;
    if (!s_hooks.endGame) s_hooks.endGame = kNoHooks.endGame;
    return previous;
}
