#pragma once

#include <QString>

#include <functional>

class QThreadPool;

// Helpers shared by the two halves of the thumbnail cache (the files and the
// check against the image folder).
namespace ThumbFiles {

// The hash part of a thumbnail name: MD5 of the cache folder's key and the
// picture's stamp, in lower-case hex.
QString thumbHash(const QString &key, const QString &stamp);
// The 16 bytes that 32 lower-case hex digits spell, and back. fromHex is
// false (digest unchanged) for anything but 32 lower-case hex digits.
void toHex(const unsigned char *digest, char *hex);
bool fromHex(const char *hex, unsigned char *digest);
// The digest of thumbHash.
void thumbDigest(const QString &key, const QString &stamp, unsigned char *digest);
// Gives the calling thread (one of the store's pool) a lower share of the
// processors than the window's own threads, once per thread: on a busy
// machine the thumbnails wait for the window, not the window for them.
void lowerThisThread();
// Runs the work on the pool (the store's own, never Qt's global one).
void startOnPool(QThreadPool *pool, std::function<void()> work, int priority = 0);

} // namespace ThumbFiles
