/*
 * Keeps one heap buffer of width x height 4-byte pixels. Every size goes through byteCount, so a
 * negative side or more than MaxPixels pixels is refused before anything is allocated. reallocate
 * is where each buffer is made: it throws std::bad_alloc for a refused size and keeps or replaces
 * the buffer before the size fields change. New, CopyFrom and fromQImage call it and then fill the
 * bytes, and toQImage lends the buffer to a QImage without copying.
 */
#include "crawimage.h"

#include <QImage>

#include <cstring>
#include <new>
#include <utility>

CRAWImage::~CRAWImage()
{
    delete[] m_data;
}

// 20000 x 10000 is refused, since 10000 exceeds MaxPixels / 20000 = 5000; a zero side gives 0
// bytes.
qint64 CRAWImage::byteCount(qint64 width, qint64 height)
{
    if (width < 0 || height < 0)
        return -1;
    // Checked before multiplying: each side alone may be up to 2^31.
    if (width != 0 && height > MaxPixels / width)
        return -1;
    return width * height * 4;
}

void CRAWImage::reallocate(int width, int height)
{
    const qint64 bytes = byteCount(width, height);
    if (bytes < 0 || size_t(bytes) != quint64(bytes))
        throw std::bad_alloc();
    if (m_data && bytes == size()) {
        // As many bytes (a quarter-turned size): the buffer is kept.
        m_width = width;
        m_height = height;
        return;
    }
    // The new buffer is made before the old one is freed, so a refused allocation leaves the image
    // as it was.
    uchar *fresh = new uchar[size_t(bytes)];
    delete[] m_data;
    m_data = fresh;
    m_width = width;
    m_height = height;
}

void CRAWImage::swap(CRAWImage &other)
{
    std::swap(m_data, other.m_data);
    std::swap(m_width, other.m_width);
    std::swap(m_height, other.m_height);
}

void CRAWImage::clear()
{
    delete[] m_data;
    m_data = nullptr;
    m_width = 0;
    m_height = 0;
}

void CRAWImage::New(int width, int height)
{
    if (width == 0 || height == 0)
        return;
    reallocate(width, height);
    std::memset(m_data, 255, size_t(size()));
}

void CRAWImage::CopyFrom(const CRAWImage *source)
{
    if (!source || source->m_width == 0 || source->m_height == 0 || !source->m_data)
        return;
    if (source == this)
        return;
    reallocate(source->m_width, source->m_height);
    std::memcpy(m_data, source->m_data, size_t(size()));
}

void CRAWImage::fromQImage(const QImage *image, bool keepAlpha)
{
    if (!image || image->isNull() || image->width() == 0 || image->height() == 0)
        return;
    const QImage::Format format = image->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32) {
        const QImage converted = image->convertToFormat(QImage::Format_ARGB32);
        if (converted.isNull())
            throw std::bad_alloc();
        // The ARGB copy passes the format test, so this recurses only once.
        fromQImage(&converted, keepAlpha);
        return;
    }
    const int width = image->width();
    const int height = image->height();
    // A buffer already of this size is reused.
    if (width != m_width || height != m_height || !m_data)
        reallocate(width, height);
    const size_t rowBytes = size_t(width) * 4;
    for (int y = 0; y < height; ++y) {
        uchar *row = m_data + size_t(y) * rowBytes;
        const uchar *line = image->constScanLine(y);
        if (keepAlpha) {
            std::memcpy(row, line, rowBytes);
            continue;
        }
        const auto *in = reinterpret_cast<const quint32 *>(line);
        auto *out = reinterpret_cast<quint32 *>(row);
        // Sets the alpha byte to 255.
        for (int x = 0; x < width; ++x)
            out[x] = in[x] | 0xFF000000u;
    }
}

QImage *CRAWImage::toQImage() const
{
    if (isEmpty())
        return nullptr;
    return new QImage(m_data, m_width, m_height, m_width * 4, QImage::Format_ARGB32);
}

quint32 CRAWImage::pixel(int x, int y) const
{
    if (!m_data || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    quint32 value;
    std::memcpy(&value, m_data + (size_t(y) * size_t(m_width) + size_t(x)) * 4, 4);
    return value;
}
