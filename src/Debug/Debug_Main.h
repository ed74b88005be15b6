#pragma once
// The remote debugger link: a debugger server on the loopback address (TCP,
// the engine handshake, then debugger frames), the UDP ping that announces
// the game until a debugger connects, the dispatch of requests, the console
// text kept for the debugger, pause, resume, step and restart. Serviced once
// per frame, from the interpreter while it runs long and while paused.
#include <cstdint>

class IBuffer;
struct kvSocket;

bool Debug_IsConnected();
// Frames run no step while set.
bool Debug_IsPaused();
// The debugger asked for frames without pacing (status poll flag bit 1).
bool Debug_FramePacingOff();
// Waits while the debugger keeps the game paused, or until the game is
// closed; 1 when a step was requested.
int Debug_PausedLoop();
// The text of the runtime error that paused the game (set by the error
// report for the length of its paused loop), or null; sent once.
extern const char* Debug_PendingErrorText;

// Start-up: opens the link when the command line names a debugger port
// and, for -debugwait, makes the game wait for the debugger.
void Debug_InitRemoteInterface();
// The game is to wait for the debugger before its first room: it starts
// paused, and the room starts once the debugger lets it run.
bool Debug_WaitingForDebugger();
// True once, when the debugger has let a waiting game run (resumed it,
// stepped it, or left): the caller starts the first room.
bool Debug_TakeGameStart();
// The debugger server on 127.0.0.1 at port (0 takes a free one) and the ping
// to UDP 127.0.0.1:pingPort (0: no ping). The listening port, or -1.
int32_t Debug_OpenLink(int32_t port, int32_t pingPort);
// Closes the server, its link and the ping; the game goes on undebugged.
void Debug_CloseLink();
// A service of the link builds replies for this long at most, unless the
// frame gives it longer; the rest waits for the next service.
constexpr int64_t kDebugAnswerMicroseconds = 2000;
// Once a frame: serves the server and the ping, counts the frame's time.
void Debug_Update();
// Debug_Update at the end of a frame that gives replies up to allowance
// microseconds (kDebugAnswerMicroseconds when that is longer).
void Debug_FrameUpdate(int64_t allowance);
// The interpreter's periodic call while code runs long: Debug_Update once
// half a second has passed since the last service.
void Debug_InterpreterService();

// The console's text on its way to the debugger (32766 bytes at most are
// kept; a text that does not fit is dropped whole).
void Debug_AppendOutput(const char* text);
// Writes the kept text as a text and empties the buffer; the last error
// text as a text (empty when none) and clears it.
void Debug_SendOutput(IBuffer* reply);
void Debug_SendLastError(IBuffer* reply);
// Bytes the link itself holds, which the memory figure leaves out.
int64_t Debug_OwnBytes();

// One request frame from the link (header included), answered whole at once.
void ProcessDebugPacket(kvSocket* link, IBuffer* reply, const uint8_t* packet, int32_t size);
// Sends the reply buffer's bytes, never waiting: what the link does not take
// now waits in its outbox (Debug_Outbox.h) and goes out in later services.
// False when the link is gone or its outbox is full: the link is then
// dropped once the request is answered.
bool Debug_LinkSend(kvSocket* link, const IBuffer* reply);
void Debug_SetPaused(bool pause);
void Debug_Step(int32_t mode);
// The frame time averaged over the frames counted since the last call
// (microseconds, 0 without frames); the count starts again.
int32_t Debug_TakeAverageFrameTime();
// Status poll flag bit 1.
void Debug_SetFramePacingOff(bool off);

// Closes the link and restores every start value (between tests).
void Debug_Reset();
