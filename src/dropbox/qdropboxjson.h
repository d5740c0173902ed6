#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

class QDropboxJson;

// One member of a document: its type tag and its value. The text of the
// value (compact JSON) is made when first asked for; a nested object gets
// its document when first asked for (getJson). The document owns both.
struct qdropboxjson_entry
{
    char type = '?';
    QJsonValue value;
    mutable QString text;
    mutable bool hasText = false;
    mutable QDropboxJson *json = nullptr;
};

// The text model of a Dropbox reply: a JSON object (or a top-level array,
// kept under "_anonArray") as a map from member names to typed members.
// Replies are read with the program's JSON reader; the type tags are the
// classification of each member's value written as compact JSON:
//   'S' a string, 'N' a 32-bit integer, 'U' a 32-bit unsigned integer,
//   'B' true or false, 'A' an array, 'F' any other number, 'J' an object,
//   '?' anything else (null).
class QDropboxJson : public QObject
{
    Q_OBJECT

public:
    enum ValueKind {
        KindNumber = 0,
        KindString = 1,
        KindDocument = 2,
        KindArray = 3,
        KindFloat = 4,
        KindBool = 5,
        KindUnsigned = 6,
        KindUnclassified = 7
    };

    explicit QDropboxJson(QObject *parent = nullptr);
    explicit QDropboxJson(const QString &text, QObject *parent = nullptr);
    // A copy takes the other's parent and its content as its strContent
    // reads back.
    QDropboxJson(const QDropboxJson &other);
    ~QDropboxJson() override;
    // Takes the other's content; the parent stays.
    QDropboxJson &operator=(const QDropboxJson &other);

    // Replaces the content by the parsed text. A text that does not start
    // with "{" or "[", or is no well-formed JSON, leaves the document invalid.
    void parseString(const QString &text);
    // The content as JSON text; an empty document gives "".
    QString strContent() const;
    // Frees all members; the flags stay.
    void clear();

    bool isValid() const;
    bool isAnonymousArray() const;
    bool hasKey(const QString &key) const;
    // A ValueKind code; KindUnclassified for a missing key.
    int type(const QString &key) const;

    // Typed reads: the default unless the member has the read's tag, or
    // force is set (then the member's text is converted whatever its tag).
    qint64 getInt(const QString &key, bool force = false) const;
    quint64 getUInt(const QString &key, bool force = false) const;
    double getDouble(const QString &key, bool force = false) const;
    bool getBool(const QString &key, bool force = false) const;
    // A string member's text, unescaped.
    QString getString(const QString &key, bool force = false) const;
    // A string member in the form "yyyy-MM-ddThh:mm:ssZ", read as UTC.
    QDateTime getTimestamp(const QString &key, bool force = false) const;
    // The elements of an array member: strings unescaped, objects and arrays
    // as their JSON text, numbers and words as written.
    QStringList getArray(const QString &key, bool force = false) const;
    // The elements of a top-level array; empty for an object.
    QStringList getArray() const;
    // The nested document of an object member, owned by this document; null
    // for any other member.
    QDropboxJson *getJson(const QString &key);

    // Typed writes. A new member gets the write's tag; a present one keeps
    // its tag and takes the new value.
    void setInt(const QString &key, qint64 value);
    void setUInt(const QString &key, quint64 value);
    void setDouble(const QString &key, double value);
    void setBool(const QString &key, bool value);
    void setString(const QString &key, const QString &value);
    void setTimestamp(const QString &key, const QDateTime &value);
    void setJson(const QString &key, const QDropboxJson &value);

    // 0 when both hold the same members with the same tags and texts, else 1.
    int compare(const QDropboxJson &other) const;

    // "Mon".."Sun" for 1..7, "Jan".."Dec" for 1..12, else "<unknown>".
    static QString translateDay(int day);
    static QString translateMonth(int month);
    // The locale's short name for an English short name; else "<unknown>".
    static QString translateDay(const QString &day);
    static QString translateMonth(const QString &month);

    // The tag of a value text, by the classification above.
    static char interpretType(const QString &text);

    // Makes the document the valid object given, as if parsed from its text.
    void setObjectContent(const QJsonObject &object);
    // The object the document holds, as JSON values (shared, not copied,
    // while no member was read one by one).
    QJsonObject toObject() const;

protected:
    // The value of a member; undefined when missing.
    QJsonValue valueOf(const QString &key) const;

private:
    void setFromObject(const QJsonObject &object);
    void emptyList();
    void copyContent(const QDropboxJson &other);
    const qdropboxjson_entry *entry(const QString &key) const;
    void ensureMap() const;
    bool peek(const QString &key, char *type, QJsonValue *value,
              const qdropboxjson_entry **found) const;
    QString textOf(const QJsonValue &value, const qdropboxjson_entry *found) const;
    QString entryText(const qdropboxjson_entry &entry) const;
    void setValue(const QString &key, char newType, const QJsonValue &value);

    bool m_valid = false;
    // The members; an object read but not yet asked for member by member
    // waits in m_pendingObject (a listing's elements are mostly read only
    // for their record's fields).
    mutable QMap<QString, qdropboxjson_entry> m_map;
    mutable QJsonObject m_pendingObject;
    mutable bool m_pending = false;
    bool m_anonymousArray = false;
};
