// Gamepad slots: reading values through the threshold and dead zone, the
// mapping of the gamepad constants, and both back ends fed by SDL virtual
// devices through the real pump.
#include "IO/Gamepad_Class.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Function/InteractionFunctionFixture.h"
#include "Network/Async_Requests.h"
#include "IO/IO_Async.h"
#include "IO/IO_Input.h"
#include "Options/Options_Runner.h"
#include "support/AsyncEvents.h"

namespace QS_FILE_ID {

namespace {
// Codes below kAxisLH are treated as buttons and those from it on as axes; the mapping test relies
// on this order.
constexpr int kFace1 = 32769, kShoulderLB = 32775, kPadU = 32781, kPadR = 32784, kAxisLH = 32785,
              kAxisLV = 32786;

// Builds a connected pad without any device. Values not given stay 0. Pass at most four, since the
// array has four cells and the index is not checked.
GamepadState PadWithAxes(std::initializer_list<float> values)
{
    GamepadState pad(16, 4);
    float buttons[16] = {};
    float axes[4] = {};
    int i = 0;
    for (float v : values) axes[i++] = v;
    // The array lengths have to match the counts given to the constructor, 16 buttons and 4 axes.
    pad.StoreValues(buttons, axes);
    pad.connected = 1;
    return pad;
}

// What lies beyond the dead zone is stretched to the full range, so movement starts from 0 without
// a jump: with 0.2, a raw 0.6 reads (0.6 - 0.2) / (1 - 0.2) = 0.5, and 0.1 reads 0. The ends stay
// at 1 and -1.
TEST(GamepadStateTest, DeadZoneStretchesTheLiveRange)
{
    GamepadState pad = PadWithAxes({0.6f, 0.1f, -1.0f, 0.3f});
    EXPECT_FLOAT_EQ(pad.AxisValue(0), 0.6f) << "no dead zone: the raw value";
    pad.axisDeadZone = 0.2f;
    EXPECT_FLOAT_EQ(pad.AxisValue(0), 0.5f);
    EXPECT_FLOAT_EQ(pad.AxisValue(1), 0.0f);
    EXPECT_FLOAT_EQ(pad.AxisValue(2), -1.0f);
    EXPECT_FLOAT_EQ(pad.AxisValue(0 | GAMEPAD_AXIS_NEGATE), -0.5f);
    // At 1 the stretching would divide by 1 - 1 = 0, so this value needs a case of its own.
    pad.axisDeadZone = 1.0f;
    EXPECT_FLOAT_EQ(pad.AxisValue(2), -1.0f) << "a full dead zone leaves only the sign";
    // The record has axes 0 to 3. A bad index must read 0 with a flag bit set as well, so the
    // range check has to come after the flags are taken off.
    for (int code : {-1, 4, 0x8000 | 9, 0x1000 | 99}) EXPECT_EQ(pad.AxisValue(code), 0.0f) << code;
}

// An axis can act as two buttons, one for each direction. Values inside the dead zone read 0, but
// those outside are not stretched: 0.5 stays 0.5, where AxisValue would give about 0.29. The
// negative direction reports its size without the sign, so -0.7 reads 0.7.
TEST(GamepadStateTest, AxesReadAsButtons)
{
    GamepadState pad = PadWithAxes({-0.1f, 0.2f, 0.5f, -0.7f});
    pad.axisDeadZone = 0.3f;
    const int positive = GAMEPAD_AXIS_AS_BUTTON, negative = GAMEPAD_AXIS_AS_BUTTON | GAMEPAD_AXIS_NEGATIVE;
    EXPECT_EQ(pad.ButtonValue(positive | 0), 0.0f);
    EXPECT_EQ(pad.ButtonValue(positive | 1), 0.0f);
    EXPECT_FLOAT_EQ(pad.ButtonValue(positive | 2), 0.5f);
    EXPECT_FLOAT_EQ(pad.ButtonValue(negative | 3), 0.7f);
    EXPECT_TRUE(pad.ButtonDown(negative | 3));
    // The axis is pushed the negative way, so its positive button is up.
    EXPECT_FALSE(pad.ButtonDown(positive | 3));
    EXPECT_EQ(pad.ButtonValue(positive | 40), 0.0f) << "an axis past the record reads nothing";
    EXPECT_FALSE(pad.ButtonDown(-1));
}

// Pressed and released compare the last two calls of StoreValues against the threshold, 0.5 by
// default. From 0 to 0.6 is a press, 0.6 again is just held, and 0.6 to 0.4 is a release. An axis
// read as a button follows the same rule.
TEST(GamepadStateTest, PressedAndReleasedAreEdgesOfTheThreshold)
{
    GamepadState pad(16, 4);
    pad.connected = 1;
    float buttons[16] = {}, axes[4] = {};
    buttons[3] = 0.6f;
    axes[1] = 0.9f;
    pad.StoreValues(buttons, axes);
    const int axisButton = GAMEPAD_AXIS_AS_BUTTON | 1;
    EXPECT_TRUE(pad.ButtonPressed(3));
    EXPECT_TRUE(pad.ButtonPressed(axisButton));
    pad.StoreValues(buttons, axes);
    EXPECT_TRUE(pad.ButtonDown(3));
    EXPECT_FALSE(pad.ButtonPressed(3)) << "held, not pressed again";
    buttons[3] = 0.4f;
    axes[1] = 0;
    pad.StoreValues(buttons, axes);
    EXPECT_TRUE(pad.ButtonReleased(3));
    EXPECT_TRUE(pad.ButtonReleased(axisButton));
    // The threshold is applied when a button is read, not when values are stored: the 0.4 already
    // in the record counts as down at once.
    pad.buttonThreshold = 0.3f;
    EXPECT_TRUE(pad.ButtonDown(3));
    // Index 16 is one past the last of the 16 buttons.
    EXPECT_FALSE(pad.ButtonPressed(16));
}

// Slot 0 belongs to the controller back end and slot 4 to the raw one, and the same constant maps
// differently: kFace1 is button 12 in one and 0 in the other. For raw sticks the direction pad
// becomes axes 32 and 33 read as buttons, 0x1020 and 0x1021. In slot 0 the vertical axis carries
// the flag that turns its sign, 0x8001.
TEST(GamepadStateTest, ConstantsMapPerBackEnd)
{
    struct Case { int slot, code, button, axis; };
    const Case cases[] = {
        {0, kFace1, 12, 0},      {4, kFace1, 0, 0},       {0, kPadU, 0, 0},        {4, kPadU, 0x1021, 0},
        {4, kPadR, 0x1020, 0},   {0, kAxisLV, 0, 0x8001}, {4, kAxisLV, 0, 1},      {0, kAxisLH, 0, 0},
        {0, 32800, 0, 0},        {0, 5, 5, 5},            {0, kShoulderLB, 10, 0},
    };
    // A row is checked against the column that fits its code; the other column is filler. Plain
    // numbers below 32768, such as 5, are checked as both and pass through unchanged. An unknown
    // code such as 32800 maps to axis 0.
    for (const Case& c : cases) {
        if (c.code < kAxisLH) {
            EXPECT_EQ(Gamepad_MapButton(c.slot, c.code), c.button) << c.code;
        }
        if (c.code >= kAxisLH || c.code < 32768) {
            EXPECT_EQ(Gamepad_MapAxis(c.slot, c.code), c.axis) << c.code;
        }
    }
}

// Virtual devices on the SDL joystick layer; rumble requests are recorded.
struct RumbleLog {
    uint16_t low = 0, high = 0;
    int calls = 0;
};
// Kept at file level because SDL calls the rumble function itself, and the tests read the request
// afterwards.
RumbleLog g_Rumble;

int Rumble(void*, uint16_t low, uint16_t high)
{
    // The old count is read before the assignment replaces the whole record, so calls keeps
    // counting while low and high hold the latest request.
    g_Rumble = RumbleLog{low, high, g_Rumble.calls + 1};
    return 0;
}

// Runs the gamepad functions against virtual SDL devices. Every device attached is remembered by
// instance id, so that TearDown can remove those a test leaves plugged in.
struct Gamepads : InteractionFunctions {
    std::vector<SDL_JoystickID> attached;

