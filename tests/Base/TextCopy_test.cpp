/*
 * Checks two helpers whose results the caller frees with QS_FREE: one trims white space from a
 * text into a char* slot, the other narrows 16-bit text to one byte per unit.
 */
#include "Base/TextCopy.h"

#include <gtest/gtest.h>

#include "Base/MemoryManager.h"

namespace QS_FILE_ID {

TEST(TextCopyTest, TrimStringCases)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"  x y  ", "x y"},
        {"   ", ""},
        {"", ""},
        {"\t\r\nname\n", "name"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},      // a UTF-8 character at the end stays
        {"\xC3\xA9t\xC3\xA9 ", "\xC3\xA9t\xC3\xA9"},
        {nullptr, ""},
    };
    for (const Case& c : cases) {
        char* slot = nullptr;
        TrimString(&slot, c.in);
        // Null or all-blank input must still give an allocated empty string.
        ASSERT_NE(slot, nullptr);
        EXPECT_STREQ(slot, c.out);
        QS_FREE(slot);
    }
}

TEST(TextCopyTest, TrimStringReplacesAndMayTrimItsOwnText)
{
    char* slot = nullptr;
    TrimString(&slot, " first ");
    char* old = slot;
    TrimString(&slot, slot);  // the slot's own text
    // A new address shows a separate copy and not an edit in place. The old pointer is only
    // compared, not read.
    EXPECT_NE(slot, old);
    EXPECT_STREQ(slot, "first");
    TrimString(&slot, "second");
    EXPECT_STREQ(slot, "second");
    QS_FREE(slot);
}

TEST(TextCopyTest, WideToNarrowKeepsTheLowBytes)
{
    char* narrow = WideToNarrow(u"Ab\u00e9\u20ac");
    ASSERT_NE(narrow, nullptr);
    // U+00E9 becomes E9 and U+20AC becomes AC, so the result is not UTF-8.
    EXPECT_STREQ(narrow, "Ab\xE9\xAC");
    QS_FREE(narrow);
    EXPECT_EQ(WideToNarrow(nullptr), nullptr);
}

}  // namespace QS_FILE_ID
