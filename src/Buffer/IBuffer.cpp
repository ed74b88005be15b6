/*
 * Implements a typed byte buffer with one read and write position, whose kind decides what happens
 * at the end: a grow buffer is enlarged, a wrap buffer continues at its start, and the others
 * refuse or cut the transfer. Element reads and writes first align the position, then move bytes
 * through GetBytes or PutBytes, and finally step on with Advance. Peek and poke work at a given
 * offset and leave the position alone. Besides its size, a buffer tracks how far it has been used,
 * which bounds the search for the end of a text. A phase keeps the alignment grid continuous when
 * a wrap buffer goes round.
 */
#include "Buffer/Buffer_Main.h"

#include <climits>
#include <cstring>

#include "Base/MemoryManager.h"

namespace {
// The result is a power of two from 1 to 512, which the address mask in Resize relies on. A
// request of 3 gives 4; 600 leaves 88 after the remainder and gives 128; 512 leaves 0 and gives 1.
int32_t AlignmentOf(int alignment)
{
    const int wanted = alignment > 0 ? alignment % 512 : 0;
    int32_t a = 1;
    while (a < wanted) a *= 2;
    return a;
}

int64_t Modulo(int64_t a, int64_t n)
{
    // In C++ the remainder takes the sign of a, so -3 % 8 is -3 and needs the 8 added to become 5.
    // n must be positive.
    const int64_t r = a % n;
    return r < 0 ? r + n : r;
}

// The bytes of an element to write; length -1 when the type is refused.
struct Encoded {
    uint8_t bytes[8];
    const uint8_t* data = bytes;
    int64_t length = -1;
};

Encoded Encode(int type, const BufferElement& e)
{
    Encoded out;
    if (type == eBuffer_String || type == eBuffer_Text) {
        if (e.text) {
            // Text is pointed to, not copied, so the caller's string must live until the bytes are
            // stored.
            out.data = reinterpret_cast<const uint8_t*>(e.text);
            // A string carries its terminating zero and a text does not: "abc" takes 4 bytes as
            // the first and 3 as the second.
            out.length = int64_t(std::strlen(e.text)) + (type == eBuffer_String ? 1 : 0);
        }
    } else if (IBuffer_NumberSize(type) > 0) {
        IBuffer_EncodeNumber(type, e, out.bytes);
        out.length = IBuffer_NumberSize(type);
    }
    return out;
}
}  // namespace

int IBuffer_TypeSize(int type)
{
    static const int kSizes[] = {0, 1, 1, 2, 2, 4, 4, 2, 4, 8, 1, 0, 8, 0};
    return type >= 0 && type <= eBuffer_Text ? kSizes[type] : 0;
}

IBuffer::IBuffer() = default;

IBuffer::IBuffer(int32_t size, int kind, int alignment) : m_alignment(AlignmentOf(alignment)), m_kind(kind)
{
    if (size < 0) size = 0;
    if (!Resize(size)) return;
    // The whole new buffer counts as used, so text searches may run to its end before anything is
    // written.
    m_usedSize = m_size;
}

// Null memory or a size of zero or less gives an empty buffer. The given memory is used where it
// lies, without being moved to an aligned address.
IBuffer::IBuffer(uint8_t* memory, int32_t size, int kind, int alignment, bool owns)
    : m_raw(memory), m_data(memory), m_size(memory && size > 0 ? size : 0), m_alignment(AlignmentOf(alignment)),
      m_kind(kind), m_usedSize(m_size), m_owns(owns)
{
    m_rawSize = m_size + m_alignment;
}

IBuffer::~IBuffer()
{
    if (m_owns) QS_FREE(m_raw);
}

