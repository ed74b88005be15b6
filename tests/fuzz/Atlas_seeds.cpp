// Writes the seed corpus of the atlas fuzzer.
#include "TextSeeds.h"
#include "FuzzEntry.h"

// Writes three atlas texts. The first has two pages, with optional fields such as split and pad
// present in one region and absent in the other. The second stops after a page's size, and the
// third has unindented fields, a number beyond 32 bits, a zero size and an empty index.
static int WriteSeeds(const std::string& folder)
{
    return WriteTextSeeds(folder,
                          {
                              "\nhero.png\nsize: 64, 32\nformat: RGBA8888\nfilter: Linear, MipMapLinearLinear\nrepeat: xy\n"
                              "head\n  rotate: true\n  xy: 2, 4\n  size: 10, 20\n  split: 1, 2, 3, 4\n  pad: 5, 6, 7, 8\n"
                              "  orig: 12, 22\n  offset: 1, 1\n  index: -1\n\nextra.png\nformat: Alpha\nfilter: Nearest, Nearest\n"
                              "repeat: none\nparts/leg\n  rotate: t\n  xy: 0, 0\n  size: 8, 8\n  orig: 8, 8\n  offset: 0, 0\n  index: 0",
                              "page.png\nsize: 4, 4\n",
                              "p\nformat: x\nfilter: a, b\nrepeat: y\nr\nrotate: false\nxy: 99999999999, -4\nsize: 0, 0\norig: 1, 1\noffset: 0, 0\nindex:\n",
                          });
}

QS_SEED_WRITER(Atlas, WriteSeeds);
