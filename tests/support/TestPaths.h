#pragma once
// Where the tests find what the build made beside them. The paths live in one
// file (TestPaths.cpp, given them by the build), so that every other test file
// compiles the same in any clone and the compiler cache serves a clone in
// another folder.
namespace testpaths {
const char* Runner();        // the runner without a game module (quillstep_plain)
const char* Await();         // what scripts wait with (qs_await, tests/programs/Await.cpp)
const char* HeldDisk();      // a disk that holds its syncs and renames (qs_held_disk, tests/programs/HeldDisk.cpp)
const char* ClipboardOwner();  // another program on the X clipboard (tests/programs/ClipboardOwner.cpp)
const char* RunnerFolder();  // the runners of the test game modules (tests/runners)
const char* Extension();     // the native library of the extension tests
const char* Service();       // the storefront stand-in under the library's own file name
const char* ServiceLocal();  // the stand-in under a name of its own, loaded by path
const char* SourceFolder();  // the clone's top folder
}  // namespace testpaths

#define QS_RUNNER_PATH (::testpaths::Runner())
#define QS_TEST_RUNNER_DIR (::testpaths::RunnerFolder())
#define QS_TEST_EXTENSION (::testpaths::Extension())
#define QS_TEST_SERVICE (::testpaths::Service())
#define QS_TEST_SERVICE_LOCAL (::testpaths::ServiceLocal())
#define QS_SOURCE_DIR (::testpaths::SourceFolder())
