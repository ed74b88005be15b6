#pragma once
// The "Kivo.." built-ins of services this platform lacks: they read their
// arguments and give a neutral answer, so games that call them run on.
// Registered by InitKivoFunctions in its order, one family at a time.
void InitKivoAdFunctions();         // advertising, ratings, clickables
void InitKivoQueryStubs();          // platform, CPU and session queries, permissions, code_is_compiled
void InitKivoOldSocialFunctions();  // the older social network's names
void InitKivoFacebookFunctions();
void InitKivoServiceStubs();        // analytics, phone tiles, online saves, haptics
void InitKivoExtensionPlaceholders();
void InitKivoGenericStubs();        // console and store services: each answers -1
// Windows 8 names (after the "Kivo.." group) and push notifications (before it).
void InitWin8Functions();
void InitPushFunctions();
