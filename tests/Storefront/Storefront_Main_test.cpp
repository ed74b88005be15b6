// Start-up of the storefront service: the app id rules and its file, the
// library missing or lacking an interface, and every built-in's off value
// while the service is not running.
#include "Storefront/Storefront_Main.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Storefront/ServiceFixture.h"

namespace QS_FILE_ID {

namespace {
using StorefrontStart = ServiceFixture;

std::string AppIdFile(const TempFolder& root)
{
    return root / "steam_appid.txt";
}

// Binary mode keeps the bytes as written, so the comparison would notice an added line end. A
// missing file reads as empty text.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST_F(StorefrontStart, AppIdZeroStartsNothing)
{
    Start(0);
    EXPECT_FALSE(Steam_IsInitialised());
    EXPECT_EQ(log.text, "");
    EXPECT_EQ(Calls("SteamAPI_InitSafe"), 0);
    EXPECT_EQ(Num("steam_initialised"), 0);
}

TEST_F(StorefrontStart, PositiveAppIdWritesItsFileAndStartsTheService)
{
    Start(480);
    EXPECT_TRUE(Steam_IsInitialised()) << log.text;
    EXPECT_EQ(ReadFile(AppIdFile(root)), "480");
    EXPECT_TRUE(log.Has("steamfile:" + AppIdFile(root) + "\n"));
    EXPECT_TRUE(log.Has("LoadSteamLib and _steamInit both ok\n"));
    EXPECT_EQ(Num("steam_initialised"), 1);
    EXPECT_EQ(Num("steam_get_app_id"), 480);
    Fn<void (*)(const char*)>("TestService_Warn")("low disk space\n");
    EXPECT_TRUE(log.Has("low disk space\n")) << "the service's warnings reach the log";
    Fn<void (*)(const char*)>("TestService_Warn")("no line end");
    // Matching across both warnings also shows that the first, which had its line end, did not get
    // a second one.
    EXPECT_TRUE(log.Has("low disk space\nno line end\n")) << "a warning without its line end gets one";

    // Once per run, whatever the outcome.
    log.text.clear();
    // With the log freshly cleared, the exact comparison below shows that a second call writes
    // this one line and repeats none of the start-up messages.
    Steam_Init();
    EXPECT_EQ(log.text, "Steam already initialised\n");

    Steam_Shutdown();
    EXPECT_FALSE(Steam_IsInitialised());
    EXPECT_EQ(Calls("SteamAPI_Shutdown"), 1);
    // Shutdown has to take back the callbacks that the start registered, down to the last one.
    EXPECT_EQ(Fn<int32_t (*)()>("TestService_CallbackCount")(), 0) << "handlers left registered";
}

TEST_F(StorefrontStart, NegativeAppIdStartsWithoutTheFile)
{
    // The sign decides whether steam_appid.txt is written; the service still starts under 480, the
    // absolute value.
    Start(-480);
    EXPECT_TRUE(Steam_IsInitialised()) << log.text;
    EXPECT_TRUE(log.Has("Steam being initialised with appId 480\n"));
    EXPECT_FALSE(std::filesystem::exists(AppIdFile(root)));
}

TEST_F(StorefrontStart, AMissingInterfaceLeavesTheServiceOff)
{
    // Has to come before Start, which fetches the interfaces.
    Fn<void (*)(const char*)>("TestService_SetMissingInterface")("STEAMUGC_INTERFACE_VERSION007");
    Start(-480);
    EXPECT_FALSE(Steam_IsInitialised());
    EXPECT_TRUE(log.Has("Steam - no interface for STEAMUGC_INTERFACE_VERSION007\n")) << log.text;
    EXPECT_TRUE(log.Has("SteamInit failed: Failed to get steam interfaces\n"));
    // The service was started and is taken down again; no service began.
    EXPECT_EQ(Calls("SteamAPI_Shutdown"), 1);
    EXPECT_EQ(Calls("RequestCurrentStats"), 0);
    EXPECT_EQ(Num("steam_initialised"), 0);
    // An update with the service off must not run callbacks, since the library has been shut down
    // already.
    Steam_Update();
    EXPECT_EQ(Calls("SteamAPI_RunCallbacks"), 0);
}

TEST_F(StorefrontStart, ARefusedStartLeavesTheServiceOff)
{
    Fn<void (*)(bool)>("TestService_SetInitSafe")(false);
    Start(-480);
    EXPECT_FALSE(Steam_IsInitialised());
    EXPECT_TRUE(log.Has("SteamAPI_InitSafe() failed\n"));
    // The message of the failed call is logged by itself and then again inside the reason for the
    // failed start.
    EXPECT_TRUE(log.Has("SteamInit failed: Steam must be running to play this game (SteamAPI_InitSafe() failed)\n"));
}

// With no library every built-in answers its off value and the run goes on.
TEST_F(StorefrontStart, WithoutTheLibraryEveryBuiltinIsOff)
{
    Steam_SetLibraryPath("libno_such_service.so");
    Start(-480);
    EXPECT_FALSE(Steam_IsInitialised());
    // The system loader's own reason follows this prefix and differs between platforms, so just
    // the prefix is matched. A count of 1 shows that the failure is not reported again.
    EXPECT_EQ(Count(log.text, "ERROR: Failed to load libno_such_service.so error libno_such_service.so: "), 1u)
        << log.text;
    EXPECT_EQ(Count(log.text, "Failed LoadSteamLib() call: Error loading libno_such_service.so\n"), 1u);
    EXPECT_EQ(Count(log.text, "SteamInit failed: Error loading libno_such_service.so\n"), 1u);
    // Both calls come without a running service and must leave it off before the built-ins are
    // tried.
    Steam_Update();
    Steam_Shutdown();

    struct Case {
        const char* name;
        std::vector<ScriptValue> args;
        // The off value is -1 in most rows, but 0 for steam_initialised,
        // steam_get_user_persona_name and the browser, user and store overlays.
        // steam_activate_overlay gives -1 here, which a script can tell from the 0 it gives for a
        // bad index while the service runs.
        double off;
    };
    const auto s = [](const char* text) { return S(text); };
    const Case reals[] = {
        {"steam_activate_overlay", {R(0)}, -1},
        {"steam_is_overlay_enabled", {}, -1},
        {"steam_is_overlay_activated", {}, -1},
        {"steam_initialised", {}, 0},
        {"steam_is_user_logged_on", {}, -1},
        {"steam_activate_overlay_browser", {s("https://example.org")}, 0},
        {"steam_activate_overlay_user", {s("steamid"), R(1)}, 0},
        {"steam_activate_overlay_store", {R(480)}, 0},
        {"steam_get_user_persona_name", {R(1)}, 0},
        {"steam_get_app_id", {}, -1},
        {"steam_get_user_account_id", {}, -1},
        {"steam_is_screenshot_requested", {}, -1},
        {"steam_send_screenshot", {s("shot.png"), R(8), R(8)}, -1},
        {"steam_set_achievement", {s("a")}, -1},
        {"steam_get_achievement", {s("a")}, -1},
        {"steam_clear_achievement", {s("a")}, -1},
        {"steam_set_stat_int", {s("a"), R(1)}, -1},
        {"steam_set_stat_float", {s("a"), R(1)}, -1},
        {"steam_set_stat_avg_rate", {s("a"), R(1), R(1)}, -1},
        {"steam_get_stat_int", {s("a")}, -1},
        {"steam_get_stat_float", {s("a")}, -1},
        {"steam_get_stat_avg_rate", {s("a")}, -1},
        {"steam_stats_ready", {}, -1},
        {"steam_create_leaderboard", {s("b"), R(1), R(0)}, -1},
        {"steam_upload_score", {s("b"), R(1)}, -1},
        {"steam_upload_score_buffer", {s("b"), R(1), R(0)}, -1},
        {"steam_upload_score_ext", {s("b"), R(1), R(1)}, -1},
        {"steam_upload_score_buffer_ext", {s("b"), R(1), R(0), R(1)}, -1},
        {"steam_download_scores", {s("b"), R(1), R(10)}, -1},
        {"steam_download_scores_around_user", {s("b"), R(-1), R(1)}, -1},
        {"steam_download_friends_scores", {s("b")}, -1},
        {"steam_is_cloud_enabled_for_app", {}, -1},
        {"steam_is_cloud_enabled_for_account", {}, -1},
        {"steam_file_persisted", {s("f")}, -1},
        {"steam_get_quota_total", {}, -1},
        {"steam_get_quota_free", {}, -1},
        {"steam_file_write", {s("f"), s("abc"), R(3)}, -1},
        {"steam_file_write_file", {s("f"), s("g")}, -1},
        {"steam_file_delete", {s("f")}, -1},
        {"steam_file_exists", {s("f")}, -1},
        {"steam_file_size", {s("f")}, -1},
        {"steam_file_share", {s("f")}, -1},
        {"steam_publish_workshop_file", {s("f"), s(""), s("t"), s("d")}, -1},
        {"steam_ugc_download", {R(1), s("d")}, -1},
        {"steam_ugc_create_item", {R(480), R(0)}, -1},
        {"steam_ugc_set_item_title", {R(1), s("t")}, -1},
        {"steam_ugc_set_item_description", {R(1), s("t")}, -1},
        {"steam_ugc_set_item_visibility", {R(1), R(0)}, -1},
        {"steam_ugc_set_item_tags", {R(1), s("t")}, -1},
        {"steam_ugc_set_item_content", {R(1), s("c")}, -1},
        {"steam_ugc_set_item_preview", {R(1), s("p")}, -1},
        {"steam_ugc_submit_item_update", {R(1), s("n")}, -1},
        {"steam_ugc_get_item_update_progress", {R(1), R(-1)}, -1},
        {"steam_ugc_subscribe_item", {R(1)}, -1},
        {"steam_ugc_unsubscribe_item", {R(1)}, -1},
        {"steam_ugc_num_subscribed_items", {}, -1},
        {"steam_ugc_get_subscribed_items", {R(-1)}, -1},
        {"steam_ugc_get_item_install_info", {R(1), R(-1)}, -1},
        {"steam_ugc_get_item_update_info", {R(1), R(-1)}, -1},
        {"steam_ugc_request_item_details", {R(1), R(0)}, -1},
        {"steam_ugc_query_set_cloud_filename_filter", {R(1), s("f")}, -1},
        {"steam_ugc_query_set_match_any_tag", {R(1), R(1)}, -1},
        {"steam_ugc_query_set_search_text", {R(1), s("t")}, -1},
        {"steam_ugc_query_set_ranked_by_trend_days", {R(1), R(7)}, -1},
        {"steam_ugc_query_add_required_tag", {R(1), s("t")}, -1},
        {"steam_ugc_query_add_excluded_tag", {R(1), s("t")}, -1},
        {"steam_ugc_query_set_return_long_description", {R(1), R(1)}, -1},
        {"steam_ugc_query_set_return_total_only", {R(1), R(1)}, -1},
        {"steam_ugc_query_set_allow_cached_response", {R(1), R(1)}, -1},
        {"steam_ugc_send_query", {R(1)}, -1},
    };
    for (const Case& c : reals) EXPECT_EQ(Num(c.name, c.args), c.off) << c.name;

    for (const char* name : {"steam_get_persona_name", "steam_current_game_language", "steam_available_languages",
                             "steam_file_read"}) {
        std::vector<ScriptValue> args;
        // steam_get_persona_name takes no argument and the other three take one.
        if (std::string(name) != "steam_get_persona_name") args.push_back(R(0));
        ScriptValue result = Call(name, std::move(args));
        EXPECT_EQ(result.Kind(), VALUE_STRING) << name;
        // The value has the string kind but a null text pointer, which is not the same as an empty
        // string; code that reads the text has to allow for null.
        EXPECT_EQ(ScriptValue_StringText(&result), nullptr) << name << ": a string without text";
        ScriptValue_SetUndefined(&result);
    }
    for (const char* name : {"steam_get_user_steam_id", "steam_ugc_create_query_user", "steam_ugc_create_query_user_ex",
                             "steam_ugc_create_query_all", "steam_ugc_create_query_all_ex"}) {
        int32_t index = -1;
        ASSERT_TRUE(CodeFunction_Find(name, &index)) << name;
        // The argument count comes from the function table, so zeros fill whatever number of
        // arguments a built-in was registered with.
        const int32_t argc = CodeFunction_At(index)->argumentCount;
        ScriptValue id = Call(name, std::vector<ScriptValue>(static_cast<size_t>(argc), R(0)));
        // These built-ins answer -1 as a 64-bit integer and not as a real, so the kind is checked
        // as well as the value.
        EXPECT_EQ(id.Kind(), VALUE_INT64) << name;
        EXPECT_EQ(id.i64, -1) << name;
    }
    // The update handle is not set.
    EXPECT_EQ(Call("steam_ugc_start_item_update", {R(480), R(1)}).Kind(), VALUE_UNDEFINED);
    // The resets never set their result.
    for (const char* name : {"steam_reset_all_stats", "steam_reset_all_stats_achievements"}) {
        ScriptValue result = Call(name, {});
        EXPECT_EQ(result.Kind(), VALUE_UNDEFINED) << name;
    }
    // None of the calls above may leave a script error, so a game without the service keeps
    // running.
    EXPECT_EQ(TakeError(), "");
}
}  // namespace

}  // namespace QS_FILE_ID
