/*
 * Keeps lists of admitted paths as linked nodes and answers whether a path is covered.
 * FileWhitelist_Add puts new nodes at the head, and both match functions stop at the first node
 * that admits the path, so the order of nodes never changes an answer. Duplicates are kept and do
 * no more than lengthen the walk.
 */
#include "IO/FileWhitelist.h"

#include <cstring>

#include "Base/MemoryManager.h"
#include "Options/Options_Strings.h"

FileWhitelist FileWhitelist_Read;
FileWhitelist FileWhitelist_Write;

namespace {
// An empty prefix admits nothing. A prefix ending in a slash needs no further check: "/a/" admits
// "/a/x" but not "/a" itself.
bool PrefixAdmits(const char* prefix, const char* path)
{
    const size_t n = std::strlen(prefix);
    if (n == 0 || std::strncmp(prefix, path, n) != 0) return false;
    return prefix[n - 1] == '/' || path[n] == '\0' || path[n] == '/';
}
}  // namespace

void FileWhitelist_Add(FileWhitelist* list, const char* path, int32_t prefix)
{
    if (!list || !path) return;
    auto* node = static_cast<FileWhitelistNode*>(QS_ALLOC(sizeof(FileWhitelistNode), true));
    node->path = Runner_CopyText(path);
    node->prefix = prefix;
    node->next = list->head;
    list->head = node;
}

bool FileWhitelist_MatchPrefix(const FileWhitelist* list, const char* path)
{
    if (!list || !path) return false;
    for (const FileWhitelistNode* n = list->head; n; n = n->next)
        if (n->prefix && PrefixAdmits(n->path, path)) return true;
    return false;
}

bool FileWhitelist_Match(const FileWhitelist* list, const char* path)
{
    if (!list || !path) return false;
    for (const FileWhitelistNode* n = list->head; n; n = n->next) {
        if (n->prefix ? PrefixAdmits(n->path, path) : std::strcmp(n->path, path) == 0) return true;
    }
    return false;
}

void FileWhitelist_Free(FileWhitelist* list)
{
    if (!list) return;
    // The head moves on before its node is freed, so the list ends empty and can be filled again.
    while (FileWhitelistNode* n = list->head) {
        list->head = n->next;
        QS_FREE(n->path);
        QS_FREE(n);
    }
}