    void SetUp() override
    {
        InteractionFunctions::SetUp();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0);
        g_Rumble = RumbleLog{};
        // Drops system events left waiting by earlier tests, since TakeEvents compares the whole
        // list.
        Async_FreeRequests();
    }
    void TearDown() override
    {
        // The pads are freed before the devices beneath them are detached, and the base fixture
        // goes last.
        Gamepads_Free();
        while (!attached.empty()) Detach(attached.back());
        InteractionFunctions::TearDown();
    }
    // A controller in the standard layout, or a plain stick with a hat. A
    // controller of another kind than a game controller gets a mapping, as
    // one added from a controller database.
    SDL_JoystickID Attach(bool controller, const char* name,
                          SDL_JoystickType kind = SDL_JOYSTICK_TYPE_GAMECONTROLLER)
    {
        // The zeroed record leaves unused callbacks null, and the version tells SDL which layout
        // it is given.
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = controller ? kind : SDL_JOYSTICK_TYPE_FLIGHT_STICK;
        desc.naxes = controller ? SDL_CONTROLLER_AXIS_MAX : 3;
        desc.nbuttons = controller ? SDL_CONTROLLER_BUTTON_MAX : 6;
        desc.nhats = controller ? 0 : 1;
        desc.name = name;
        desc.Rumble = Rumble;
        const int device = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(device, 0);
        // The attach call returns a device index, which can shift when another device goes. The
        // instance id stays with the device, so that is what is kept and returned.
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device);
        attached.push_back(id);
        if (controller && kind != SDL_JOYSTICK_TYPE_GAMECONTROLLER) {
            // Room for the 32 hex digits of the GUID and the ending zero.
            char guid[33];
            SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(device), guid, sizeof guid);
            std::memset(guid + 4, '0', 4);  // the name's checksum: a database mapping matches any name
            const std::string mapping = std::string(guid) + "," + name + ",a:b0,b:b1,leftx:a0,lefty:a1";
            EXPECT_GE(SDL_GameControllerAddMapping(mapping.c_str()), 0) << SDL_GetError();
        }
        // The window hears of the new device when the test says so (DeviceChange).
        SDL_PumpEvents();
        // Takes out the joystick and controller events that SDL queued for the attach. Left in,
        // they would make the next Frame find the device before the test calls DeviceChange.
        SDL_FlushEvents(SDL_JOYDEVICEADDED, SDL_CONTROLLERDEVICEREMAPPED);
        return id;
    }
    void Detach(SDL_JoystickID id)
    {
        // The id is erased first, whatever SDL still lists, so the loop in TearDown always comes
        // to an end.
        std::erase(attached, id);
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    }
    // The virtual setters need an open joystick. SDL finds one by instance id only if it is open
    // already; otherwise the device is looked up by index and opened here. Null means that it is
    // no longer attached.
    static SDL_Joystick* Device(SDL_JoystickID id)
    {
        SDL_Joystick* joystick = SDL_JoystickFromInstanceID(id);
        if (joystick) return joystick;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) return SDL_JoystickOpen(i);
        return nullptr;
    }
    // The window is told of the change, as SDL tells it.
    static void DeviceChange()
    {
        // The same event stands for plugging in and for unplugging: it makes the window look over
        // the devices again, and what it finds decides the outcome.
        SDL_Event event{};
        event.type = SDL_JOYDEVICEADDED;
        SDL_PushEvent(&event);
    }
    // The "event_type" and "pad_index" of each waiting system event.
    static std::vector<std::pair<std::string, int>> TakeEvents()
    {
        std::vector<std::pair<std::string, int>> out;
        // Processing empties the waiting requests into this shared list, so it is cleared first.
        // Each call thus returns what has happened since the last one, in order.
        asyncevents::Events.clear();
        Async_ProcessRequestList(asyncevents::Fire);
        for (const AsyncEventRecord& event : asyncevents::Events) {
            EXPECT_EQ(event.subKind, IO_ASYNC_SYSTEM);
            EXPECT_EQ(event.fields.size(), 2u);
            out.emplace_back(event.fields.at("event_type"), std::stoi(event.fields.at("pad_index")));
        }
        return out;
    }
};

