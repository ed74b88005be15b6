#include "Network/Network_Reset.h"

#include "Network/Http_Client.h"
#include "Network/Network_Rely.h"

void Network_ResetLayer()
{
    Http_Shutdown();  // also the asynchronous requests
    Http_SetReplyLimit(0);
    RELY_Shutdown();
}
