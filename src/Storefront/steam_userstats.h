#pragma once
// The game's stats and achievements, written back to the storefront service
// once per step when something changed, and its leaderboards: found (or
// created) by name, scores uploaded with optional detail data and score
// ranges downloaded. Leaderboard requests made before their board is found
// wait for it; results reach the game as events of sub-kind 69 (ev_steam).
// Callers test Steam_IsInitialised first.
#include <cstdint>

void Steam_UserStats_Init();
// Every step, after the service's callbacks: stores changed stats.
void Steam_UserStats_Update();
void Steam_UserStats_Shutdown();

// Every stats operation answers 0 until the service has delivered the stats.
double Steam_GetAchievement(const char* name);
double Steam_GetStatFloat(const char* name);
double Steam_GetStatInt(const char* name);
double Steam_SetAchievement(const char* name);
double Steam_ClearAchievement(const char* name);
double Steam_SetStatFloat(const char* name, double value);
double Steam_SetStatInt(const char* name, int32_t value);
double Steam_SetStatAvgRate(const char* name, double count, double length);
double Steam_ResetAllStats(bool achievementsToo);
double Steam_StatsReady();

// 1 when the board is being found or created, 0 when the user is not logged on.
double Steam_CreateLeaderboardCall(const char* name, int32_t sortMethod, int32_t displayType);
// The request id of a "leaderboard_download" event, or -1.
double Steam_DownloadScores(const char* name, int32_t start, int32_t end);
double Steam_DownloadScoresAroundUser(const char* name, int32_t start, int32_t end);
double Steam_DownloadFriendsScores(const char* name);
// The post id of a "leaderboard_upload" event, or -1. Details come from the
// buffer of bufferIndex (none below 0), at most 256 bytes.
double Steam_UploadScore(const char* name, double score, int32_t bufferIndex, bool forceUpdate);
