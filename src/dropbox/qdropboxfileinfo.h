#pragma once

#include "qdropboxjson.h"

#include <QDateTime>
#include <QList>

// The metadata of one Dropbox file or folder, or the listing of a folder
// (the elements of "entries"), read from a reply. The sizes are 64-bit.
class QDropboxFileInfo : public QDropboxJson
{
    Q_OBJECT

public:
    explicit QDropboxFileInfo(QObject *parent = nullptr);
    explicit QDropboxFileInfo(const QString &json, QObject *parent = nullptr);
    // A copy is rebuilt from the other's document (not from its fields) and
    // takes the other's parent.
    QDropboxFileInfo(const QDropboxFileInfo &other);
    ~QDropboxFileInfo() override;

    // The record of a document, as if built from its strContent.
    static QDropboxFileInfo fromDocument(const QDropboxJson &document, QObject *parent = nullptr);

    void copyFrom(const QDropboxFileInfo &other);
    QDropboxFileInfo &operator=(const QDropboxFileInfo &other);

    // Fills the fields from the document; nothing for an invalid one.
    void dataFromJson();

    quint64 getSize() const { return m_size; }
    void setSize(const quint64 &size) { m_size = size; }
    QString getRevision() const { return m_revision; }
    void setRevision(const QString &revision) { m_revision = revision; }
    QString getName() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    quint64 getBytes() const { return m_bytes; }
    void setBytes(const quint64 &bytes) { m_bytes = bytes; }
    QDateTime getServerModified() const { return m_serverModified; }
    void setServerModified(const QDateTime &time) { m_serverModified = time; }
    QDateTime getClientModified() const { return m_clientModified; }
    void setClientModified(const QDateTime &time) { m_clientModified = time; }
    QString getPathLower() const { return m_pathLower; }
    void setPathLower(const QString &path) { m_pathLower = path; }
    QString getPathDisplay() const { return m_pathDisplay; }
    void setPathDisplay(const QString &path) { m_pathDisplay = path; }
    QString getId() const { return m_id; }
    void setId(const QString &id) { m_id = id; }
    QString getTag() const { return m_tag; }
    void setTag(const QString &tag) { m_tag = tag; }
    QString getContentHash() const { return m_contentHash; }
    void setContentHash(const QString &hash) { m_contentHash = hash; }

    quint64 size() const { return m_size; }
    quint64 bytes() const { return m_bytes; }
    QString revision() const { return m_revision; }

    // True when the record holds a listing with at least one element.
    bool isDir() const;
    // A copy of the listing; empty when there is none.
    QList<QDropboxFileInfo> contents() const;

private:
    void setDefaults();
    void readEntries(const QJsonArray &entries);
    void setValidObject(const QJsonObject &object);

    quint64 m_size = 0;
    QString m_revision;
    QString m_name;
    quint64 m_bytes = 0;
    QDateTime m_serverModified;
    QDateTime m_clientModified;
    QString m_pathLower;
    QString m_pathDisplay;
    QString m_id;
    QString m_tag;
    QString m_contentHash;
    QList<QDropboxFileInfo> *m_listing = nullptr;
};
