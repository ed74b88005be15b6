#pragma once
// Workshop items through the storefront service: creating items and
// submitting updates, queries, item details, subscriptions, downloads, and
// the install and download state of items. The folders of installed items
// join the save area's allowed-path list, so game code reaches their files
// by full path. Results arrive as events of sub-kind 69. Callers test
// Steam_IsInitialised first.
#include <cstdint>
#include <vector>

void Steam_UGC_Init();
void Steam_UGC_Shutdown();

// Asynchronous operations: the request id their event will carry.
double Steam_CreateItem(uint32_t consumerAppId, int32_t fileType);
double Steam_SubmitItemUpdate(uint64_t update, const char* changeNote);
double Steam_SubscribeItem(uint64_t item);
double Steam_UnsubscribeItem(uint64_t item);
double Steam_RequestItemDetails(uint64_t item, uint32_t maxAgeSeconds);
double Steam_SendQuery(uint64_t query);
double Steam_DownloadUGC(uint64_t file, const char* destination);

// Query creation: the query handle.
uint64_t Steam_CreateQueryUser(int32_t listType, int32_t matchingType, int32_t sortOrder, uint32_t page);
uint64_t Steam_CreateQueryUserEx(int32_t listType, int32_t matchingType, int32_t sortOrder, uint32_t page,
                                 uint32_t accountId, uint32_t creatorAppId, uint32_t consumerAppId);
uint64_t Steam_CreateQueryAll(int32_t queryType, int32_t matchingType, uint32_t page);
uint64_t Steam_CreateQueryAllEx(int32_t queryType, int32_t matchingType, uint32_t page, uint32_t creatorAppId,
                                uint32_t consumerAppId);

// Query options and item-update setters, 1 or 0 as the service answers.
enum class UgcQueryOption {
    RequiredTag,
    ExcludedTag,
    ReturnLongDescription,
    ReturnTotalOnly,
    AllowCachedResponse,
    CloudFileNameFilter,
    MatchAnyTag,
    SearchText,
    RankedByTrendDays,
};
double Steam_SetQueryOption(UgcQueryOption option, uint64_t query, const char* text, int32_t number);

uint64_t Steam_StartItemUpdate(uint32_t consumerAppId, uint64_t item);
double Steam_SetItemTitle(uint64_t update, const char* title);
double Steam_SetItemDescription(uint64_t update, const char* description);
double Steam_SetItemVisibility(uint64_t update, int32_t visibility);
double Steam_SetItemTags(uint64_t update, const std::vector<const char*>& tags);
// The folder of the save area, else the bundle: 0 when in neither.
double Steam_SetItemContent(uint64_t update, const char* folder);
double Steam_SetItemPreview(uint64_t update, const char* file);

// State queries; a map or list below 0 is not filled.
double Steam_GetItemInstallInfo(uint64_t item, int32_t map);
double Steam_GetItemUpdateInfo(uint64_t item, int32_t map);
double Steam_GetItemUpdateProgress(uint64_t update, int32_t map);
double Steam_NumSubscribedItems();
double Steam_GetSubscribedItems(int32_t list);

// Adds the folder of an installed item (a legacy item's file's folder) to
// the allowed-path list unless the list admits it already.
void Steam_AddItemFolderToWhitelist(uint64_t item);
