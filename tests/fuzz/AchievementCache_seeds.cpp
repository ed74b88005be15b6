// Writes the seed corpus of the achievement cache reader's fuzzer.
#include "TextSeeds.h"

int main(int argc, char** argv)
{
    const std::string score = SeedWords({1}) + std::string("hiscores\0", 9) + SeedWords({12345});
    const std::string progress = SeedWords({2}) + std::string("ach_first\0", 10) + SeedWords({0x3F400000});
    return WriteByteSeeds(argc, argv,
                          {
                              score,
                              score + progress,
                              progress + SeedWords({7}) + std::string("odd\0", 4) + SeedWords({0}),
                              score + std::string("\x03\x00\x00\x00name", 8),
                          });
}
