// Writes the seed corpus of the String-method fuzzer: receiver, search text
// and replacement text separated by NUL bytes.
#include <string>

#include "TextSeeds.h"
#include "FuzzEntry.h"

static int WriteSeeds(const std::string& folder)
{
    using namespace std::string_literals;
    return WriteByteSeeds(folder,
                          {
                              "a-b-c\0-\0+"s,
                              "abc\0b\0[$&$$$`$']"s,
                              "abc\0\0x"s,
                              "h\xC3\xA9llo\0\0$"s,
                              "\xF0\x9D\x84\x9E,\xF0\x9D\x84\x9E\0,\0$'$`"s,
                              "aaaa\0aa\0$1"s,
                          });
}

QS_SEED_WRITER(JS_String, WriteSeeds);
