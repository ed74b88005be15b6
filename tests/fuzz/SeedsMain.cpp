// quillstep_fuzz_seeds <target> <folder>: writes the seed corpus of a fuzz
// target (its <Name>_seeds.cpp) into the folder. The writers are listed by
// the build (seed_writers.inc).
#include <cstdio>
#include <cstring>

#include "FuzzEntry.h"

#define QS_SEED_ENTRY(name) extern const SeedWriter qs_seed_writer_##name;
#include "seed_writers.inc"
#undef QS_SEED_ENTRY

namespace {
struct Named {
    const char* name;
    const SeedWriter* write;
};
const Named kWriters[] = {
#define QS_SEED_ENTRY(name) {#name, &qs_seed_writer_##name},
#include "seed_writers.inc"
#undef QS_SEED_ENTRY
};
}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3)
        for (const Named& entry : kWriters)
            if (std::strcmp(argv[1], entry.name) == 0) return (*entry.write)(argv[2]);
    std::fprintf(stderr, "usage: %s <target> <corpus folder>; the targets with seeds:", argv[0]);
    for (const Named& entry : kWriters) std::fprintf(stderr, " %s", entry.name);
    std::fprintf(stderr, "\n");
    return 2;
}
