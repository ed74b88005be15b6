#pragma once
// The storefront service in a test: the built-ins registered in a temporary
// file world with the log recorded, and the stand-in library of
// tests/libraries/TestService.cpp to start the service with. The fixture
// reaches the stand-in's steering functions through the loader as well.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Function/FileWorldFunctions.h"
#include "GameData/GameHeader.h"
#include "Host/Host_Library.h"
#include "Network/Async_Requests.h"
#include "Storefront/Storefront_Functions.h"
#include "Storefront/Storefront_Main.h"
#include "support/AsyncEvents.h"
#include "support/TestPaths.h"

struct ServiceFixture : FileWorldFunctions {
    HostLibrary* service = nullptr;
    std::string savedPath;
    std::string savedAppIdFolder;

    void SetUp() override
    {
        FileWorldFunctions::SetUp();
        int code = 0;
        char reason[256];
        service = HostLibrary_Open(QS_TEST_SERVICE_LOCAL, &code, reason, sizeof reason);
        ASSERT_NE(service, nullptr) << reason;
        Fn<void (*)()>("TestService_Reset")();
        savedPath = Steam_SetLibraryPath(QS_TEST_SERVICE_LOCAL);
        // Beside the test binary, other shards' files would race this one's.
        savedAppIdFolder = Steam_SetAppIdFolder(root.Path().c_str());
        asyncevents::Events.clear();
    }
    void TearDown() override
    {
        Steam_Reset();
        Steam_SetLibraryPath(savedPath.c_str());
        Steam_SetAppIdFolder(savedAppIdFolder.c_str());
        GameGeneral.steamAppId = 0;
        asyncevents::Events.clear();
        HostLibrary_Close(service);
        FileWorldFunctions::TearDown();
    }

    template <typename F>
    F Fn(const char* name)
    {
        auto* entry = HostLibrary_Symbol(service, name);
        EXPECT_NE(entry, nullptr) << name;
        return reinterpret_cast<F>(entry);
    }
    int Calls(const char* operation) { return Fn<int (*)(const char*)>("TestService_Calls")(operation); }
    std::string LastText(const char* operation)
    {
        return Fn<const char* (*)(const char*)>("TestService_LastText")(operation);
    }

    // Registers the built-ins, which starts the service for appId.
    void Start(int32_t appId)
    {
        GameGeneral.steamAppId = static_cast<uint32_t>(appId);
        InitSteamFunctions();
    }
    // Starts the service and runs the step that delivers the user's stats.
    void StartWithStats()
    {
        Start(480);
        ASSERT_TRUE(Steam_IsInitialised()) << log.text;
        Step();
        ASSERT_EQ(Num("steam_stats_ready"), 1);
    }
    // One step: the service's callbacks and stats, then the request walk.
    void Step()
    {
        Steam_Update();
        Async_ProcessRequestList(asyncevents::Fire);
    }
    // The fields of the events of sub-kind 69 raised so far, in order.
    std::vector<std::map<std::string, std::string>> ServiceEvents() const
    {
        std::vector<std::map<std::string, std::string>> out;
        for (const AsyncEventRecord& event : asyncevents::Events)
            if (event.subKind == 69) out.push_back(event.fields);
        return out;
    }
};
