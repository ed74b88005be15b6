// Fuzzes the debugger's request dispatch: the input is a request's command
// word and arguments behind a well-formed header, answered with no link
// (every reply is built and then dropped).
#include <cstdint>
#include <cstring>
#include <vector>

#include "Base/Console.h"
#include "Buffer/Buffer_Main.h"
#include "Debug/Debug_Main.h"
#include "FuzzEntry.h"

static int TestOneInput(const uint8_t* data, size_t size)
{
    static IBuffer* reply = [] {
        Console_SetStdoutSuppressed(true);
        return new IBuffer(1024, eBuffer_Grow, 1);
    }();
    if (size > 1 << 20) return 0;
    const uint32_t header[3] = {0xBE11C0DE, 44, uint32_t(size + 12)};
    std::vector<uint8_t> packet(sizeof header + size);
    std::memcpy(packet.data(), header, sizeof header);
    if (size > 0) std::memcpy(packet.data() + sizeof header, data, size);
    ProcessDebugPacket(nullptr, reply, packet.data(), int32_t(packet.size()));
    Debug_SetPaused(false);
    return 0;
}

QS_FUZZ_TARGET(Debug_Packet, nullptr, TestOneInput);
