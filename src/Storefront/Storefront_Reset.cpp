/*
 * Maps two reset levels onto the service: shutdown alone, or shutdown plus forgetting a failed
 * start.
 */
#include "Storefront/Storefront_Reset.h"

#include "Storefront/Storefront_Main.h"

void Storefront_ResetLayer()
{
    Steam_Shutdown();
}

void Storefront_ResetProcess()
{
    Steam_Reset();
}
