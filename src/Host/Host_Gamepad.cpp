/*
 * Gives the game two views of SDL input devices: fixed controller slots with a uniform button and
 * stick layout, and raw joypads addressed by SDL instance id. HostPad_Init has to succeed before
 * either view finds a device. A slot is filled by polling: HostController_GetState opens a free
 * controller for an empty slot and drops it once it is detached, while the kind and rumble calls
 * only use what a poll has opened. Raw joypads are instead enumerated, opened, polled and closed
 * explicitly. Both sets of open handles live in file-level state until HostPad_CloseAll.
 */
#include "Host/Host_Gamepad.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "Host/Host_Joystick.h"
#include "Host/Host_SafeFile.h"

namespace {
// Indexed by slot; null marks an empty slot. A controller keeps its slot until a poll finds it
// detached, so the other slots don't shift when one is unplugged.
SDL_GameController* g_Controllers[HOSTPAD_CONTROLLER_SLOTS];
struct OpenJoypad {
    int32_t instanceId;
    SDL_Joystick* joystick;
};
// Holds at most one entry per instance id, because HostJoypad_Open returns early for an id already
// here.
std::vector<OpenJoypad> g_Joypads;

bool Held(SDL_GameController* controller, SDL_GameControllerButton button)
{
    return SDL_GameControllerGetButton(controller, button) != 0;
}

// Up is positive for the pad slots; SDL counts down as positive.
int16_t FlipY(int16_t value) { return value == -32768 ? 32767 : static_cast<int16_t>(-value); }

// Scales SDL's 0..32767 trigger axis to 0..255, rounding down: 16384 gives 127, 32767 gives 255,
// and anything below 129 gives 0. Negative readings are clamped to 0, since the cast to uint8_t
// would wrap them.
uint8_t Trigger(SDL_GameController* controller, SDL_GameControllerAxis axis)
{
    const int value = SDL_GameControllerGetAxis(controller, axis);
    return static_cast<uint8_t>(value <= 0 ? 0 : value * 255 / 32767);
}

// Compares instance ids, which stay with a connected device, whereas device indices shift as
// devices come and go.
bool InUse(SDL_JoystickID id)
{
    for (SDL_GameController* controller : g_Controllers) {
        if (controller && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller)) == id) return true;
    }
    return false;
}

// Skips controllers that already fill a slot, so one pad can't drive two players. A controller
// that fails to open is passed over and the next one tried.
SDL_GameController* TakeFreeController()
{
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (!SDL_IsGameController(i) || InUse(SDL_JoystickGetDeviceInstanceID(i))) continue;
        if (SDL_GameController* controller = SDL_GameControllerOpen(i)) return controller;
    }
    return nullptr;
}

// The pointer refers into g_Joypads, so it is good only until the next open or close changes the
// vector.
OpenJoypad* FindJoypad(int32_t instanceId)
{
    for (OpenJoypad& pad : g_Joypads)
        if (pad.instanceId == instanceId) return &pad;
    return nullptr;
}
}  // namespace

bool HostPad_Init()
{
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return true;
    // Pads keep working while the window is not focused, as the game expects.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    return SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

bool HostPad_Available() { return SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0; }

// Returns the number of mappings SDL added, or -1 on failure, including a null path or a call
// before HostPad_Init.
int HostPad_AddMappingsFromFile(const char* path)
{
    if (!path || !HostPad_Available()) return -1;
    Host_SafeFile_Settle(path);
    return SDL_GameControllerAddMappingsFromFile(path);
}

bool HostController_GetState(int slot, HostControllerState* out)
{
    if (slot < 0 || slot >= HOSTPAD_CONTROLLER_SLOTS || !HostPad_Available()) return false;
    SDL_GameControllerUpdate();
    // A reference, so that closing or opening below updates the slot itself.
    SDL_GameController*& controller = g_Controllers[slot];
    if (controller && !SDL_GameControllerGetAttached(controller)) {
        SDL_GameControllerClose(controller);
        controller = nullptr;
        // The slot reports one failed poll after a disconnect; the next poll may fill it with
        // another free controller.
        return false;
    }
    if (!controller) controller = TakeFreeController();
    if (!controller) return false;
    // With a null out the call only tells whether the slot has a controller, though it may still
    // have opened one above.
    if (!out) return true;
    static const struct { SDL_GameControllerButton button; uint16_t bit; } kButtons[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, HOSTPAD_DPAD_UP}, {SDL_CONTROLLER_BUTTON_DPAD_DOWN, HOSTPAD_DPAD_DOWN},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, HOSTPAD_DPAD_LEFT}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, HOSTPAD_DPAD_RIGHT},
        {SDL_CONTROLLER_BUTTON_START, HOSTPAD_START}, {SDL_CONTROLLER_BUTTON_BACK, HOSTPAD_BACK},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, HOSTPAD_LEFT_THUMB}, {SDL_CONTROLLER_BUTTON_RIGHTSTICK, HOSTPAD_RIGHT_THUMB},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, HOSTPAD_LEFT_SHOULDER},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, HOSTPAD_RIGHT_SHOULDER},
        {SDL_CONTROLLER_BUTTON_A, HOSTPAD_A}, {SDL_CONTROLLER_BUTTON_B, HOSTPAD_B},
        {SDL_CONTROLLER_BUTTON_X, HOSTPAD_X}, {SDL_CONTROLLER_BUTTON_Y, HOSTPAD_Y},
    };
    out->buttons = 0;
    for (const auto& entry : kButtons)
        if (Held(controller, entry.button)) out->buttons |= entry.bit;
    out->leftTrigger = Trigger(controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    out->rightTrigger = Trigger(controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    out->thumbLX = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX);
    out->thumbLY = FlipY(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY));
    out->thumbRX = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_RIGHTX);
    out->thumbRY = FlipY(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_RIGHTY));
    return true;
}

