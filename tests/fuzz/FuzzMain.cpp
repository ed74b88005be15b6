// The libFuzzer entry points of quillstep_fuzz: they run the target that
// QS_FUZZ_TARGET names (a <Name>_fuzz.cpp, as "Json"), and refuse to start
// when it names none. The targets are listed by the build (fuzz_targets.inc).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "FuzzEntry.h"

#define QS_FUZZ_ENTRY(name) extern const FuzzTarget qs_fuzz_target_##name;
#include "fuzz_targets.inc"
#undef QS_FUZZ_ENTRY

namespace {
struct Named {
    const char* name;
    const FuzzTarget* target;
};
const Named kTargets[] = {
#define QS_FUZZ_ENTRY(name) {#name, &qs_fuzz_target_##name},
#include "fuzz_targets.inc"
#undef QS_FUZZ_ENTRY
};

const FuzzTarget* s_chosen = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    const char* name = std::getenv("QS_FUZZ_TARGET");
    for (const Named& entry : kTargets)
        if (name && std::strcmp(name, entry.name) == 0) s_chosen = entry.target;
    if (!s_chosen) {
        if (name)
            std::fprintf(stderr, "quillstep_fuzz: no fuzz target is named %s;", name);
        else
            std::fprintf(stderr, "quillstep_fuzz: QS_FUZZ_TARGET is not set;");
        std::fprintf(stderr, " set QS_FUZZ_TARGET to one of:");
        for (const Named& entry : kTargets) std::fprintf(stderr, " %s", entry.name);
        std::fprintf(stderr, "\n");
        std::exit(2);
    }
    return s_chosen->initialize ? s_chosen->initialize(argc, argv) : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return s_chosen->testOneInput(data, size);
}
