// Writes the seed corpus of the achievement cache reader's fuzzer.
#include "TextSeeds.h"
#include "FuzzEntry.h"

// Builds cache records from a word, a zero-terminated name and another word. The seeds hold one
// record, two records, one starting with 7, and a whole record followed by one that ends inside
// its name.
static int WriteSeeds(const std::string& folder)
{
    // The explicit length 9 keeps the name's closing zero, which a plain literal would lose.
    const std::string score = SeedWords({1}) + std::string("hiscores\0", 9) + SeedWords({12345});
    const std::string progress = SeedWords({2}) + std::string("ach_first\0", 10) + SeedWords({0x3F400000});
    return WriteByteSeeds(folder,
                          {
                              score,
                              score + progress,
                              progress + SeedWords({7}) + std::string("odd\0", 4) + SeedWords({0}),
                              score + std::string("\x03\x00\x00\x00name", 8),
                          });
}

QS_SEED_WRITER(AchievementCache, WriteSeeds);
