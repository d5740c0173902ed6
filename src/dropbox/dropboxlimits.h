#pragma once

#include <QtGlobal>

// The waits and byte limits of the Dropbox requests, by kind. Each starts at
// its default; tests and benchmarks shorten them. Bytes are counted as they
// arrive; a reply past its limit or its wait is ended and its request fails
// with a message that says which.
struct DropboxLimits
{
    // One reply of the API host: a listing page, metadata, the account, the
    // space usage, the token exchange, a shared link, revisions.
    static constexpr qint64 defaultApiReplyBytes = 16 * 1024 * 1024;
    static qint64 apiReplyBytes;
    static constexpr int defaultApiReplyWaitMs = 60000;
    static int apiReplyWaitMs;

    // A whole listing, all its pages together: their bytes, their wait and
    // how many pages are followed. The user waits for the listing: it ends
    // at its wait even when the pages come quickly and without end.
    static constexpr qint64 defaultListingBytes = 64 * 1024 * 1024;
    static qint64 listingBytes;
    static constexpr int defaultListingWaitMs = 60000;
    static int listingWaitMs;
    static constexpr int defaultListingPages = 1000;
    static int listingPages;

    // The reply to an upload (a session's start, append or finish), a
    // deletion or a new folder. Its wait runs from the last byte sent, and
    // while sending it ends an upload that stops moving.
    static constexpr qint64 defaultWriteReplyBytes = 1024 * 1024;
    static qint64 writeReplyBytes;
    static constexpr int defaultWriteReplyWaitMs = 120000;
    static int writeReplyWaitMs;

    // A file download (a packet, read as it arrives and written to disk by
    // the packet reader): the most bytes, the longest time without a byte,
    // and the longest time in all.
    static constexpr qint64 defaultDownloadBytes = 16LL * 1024 * 1024 * 1024;
    static qint64 downloadBytes;
    static constexpr int defaultDownloadStallMs = 120000;
    static int downloadStallMs;
    static constexpr int defaultDownloadWaitMs = 4 * 3600 * 1000;
    static int downloadWaitMs;

    // Redirections followed for one request: no address twice, and no more
    // than Qt follows on its own.
    static int maxRedirects();

    // Back to the defaults.
    static void reset();
};
