/*
 * Puts the options layer back to its start state through Options_Reset.
 */
#include "Options/Options_Reset.h"

#include "Options/Options_Runner.h"

void Options_ResetProcess()
{
    Options_Reset();
}
