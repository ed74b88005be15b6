#pragma once
// Where a TConsole's text also goes while the remote debugger is attached:
// the debugger's output buffer, set by Runner_InstallHooks. Without a sink
// the text goes nowhere else.
struct ConsoleDebuggerSink {
    bool (*attached)();  // false: the text is not even formatted for it
    void (*append)(const char* text);
};
ConsoleDebuggerSink Console_SetDebuggerSink(ConsoleDebuggerSink sink);