using Events = std::vector<std::pair<std::string, int>>;

// Follows one controller from discovery through input and rumble to its loss. The values are set
// on the SDL device and must come out of the game functions after a Frame.
TEST_F(Gamepads, ControllerFillsSlotZero)
{
    const SDL_JoystickID id = Attach(true, "Test pad");
    DirectInput_CreatePads();
    EXPECT_EQ(DirectInput_Init(), 0) << "a controller is no raw device";
    // Twelve slots: the four for controllers and eight for raw devices.
    EXPECT_EQ(Num("gamepad_get_device_count", {}), 12);
    EXPECT_EQ(Num("gamepad_is_supported", {}), 1);
    EXPECT_EQ(Num("gamepad_is_connected", {R(0)}), 1);
    // The text is built from the kind of controller; the device's own name does not appear.
    EXPECT_EQ(Str("gamepad_get_description", {R(0)}), "Xbox 360 Controller (XInput STANDARD GAMEPAD)");
    EXPECT_EQ(TakeEvents(), (Events{{"gamepad discovered", 0}}));

    SDL_Joystick* joystick = Device(id);
    ASSERT_NE(joystick, nullptr);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, -32768);  // pushed fully up
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    Call("gamepad_set_vibration", {R(0), R(1), R(0.5)});
    Frame();
    EXPECT_EQ(Num("gamepad_button_check", {R(0), R(kFace1)}), 1);
    EXPECT_EQ(Num("gamepad_button_check_pressed", {R(0), R(kFace1)}), 1);
    EXPECT_EQ(Num("gamepad_axis_value", {R(0), R(kAxisLH)}), -1) << "-32768 reads exactly -1";
    EXPECT_NEAR(Num("gamepad_axis_value", {R(0), R(kAxisLV)}), -1, 1e-4) << "up reads negative";
    // A trigger reads as a byte divided by 256, so fully pulled it gives 255 / 256 and never quite
    // 1.
    EXPECT_EQ(Num("gamepad_button_value", {R(0), R(kShoulderLB)}), 255.0 / 256.0);
    EXPECT_EQ(Num("gamepad_button_check", {R(0), R(kShoulderLB)}), 1);
    EXPECT_EQ(Num("gamepad_button_count", {R(0)}), 16);
    EXPECT_EQ(Num("gamepad_axis_count", {R(0)}), 4);
    // Strengths scale to 16 bits with the fraction dropped: 1 gives 65535, and 0.5 gives 32767
    // from 32767.5.
    EXPECT_EQ(g_Rumble.low, 65535);
    EXPECT_EQ(g_Rumble.high, 32767);

    // The trigger's raw range starts at -32768, so -20000 is 12768 of 65535, about 0.19 of its
    // travel and under the threshold of 0.5.
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -20000);
    Frame();
    EXPECT_EQ(Num("gamepad_button_check", {R(0), R(kShoulderLB)}), 0) << "below half travel";
    EXPECT_EQ(Num("gamepad_button_check_released", {R(0), R(kShoulderLB)}), 1);

    // No DeviceChange is needed here: a connected pad is polled each frame, and the poll notices
    // the loss. Button A was still held, yet it has to read 0 afterwards, along with the counts
    // and the description.
    Detach(id);
    Frame();
    EXPECT_EQ(TakeEvents(), (Events{{"gamepad lost", 0}}));
    EXPECT_EQ(Num("gamepad_is_connected", {R(0)}), 0);
    EXPECT_EQ(Str("gamepad_get_description", {R(0)}), "");
    EXPECT_EQ(Num("gamepad_button_check", {R(0), R(kFace1)}), 0);
    EXPECT_EQ(Num("gamepad_button_count", {R(0)}), 0);
}

