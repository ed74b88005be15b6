#include <cstdarg>
#include <cstdio>

#include "Base/ErrorReport.h"
#include "Code/VM_Main.h"

namespace {
// The run stops: the loop goes on at the end of the code.
void Stop(VMFrame* frame)
{
    if (!frame) return;
    frame->position = frame->codeSize;
    frame->depth = 0;
    frame->stopped = true;
}

void Report(VMFrame* frame, int exitCode, const char* format, va_list args)
{
    CodeErrorFlag = true;
    if (WatchEvaluating) {
        Stop(frame);
        return;
    }
    char message[1024];
    std::vsnprintf(message, sizeof message, format ? format : "", args);
    ReportRuntimeError(message, true);
    ErrorReport_EndAfterFatal(exitCode);
    // A child game goes on to its end; the code that failed does not run on.
    Stop(frame);
}
}  // namespace

void VM_RuntimeError(VMFrame* frame, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Report(frame, -1, format, args);
    va_end(args);
}

void VM_FatalError(VMFrame* frame, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Report(frame, 1, format, args);
    va_end(args);
}
