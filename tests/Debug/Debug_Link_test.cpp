// The debugger link through loopback: the ping, the handshake, requests and
// replies byte for byte, and hostile requests.
#include "Debug/Debug_Main.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "Base/Console.h"
#include "Buffer/Buffer_Main.h"
#include "Buffer/Buffer_Manager.h"
#include "Code/Code_Value.h"
#include "DataStructure/DS_Grid.h"
#include "DataStructure/DS_Handles.h"
#include "DataStructure/DS_List.h"
#include "DataStructure/DS_Map.h"
#include "Debug/DebugClient.h"
#include "Debug/Debug_Commands.h"
#include "Debug/Debug_GameData.h"
#include "Graphics/Graphics_Legacy3D.h"
#include "Graphics/Graphics_Primitive.h"
#include "Graphics/Graphics_Surface.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics/RenderStateCache.h"
#include "Host/Host_Socket.h"
#include "Interpreter/VM_Interpreter.h"
#include "GameData/GameData.h"
#include "support/GameFiles.h"
#include "support/GpuTestFrame.h"
#include "support/OwnDeadline.h"
#include "support/RecordingConsole.h"

namespace QS_FILE_ID {

namespace {
using W = DebugClient;

struct DebugLinkTest : ::testing::Test {
    RecordingConsole output, log;
    tagIConsole* savedOutput = nullptr;
    tagIConsole* savedLog = nullptr;
    DebugClient client;
    int port = -1;

