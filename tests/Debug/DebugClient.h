#pragma once
// A debugger in the test process: a TCP client on 127.0.0.1 that does the
// engine handshake and sends request frames, and a reader of the replies.
// Every wait is bounded; while the client waits it lets the game serve the
// link through the given pump (none when the game serves from elsewhere).
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Host/Host_Socket.h"

#include "support/OwnDeadline.h"

// Step code of a game that a debugger ends: it ends once the first element
// of its list 0 is 1, which the debugger writes.
inline const char* const kEndWhenTheDebuggerSaysSo = R"(
        push.d 0
        conv.d.v
        push.d 0
        conv.d.v
        call.i @ds_list_find_value 2
        push.d 1
        conv.d.v
        set.v.v eq
        bf done
        call.i @game_end 0
        popz.v
    done:)";

// A TCP port of 127.0.0.1 kept for a runner's debugger while it lives: bound
// by the test with address reuse and never listening, so the system gives
// it to no other socket, while the runner's listener, which binds with
// address reuse too, takes it.
class ReservedPort {
public:
    ReservedPort() : m_handle(HostSocket_Create(false))
    {
        HostSocket_SetReuseAddress(m_handle);
        EXPECT_EQ(HostSocket_Bind(m_handle, 0x7F000001u, 0), 0);
        m_port = HostSocket_LocalPort(m_handle);
    }
    ~ReservedPort() { HostSocket_Close(m_handle); }
    ReservedPort(const ReservedPort&) = delete;
    ReservedPort& operator=(const ReservedPort&) = delete;
    int Port() const { return m_port; }

private:
    int m_handle;
    int m_port = 0;
};

struct DebugClient {
    int handle = -1;
    std::function<void()> pump;

    ~DebugClient() { Close(); }
    void Close()
    {
        if (handle >= 0) HostSocket_Close(handle);
        handle = -1;
    }

    bool Connect(int port)
    {
        handle = HostSocket_Create(false);
        if (handle < 0) return false;
        HostSocket_SetNonBlocking(handle, true);
        const int r = HostSocket_Connect(handle, 0x7F000001u, uint16_t(port));
        if (r < 0) return false;
        OwnDeadline deadline(60);
        while (!HostSocket_WaitWritable(handle, 1)) {
            if (pump) pump();
            if (deadline.Passed()) return false;
        }
        return HostSocket_PendingError(handle) == 0;
    }
    // Exactly n bytes, or fewer when the wait runs out or the link closes.
    std::string Read(size_t n, int seconds = 60)
    {
        std::string got;
        OwnDeadline deadline(seconds);
        while (got.size() < n && !deadline.Passed()) {
            char chunk[65536];
            const size_t want = std::min(n - got.size(), sizeof chunk);
            const long r = HostSocket_Recv(handle, chunk, want, 0);
            if (r > 0) {
                got.append(chunk, size_t(r));
                continue;
            }
            if (r == 0) break;
            if (pump) pump();
            HostSocket_WaitReadable(handle, 1);
        }
        return got;
    }
    // All the bytes; false when the link went first.
    bool SendBytes(const std::string& bytes)
    {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const long r = HostSocket_SendNow(handle, bytes.data() + sent, bytes.size() - sent);
            if (r < 0) return false;
            if (r > 0) sent += size_t(r);
            else HostSocket_WaitWritable(handle, 1);
        }
        return true;
    }
    // Greeting, hello, reply.
    bool Handshake()
    {
        if (Read(18) != std::string("QS:Hearth-Connect\0", 18)) return false;
        SendBytes(Words({0xCAFEBABE, 0xDEADB00B, 16, 0}));
        return Read(12) == Words({0xDEAFBEAD, 0xF00DBEEB, 12});
    }
    // A request frame: magic, 44, total length, command, then the arguments.
    static std::string Request(uint32_t command, const std::string& arguments = "")
    {
        return Words({0xBE11C0DE, 44, uint32_t(16 + arguments.size()), command}) + arguments;
    }
    void Send(uint32_t command, const std::string& arguments = "") { SendBytes(Request(command, arguments)); }
    // One reply frame whole (header included), or what arrived of it.
    std::string Reply()
    {
        std::string head = Read(8);
        if (head.size() < 8) return head;
        uint32_t length;
        std::memcpy(&length, head.data() + 4, 4);
        if (length < 8 || length > (64u << 20)) return head;
        return head + Read(length - 8);
    }
    // Nothing arrives within a short wait: a number of pumps however slow
    // the machine, and the wait's length of them however fast.
    bool Quiet(int milliseconds = 100)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        for (int pumps = 0; pumps < 20 || std::chrono::steady_clock::now() < end; ++pumps) {
            if (pump) pump();
            if (HostSocket_BytesAvailable(handle) > 0) return false;
            HostSocket_WaitReadable(handle, 1);
        }
        return HostSocket_BytesAvailable(handle) <= 0;
    }

    static std::string Words(std::initializer_list<uint32_t> words)
    {
        std::string out;
        for (uint32_t w : words) out.append(reinterpret_cast<const char*>(&w), 4);
        return out;
    }
    static std::string U64(uint64_t v) { return std::string(reinterpret_cast<const char*>(&v), 8); }
    static std::string F64(double v) { return std::string(reinterpret_cast<const char*>(&v), 8); }
    // A request text: its length with the zero, the text and the zero.
    static std::string Text(const std::string& text)
    {
        return Words({uint32_t(text.size() + 1)}) + text + std::string(1, '\0');
    }
};

// Reads a reply field by field.
struct ReplyReader {
    std::string bytes;
    size_t at = 0;
    bool Ok(size_t n) const { return at + n <= bytes.size(); }
    uint32_t U32()
    {
        uint32_t v = 0;
        if (Ok(4)) std::memcpy(&v, bytes.data() + at, 4);
        at += 4;
        return v;
    }
    int32_t S32() { return int32_t(U32()); }
    uint64_t U64()
    {
        uint64_t v = 0;
        if (Ok(8)) std::memcpy(&v, bytes.data() + at, 8);
        at += 8;
        return v;
    }
    float F32()
    {
        float v = 0;
        if (Ok(4)) std::memcpy(&v, bytes.data() + at, 4);
        at += 4;
        return v;
    }
    double F64()
    {
        double v = 0;
        if (Ok(8)) std::memcpy(&v, bytes.data() + at, 8);
        at += 8;
        return v;
    }
    std::string Text()
    {
        const uint32_t n = U32();
        std::string t = Ok(n) && n > 0 ? bytes.substr(at, n - 1) : "";
        at += n;
        return t;
    }
    std::string Raw(size_t n)
    {
        std::string t = Ok(n) ? bytes.substr(at, n) : "";
        at += n;
        return t;
    }
    bool AtEnd() const { return at == bytes.size(); }
};
