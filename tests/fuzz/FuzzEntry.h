#pragma once
// The entries of the one fuzzer (quillstep_fuzz, which runs the target that
// QS_FUZZ_TARGET names) and of the one seed program (quillstep_fuzz_seeds
// <target> <folder>): each <Name>_fuzz.cpp and <Name>_seeds.cpp ends with the
// macro that names its functions, which stay internal to the file. The
// entries are constants, so that no target runs code of its own until it is
// chosen.
#include <cstddef>
#include <cstdint>
#include <string>

struct FuzzTarget {
    int (*initialize)(int* argc, char*** argv);  // null when the target needs none
    int (*testOneInput)(const uint8_t* data, size_t size);
};

// Writes the target's seed corpus into the folder; 0 when all were written.
using SeedWriter = int (*)(const std::string& folder);

#define QS_FUZZ_TARGET(name, initialize, testOneInput) \
    extern const FuzzTarget qs_fuzz_target_##name = {initialize, testOneInput}
#define QS_SEED_WRITER(name, write) extern const SeedWriter qs_seed_writer_##name = write
