/*
 * Turns a Dropbox reply document into a file record. dataFromJson either reads the named members
 * into typed fields or, when the document has a non-empty "entries" array, builds a child record
 * for each object element. Every way in (the text constructor, fromDocument, copying and
 * assignment) sets the document first and then calls dataFromJson, so a copy's fields and listing
 * come from the other's content, not from its fields. Listing elements receive their object
 * through setValidObject, which keeps it pending, so reading their fields never builds the member
 * map.
 */
#include "qdropboxfileinfo.h"

#include <QJsonArray>

QDropboxFileInfo::QDropboxFileInfo(QObject *parent)
    : QDropboxJson(parent)
{
    setDefaults();
}

QDropboxFileInfo::QDropboxFileInfo(const QString &json, QObject *parent)
    : QDropboxJson(json, parent)
{
    setDefaults();
    dataFromJson();
}

QDropboxFileInfo::QDropboxFileInfo(const QDropboxFileInfo &other)
    : QDropboxJson(other.parent())
{
    setDefaults();
    copyFrom(other);
}

QDropboxFileInfo::~QDropboxFileInfo()
{
    // The record owns its listing; copies never share it, because each one rebuilds its own from
    // the document.
    delete m_listing;
}

void QDropboxFileInfo::setDefaults()
{
    // Both times start as the current UTC time; a valid document without entries replaces them,
    // with an invalid time when the member is missing or not in the expected form.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    m_size = 0;
    m_revision.clear();
    m_name.clear();
    m_bytes = 0;
    m_serverModified = now;
    m_clientModified = now;
    m_pathLower.clear();
    m_pathDisplay.clear();
    m_id.clear();
    m_tag.clear();
    m_contentHash.clear();
}

QDropboxFileInfo QDropboxFileInfo::fromDocument(const QDropboxJson &document, QObject *parent)
{
    QDropboxFileInfo info(parent);
    info.QDropboxJson::operator=(document);
    info.dataFromJson();
    return info;
}

void QDropboxFileInfo::copyFrom(const QDropboxFileInfo &other)
{
    if (this == &other)
        return;
    QDropboxJson::operator=(other);
    dataFromJson();
    // The parent is set after the content, so the record ends with the other's parent;
    // QDropboxJson's assignment on its own keeps this one's.
    setParent(other.parent());
}

QDropboxFileInfo &QDropboxFileInfo::operator=(const QDropboxFileInfo &other)
{
    copyFrom(other);
    return *this;
}

void QDropboxFileInfo::dataFromJson()
{
    if (!isValid())
        return;
    const QJsonValue entries = valueOf(QStringLiteral("entries"));
    if (!entries.isArray() || entries.toArray().isEmpty()) {
        // The sizes are read whatever their tag: a file of 2 GiB or more is
        // no 32-bit number.
        m_size = getUInt(QStringLiteral("size"), hasKey(QStringLiteral("size")));
        m_revision = getString(QStringLiteral("rev"));
        m_name = getString(QStringLiteral("name"));
        // Same rule as for size: a small count such as 100 is tagged 'N', and getUInt without
        // force would answer it with 0.
        m_bytes = getUInt(QStringLiteral("bytes"), hasKey(QStringLiteral("bytes")));
        m_serverModified = getTimestamp(QStringLiteral("server_modified"));
        m_clientModified = getTimestamp(QStringLiteral("client_modified"));
        m_pathLower = getString(QStringLiteral("path_lower"));
        m_pathDisplay = getString(QStringLiteral("path_display"));
        m_id = getString(QStringLiteral("id"));
        m_tag = getString(QStringLiteral(".tag"));
        m_contentHash = getString(QStringLiteral("content_hash"));
        return;
    }
    readEntries(entries.toArray());
}

void QDropboxFileInfo::readEntries(const QJsonArray &entries)
{
    auto *listing = new QList<QDropboxFileInfo>;
    listing->reserve(entries.size());
    for (const QJsonValue &element : entries) {
        // Only objects make valid elements; anything else is left out.
        if (!element.isObject())
            continue;
        // Each element is appended as an empty record and filled in place, so its fields and any
        // nested listing are built once rather than again by a copy.
        listing->append(QDropboxFileInfo());
        listing->last().setValidObject(element.toObject());
    }
    // A listing read earlier is freed here; when every element was skipped the new listing is
    // empty, and isDir is then false.
    delete m_listing;
    m_listing = listing;
}

void QDropboxFileInfo::setValidObject(const QJsonObject &object)
{
    setObjectContent(object);
    dataFromJson();
}

bool QDropboxFileInfo::isDir() const
{
    return m_listing && !m_listing->isEmpty();
}

QList<QDropboxFileInfo> QDropboxFileInfo::contents() const
{
    return m_listing ? *m_listing : QList<QDropboxFileInfo>();
}
