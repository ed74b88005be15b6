#include "DataStructure/DataStructure_Reset.h"

#include "DataStructure/DS_Handles.h"
#include "DataStructure/DS_IndexBlocks.h"

void DataStructure_ResetLayer()
{
    Ds_Reset();
    // After the maps: destroying them gives their index blocks back.
    DsIndexBlocks_Release();
}
