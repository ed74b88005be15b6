/*
 * Puts the layer's process-wide settings back through each module's own setter or reset, in two
 * steps: what is borrowed from callers is dropped first, then the rest returns to its start
 * values.
 */
#include "Host/Host_Reset.h"

#include "Host/Host_Capture.h"
#include "Host/Host_Clipboard.h"
#include "Host/Host_Dialog.h"
#include "Host/Host_GPU.h"
#include "Host/Host_Http.h"
#include "Host/Host_MachineId.h"
#include "Host/Host_Mci.h"
#include "Host/Host_Process.h"
#include "Host/Host_Thread.h"

void Host_DropProcessBorrowed()
{
    Host_Dialog_Set(nullptr);
    Host_HeadlessDialog().ClearAnswers();
    Host_HeadlessDialog().ResetRecord();
}

void Host_ResetProcess()
{
    HMci_SetOps(nullptr);
    HGPU_RefuseDeviceCreation(false);
    HostThread_RefuseCreation(false);
    Host_Clipboard_Reset();
    // Null selects the default opener, xdg-open; the name it replaces is returned and not needed
    // here.
    Host_SetUrlOpener(nullptr);
    Host_SetMachineIdFile(nullptr);
    HCapture_SetOps(nullptr);
    HostHttp_SetTimeouts(kHostHttpConnectSeconds, kHostHttpStallSeconds);
}