    void SetUp() override
    {
        savedOutput = OutputConsole;
        savedLog = LogConsole;
        OutputConsole = &output;
        LogConsole = &log;
        client.pump = Debug_Update;
    }
    void TearDown() override
    {
        client.Close();
        Debug_Reset();
        OutputConsole = savedOutput;
        LogConsole = savedLog;
    }
    void Attach(int pingPort = 0)
    {
        port = Debug_OpenLink(0, pingPort);
        ASSERT_GT(port, 0);
        ASSERT_TRUE(client.Connect(port));
        ASSERT_TRUE(client.Handshake());
        ASSERT_TRUE(Debug_IsConnected());
    }
    // The reply to a request, its header checked; the reader stands after it.
    ReplyReader Ask(uint32_t command, const std::string& arguments)
    {
        client.Send(command, arguments);
        ReplyReader r{client.Reply()};
        EXPECT_EQ(r.U32(), 0xBE11C0DEu);
        EXPECT_EQ(r.U32(), r.bytes.size());
        EXPECT_EQ(r.U32(), command);
        return r;
    }
};

TEST_F(DebugLinkTest, ThePingAnnouncesTheGameUntilADebuggerConnects)
{
    const int udp = HostSocket_Create(true);
    ASSERT_EQ(HostSocket_Bind(udp, 0x7F000001u, 0), 0);
    const int pingPort = HostSocket_LocalPort(udp);
    HostSocket_SetNonBlocking(udp, true);
    port = Debug_OpenLink(0, pingPort);
    ASSERT_GT(port, 0);
    std::string datagram;
    OwnDeadline deadline(60);
    while (datagram.empty() && !deadline.Passed()) {
        Debug_Update();
        char bytes[64];
        uint32_t address;
        uint16_t from;
        const long n = HostSocket_RecvFrom(udp, bytes, sizeof bytes, 0, &address, &from);
        if (n > 0) datagram.assign(bytes, size_t(n));
        else HostSocket_WaitReadable(udp, 5);
    }
    HostSocket_Close(udp);
    EXPECT_EQ(datagram, W::Words({0xDEADC0DE, 12, 8}) + "QST:Ping");
    EXPECT_TRUE(output.Has("PingIP 127.0.0.1 Port:" + std::to_string(pingPort) + "\n"));

    ASSERT_TRUE(client.Connect(port));
    ASSERT_TRUE(client.Handshake());
    EXPECT_TRUE(Debug_IsConnected());
    EXPECT_TRUE(output.Has("DebuggerDestroyIPSocket"));
    EXPECT_TRUE(output.Has("Debugger connected\n"));

    // The debugger leaves: the game runs on, undebugged.
    Debug_SetPaused(true);
    client.Close();
    OwnDeadline gone(60);
    while (Debug_IsConnected() && !gone.Passed()) Debug_Update();
    EXPECT_FALSE(Debug_IsConnected());
    EXPECT_FALSE(Debug_IsPaused());
    EXPECT_TRUE(output.Has("Debugger disconnected\n"));
}

TEST_F(DebugLinkTest, PauseThenStatusAnswersThePausedFlagTheEchoAndTheConsoleText)
{
    Attach();
    client.Send(3);
    ASSERT_TRUE(client.Quiet());  // pause has no reply
    EXPECT_TRUE(Debug_IsPaused());
    Debug_AppendOutput("hello ");
    Debug_AppendOutput("debugger\n");

    ReplyReader r = Ask(1, W::Words({0x1234, 0}));
    EXPECT_EQ(r.U32(), 1u);       // paused
    EXPECT_EQ(r.U32(), 0x1234u);  // echo
    r.S32();                      // average frame time
    r.U32();                      // memory in use
    EXPECT_EQ(r.U64(), 0u);
    EXPECT_EQ(r.Text(), "hello debugger\n");
    EXPECT_EQ(r.S32(), 0);  // no profile yet
    EXPECT_TRUE(r.AtEnd());

    // The text went once; resume clears the pause.
    client.Send(4);
    ReplyReader again = Ask(1, W::Words({7, 0}));
    EXPECT_EQ(again.U32(), 0u);
    again.U32(), again.S32(), again.U32(), again.U64();
    EXPECT_EQ(again.Text(), "");
}

TEST_F(DebugLinkTest, TextBeyondTheOutputBufferIsDroppedWhole)
{
    Attach();
    Debug_AppendOutput(std::string(32760, 'a').c_str());
    Debug_AppendOutput("1234567");  // would pass 32766 bytes
    Debug_AppendOutput("123456");   // fits exactly
    ReplyReader r = Ask(1, W::Words({0, 0}));
    r.U32(), r.U32(), r.S32(), r.U32(), r.U64();
    EXPECT_EQ(r.Text(), std::string(32760, 'a') + "123456");
}

TEST_F(DebugLinkTest, ABatchAnswersStatusAndStateInOneFrameEachAfterItsNumber)
{
    Attach();
    client.Send(3);
    ReplyReader r = Ask(19, W::Words({2, 1, 9, 0, 11, 0}));
    EXPECT_EQ(r.U32(), 2u);
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U32(), 1u);  // paused
    EXPECT_EQ(r.U32(), 9u);
    r.S32(), r.U32(), r.U64();
    EXPECT_EQ(r.Text(), "");
    EXPECT_EQ(r.S32(), 0);
    EXPECT_EQ(r.U32(), 11u);
    EXPECT_EQ(r.U32(), 1u);  // paused
    r.U32();                 // memory in use
    // u64 0; no bytecode frame; no globals asked; empty console text; six
    // empty structure tables; no instances, render state or images asked;
    // no error.
    EXPECT_EQ(r.Raw(r.bytes.size() - r.at),
              W::U64(0) + W::U64(~uint64_t(0)) + W::Words({0, 1}) + std::string(1, '\0') +
                  W::Words({0, 0, 0, 0, 0, 0, 0, 0, 0, 1}) + std::string(1, '\0'));
}

TEST_F(DebugLinkTest, BufferPagesAnswerTheBytesOfThePageOrTheLastOne)
{
    Attach();
    const int id = Buffer_Create(2500, eBuffer_Grow, 4);
    IBuffer* buffer = Buffer_Get(id);
    for (int i = 0; i < 2500; ++i) buffer->Data()[i] = uint8_t(i * 7);
    buffer->Seek(eBuffer_SeekStart, 12);
    std::string tail(reinterpret_cast<const char*>(buffer->Data()) + 2048, 452);
    ReplyReader r = Ask(16, W::Words({3, uint32_t(id), 5, uint32_t(id), 1, 77, 0}));
    EXPECT_EQ(r.U32(), 3u);
    EXPECT_EQ(r.Raw(4 * 7), W::Words({uint32_t(id), 2500, eBuffer_Grow, 4, 12, 2048, 452}));
    EXPECT_EQ(r.Raw(452), tail);
    EXPECT_EQ(r.Raw(4 * 7), W::Words({uint32_t(id), 2500, eBuffer_Grow, 4, 12, 1024, 1024}));
    EXPECT_EQ(r.Raw(1024), std::string(reinterpret_cast<const char*>(buffer->Data()) + 1024, 1024));
    EXPECT_EQ(r.Raw(8), W::Words({77, 0xFFFFFFFF}));
    EXPECT_TRUE(r.AtEnd());
}

TEST_F(DebugLinkTest, StructurePagesFollowTheirLimits)
{
    Attach();
    auto* map = new DsMap();
    for (int i = 0; i < 120; ++i) {
        ScriptValue key = ScriptValue_Real(i), value = ScriptValue_Real(i * 10);
        map->Add(&key, &value);
    }
    const int32_t m = DsMapTable.Store(map);
    const int32_t wide = DsGridTable.Store(new DsGrid(30, 20));
    const int32_t square = DsGridTable.Store(new DsGrid(20, 20));
    ScriptValue cell = ScriptValue_Real(5);
    DsGridTable.Get(wide)->SetCell(3, 19, &cell);

    ReplyReader r = Ask(13, W::Words({6, 1, uint32_t(m), 100, 1, uint32_t(m), uint32_t(-1), 5, uint32_t(wide),
                                      uint32_t(-1), 5, uint32_t(square), uint32_t(-1), 5, uint32_t(wide), 3, 0, 9, 0}));
    EXPECT_EQ(r.U32(), 6u);
    // The map from 100: 20 pairs, in iteration order after 100 elements.
    EXPECT_EQ(r.Raw(12), W::Words({1, uint32_t(m), 100}));
    EXPECT_EQ(r.Raw(8), W::Words({120, 20}));
    std::vector<std::pair<double, double>> expected;
    int at = 0;
    map->ForEach([&](DsMapElement* e) {
        if (at++ >= 100) expected.push_back({e->key.real, e->value.real});
    });
    for (const auto& [key, value] : expected) {
        EXPECT_EQ(r.U32(), 0u);
        EXPECT_EQ(r.F64(), key);
        EXPECT_EQ(r.U32(), 0u);
        EXPECT_EQ(r.F64(), value);
    }
    // From -1 nothing: more than 50 elements. Start goes as 0.
    EXPECT_EQ(r.Raw(20), W::Words({1, uint32_t(m), 0, 120, 0}));
    // 30 x 20 from -1: no columns (600 cells); 20 x 20: all 20 columns.
    EXPECT_EQ(r.Raw(24), W::Words({5, uint32_t(wide), 0, 30, 20, 0}));
    EXPECT_EQ(r.Raw(24), W::Words({5, uint32_t(square), 0, 20, 20, 20}));
    r.at += 20 * 20 * 12;
    // From column 3: that column's 20 values.
    EXPECT_EQ(r.Raw(24), W::Words({5, uint32_t(wide), 3, 30, 20, 1}));
    r.at += 19 * 12;
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.F64(), 5.0);
    // A list that does not exist.
    EXPECT_EQ(r.Raw(16), W::Words({0, 9, 0, 0xFFFFFFFF}));
    EXPECT_TRUE(r.AtEnd());
}