// Members change only after the allocation has succeeded, so a failed resize leaves the buffer as
// it was. The block is larger than the size by one alignment, which leaves room to move the data
// up to an aligned address: with alignment 16, a block at 0x1008 has its data at 0x1010.
bool IBuffer::Resize(int32_t newSize)
{
    if (!SizeAllowed(newSize)) return false;
    const size_t rawSize = size_t(newSize) + size_t(m_alignment);
    const uintptr_t mask = uintptr_t(m_alignment) - 1;
    auto alignUp = [mask](uint8_t* p) {
        return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + mask) & ~mask);
    };
    uint8_t* raw;
    uint8_t* data;
    // Only a block that Resize itself allocated may be extended. Shrinking, or resizing any other
    // block, takes a new cleared block, copies what fits and frees the old one only if it is
    // owned.
    if (m_allocatedHere && newSize > m_size) {
        // The memory manager extends a large block without copying it. Nothing
        // is ever written past the size, so with the manager's cleared growth
        // every new byte reads 0.
        const size_t offset = size_t(m_data - m_raw);
        raw = static_cast<uint8_t*>(QS_REALLOC(m_raw, rawSize));
        if (!raw) return false;
        data = alignUp(raw);
        if (data != raw + offset) {
            // A block that moved may meet the grid at another offset.
            std::memmove(data, raw + offset, size_t(m_size));
            // The old bytes may have lain partly in the new area before the move, so it is cleared
            // again.
            std::memset(data + m_size, 0, size_t(newSize - m_size));
        }
    } else {
        raw = static_cast<uint8_t*>(QS_ALLOC(rawSize, true));
        if (!raw) return false;
        data = alignUp(raw);
        if (m_data) std::memcpy(data, m_data, size_t(newSize < m_size ? newSize : m_size));
        if (m_owns) QS_FREE(m_raw);
    }
    m_raw = raw;
    m_rawSize = newSize + m_alignment;
    m_data = data;
    m_size = newSize;
    m_owns = true;
    m_allocatedHere = true;
    // A position that the new size no longer contains restarts at 0, and the phase goes with it
    // because no turns have been made from there.
    if (m_position >= m_size) {
        m_position = 0;
        m_phase = 0;
    }
    const int32_t used = m_position > m_usedSize ? m_position : m_usedSize;
    m_usedSize = used < m_size ? used : m_size;
    return true;
}

// Growth doubles to keep repeated small writes cheap: size 10 with a needed end of 35 goes to 20
// and then 40.
bool IBuffer::GrowFor(int64_t end)
{
    if (end <= m_size) return true;
    // Doubling starts from one byte, so an empty buffer grows too.
    int64_t size = m_size > 0 ? m_size : 1;
    while (size < end) size *= 2;
    // When doubling passes the limit, the exact end is tried instead. The 512 held back is the
    // largest alignment, so size plus alignment still fits in 32 bits.
    if (size > INT32_MAX - 512) size = end;
    return end <= INT32_MAX - 512 && Resize(int32_t(size));
}

void IBuffer::AlignPosition()
{
    if (m_alignment <= 1) return;
    // The next position is the one where position plus phase is a multiple of the alignment. With
    // alignment 8, position 5 moves to 8 at phase 0, but to 6 at phase 2.
    const int64_t p = (int64_t(m_position) + m_phase + m_alignment - 1) / m_alignment * m_alignment - m_phase;
    // A grid point at or past the end of a wrap buffer lies at its start.
    if (m_kind == eBuffer_Wrap) Advance(p - m_position);
    else m_position = p > INT32_MAX ? INT32_MAX : int32_t(p);
}

void IBuffer::Advance(int64_t n)
{
    int64_t p = int64_t(m_position) + n;
    // Each turn shifts the grid by the size's remainder. With size 10 and alignment 4, moving 5
    // from position 8 gives 13, so one turn, position 3 and phase 2: 3 + 2 and 13 are the same
    // distance from a grid point. Other kinds may stand at or past the end.
    if (m_kind == eBuffer_Wrap && m_size > 0 && p >= m_size) {
        const int64_t turns = p / m_size;
        p -= turns * m_size;
        m_phase = int32_t(Modulo(m_phase + turns * (m_size % m_alignment), m_alignment));
    }
    m_position = p > INT32_MAX ? INT32_MAX : int32_t(p);
}

void IBuffer::RaiseUsed(int64_t end)
{
    if (end > m_size) end = m_size;
    if (end > m_usedSize) m_usedSize = int32_t(end);
}

void IBuffer::PutBytes(int64_t offset, const uint8_t* bytes, int64_t n)
{
    // Outside wrap buffers the caller must already have made sure that offset + n fits. A wrap
    // buffer must not be empty, since its size is the divisor below.
    if (m_kind != eBuffer_Wrap) {
        std::memcpy(m_data + offset, bytes, size_t(n));
        RaiseUsed(offset + n);
        return;
    }
    // Goes byte by byte because the end may be crossed at any point. Data longer than the buffer
    // overwrites its own beginning.
    for (int64_t i = 0; i < n; ++i) {
        const int64_t at = Modulo(offset + i, m_size);
        m_data[at] = bytes[i];
        RaiseUsed(at + 1);
    }
}

void IBuffer::GetBytes(int64_t offset, uint8_t* bytes, int64_t n) const
{
    if (m_kind != eBuffer_Wrap) {
        std::memcpy(bytes, m_data + offset, size_t(n));
        return;
    }
    for (int64_t i = 0; i < n; ++i) bytes[i] = m_data[Modulo(offset + i, m_size)];
}

