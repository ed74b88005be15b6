/*
 * Parses text into a tree of JsonNode by recursive descent and offers lookups by member name.
 * Value looks at the first character and hands over to the reader for that type, and arrays and
 * objects call Value again one level deeper. All readers advance one shared cursor, which stays
 * where a failure happened and so gives the error offset. The lookups return pointers into the
 * tree, valid while the root is alive and unchanged.
 */
#include "Animation/Json.h"

#include <charconv>
#include <cmath>
#include <limits>

int Json_HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

namespace {

// Reads are bounded by end_, so the text needs no terminating zero. Strings are copied into the
// nodes, so the tree does not depend on the text after parsing.
class Parser {
public:
    Parser(const char* text, size_t length) : p_(text), begin_(text), end_(text + length) {}

    // Expects the cursor on the value's first character, with spaces already skipped, and on
    // success leaves it just past the value.
    bool Value(JsonNode* node, int32_t depth)
    {
        if (p_ >= end_) return false;
        switch (*p_) {
        case '"': return String(node);
        case '[': return Array(node, depth);
        case '{': return Object(node, depth);
        case '-': return Number(node);
        default: break;
        }
        if (*p_ >= '0' && *p_ <= '9') return Number(node);
        // Matches a prefix in lower case only: in "[nullx]" the null is accepted and the array
        // then fails at the x.
        if (Word("false")) {
            node->type = JSON_FALSE;
            return true;
        }
        if (Word("null")) {
            node->type = JSON_NULL;
            return true;
        }
        if (Word("true")) {
            node->type = JSON_TRUE;
            // Lets Json_GetInt read true as 1; false and null keep the default 0.
            node->intValue = 1;
            return true;
        }
        return false;
    }

    void SkipSpace()
    {
        while (p_ < end_ && static_cast<unsigned char>(*p_) >= 1 && static_cast<unsigned char>(*p_) <= 32) ++p_;
    }

    size_t Offset() const { return static_cast<size_t>(p_ - begin_); }

private:
    bool Word(const char* word)
    {
        const std::string_view w(word);
        // The length test has to come first, or the view would reach past the end of the text.
        if (static_cast<size_t>(end_ - p_) < w.size() || std::string_view(p_, w.size()) != w) return false;
        p_ += w.size();
        return true;
    }

    bool Number(JsonNode* node)
    {
        double value = 0;
        // Does not depend on the locale. A lone "-" consumes nothing and is refused on the next
        // line.
        auto [next, ec] = std::from_chars(p_, end_, value);
        if (next == p_) return false;
        // from_chars leaves value untouched in this case, so it is set here: 1e400 becomes
        // infinity and 1e-400 becomes 0.
        if (ec == std::errc::result_out_of_range) {
            // Too large or too small for a double: the exponent's sign decides.
            const std::string_view digits(p_, static_cast<size_t>(next - p_));
            const bool tiny = digits.find("e-") != std::string_view::npos || digits.find("E-") != std::string_view::npos;
            value = tiny ? 0.0 : HUGE_VAL;
            if (*p_ == '-') value = -value;
        }
        p_ = next;
        node->type = JSON_NUMBER;
        constexpr double kFloatMax = std::numeric_limits<float>::max();
        // Converting a double beyond float's range is undefined, so it is tested first; 1e39
        // becomes infinity.
        node->floatValue = value > kFloatMax ? HUGE_VALF : value < -kFloatMax ? -HUGE_VALF : static_cast<float>(value);
        // The integer comes from the float and shares its precision: 16777217 reads as 16777216.
        // Fractions are cut towards zero, so -2.7 gives -2.
        const double whole = std::trunc(static_cast<double>(node->floatValue));
        // Only NaN differs from itself; it becomes 0. Values beyond 32 bits stop at the limits, so
        // 3e9 gives 2147483647, because an out-of-range cast is undefined.
        if (!(whole == whole)) node->intValue = 0;
        else if (whole >= 2147483647.0) node->intValue = std::numeric_limits<int32_t>::max();
        else if (whole <= -2147483648.0) node->intValue = std::numeric_limits<int32_t>::min();
        else node->intValue = static_cast<int32_t>(whole);
        return true;
    }

    // Four hexadecimal digits after "\u"; -1 when they are not.
    int32_t Escape4(const char* at) const
    {
        if (end_ - at < 4) return -1;
        int32_t code = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = Json_HexDigit(at[i]);
            if (digit < 0) return -1;
            code = code * 16 + digit;
        }
        return code;
    }

