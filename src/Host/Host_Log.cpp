#include "Host/Host_Log.h"

#include <cstdarg>
#include <cstdio>

namespace {
constinit HostLogSink s_sink = nullptr;
constinit HostLogSink s_warningSink = nullptr;

void Send(HostLogSink sink, const char* format, va_list args)
{
    if (!sink) return;
    char text[4096];
    // A line cut short (a long path or driver log in it) keeps its line end.
    if (std::vsnprintf(text, sizeof text, format, args) >= int(sizeof text)) text[sizeof text - 2] = '\n';
    sink(text);
}
}  // namespace

void Host_SetLogSink(HostLogSink sink)
{
    s_sink = sink;
}

void Host_SetWarningSink(HostLogSink sink) { s_warningSink = sink; }

void Host_Log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Send(s_sink, format, args);
    va_end(args);
}

void Host_Warn(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Send(s_warningSink ? s_warningSink : s_sink, format, args);
    va_end(args);
}
