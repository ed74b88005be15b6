// Writes the seed corpus of the JSON.parse and Date.parse fuzzer.
#include "TextSeeds.h"

int main(int argc, char** argv)
{
    return WriteTextSeeds(argc, argv,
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