    // Picks one to four bytes by the size of the code: 0xE9 becomes C3 A9. Zero and lone
    // surrogates are filtered out by Unicode before they get here.
    static void PutUtf8(std::string* out, uint32_t code)
    {
        if (code < 0x80) {
            out->push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out->push_back(static_cast<char>(0xC0 | (code >> 6)));
            out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out->push_back(static_cast<char>(0xE0 | (code >> 12)));
            out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out->push_back(static_cast<char>(0xF0 | (code >> 18)));
            out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }

    // "\u" with its digits at p_ - 1 (the backslash was read).
    void Unicode(std::string* out)
    {
        const int32_t code = Escape4(p_ + 1);
        if (code < 0) {
            // Not an escape of four digits: the u stands for itself.
            out->push_back('u');
            ++p_;
            return;
        }
        // Skips the u and its four digits.
        p_ += 5;
        // Zero and a low surrogate without a high one before it add nothing to the string.
        if (code == 0 || (code >= 0xDC00 && code <= 0xDFFF)) return;
        if (code >= 0xD800 && code <= 0xDBFF) {
            const int32_t low = end_ - p_ >= 2 && p_[0] == '\\' && p_[1] == 'u' ? Escape4(p_ + 2) : -1;
            // A high surrogate without its partner is dropped. The cursor stays after the first
            // escape, so what follows is read as usual.
            if (low < 0xDC00 || low > 0xDFFF) return;
            p_ += 6;
            // Each half supplies ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
            PutUtf8(out, 0x10000 + ((static_cast<uint32_t>(code) & 0x3FF) << 10) + (static_cast<uint32_t>(low) & 0x3FF));
            return;
        }
        PutUtf8(out, static_cast<uint32_t>(code));
    }

    bool String(JsonNode* node)
    {
        std::string out;
        ++p_;
        while (p_ < end_ && *p_ != '"') {
            if (*p_ != '\\') {
                out.push_back(*p_++);
                continue;
            }
            // A backslash at the very end of the text is dropped.
            if (++p_ >= end_) break;
            switch (*p_) {
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            // Unicode has already moved the cursor, so the increment below the switch must be
            // skipped.
            case 'u': Unicode(&out); continue;
            // Covers the escaped quote, backslash and slash; an unknown escape keeps its
            // character, so \q gives q.
            default: out.push_back(*p_); break;
            }
            ++p_;
        }
        // A string without its closing quote ends with the text.
        if (p_ < end_) ++p_;
        node->type = JSON_STRING;
        node->stringValue = std::move(out);
        node->hasString = true;
        return true;
    }

    bool Array(JsonNode* node, int32_t depth)
    {
        // The outermost value has depth 0, so 256 levels can be open at once and the next one
        // fails. This bounds the recursion on the stack.
        if (depth >= JSON_MAX_DEPTH) return false;
        node->type = JSON_ARRAY;
        ++p_;
        SkipSpace();
        // Emptiness is tested apart because the loop demands a value on each pass, which also
        // makes "[1,]" fail.
        if (p_ < end_ && *p_ == ']') {
            ++p_;
            return true;
        }
        for (;;) {
            // The item is added before it is parsed. The pointer to it stays valid because the
            // recursion grows the item's own children, not this vector.
            node->children.emplace_back();
            SkipSpace();
            if (!Value(&node->children.back(), depth + 1)) return false;
            SkipSpace();
            if (p_ < end_ && *p_ == ',') {
                ++p_;
                continue;
            }
            if (p_ < end_ && *p_ == ']') {
                ++p_;
                return true;
            }
            return false;
        }
    }

    bool Object(JsonNode* node, int32_t depth)
    {
        if (depth >= JSON_MAX_DEPTH) return false;
        node->type = JSON_OBJECT;
        ++p_;
        SkipSpace();
        if (p_ < end_ && *p_ == '}') {
            ++p_;
            return true;
        }
        for (;;) {
            node->children.emplace_back();
            JsonNode* member = &node->children.back();
            SkipSpace();
            // The name is read into a separate node, so that String does not mark the member
            // itself as a string.
            JsonNode name;
            if (p_ >= end_ || *p_ != '"' || !String(&name)) return false;
            member->name = std::move(name.stringValue);
            SkipSpace();
            if (p_ >= end_ || *p_ != ':') return false;
            ++p_;
            SkipSpace();
            // Duplicate names are all kept; Json_GetItem finds the first.
            if (!Value(member, depth + 1)) return false;
            SkipSpace();
            if (p_ < end_ && *p_ == ',') {
                ++p_;
                continue;
            }
            if (p_ < end_ && *p_ == '}') {
                ++p_;
                return true;
            }
            return false;
        }
    }

    const char* p_;
    const char* begin_;
    const char* end_;
};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    // Both must end together, or "bone" would match "bones".
    return i == a.size() && !b[i];
}

} // namespace

// errorOffset is written on failure without a null test, so it must point to a variable. A partly
// built tree is freed with root.
std::unique_ptr<JsonNode> Json_Create(const char* text, size_t length, size_t* errorOffset)
{
    auto root = std::make_unique<JsonNode>();
    Parser parser(text, length);
    parser.SkipSpace();
    if (!parser.Value(root.get(), 0)) {
        *errorOffset = parser.Offset();
        return nullptr;
    }
    return root;
}

const JsonNode* Json_GetItem(const JsonNode* object, const char* name)
{
    // Accepting null lets lookups be nested without a test at each level; a missing outer object
    // simply gives null again.
    if (!object) return nullptr;
    for (const JsonNode& child : object->children)
        if (SameIgnoringCase(child.name, name)) return &child;
    return nullptr;
}

// Three outcomes: the default itself when the member is absent, null when it is present but not a
// string, otherwise a pointer owned by the tree.
const std::string* Json_GetString(const JsonNode* object, const char* name, const std::string* defaultValue)
{
    const JsonNode* item = Json_GetItem(object, name);
    if (!item) return defaultValue;
    return item->hasString ? &item->stringValue : nullptr;
}

float Json_GetFloat(const JsonNode* object, const char* name, float defaultValue)
{
    const JsonNode* item = Json_GetItem(object, name);
    // The default covers absence only: a member holding the string "1.5" gives 0, the field's
    // initial value.
    return item ? item->floatValue : defaultValue;
}

int32_t Json_GetInt(const JsonNode* object, const char* name, int32_t defaultValue)
{
    const JsonNode* item = Json_GetItem(object, name);
    return item ? item->intValue : defaultValue;
}
