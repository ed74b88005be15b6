#pragma once
// The two readers behind JSON_DecodeIntoMap. The direct reader builds maps
// and lists straight from plain JSON text; the tree reader takes everything
// the general JSON library accepts (comments, single quotes, NaN, trailing
// commas, repeated member names...) through that library's own tree. On every
// text the direct reader takes, both make the same maps, lists and handles.
#include <cstdint>

// Reads a JSON object into a new map under DsMutex. False, nothing made and
// nothing changed, when the text is not plain JSON or anything else needs the
// tree reader; otherwise true with the map's handle (-1 when no handle could
// be had) in *handle.
bool JsonRead_Direct(const char* text, int32_t* handle);

// JSON_DecodeIntoMap through the tree.
int32_t JsonRead_Tree(const char* text, int32_t map);
