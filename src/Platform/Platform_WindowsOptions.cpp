/*
 * Copies the "Windows" section of options.ini into the global vertex buffer, sync and sleep
 * settings. A setting already given on the command line is tested first, and its key is then not
 * read at all.
 */
#include <cstdlib>

#include "IO/IniFile.h"
#include "Options/Options_Runner.h"
#include "Platform/Platform_Main.h"

namespace {
// The key's value as atoi reads it; false when the key or its value is missing.
bool ReadKey(IniFile* ini, const char* key, int* value)
{
    // On false the output is left as it was, so callers use it only after true. Text that does not
    // start with a number reads as 0.
    const IniEntry* entry = ini->GetKey("Windows", key);
    if (!entry || !entry->value) return false;
    *value = std::atoi(entry->value);
    return true;
}
}  // namespace

void ReadWindowsOptions(IniFile* ini)
{
    if (!ini) return;
    VertexBufferSettings& settings = VertexBufferOptions;
    int value = 0;
    if (!settings.multiVbGiven && !settings.noVbGiven && ReadKey(ini, "VertexBufferMethod", &value)) {
        // 0 sets only the single-buffer flag, 1 clears both flags and 2 sets only the no-buffer
        // flag. Another number, such as 3, leaves both as they were.
        if (value >= 0 && value <= 2) {
            settings.singleVertexBuffer = value == 0;
            settings.noVertexBuffer = value == 2;
        }
    }
    if (!settings.manualVsyncGiven && ReadKey(ini, "AlternateSyncMethod", &value))
        settings.alternateSync = value != 0;
    if (!SleepMarginGiven && ReadKey(ini, "SleepMargin", &value)) SleepMargin = value > 0 ? value : 0;
}
