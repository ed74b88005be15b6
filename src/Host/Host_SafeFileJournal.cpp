/*
 * Encodes a log of file changes into a descriptor and parses such a log back from memory. Writing
 * goes through one writer in a fixed order: Begin once, Add per change, then End, which writes the
 * header last so that its sum covers the finished body. The first error stays in the writer, stops
 * further writes and comes back from End, so Begin and Add report nothing themselves. Reading
 * trusts no length or name until the sum has matched. Retire touches one field outside the sum, so
 * a retired log still reads as whole.
 */
#include "Host/Host_SafeFileJournal.h"
#include "Host/Host_SafeFileLedger.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
// The header: the mark, the sequence, the body's length, its records'
// count, the check sum of all these and the body, and whether the log is
// done (outside the sum: it changes once the log is).
constexpr char kMark[8] = {'q', 's', 'j', 'r', 'n', 'l', '\0', '\1'};
// The three summed fields lie side by side from 8 to 32, in the order HeaderSum takes them; the
// sum fills 32 to 40 and the retired field 40 to 48.
constexpr size_t kSequenceAt = 8, kLengthAt = 16, kCountAt = 24, kSumAt = 32, kRetiredAt = 40, kHeader = 48;
// Per record: kind, area, three lengths, two identities.
constexpr size_t kRecordHead = 2 + 3 * 2 + 2 * 32;
// Lengths are stored in two bytes, so 65535 is the longest text a log can hold.
constexpr size_t kMostName = 0xFFFF;

constexpr uint64_t kHashStart = 14695981039346656037ull;
// Carries on from the hash given, so hashing a body piece by piece gives the same value as hashing
// it whole; the writer does the first, the reader the second.
uint64_t Hash(uint64_t hash, const uint8_t* bytes, size_t size)
{
    for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

// Lowest byte first, whatever the machine's order: 258 in two bytes becomes 2, 1. Bits above size
// are dropped silently, so callers check lengths beforehand.
void PutNumber(uint8_t* at, uint64_t value, size_t size)
{
    for (size_t i = 0; i < size; ++i, value >>= 8) at[i] = uint8_t(value);
}

// Undoes PutNumber by starting at the last byte: 2, 1 gives 1, then 1 * 256 + 2 = 258.
uint64_t GetNumber(const uint8_t* at, size_t size)
{
    uint64_t value = 0;
    for (size_t i = size; i-- > 0;) value = value << 8 | at[i];
    return value;
}

// Fills 32 bytes. The signed time passes through an unsigned number, and GetIdentity's cast brings
// a negative one back.
void PutIdentity(uint8_t* at, const HostSafeFileIdentity& identity)
{
    PutNumber(at, identity.device, 8);
    PutNumber(at + 8, identity.inode, 8);
    PutNumber(at + 16, identity.size, 8);
    PutNumber(at + 24, uint64_t(identity.modified), 8);
}

HostSafeFileIdentity GetIdentity(const uint8_t* at)
{
    return {GetNumber(at, 8), GetNumber(at + 8, 8), GetNumber(at + 16, 8), int64_t(GetNumber(at + 24, 8))};
}

// The sum of the header's fields and the body, as the reader takes it.
uint64_t HeaderSum(uint64_t bodyHash, uint64_t sequence, uint64_t length, uint64_t count)
{
    uint8_t fields[24];
    PutNumber(fields, sequence, 8);
    PutNumber(fields + 8, length, 8);
    PutNumber(fields + 16, count, 8);
    return Hash(bodyHash, fields, sizeof fields);
}

// At offset, not the file's own: the end and the finisher may write one log's file at once.
bool WriteAt(int fd, const uint8_t* bytes, size_t size, uint64_t offset, int& error)
{
    return HostSafeFileLedger_WriteAll(fd, bytes, size, error, int64_t(offset));
}

void Flush(HostSafeFileLogWriter& writer)
{
    if (writer.used == 0 || writer.error) return;
    WriteAt(writer.fd, writer.buffer, writer.used, kHeader + writer.bodyLength - writer.used, writer.error);
    writer.used = 0;
}

void Put(HostSafeFileLogWriter& writer, const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    writer.hash = Hash(writer.hash, bytes, size);
    writer.bodyLength += size;
    while (size > 0 && !writer.error) {
        if (writer.used == sizeof writer.buffer) Flush(writer);
        const size_t part = size < sizeof writer.buffer - writer.used ? size : sizeof writer.buffer - writer.used;
        std::memcpy(writer.buffer + writer.used, bytes, part);
        writer.used += part;
        bytes += part;
        size -= part;
    }
}

void PutText(HostSafeFileLogWriter& writer, const char* text, size_t length)
{
    if (length > kMostName) {
        // No bytes of the text go in, and the error makes End fail before it writes a header.
        writer.error = ENAMETOOLONG;
        return;
    }
    uint8_t size[2];
    PutNumber(size, length, 2);
    Put(writer, size, 2);
    Put(writer, text, length);
}

// Reads the bytes of the body in order; a read past its end fails it.
struct Reader {
    const uint8_t* at;
    const uint8_t* end;
    bool failed = false;
    const uint8_t* Take(size_t size)
    {
        // Compares with what is left rather than moving the pointer first, so it never passes the
        // end. A failure sticks, which lets a caller take several pieces and check once.
        if (failed || size_t(end - at) < size) {
            failed = true;
            return nullptr;
        }
        const uint8_t* taken = at;
        at += size;
        return taken;
    }
    bool Text(std::string& text)
    {
        const uint8_t* size = Take(2);
        const uint8_t* bytes = size ? Take(GetNumber(size, 2)) : nullptr;
        if (bytes) text.assign(reinterpret_cast<const char*>(bytes), GetNumber(size, 2));
        return bytes != nullptr;
    }
};
}  // namespace

