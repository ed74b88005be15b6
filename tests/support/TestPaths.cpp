/*
 * Each function returns a macro that the build must define as a string for this file; without one
 * of them it does not compile.
 */
#include "support/TestPaths.h"

namespace testpaths {
const char* Runner() { return QS_RUNNER_FILE; }
const char* Await() { return QS_AWAIT_FILE; }
const char* HeldDisk() { return QS_HELD_DISK_FILE; }
const char* ClipboardOwner() { return QS_CLIPBOARD_OWNER_FILE; }
const char* RunnerFolder() { return QS_RUNNER_FOLDER; }
const char* Extension() { return QS_EXTENSION_FILE; }
const char* Service() { return QS_SERVICE_FILE; }
const char* ServiceLocal() { return QS_SERVICE_LOCAL_FILE; }
const char* SourceFolder() { return QS_SOURCE_FOLDER; }
}  // namespace testpaths
