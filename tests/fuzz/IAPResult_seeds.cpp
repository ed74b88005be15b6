// Writes the seed corpus of the in-app purchase result fuzzer: a type byte,
// then one or two JSON answers a line apart.
#include "TextSeeds.h"
#include "FuzzEntry.h"

static int WriteSeeds(const std::string& folder)
{
    return WriteTextSeeds(folder,
                          {
                              "\x01{\"productId\": \"coins\", \"title\": \"Coins\", \"price\": \"0.99\"}",
                              "\x02{\"orderId\": \"o1\", \"productId\": \"coins\", \"purchaseToken\": \"t\", "
                              "\"purchaseState\": 0, \"purchaseIndex\": 0, \"purchaseTime\": 1e300}\n"
                              "{\"productId\": \"coins\", \"token\": \"t\", \"consumed\": \"true\"}",
                              "\x03{\"productId\": 5, \"consumed\": true}",
                              "\x02{\"purchaseIndex\": -7, \"response\": \"12\"}",
                          });
}

QS_SEED_WRITER(IAPResult, WriteSeeds);
