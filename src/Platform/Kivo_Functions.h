#pragma once
// The "Kivo.." group: the platform built-ins shared with the engine's other
// platforms. Sets up the achievement queue from its cache file, registers
// the in-app purchase built-ins, then every family in its fixed order: virtual
// keys, achievements, cloud, URLs, advertising, system queries, the older
// social network, pointer devices, the social network, pause and focus,
// digests, device state, the service stubs, the runner's built-ins,
// extension placeholders and the console-service stubs.

// What the group registers of the runner (a layer above this one).
struct KivoRunnerRoutines {
    // qsc_release_mode and the kvw_player_ built-ins.
    void (*registerPlayerFunctions)();
};

void InitKivoFunctions(const KivoRunnerRoutines& runner);
