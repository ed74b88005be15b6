/*
 * Loads the Steam library at run time, binds its exports by name into a table of function pointers
 * and sends later library calls through that table, which points at do-nothing functions while no
 * library is bound. Steam_Init opens the library, resolves the exports, starts the API, fetches
 * the interfaces and then starts the sub-services; Steam_Shutdown takes them down in the same
 * order before the library goes. Results travel from the library into a StorefrontHandler, whose
 * owner pointer leads back to the C++ object whose OnResult runs. Handlers awaiting one call sit
 * in a shared list until their result arrives or their service drops them.
 */
#include "Storefront/Storefront_Main.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Base/Console.h"
#include "GameData/GameHeader.h"
#include "Host/Host_Library.h"
#include "Host/Host_Paths.h"
#include "Host/Host_SafeFile.h"
#include "IO/IO_Files.h"
#include "IO/LoadSave.h"
#include "Storefront/Storefront_Friends.h"
#include "Storefront/Storefront_Ugc.h"
#include "Storefront/steam_remotestorage.h"
#include "Storefront/steam_userstats.h"

namespace {
// The entry points of the library, bound by name.
struct Backend {
    // kAbsent fills these fields by position, so a field added or moved here must be added or
    // moved there too.
    SteamAPI_Init_t init;
    SteamAPI_InitSafe_t initSafe;
    SteamClient_t client;
    SteamAPI_RunCallbacks_t runCallbacks;
    SteamAPI_Shutdown_t shutdown;
    SteamAPI_GetHSteamUser_t getUser;
    SteamAPI_GetHSteamPipe_t getPipe;
    SteamAPI_RegisterCallback_t registerCallback;
    SteamAPI_UnregisterCallback_t unregisterCallback;
    SteamAPI_RegisterCallResult_t registerCallResult;
    SteamAPI_UnregisterCallResult_t unregisterCallResult;
};

// Without a library every entry point answers "not available".
bool NotAvailable() { return false; }
StorefrontClient* NoClient() { return nullptr; }
void Nothing() {}
StorefrontUserHandle NoHandle() { return 0; }
void NoCallback(StorefrontHandler*, int32_t) {}
void NoCallbackRelease(StorefrontHandler*) {}
void NoCallResult(StorefrontHandler*, StorefrontCall) {}

// Gives g_backend a target while no library is bound, so callers need no null test: unregistering
// a callback after the library is gone simply does nothing.
constexpr Backend kAbsent{NotAvailable, NotAvailable, NoClient,     Nothing,         Nothing,          NoHandle,
                          NoHandle,     NoCallback,   NoCallbackRelease, NoCallResult, NoCallResult};

// Pairs an export's name with the address of the Backend field that receives it; void** lets one
// loop fill fields of different function types.
struct EntryPoint {
    const char* name;
    void** slot;
};

// May be only partly filled when an export is missing, and keeps its old pointers after an unload.
// It is therefore called only through g_backend, which points here just while the whole table is
// bound.
Backend g_loaded{};
// Either &kAbsent or &g_loaded, never null.
const Backend* g_backend = &kAbsent;
// Owned here and closed by SteamLib_Unload; null while nothing is loaded.
HostLibrary* g_library = nullptr;
std::string g_libraryPath = kStorefrontLibrary;
// Empty: beside the executable.
std::string g_appIdFolder;

// Set as the last act of a start that worked, so the sub-services' own start-up runs while it is
// still false.
bool g_initialised = false;
// Latched by a failed start; Steam_Init then returns at once until Steam_Reset clears it.
bool g_failed = false;
std::string g_initError;  // why the service did not start; empty while nothing failed

// The interfaces, in the order of kStorefrontInterfaceVersions.
struct SteamInterfaceTable {
    // Indexed by StorefrontInterfaceSlot. The pointers belong to the library and are useless once
    // it is closed, so SteamLib_Unload clears them.
    void* slots[kInterfaceCount];
    void Clear();
    bool Init();
};
SteamInterfaceTable g_interfaces{};

// Call-result handlers waiting for their result.
std::vector<StorefrontCallResult*> g_waiting;

// The text goes in as an argument, not as the format, so a percent sign in it prints as it stands.
void Log(const char* text) { LogConsole->Output("%s", text); }

void SteamInterfaceTable::Clear()
{
    for (void*& slot : slots) slot = nullptr;
}

// Needs a successful initSafe first, since the user and pipe handles belong to that session. It
// stops at the first missing interface and leaves the earlier slots filled; the failure path of
// Steam_Init clears them.
bool SteamInterfaceTable::Init()
{
    const StorefrontUserHandle user = g_backend->getUser();
    const StorefrontPipeHandle pipe = g_backend->getPipe();
    StorefrontClient* client = g_backend->client();
    if (!client) {
        Log("Steam - SteamClient() gave no client\n");
        return false;
    }
    for (int32_t i = 0; i < kInterfaceCount; ++i) {
        const char* version = kStorefrontInterfaceVersions[i];
        // The utils interface belongs to the pipe alone, so its getter takes no user handle and
        // cannot go through GetInterface like the others.
        slots[i] = i == kInterfaceUtils ? client->functions->GetUtilsInterface(client, pipe, version)
                                        : client->functions->GetInterface(client, user, pipe, version);
        if (!slots[i]) {
            // The services expect every interface: without one the service stays off.
            LogConsole->Output("Steam - no interface for %s\n", version);
            return false;
        }
    }
    return true;
}

// The library's warnings come without a line end.
void Steam_WarningHook(int32_t, const char* text) { Console_OutputLines(LogConsole, text); }

// Also runs with nothing loaded, or twice in a row: the close is skipped on null and the other
// lines only restore start values. Steam_Reset relies on this.
void SteamLib_Unload()
{
    if (g_library) HostLibrary_Close(g_library);
    g_library = nullptr;
    g_backend = &kAbsent;
    g_interfaces.Clear();
}

// On failure the library stays open and g_backend stays at kAbsent; Steam_Init closes the library
// afterwards.
bool SteamLib_ResolveExports()
{
    const EntryPoint entries[] = {
        {"SteamAPI_Init", reinterpret_cast<void**>(&g_loaded.init)},
        {"SteamAPI_InitSafe", reinterpret_cast<void**>(&g_loaded.initSafe)},
        {"SteamClient", reinterpret_cast<void**>(&g_loaded.client)},
        {"SteamAPI_RunCallbacks", reinterpret_cast<void**>(&g_loaded.runCallbacks)},
        {"SteamAPI_Shutdown", reinterpret_cast<void**>(&g_loaded.shutdown)},
        {"SteamAPI_GetHSteamUser", reinterpret_cast<void**>(&g_loaded.getUser)},
        {"SteamAPI_GetHSteamPipe", reinterpret_cast<void**>(&g_loaded.getPipe)},
        {"SteamAPI_RegisterCallback", reinterpret_cast<void**>(&g_loaded.registerCallback)},
        {"SteamAPI_UnregisterCallback", reinterpret_cast<void**>(&g_loaded.unregisterCallback)},
        {"SteamAPI_RegisterCallResult", reinterpret_cast<void**>(&g_loaded.registerCallResult)},
        {"SteamAPI_UnregisterCallResult", reinterpret_cast<void**>(&g_loaded.unregisterCallResult)},
    };
    bool ok = true;
    // The loop goes on after a miss, so one start logs the name of every missing export.
    for (const EntryPoint& entry : entries) {
        *entry.slot = HostLibrary_Symbol(g_library, entry.name);
        if (!*entry.slot) {
            LogConsole->Output("ERROR: Failed to find function %s error %d\n", entry.name, 0);
            ok = false;
        }
    }
    if (!ok) {
        g_initError = "Failed to find steam api functions";
        return false;
    }
    // Switched only after the whole table is bound, so no call can reach an empty field.
    g_backend = &g_loaded;
    return true;
}

// A bare name is looked for beside the executable first, as the platform the
// engine came from does, then by the loader. When neither loads, tried and
// reason tell the attempt that says most: a file beside the executable that
// would not load, else the loader's own search.
HostLibrary* OpenLibrary(std::string* tried, std::string* reason)
{
    int errorCode = 0;
    char text[512];
    std::string exe;
    if (g_libraryPath.find('/') == std::string::npos && Host_ExecutablePath(exe)) {
        // Keeps the folder with its slash: "/opt/game/runner" gives "/opt/game/libsteam_api.so".
        // Without a slash rfind gives npos, npos + 1 is 0, and the bare name remains.
        const std::string beside = exe.substr(0, exe.rfind('/') + 1) + g_libraryPath;
        // A file that is not there does not count as an attempt, so tried stays empty and the
        // loader's own error is reported instead.
        if (Host_FileReadable(beside.c_str())) {
            if (HostLibrary* library = HostLibrary_Open(beside.c_str(), &errorCode, text, sizeof text))
                return library;
            *tried = beside;
            *reason = text;
        }
    }
    // Overwrites text, which is why the first attempt's message was copied into reason.
    HostLibrary* library = HostLibrary_Open(g_libraryPath.c_str(), &errorCode, text, sizeof text);
    if (!library && tried->empty()) {
        *tried = g_libraryPath;
        *reason = text;
    }
    return library;
}

bool LoadSteamLib()
{
    std::string tried, reason;
    g_library = OpenLibrary(&tried, &reason);
    if (!g_library) {
        LogConsole->Output("ERROR: Failed to load %s error %s\n", tried.c_str(), reason.c_str());
        g_initError = "Error loading " + tried;
        return false;
    }
    return SteamLib_ResolveExports();
}

// Expects g_backend to be bound already. A false return leaves the message in g_initError and the
// library open for the caller to unload.
bool SteamInit()
{
    Log("Steam - SteamAPI_InitSafe\n");
    if (!g_backend->initSafe()) {
        Log("SteamAPI_InitSafe() failed\n");
        g_initError = "Steam must be running to play this game (SteamAPI_InitSafe() failed)";
        return false;
    }
    g_interfaces.Clear();
    if (!g_interfaces.Init()) {
        g_initError = "Failed to get steam interfaces";
        // The API did start, so it is shut down here, before Steam_Init closes the library under
        // it. No sub-service has started yet, so none needs taking down.
        g_backend->shutdown();
        return false;
    }
    StorefrontClient* client = g_backend->client();
    // Installed ahead of the sub-services, so warnings raised while they start reach the console
    // too.
    client->functions->SetWarningMessageHook(client, Steam_WarningHook);
    Log("Steam - Steam_UserStats_Init()\n");
    // From here on the services use the interface getters, which read the filled slots and do not
    // ask for g_initialised.
    Steam_UserStats_Init();
    Log("Steam - Steam_RemoteStorage_Init()\n");
    Steam_RemoteStorage_Init();
    Log("Steam - Steam_Screenshots_Init()\n");
    Steam_Screenshots_Init();
    Log("Steam - Steam_Friends_Init()\n");
    Steam_Friends_Init();
    Log("Steam - Steam_UGC_Init()\n");
    Steam_UGC_Init();
    g_initialised = true;
    Log("g_bSteamInitialised being set to true\n");
    return true;
}

// A file that cannot be opened is logged and the start goes on without it.
void WriteAppIdFile(int32_t appId)
{
    std::string folder = g_appIdFolder;
    if (folder.empty()) {
        if (!Host_ExecutablePath(folder)) folder = "./";
        // Cuts the program's name off: "/opt/game/runner" becomes "/opt/game/", while the fallback
        // "./" stays whole.
        folder.resize(folder.rfind('/') + 1);
    } else if (folder.back() != '/') {
        folder += '/';
    }
    std::string path = folder + "steam_appid.txt";
    // 1023 characters plus a terminator fit 1024 bytes.
    if (path.size() >= 1024) path.resize(1023);
    LogConsole->Output("steamfile:%s\n", path.c_str());
    LoadSaveFile* file = LoadSave_OpenFile(path.c_str());
    if (!file) {
        LogConsole->Output("Failed to open %s\n", path.c_str());
        return;
    }
    // Called with positive ids only, at most ten digits and a terminator, so the text is never cut
    // and length is its true size.
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%d", appId);
    LoadSaveFile_Write(text, 1, static_cast<size_t>(length), file);
    LoadSaveFile_Close(file);
    // The library reads it as it starts, so it is at its name first; it is
    // the service's file, not one the game's end clears away.
    TempDirectory_Keep(path.c_str());
    Host_SafeFile_Settle(path.c_str());
}

void RunHandler(StorefrontHandler* self, void* record, bool ioFailure, StorefrontCall)
{
    // owner was stored from a StorefrontHandlerObject pointer, so it is cast back to that same
    // type; the virtual call then finds the real class.
    static_cast<StorefrontHandlerObject*>(self->owner)->OnResult(record, ioFailure);
}
constexpr StorefrontHandlerFunctions kCallbackFunctions{RunHandler};

// A pointer not in the list changes nothing, which is the case for a call that failed at once and
// was never added.
void Forget(StorefrontCallResult* result)
{
    for (size_t i = 0; i < g_waiting.size(); ++i) {
        if (g_waiting[i] == result) {
            g_waiting.erase(g_waiting.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

// A call result arrived: the handler leaves the service's list first, so a
// retry it makes registers it afresh.
void RunCallResult(StorefrontCallResult* result, void* record, bool ioFailure)
{
    Forget(result);
    result->awaiting = false;
    result->OnResult(record, ioFailure);
    if (!result->awaiting) delete result;
}

void RunCallResultHandler(StorefrontHandler* self, void* record, bool ioFailure, StorefrontCall)
{
    // Two casts on purpose: owner first returns to the base type it was stored as, and only then
    // goes down to the derived one.
    auto* result = static_cast<StorefrontCallResult*>(static_cast<StorefrontHandlerObject*>(self->owner));
    // Must come before the handler runs, because a retry puts a new call into result->call and the
    // old registration could no longer be named.
    g_backend->unregisterCallResult(self, result->call);
    RunCallResult(result, record, ioFailure);
}
constexpr StorefrontHandlerFunctions kCallResultFunctions{RunCallResultHandler};

template <typename T>
T* Slot(StorefrontInterfaceSlot slot)
{
    // Filled while start-up runs, so the services can start; cleared when
    // the library goes.
    return static_cast<T*>(g_interfaces.slots[slot]);
}
}  // namespace

// The handler points back at its own object, and the library keeps the handler's address; a copy
// would carry the wrong owner, hence the deleted copy operations.
StorefrontHandlerObject::StorefrontHandlerObject() : handler{&kCallbackFunctions, 0, this} {}

// The object must stay alive and in place until it is unregistered.
void Storefront_RegisterCallback(StorefrontHandlerObject* object, int32_t callbackId)
{
    object->handler.functions = &kCallbackFunctions;
    object->handler.callbackId = callbackId;
    g_backend->registerCallback(&object->handler, callbackId);
}

// Has to run while the library is still bound; after SteamLib_Unload it would reach the do-nothing
// function.
void Storefront_UnregisterCallback(StorefrontHandlerObject* object)
{
    g_backend->unregisterCallback(&object->handler);
}

// Takes ownership, so result must come from new and the caller must not touch it afterwards.
void Storefront_AwaitCall(StorefrontCallResult* result, StorefrontCall call)
{
    // Replaces the plain callback table set by the constructor, so that an arriving result also
    // unregisters and releases the handler.
    result->handler.functions = &kCallResultFunctions;
    result->call = call;
    result->awaiting = true;
    if (call == 0) {
        // Nothing will arrive for it: its failure is handled now.
        RunCallResult(result, nullptr, true);
        return;
    }
    g_waiting.push_back(result);
    g_backend->registerCallResult(&result->handler, call);
}

// OnResult is not called for dropped handlers, so nobody hears of their calls again.
void Storefront_DropWaitingCalls(StorefrontService service)
{
    std::vector<StorefrontCallResult*> dropped;
    // The index stands still after an erase because the next element moves into its place: with
    // the first of two entries removed, the second is now at 0.
    for (size_t i = 0; i < g_waiting.size();) {
        if (g_waiting[i]->service == service) {
            dropped.push_back(g_waiting[i]);
            g_waiting.erase(g_waiting.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    for (StorefrontCallResult* result : dropped) {
        g_backend->unregisterCallResult(&result->handler, result->call);
        delete result;
    }
}

namespace {
// Sets a setting kept as text (fallback for null); the previous value, valid
// until the next call for the same setting.
const char* Replace(std::string& setting, std::string& previous, const char* text, const char* fallback)
{
    previous = setting;
    setting = text ? text : fallback;
    return previous.c_str();
}
}  // namespace

const char* Steam_SetLibraryPath(const char* path)
{
    // Separate from the one in Steam_SetAppIdFolder, so setting one does not change the text
    // returned for the other.
    static std::string previous;
    return Replace(g_libraryPath, previous, path, kStorefrontLibrary);
}

const char* Steam_SetAppIdFolder(const char* folder)
{
    static std::string previous;
    return Replace(g_appIdFolder, previous, folder, "");
}

void Steam_Init()
{
    if (g_initialised || g_failed) {
        Log("Steam already initialised\n");
        return;
    }
    const auto appId = static_cast<int32_t>(GameGeneral.steamAppId);
    // Neither flag is set here, so a later game that has an id can still start the service.
    if (appId == 0) return;
    // An id of -480 is logged as 480. INT32_MIN has no positive counterpart in 32 bits, so
    // INT32_MAX is shown for it.
    if (appId < 0)
        LogConsole->Output("Steam being initialised with appId %d\n", appId == INT32_MIN ? INT32_MAX : -appId);
    else
        WriteAppIdFile(appId);
    Log("Steam_Init\n");
    if (LoadSteamLib()) {
        const bool ok = SteamInit();
        Log("Steam_Init\n");
        if (ok) {
            Log("LoadSteamLib and _steamInit both ok\n");
            return;
        }
    } else {
        LogConsole->Output("Failed LoadSteamLib() call: %s\n", g_initError.c_str());
    }
    g_failed = true;
    if (!g_initError.empty())
        LogConsole->Output("SteamInit failed: %s\n", g_initError.c_str());
    else
        Log("SteamInit failed with no msg\n");
    // Covers all failures alike: library not found, export missing or service not started.
    SteamLib_Unload();
}

bool Steam_IsInitialised()
{
    return g_initialised;
}

void Steam_Update()
{
    if (!g_initialised) return;
    // This is where the library enters RunHandler and RunCallResultHandler, so OnResult runs
    // inside this call.
    g_backend->runCallbacks();
    Steam_UserStats_Update();
}

// The sub-services go first because they unregister their handlers through g_backend and may still
// need the interfaces. g_failed is left alone, and a service that never started has nothing to do
// here.
void Steam_Shutdown()
{
    if (!g_initialised) return;
    Log("Steam_Shutdown\n");
    Steam_UserStats_Shutdown();
    Steam_RemoteStorage_Shutdown();
    Steam_Screenshots_Shutdown();
    Steam_Friends_Shutdown();
    Steam_UGC_Shutdown();
    g_backend->shutdown();
    g_initialised = false;
    SteamLib_Unload();
}

void Steam_Reset()
{
    Steam_Shutdown();
    // Steam_Shutdown returns early when the service is not running, so the unload is repeated here
    // to cover that case.
    SteamLib_Unload();
    g_failed = false;
    g_initError.clear();
}

// This getter and the ones below do not test g_initialised: they give null before the slots are
// filled and again after the unload.
StorefrontUser* Storefront_User() { return Slot<StorefrontUser>(kInterfaceUser); }
StorefrontFriends* Storefront_Friends() { return Slot<StorefrontFriends>(kInterfaceFriends); }
StorefrontUtils* Storefront_Utils() { return Slot<StorefrontUtils>(kInterfaceUtils); }
StorefrontUserStats* Storefront_UserStats() { return Slot<StorefrontUserStats>(kInterfaceUserStats); }
StorefrontApps* Storefront_Apps() { return Slot<StorefrontApps>(kInterfaceApps); }
StorefrontRemoteStorage* Storefront_RemoteStorage() { return Slot<StorefrontRemoteStorage>(kInterfaceRemoteStorage); }
StorefrontScreenshots* Storefront_Screenshots() { return Slot<StorefrontScreenshots>(kInterfaceScreenshots); }
StorefrontUGC* Storefront_UGC() { return Slot<StorefrontUGC>(kInterfaceUGC); }

// Calls through the interface, so it also works while the sub-services are starting.
bool Storefront_LoggedOn()
{
    StorefrontUser* user = Storefront_User();
    return user && user->functions->BLoggedOn(user);
}

uint32_t Storefront_ServiceAppId()
{
    StorefrontUtils* utils = Storefront_Utils();
    return utils ? utils->functions->GetAppID(utils) : 0;
}
