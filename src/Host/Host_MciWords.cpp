/*
 * Splits a media command into words and looks up a keyword, or the word that follows one, for its
 * callers.
 */
#include "Host/Host_MciWords.h"

#include <cstdio>
#include <strings.h>

HMciWords HMci_Words(const char* command)
{
    HMciWords words;
    const char* p = command;
    while (*p) {
        while (*p == ' ' || *p == '\t') ++p;
        if (!*p) break;
        std::string word;
        // A quote counts only at a word's start: "a b"c gives a b and c, "" gives an empty word,
        // and an unclosed quote runs to the end.
        if (*p == '"') {
            for (++p; *p && *p != '"'; ++p) word += *p;
            if (*p == '"') ++p;
        } else {
            for (; *p && *p != ' ' && *p != '\t'; ++p) word += *p;
        }
        words.push_back(word);
    }
    return words;
}

bool HMci_Is(const std::string& word, const char* keyword)
{
    return strcasecmp(word.c_str(), keyword) == 0;
}

const std::string* HMci_After(const HMciWords& words, size_t first, const char* keyword)
{
    // The last word is not tested, as nothing follows it.
    for (size_t i = first; i + 1 < words.size(); ++i)
        if (HMci_Is(words[i], keyword)) return &words[i + 1];
    return nullptr;
}

bool HMci_Has(const HMciWords& words, size_t first, const char* keyword)
{
    for (size_t i = first; i < words.size(); ++i)
        if (HMci_Is(words[i], keyword)) return true;
    return false;
}

void HMci_Reply(char* reply, int32_t size, const char* text)
{
    if (reply && size > 0) std::snprintf(reply, static_cast<size_t>(size), "%s", text);
}
