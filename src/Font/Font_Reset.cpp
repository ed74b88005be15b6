/*
 * Closes the font layer in order: text state first, then the font table with FreeType, and the
 * default font last.
 */
#include "Font/Font_Reset.h"

#include "Font/Font_Main.h"
#include "Font/Font_Text.h"

void Font_ResetLayer()
{
    Text_Reset();
    Font_Shutdown();
    Text_Free();
}