TEST_F(DebugLinkTest, SetValueReplacesAnExistingElementOnly)
{
    Attach();
    auto* list = new CDS_List();
    ScriptValue zero = ScriptValue_Real(0);
    list->Add(&zero);
    list->Add(&zero);
    const int32_t l = DsListTable.Store(list);
    const int32_t g = DsGridTable.Store(new DsGrid(4, 3));
    struct Case {
        std::string request;
        uint32_t answer;
    } cases[] = {
        {W::Words({0, uint32_t(l), 1, 0, 1}) + W::Text("abc"), 1},
        {W::Words({0, uint32_t(l), 2, 0, 0}) + W::F64(1), 0},            // past the end
        {W::Words({5, uint32_t(g), 3, 2, 0}) + W::F64(8.5), 1},          // column 3, row 2
        {W::Words({5, uint32_t(g), 2, 3, 0}) + W::F64(1), 0},            // row 3 of 3
        {W::Words({1, 40, 0, 0, 0}) + W::F64(1), 0},                     // no such map
        {W::Words({7, uint32_t(l), 0, 0, 0}) + W::F64(1), 0},            // no such kind
    };
    for (const Case& c : cases) {
        ReplyReader r = Ask(17, c.request);
        EXPECT_EQ(r.U32(), c.answer);
        EXPECT_TRUE(r.AtEnd());
    }
    EXPECT_STREQ(ScriptValue_StringText(list->GetItem(1)), "abc");
    EXPECT_EQ(list->Size(), 2);
    EXPECT_EQ(DsGridTable.Get(g)->Cell(3, 2)->real, 8.5);
}

