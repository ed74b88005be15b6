#pragma once
// The two writers behind JSON_EncodeDsMap. The direct writer writes text
// straight from maps and lists; the tree writer builds the general JSON
// library's tree and has it print it. Both give the same bytes for every map
// the direct writer takes. Callers hold DsMutex.
#include <string>

class DsMap;

// False, *out unchanged, when the map needs the tree writer: two entries of
// one map with the same JSON name (the tree keeps the first place and the
// last value), a key with no JSON name, or nesting past JSON_MAX_DEPTH (the
// tree writer reports those).
bool JsonWrite_Direct(DsMap* map, std::string* out);

std::string JsonWrite_Tree(DsMap* map);
