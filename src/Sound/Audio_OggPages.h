#pragma once
// The page layout an Ogg Vorbis image must have before the decoder sees it.
// The decoder's seeking trusts the layout: a page it has to skip while
// bisecting (another stream's page, an audio page without a granule
// position) can leave it feeding its packet queue from a page it has read
// over, which corrupts the queue.
#include <tremor/ivorbisfile.h>

// Reads the image through callbacks from its start to its end, taking its
// pages as the decoder's page reader finds them (bytes between pages are
// skipped), and seeks back to the start. Null when every link of the chain
// holds one stream whose pages go up in number and granule position, whose
// audio pages on which a packet ends carry a granule position, and which ends, if at all, at its
// end-of-stream page; else why not, with the decoder's error code for the
// like in code (when given): OV_ENOTVORBIS for data that holds no stream,
// OV_EBADLINK for pages out of their order.
const char* Ogg_CheckPages(void* source, const ov_callbacks& callbacks, int* code = nullptr);
