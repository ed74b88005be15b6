#pragma once
// The smaller services of the storefront: the overlay, persona names,
// screenshots the user asks for through the service, and queries about the
// user, the app and its languages. Callers test Steam_IsInitialised first.
#include <cstdint>
#include <string>

void Steam_Screenshots_Init();
void Steam_Screenshots_Shutdown();
void Steam_Friends_Init();
void Steam_Friends_Shutdown();

// 1 once for every run of screenshot requests, then 0.
double Steam_IsScreenshotRequested();
// Adds a file of the save area (else the bundle) to the user's screenshots:
// the service's handle for it, or -1 when the file is in neither.
double Steam_SendScreenshot(const char* fileName, double width, double height);

// Opens overlay dialog index 0..5 ("Friends" .. "Achievements"): 1, or 0 for
// another index.
double Steam_ActivateOverlay(int32_t index);
double Steam_ActivateOverlayWebPage(const char* url);
double Steam_ActivateOverlayStore(int32_t appId);
double Steam_ActivateOverlayUser(const char* dialog, int64_t steamId);
double Steam_IsOverlayActivated();
double Steam_IsOverlayEnabled();

std::string Steam_GetPersonaName();
// A fresh request id; when the name is known already a "user_persona_name"
// event with that id follows.
double Steam_GetUserPersonaName(int64_t steamId);

double Steam_IsUserLoggedOn();
int64_t Steam_GetUserSteamId();
double Steam_GetUserAccountId();
double Steam_GetAppId();
std::string Steam_CurrentGameLanguage();
std::string Steam_AvailableLanguages();
