/*
 * Forwards the layer's reset to the frame drawer's own reset.
 */
#include "Draw/Draw_Reset.h"

#include "Draw/Draw_Frame.h"

void Draw_ResetLayer()
{
    DrawFrame_Reset();
}
