#pragma once
// The small JSON parser of skeleton documents. Numbers are read with a point
// as decimal separator whatever the process locale; member names are looked
// up without regard to ASCII case.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum JsonType : int32_t { JSON_FALSE = 0, JSON_TRUE = 1, JSON_NULL = 2, JSON_NUMBER = 3, JSON_STRING = 4, JSON_ARRAY = 5, JSON_OBJECT = 6 };

struct JsonNode {
    JsonType type = JSON_NULL;
    // Members of objects and items of arrays, in text order.
    std::vector<JsonNode> children;
    // Strings only; hasString clear for every other type.
    std::string stringValue;
    bool hasString = false;
    int32_t intValue = 0;
    float floatValue = 0;
    // The member's name inside an object.
    std::string name;
};

// Arrays and objects nested deeper than this fail where the next one opens.
constexpr int32_t JSON_MAX_DEPTH = 256;

// The document's first value; text after it is not looked at. Null on a
// parse failure, with *errorOffset the byte where it failed.
std::unique_ptr<JsonNode> Json_Create(const char* text, size_t length, size_t* errorOffset);

// The first member whose name matches without regard to ASCII case, or null.
const JsonNode* Json_GetItem(const JsonNode* object, const char* name);
// The member's field whatever its type; the default when it is absent. A
// member that is not a string gives null.
const std::string* Json_GetString(const JsonNode* object, const char* name, const std::string* defaultValue);
float Json_GetFloat(const JsonNode* object, const char* name, float defaultValue);
int32_t Json_GetInt(const JsonNode* object, const char* name, int32_t defaultValue);
// The value of a hexadecimal digit of either case; -1 for any other character.
int Json_HexDigit(char c);
