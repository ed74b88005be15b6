// Fuzzes the achievement cache reader: any bytes give whole records only,
// each with a name that lies inside the input, and never more than the
// queue's limit.
#include <cstdint>
#include <cstring>

#include "Base/Console.h"
#include "Platform/Kivo_Achievements.h"
#include "FuzzEntry.h"

static int TestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        Console_SetStdoutSuppressed(true);
        return true;
    }();
    (void)quiet;
    Kivo_InitAchievementQueue();
    const int32_t read = Kivo_ParseAchievementCache(data, size);
    if (read < 0 || Kivo_AchievementCount() > kAchievementQueueLimit) __builtin_trap();
    size_t used = 0;
    for (int32_t i = 0; i < Kivo_AchievementCount(); ++i) {
        const AchievementRecord* record = Kivo_AchievementAt(i);
        if (!record || record->name.find('\0') != std::string::npos) __builtin_trap();
        used += 4 + record->name.size() + 1 + 4;
    }
    if (used > size) __builtin_trap();
    Kivo_InitAchievementQueue();
    return 0;
}

QS_FUZZ_TARGET(AchievementCache, nullptr, TestOneInput);
