/*
 * Resets the buffer layer by clearing the whole buffer table.
 */
#include "Buffer/Buffer_Reset.h"

#include "Buffer/Buffer_Manager.h"

void Buffer_ResetLayer()
{
    Buffer_DeleteAll();
}
