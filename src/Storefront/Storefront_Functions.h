#pragma once
// The steam_* built-ins. Registering them starts the storefront service
// first (Steam_Init). Every routine but steam_initialised tests that the
// service is initialised and otherwise answers with its off value (-1 unless
// the routine says otherwise) without calling anything.
void InitSteamFunctions();
