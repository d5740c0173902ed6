/*
 * Converts values between the script engine and a byte form, and carries those bytes over a socket
 * in frames. Writer and Reader lay out each Value as a kind byte followed by a payload chosen by
 * kind. A text goes as a u32 count of UTF-16 units and then those units. writeResult and
 * readResult carry a ScriptResult in the same form, and send its text only once when it equals the
 * string value. writeFrame puts a 4-byte length before each payload; FrameReader gathers what the
 * socket holds without blocking and cuts whole frames from its buffer.
 */
#include "scripthostprotocol.h"

#include "scriptnumber.h"
#include "scriptwatchdog.h"

#include <QDataStream>
#include <QDateTime>
#include <QJSEngine>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>

#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace ScriptHostProtocol {

QString resultTooLongMessage()
{
    return QStringLiteral("RangeError: the result is longer than %1 characters")
        .arg(maxResultChars);
}

// An Error value throws in the engine and then gives undefined. Object and Undefined also give
// undefined.
QJSValue toScriptValue(const Value &value, QJSEngine *engine)
{
    switch (value.kind) {
    case Value::Null:
        return QJSValue(QJSValue::NullValue);
    case Value::Bool:
        return QJSValue(value.number != 0);
    case Value::Number:
        return QJSValue(value.number);
    case Value::String:
        return engine->toScriptValue(value.text);
    case Value::Date:
        // A NaN time gives an invalid date in the engine.
        if (std::isnan(value.number))
            return engine->toScriptValue(QDateTime());
        return engine->toScriptValue(QDateTime::fromMSecsSinceEpoch(qint64(value.number), Qt::UTC));
    case Value::TextOrNumber:
        return ScriptNumber::textOrNumber(value.text, engine);
    case Value::NumberList: {
        QJSValue list = engine->newArray(uint(value.numbers.size()));
        for (int i = 0; i < value.numbers.size(); ++i)
            list.setProperty(quint32(i), value.numbers.at(i));
        return list;
    }
    case Value::TextList:
        // Made by the engine in one step: a property set per element costs
        // several times more for a column of a whole collection.
        return engine->toScriptValue(value.texts);
    case Value::Variant:
        return engine->toScriptValue(value.variant);
    // The throw is what the script sees; the undefined returned below is not used by it.
    case Value::Error:
        engine->throwError(value.text);
        break;
    case Value::Object:
    case Value::Undefined:
        break;
    }
    return QJSValue();
}

// The checks run in order, so each primitive crosses as itself. With withData, a non-callable
// object crosses in its QVariant form. Anything else crosses as Object with no content.
Value fromScriptValue(const QJSValue &value, bool withData)
{
    Value crossing;
    if (value.isNumber())
        crossing = Value::fromNumber(value.toNumber());
    else if (value.isString())
        crossing = Value::fromText(value.toString());
    else if (value.isBool())
        crossing = Value::fromBool(value.toBool());
    else if (value.isNull())
        crossing.kind = Value::Null;
    else if (value.isUndefined())
        crossing.kind = Value::Undefined;
    else if (withData && !value.isCallable())
        crossing = Value::fromVariant(value.toVariant());
    else
        crossing.kind = Value::Object; // not converted: that would run its code
    return crossing;
}

void Writer::text(const QString &t)
{
    // A null string goes as length 0xffffffff, so the reader gives back a null QString, distinct
    // from an empty one of length 0.
    if (t.isNull()) {
        u32(0xffffffffu);
        return;
    }
    u32(quint32(t.size()));
    raw(t.constData(), t.size() * int(sizeof(QChar)));
}

void Writer::value(const Value &value)
{
    // Bool and Date travel as a double, like Number. Object and Error carry a text.
    u8(quint8(value.kind));
    switch (value.kind) {
    case Value::Bool:
    case Value::Number:
    case Value::Date:
        f64(value.number);
        break;
    case Value::String:
    case Value::TextOrNumber:
    case Value::Object:
    case Value::Error:
        text(value.text);
        break;
    case Value::Variant: {
        // Plain data is rare (host calls' arguments): the stream's own form.
        QByteArray data;
        QDataStream out(&data, QIODevice::WriteOnly);
        out << value.variant;
        u32(quint32(data.size()));
        raw(data.constData(), data.size());
        break;
    }
    case Value::NumberList:
        u32(quint32(value.numbers.size()));
        raw(value.numbers.constData(), value.numbers.size() * int(sizeof(double)));
        break;
    case Value::TextList:
        u32(quint32(value.texts.size()));
        for (const QString &t : value.texts)
            text(t);
        break;
    case Value::Undefined:
    case Value::Null:
        break;
    }
}

