#pragma once
// The Storefront layer's process-wide state as a fresh process has it, for
// Engine_Reset, which calls the layers from the top down.
// Frees what the layer's state owns and puts it back to its start values,
// except what the process keeps from one game to the next: a start of the
// service that failed is not tried again in the process.
void Storefront_ResetLayer();
// The rest: a fresh process tries the start again.
void Storefront_ResetProcess();
