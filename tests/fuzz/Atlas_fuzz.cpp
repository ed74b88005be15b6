// Fuzzes the atlas reader: any text gives an atlas or none, and every region
// of an atlas is found by its own name and lies on a page.
#include <cstdint>
#include <string>

#include "Animation/Atlas.h"
#include "FuzzEntry.h"

static int TestOneInput(const uint8_t* bytes, size_t size)
{
    Atlas* atlas = Atlas_Create(reinterpret_cast<const char*>(bytes), size, "folder", nullptr);
    if (!atlas) return 0;
    for (const auto& region : atlas->regions) {
        const AtlasRegion* found = Atlas_FindRegion(atlas, region->name);
        if (!found) __builtin_trap();
        if (!region->page) __builtin_trap();
    }
    Atlas_Destroy(atlas);
    return 0;
}

QS_FUZZ_TARGET(Atlas, nullptr, TestOneInput);