QString Reader::text()
{
    const quint32 size = u32();
    if (size == 0xffffffffu || !m_ok)
        return QString();
    // The remaining bytes are checked before allocating, so a bad length fails the reader instead
    // of reading past m_end. For example, a size of 3 needs 6 bytes left.
    if (quint64(m_end - m_at) < quint64(size) * sizeof(QChar)) {
        fail();
        return QString();
    }
    QString t(int(size), Qt::Uninitialized);
    std::memcpy(t.data(), m_at, size * sizeof(QChar));
    m_at += size * sizeof(QChar);
    return t;
}

bool Reader::value(Value *value)
{
    const quint8 kind = u8();
    // Any kind byte above Error is refused, so a corrupt byte never becomes a Kind.
    if (!m_ok || kind > Value::Error) {
        fail();
        return false;
    }
    value->kind = Value::Kind(kind);
    switch (value->kind) {
    case Value::Bool:
    case Value::Number:
    case Value::Date:
        value->number = f64();
        break;
    case Value::String:
    case Value::TextOrNumber:
    case Value::Object:
    case Value::Error:
        value->text = text();
        break;
    case Value::Variant: {
        const quint32 size = u32();
        if (!m_ok || quint64(m_end - m_at) < size) {
            fail();
            return false;
        }
        // The bytes are read in place without a copy. m_at then moves by the whole declared size,
        // whatever the stream used.
        QDataStream in(QByteArray::fromRawData(m_at, int(size)));
        in >> value->variant;
        m_at += size;
        if (in.status() != QDataStream::Ok)
            fail();
        break;
    }
    case Value::NumberList: {
        const quint32 count = u32();
        if (!m_ok || quint64(m_end - m_at) < quint64(count) * sizeof(double)) {
            fail();
            return false;
        }
        value->numbers.resize(int(count));
        std::memcpy(value->numbers.data(), m_at, count * sizeof(double));
        m_at += count * sizeof(double);
        break;
    }
    case Value::TextList: {
        const quint32 count = u32();
        // Each text takes at least its length.
        if (!m_ok || quint64(m_end - m_at) < quint64(count) * 4) {
            fail();
            return false;
        }
        value->texts.clear();
        value->texts.reserve(int(count));
        for (quint32 i = 0; i < count && m_ok; ++i)
            value->texts.append(text());
        break;
    }
    case Value::Undefined:
    case Value::Null:
        break;
    }
    return m_ok;
}

namespace {

// How a result's text is sent after its value.
enum TextForm : quint8 { NullText, ValueText, OwnText };

} // namespace

// The layout is: outcome byte, error byte (0, 1, or 2 for too long), number, value kind with its
// payload, then a TextForm byte with the text if it is OwnText. A run that did not finish always
// sends Undefined as its value.
void writeResult(Writer &out, const ScriptResult &result)
{
    const QJSValue &v = result.value;
    const bool finished = result.outcome == int(ScriptWatchdog::Outcome::Finished);
    const bool isString = finished && v.isString();
    const QString string = isString ? v.toString() : QString();
    // A string value or text over maxResultChars replaces the whole result, keeping only the
    // outcome. It becomes error 2, a NaN number, an Object value and the too-long message as its
    // own text.
    if (string.size() > maxResultChars || result.text.size() > maxResultChars) {
        out.u8(quint8(result.outcome));
        out.u8(2); // an error, for its length
        out.f64(std::nan(""));
        out.u8(Value::Object);
        out.u8(OwnText);
        out.text(resultTooLongMessage());
        return;
    }
    out.u8(quint8(result.outcome));
    out.u8(quint8(result.isError));
    out.f64(result.number);
    if (!finished || v.isUndefined()) {
        out.u8(Value::Undefined);
    } else if (v.isNull()) {
        out.u8(Value::Null);
    } else if (v.isBool()) {
        out.u8(Value::Bool);
        out.f64(v.toBool() ? 1 : 0);
    } else if (v.isNumber()) {
        out.u8(Value::Number);
        out.f64(v.toNumber());
    } else if (isString) {
        out.u8(Value::String);
        out.text(string);
    } else {
        out.u8(Value::Object);
    }
    if (result.text.isNull()) {
        out.u8(NullText);
    } else if (isString && result.text == string) {
        out.u8(ValueText);
    } else {
        out.u8(OwnText);
        out.text(result.text);
    }
}

