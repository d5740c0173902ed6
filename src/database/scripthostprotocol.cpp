#include "scripthostprotocol.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include <sys/socket.h>
#include <unistd.h>

namespace ScriptHostProtocol {

void writeValue(QDataStream &out, const Value &value)
{
    out << quint8(value.kind);
    switch (value.kind) {
    case Value::Bool:
    case Value::Number:
    case Value::Date:
        out << value.number;
        break;
    case Value::String:
    case Value::TextOrNumber:
    case Value::Object:
    case Value::Error:
        out << value.text;
        break;
    case Value::Variant:
        out << value.variant;
        break;
    case Value::NumberList:
        out << value.numbers;
        break;
    case Value::TextList:
        out << value.texts;
        break;
    case Value::Undefined:
    case Value::Null:
        break;
    }
}

bool readValue(QDataStream &in, Value *value)
{
    quint8 kind = 0;
    in >> kind;
    if (kind > Value::Error)
        return false;
    value->kind = Value::Kind(kind);
    switch (value->kind) {
    case Value::Bool:
    case Value::Number:
    case Value::Date:
        in >> value->number;
        break;
    case Value::String:
    case Value::TextOrNumber:
    case Value::Object:
    case Value::Error:
        in >> value->text;
        break;
    case Value::Variant:
        in >> value->variant;
        break;
    case Value::NumberList:
        in >> value->numbers;
        break;
    case Value::TextList:
        in >> value->texts;
        break;
    case Value::Undefined:
    case Value::Null:
        break;
    }
    return in.status() == QDataStream::Ok;
}

qint64 monotonicNs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

bool writeFrame(int fd, const QByteArray &payload)
{
    const quint32 size = quint32(payload.size());
    char head[4];
    std::memcpy(head, &size, sizeof size);
    const auto sendAll = [fd](const char *data, size_t left) {
        while (left > 0) {
            const ssize_t sent = ::send(fd, data, left, MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent <= 0)
                return false;
            data += sent;
            left -= size_t(sent);
        }
        return true;
    };
    return sendAll(head, sizeof head) && sendAll(payload.constData(), size_t(payload.size()));
}

bool FrameReader::feed(int fd)
{
    if (m_offset > 0 && m_offset == m_buffer.size()) {
        m_buffer.clear();
        m_offset = 0;
    }
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got > 0) {
            m_buffer.append(chunk, int(got));
            if (got < ssize_t(sizeof chunk))
                return true;
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        return false; // closed or failed
    }
}

bool FrameReader::next(QByteArray *payload)
{
    if (m_broken || m_buffer.size() - m_offset < 4)
        return false;
    quint32 size = 0;
    std::memcpy(&size, m_buffer.constData() + m_offset, sizeof size);
    if (size > maxFrameBytes) {
        m_broken = true;
        return false;
    }
    if (quint32(m_buffer.size() - m_offset - 4) < size)
        return false;
    *payload = m_buffer.mid(m_offset + 4, int(size));
    m_offset += 4 + int(size);
    if (m_offset > (1 << 20) && m_offset * 2 > m_buffer.size()) {
        m_buffer.remove(0, m_offset);
        m_offset = 0;
    }
    return true;
}

} // namespace ScriptHostProtocol
