#pragma once
// Code indices of the action test runner's game module: each event is a list
// of action calls, and writes one line of what it saw.
enum ActionsCode : int {
    ACTIONS_SETUP,     // the controller: lives, a particle setup, a sound, its timeline and an alarm
    ACTIONS_PLACE,     // a moment of the timeline: the ball at (100, 100) unless something is there
    ACTIONS_LAUNCH,    // the ball: moves right
    ACTIONS_HIT,       // the ball against a wall: bounce, score, lives, a burst of particles
    ACTIONS_NO_LIVES,  // writes its line
    ACTIONS_END,       // the alarm: ends the game
    ACTIONS_GAME_END,  // writes the particle count
    ACTIONS_CODE_COUNT
};
