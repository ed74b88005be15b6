// Writes the seed corpus of the reliable UDP fuzzer: an unsequenced packet,
// data, and an acknowledgement of two sequences. Each starts with an odd
// byte, so the fuzzer gives it a correct CRC.
#include "TextSeeds.h"
#include "FuzzEntry.h"

static int WriteSeeds(const std::string& folder)
{
    return WriteByteSeeds(folder,
                          {
                              SeedWords({1, 0}) + "loose",
                              SeedWords({1, 1, 7}) + "data",
                              SeedWords({1, 2, 8, 1, 7}),
                          });
}

QS_SEED_WRITER(Network_Rely, WriteSeeds);
