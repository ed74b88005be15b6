// Writes the seed corpus of the number-text fuzzer.
#include "TextSeeds.h"
#include "FuzzEntry.h"

static int WriteSeeds(const std::string& folder)
{
    // The sixth literal is split before the 8 because a hex escape takes in every hex digit that
    // follows it. 1e999 and .5e-400 lie beyond a double's range, at either end.
    return WriteTextSeeds(folder,
                          {
                              " 12 ",
                              "-0x1A",
                              "0xFFFFFFFF",
                              "3.5e2xyz",
                              "+Infinity",
                              "\xC2\xA0" "8\xE2\x80\xA8",
                              "1e999",
                              ".5e-400",
                              "0x1p-3",
                              "nan(123)",
                          });
}

QS_SEED_WRITER(JS_Number, WriteSeeds);
