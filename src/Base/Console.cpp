#include "Base/Console.h"
#include "Base/Console_Debugger.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Base/MemoryManager.h"
#include "Base/TextCopy.h"

constinit LogSettings g_LogSettings;

namespace {
// Holds a console that is built before any dynamic initialiser runs and is
// never destroyed, so code running during static initialisation or in exit
// handlers can always log.
template <class T>
union Lasting {
    T console;
    template <class... Args>
    explicit constexpr Lasting(Args... args) : console(args...) {}
    ~Lasting() {}
};

constinit Lasting<TConsole> s_logConsole{static_cast<unsigned char>(1)};
constinit Lasting<TConsole> s_outputConsole{static_cast<unsigned char>(0)};
constinit Lasting<DummyConsole> s_dummyVerbose{};
constinit Lasting<TConsole> s_verboseAsOutput{static_cast<unsigned char>(0)};

constexpr int kFileBufferSize = 4096;
constexpr int kStreamScratchSize = 16384;
constexpr int kStreamInitialCapacity = 102400;

// Formats into buffer (kFileBufferSize + 1 bytes), cut to its first
// kFileBufferSize - 1 bytes; a cut text that ended a line still ends it, so
// the next text starts a line of its own.
void CutText(char* buffer, const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(buffer, kFileBufferSize, format, copy);
    va_end(copy);
    if (length < kFileBufferSize) return;
    // Only the end of the whole text tells whether it ended a line.
    std::vector<char> whole(static_cast<size_t>(length) + 1);
    std::vsnprintf(whole.data(), whole.size(), format, args);
    if (whole[static_cast<size_t>(length) - 1] != '\n') return;
    buffer[kFileBufferSize - 1] = '\n';
    buffer[kFileBufferSize] = '\0';
}

// Each file named on the command line that cannot be written is reported once.
bool s_outputFileReported = false;
bool s_debugOutputFileReported = false;

void ReportUnwritable(const char* path, bool* reported)
{
    if (*reported) return;
    *reported = true;
    std::fprintf(stderr, "The log file %s cannot be written\n", EscapeControlBytes(path).c_str());
    std::fflush(stderr);
}

void AppendToFile(const char* path, const char* text, bool* reported)
{
    FILE* f = std::fopen(path, "a+");
    bool written = f != nullptr;
    if (f) {
        written = std::fputs(text, f) >= 0;
        written = std::fclose(f) == 0 && written;
    }
    if (!written) ReportUnwritable(path, reported);
}

// Both logs go to one file, which holds what either console wrote already.
bool OneLogFile()
{
    return g_LogSettings.hasOutputFile && g_LogSettings.hasDebugOutputFile &&
           std::strcmp(g_LogSettings.outputFile, g_LogSettings.debugOutputFile) == 0;
}

// False (and reported) when the path does not fit: a cut path would name
// another file.
bool KeepPath(char (&dst)[kLogPathCapacity], const char* src, bool* reported)
{
    if (!src) src = "";
    *reported = false;
    if (std::strlen(src) >= sizeof dst) {
        ReportUnwritable(src, reported);
        return false;
    }
    std::memcpy(dst, src, std::strlen(src) + 1);
    return true;
}
}  // namespace

constinit tagIConsole* LogConsole = &s_logConsole.console;
constinit tagIConsole* OutputConsole = &s_outputConsole.console;
constinit tagIConsole* VerboseConsole = &s_dummyVerbose.console;

void Console_OutputLines(tagIConsole* console, const char* text)
{
    if (!text || !*text) return;
    console->Output("%s%s", text, text[std::strlen(text) - 1] == '\n' ? "" : "\n");
}

void Console_HostLog(const char* text) { LogConsole->Output("%s", text); }

void Console_HostWarn(const char* text)
{
    LogConsole->Output("%s", text);
    Console_CopyToOutputFile(text);
}

namespace {
ConsoleDebuggerSink s_debuggerSink = {};
}

