#pragma once
// The built-ins that code compiled in object mode calls by name ("@@new@@",
// "@@typeof@@", the try hooks, the literals, the for-in loop, ...) and the
// test scripts' error reports ("$ERROR", "ERROR", "testFailed"). Registered
// in every mode.
void InitJSSupportFunctions();
