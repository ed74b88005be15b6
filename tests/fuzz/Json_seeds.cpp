// Writes the seed corpus of the json_decode fuzzer.
#include "TextSeeds.h"
#include "FuzzEntry.h"

static int WriteSeeds(const std::string& folder)
{
    // The doubled backslashes leave the escapes for the JSON reader to decode. -12345678901 does
    // not fit in 32 bits, and 17 has no object or array around it.
    return WriteTextSeeds(folder,
                          {
                              "{ \"a\": 1, \"b\": [1, 2.5, \"three\", null, true], \"c\": { \"d\": {} } }",
                              "[[1,2],[3,[4,{\"deep\":\"x\"}]]]",
                              "17",
                              "{x",
                              "{\"s\":\"\\u00e9\\n\\\"\",\"n\":-12345678901,\"e\":1e300,\"z\":-0.0}",
                          });
}

QS_SEED_WRITER(Json, WriteSeeds);
