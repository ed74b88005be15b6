// Writes the seed corpus of the text-file number reader's fuzzer.
#include "TextSeeds.h"
#include "FuzzEntry.h"

static int WriteSeeds(const std::string& folder)
{
    // The byte order mark has a literal of its own, because \xBF directly followed by 8 would take
    // the 8 as another hex digit.
    return WriteTextSeeds(folder,
                          {
                              "1 2\r\n3\r\n",
                              "1.5e3\t-0.25 +4\n7\r\n   ",
                              "0x1.8p+3 inf -INFINITY nan(chars_1) NaN",
                              "12ab 1,5 .5 5. e5 1e 1e+ -",
                              "\xEF\xBB\xBF" "8 9",
                          });
}

QS_SEED_WRITER(TextFile, WriteSeeds);
