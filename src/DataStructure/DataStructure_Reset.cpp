#include "DataStructure/DataStructure_Reset.h"

#include "DataStructure/DS_Handles.h"

void DataStructure_ResetLayer()
{
    Ds_Reset();
}