std::string WordList(const std::vector<uint32_t>& words)
{
    return std::string(reinterpret_cast<const char*>(words.data()), words.size() * 4);
}

// The paused state asked with the render and image bits: the render states
// 1 to 35 as the cache holds them, the draw colour, alpha and 3D mode; the
// texture count, the application surface and the surfaces that exist.
TEST_F(DebugLinkTest, ThePausedStateCarriesTheRenderStateAndTheImageList)
{
    GpuTestFrame frame{16, 16};
    ASSERT_TRUE(frame.ok);
    Attach();
    const uint32_t savedColour = DrawColour;
    const int32_t savedAlpha = DrawAlpha;
    const int32_t savedApplication = ApplicationSurface;
    g_RenderStateCache.Reset();
    g_RenderStateCache.SetRenderState(1, 7);
    g_RenderStateCache.SetRenderState(35, -3);
    DrawColour = 0x80112233u;
    DrawAlpha = 0x80;
    Legacy3DMode = true;
    const int32_t a = GR_Surface_Create(4, 2, -1);
    const int32_t gone = GR_Surface_Create(2, 2, -1);
    const int32_t c = GR_Surface_Create(2, 2, -1);
    ASSERT_GE(a, 0);
    ASSERT_GE(c, 0);
    GR_Surface_Free(gone, true);
    ApplicationSurface = c;

    client.Send(3);
    ReplyReader r = Ask(11, W::Words({DEBUG_STATE_RENDER | DEBUG_STATE_IMAGES}));
    EXPECT_EQ(r.U32(), 1u);  // paused
    r.U32(), r.U64();
    EXPECT_EQ(r.U64(), ~uint64_t(0));  // no bytecode frame
    EXPECT_EQ(r.U32(), 0u);            // globals not asked
    r.Text();
    r.at += 6 * 4;           // structure counts
    EXPECT_EQ(r.U32(), 0u);  // instances not asked
    std::vector<uint32_t> render = {38};
    for (int i = 1; i <= 35; ++i) render.push_back(uint32_t(g_RenderStateCache.GetRenderState(i)));
    EXPECT_EQ(render[1], 7u);
    EXPECT_EQ(render[35], uint32_t(-3));
    render.insert(render.end(), {0x80112233u, 0x80, 1});
    EXPECT_EQ(r.Raw(render.size() * 4), WordList(render));
    EXPECT_EQ(r.Raw(20), W::Words({uint32_t(GR_Texture_Count()), uint32_t(c), 2, uint32_t(std::min(a, c)),
                                   uint32_t(std::max(a, c))}));
    EXPECT_EQ(r.Text(), "");  // no error
    EXPECT_TRUE(r.AtEnd());

    GR_Surface_Free(a, true);
    GR_Surface_Free(c, true);
    ApplicationSurface = savedApplication;
    g_RenderStateCache.Reset();
    DrawColour = savedColour;
    DrawAlpha = savedAlpha;
    Legacy3DMode = false;
}

