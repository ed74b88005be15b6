/*
 * Holds achievement and score records until a service can take them, with a copy in a cache file
 * so they survive a restart. Kivo_QueueAchievement adds records, and each Kivo_Tick moves the
 * queue on by at most one state; the outcome of a post comes in through
 * Kivo_SetAchievementPostState. The built-ins answer game code without touching the records.
 * Functions holding s_queueLock call others that take it again, so the mutex must let its owner
 * re-enter.
 */
#include "Platform/Kivo_Achievements.h"

#include <cstring>
#include <list>
#include <vector>

#include "Base/Console.h"
#include "Base/ErrorReport.h"
#include "Base/MemoryManager.h"
#include "Base/Thread.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "IO/IO_Input.h"
#include "IO/LoadSave.h"
#include "Platform/Platform_Main.h"

namespace {
using Args = ScriptValue*;

// The platform user whose cache file this is.
constexpr char kUserName[] = "player";
// Counted down once per update: at 60 updates a second, 600 is ten seconds.
constexpr int32_t kRetryWaitFrames = 600;

// An idle queue starts a post and goes to posting; posted returns to idle, and failed goes through
// waiting to idle.
enum PostState : int32_t { kIdle = 0, kPosting = 1, kPosted = 2, kFailed = 3, kWaiting = 4 };

struct AchievementQueue {
    std::list<AchievementRecord> records;
    int32_t state = kIdle;
    int32_t wait = 0;
    // While false, updates do nothing: records stay queued and a running wait stands still.
    bool serviceAvailable = false;
    bool posting = false;  // the head is the record being posted
};
AchievementQueue s_queue;
Mutex s_queueLock{"comsachievementcache"};

bool s_paused = false;

std::string CacheName() { return std::string(kUserName) + "achievementcache.dat"; }

// The platform's post hooks: nothing posts here.
void PostScore(int32_t, const char*, int32_t) {}
void PostAchievement(int32_t, const char*, float) {}

// Expects the caller to hold s_queueLock. A full queue keeps its older records and silently drops
// the new one.
void Append(int32_t kind, const char* name, const uint8_t value[4])
{
    if (static_cast<int32_t>(s_queue.records.size()) >= kAchievementQueueLimit) return;
    AchievementRecord record{kind, name ? name : "", {}};
    // Kept as raw bytes, since their meaning depends on the kind: a 32-bit integer for 1, a float
    // for 2 and 3.
    std::memcpy(record.value, value, 4);
    s_queue.records.push_back(std::move(record));
}

void RemoveHead()
{
    if (s_queue.records.empty()) return;
    s_queue.records.pop_front();
    // The flag spoke of the record just removed and must not pass to the next head.
    s_queue.posting = false;
    Kivo_WriteAchievementCache();
}

int32_t LoadS32(const uint8_t* p)
{
    // Lowest byte first, so 2C 01 00 00 gives 300. Widening to unsigned before the shift keeps a
    // top byte of 128 or more from overflowing a signed int.
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// ---- built-ins ------------------------------------------------------------

// The checks every posting built-in shares: exactly a string and a real.
bool PostArgumentsValid(int argc, Args a)
{
    if (argc != 2) {
        ReportRuntimeError("Illegal argument count", false);
        return false;
    }
    if (a[0].Kind() != VALUE_STRING || a[1].Kind() != VALUE_REAL) {
        ReportRuntimeError("Illegal argument type", false);
        return false;
    }
    return true;
}

// achievement_post, achievement_increment and achievement_post_score: the
// service's hooks would get the name and value; without a service nothing.
QS_BUILTIN(F_Post)
{
    // Set before the checks so that every way out answers 0.
    ScriptValue_SetReal(result, 0);
    if (!PostArgumentsValid(argc, args) || !s_queue.serviceAvailable) return;
    Arg_String(args, 0);
    Arg_Real(args, 1);
}

QS_BUILTIN(F_Available)
{
    ScriptValue_SetReal(result, s_queue.serviceAvailable ? 1 : 0);
}

QS_BUILTIN(F_Event)
{
    OutputConsole->Output("Calling F_Kivo_AchievementEvent\n");
    ScriptValue_SetReal(result, 0);
    if (argc >= 1) Arg_String(args, 0);
}

QS_BUILTIN(F_Zero) { ScriptValue_SetReal(result, 0); }
// Leaves result as the caller prepared it, where F_Zero sets a real 0.
QS_BUILTIN(F_Nothing) {}

QS_BUILTIN(F_Paused) { ScriptValue_SetReal(result, s_paused ? 1 : 0); }

const BuiltinRow kFunctions[] = {
    {"Kivo_LoginAchievements", F_Nothing, 0},
    {"Kivo_LogoutAchievements", F_Nothing, 0},
    {"Kivo_PostAchievement", F_Post, 2},
    {"Kivo_PostScore", F_Post, 2},
    {"Kivo_AchievementsAvailable", F_Available, 0},
    {"achievement_available", F_Available, 0},
    {"achievement_post_score", F_Post, 2},
    {"achievement_post", F_Post, 2},
    {"achievement_increment", F_Post, 2},
    {"achievement_event", F_Event, 1},
    {"achievement_login", F_Nothing, 0},
    {"achievement_logout", F_Nothing, 0},
    {"achievement_reset", F_Nothing, 0},
    {"achievement_show_achievements", F_Nothing, 0},
    {"achievement_show", F_Nothing, 2},
    {"achievement_show_leaderboards", F_Nothing, 0},
    {"achievement_load_friends", F_Nothing, 0},
    {"achievement_load_leaderboard", F_Zero, 4},
    {"achievement_get_pic", F_Nothing, 1},
    {"achievement_get_info", F_Zero, 1},
    {"achievement_load_progress", F_Zero, 0},
    {"achievement_send_challenge", F_Zero, 5},
    {"achievement_get_challenges", F_Nothing, 0},
    {"achievement_show_challenge_notifications", F_Nothing, 3},
};

const BuiltinRow kPauseFunctions[] = {
    {"Kivo_OSPauseEvent", F_Paused, 0},
    {"os_is_paused", F_Paused, 0},
};
}  // namespace

void Kivo_InitAchievementQueue()
{
    // The post state and the wait are kept, and the cache file is not rewritten.
    s_queueLock.Lock();
    s_queue.records.clear();
    s_queue.posting = false;
    s_queueLock.Unlock();
}

void Kivo_QueueAchievement(int32_t kind, const char* name, const uint8_t value[4])
{
    s_queueLock.Lock();
    const size_t before = s_queue.records.size();
    Append(kind, name, value);
    // The size is unchanged when the queue was full, and then the file needs no rewrite.
    if (s_queue.records.size() != before) Kivo_WriteAchievementCache();
    s_queueLock.Unlock();
}

int32_t Kivo_AchievementCount() { return static_cast<int32_t>(s_queue.records.size()); }

// The pointer leads into the list and stays good while other records come and go, but not once its
// own record is removed.
const AchievementRecord* Kivo_AchievementAt(int32_t index)
{
    if (index < 0) return nullptr;
    for (const AchievementRecord& record : s_queue.records)
        if (index-- == 0) return &record;
    return nullptr;
}

const char* Kivo_AchievementCacheName()
{
    // Built once and kept, so the returned pointer stays valid.
    static const std::string name = CacheName();
    return name.c_str();
}

// Each record is a 4-byte kind, a zero-ended name and a 4-byte value. Kind 1 with the name "ab"
// has its value at byte 7 and the next record at 11. Reading stops at the first incomplete record
// and keeps those before it. The count includes records a full queue dropped.
int32_t Kivo_ParseAchievementCache(const uint8_t* data, size_t size)
{
    int32_t read = 0;
    size_t position = 0;
    while (data && position < size) {
        if (size - position < 4) break;
        const int32_t kind = LoadS32(data + position);
        const uint8_t* name = data + position + 4;
        const void* end = std::memchr(name, 0, size - position - 4);
        if (!end) break;
        const size_t nameLength = static_cast<const uint8_t*>(end) - name;
        const size_t valueAt = position + 4 + nameLength + 1;
        // The zero was found inside the data, so valueAt is at most size and the subtraction
        // cannot wrap.
        if (size - valueAt < 4) break;
        Append(kind, reinterpret_cast<const char*>(name), data + valueAt);
        position = valueAt + 4;
        ++read;
    }
    return read;
}

void Kivo_ReadAchievementCache()
{
    s_queueLock.Lock();
    // Only an empty queue is filled; otherwise records already in memory would be doubled from the
    // file.
    if (s_queue.records.empty()) {
        uint32_t size = 0;
        uint8_t* data = LoadSave_ReadSaveFile(Kivo_AchievementCacheName(), &size);
        // One write after the whole file: the same file as a write per record.
        if (data && Kivo_ParseAchievementCache(data, size) > 0) Kivo_WriteAchievementCache();
        MemoryManager::Free(data);
    }
    s_queueLock.Unlock();
}

void Kivo_WriteAchievementCache()
{
    s_queueLock.Lock();
    std::vector<uint8_t> image;
    for (const AchievementRecord& record : s_queue.records) {
        const uint32_t kind = static_cast<uint32_t>(record.kind);
        // Lowest byte first, the order LoadS32 reads back.
        for (int shift = 0; shift < 32; shift += 8) image.push_back(static_cast<uint8_t>(kind >> shift));
        image.insert(image.end(), record.name.begin(), record.name.end());
        image.push_back(0);
        image.insert(image.end(), record.value, record.value + 4);
    }
    if (!image.empty()) LoadSave_WriteSaveFile(Kivo_AchievementCacheName(), image.data(), image.size());
    s_queueLock.Unlock();
}

void Kivo_SetAchievementServiceState(bool available) { s_queue.serviceAvailable = available; }

void Kivo_SetAchievementPostState(int32_t state)
{
    s_queueLock.Lock();
    s_queue.state = state;
    s_queueLock.Unlock();
}

int32_t Kivo_AchievementPostState() { return s_queue.state; }

void Kivo_UpdateAchievementQueue()
{
    if (!s_queue.serviceAvailable || s_queue.records.empty()) return;
    s_queueLock.Lock();
    switch (s_queue.state) {
    case kIdle: {
        const AchievementRecord& head = s_queue.records.front();
        s_queue.posting = true;
        // State and flag are set before the hook runs, so an answer given during the hook is not
        // overwritten.
        s_queue.state = kPosting;
        if (head.kind == 1) {
            PostScore(head.kind, head.name.c_str(), LoadS32(head.value));
        } else if (head.kind == 2 || head.kind == 3) {
            float progress;
            std::memcpy(&progress, head.value, 4);
            PostAchievement(head.kind, head.name.c_str(), progress);
        } else {
            // An unknown kind can never be posted and would block the queue, so it is dropped.
            // This destroys the record head refers to; head must not be used afterwards.
            RemoveHead();
            s_queue.wait = kRetryWaitFrames;
            s_queue.state = kWaiting;
        }
        break;
    }
    case kPosted:
        // If the queue was cleared during a post, the flag is false and the late answer does not
        // remove a newer record.
        if (s_queue.posting) RemoveHead();
        s_queue.state = kIdle;
        break;
    case kFailed:
        s_queue.wait = kRetryWaitFrames;
        s_queue.state = kWaiting;
        if (s_queue.posting) {
            // The failed record moves to the back, so A, B, C becomes B, C, A and one bad record
            // does not hold up the rest. The new order is saved too.
            s_queue.records.splice(s_queue.records.end(), s_queue.records, s_queue.records.begin());
            s_queue.posting = false;
            Kivo_WriteAchievementCache();
        }
        break;
    case kWaiting:
        if (s_queue.wait > 0) --s_queue.wait;
        // Reaching 0 only makes the queue idle; the next post starts with the following update.
        if (s_queue.wait == 0) s_queue.state = kIdle;
        break;
    default:  // posting: waiting for the service's answer
        break;
    }
    s_queueLock.Unlock();
}

void Kivo_Tick()
{
    Kivo_UpdateAchievementQueue();
    // The registration is used up here, so the paused state lasts until the next tick that finds
    // no new one.
    if (Kivo_PauseRegistered) {
        LogConsole->Output("Pause event has been registered for this frame\n");
        s_paused = true;
        Kivo_PauseRegistered = false;
    } else if (s_paused) {
        LogConsole->Output("Pause event has been unregistered\n");
        s_paused = false;
    }
}

void Kivo_Quit() { Kivo_WriteAchievementCache(); }

void InitKivoAchievementFunctions()
{
    CodeFunction_RegisterTable(kFunctions);
}

void InitKivoPauseFunctions()
{
    CodeFunction_RegisterTable(kPauseFunctions);
}

void Kivo_ResetAchievements()
{
    // Clears memory only; the cache file remains and can fill the queue again.
    Kivo_InitAchievementQueue();
    s_queue.state = kIdle;
    s_queue.wait = 0;
    s_queue.serviceAvailable = false;
    s_paused = false;
}