int IBuffer::WriteElementGeneral(int type, const BufferElement& element)
{
    AlignPosition();
    // Room is checked before the type, so a full fixed buffer answers -2 even for a type that
    // would give -1. This also stops an empty wrap buffer before any division by its size. The
    // aligned position is kept when the write fails.
    if (m_position >= m_size && m_kind != eBuffer_Grow) return -2;
    const Encoded e = Encode(type, element);
    if (e.length < 0 || type == eBuffer_F16) return -1;
    const int64_t end = int64_t(m_position) + e.length;
    if (end > m_size) {
        if (m_kind == eBuffer_Grow) {
            if (!GrowFor(end)) return -2;
        } else if (m_kind != eBuffer_Wrap) {
            return -2;
        }
    }
    PutBytes(m_position, e.data, e.length);
    Advance(e.length);
    return 0;
}

int IBuffer::ReadElementGeneral(int type, BufferElement* out)
{
    *out = BufferElement{};
    AlignPosition();
    if (m_position < m_size) {
        if (type == eBuffer_String || type == eBuffer_Text) {
            const TextSpan span = TextAt(m_position);
            TextOut(span, m_position, out);
            // Steps over the terminator too, and by the same one byte when the text ended without
            // one.
            Advance(int64_t(out->length) + 1);
            return 0;
        }
        const int n = IBuffer_TypeSize(type);
        // In a wrap buffer a number may straddle the end: 4 bytes read at position 8 of 10 come
        // from 8, 9, 0 and 1.
        if (int64_t(m_position) + n <= m_size || m_kind == eBuffer_Wrap) {
            uint8_t bytes[8] = {};
            GetBytes(m_position, bytes, n);
            Advance(n);
            if (IBuffer_NumberSize(type) == 0) return -1;
            IBuffer_DecodeNumber(type, bytes, out);
            return 0;
        }
    }
    // Marks a read beyond the end. A refused type also returns -1 but does not set this value.
    out->real = -3;
    return -1;
}

bool IBuffer::PeekElement(int32_t offset, int type, BufferElement* out) const
{
    *out = BufferElement{};
    if (offset < 0 || m_size == 0) return false;
    int64_t at = offset;
    if (m_kind == eBuffer_Wrap) at = Modulo(at, m_size);
    if (type == eBuffer_String || type == eBuffer_Text) {
        if (at >= m_size) return false;
        TextOut(TextAt(int32_t(at)), int32_t(at), out);
        return true;
    }
    const int n = IBuffer_NumberSize(type);
    // With size 10 and a 4-byte number, offset 6 is the last one accepted. Wrap buffers take any
    // offset, already folded into range.
    if (n == 0 || (m_kind != eBuffer_Wrap && at > int64_t(m_size) - n)) return false;
    uint8_t bytes[8] = {};
    GetBytes(at, bytes, n);
    IBuffer_DecodeNumber(type, bytes, out);
    return true;
}

bool IBuffer::PokeElement(int32_t offset, int type, const BufferElement& element)
{
    if (offset < 0 || type == eBuffer_F16 || m_size == 0) return false;
    const Encoded e = Encode(type, element);
    // Refuses an empty text as well as an unknown type. A poke does not enlarge the buffer, not
    // even a grow buffer.
    if (e.length <= 0) return false;
    int64_t at = offset;
    if (m_kind == eBuffer_Wrap) at = Modulo(at, m_size);
    else if (at > int64_t(m_size) - e.length) return false;
    PutBytes(at, e.data, e.length);
    return true;
}

int IBuffer::WriteString(const char* text)
{
    static const char kMissing[] = {4, 0};
    BufferElement e;
    e.text = text ? text : kMissing;
    return WriteElement(eBuffer_String, e);
}

char* IBuffer::ReadString()
{
    AlignPosition();
    // Stops at the used part, whereas ReadElementGeneral accepts any position inside the size.
    if (m_position >= m_usedSize) return nullptr;
    const TextSpan span = TextAt(m_position);
    // An unterminated text gives null and is not consumed, though the position has been aligned.
    if (!span.ended) return nullptr;
    const size_t n = size_t(span.tail) + size_t(span.head);
    auto* text = static_cast<char*>(QS_ALLOC(n + 1, false));
    std::memcpy(text, m_data + m_position, size_t(span.tail));
    std::memcpy(text + span.tail, m_data, size_t(span.head));
    text[n] = '\0';
    Advance(int64_t(n) + 1);
    return text;
}

