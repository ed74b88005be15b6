#include "Sound/Audio_OggPages.h"

#include <ogg/ogg.h>

#include <cstdio>

namespace {
constexpr long kReadBytes = 65536;
// Identification, comment and setup: the packets before the audio.
constexpr int kHeaderPackets = 3;

// The link being read: the stream its first page began.
struct Link {
    bool begun = false;
    bool pastFirstPage = false;
    bool ended = false;
    int serial = 0;
    long pageNumber = 0;
    ogg_int64_t granule = 0;
    int packetsEnded = 0;
};

int PacketsEnding(const ogg_page& page)
{
    const int segments = page.header[26];
    int ended = 0;
    for (int i = 0; i < segments; ++i)
        if (page.header[27 + i] < 255) ++ended;
    return ended;
}

// Why a page cannot be taken, and the decoder's code for the like.
struct Fault {
    const char* reason = nullptr;
    int code = 0;
};

Fault TakePage(Link& link, const ogg_page& page)
{
    const int serial = ogg_page_serialno(&page);
    const ogg_int64_t granule = ogg_page_granulepos(&page);
    if (ogg_page_bos(&page)) {
        // A new link follows a stream that has pages past its first; a
        // second first page right after one is a second stream in the link.
        if (link.begun && !link.pastFirstPage && !link.ended) return {"two streams share a link", OV_EBADLINK};
        link = Link{true, false, false, serial, ogg_page_pageno(&page), granule, PacketsEnding(page)};
        link.ended = ogg_page_eos(&page) != 0;
        return {};
    }
    if (!link.begun) return {"the data does not begin with a stream's first page", OV_ENOTVORBIS};
    if (serial != link.serial) return {"a page of another stream lies within a stream", OV_EBADLINK};
    if (link.ended) return {"a page follows its stream's last page", OV_EBADLINK};
    if (ogg_page_pageno(&page) <= link.pageNumber) return {"page numbers do not go up", OV_EBADLINK};
    // A page on which no packet ends (a packet longer than a page) has none.
    const bool audio = link.packetsEnded >= kHeaderPackets;
    if (granule == -1) {
        if (audio && PacketsEnding(page) > 0) return {"an audio page has no granule position", OV_EBADLINK};
    } else if (granule < link.granule) {
        return {"granule positions go back", OV_EBADLINK};
    } else {
        link.granule = granule;
    }
    link.pastFirstPage = true;
    link.pageNumber = ogg_page_pageno(&page);
    link.packetsEnded += PacketsEnding(page);
    link.ended = ogg_page_eos(&page) != 0;
    return {};
}
}  // namespace

const char* Ogg_CheckPages(void* source, const ov_callbacks& callbacks, int* code)
{
    Fault fault;
    if (!callbacks.read_func || !callbacks.seek_func || callbacks.seek_func(source, 0, SEEK_SET) != 0) {
        fault = {"the data cannot be read from its start", OV_EREAD};
    } else {
        ogg_sync_state sync;
        ogg_sync_init(&sync);
        Link link;
        bool more = true;
        while (!fault.reason) {
            ogg_page page;
            const long taken = ogg_sync_pageseek(&sync, &page);
            if (taken > 0) {
                fault = TakePage(link, page);
                continue;
            }
            if (taken < 0) continue;  // bytes that are no page: the decoder skips them too
            if (!more) break;
            char* buffer = ogg_sync_buffer(&sync, kReadBytes);
            if (!buffer) {
                fault = {"no memory to read the pages", OV_EFAULT};
                break;
            }
            const size_t got = callbacks.read_func(buffer, 1, kReadBytes, source);
            ogg_sync_wrote(&sync, static_cast<long>(got));
            more = got > 0;
        }
        ogg_sync_clear(&sync);
        if (!fault.reason && !link.begun) fault = {"the data holds no Ogg page", OV_ENOTVORBIS};
        if (callbacks.seek_func(source, 0, SEEK_SET) != 0 && !fault.reason)
            fault = {"the data cannot be read again from its start", OV_EREAD};
    }
    if (code) *code = fault.code;
    return fault.reason;
}
