/*
 * Puts the potential-field settings back to the values they start with.
 */
#include "Motion/Motion_Reset.h"

#include "Motion/Motion_Grid.h"
#include "Motion/Motion_Planning.h"

void Motion_ResetLayer()
{
    MP_Grid_DestroyAll();
    MP_PotentialSettings(30, 10, 3, true);
}
