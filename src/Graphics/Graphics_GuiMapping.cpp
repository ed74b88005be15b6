/*
 * Keeps one window-to-GUI matrix and applies its 2D part as row vector times matrix: row 3 holds
 * the offset, which points add and differences leave out.
 */
#include "Graphics/Graphics_GuiMapping.h"

namespace {
// Starts as the identity, so reads before any set-up pass through.
Matrix s_windowToGui = [] {
    Matrix m;
    Matrix_Identity(&m);
    return m;
}();
}  // namespace

void GR_SetWindowToGUI(const Matrix& windowToGui) { s_windowToGui = windowToGui; }

void GR_WindowToGUI(float x, float y, float* guiX, float* guiY)
{
    const Matrix& m = s_windowToGui;
    *guiX = x * m.m[0][0] + y * m.m[1][0] + m.m[3][0];
    *guiY = x * m.m[0][1] + y * m.m[1][1] + m.m[3][1];
}

void GR_WindowDiffToGUI(float dx, float dy, float* guiDx, float* guiDy)
{
    const Matrix& m = s_windowToGui;
    *guiDx = dx * m.m[0][0] + dy * m.m[1][0];
    *guiDy = dx * m.m[0][1] + dy * m.m[1][1];
}

void GR_GuiMapping_Reset() { Matrix_Identity(&s_windowToGui); }
