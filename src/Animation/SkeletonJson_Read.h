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

// One animation from its object, added to the data.
bool ReadAnimation(const JsonNode* map, SkeletonData* data, float scale, std::string* error);

} // namespace skeleton_json