// Each kind goes through slot 0 with pads made afresh. A kind without a text still connects, and
// its description is empty because nothing was there before.
TEST_F(Gamepads, DescriptionTellsTheKindOfController)
{
    const struct {
        SDL_JoystickType kind;
        const char* description;
    } cases[] = {
        {SDL_JOYSTICK_TYPE_WHEEL, "Xbox 360 Controller (XInput WHEEL)"},
        {SDL_JOYSTICK_TYPE_ARCADE_STICK, "Xbox 360 Controller (XInput ARCADE STICK)"},
        {SDL_JOYSTICK_TYPE_FLIGHT_STICK, "Xbox 360 Controller (XInput FLIGHT STICK)"},
        {SDL_JOYSTICK_TYPE_DANCE_PAD, "Xbox 360 Controller (XInput DANCE PAD)"},
        {SDL_JOYSTICK_TYPE_GUITAR, "Xbox 360 Controller (XInput GUITAR)"},
        {SDL_JOYSTICK_TYPE_DRUM_KIT, "Xbox 360 Controller (XInput DRUM KIT)"},
        {SDL_JOYSTICK_TYPE_THROTTLE, ""},  // no text for it: the description stays as it was
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const SDL_JoystickID id = Attach(true, "Kind pad", c.kind);
        DirectInput_CreatePads();
        DirectInput_Init();
        EXPECT_EQ(Num("gamepad_is_connected", {R(0)}), 1);
        EXPECT_EQ(Str("gamepad_get_description", {R(0)}), c.description);
        // Needed between rows: a description kept from the drum kit would show up in the
        // throttle's row.
        Gamepads_Free();
        Detach(id);
    }
}

