#pragma once

#include <QtGlobal>

class QImage;

// A plain image buffer of 32-bit pixels, four bytes each in the order blue,
// green, red, alpha (the memory layout of a 32-bit ARGB QImage on this
// machine). Rows follow each other without a gap: pixel (x, y) starts at byte
// (y * width + x) * 4.
//
// Byte counts are 64-bit. A buffer that cannot be had (a negative size, more
// than MaxPixels pixels, or memory refused) raises std::bad_alloc out of New,
// CopyFrom and fromQImage and leaves the image as it was; the image
// adjustment dialog catches it.
class CRAWImage
{
public:
    // The largest picture a buffer is made for: the most a picture may claim
    // to be decoded at all, so no picture the program can read is refused.
    static constexpr qint64 MaxPixels = 100LL * 1000 * 1000;

    CRAWImage() = default;
    ~CRAWImage();
    CRAWImage(const CRAWImage &) = delete;
    CRAWImage &operator=(const CRAWImage &) = delete;

    // width x height x 4 in 64 bits; -1 for a negative side or a pixel count
    // past MaxPixels, which no buffer is ever made for.
    static qint64 byteCount(qint64 width, qint64 height);

    // A new buffer of width x height filled with 255 (opaque white). Nothing
    // changes when either side is 0.
    void New(int width, int height);
    // Takes over the source's size and pixels; nothing for an empty source.
    void CopyFrom(const CRAWImage *source);
    // Reads the image's pixels. Pictures in any format other than 32-bit RGB
    // or ARGB are converted to ARGB first. Without keepAlpha every pixel
    // becomes opaque. Nothing for a null or empty image.
    void fromQImage(const QImage *image, bool keepAlpha);
    // A new ARGB image over this buffer itself (no copy); null when empty.
    // The caller deletes it and must not use it once the buffer is replaced
    // or freed.
    QImage *toQImage() const;

    bool isEmpty() const { return !m_data || m_width == 0 || m_height == 0; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    qint64 size() const { return byteCount(m_width, m_height); }
    uchar *data() { return m_data; }
    const uchar *data() const { return m_data; }
    // The pixel at (x, y) as a 32-bit value (0xAARRGGBB); for tests and
    // painting, not for loops.
    quint32 pixel(int x, int y) const;

    // Exchanges buffers and sizes with other.
    void swap(CRAWImage &other);
    // Frees the buffer; the image becomes empty.
    void clear();

    // Gives the image the size width x height with a buffer that is not
    // pre-filled: the old one when it holds as many bytes, else a new one.
    // Raises std::bad_alloc as above and leaves the image as it was.
    void reallocate(int width, int height);

private:
    uchar *m_data = nullptr;
    int m_width = 0;
    int m_height = 0;
};