bool HostController_GetKind(int slot, HostControllerKind* out)
{
    // Opens nothing itself: false until HostController_GetState has filled the slot.
    if (slot < 0 || slot >= HOSTPAD_CONTROLLER_SLOTS || !g_Controllers[slot] || !out) return false;
    // SDL tells wheels and sticks by their device ids and the rest by the
    // controller interface they came through; it calls any device with a
    // controller mapping and no such kind a game controller.
    switch (SDL_JoystickGetType(SDL_GameControllerGetJoystick(g_Controllers[slot]))) {
    case SDL_JOYSTICK_TYPE_GAMECONTROLLER: *out = HOSTPAD_KIND_GAMEPAD; break;
    case SDL_JOYSTICK_TYPE_WHEEL: *out = HOSTPAD_KIND_WHEEL; break;
    case SDL_JOYSTICK_TYPE_ARCADE_STICK: *out = HOSTPAD_KIND_ARCADE_STICK; break;
    case SDL_JOYSTICK_TYPE_FLIGHT_STICK: *out = HOSTPAD_KIND_FLIGHT_STICK; break;
    case SDL_JOYSTICK_TYPE_DANCE_PAD: *out = HOSTPAD_KIND_DANCE_PAD; break;
    case SDL_JOYSTICK_TYPE_GUITAR: *out = HOSTPAD_KIND_GUITAR; break;
    case SDL_JOYSTICK_TYPE_DRUM_KIT: *out = HOSTPAD_KIND_DRUM_KIT; break;
    default: *out = HOSTPAD_KIND_OTHER; break;
    }
    return true;
}

void HostController_SetRumble(int slot, uint16_t low, uint16_t high)
{
    if (slot < 0 || slot >= HOSTPAD_CONTROLLER_SLOTS || !g_Controllers[slot]) return;
    // Long enough to reach the next poll, which sends the strengths again.
    SDL_GameControllerRumble(g_Controllers[slot], low, high, 1000);
}

// Lists only devices SDL has no controller mapping for, since mapped ones are served through the
// slots. The result is the number of entries written, at most max.
int HostJoypad_Enumerate(HostJoypadDevice* out, int max)
{
    if (!HostPad_Available() || !out) return 0;
    int count = 0;
    for (int i = 0; i < SDL_NumJoysticks() && count < max; ++i) {
        if (SDL_IsGameController(i)) continue;
        out[count].instanceId = SDL_JoystickGetDeviceInstanceID(i);
        const char* name = SDL_JoystickNameForIndex(i);
        // Cuts a long name to the field and always terminates it; a device without a name gets an
        // empty string.
        std::snprintf(out[count].name, sizeof out[count].name, "%s", name ? name : "");
        ++count;
    }
    return count;
}

bool HostJoypad_Open(int32_t instanceId)
{
    if (FindJoypad(instanceId)) return true;
    // SDL opens by device index, so the instance id is first looked up among the devices connected
    // now.
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) != instanceId) continue;
        SDL_Joystick* joystick = SDL_JoystickOpen(i);
        if (!joystick) return false;
        g_Joypads.push_back({instanceId, joystick});
        return true;
    }
    return false;
}

void HostJoypad_Close(int32_t instanceId)
{
    for (size_t i = 0; i < g_Joypads.size(); ++i) {
        if (g_Joypads[i].instanceId != instanceId) continue;
        SDL_JoystickClose(g_Joypads[i].joystick);
        g_Joypads.erase(g_Joypads.begin() + static_cast<std::ptrdiff_t>(i));
        // Ids are unique in the list, and the erase has shifted the later entries, so the loop
        // must stop here.
        return;
    }
}

bool HostJoypad_Poll(int32_t instanceId, HostJoypadState* out)
{
    OpenJoypad* pad = FindJoypad(instanceId);
    if (!pad || !out) return false;
    SDL_JoystickUpdate();
    SDL_Joystick* joystick = pad->joystick;
    // A detached joypad fails to poll but keeps its entry and handle until HostJoypad_Close or
    // HostPad_CloseAll.
    if (!SDL_JoystickGetAttached(joystick)) return false;
    std::memset(out, 0, sizeof *out);
    // The counts are the device's own and may exceed the arrays, so the loops below also stop at
    // the array limits. Entries past the device's count stay zero from the memset.
    out->axisCount = SDL_JoystickNumAxes(joystick);
    out->buttonCount = SDL_JoystickNumButtons(joystick);
    out->hatCount = SDL_JoystickNumHats(joystick);
    for (int i = 0; i < out->axisCount && i < HOSTPAD_RAW_AXES; ++i) out->axes[i] = SDL_JoystickGetAxis(joystick, i);
    for (int i = 0; i < out->buttonCount && i < HOSTPAD_RAW_BUTTONS; ++i)
        out->buttons[i] = SDL_JoystickGetButton(joystick, i);
    // Runs over every hat entry, because a missing hat must read 0xFFFF; the zero left by the
    // memset would be taken for an angle.
    for (int h = 0; h < HOSTPAD_RAW_HATS; ++h)
        out->hats[h] = h < out->hatCount ? HJoy_HatAngle(SDL_JoystickGetHat(joystick, h)) : 0xFFFF;
    return true;
}

// Leaves the SDL subsystem running, so a later poll can fill the slots again. Clearing the
// pointers and the list keeps closed handles from being reused.
void HostPad_CloseAll()
{
    for (SDL_GameController*& controller : g_Controllers) {
        if (controller) SDL_GameControllerClose(controller);
        controller = nullptr;
    }
    for (OpenJoypad& pad : g_Joypads) SDL_JoystickClose(pad.joystick);
    g_Joypads.clear();
}
