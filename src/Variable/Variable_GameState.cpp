/*
 * Keeps lives, health, the display flags and the captions as globals that scripts reach through
 * getters and setters. Script writes are converted first and, for lives and health, pass through
 * functions that raise an event when the counter runs out; assigning those globals directly skips
 * the event. The captions hold script strings, filled by Variable_SetGameStateDefaults and let go
 * by Variable_FreeCaptions.
 */
#include "Variable/Variable_GameState.h"

#include "Code/Code_ValueConvert.h"
#include "Draw/Draw_Frame.h"
#include "Variable/Variable_BuiltIn.h"
#include "World/Event_Main.h"

// From -1 it has to be set above 0 once before running out can raise the event.
int32_t lives = -1;
double health = 100.0;
bool show_score = true;
bool show_lives = false;
bool show_health = false;
bool ScoreShownExplicitly = false;
// The captions stay undefined until Variable_SetGameStateDefaults or a write gives them text.
ScriptValue caption_score = ScriptValue_Undefined();
ScriptValue caption_lives = ScriptValue_Undefined();
ScriptValue caption_health = ScriptValue_Undefined();

namespace {
// Other-event sub-kinds raised when the counters run out.
constexpr int32_t kNoMoreLives = 6;
constexpr int32_t kNoMoreHealth = 9;

bool SetScore(CInstance*, int32_t, ScriptValue* value)
{
    score = BuiltIn_ToRoundedSingleInt(value);
    return true;
}

bool SetLives(CInstance*, int32_t, ScriptValue* value)
{
    Variable_SetLives(BuiltIn_ToRoundedSingleInt(value));
    return true;
}

bool SetHealth(CInstance*, int32_t, ScriptValue* value)
{
    Variable_SetHealth(BuiltIn_ToReal(value));
    return true;
}

template <bool* Flag>
bool GetFlag(CInstance*, int32_t, ScriptValue* out)
{
    return BuiltIn_Real(out, *Flag ? 1 : 0);
}

template <bool* Flag>
bool SetFlag(CInstance*, int32_t, ScriptValue* value)
{
    *Flag = BuiltIn_ToRoomFlag(value);
    // Flag is fixed per instantiation, so this holds for show_score alone. It records the write
    // itself, even one that stores false.
    if (Flag == &show_score) ScoreShownExplicitly = true;
    return true;
}

template <ScriptValue* Caption>
bool GetCaption(CInstance*, int32_t, ScriptValue* out)
{
    // Read as text whatever the caption holds; a null text gives an empty string.
    const char* text = ScriptValue_StringText(Caption);
    ScriptValue_SetString(out, text ? text : "");
    return true;
}

template <ScriptValue* Caption>
bool SetCaption(CInstance*, int32_t, ScriptValue* value)
{
    Variable_SetCaption(Caption, value);
    return true;
}

bool SetCursorSprite(CInstance*, int32_t, ScriptValue* value)
{
    cursor_sprite = BuiltIn_ToRoundedSingleInt(value);
    return true;
}

const BuiltinAccessors kAccessors[] = {
    {"score", BuiltIn_GetNumber<&score>, SetScore},
    {"lives", BuiltIn_GetNumber<&lives>, SetLives},
    {"health", BuiltIn_GetNumber<&health>, SetHealth},
    {"show_score", GetFlag<&show_score>, SetFlag<&show_score>},
    {"show_lives", GetFlag<&show_lives>, SetFlag<&show_lives>},
    {"show_health", GetFlag<&show_health>, SetFlag<&show_health>},
    {"caption_score", GetCaption<&caption_score>, SetCaption<&caption_score>},
    {"caption_lives", GetCaption<&caption_lives>, SetCaption<&caption_lives>},
    {"caption_health", GetCaption<&caption_health>, SetCaption<&caption_health>},
    {"cursor_sprite", BuiltIn_GetNumber<&cursor_sprite>, SetCursorSprite},
};
}  // namespace

// The event runs after the store, so its code sees the new value, and only
// on the crossing from above 0.
void Variable_SetLives(int32_t value)
{
    // The old value is needed to see the crossing: 1 to 0 runs the event, while 3 to 1 and 0 to -1
    // do not.
    const int32_t old = lives;
    lives = value;
    if (old > 0 && lives < 1) PerformEventAll(EVENT_OTHER, kNoMoreLives);
}

void Variable_SetHealth(double value)
{
    // Health keeps its fraction: 0.5 to 0.2 runs nothing, 0.2 to 0 runs the event.
    const double old = health;
    health = value;
    if (old > 0 && health <= 0) PerformEventAll(EVENT_OTHER, kNoMoreHealth);
}

void Variable_SetCaption(ScriptValue* caption, const ScriptValue* value)
{
    if (value->Kind() == VALUE_STRING) {
        caption->Assign(*value);
        return;
    }
    // Allocated for this call and freed once the caption has been set from it.
    char* text = ValueToNewString(value);
    ScriptValue_SetString(caption, text ? text : "");
    Code_FreeMemory(text);
}

bool Variable_GameStateAccessors(const char* name, BuiltinGetter* getter, BuiltinSetter* setter)
{
    return Variable_FindAccessors(kAccessors, name, getter, setter);
}

void Variable_SetGameStateDefaults()
{
    ScriptValue_SetString(&caption_score, "Score: '");
    ScriptValue_SetString(&caption_lives, "Lives: ");
    ScriptValue_SetString(&caption_health, "Health: ");
    show_score = true;
    // Cleared because the line above restores a default and is not a write by the game.
    ScoreShownExplicitly = false;
    // Assigned directly rather than through Variable_SetLives, so a reset from 3 to -1 runs no
    // event; health is reset the same way.
    lives = -1;
    show_lives = false;
    health = 100.0;
    show_health = false;
}

void Variable_FreeCaptions()
{
    ScriptValue_SetUndefined(&caption_score);
    ScriptValue_SetUndefined(&caption_lives);
    ScriptValue_SetUndefined(&caption_health);
}
