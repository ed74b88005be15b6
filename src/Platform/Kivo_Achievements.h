#pragma once
// The achievement queue: score and achievement posts waiting for a platform
// achievement service, kept across runs in "<user>achievementcache.dat" of the
// save area (records back to back: kind s32, name and its NUL, 4 value bytes;
// little-endian, no header). This platform has no service: the queue only
// holds what an earlier run left, and the posting built-ins check their
// arguments. Also the one-frame pause event and the per-frame tick.
#include <cstddef>
#include <cstdint>
#include <string>

struct AchievementRecord {
    int32_t kind;      // 1 a leaderboard score, 2 and 3 achievement progress
    std::string name;
    uint8_t value[4];  // s32 score for kind 1, f32 progress otherwise, as stored
};

constexpr int32_t kAchievementQueueLimit = 2049;

// Empties the queue (no file is touched).
void Kivo_InitAchievementQueue();
// Appends a record unless 2049 are queued, then rewrites the cache file.
void Kivo_QueueAchievement(int32_t kind, const char* name, const uint8_t value[4]);
int32_t Kivo_AchievementCount();
// Record i from the head; null outside the queue.
const AchievementRecord* Kivo_AchievementAt(int32_t index);
// Reads the cache file into an empty queue; a missing file reads nothing.
void Kivo_ReadAchievementCache();
// Queues the records of a cache image, as many whole records as it holds:
// a record cut short (no NUL in its name, or fewer than 4 value bytes after
// it) ends the reading. The records read.
int32_t Kivo_ParseAchievementCache(const uint8_t* data, size_t size);
// Writes the whole queue; an empty queue leaves the file as it was.
void Kivo_WriteAchievementCache();
const char* Kivo_AchievementCacheName();

// The platform service's side: availability, and the outcome of the post in
// progress (2 posted, 3 failed), both taken under the queue lock.
void Kivo_SetAchievementServiceState(bool available);
void Kivo_SetAchievementPostState(int32_t state);
int32_t Kivo_AchievementPostState();
// One step of the posting state machine.
void Kivo_UpdateAchievementQueue();

// Register the achievement built-ins, and os_is_paused, with their twins.
void InitKivoAchievementFunctions();
void InitKivoPauseFunctions();
// The queue, the posting state and the pause flags as the process starts.
void Kivo_ResetAchievements();
