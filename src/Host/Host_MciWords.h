#pragma once
// Reading the words of a media command (Host_Mci.h) and writing its reply.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using HMciWords = std::vector<std::string>;

// Words separated by blanks; a double-quoted word may hold blanks.
HMciWords HMci_Words(const char* command);
// Letter case is ignored.
bool HMci_Is(const std::string& word, const char* keyword);
// The word after keyword (from index first on), or null.
const std::string* HMci_After(const HMciWords& words, size_t first, const char* keyword);
bool HMci_Has(const HMciWords& words, size_t first, const char* keyword);
// The text into reply (size bytes, terminated) when reply is not null.
void HMci_Reply(char* reply, int32_t size, const char* text);
