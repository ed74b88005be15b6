#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Host/Host_SafeFileJournal.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
HostSafeFileRecord Record(uint8_t kind, const char* target, const char* source, const char* stage, uint64_t inode)
{
    HostSafeFileRecord record;
    record.kind = kind;
    record.target = target;
    record.targetLength = std::strlen(target);
    record.source = source;
    record.sourceLength = std::strlen(source);
    record.stage = stage;
    record.stageLength = std::strlen(stage);
    record.file = {7, inode, 3, 1234567890123};
    return record;
}

std::vector<uint8_t> Bytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Writes records as the log of sequence into path, over what it held: 0 or the error.
int WriteLog(const std::string& path, const std::vector<HostSafeFileRecord>& records, uint64_t sequence)
{
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    static HostSafeFileLogWriter writer;
    HostSafeFileLog_Begin(writer, fd, "/save/Game", "/tmp");
    for (const HostSafeFileRecord& record : records) HostSafeFileLog_Add(writer, record);
    const int error = HostSafeFileLog_End(writer, sequence);
    close(fd);
    return error;
}
}  // namespace

// A log reads back as written, over a longer one written before it, and once
// retired says so; many records pass through the writer's buffer whole.
TEST(HostSafeFileJournal, ALogReadsBackAsWritten)
{
    const TempFolder dir;
    const std::string path = dir / "log";
    std::vector<HostSafeFileRecord> many;
    const std::string longName(300, 'n');
    for (int i = 0; i < 200; ++i) many.push_back(Record(kHostSafeFileSave, longName.c_str(), "", ".n.1-0.qssave", i + 1));
    ASSERT_EQ(WriteLog(path, many, 1), 0);
    const std::vector<HostSafeFileRecord> records = {
        Record(kHostSafeFileRename, "b/x.txt", "a/x.txt", ".x.txt.1-00.qssave", 11),
        Record(kHostSafeFileDelete, "y.txt", "", "", 12)};
    ASSERT_EQ(WriteLog(path, records, 2), 0);
    std::vector<uint8_t> bytes = Bytes(path);
    HostSafeFileLog log;
    ASSERT_TRUE(HostSafeFileLog_Read(bytes.data(), bytes.size(), log));
    EXPECT_EQ(log.sequence, 2u);
    EXPECT_FALSE(log.retired);
    EXPECT_EQ(log.saveArea, "/save/Game");
    EXPECT_EQ(log.temporaryFolder, "/tmp");
    ASSERT_EQ(log.records.size(), 2u);
    const HostSafeFileRecord& rename = log.records[0];
    EXPECT_EQ(rename.kind, kHostSafeFileRename);
    EXPECT_EQ(std::string(rename.target, rename.targetLength), "b/x.txt");
    EXPECT_EQ(std::string(rename.source, rename.sourceLength), "a/x.txt");
    EXPECT_EQ(std::string(rename.stage, rename.stageLength), ".x.txt.1-00.qssave");
    EXPECT_EQ(rename.file, (HostSafeFileIdentity{7, 11, 3, 1234567890123}));
    EXPECT_EQ(log.records[1].stageLength, 0u);

    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    HostSafeFileLog_Retire(fd);
    close(fd);
    bytes = Bytes(path);
    ASSERT_TRUE(HostSafeFileLog_Read(bytes.data(), bytes.size(), log));
    EXPECT_TRUE(log.retired);
}

// A log torn anywhere by a cut before its sync, or changed in any byte it
// sums, is no log: a start never follows part of one.
TEST(HostSafeFileJournal, ATornOrChangedLogIsNoLog)
{
    const TempFolder dir;
    const std::string path = dir / "log";
    ASSERT_EQ(WriteLog(path, {Record(kHostSafeFileDelete, "keep.txt", "", "", 5)}, 1), 0);
    const std::vector<uint8_t> bytes = Bytes(path);
    HostSafeFileLog log;
    for (size_t size = 0; size < bytes.size(); ++size)
        EXPECT_FALSE(HostSafeFileLog_Read(bytes.data(), size, log)) << "cut at " << size;
    for (size_t at = 0; at < bytes.size(); ++at) {
        // The retired mark alone lies outside the sum.
        if (at >= 40 && at < 48) continue;
        std::vector<uint8_t> changed = bytes;
        changed[at] ^= 0x20;
        EXPECT_FALSE(HostSafeFileLog_Read(changed.data(), changed.size(), log)) << "byte " << at;
    }
    // A name longer than a record holds fails the log as it is written.
    const std::string tooLong(70000, 'x');
    EXPECT_EQ(WriteLog(path, {Record(kHostSafeFileDelete, tooLong.c_str(), "", "", 5)}, 2), ENAMETOOLONG);
}

}  // namespace QS_FILE_ID