// Image read-back: a texture and a surface answer their whole pixels; ids
// that name nothing (unknown, freed, negative) answer -1 alone.
TEST_F(DebugLinkTest, ImagesAnswerTheirPixelsAndUnknownIdsMinusOne)
{
    GpuTestFrame frame{16, 16};
    ASSERT_TRUE(frame.ok);
    Attach();
    const std::vector<uint32_t> texturePixels = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0x80FFFFFF,
                                                 0x00000000, 0xFF123456, 0x7F654321, 0xFFFFFFFF};
    const int32_t texture = GR_Texture_Create(4, 2, texturePixels.data(), 32);
    ASSERT_GE(texture, 0);
    const std::vector<uint32_t> surfacePixels = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFF808080};
    const int32_t surface = GR_Surface_Create(2, 2, -1);
    ASSERT_GE(surface, 0);
    GR_Surface_WritePixels(surface, surfacePixels.data(), 0, 0, 2, 2);
    const int32_t freed = GR_Texture_Create(4, 2, texturePixels.data(), 32);
    GR_Texture_Free(freed);

    ReplyReader r = Ask(18, W::Words({6, uint32_t(texture), 1, uint32_t(surface), 0, uint32_t(freed), 1, 9999, 1,
                                      9999, 0, uint32_t(-4), 0}));
    EXPECT_EQ(r.U32(), 6u);
    EXPECT_EQ(r.Raw(20), W::Words({uint32_t(texture), uint32_t(-1), 4, 2, 32}));
    EXPECT_EQ(r.Raw(32), WordList(texturePixels));
    EXPECT_EQ(r.Raw(20), W::Words({uint32_t(GR_Surface_GetTexture(surface)), uint32_t(surface), 2, 2, 16}));
    EXPECT_EQ(r.Raw(16), WordList(surfacePixels));
    EXPECT_EQ(r.Raw(16), W::Words({uint32_t(-1), uint32_t(-1), uint32_t(-1), uint32_t(-1)}));
    EXPECT_TRUE(r.AtEnd());

    GR_Surface_Free(surface, true);
    GR_Texture_Free(texture);
}

