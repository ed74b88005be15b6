#include "Variable/Variable_Reset.h"

#include "Variable/Code_VariableTarget.h"
#include "Variable/Code_VariableValue.h"

void Variable_ResetLayer()
{
    Variable_FreeGlobalObject();
    TargetMissingFlag = false;
}
