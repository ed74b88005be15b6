/*
 * Puts the whole graphics layer back to its starting state by calling each part's own reset or
 * free function in a fixed order. Textures, vertex buffers, models and vertex formats are let go
 * before GR_D3D_ReleaseAll releases what the device layer holds.
 */
#include "Graphics/Graphics_Reset.h"

#include "Graphics/Graphics_3D_Model.h"
#include "Graphics/Graphics_Display.h"
#include "Graphics/Graphics_DisplayM.h"
#include "Graphics/Graphics_GuiMapping.h"
#include "Graphics/Graphics_Legacy3D.h"
#include "Graphics/Graphics_Lights.h"
#include "Graphics/Graphics_Primitive.h"
#include "Graphics/Graphics_Snapshot.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics/Graphics_TextureDraw.h"
#include "Graphics/Graphics_Window.h"
#include "Graphics/Graphics_WindowCoords.h"
#include "Graphics/ReadPNG.h"
#include "Graphics/RenderStateCache.h"
#include "Graphics/ShaderM.h"
#include "Graphics/TexturePages.h"
#include "Graphics/VertexBuffer.h"
#include "Graphics/VertexFormat.h"

void Graphics_ResetLayer()
{
    GR_WindowCoords_Reset();
    GR_GuiMapping_Reset();
    GR_CornerIdEnabled = false;
    TexturePages_Free();
    GR_Texture_FreeEmbedded();
    GR_Texture_FreeAll();
    VertexBuffer_FreeAll();
    Model_FreeAll();
    VertexFormat_Shutdown();
    GR_Snapshot_Reset();
    GR_D3D_ReleaseAll();
    GR_D3D_ResetSettings();
    ReadPNG_Free();
    GR_Window_Reset();
    g_RenderStateCache.Reset();
    // Also marks the light constants as changed, so the next draw rebuilds them.
    GR_Light_Reset();
    Shader_FreeAll();
    GR_3D_Reset();
    // Restores colour and alpha only; the drawing depth belongs to GR_3D_Reset.
    GR_Draw_ResetColour();
    TextureGlobalScale = 1;
    GR_Display_Reset();
}
