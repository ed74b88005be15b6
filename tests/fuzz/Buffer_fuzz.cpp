// Fuzzes the memory-stream reader, zlib payload inflation and the buffer's
// operations. The input is read as a stream and inflated as a payload; then
// its first bytes choose a buffer and the rest is a list of operations on it.
#include <cstdint>
#include <cstring>
#include <string>

#include "Base/Console.h"
#include "Base/MemoryManager.h"
#include "Buffer/Buffer_Main.h"
#include "Buffer/MemoryStream.h"
#include "FuzzEntry.h"

namespace {
// Drives the stream reader and the buffer with the same bytes: TestOneInput passes them whole to
// Streams, then gives Buffers a cursor that starts again at byte 0. Buffers draws its setup and
// then each operation with its arguments from that cursor. Past the end the cursor yields zeros
// without moving, so an operation cut short still runs with complete arguments.
struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    int32_t Small()  // offsets and sizes stay within a few times the buffer
    {
        const int16_t v = int16_t(Byte() | Byte() << 8);
        return v;
    }
};

void Streams(const uint8_t* data, size_t size)
{
    MemoryStream s(0);
    s.WriteBytes(data, int64_t(size));
    s.SetPosition(0);
    while (s.GetPosition() < s.GetSize()) {
        const int64_t before = s.GetPosition();
        // The byte is only peeked at: it picks the read and is then also the first byte of what is
        // read.
        switch (s.GetBuffer()[before] % 4) {
        case 0: (void)s.ReadInt32(); break;
        case 1: QS_FREE(s.ReadString()); break;
        case 2: (void)s.ReadDouble(); break;
        default: (void)s.ReadInt64(); break;
        }
        // A read that does not move would meet the same selector byte again and loop forever.
        if (s.GetPosition() == before) break;
    }
    s.SetPosition(0);
    MemoryStream::Free(ZDecompressStream(&s));
    // The input has no terminator of its own; the copy supplies the NUL that c_str() needs.
    const std::string text(reinterpret_cast<const char*>(data), size);
    MemoryStream hex(0);
    hex.FromHexString(text.c_str());
    hex.Seek(0, 2);
    QS_FREE(hex.ToHexString());
}

void Buffers(Input in)
{
    const int kind = in.Byte() % 4;
    const int alignment = in.Byte();
    // Twelve bits of size: at most 255 + 15 * 256 = 4095 bytes.
    const int32_t size = in.Byte() | (in.Byte() & 0x0F) << 8;
    IBuffer* b = kind == eBuffer_Fast ? new Buffer_Fast(size, alignment) : new IBuffer(size, kind, alignment);
    IBuffer other(in.Byte(), in.Byte() % 3, 1);
    // Room for the longer digest: SHA-1 is 40 hex digits and a NUL, MD5 needs 33 bytes.
    char digest[41];
    // Each pass takes at least the operation byte, so the loop ends with the input.
    while (in.at < in.size) {
        const int op = in.Byte() % 14;
        const int type = in.Byte() % 15;
        BufferElement e;
        e.integer = in.Small();
        e.real = e.integer / 3.0;
        e.text = type == eBuffer_String ? "text" : type == eBuffer_Text ? "" : nullptr;
        switch (op) {
        case 0: b->WriteElement(type, e); break;
        case 1: b->ReadElement(type, &e); break;
        case 2: b->PeekElement(in.Small(), type, &e); break;
        case 3: b->PokeElement(in.Small(), type, e); break;
        case 4: b->Seek(in.Byte() % 4, in.Small()); break;
        case 5: {
            const int32_t offset = in.Small(), count = in.Small();
            b->Fill(offset, count, type, e, in.Small() % 64, in.Byte() & 1);
            break;
        }
        case 6: {
            const int32_t offset = in.Small(), count = in.Small();
            // The source may be the buffer itself, so overlapping ranges are reached too.
            b->Copy(offset, count, in.Byte() & 1 ? b : &other, in.Small());
            break;
        }
        // The mask keeps the size between 0 and 16383; a drawn -1 becomes 16383.
        case 7: b->Resize(in.Small() & 0x3FFF); break;
        case 8: {
            // Taken in its own statement, so that the offset comes from the input before the next
            // argument, whatever order the compiler evaluates arguments in.
            const int32_t offset = in.Small();
            b->MD5(digest, offset, in.Small());
            break;
        }
        case 9: {
            const int32_t offset = in.Small();
            b->SHA1(digest, offset, in.Small());
            break;
        }
        case 10: {
            const int32_t offset = in.Small();
            QS_FREE(b->Base64Encode(offset, in.Small()));
            break;
        }
        case 11: {
            const size_t n = in.Byte();
            // The length is cut to what is left, as 200 asked for with 5 bytes left gives 5, and
            // the cursor then skips exactly those bytes.
            const std::string text(reinterpret_cast<const char*>(in.data) + in.at, n < in.size - in.at ? n : in.size - in.at);
            in.at += text.size();
            b->Base64Decode(text.c_str(), in.Small(), in.Small());
            break;
        }
        case 12: {
            uint8_t bytes[64];
            // At most 63, so a read fits the 64-byte array.
            const int32_t n = in.Byte() % 64;
            if (in.Byte() & 1) b->ReadBytes(bytes, 1, n);
            else b->WriteBytes(in.data, 1, int32_t(in.size < size_t(n) ? in.size : size_t(n)));
            break;
        }
        default: QS_FREE(b->ReadString()); break;
        }
    }
    delete b;
}
}  // namespace

static int TestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        Console_SetStdoutSuppressed(true);
        return true;
    }();
    (void)quiet;
    Streams(data, size);
    Buffers(Input{data, size});
    return 0;
}

QS_FUZZ_TARGET(Buffer, nullptr, TestOneInput);
