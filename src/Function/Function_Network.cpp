/*
 * Exposes sockets, servers and data sending to scripts as the network_ built-ins. Scripts hold
 * numeric ids; most routines here turn an id into a socket through the network table, call the
 * matching socket method and store a number in result. Routines that can fail early usually store
 * -1 first, so each early return already reports failure. Framed and raw sends share one helper
 * and differ by a flag. InitNetworkingFunctions clears the socket table and registers the names.
 */
#include "Function/Function_Network.h"

#include <cstring>

#include "Base/ErrorReport.h"
#include "Buffer/Buffer_Main.h"
#include "Buffer/Buffer_Manager.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "Network/Network_Main.h"
#include "Network/kvServer.h"
#include "Network/kvSocket.h"

namespace {
// Booleans count as numbers here, but a string holding digits does not.
bool IsNumber(const ScriptValue& value)
{
    const int kind = value.Kind();
    return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
}

// The bytes of a send: the buffer's first size bytes, never past its end.
const IBuffer* SendSource(ScriptValue* args, int bufferArg, int sizeArg, int32_t* size)
{
    // On an unknown buffer the size is left unwritten, so callers start it at 0 and test the
    // returned pointer before sending.
    const IBuffer* buffer = Buffer_Get(Arg_Int32(args, bufferArg));
    if (!buffer) return nullptr;
    int32_t n = Arg_Int32(args, sizeArg);
    // The size is limited at both ends: for a 100-byte buffer, a request for 250 gives 100 and a
    // request for -5 gives 0.
    if (n > buffer->Size()) n = buffer->Size();
    *size = n < 0 ? 0 : n;
    return buffer;
}

QS_BUILTIN(F_CreateSocket)
{
    ScriptValue_SetReal(result, Network_CreateSocket(Arg_Int32(args, 0)));
}

// Creates a socket and binds it to the port in the second argument, all or nothing: a script gets
// an id only if the bind worked.
QS_BUILTIN(F_CreateSocketExt)
{
    int32_t id = Network_CreateSocket(Arg_Int32(args, 0));
    if (NetworkSocketEntry* entry = Network_Entry(id)) {
        kvSocket* socket = entry->socket;
        // Binding needs an open handle, so one is opened if the new socket has none yet. If that
        // fails, the short-circuit below skips Bind.
        if (socket->handle < 0) socket->Open();
        if (socket->handle < 0 || socket->Bind(uint16_t(Arg_Int32(args, 1))) != 0) {
            // The socket already has a table entry at this point, so it is destroyed before -1 is
            // returned; otherwise the entry would stay behind with no script knowing its id.
            Network_DestroySocket(id);
            id = -1;
        }
    }
    ScriptValue_SetReal(result, id);
}

QS_BUILTIN(F_CreateServer)
{
    // The final flag is all that separates this from F_CreateServerRaw, which passes true.
    ScriptValue_SetReal(result, Network_CreateServer(Arg_Int32(args, 0), Arg_Int32(args, 1), Arg_Int32(args, 2), false));
}

QS_BUILTIN(F_CreateServerRaw)
{
    ScriptValue_SetReal(result, Network_CreateServer(Arg_Int32(args, 0), Arg_Int32(args, 1), Arg_Int32(args, 2), true));
}

// The socket a connect acts on, with the checks both connects share.
kvSocket* ConnectTarget(ScriptValue* args)
{
    // The id is kept as a real for the lookup and the sign test. A null return means the error has
    // already been reported, so callers just keep the -1 they stored.
    const double id = Arg_Real(args, 0);
    NetworkSocketEntry* entry = Network_Entry(id);
    if (id < 0 || !entry || !entry->socket) {
        ReportRuntimeError("Illegal socket index", false);
        return nullptr;
    }
    return entry->socket;
}

QS_BUILTIN(F_Connect)
{
    ScriptValue_SetReal(result, -1);
    // This built-in is registered with -1 in place of an argument count, so the count is checked
    // here before args[0] to args[2] are read.
    if (argc != 3) {
        ReportRuntimeError("Illegal argument count", false);
        return;
    }
    if (!IsNumber(args[0]) || args[1].Kind() != VALUE_STRING || !IsNumber(args[2])) {
        ReportRuntimeError("Illegal argument type", false);
        return;
    }
    // Whatever nonzero code the connect returns, the script sees only 0 for success or -1.
    if (kvSocket* socket = ConnectTarget(args))
        ScriptValue_SetReal(result, socket->ConnectBlocking(Arg_String(args, 1), Arg_Int32(args, 2)) == 0 ? 0 : -1);
}

QS_BUILTIN(F_ConnectRaw)
{
    ScriptValue_SetReal(result, -1);
    if (kvSocket* socket = ConnectTarget(args))
        ScriptValue_SetReal(result, socket->ConnectRaw(Arg_String(args, 1), Arg_Int32(args, 2)) == 0 ? 0 : -1);
}

void Send(ScriptValue* result, ScriptValue* args, bool framed)
{
    ScriptValue_SetReal(result, -1);
    kvSocket* socket = Network_EntrySocket(Network_Entry(Arg_Real(args, 0)));
    int32_t size = 0;
    const IBuffer* buffer = SendSource(args, 1, 2, &size);
    // A missing socket or buffer gives -1 without an error message, unlike F_SendBroadcast, which
    // reports a bad buffer.
    if (!socket || !buffer) return;
    ScriptValue_SetReal(result, double(framed ? socket->SendPacket(buffer->Data(), size)
                                              : socket->Send(buffer->Data(), size)));
}

QS_BUILTIN(F_SendPacket)
{
    Send(result, args, true);
}

QS_BUILTIN(F_SendRaw)
{
    Send(result, args, false);
}

// The buffer is resolved before the socket, so a bad buffer id is reported even when the socket id
// is bad too.
QS_BUILTIN(F_SendBroadcast)
{
    ScriptValue_SetReal(result, -1);
    int32_t size = 0;
    const IBuffer* buffer = SendSource(args, 2, 3, &size);
    if (!buffer) {
        ReportRuntimeError("Illegal Buffer ID", false);
        return;
    }
    kvSocket* socket = Network_EntrySocket(Network_Entry(Arg_Real(args, 0)));
    if (!socket) return;
    const int sent = socket->SendBroadcast(Arg_Int32(args, 1), buffer->Data(), size);
    // A negative result passes through unchanged, but success answers the limited payload size,
    // not the count the socket returned.
    ScriptValue_SetReal(result, sent < 0 ? sent : size);
}

// Unlike Send, this looks up no socket or buffer itself: the arguments go on as they are, and the
// script receives what Network_SendUDP returns.
void SendUDP(ScriptValue* result, ScriptValue* args, bool framed)
{
    ScriptValue_SetReal(result, double(Network_SendUDP(Arg_Int32(args, 0), Arg_String(args, 1), Arg_Int32(args, 2),
                                                       Arg_Int32(args, 3), Arg_Int32(args, 4), framed)));
}

QS_BUILTIN(F_SendUDP)
{
    SendUDP(result, args, true);
}

QS_BUILTIN(F_SendUDPRaw)
{
    SendUDP(result, args, false);
}

QS_BUILTIN(F_Resolve)
{
    const char* host = Arg_String(args, 0);
    uint32_t address = 0;
    char text[16] = {};
    if (Socket_Resolve(host, &address) == 0)
        Socket_AddressText(address, text);
    ScriptValue_SetUndefined(result);
    ScriptValue_InitString(result, text);
}

QS_BUILTIN(F_Destroy)
{
    ScriptValue_SetReal(result, 0);
    const double id = Arg_Real(args, 0);
    // An id with no entry is ignored, and the result is 0 either way.
    if (Network_Entry(id)) Network_DestroySocket(int32_t(id));
}

QS_BUILTIN(F_SetTimeout)
{
    kvSocket* socket = Network_EntrySocket(Network_Entry(Arg_Real(args, 0)));
    // An unknown socket answers 0; otherwise the result is whatever SetTimeouts returns.
    ScriptValue_SetReal(result, socket ? socket->SetTimeouts(Arg_Int32(args, 1), Arg_Int32(args, 2)) : 0);
}

QS_BUILTIN(F_SetConfig)
{
    ScriptValue_SetReal(result, 0);
    // The first argument decides what the second one means: a value for a setting shared by the
    // network code in cases 0 and 1, a socket id in cases 2 and 3.
    switch (Arg_Int32(args, 0)) {
    case 0:
        NetworkConnectTimeout = Arg_Int32(args, 1);
        break;
    case 1:
        NetworkNonBlockingConnect = Arg_Bool(args, 1);
        break;
    case 2:
    case 3:
        // Setting 2 turns reliable on for that socket and 3 turns it off. An unknown socket
        // changes nothing and still answers 0.
        if (kvSocket* socket = Network_EntrySocket(Network_Entry(Arg_Real(args, 1))))
            socket->reliable = Arg_Int32(args, 0) == 2;
        break;
    default:
        ReportRuntimeError("network_set_config : unknown parameter", false);
        ScriptValue_SetReal(result, -1);
    }
}
}  // namespace

void InitNetworkingFunctions()
{
    Network_ClearSocketTable();
    // Each row leaves out the last field that the Misc table spells out, so it is
    // zero-initialised.
    static const BuiltinRow kRows[] = {
        {"network_create_socket", F_CreateSocket, 1},
        {"network_create_socket_ext", F_CreateSocketExt, 2},
        {"network_create_server", F_CreateServer, 3},
        {"network_create_server_raw", F_CreateServerRaw, 3},
        {"network_connect", F_Connect, -1},
        {"network_connect_raw", F_ConnectRaw, 3},
        {"network_send_packet", F_SendPacket, 3},
        {"network_send_raw", F_SendRaw, 3},
        {"network_send_broadcast", F_SendBroadcast, 4},
        {"network_send_udp", F_SendUDP, 5},
        {"network_send_udp_raw", F_SendUDPRaw, 5},
        {"network_resolve", F_Resolve, 1},
        {"network_destroy", F_Destroy, 1},
        {"network_set_timeout", F_SetTimeout, 3},
        {"network_set_config", F_SetConfig, 2},
    };
    CodeFunction_RegisterTable(kRows);
}
