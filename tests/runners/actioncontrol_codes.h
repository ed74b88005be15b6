#pragma once
// Code indices of the action test runner's game module: event code made only
// of action calls, each writing one line of what it saw.
enum ActionControlCode : int {
    ACTIONCONTROL_SPAWN,   // creates a block, a probe relative to self, sets alarm 0 and starts timeline 0
    ACTIONCONTROL_PROBE,   // the probe's create event: writes where it stands
    ACTIONCONTROL_MOMENT,  // timeline moment: writes the questions' answers, destroys the probe
    ACTIONCONTROL_ALARM,   // alarm 0: writes the answers again and ends the game
    ACTIONCONTROL_CODE_COUNT
};
