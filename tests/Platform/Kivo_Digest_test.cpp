// Digests of texts and files and base64, against the published vectors.
#include "Platform/Kivo_Digest.h"

#include <gtest/gtest.h>

#include <string>

#include "Function/BuiltinCallFixture.h"
#include "support/FileWorld.h"

namespace QS_FILE_ID {

namespace {
// The digest built-ins are registered after the base fixture is set up, so that Str can call them
// by their script names.
struct Digests : BuiltinCallFixture {
    void SetUp() override
    {
        BuiltinCallFixture::SetUp();
        InitKivoDigestFunctions();
    }
};

TEST_F(Digests, TextDigestsMatchTheStandardVectors)
{
    struct Case {
        const char* function;
        const char* text;
        const char* digest;
    };
    // The 56-letter text does not fit one 64-byte SHA-1 block once its end marker and 8-byte
    // length are added (56 + 1 + 8 = 65), so it exercises a second block. Empty text has no UTF-16
    // bytes either, which is why both MD5 variants agree on it.
    const Case cases[] = {
        {"md5_string_utf8", "", "d41d8cd98f00b204e9800998ecf8427e"},
        {"md5_string_utf8", "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"md5_string_utf8", "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"sha1_string_utf8", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"sha1_string_utf8", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"sha1_string_utf8", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        // UTF-16: 61 00 62 00 63 00.
        {"md5_string_unicode", "abc", "ce1473cf80c6b3fda8e3dfc006adc315"},
        {"sha1_string_unicode", "abc", "9f04f41a848514162050e3d68c1a7abb441dc2b5"},
        {"md5_string_unicode", "", "d41d8cd98f00b204e9800998ecf8427e"},
    };
    for (const Case& c : cases) EXPECT_EQ(Str(c.function, {S(c.text)}), c.digest) << c.function << " " << c.text;
}

TEST(Utf16Bytes, UnitsAreLittleEndianWithSurrogatePairs)
{
    // The expected strings hold NULs, so their length of 4 is given. C3 A9 is U+00E9, stored as E9
    // 00. For U+1F600, taking off 0x10000 leaves 0xF600, whose upper ten bits give D800 + 3D and
    // lower ten DC00 + 200.
    EXPECT_EQ(Kivo_Utf16Bytes("a\xC3\xA9"), std::string("a\0\xE9\0", 4));
    // U+1F600 as D83D DE00.
    EXPECT_EQ(Kivo_Utf16Bytes("\xF0\x9F\x98\x80"), std::string("\x3D\xD8\x00\xDE", 4));
}

TEST_F(Digests, Base64RoundTripsAndStopsAtANul)
{
    // One, two and three input bytes cover the three endings: two padding signs, one, and none.
    const char* const cases[][2] = {{"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"", ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(Str("base64_encode", {S(c[0])}), c[1]) << c[0];
        EXPECT_EQ(Str("base64_decode", {S(c[1])}), c[0]) << c[1];
    }
    // "ab\0cd" encoded: the text ends at the NUL.
    EXPECT_EQ(Str("base64_decode", {S("YWIAY2Q=")}), "ab");
    // Decoding stops at a character outside the alphabet.
    EXPECT_EQ(Str("base64_decode", {S("YWJj*YWJj")}), "abc");
}

TEST_F(Digests, FileDigestsPreferTheSaveArea)
{
    FileWorld world;
    ASSERT_TRUE(world.Enter());
    // The two copies of both.txt differ, so the digest shows which one was read: that of "abc"
    // means the save area won. A missing file gives an empty text, not the digest of empty data.
    world.root.Write("save/both.txt", "abc");
    world.root.Write("game/both.txt", "message digest");
    world.root.Write("game/bundle.txt", "message digest");
    EXPECT_EQ(Str("md5_file", {S("both.txt")}), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Str("sha1_file", {S("both.txt")}), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Str("md5_file", {S("bundle.txt")}), "f96b697d7cb7938d525a2f31aaf161d0");
    EXPECT_EQ(Str("md5_file", {S("missing.txt")}), "");
    EXPECT_EQ(Str("sha1_file", {S("missing.txt")}), "");
    EXPECT_TRUE(world.Leave());
}
}  // namespace

}  // namespace QS_FILE_ID