// Polling covers connected pads, so a controller that appears later stays unseen, however many
// frames pass, until a device change has the slots checked again.
TEST_F(Gamepads, ControllerPluggedInLaterWaitsForTheDeviceChange)
{
    DirectInput_CreatePads();
    DirectInput_Init();
    EXPECT_EQ(Num("gamepad_is_connected", {R(0)}), 0);
    Attach(true, "Late pad");
    Frame();
    EXPECT_EQ(Num("gamepad_is_connected", {R(0)}), 0) << "unconnected pads are not polled";
    DeviceChange();
    Frame();
    EXPECT_EQ(Num("gamepad_is_connected", {R(0)}), 1);
    // Queues a discovery event for a pad that is already connected, which is why slot 0 appears
    // twice in the list.
    Gamepad_AnnounceConnected();
    EXPECT_EQ(TakeEvents(), (Events{{"gamepad discovered", 0}, {"gamepad discovered", 0}}))
        << "the connection, then the announcement of a restart";
}

TEST_F(Gamepads, FeatureMaskWithoutBitTwoKeepsControllersAway)
{
    // Clears the bit with value 4 and leaves all others set. The mask is global, so it is put back
    // at the end.
    GameGeneral.featureMask = ~4ull;
    Attach(true, "Ignored pad");
    DirectInput_CreatePads();
    DirectInput_Init();
    Frame();
    EXPECT_EQ(Num("gamepad_is_connected", {R(0)}), 0);
    GameGeneral.featureMask = ~0ull;
}