// Fails on an unknown value kind or text form, on ValueText without a string value, on a reader
// error, or on an outcome above TooMuchMemory. Object comes back as undefined, because writeResult
// sends no payload for it.
bool readResult(Reader &in, ScriptResult *result)
{
    result->outcome = in.u8();
    const quint8 error = in.u8();
    result->isError = error != 0;
    result->tooLong = error == 2;
    result->number = in.f64();
    QString string;
    switch (in.u8()) {
    case Value::Undefined:
    case Value::Object:
        result->value = QJSValue();
        break;
    case Value::Null:
        result->value = QJSValue(QJSValue::NullValue);
        break;
    case Value::Bool:
        result->value = QJSValue(in.f64() != 0);
        break;
    case Value::Number:
        result->value = QJSValue(in.f64());
        break;
    case Value::String:
        string = in.text();
        result->value = QJSValue(string);
        break;
    default:
        return false;
    }
    switch (in.u8()) {
    case NullText:
        result->text = QString();
        break;
    case ValueText:
        // ValueText reuses the string just read into the value.
        if (!result->value.isString())
            return false;
        result->text = string;
        break;
    case OwnText:
        result->text = in.text();
        break;
    default:
        return false;
    }
    return in.ok() && result->outcome <= int(ScriptWatchdog::Outcome::TooMuchMemory);
}

qint64 monotonicNs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

qint64 threadCpuNs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The length goes in native byte order. MSG_NOSIGNAL makes a closed peer give false instead of
// raising SIGPIPE.
bool writeFrame(int fd, const QByteArray &payload)
{
    quint32 size = quint32(payload.size());
    // The length and the payload in one call when the socket takes them.
    iovec parts[2] = { { &size, sizeof size },
                       { const_cast<char *>(payload.constData()), size_t(payload.size()) } };
    int first = 0;
    while (first < 2) {
        msghdr message {};
        message.msg_iov = parts + first;
        message.msg_iovlen = size_t(2 - first);
        const ssize_t sent = ::sendmsg(fd, &message, MSG_NOSIGNAL);
        // A send interrupted by a signal is retried. Zero or an error ends the frame as failed.
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        // This skips the parts sent whole and trims the first part sent in part. For example, 6
        // bytes sent of a 4-byte length and a 10-byte payload skips the length and leaves the
        // payload at offset 2 with 8 bytes to go.
        size_t left = size_t(sent);
        while (first < 2 && left >= parts[first].iov_len) {
            left -= parts[first].iov_len;
            ++first;
        }
        if (first < 2) {
            parts[first].iov_base = static_cast<char *>(parts[first].iov_base) + left;
            parts[first].iov_len -= left;
        }
    }
    return true;
}

bool FrameReader::feed(int fd)
{
    // Once every buffered frame has been taken, the buffer starts over empty.
    if (m_offset > 0 && m_offset == m_buffer.size()) {
        m_buffer.clear();
        m_offset = 0;
    }
    char chunk[65536];
    for (;;) {
        // A chunk shorter than 64 KiB means the socket had nothing more, so feed() returns. A full
        // chunk reads again.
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
        // Data appended before the close stays in the buffer, where next() can still take it.
        return false; // closed or failed
    }
}

bool FrameReader::next(QByteArray *payload)
{
    // False also means a frame is not yet complete. The caller feeds more and tries again.
    if (m_broken || m_buffer.size() - m_offset < 4)
        return false;
    quint32 size = 0;
    std::memcpy(&size, m_buffer.constData() + m_offset, sizeof size);
    // A length over m_maxFrameBytes breaks the reader for good: every later call gives false.
    if (size > m_maxFrameBytes) {
        m_broken = true;
        return false;
    }
    if (quint32(m_buffer.size() - m_offset - 4) < size)
        return false;
    *payload = m_buffer.mid(m_offset + 4, int(size));
    m_offset += 4 + int(size);
    // Consumed bytes are dropped only past 1 MiB and more than half the buffer, so small frames do
    // not each move the rest.
    if (m_offset > (1 << 20) && m_offset * 2 > m_buffer.size()) {
        m_buffer.remove(0, m_offset);
        m_offset = 0;
    }
    return true;
}

} // namespace ScriptHostProtocol
