#include "Options/Options_Reset.h"

#include "Options/Runner_Options.h"

void Options_ResetLayer()
{
    Options_Reset();
}
