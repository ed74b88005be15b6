#pragma once
#include <cstdint>
#include <string>

struct ScriptValue;

// The "Interaction.." group: messages, questions and text input, file
// dialogs, splash and show functions, the keyboard, mouse and joystick
// built-ins, virtual keys and the gesture settings. Each registration starts
// the group's settings (splash, dialog caption, high-score table, double
// clicks) afresh.
void InitInteractionFunctions();
// The keyboard, mouse and legacy joystick built-ins (the joysticks only for
// games of major version below 2).
void InitKeyboardMouseFunctions();
// The gesture settings (games of major version 2 and later).
void InitGestureFunctions();
// The high-score built-ins and draw_highscore.
void InitHighScoreFunctions();
// draw_highscore: ten rows from (x1, y1) down in equal steps, each name at x1
// and each value ending at x2, with the current font, colour and alignment.
void Highscore_Draw(int64_t x1, int64_t y1, int64_t x2, int64_t y2);
// The older names of the virtual_key_ built-ins, Kivo_AddVirtualKey and its
// siblings, for the "Kivo.." group.
void InitVirtualKeyTwins();
// A value as dialog text: in a legacy game '#' breaks the line ("\#" keeps it).
std::string Interaction_DialogText(const ScriptValue* value);
