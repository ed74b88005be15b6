// Fuzzes the store results of in-app purchases: any JSON text as a product,
// purchase or consume answer is applied to the tables and delivered without
// leaving a table slot it does not own or a state outside -2..3.
#include <cstdint>
#include <string>

#include "Base/Console.h"
#include "Platform/Platform_IAP.h"
#include "FuzzEntry.h"

static int TestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        Console_SetStdoutSuppressed(true);
        return true;
    }();
    (void)quiet;
    if (size < 1) return 0;
    IAP_Reset();
    // Two answers: the second one sees what the first left in the tables.
    const int32_t type = 1 + data[0] % 3;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t split = text.find('\n');
    IAP_PostStoreStatus(0);
    IAP_PostStoreResult(type, text.substr(0, split).c_str());
    if (split != std::string::npos) IAP_PostStoreResult(1 + (type % 3), text.substr(split + 1).c_str());
    IAP_ProcessQueuedResults();
    const int32_t state = IAP_StoreState();
    if (state < -2 || state > 3 || IAP_ProductCount() > 2) __builtin_trap();
    IAP_Reset();
    return 0;
}

QS_FUZZ_TARGET(IAPResult, nullptr, TestOneInput);
