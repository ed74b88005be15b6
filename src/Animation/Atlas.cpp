/*
 * Parses atlas text into pages and regions and looks regions up by name. Atlas_Create walks the
 * text through one Lines cursor: a blank line ends a page, the next non-blank line names a new
 * one, and later lines name its regions. ReadPage and ReadRegion consume the fields after each
 * name strictly in order, so one missing line fails the whole atlas. Textures go through two
 * process-wide hooks, and a page's create hook runs before its regions are read.
 */
#include "Animation/Atlas.h"

#include <limits>
#include <string_view>

#include "Base/FileRead.h"

namespace {

void NoPageTexture(AtlasPage*, const std::string&) {}
void NoPageDispose(AtlasPage*) {}

// Never null, since the setters replace null with the empty functions; the calls below rely on
// that and do not check.
AtlasPageCreateHook g_pageCreate = NoPageTexture;
AtlasPageDisposeHook g_pageDispose = NoPageDispose;

// Drops control characters as well as spaces, so a carriage return before the newline disappears.
// Without the unsigned cast, bytes above 127 could count as negative and be trimmed from names.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

// Base-10 digits from the start, clamped to the int range.
int32_t ToInt(std::string_view s)
{
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    int64_t value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        value = value * 10 + (s[i] - '0');
        // Capping at one above the maximum on every digit keeps the product within 64 bits however
        // long the number is. The extra one lets -2147483648 come out exactly, while the positive
        // limit is applied after the sign.
        if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max() + int64_t{1};
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

// Whether value, over its own length, matches the start of word.
bool StartOf(std::string_view value, std::string_view word) { return value.size() <= word.size() && word.substr(0, value.size()) == value; }

// The position in the table becomes the enum value, so each table must follow its enum's order:
// "Linear" stands at 2, as ATLAS_LINEAR does. A name not in the table gives 0, the unknown value.
template <typename T, size_t N>
T Code(std::string_view name, const char* const (&names)[N])
{
    for (size_t i = 0; i < N; ++i)
        if (name == names[i]) return static_cast<T>(i);
    return static_cast<T>(0);
}

const char* const kFormats[] = {"", "Alpha", "Intensity", "LuminanceAlpha", "RGB565", "RGBA4444", "RGB888", "RGBA8888"};
const char* const kFilters[] = {"",
                                "Nearest",
                                "Linear",
                                "MipMap",
                                "MipMapNearestNearest",
                                "MipMapLinearNearest",
                                "MipMapNearestLinear",
                                "MipMapLinearLinear"};

// A forward-only cursor whose position is the start of the next unread line. It hands out views
// into the text, so the text must outlive them and anything kept has to be copied.
class Lines {
public:
    Lines(const char* text, size_t length) : text_(text, length) {}

    // The next line, trimmed; false at the end of the text.
    bool Next(std::string_view* line)
    {
        if (pos_ >= text_.size()) return false;
        size_t end = text_.find('\n', pos_);
        if (end == std::string_view::npos) end = text_.size();
        *line = Trim(text_.substr(pos_, end - pos_));
        // After a last line without a newline this lies one past the end, which the check at the
        // top allows for. A final newline yields no extra blank line.
        pos_ = end + 1;
        return true;
    }

    // What stands after the first colon of the next line.
    bool Value(std::string_view* value)
    {
        std::string_view line;
        if (!Next(&line)) return false;
        const size_t colon = line.find(':');
        // The line is used up even when this fails, so a caller cannot try it again as something
        // else.
        if (colon == std::string_view::npos) return false;
        *value = Trim(line.substr(colon + 1));
        return true;
    }

    // Up to four comma-separated values after the first colon; the fourth
    // takes the rest of the line. 0 when the line is missing or has no colon.
    int Tuple(std::string_view tuple[4])
    {
        std::string_view rest;
        if (!Value(&rest)) return 0;
        int count = 0;
        for (; count < 3; ++count) {
            const size_t comma = rest.find(',');
            if (comma == std::string_view::npos) break;
            tuple[count] = Trim(rest.substr(0, comma));
            rest = rest.substr(comma + 1);
        }
        // Runs even when nothing follows the colon, so a line that is present counts at least 1
        // and 0 is left to mean failure. "size: 512, 256" gives 2.
        tuple[count++] = Trim(rest);
        // Callers reuse one array for several lines, so leftovers of an earlier line are cleared.
        for (int i = count; i < 4; ++i) tuple[i] = {};
        return count;
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

bool ReadPage(Lines& lines, AtlasPage* page, const std::string& prefix)
{
    std::string_view tuple[4], value;
    int count = lines.Tuple(tuple);
    if (count == 0) return false;
    // The size line is optional and told apart by its two values; with any other count the line
    // just read is already the format.
    if (count == 2) {
        page->width = ToInt(tuple[0]);
        page->height = ToInt(tuple[1]);
        if (lines.Tuple(tuple) == 0) return false;
    }
    page->format = Code<AtlasFormat>(tuple[0], kFormats);
    if (lines.Tuple(tuple) == 0) return false;
    page->minFilter = Code<AtlasFilter>(tuple[0], kFilters);
    page->magFilter = Code<AtlasFilter>(tuple[1], kFilters);
    if (!lines.Value(&value)) return false;
    if (!StartOf(value, "none")) {
        // "x" repeats across only, "y" down only and "xy" both ways; a direction not named keeps
        // clamping to the edge.
        if (value == "x" || value == "xy") page->uWrap = ATLAS_REPEAT;
        if (value == "y" || value == "xy") page->vWrap = ATLAS_REPEAT;
    }
    // Called after the fields are filled in, so the hook can read the format, filters and wraps,
    // and any size it sets replaces the one from the text.
    g_pageCreate(page, prefix + page->name);
    return true;
}

bool ReadRegion(Lines& lines, AtlasRegion* region, const AtlasPage* page)
{
    std::string_view tuple[4], value;
    if (!lines.Value(&value)) return false;
    region->rotate = StartOf(value, "true");
    if (lines.Tuple(tuple) != 2) return false;
    region->x = ToInt(tuple[0]);
    region->y = ToInt(tuple[1]);
    if (lines.Tuple(tuple) != 2) return false;
    region->width = ToInt(tuple[0]);
    region->height = ToInt(tuple[1]);
    // The size comes from the size line or the create hook; one of them must have set it, as it
    // divides the coordinates below.
    const auto pageWidth = static_cast<float>(page->width), pageHeight = static_cast<float>(page->height);
    const auto x = static_cast<float>(region->x), y = static_cast<float>(region->y);
    const auto w = static_cast<float>(region->width), h = static_cast<float>(region->height);
    region->u = x / pageWidth;
    region->v = y / pageHeight;
    // A turned region takes up its height across the page and its width down it. At x 0, y 0 with
    // width 100 and height 50 on a 200 by 200 page, u2 is 0.25 and v2 is 0.5.
    region->u2 = (x + (region->rotate ? h : w)) / pageWidth;
    region->v2 = (y + (region->rotate ? w : h)) / pageHeight;

    int count = lines.Tuple(tuple);
    if (count == 0) return false;
    // Splits and pads are optional and recognised by having four values, and pads can only follow
    // splits. After this block tuple holds the original size in either case.
    if (count == 4) {
        for (const std::string_view& v : tuple) region->splits.push_back(ToInt(v));
        count = lines.Tuple(tuple);
        if (count == 0) return false;
        if (count == 4) {
            for (const std::string_view& v : tuple) region->pads.push_back(ToInt(v));
            if (lines.Tuple(tuple) == 0) return false;
        }
    }
    region->originalWidth = ToInt(tuple[0]);
    region->originalHeight = ToInt(tuple[1]);
    if (lines.Tuple(tuple) == 0) return false;
    region->offsetX = ToInt(tuple[0]);
    region->offsetY = ToInt(tuple[1]);
    if (!lines.Value(&value)) return false;
    region->index = ToInt(value);
    return true;
}

} // namespace

// Returns the hook that was in place so a caller can put it back; null selects the one that does
// nothing.
AtlasPageCreateHook Atlas_SetPageCreateHook(AtlasPageCreateHook hook)
{
    const AtlasPageCreateHook old = g_pageCreate;
    g_pageCreate = hook ? hook : NoPageTexture;
    return old;
}

AtlasPageDisposeHook Atlas_SetPageDisposeHook(AtlasPageDisposeHook hook)
{
    const AtlasPageDisposeHook old = g_pageDispose;
    g_pageDispose = hook ? hook : NoPageDispose;
    return old;
}

Atlas::~Atlas()
{
    // Uses the hook set now, not the one set when the page was made. It also receives a page whose
    // reading failed before the create hook ran, so it must cope with one that has no texture.
    for (const auto& page : pages) g_pageDispose(page.get());
}

Atlas* Atlas_Create(const char* text, size_t length, const std::string& directory, const void* rendererObject)
{
    auto atlas = std::make_unique<Atlas>();
    atlas->rendererObject = rendererObject;
    std::string prefix = directory;
    // An empty directory stays empty; adding a slash would turn relative page names into paths
    // from the root.
    if (!prefix.empty() && prefix.back() != '/' && prefix.back() != '\\') prefix += '/';
    Lines lines(text, length);
    AtlasPage* page = nullptr;
    std::string_view line;
    while (lines.Next(&line)) {
        if (line.empty()) {
            page = nullptr;
        } else if (!page) {
            atlas->pages.push_back(std::make_unique<AtlasPage>());
            // Pages are held by pointer, so this address and each region's page link stay valid as
            // the list grows.
            page = atlas->pages.back().get();
            page->atlas = atlas.get();
            page->name = line;
            // Returning drops the unique pointer, which destroys the pages and regions read so
            // far.
            if (!ReadPage(lines, page, prefix)) return nullptr;
        } else {
            atlas->regions.push_back(std::make_unique<AtlasRegion>());
            AtlasRegion* region = atlas->regions.back().get();
            region->name = line;
            region->page = page;
            if (!ReadRegion(lines, region, page)) return nullptr;
        }
    }
    return atlas.release();
}

Atlas* Atlas_CreateFromFile(const std::string& path, const void* rendererObject)
{
    const size_t separator = path.find_last_of("/\\");
    std::string directory;
    // "data/hero.atlas" gives "data"; a file directly under the root keeps its single slash.
    if (separator != std::string::npos) directory = path.substr(0, separator == 0 ? 1 : separator);
    std::string text;
    if (!Skeleton_ReadFile(path, &text)) return nullptr;
    // The names are copied into strings, so the atlas does not need this buffer after the call.
    return Atlas_Create(text.data(), text.size(), directory, rendererObject);
}

void Atlas_Destroy(Atlas* atlas) { delete atlas; }

AtlasRegion* Atlas_FindRegion(const Atlas* atlas, const std::string& name)
{
    if (!atlas) return nullptr;
    const size_t slash = name.rfind('/');
    const std::string last = slash == std::string::npos ? std::string() : name.substr(slash + 1);
    // Both names are tried on each region in text order, so for "ui/button" an earlier "button"
    // wins over a later "ui/button". A name ending in a slash has no last part and matches only in
    // full.
    for (const auto& region : atlas->regions)
        if (region->name == name || (!last.empty() && region->name == last)) return region.get();
    return nullptr;
}

bool Skeleton_ReadFile(const std::string& path, std::string* out)
{
    return File_ReadWhole(path, out);
}
