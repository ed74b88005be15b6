#pragma once
// The "Kivo.." group: the platform built-ins shared with the engine's other
// platforms. Sets up the achievement queue from its cache file, then
// registers the achievement, cloud, URL, system-query, pointer-device, pause
// and focus, and digest built-ins.
void InitKivoFunctions();