// Raw devices start at slot 4 even when no controller is present, so the two kinds never share a
// slot. Init returns how many it found.
TEST_F(Gamepads, RawSticksBindToTheSlotsAfterTheControllers)
{
    const SDL_JoystickID first = Attach(false, "Stick one");
    const SDL_JoystickID second = Attach(false, "Stick two");
    DirectInput_CreatePads();
    EXPECT_EQ(DirectInput_Init(), 2);
    Frame();
    // The one found last takes the first pad.
    EXPECT_EQ(Str("gamepad_get_description", {R(4)}), "Stick two");
    EXPECT_EQ(Str("gamepad_get_description", {R(5)}), "Stick one");
    EXPECT_EQ(TakeEvents(), (Events{{"gamepad discovered", 4}, {"gamepad discovered", 5}}));
    // The counts are those of the fixed raw record, not of the stick, which has 6 buttons and 3
    // axes.
    EXPECT_EQ(Num("gamepad_button_count", {R(4)}), 128);
    EXPECT_EQ(Num("gamepad_axis_count", {R(4)}), 40);

    // The second stick sits in slot 4, so its input must show up there.
    SDL_Joystick* stick = Device(second);
    SDL_JoystickSetVirtualHat(stick, 0, SDL_HAT_RIGHT);
    SDL_JoystickSetVirtualAxis(stick, 0, 32767);
    SDL_JoystickSetVirtualButton(stick, 0, 1);
    Frame();
    // The hat is stored as a pair of axes, 32 across and 33 up and down. Right gives 1 and 0, and
    // kPadR, mapped to axis 32 as a button, is down while kPadU is not.
    EXPECT_NEAR(Num("gamepad_axis_value", {R(4), R(32)}), 1, 1e-6);
    EXPECT_NEAR(Num("gamepad_axis_value", {R(4), R(33)}), 0, 1e-5);
    EXPECT_EQ(Num("gamepad_button_check", {R(4), R(kPadR)}), 1);
    EXPECT_EQ(Num("gamepad_button_check", {R(4), R(kPadU)}), 0);
    EXPECT_EQ(Num("gamepad_button_check", {R(4), R(kFace1)}), 1);
    EXPECT_NEAR(Num("gamepad_axis_value", {R(4), R(kAxisLH)}), 1, 1e-4);
    SDL_JoystickSetVirtualHat(stick, 0, SDL_HAT_CENTERED);
    Frame();
    // A centred hat must give exactly 0 on both axes, or a direction would seem to be pushed
    // slightly.
    EXPECT_EQ(Num("gamepad_axis_value", {R(4), R(32)}), 0);
    EXPECT_EQ(Num("gamepad_axis_value", {R(4), R(33)}), 0);

    // Unplugged, then another stick takes the freed pad.
    Detach(first);
    DeviceChange();
    Frame();
    // Slot 4 keeps its stick and is not announced again; the remaining stick does not move when
    // another one goes.
    EXPECT_EQ(TakeEvents(), (Events{{"gamepad lost", 5}}));
    EXPECT_EQ(Str("gamepad_get_description", {R(5)}), "");
    Attach(false, "Stick three");
    DeviceChange();
    Frame();
    EXPECT_EQ(TakeEvents(), (Events{{"gamepad discovered", 5}}));
    EXPECT_EQ(Str("gamepad_get_description", {R(5)}), "Stick three");
}

// With the raw back end off, Init returns -1 rather than a count, and just the four controller
// slots remain. Slot 4 then lies past the end, and a device change must cope with having nowhere
// to put the stick.
TEST_F(Gamepads, WithoutRawPadsThereAreFourSlots)
{
    NoDirectInput = true;
    Attach(false, "Unused stick");
    DirectInput_CreatePads();
    EXPECT_EQ(DirectInput_Init(), -1);
    EXPECT_EQ(Num("gamepad_get_device_count", {}), 4);
    DeviceChange();
    Frame();
    EXPECT_EQ(Num("gamepad_is_connected", {R(4)}), 0) << "no slot, nothing connects";
}

// Settings can be made on a slot with no pad connected. A value outside the range raises an error
// and leaves the old one in place: the dead zone stays 0.25, the threshold at its default of 0.5.
TEST_F(Gamepads, SettingsAreCheckedAndBadSlotsReadZero)
{
    DirectInput_CreatePads();
    DirectInput_Init();
    Call("gamepad_set_axis_deadzone", {R(0), R(0.25)});
    EXPECT_EQ(Num("gamepad_get_axis_deadzone", {R(0)}), 0.25);
    Call("gamepad_set_axis_deadzone", {R(0), R(1.5)});
    EXPECT_EQ(TakeError().find("Axis dead zone is outside the accepted range") != std::string::npos, true);
    EXPECT_EQ(Num("gamepad_get_axis_deadzone", {R(0)}), 0.25);
    Call("gamepad_set_button_threshold", {R(0), R(-0.1)});
    EXPECT_NE(TakeError().find("Button threshold is outside the accepted range"), std::string::npos);
    EXPECT_EQ(Num("gamepad_get_button_threshold", {R(0)}), 0.5);
    // Slot 12 is the first past the end. Bad slots give 0 or an empty text, below zero as well as
    // above the range.
    EXPECT_EQ(Num("gamepad_is_connected", {R(12)}), 0);
    EXPECT_EQ(Num("gamepad_button_check", {R(-1), R(kFace1)}), 0);
    EXPECT_EQ(Str("gamepad_get_description", {R(99)}), "");
}
}  // namespace

}  // namespace QS_FILE_ID