IBuffer::TextSpan IBuffer::TextAt(int32_t at) const
{
    TextSpan span;
    // Starting beyond the used part gives an empty, unended span instead of a negative length.
    const int32_t limit = m_usedSize > at ? m_usedSize : at;
    const auto* from = m_data + at;
    if (const void* nul = std::memchr(from, 0, size_t(limit - at))) {
        span.tail = int32_t(static_cast<const uint8_t*>(nul) - from);
        span.ended = true;
        return span;
    }
    span.tail = limit - at;
    // In a wrap buffer whose data fills it, the text runs on at its start,
    // at most up to where it began.
    if (m_kind != eBuffer_Wrap || m_usedSize != m_size) return span;
    const void* nul = std::memchr(m_data, 0, size_t(at));
    // For "abcd" written at 8 in a full wrap buffer of 10, tail is 2 for "ab" and head is 2 for
    // "cd", with the zero found at offset 2.
    span.head = nul ? int32_t(static_cast<const uint8_t*>(nul) - m_data) : at;
    span.ended = nul != nullptr;
    return span;
}

void IBuffer::TextOut(const TextSpan& span, int32_t at, BufferElement* out) const
{
    if (span.head == 0) {
        // This points into the buffer itself, so it holds only until the bytes change or move. No
        // terminator is added in either branch, so readers must go by the length.
        out->text = reinterpret_cast<const char*>(m_data + at);
    } else {
        // A text written round the end reads back whole.
        m_textScratch.assign(m_data + at, m_data + at + span.tail);
        m_textScratch.insert(m_textScratch.end(), m_data, m_data + span.head);
        out->text = reinterpret_cast<const char*>(m_textScratch.data());
    }
    out->length = span.tail + span.head;
    out->isText = true;
}

int32_t IBuffer::WriteBytes(const void* source, int32_t elementSize, int32_t count)
{
    // Multiplied in 64 bits so that the product can be compared with the limit before it is
    // narrowed.
    const int64_t total = int64_t(elementSize) * count;
    if (!source || elementSize <= 0 || count <= 0 || total > INT32_MAX) return 0;
    int64_t n = total;
    if (m_kind == eBuffer_Grow) {
        if (!GrowFor(int64_t(m_position) + n)) return 0;
    } else if (m_kind == eBuffer_Wrap) {
        if (m_size == 0) return 0;
        // A seek may have left the position past the end; advancing by 0 folds it back, so 23 in a
        // buffer of 10 becomes 3 and the phase counts both turns.
        if (m_position >= m_size) Advance(0);
    } else {
        if (m_position >= m_size) return 0;
        if (n > m_size - m_position) n = m_size - m_position;
    }
    PutBytes(m_position, static_cast<const uint8_t*>(source), n);
    Advance(n);
    return int32_t(n);
}

int32_t IBuffer::ReadBytes(void* destination, int32_t elementSize, int32_t count)
{
    const int64_t total = int64_t(elementSize) * count;
    if (!destination || elementSize <= 0 || count <= 0 || total > INT32_MAX || m_size == 0) return 0;
    int64_t n = total;
    // Only a wrap buffer may give more bytes than it holds, repeating from its start. The others
    // return the shorter count.
    if (m_kind != eBuffer_Wrap) {
        if (m_position >= m_size) return 0;
        if (n > m_size - m_position) n = m_size - m_position;
    }
    GetBytes(m_position, static_cast<uint8_t*>(destination), n);
    Advance(n);
    return int32_t(n);
}

int32_t IBuffer::Seek(int base, int32_t offset)
{
    switch (base) {
    case eBuffer_SeekStart:
        // May land past the end, where later reads and writes apply their own checks.
        m_position = offset > 0 ? offset : 0;
        m_phase = 0;
        break;
    case eBuffer_SeekRelative: {
        int64_t p = int64_t(m_position) + offset;
        if (m_kind == eBuffer_Wrap && m_size > 0) {
            // Whole turns round the buffer, forwards or back, each moving the grid.
            const int64_t turns = p >= 0 ? p / m_size : -((-p + m_size - 1) / m_size);
            // The turns are rounded down, so going back works too: p = -3 in a buffer of 10 is -1
            // turn and lands on 7.
            p -= turns * m_size;
            m_phase = int32_t(Modulo(m_phase + turns * (m_size % m_alignment), m_alignment));
        } else if (p < 0) {
            p = 0;
        }
        m_position = p > INT32_MAX ? INT32_MAX : int32_t(p);
        break;
    }
    case eBuffer_SeekEnd:
        // Counts back from the end: offset 3 of 10 gives 7, a negative offset gives 10, and one
        // beyond the size gives 0.
        m_position = m_size - (offset <= 0 ? 0 : offset < m_size ? offset : m_size);
        m_phase = 0;
        break;
    default:
        break;
    }
    return m_position;
}
