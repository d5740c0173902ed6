/*
 * Defines the shared Dropbox limits, each starting at its constexpr default, and the two functions
 * that read Qt's redirect cap and restore every limit to its default.
 */
#include "dropboxlimits.h"

#include <QNetworkRequest>

// These are plain statics shared by every request in the program, so a test that changes one
// affects all later requests until reset() runs.
qint64 DropboxLimits::apiReplyBytes = DropboxLimits::defaultApiReplyBytes;
int DropboxLimits::apiReplyWaitMs = DropboxLimits::defaultApiReplyWaitMs;
qint64 DropboxLimits::listingBytes = DropboxLimits::defaultListingBytes;
int DropboxLimits::listingWaitMs = DropboxLimits::defaultListingWaitMs;
int DropboxLimits::listingPages = DropboxLimits::defaultListingPages;
qint64 DropboxLimits::writeReplyBytes = DropboxLimits::defaultWriteReplyBytes;
int DropboxLimits::writeReplyWaitMs = DropboxLimits::defaultWriteReplyWaitMs;
qint64 DropboxLimits::downloadBytes = DropboxLimits::defaultDownloadBytes;
int DropboxLimits::downloadStallMs = DropboxLimits::defaultDownloadStallMs;
int DropboxLimits::downloadWaitMs = DropboxLimits::defaultDownloadWaitMs;

int DropboxLimits::maxRedirects()
{
    // A default-constructed request reports Qt's own redirect cap, so this limit follows whatever
    // Qt follows.
    return QNetworkRequest().maximumRedirectsAllowed();
}

void DropboxLimits::reset()
{
    // Each variable is paired with its default here; a new limit needs its own line, or it keeps a
    // changed value across a reset.
    apiReplyBytes = defaultApiReplyBytes;
    apiReplyWaitMs = defaultApiReplyWaitMs;
    listingBytes = defaultListingBytes;
    listingWaitMs = defaultListingWaitMs;
    listingPages = defaultListingPages;
    writeReplyBytes = defaultWriteReplyBytes;
    writeReplyWaitMs = defaultWriteReplyWaitMs;
    downloadBytes = defaultDownloadBytes;
    downloadStallMs = defaultDownloadStallMs;
    downloadWaitMs = defaultDownloadWaitMs;
}
