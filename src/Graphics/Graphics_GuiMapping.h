#pragma once
// The one mapping from window pixels to GUI space that every reader of GUI
// space goes through (gestures, the device built-ins, virtual buttons). The
// GUI set-up of the frame drawer writes it whenever it rebuilds the GUI
// matrices; until then, and after a reset, window and GUI space are one.
#include "Base/Matrix.h"

// The inverse of the GUI view, as the GUI set-up builds it.
void GR_SetWindowToGUI(const Matrix& windowToGui);
// A window point in GUI space (not rounded).
void GR_WindowToGUI(float x, float y, float* guiX, float* guiY);
// A window difference in GUI space: scaled, never moved by the GUI's offset.
void GR_WindowDiffToGUI(float dx, float dy, float* guiDx, float* guiDy);
// The mapping back to the identity.
void GR_GuiMapping_Reset();
