// Splitting text into lines: at CR, LF and their pairs, and, with a wrap
// width, at the last space before the width (a word wider than the width is
// cut where it stops fitting).
#include <string>

#include "Base/UTF8.h"
#include "Font/Font_Class.h"
#include "Font/Font_Text.h"
#include "GameData/GameHeader.h"

namespace {

constexpr uint32_t CR = 13, LF = 10, SPACE = 32;
constexpr int kNoWrap = 10000000;

// Code points of the text, after a legacy game's '#' line breaks became CR.
void Decode(const char* text, std::vector<uint32_t>* out)
{
    std::string converted;
    if (!LayerMode) {
        converted = text;
        ConvertLegacyNewlines(converted.data());
        text = converted.c_str();
    }
    for (const char* p = text;;) {
        const uint32_t c = UTF8_DecodeAdvance(&p);
        if (c == 0) break;
        out->push_back(c);
    }
}

void Append(TStringList* out, int start, int end) { out->lines.push_back({start, end - start}); }

void SplitAtBreaks(TStringList* out)
{
    const std::vector<uint32_t>& t = out->text;
    const int n = static_cast<int>(t.size());
    int s = 0;
    while (s < n) {
        int b = s;
        while (b < n && t[b] != CR && t[b] != LF) ++b;
        Append(out, s, b);
        int next = b + 1;
        if (next < n && ((t[b] == CR && t[next] == LF) || (t[b] == LF && t[next] == CR))) ++next;
        s = next;
    }
}

// Each pass appends a line or moves the start on (a cut word is not given a
// space to end at: its rest starts the next line), so the passes are bounded
// by the text's length.
void SplitWrapped(TStringList* out, int width, CFontQS* font)
{
    const std::vector<uint32_t>& t = out->text;
    const int n = static_cast<int>(t.size());
    int s = 0;
    while (s < n) {
        // Spaces at the start are measured past but stay in the line.
        int first = s;
        while (first < n && t[first] == SPACE) ++first;
        int b = first;
        int64_t sum = 0;
        while (sum < width && b < n && t[b] != CR) sum += font->GetCharAdvance(t[b++]);
        // Past the width the last character goes back; exactly the width keeps it.
        if (sum > width) --b;
        if (b < n && t[b] == CR) {
            Append(out, s, b);
            s = b + 1;
            continue;
        }
        // Not one character fits, with spaces before it or without: the rest
        // of the text is dropped.
        if (b == first && b < n) return;
        if (b < n && t[b] != SPACE) {
            int k = b - 1;
            while (k > s && t[k] != SPACE) --k;
            if (k <= s) {
                // A word wider than the width is cut where it stops fitting.
                Append(out, s, b);
                s = b;
                continue;
            }
            b = k;
        }
        while (b > s && t[b - 1] == SPACE) --b;
        if (b != s) Append(out, s, b);
        s = b + 1;
    }
}

}  // namespace

void Text_SplitLines(const char* text, int width, TStringList* out)
{
    if (!text) return;
    out->Clear();
    Decode(text, &out->text);
    if (out->text.empty()) return;
    if (width < 0 || width >= kNoWrap) SplitAtBreaks(out);
    else if (CFontQS* font = Text_CurrentFont()) SplitWrapped(out, width, font);
}