// An image larger than a band is read back a band of rows a piece, each
// piece a step of its reply: the rows come whole and in order, as the image
// stood when its read began, though the game draws into it or frees it
// between the pieces.
TEST_F(DebugLinkTest, AnImageIsReadABandAPieceAsItStoodWhenItsReadBegan)
{
    GpuTestFrame frame{16, 16};
    ASSERT_TRUE(frame.ok);
    constexpr int32_t kWidth = 512, kHeight = 1536;  // three bands of 1 MiB
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    const int32_t surface = GR_Surface_Create(kWidth, kHeight, -1);
    ASSERT_GE(surface, 0);
    GR_Surface_WritePixels(surface, pixels.data(), 0, 0, kWidth, kHeight);
    const std::string request = W::Request(18, W::Words({1, uint32_t(surface), 0}));
    const auto begin = [&](DebugReplyJob& job) {
        Debug_BeginJob(job, 18, reinterpret_cast<const uint8_t*>(request.data()), int32_t(request.size()));
    };
    const auto bytes = [](const DebugReplyJob& job) {
        std::string all;
        for (const auto& block : job.blocks)
            all.append(reinterpret_cast<const char*>(block->Data()), size_t(block->Position()));
        return all;
    };

    const uint32_t texture = uint32_t(GR_Surface_GetTexture(surface));
    const auto expectWhole = [&](const DebugReplyJob& job) {
        ReplyReader r{bytes(job)};
        EXPECT_EQ(r.Raw(12), W::Words({0xBE11C0DE, uint32_t(r.bytes.size()), 18}));
        EXPECT_EQ(r.Raw(24), W::Words({1, texture, uint32_t(surface), kWidth, kHeight, uint32_t(pixels.size() * 4)}));
        EXPECT_TRUE(r.Raw(pixels.size() * 4) == WordList(pixels));
        EXPECT_TRUE(r.AtEnd());
    };

    DebugReplyJob job;
    begin(job);
    int pieces = 0;
    for (int64_t before = job.stored; !Debug_StepJob(job); before = job.stored) {
        EXPECT_LE(job.stored - before, (1 << 20) + 24);
        pieces += job.stored > before;
    }
    EXPECT_GE(pieces, 3);
    expectWhole(job);

    for (const bool freed : {false, true}) {
        SCOPED_TRACE(freed ? "freed" : "drawn into");
        DebugReplyJob changed;
        begin(changed);
        while (!changed.image.copy.handle) ASSERT_FALSE(Debug_StepJob(changed));
        const std::vector<uint32_t> other(pixels.size(), 0xFF00FF00u);
        if (freed) GR_Surface_Free(surface, true);
        else GR_Surface_WritePixels(surface, other.data(), 0, 0, kWidth, kHeight);
        while (!Debug_StepJob(changed)) {
        }
        expectWhole(changed);
        if (!freed) GR_Surface_WritePixels(surface, pixels.data(), 0, 0, kWidth, kHeight);
    }
}

// A pointer value (kind 3) goes out as the pointer it holds: a buffer's
// address from buffer_get_address.
TEST_F(DebugLinkTest, APointerValueGoesOutAsItsAddress)
{
    Attach();
    const int buffer = Buffer_Create(64, eBuffer_Fixed, 1);
    ScriptValue pointer = ScriptValue_Undefined();
    pointer.kind = VALUE_PTR;
    pointer.ptr = Buffer_Get(buffer)->Data();
    auto* list = new CDS_List();
    list->Add(&pointer);
    const int32_t id = DsListTable.Store(list);
    ReplyReader r = Ask(13, W::Words({1, 0, uint32_t(id), 0}));
    const uint64_t address = reinterpret_cast<uintptr_t>(Buffer_Get(buffer)->Data());
    EXPECT_NE(r.bytes.find(W::Words({3}) + W::U64(address)), std::string::npos);
}

// The game structure names the game's own variables (globals by slot,
// instance variables from 100000, each code entry's locals from 200000;
// unnamed slots left out) and lists its string table, an empty string as
// "<null>".
TEST_F(DebugLinkTest, TheGameStructureListsTheVariableNamesAndTheStrings)
{
    gamedata::FormWriter w;
    const uint32_t hello = w.AddString("hello");
    const uint32_t empty = w.AddString("");
    w.Gen8(gamedata::GeneralHeader{});
    w.Vari({2, 1, 2}, {{"score", -5, 1, {}}, {"hp", -1, 0, {}}});
    w.Func({}, {{"gml_Script_b", {"i", "j"}}});
    const std::vector<uint8_t> game = w.Finish();
    ASSERT_TRUE(testgames::LoadBoth(game)) << GameData_LastError();
    Attach();

    ReplyReader r = Ask(2, "");
    const std::string funcTag = W::Words({0x46554E43});
    r.at = r.bytes.find(funcTag);
    ASSERT_NE(r.at, std::string::npos);
    r.at += 4;
    for (int list = 0; list < 2; ++list)  // built-in functions, built-in variables
        for (uint32_t n = r.U32(); n > 0; --n) r.Text();
    EXPECT_EQ(r.Raw(4 + 8 + 6), W::Words({1, 1}) + W::Text("score"));
    EXPECT_EQ(r.Raw(4 + 8 + 3), W::Words({1, 100000}) + W::Text("hp"));
    EXPECT_EQ(r.Raw(4 + 17 + 4 + 2 * 10),
              W::Words({1}) + W::Text("gml_Script_b") + W::Words({2, 200000}) + W::Text("i") + W::Words({200001}) +
                  W::Text("j"));
    EXPECT_NE(r.U64(), 0u);  // where the string table lies
    const uint32_t strings = r.U32();
    ASSERT_GT(strings, std::max(hello, empty));
    std::vector<std::string> texts;
    for (uint32_t i = 0; i < strings; ++i) texts.push_back(r.Text());
    EXPECT_EQ(texts[hello], "hello");
    EXPECT_EQ(texts[empty], "<null>");
    EXPECT_EQ(r.U32(), 0x43434F44u);  // the next section follows
    testgames::Unload();
}

