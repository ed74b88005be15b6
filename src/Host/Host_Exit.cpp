#include "Host/Host_Exit.h"

#include <unistd.h>

#include <cstdio>

#include "Host/Host_SafeFile.h"

namespace {
// How long an end waits for another thread to let go of the saves, or for
// another road out that is finishing them already.
constexpr int kWaitMilliseconds = 1000;
}  // namespace

void Host_Exit(int code)
{
    Host_SafeFile_Flush();
    // Saves begun and never committed leave no temporary behind.
    Host_SafeFile_FinishForExit(kWaitMilliseconds);
    std::fflush(nullptr);
    _exit(code);
}

void Host_ExitFromSignal(int code)
{
    Host_SafeFile_FinishForExit(kWaitMilliseconds);
    _exit(code);
}
