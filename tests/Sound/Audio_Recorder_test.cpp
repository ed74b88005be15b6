// Recording with a fake capture device in place of the system's: the test
// decides how many samples each device has gathered.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Buffer/Buffer_Main.h"
#include "Buffer/Buffer_Manager.h"
#include "DataStructure/DS_Handles.h"
#include "Host/Host_Capture.h"
#include "Network/Async_Requests.h"
#include "Sound/Audio_Main.h"
#include "Sound/Audio_Recorder.h"
#include "support/AsyncEvents.h"
#include "support/AudioFixtures.h"
#include "support/GameFiles.h"

namespace QS_FILE_ID {

// The engine's device type stays opaque here: the fake's devices are its own,
// handed to the engine by pointer.
struct FakeDevice {
    // The name the engine opened the device by, kept as a copy so a test can tell which of the
    // listed devices it asked for.
    std::string name;
    bool started = false;
    int32_t gathered = 0;  // samples waiting; sample k has the value k
    // The value of the next sample to be read. It runs on across reads, so a sample lost, repeated
    // or out of order shows in its value.
    int32_t next = 0;
};

namespace {
// Devices now open, in the order of opening. The open call adds to the list and the close call
// takes away, so tests reach a device by index and TearDown can tell whether one was left open.
std::vector<FakeDevice*> g_open;
// Names separated by zero bytes, with an empty name ending the list. The written zero after the
// second name and the literal's own terminator together make that ending.
const char* g_names = "mic one\0mic two\0";
bool g_refuse = false;

FakeDevice* Fake(HCaptureDevice* device) { return reinterpret_cast<FakeDevice*>(device); }

// The entries are matched by position: list the names, open, start, close, count the waiting
// samples, read samples. The lambdas capture nothing, because only then do they convert to plain
// function pointers; what they share lives in the globals above.
const HCaptureOps kFake{
    [] { return g_names; },
    [](const char* name, int32_t rate, int32_t ring) -> HCaptureDevice* {
        // Opening succeeds only with the rate and ring size expected here, so a change to either
        // in the recorder makes every start in these tests fail.
        if (g_refuse || rate != 16000 || ring != 32000) return nullptr;
        g_open.push_back(new FakeDevice{name});
        return reinterpret_cast<HCaptureDevice*>(g_open.back());
    },
    [](HCaptureDevice* d) { Fake(d)->started = true; },
    [](HCaptureDevice* d) {
        // The pointer leaves the list before the device is deleted, so g_open holds only live
        // devices.
        std::erase(g_open, Fake(d));
        delete Fake(d);
    },
    [](HCaptureDevice* d) { return Fake(d)->gathered; },
    [](HCaptureDevice* device, int16_t* out, int32_t count) {
        FakeDevice* d = Fake(device);
        // Reading continues the count where the last read ended: after 1601 samples the values 0
        // to 1600 have been given out.
        for (int32_t i = 0; i < count; ++i) out[i] = static_cast<int16_t>(d->next++);
        d->gathered -= count;
    },
};

struct AudioRecorderTest : audiotest::LoopbackTest {
    const HCaptureOps* old = nullptr;
    void SetUp() override
    {
        audiotest::LoopbackTest::SetUp();
        // The call hands back the table that was in use, which TearDown puts back for later tests.
        old = HCapture_SetOps(&kFake);
        g_refuse = false;
        // Results an earlier test left on the list are not this test's.
        Async_FreeRequests();
        asyncevents::Events.clear();
    }
    void TearDown() override
    {
        // The engine shuts down while the fake's table is still set, so its closing calls reach
        // the fake. Only then can the list be checked and the old table restored.
        audiotest::LoopbackTest::TearDown();
        EXPECT_TRUE(g_open.empty()) << "every device is closed with the engine";
        HCapture_SetOps(old);
        Async_FreeRequests();
        asyncevents::Events.clear();
    }
    // One engine step: the tick queues what was recorded, and the list is processed after it, so a
    // delivery fires in the same call.
    static void Frame()
    {
        Audio_Tick();
        Async_ProcessRequestList(asyncevents::Fire);
    }
};
}  // namespace

TEST_F(AudioRecorderTest, DevicesAndTheirInfo)
{
    ASSERT_EQ(Audio_GetRecorderCount(), 2);
    const int32_t map = Audio_GetRecorderInfo(1);
    const auto info = asyncevents::ReadMap(map);
    DsMap_Destroy(map);
    EXPECT_EQ(info.at("name") + " " + info.at("index") + " " + info.at("data_format") + " " + info.at("sample_rate") +
                  " " + info.at("channels"),
              "mic two 1 4 16000 0");
    // Both indexes lie outside the two devices but are logged differently: 2, just past the end,
    // as no longer attached and 3 as not available. Each gives -1 instead of a map.
    testgames::CapturedLog log;
    EXPECT_EQ(Audio_GetRecorderInfo(2), -1);
    EXPECT_EQ(Audio_GetRecorderInfo(3), -1);
    EXPECT_EQ(Audio_GetRecorderInfo(-1), -1);
    EXPECT_NE(log.Text().find("audio_get_recorder_info: device 2 no longer attached"), std::string::npos);
    EXPECT_NE(log.Text().find("audio_get_recorder_info: device 3 not available"), std::string::npos);
}

TEST_F(AudioRecorderTest, ATenthOfASecondIsGatheredBeforeADelivery)
{
    // Asking for the count reads the device list; without it a start is refused, as
    // StartingAndStopping shows.
    Audio_GetRecorderCount();
    const int32_t recorder = Audio_StartRecording(1);
    ASSERT_EQ(recorder, 0);
    ASSERT_EQ(g_open.size(), 1u);
    EXPECT_TRUE(g_open[0]->started);
    EXPECT_EQ(g_open[0]->name, "mic two");

    // At 16000 Hz a tenth of a second is 1600 samples. The threshold itself does not deliver, one
    // sample more does.
    g_open[0]->gathered = 1600;
    Frame();
    EXPECT_TRUE(asyncevents::Events.empty()) << "exactly a tenth of a second waits";
    g_open[0]->gathered = 1601;
    int32_t buffer = -1;
    const auto fire = [](int32_t map, int32_t subKind) {
        // The event is recorded first, so the checks after the processing can read its fields even
        // though the buffer is gone by then.
        asyncevents::Fire(map, subKind);
        // The buffer lives while its event runs.
        const int32_t b = std::stoi(asyncevents::ReadMap(map).at("buffer_id"));
        const IBuffer* data = Buffer_Get(b);
        ASSERT_NE(data, nullptr);
        // 1601 samples of two bytes make 3202 bytes. The last one starts at byte 3200 and has the
        // value 1600, as counting begins at 0.
        EXPECT_EQ(data->UsedSize(), 3202);
        int16_t last = 0;
        std::memcpy(&last, data->Data() + 3200, 2);
        EXPECT_EQ(last, 1600) << "the samples in the order gathered";
    };
    // Tick and processing are called separately here, since Frame would use the plain callback and
    // the buffer could not be looked at in time.
    Audio_Tick();
    Async_ProcessRequestList(fire);
    ASSERT_EQ(asyncevents::Events.size(), 1u);
    const auto& e = asyncevents::Events[0];
    EXPECT_EQ(e.subKind, kAudioRecordingEvent);
    EXPECT_EQ(e.fields.at("channel_index") + " " + e.fields.at("data_len"), "0 3202");
    buffer = std::stoi(e.fields.at("buffer_id"));
    EXPECT_EQ(Buffer_Get(buffer), nullptr) << "deleted after its event";
    EXPECT_EQ(g_open[0]->gathered, 0);
}

TEST_F(AudioRecorderTest, StartingAndStopping)
{
    testgames::CapturedLog log;
    EXPECT_EQ(Audio_StartRecording(0), -1) << "no device list read yet";
    Audio_GetRecorderCount();
    EXPECT_EQ(Audio_StartRecording(2), -1);
    EXPECT_EQ(Audio_StartRecording(5), -1);
    EXPECT_NE(log.Text().find("audio_start_recording: device 2 not available"), std::string::npos);
    EXPECT_NE(log.Text().find("audio_start_recording: device 5 out of range"), std::string::npos);

    EXPECT_EQ(Audio_StartRecording(0), 0);
    EXPECT_EQ(Audio_StartRecording(0), -1) << "a device records once";
    EXPECT_NE(log.Text().find("audio_start_recording: device 0 already recording"), std::string::npos);
    EXPECT_EQ(Audio_StartRecording(1), 1);
    EXPECT_EQ(Audio_StopRecording(0), 0);
    EXPECT_EQ(Audio_StopRecording(0), -1);
    // Slot 0 was closed and device 1 goes on recording in slot 1, so the next start gets 0 again
    // and not 2.
    EXPECT_EQ(g_open.size(), 1u);
    EXPECT_EQ(Audio_StartRecording(0), 0) << "the first empty slot";

    // The refusal affects opening only, so the stop below still closes device 0 and frees its slot
    // for the failing start.
    g_refuse = true;
    Audio_StopRecording(0);
    EXPECT_EQ(Audio_StartRecording(0), -1);
    EXPECT_NE(log.Text().find("Unable to open recording device 'mic one'"), std::string::npos);
    EXPECT_EQ(Audio_StopRecording(0), -1) << "the slot stays empty";
}

}  // namespace QS_FILE_ID