// Requests answered while the debugger reads nothing (12 MiB, far more than
// the sockets hold): the replies wait and then go out whole and in order,
// one cut wherever the socket took part of it.
TEST_F(DebugLinkTest, RepliesThatWaitGoOutWholeAndInOrder)
{
    Attach();
    const int a = Buffer_Create(1024, eBuffer_Fixed, 1), b = Buffer_Create(1024, eBuffer_Fixed, 1);
    for (int i = 0; i < 1024; ++i) {
        Buffer_Get(a)->Data()[i] = uint8_t(i * 7);
        Buffer_Get(b)->Data()[i] = uint8_t(i * 13 + 1);
    }
    // Page 0 of one buffer, 1000 times.
    const auto request = [](int buffer) {
        std::string items;
        for (int i = 0; i < 1000; ++i) items += W::Words({uint32_t(buffer), 0});
        return W::Words({1000}) + items;
    };
    const auto reply = [](int buffer) {
        const std::string page(reinterpret_cast<const char*>(Buffer_Get(buffer)->Data()), 1024);
        std::string items;
        for (int i = 0; i < 1000; ++i) items += W::Words({uint32_t(buffer), 1024, eBuffer_Fixed, 1, 0, 0, 1024}) + page;
        return W::Words({0xBE11C0DE, uint32_t(16 + items.size()), 16, 1000}) + items;
    };
    for (int i = 0; i < 12; ++i) {
        client.Send(16, request(i % 2 ? b : a));
        Debug_Update();
    }
    for (int i = 0; i < 12; ++i) ASSERT_EQ(client.Reply(), reply(i % 2 ? b : a)) << "reply " << i;
    EXPECT_TRUE(client.Quiet());
}

// A debugger that paused the game and closes with replies waiting leaves as
// on any close: the game runs again, and the next debugger gets its own
// replies only.
TEST_F(DebugLinkTest, APeerGoneWithRepliesWaitingLeavesAsOnAClose)
{
    Attach();
    const int buffer = Buffer_Create(1024, eBuffer_Fixed, 1);
    std::string items;
    for (int i = 0; i < 1000; ++i) items += W::Words({uint32_t(buffer), 0});
    client.Send(3);
    for (int i = 0; i < 20; ++i) {
        client.Send(16, W::Words({1000}) + items);
        Debug_Update();
    }
    EXPECT_TRUE(Debug_IsPaused());
    client.Close();
    OwnDeadline gone(60);
    while (Debug_IsConnected() && !gone.Passed()) Debug_Update();
    EXPECT_FALSE(Debug_IsConnected());
    EXPECT_FALSE(Debug_IsPaused());
    EXPECT_TRUE(log.Has("Disconnected"));
    EXPECT_TRUE(output.Has("Debugger disconnected\n"));

    ASSERT_TRUE(client.Connect(port));
    ASSERT_TRUE(client.Handshake());
    ReplyReader r = Ask(16, W::Words({1, 77, 0}));
    EXPECT_EQ(r.Raw(12), W::Words({1, 77, 0xFFFFFFFF}));
    EXPECT_TRUE(r.AtEnd());
}

