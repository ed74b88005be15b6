// Stand-ins: see Platform_Main.h.
#include "Platform/Platform_Main.h"

void Steam_Update() {}
void Steam_Shutdown() {}
