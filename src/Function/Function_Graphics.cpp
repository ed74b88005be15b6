/*
 * Registers the drawing built-ins by calling the setup function of each group in a fixed order,
 * from shapes and text through surfaces and sprites to the three skeleton groups. It keeps no
 * state and passes nothing between them.
 */
#include "Function/Function_Graphics.h"

#include "Function/Function_Display.h"
#include "Function/Function_GraphicsShapes.h"
#include "Function/Function_GraphicsSprite.h"
#include "Function/Function_GraphicsSurface.h"
#include "Function/Function_GraphicsText.h"
#include "Function/Function_GraphicsTexture.h"
#include "Function/Function_Skeleton.h"
#include "Function/Function_Skeleton_Draw.h"
#include "Function/Function_Tile.h"

void InitGraphicFunctions()
{
    InitGraphicShapeFunctions();
    InitGraphicTextFunctions();
    InitDisplayFunctions();
    InitTileFunctions();
    InitGraphicSurfaceDrawFunctions();
    InitGraphicTextureFunctions();
    InitGraphicSpriteFunctions();
    InitGraphicBackgroundFunctions();
    InitSkeletonFunctions();
    InitSkeletonDataFunctions();
    InitSkeletonDrawFunctions();
}