// Requests that name what is not there, or that lie about their own sizes:
// each is refused in its own way and the link goes on.
TEST_F(DebugLinkTest, HostileRequestsAreRefusedAndTheLinkGoesOn)
{
    Attach();
    struct Case {
        const char* what;
        uint32_t command;
        std::string arguments;
        std::string reply;  // after the header; empty: no reply
        const char* line;   // a log or output line it leaves, or null
    } cases[] = {
        {"unknown command", 5, "", "", "ProcessDebugPacket called with unknown command 5\n"},
        {"command past the table", 99, W::Words({1, 2}), "", "ProcessDebugPacket called with unknown command 99\n"},
        {"breakpoint in no code", 9, W::Words({1}) + W::U64(uint64_t(5) << 32) + W::Words({1}), "",
         "Debug_SetBreakpoints: no instruction"},
        {"breakpoint at a raw address", 9, W::Words({1}) + W::U64(0x7fff12345678) + W::Words({1}), "",
         "Debug_SetBreakpoints: no instruction"},
        {"unknown object handle", 8, W::Words({1}) + W::U64(0xdeadbeef), W::Words({1}) + W::U64(0xdeadbeef) + W::Words({0}),
         nullptr},
        {"unknown array handle", 12, W::Words({1}) + W::U64(42) + W::Words({0}),
         W::Words({1}) + W::U64(42) + W::Words({0, 0, 0}), nullptr},
        {"instance below 0", 7, W::Words({1, uint32_t(-5)}), W::Words({1, uint32_t(-5), 0}), nullptr},
        {"count beyond the packet", 7, W::Words({1000000, 100001}), W::Words({1, 100001, 0}), nullptr},
        {"text length beyond the packet", 17, W::Words({0, 0, 0, 0, 1, 0x7FFFFFFF}) + "ab", W::Words({0}), nullptr},
        {"watch offset outside its code", 10,
         W::Words({1, 3}) + W::Text("w") + W::Words({8, 0x84000005u, 0x9C050000u}) + W::Words({1}) + W::Text("v") +
             W::Words({1, 1000}) + W::Words({0, 0, 0}),
         W::Words({1, 3, 1}) + W::Text("Unable to evaluate"), nullptr},
        {"watch with bytecode beyond the packet", 10, W::Words({1, 3}) + W::Text("w") + W::Words({4000, 1}),
         W::Words({0}), nullptr},
        {"unknown sub-command in a batch", 19, W::Words({1, 55}), W::Words({1, 55}),
         "Debug_ReadCommand: unknown command 55\n"},
        {"batch count beyond the packet", 19, W::Words({0x7FFFFFFF}), W::Words({0}), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        client.Send(c.command, c.arguments);
        if (c.reply.empty()) {
            EXPECT_TRUE(client.Quiet());
        } else {
            ReplyReader r{client.Reply()};
            ASSERT_GE(r.bytes.size(), 12u);
            EXPECT_EQ(r.bytes.substr(12), c.reply);
        }
        if (c.line) {
            EXPECT_TRUE(output.Has(c.line) || log.Has(c.line));
        }
    }
    for (const BreakpointSlot& slot : VM_Breakpoints) EXPECT_EQ(slot.address, nullptr);
    // A frame shorter than a request is dropped; one that ends before its
    // arguments is read as far as it goes.
    client.SendBytes(W::Words({0xBE11C0DE, 44, 12}));
    client.SendBytes(W::Words({0xBE11C0DE, 44, 16, 7}));
    EXPECT_EQ(client.Reply(), W::Words({0xBE11C0DE, 16, 7, 0}));
    EXPECT_TRUE(Debug_IsConnected());
}
}  // namespace

}  // namespace QS_FILE_ID
