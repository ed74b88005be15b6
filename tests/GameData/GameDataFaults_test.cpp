/*
 * Damages a small, valid game image in memory, loads it and checks that the loader refuses it with
 * a message naming the chunk and the bad value. One test cuts the image at each length, one
 * overwrites single words or tags from a table of cases, one checks the exit of the process after
 * a refusal, and one loads from read-only pages. The tests share the loader's global state and its
 * last error, so a test that loads repeatedly unloads between damaged images, after reading the
 * error.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "Runner/GameChunks.h"
#include "GameData/GameData.h"
#include "GameData/GameHeader.h"
#include "Runner/Runner_LoadGame.h"
#include "support/GameFiles.h"
#include "Runner/Runner_GameHeader.h"
#include "World/ChunkBytes.h"

namespace QS_FILE_ID {

namespace {
struct GameDataFaultsTest : ::testing::Test {
    // Runs even when an ASSERT has left the test early, so no loaded game carries over into the
    // next test.
    void TearDown() override { testgames::Unload(); }
};

using chunkbytes::PutU32;

// File offset of the payload of the first chunk with this tag.
size_t PayloadOf(const std::vector<uint8_t>& bytes, const char* tag)
{
    // Offset 0 lies in the container's own header, so no payload can start there and 0 can stand
    // for a missing chunk.
    const uint32_t at = chunkbytes::Payload(bytes, tag);
    if (at == 0) ADD_FAILURE() << "no chunk " << tag;
    return at;
}

// Offsets just past each chunk, in file order. The walk starts at 8, after the container's tag and
// length word, and trusts the lengths, so it needs an undamaged image. A first chunk with a
// 16-byte payload ends at 8 + 8 + 16 = 32, where the next tag starts.
std::vector<size_t> ChunkEnds(const std::vector<uint8_t>& bytes)
{
    std::vector<size_t> ends;
    for (size_t pos = 8; pos + 8 <= bytes.size();) {
        pos += 8 + GameData_U32(bytes.data() + pos + 4);
        ends.push_back(pos);
    }
    return ends;
}

TEST_F(GameDataFaultsTest, EveryTruncationPointFailsCleanlyWithAMessage)
{
    const std::vector<uint8_t> game = testgames::SmallGame();
    const std::vector<size_t> ends = ChunkEnds(game);
    for (size_t n = 0; n < game.size(); ++n) {
        SCOPED_TRACE(n);
        // A cut copy of exactly n bytes, so any read past it is caught.
        std::vector<uint8_t> cut(game.begin(), game.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_FALSE(testgames::LoadBoth(cut));
        EXPECT_NE(GameData_LastError()[0], '\0');
        // The error is read before this, and the first load is dropped before its buffer is
        // patched and loaded again.
        testgames::Unload();
        // The same cut with the container's length word made to agree: a cut
        // inside a chunk is refused; a cut between chunks is a smaller file,
        // refused only when it lost what the rest refers to (the strings).
        if (n < 8) continue;
        // The length word counts what follows the first 8 bytes, hence n - 8. Below 8 bytes the
        // word itself is cut, and writing it would run past the buffer.
        PutU32(cut, 4, static_cast<uint32_t>(n - 8));
        // At n == 8 only the container header is left. ChunkEnds does not list that point because
        // it records positions after a chunk, so it is named here.
        const bool between = n == 8 || std::find(ends.begin(), ends.end(), n) != ends.end();
        const bool loaded = testgames::LoadBoth(cut);
        if (!between) {
            EXPECT_FALSE(loaded);
        }
        // A cut between chunks may load or not; only a refusal owes a message.
        if (!loaded) {
            EXPECT_NE(GameData_LastError()[0], '\0');
        }
        testgames::Unload();
    }
}

TEST_F(GameDataFaultsTest, GarbledCountsAndOffsetsAreRefusedNamingTheChunk)
{
    const std::vector<uint8_t> game = testgames::SmallGame();
    // The message is a fragment of the expected error, so a case can leave out offsets that depend
    // on the image's layout.
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> garble;
        const char* message;
    };
    // Expected numbers follow from the damage. A list needs 4 bytes for its count and 4 for each
    // entry: TPAG count 100 needs 4 + 400 = 404. STRG count 0xFFFFFFFF needs 17179869184, which
    // would be 0 in 32 bits, so the size has to be worked out wider. A string reference points at
    // the characters, with the record's length word 4 bytes before: 0xFFFFFFF0 is reported as
    // record 4294967276. The chunk's length word sits at payload - 4 and its tag at payload - 8.
    const Case cases[] = {
        {"chunk length", [](auto& b) { PutU32(b, PayloadOf(b, "LANG") - 4, 0x7FFFFFFF); },
         "chunk LANG: payload of 2147483647 bytes at offset"},
        {"GEN8 room count", [](auto& b) { PutU32(b, PayloadOf(b, "GEN8") + 128, 0x40000000); },
         "chunk GEN8: room count 1073741824 does not fit"},
        {"GEN8 game name", [](auto& b) { PutU32(b, PayloadOf(b, "GEN8") + 40, 0xFFFFFFF0); },
         "chunk GEN8: string record at offset 4294967276 lies outside the file"},
        {"GEN8 string in the middle of nowhere", [](auto& b) { PutU32(b, PayloadOf(b, "GEN8") + 8, 30); },
         "chunk GEN8: string at offset 30"},
        {"GEN8 game speed", [](auto& b) { PutU32(b, PayloadOf(b, "GEN8") + 128 + 4 + 8 + 40, 0x7FC00000); },
         "chunk GEN8: game speed nan is not a positive number"},
        {"GEN8 too short", [](auto& b) { b[PayloadOf(b, "GEN8") + 1] = 200; PutU32(b, PayloadOf(b, "GEN8") + 128, 1000); },
         "chunk GEN8: room count 1000 does not fit"},
        {"STRG count", [](auto& b) { PutU32(b, PayloadOf(b, "STRG"), 0xFFFFFFFF); },
         "chunk STRG: count 4294967295 needs 17179869184 bytes"},
        {"STRG record length", [](auto& b) {
             // The word after the count is the offset of the first string record, and that record
             // opens with its length, which is overwritten here.
             const size_t strg = PayloadOf(b, "STRG");
             PutU32(b, GameData_U32(b.data() + strg + 4), 0xFFFFFF00);
         }, "chunk STRG: string at offset"},
        {"STRG missing NUL", [](auto& b) {
             const size_t strg = PayloadOf(b, "STRG");
             // The terminator follows the characters: a record at 100 with length 4 holds them at
             // 104 to 107 and its NUL at 108.
             const uint32_t record = GameData_U32(b.data() + strg + 4);
             b[record + 4 + GameData_U32(b.data() + record)] = 'x';
         }, "is not terminated after its"},
        {"OPTN constant count", [](auto& b) { PutU32(b, PayloadOf(b, "OPTN") + 60, 0x20000000); },
         "chunk OPTN: constant count 536870912 does not fit"},
        {"OPTN constant name", [](auto& b) { PutU32(b, PayloadOf(b, "OPTN") + 64, 5); },
         "chunk OPTN: string reference 5 lies outside the file"},
        {"LANG counts", [](auto& b) { PutU32(b, PayloadOf(b, "LANG") + 4, 0x10000); },
         "chunk LANG: 65536 languages of 1 entries need"},
        {"TPAG entry offset", [](auto& b) { PutU32(b, PayloadOf(b, "TPAG") + 8, 12); },
         "chunk TPAG: entry 1 at offset 12 (22 bytes) lies outside the chunk"},
        {"TPAG count", [](auto& b) { PutU32(b, PayloadOf(b, "TPAG"), 100); }, "chunk TPAG: count 100 needs 404 bytes"},
        {"TXTR record", [](auto& b) { PutU32(b, PayloadOf(b, "TXTR") + 4, 0xFFFFFFFC); },
         "chunk TXTR: texture record 0 at offset 4294967292"},
        {"TXTR image", [](auto& b) {
             const uint32_t record = GameData_U32(b.data() + PayloadOf(b, "TXTR") + 4);
             // The file's size is the first offset outside it, the smallest value that must be
             // refused.
             PutU32(b, record + 4, static_cast<uint32_t>(b.size()));
         }, "chunk TXTR: image of texture 0 at offset"},
        {"second header", [](auto& b) { std::memcpy(b.data() + PayloadOf(b, "SPRT") - 8, "GEN8", 4); },
         "chunk GEN8: a second general header at offset"},
        {"no header", [](auto& b) { std::memcpy(b.data() + PayloadOf(b, "GEN8") - 8, "XXXX", 4); },
         "chunk FORM: the file has no general header (GEN8)"},
        {"GLOB count", [](auto& b) { PutU32(b, PayloadOf(b, "GLOB"), 3); }, "chunk GLOB: count 3 needs 16 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages a fresh copy, so its message can come only from its own change.
        std::vector<uint8_t> bytes = game;
        c.garble(bytes);
        EXPECT_FALSE(testgames::LoadBoth(bytes));
        EXPECT_NE(std::string(GameData_LastError()).find(c.message), std::string::npos) << GameData_LastError();
        testgames::Unload();
    }
}

TEST_F(GameDataFaultsTest, RefusedGameEndsTheProcessWithItsMessage)
{
    std::vector<uint8_t> game = testgames::SmallGame();
    PutU32(game, PayloadOf(game, "TPAG"), 100);
    EXPECT_FALSE(testgames::LoadBoth(game));
    // The exit happens in a child process, which inherits the error left by the failed load above;
    // nothing may unload or load in between. The text is matched against the child's stderr.
    EXPECT_EXIT(RunnerRefuseGameData(), ::testing::ExitedWithCode(1),
                "Game data error in chunk TPAG: count 100 needs 404 bytes but the payload holds 56");
}

TEST_F(GameDataFaultsTest, LoadingNeverWritesIntoTheImage)
{
    const std::vector<uint8_t> game = testgames::SmallGame();
    const size_t pageSize = 4096;
    // Rounded up to whole pages, since protection applies by page: 5000 bytes would map 8192.
    const size_t mapped = (game.size() + pageSize - 1) / pageSize * pageSize;
    void* page = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(page, MAP_FAILED);
    std::memcpy(page, game.data(), game.size());
    // From here a write into the image faults and kills the test process, so reaching the end is
    // itself part of the check.
    ASSERT_EQ(mprotect(page, mapped, PROT_READ), 0);
    const uint8_t* image = static_cast<const uint8_t*>(page);
    for (int pass = 0; pass < 2; ++pass) {  // a restart reads the same image again
        EXPECT_TRUE(LoadGameHeader(image, static_cast<uint32_t>(game.size())));
        EXPECT_TRUE(LoadGameChunks(image, static_cast<uint32_t>(game.size()))) << GameData_LastError();
    }
    // Unloading comes before unmapping, while the image the loader was given can still be read.
    testgames::Unload();
    munmap(page, mapped);
}
}  // namespace

}  // namespace QS_FILE_ID
