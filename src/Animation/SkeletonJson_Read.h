#pragma once
// Shared by the parts of the skeleton JSON reader.
#include <string>

#include "Animation/Json.h"
#include "Animation/SkeletonData.h"

struct Animation;

namespace skeleton_json {

// Sets *error to the message followed by the name; always false.
bool Fail(std::string* error, const char* message, const std::string& name);

// The member's text, or the empty string when it is absent or not a string.
std::string Text(const JsonNode* object, const char* name);

// Eight hexadecimal digits, two per channel (red, green, blue, alpha), each
// pair / 255. Another length gives -1 in every channel; a pair that is not
// hexadecimal -1 in its own. Absent: white.
void ReadColor(const JsonNode* object, const char* name, float out[4]);

// Deform keys copy a whole vertex list per key; a document may not make
// more floats of them than this, so that a small text cannot ask for a
// huge amount of memory.
constexpr size_t kDeformFloatBudget = size_t{1} << 24;

// One animation from its object, added to the data. deformFloats counts the
// deform key floats of the document so far.
bool ReadAnimation(const JsonNode* map, SkeletonData* data, float scale, size_t* deformFloats, std::string* error);

} // namespace skeleton_json
