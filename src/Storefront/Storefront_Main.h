#pragma once
// The storefront service: brought up at start-up when the game names an app
// id, its callbacks run once per step, taken down at shutdown. The service's
// library is loaded at run time; when it is missing or cannot start, the game
// runs on and every operation answers with its "not available" value.
#include <cstdint>

#include "Storefront/Storefront_Api.h"

// The library's file name; a name without a slash is looked for beside the
// executable first, then where the system's loader looks.
constexpr const char* kStorefrontLibrary = "libsteam_api.so";

// Start-up with the app id of the game's general header: 0 starts nothing;
// a negative id starts the service without writing the app-id file beside
// the executable. A start that failed is not tried again in the process;
// after one that worked and its shutdown, the next game starts it again.
void Steam_Init();
bool Steam_IsInitialised();
// Once per step, after the network update: the service's callbacks and call
// results, then the store of changed stats.
void Steam_Update();
void Steam_Shutdown();
// Back to the state before start-up (shuts the service down first): tests
// start the service more than once per process.
void Steam_Reset();
// Where start-up loads the library from (kStorefrontLibrary unless set); the
// previous value. Tests point it at their stand-in library.
const char* Steam_SetLibraryPath(const char* path);
// The folder start-up writes the app-id file into (beside the executable
// while null or empty); the previous value. Tests give each their own.
const char* Steam_SetAppIdFolder(const char* folder);

// The interfaces of a running (or starting) service, null without one.
StorefrontUser* Storefront_User();
StorefrontFriends* Storefront_Friends();
StorefrontUtils* Storefront_Utils();
StorefrontUserStats* Storefront_UserStats();
StorefrontApps* Storefront_Apps();
StorefrontRemoteStorage* Storefront_RemoteStorage();
StorefrontScreenshots* Storefront_Screenshots();
StorefrontUGC* Storefront_UGC();
// The user is logged on (false without a service).
bool Storefront_LoggedOn();
// The service's app id (0 without a service).
uint32_t Storefront_ServiceAppId();

// A handler of the runner: the library sees its StorefrontHandler.
class StorefrontHandlerObject {
public:
    StorefrontHandlerObject();
    virtual ~StorefrontHandlerObject() = default;
    StorefrontHandlerObject(const StorefrontHandlerObject&) = delete;
    StorefrontHandlerObject& operator=(const StorefrontHandlerObject&) = delete;
    // record is null when the call failed at once (ioFailure is then set).
    virtual void OnResult(void* record, bool ioFailure) = 0;
    StorefrontHandler handler;
};

// Callback handlers live from their service's start-up to its shutdown.
void Storefront_RegisterCallback(StorefrontHandlerObject* object, int32_t callbackId);
void Storefront_UnregisterCallback(StorefrontHandlerObject* object);

// The services that wait for call results; each takes its own handlers
// down with it at shutdown.
enum class StorefrontService { UserStats, RemoteStorage, UGC };

// A handler for the result of one call: it is deleted after its result has
// been handled, unless it awaited another call meanwhile (a retry).
class StorefrontCallResult : public StorefrontHandlerObject {
public:
    explicit StorefrontCallResult(StorefrontService owner) : service(owner) {}
    StorefrontService service;
    StorefrontCall call = 0;
    bool awaiting = false;
};
// Registers the handler for call. A call of 0 failed at once: the handler
// gets its result (null record, I/O failure) before this returns.
void Storefront_AwaitCall(StorefrontCallResult* result, StorefrontCall call);
// Unregisters and deletes the handlers of service still waiting: its
// shutdown does so, in the services' order.
void Storefront_DropWaitingCalls(StorefrontService service);