ConsoleDebuggerSink Console_SetDebuggerSink(ConsoleDebuggerSink sink)
{
    const ConsoleDebuggerSink old = s_debuggerSink;
    s_debuggerSink = sink;
    return old;
}

void TConsole::Output(const char* format, ...)
{
    if (!format) return;
    va_list args;
    va_start(args, format);
    if (s_debuggerSink.attached && s_debuggerSink.attached()) {
        va_list copy;
        va_copy(copy, args);
        char buffer[kFileBufferSize + 1];
        CutText(buffer, format, copy);
        va_end(copy);
        s_debuggerSink.append(buffer);
    }
    if (!g_LogSettings.stdoutSuppressed) {
        va_list copy;
        va_copy(copy, args);
        std::vprintf(format, copy);
        va_end(copy);
    }
    const bool toDebugFile = m_selector == 1 && g_LogSettings.hasDebugOutputFile;
    const bool toOutputFile = m_selector == 0 && g_LogSettings.hasOutputFile;
    if (toDebugFile || toOutputFile) {
        char buffer[kFileBufferSize + 1];
        CutText(buffer, format, args);
        if (toDebugFile) AppendToFile(g_LogSettings.debugOutputFile, buffer, &s_debugOutputFileReported);
        else AppendToFile(g_LogSettings.outputFile, buffer, &s_outputFileReported);
    }
    va_end(args);
    std::fflush(stdout);
}

TErrStreamConsole::TErrStreamConsole()
    : m_capacity(kStreamInitialCapacity), m_length(0),
      m_text(static_cast<char*>(QS_ALLOC(kStreamInitialCapacity, false)))
{
    // Out of memory the stream starts empty and takes what it can hold later:
    // the report of that very failure is built with two of them.
    if (m_text) m_text[0] = '\0';
    else m_capacity = 0;
}

TErrStreamConsole::~TErrStreamConsole()
{
    QS_FREE(m_text);
}

void TErrStreamConsole::Output(const char* format, ...)
{
    if (!format) return;
    static char scratch[kStreamScratchSize];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(scratch, sizeof scratch, format, args);
    va_end(args);
    if (n < 0) return;
    if (n >= kStreamScratchSize) n = kStreamScratchSize - 1;
    if (m_length + n + 2 >= m_capacity) {
        auto* grown = static_cast<char*>(QS_REALLOC(m_text, m_capacity + n + 1024));
        if (!grown) return;
        m_text = grown;
        m_capacity += n + 1024;
    }
    std::memcpy(m_text + m_length, scratch, n);
    m_length += n;
    m_text[m_length] = '\0';
}

void Console_SetOutputFile(const char* path)
{
    g_LogSettings.hasOutputFile = KeepPath(g_LogSettings.outputFile, path, &s_outputFileReported);
}

void Console_CopyToOutputFile(const char* text)
{
    if (!text || !g_LogSettings.hasOutputFile || OneLogFile()) return;
    AppendToFile(g_LogSettings.outputFile, text, &s_outputFileReported);
}

void Console_CopyToDebugFile(const char* text)
{
    if (!text || !g_LogSettings.hasDebugOutputFile || OneLogFile()) return;
    AppendToFile(g_LogSettings.debugOutputFile, text, &s_debugOutputFileReported);
}

void Console_SetDebugOutputFile(const char* path)
{
    g_LogSettings.hasDebugOutputFile =
        KeepPath(g_LogSettings.debugOutputFile, path, &s_debugOutputFileReported);
    VerboseConsole = &s_verboseAsOutput.console;
}

void Console_SetStdoutSuppressed(bool suppressed)
{
    g_LogSettings.stdoutSuppressed = suppressed;
}

void Console_Flush()
{
    std::fflush(stdout);
    std::fflush(stderr);
}

void Console_Reset()
{
    g_LogSettings = LogSettings{};
    LogConsole = &s_logConsole.console;
    OutputConsole = &s_outputConsole.console;
    VerboseConsole = &s_dummyVerbose.console;
}
