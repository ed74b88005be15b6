#pragma once
// The pointer-device, sensor, application-surface and GUI-size built-ins of
// the "Kivo.." group, with get_timer: device_mouse_* (positions per device,
// raw and mapped into the GUI layer), device_get_tilt_*, device_is_keypad_open,
// application_surface_*, application_get_position, display_set_gui_size,
// display_set_gui_maximise and display_get_gui_width/height.
void InitDeviceFunctions();
// The tilt and keypad state as at start: level, closed.
void Device_Reset();
