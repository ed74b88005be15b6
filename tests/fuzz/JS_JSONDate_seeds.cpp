// Writes the seed corpus of the JSON.parse and Date.parse fuzzer.
#include "TextSeeds.h"
#include "FuzzEntry.h"

// The fuzzer hands every text to both parsers, so the bare dates also serve as malformed JSON.
static int WriteSeeds(const std::string& folder)
{
    // The offset makes the first date 08:20:30.456 in UTC. The last is the final millisecond of
    // year 9999, where the fuzzer's round-trip check ends.
    return WriteTextSeeds(folder,
                          {
                              "{\"a\": 1, \"b\": [1], \"c\": null, \"d\": true, \"e\": \"x\", \"f\": {\"g\": 2.5}}",
                              "{} x",
                              "[1, [2, [3]], {\"k\": \"v\"}]",
                              "{'q': /* note */ 1}",
                              "2020-05-17T10:20:30.456+02:00",
                              "2020-05-17",
                              "9999-12-31T23:59:59.999Z",
                              "\"\\u00e9\\/\"",
                          });
}

QS_SEED_WRITER(JS_JSONDate, WriteSeeds);