void HostSafeFileLog_Begin(HostSafeFileLogWriter& writer, int fd, const char* saveArea, const char* temporaryFolder)
{
    writer.fd = fd;
    writer.bodyLength = 0;
    writer.count = 0;
    writer.hash = kHashStart;
    writer.error = 0;
    writer.used = 0;
    PutText(writer, saveArea, std::strlen(saveArea));
    PutText(writer, temporaryFolder, std::strlen(temporaryFolder));
}

void HostSafeFileLog_Add(HostSafeFileLogWriter& writer, const HostSafeFileRecord& record)
{
    // Checked before the head is put: 65536 would be stored as 0 in its two bytes, and the reader
    // would then lose its place.
    if (record.targetLength > kMostName || record.sourceLength > kMostName || record.stageLength > kMostName) {
        writer.error = ENAMETOOLONG;
        return;
    }
    uint8_t head[kRecordHead];
    head[0] = record.kind;
    head[1] = record.area;
    PutNumber(head + 2, record.targetLength, 2);
    PutNumber(head + 4, record.sourceLength, 2);
    PutNumber(head + 6, record.stageLength, 2);
    PutIdentity(head + 8, record.file);
    PutIdentity(head + 40, record.prior);
    Put(writer, head, sizeof head);
    Put(writer, record.target, record.targetLength);
    Put(writer, record.source, record.sourceLength);
    Put(writer, record.stage, record.stageLength);
    ++writer.count;
}

int HostSafeFileLog_End(HostSafeFileLogWriter& writer, uint64_t sequence)
{
    Flush(writer);
    if (writer.error) return writer.error;
    // Zeroed, so the retired field starts at 0 and the log counts as not done.
    uint8_t header[kHeader] = {};
    std::memcpy(header, kMark, sizeof kMark);
    PutNumber(header + kSequenceAt, sequence, 8);
    PutNumber(header + kLengthAt, writer.bodyLength, 8);
    PutNumber(header + kCountAt, writer.count, 8);
    PutNumber(header + kSumAt, HeaderSum(writer.hash, sequence, writer.bodyLength, writer.count), 8);
    if (!WriteAt(writer.fd, header, sizeof header, 0, writer.error)) return writer.error;
    // Zero is returned only once the sync of body and header has succeeded.
    return fdatasync(writer.fd) == 0 ? 0 : errno;
}

// Neither syncs nor reports a failed write; where the field stays 0, the log still reads as not
// retired.
void HostSafeFileLog_Retire(int fd)
{
    uint8_t retired[8];
    PutNumber(retired, 1, 8);
    int error = 0;
    WriteAt(fd, retired, sizeof retired, kRetiredAt, error);
}

// What log holds is meaningful only when this returns true, as a late failure leaves it partly
// filled.
bool HostSafeFileLog_Read(const uint8_t* bytes, size_t size, HostSafeFileLog& log)
{
    log = {};
    if (size < kHeader || std::memcmp(bytes, kMark, sizeof kMark) != 0) return false;
    const uint64_t sequence = GetNumber(bytes + kSequenceAt, 8), length = GetNumber(bytes + kLengthAt, 8);
    const uint64_t count = GetNumber(bytes + kCountAt, 8);
    // The size check above keeps this subtraction from wrapping, while adding the header to a wild
    // length could overflow. Bytes past the body are allowed and ignored.
    if (length > size - kHeader) return false;
    const uint8_t* body = bytes + kHeader;
    if (HeaderSum(Hash(kHashStart, body, length), sequence, length, count) != GetNumber(bytes + kSumAt, 8)) return false;
    log.sequence = sequence;
    log.retired = GetNumber(bytes + kRetiredAt, 8) != 0;
    Reader reader{body, body + length};
    if (!reader.Text(log.saveArea) || !reader.Text(log.temporaryFolder)) return false;
    // Each record takes at least its head: a count past that is no log's.
    if (count > length / kRecordHead) return false;
    // A body of 720 bytes can reserve ten records at most, so a wild count cannot ask for huge
    // memory.
    log.records.reserve(count);
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* head = reader.Take(kRecordHead);
        if (!head) return false;
        HostSafeFileRecord record;
        record.kind = head[0];
        record.area = head[1];
        record.targetLength = GetNumber(head + 2, 2);
        record.sourceLength = GetNumber(head + 4, 2);
        record.stageLength = GetNumber(head + 6, 2);
        record.file = GetIdentity(head + 8);
        record.prior = GetIdentity(head + 40);
        const uint8_t* target = reader.Take(record.targetLength);
        const uint8_t* source = reader.Take(record.sourceLength);
        const uint8_t* stage = reader.Take(record.stageLength);
        if (reader.failed) return false;
        // These point into the caller's bytes and have no ending zero: the bytes must outlive the
        // records, and the lengths must be used. The two folder texts are copies.
        record.target = reinterpret_cast<const char*>(target);
        record.source = reinterpret_cast<const char*>(source);
        record.stage = reinterpret_cast<const char*>(stage);
        log.records.push_back(record);
    }
    // Bytes left over after the last record mean that count and body disagree, so the log is
    // refused.
    return reader.at == reader.end;
}
