// Writes the seed corpus of the MPEG audio fuzz target: a short tone, silent
// frames, and a tone cut in the middle of a frame.
#include "TextSeeds.h"
#include "support/Mp3Fixture.h"
#include "FuzzEntry.h"

static int WriteSeeds(const std::string& folder)
{
    const std::vector<uint8_t> tone = mp3test::Tone(6);
    const std::vector<uint8_t> silent = mp3test::Tone(3, 0);
    return WriteByteSeeds(folder,
                          {std::string(tone.begin(), tone.end()), std::string(silent.begin(), silent.end()),
                           std::string(tone.begin(), tone.begin() + mp3test::kFrameBytes * 2 + 50)});
}

QS_SEED_WRITER(Mp3, WriteSeeds);
