#include "Runner/Run_VirtualButtons.h"

#include <cstdint>

#include "Base/Matrix.h"
#include "Code/Code_Constant.h"
#include "Code/Code_ValueConvert.h"
#include "Draw/Draw_Frame.h"
#include "Graphics/Graphics_Display.h"
#include "Graphics/Graphics_DisplayM.h"
#include "Graphics/Graphics_GuiMapping.h"
#include "Graphics/Graphics_WindowCoords.h"
#include "Graphics/VertexBuilderM.h"
#include "IO/IO_Input.h"

namespace {
// Constants are found without regard to case (VK_LEFT is vk_left).
bool LookupConstant(const char* name, int32_t* value)
{
    ScriptValue* constant = Code_Constant_Get(name);
    if (!constant) return false;
    *value = ScriptValue_ToInt32(constant);
    return true;
}

// Entries are placed in GUI space, which the game may have sized apart from the window.
void WindowToGui(int x, int y, int* guiX, int* guiY)
{
    float gx = 0, gy = 0;
    GR_WindowToGUI(static_cast<float>(x), static_cast<float>(y), &gx, &gy);
    *guiX = static_cast<int>(gx);
    *guiY = static_cast<int>(gy);
}

void DrawArea(int* guiW, int* guiH, int* backW, int* backH, int* left, int* top)
{
    // An unset GUI size (-1) stands for the back buffer's.
    *guiW = GUI_Width;
    *guiH = GUI_Height;
    *backW = GR_D3D_BackBufferWidth;
    *backH = GR_D3D_BackBufferHeight;
    int32_t right = 0, bottom = 0;
    GR_Window_GetAppSurfaceRect(left, top, &right, &bottom);
}

struct Vertex24 {
    float u, v;
    uint32_t colour;
    float x, y, z;
};

// White triangles in back-buffer pixels, over whatever view the frame left.
void DrawTriangles(const float* xy, int count)
{
    if (!GR_D3D_DeviceExists() || count <= 0) return;
    GR_VertexBuilder_Flush();
    float saved[3][16];
    for (int slot = 0; slot < 3; ++slot) GR_D3D_GetMatrix(slot, saved[slot]);
    GR_D3D_SetView(0, 0, static_cast<float>(GR_D3D_BackBufferWidth), static_cast<float>(GR_D3D_BackBufferHeight), 0);
    Matrix identity;
    Matrix_Identity(&identity);
    GR_D3D_SetMatrix(MATRIX_WORLD, &identity.m[0][0]);
    if (auto* v = static_cast<Vertex24*>(GR_VertexBuilder_AllocVerts(PR_TRIANGLELIST, nullptr, 24, count))) {
        for (int i = 0; i < count; ++i) v[i] = Vertex24{0, 0, 0xFFFFFFFFu, xy[2 * i], xy[2 * i + 1], 0.5f};
    }
    GR_VertexBuilder_Flush();
    for (int slot = 0; slot < 3; ++slot) GR_D3D_SetMatrix(slot, saved[slot]);
}
}  // namespace

void VirtualButtons_InstallHooks()
{
    IO_VirtualButton_SetHooks(IO_VirtualButtonHooks{LookupConstant, WindowToGui, DrawArea, DrawTriangles});
}
