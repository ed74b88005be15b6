#include "Network/Network_Reset.h"

#include "Network/Http_Client.h"
#include "Network/Network_Main.h"

void Network_ResetLayer()
{
    Http_Shutdown();  // also the asynchronous requests
    Http_SetReplyLimit(0);
    Network_Shutdown();  // the sockets, the reliable layer, the event map and the frame time
}
