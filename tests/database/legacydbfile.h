/*
 * Writes database files of a chosen format version with a QDataStream fixed at version 12. Record
 * holds one record's value bytes, and File puts the header, fields, forms, counts, raw record
 * bytes and trailing blocks around them. Each part is written only when File::version is at or
 * above the version that introduced it. bytes() can also report named end offsets, so tests can
 * cut or patch a file at a known part. Record bytes are copied raw, so a Record must be built with
 * the same version as the File that holds it.
 */
#pragma once

// Builds database files of any format version (511 to 535) byte by byte with
// QDataStream, following the file's version table, so that the tests read
// files of old versions without shipping opaque fixtures. It shares no code
// with the program's own writer.

#include <QByteArray>
#include <QDataStream>
#include <QDateTime>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace Legacy {

// One record's bytes in the encoding of a version.
class Record
{
public:
    // m_out writes into m_bytes, so bytes() returns everything written so far.
    explicit Record(int version)
        : m_version(version)
        , m_out(&m_bytes, QIODevice::WriteOnly)
    {
        // This is the same stream version File::bytes uses, so strings, dates and images in a
        // record are encoded the way the rest of the file is.
        m_out.setVersion(12);
    }
    // Time and uid exist from 531; older versions skip them.
    Record &timeAndUid(const QDateTime &time, qint64 uid)
    {
        // Below 531 nothing is written, so the record begins directly with its first value.
        if (m_version >= 531)
            m_out << time << uid;
        return *this;
    }
    Record &number(double value) { return put(value); }
    Record &integer(qint32 value) { return put(value); }
    Record &text(const QString &value) { return put(value); }
    // Names exist from 534.
    Record &images(const QList<QPair<qint32, QString>> &entries)
    {
        // The count is always the full list size; below 534 each entry is then only its qint32 id.
        m_out << qint32(entries.size());
        for (const auto &entry : entries) {
            m_out << entry.first;
            if (m_version >= 534)
                m_out << entry.second;
        }
        return *this;
    }
    Record &tags(const QList<qint32> &ids)
    {
        m_out << qint32(ids.size());
        for (qint32 id : ids)
            m_out << id;
        return *this;
    }
    Record &authors(const QStringList &names)
    {
        m_out << qint32(names.size());
        for (const QString &name : names)
            m_out << name;
        return *this;
    }
    Record &icon(qint32 imageId, qint64 uid)
    {
        m_out << imageId << uid;
        return *this;
    }
    Record &formula(double number, const QString &text2, const QString &script, qint32 reserved,
                    const QString &reservedText)
    {
        // Five values with no count prefix; the reader has to expect exactly this order.
        m_out << number << text2 << script << reserved << reservedText;
        return *this;
    }
    Record &location(double latitude, double longitude)
    {
        m_out << latitude << longitude;
        return *this;
    }
    Record &raw(const QByteArray &bytes)
    {
        // No length prefix is added, which lets tests insert arbitrary or damaged bytes.
        m_out.writeRawData(bytes.constData(), bytes.size());
        return *this;
    }
    QByteArray bytes() const { return m_bytes; }

private:
    template<typename T> Record &put(const T &value)
    {
        m_out << value;
        return *this;
    }
    int m_version;
    QByteArray m_bytes;
    QDataStream m_out;
};

struct Field
{
    // The default field type code is 3.
    qint32 type = 3;
    QString title;
    QString id;
    QString title2;
    QVector<QString> values;
    qint32 lp = 1;
    qint32 addedFlag = 0;
    qint32 page = 1;
    // Four positions and four sizes are always written, whatever the version.
    qint32 itemPos[4] = { 0x0101, 0x0201, 0, 0 };
    qint32 itemSize[4] = { 0x0110, 0x0120, 0, 0 };
    qint32 colWidth = 80;
    qint32 listed = 1;
    qint32 layoutOrder = 100; // 514
    qint32 layoutRegion = 0; // 514
    qint32 layoutStyle = 0; // 516
    qint32 flags = 0; // 518
    QString text2; // 518
    QMap<QString, QString> props; // 534
    qint8 colAlign = 0; // 535

    Field() = default;
    Field(qint32 t, const QString &fieldId, const QString &fieldTitle = QString())
        : type(t)
        , title(fieldTitle.isEmpty() ? fieldId : fieldTitle)
        , id(fieldId)
    {
    }
};

// One filter condition of the filter block.
struct Condition
{
    qint32 join = 0;
    qint32 op = 1;
    qint32 field = 0;
    qint32 inverted = 0;
    QString value;
    QList<Condition> nested;
    // Written as the nested condition count when set (damaged files).
    int forcedNestedCount = -1;
};

struct Filter
{
    QString name;
    QList<Condition> conditions;
};

// A whole database file. Every member is written only when the version holds
// it; the rest is ignored.
struct File
{
    qint32 version = 535;
    // The literal has 26 characters; a size of 27 also takes its terminating zero byte into the
    // magic.
    QByteArray magic = QByteArray("VarozoKestrovanimbelFile->", 27);
    QString docName = QStringLiteral("Old stamps");
    QString cfuid = QStringLiteral("5eed01");
    qint32 accessMode = 0;
    QString password;
    qint32 docType = 23;
    // Any value of zero or more is written as given, so a header count can disagree with the real
    // number of records.
    qint32 headerRecordCount = -1; // -1: the number of records
    QImage icon;
    QStringList statSettings; // 520
    QStringList cardSettings; // 521
    QList<QByteArray> cards; // 528
    QMap<QString, QString> props; // 529
    QStringList layoutTemplates; // 530
    qint32 curLayout = 0; // 530
    qint8 previewImages = 1; // 531
    QString statVersion; // 533
    QSize maxImageSize = QSize(-1, -1); // 535
    bool maxImageSizeFlag = false; // 535
    QList<Field> fields;
    QList<QPair<QString, QIcon>> forms;
    qint32 valueCount = 0;
    QByteArray templateRecord;
    QList<QByteArray> records;
    QList<Filter> filters; // 512
    qint32 gridRowHeight = 0; // 513
    QString curTempl; // 513
    qint32 numFormat = 0; // 515
    qint32 curPosition = 0; // 515
    QString curSymbol; // 515
    QString dateFormat; // 519
    qint32 gridSort = 0; // 516
    qint32 catGroup = 0; // 516

    // Named offsets where one part of the file ends, in file order.
    using Boundaries = QList<QPair<QString, int>>;

    QByteArray bytes(Boundaries *boundaries = nullptr) const
    {
        QByteArray data;
        QDataStream out(&data, QIODevice::WriteOnly);
        out.setVersion(12);
        // Each mark records data.size() after a part. For example, a 4-byte length plus 27 magic
        // bytes put "magic" at 31, and the qint32 version puts "version" at 35.
        auto mark = [&](const QString &name) {
            if (boundaries)
                boundaries->append(qMakePair(name, data.size()));
        };
        // The magic is a quint32 length followed by raw bytes rather than a QByteArray, although
        // the two encodings happen to match.
        out << quint32(magic.size());
        out.writeRawData(magic.constData(), magic.size());
        mark(QStringLiteral("magic"));
        out << version;
        mark(QStringLiteral("version"));
        // A negative headerRecordCount falls back to records.size(), so by default both record
        // counts agree.
        out << docName << cfuid << accessMode << password << docType
            << (headerRecordCount >= 0 ? headerRecordCount : qint32(records.size())) << icon;
        mark(QStringLiteral("head"));
        out << qint32(fields.size());
        mark(QStringLiteral("field count"));
        // These header blocks all come after the field count but before the field definitions.
        if (version >= 520)
            out << statSettings;
        if (version >= 521)
            out << cardSettings;
        if (version >= 528)
            out << cards;
        if (version >= 529)
            out << props;
        if (version >= 530)
            out << layoutTemplates << curLayout;
        if (version >= 531)
            out << previewImages;
        if (version >= 533)
            out << statVersion;
        if (version >= 535)
            out << maxImageSize << maxImageSizeFlag;
        mark(QStringLiteral("gated header"));
        for (int i = 0; i < fields.size(); ++i) {
            writeField(out, fields.at(i));
            mark(QStringLiteral("field %1").arg(i));
        }
        out << qint32(forms.size());
        for (const auto &form : forms)
            out << form.first << form.second;
        mark(QStringLiteral("forms"));
        // The record count here is always records.size(), independent of headerRecordCount.
        out << qint32(records.size()) << valueCount;
        mark(QStringLiteral("counts"));
        // The template record and each record are copied raw, with nothing between them, so the
        // reader must find each record's end from the field definitions alone.
        out.writeRawData(templateRecord.constData(), templateRecord.size());
        mark(QStringLiteral("template record"));
        for (int i = 0; i < records.size(); ++i) {
            out.writeRawData(records.at(i).constData(), records.at(i).size());
            mark(QStringLiteral("record %1").arg(i));
        }
        // The blocks follow file order, not version order: date format (519) is written before
        // sort (516). A version from 516 to 518 therefore has sort directly after the number
        // format.
        if (version >= 512) {
            writeFilters(out);
            mark(QStringLiteral("filters"));
        }
        if (version >= 513) {
            out << gridRowHeight << curTempl;
            mark(QStringLiteral("grid"));
        }
        if (version >= 515) {
            out << numFormat << curPosition << curSymbol;
            mark(QStringLiteral("number format"));
        }
        if (version >= 519) {
            out << dateFormat;
            mark(QStringLiteral("date format"));
        }
        if (version >= 516) {
            out << gridSort << catGroup;
            mark(QStringLiteral("sort"));
        }
        return data;
    }

private:
    void writeField(QDataStream &out, const Field &f) const
    {
        // This prefix comes before every version gate, so it is present in every version.
        out << f.type << f.title << f.id << f.title2 << f.values << f.lp << f.addedFlag << f.page;
        for (qint32 v : f.itemPos)
            out << v;
        for (qint32 v : f.itemSize)
            out << v;
        out << f.colWidth << f.listed;
        if (version >= 514)
            out << f.layoutOrder << f.layoutRegion;
        if (version >= 516)
            out << f.layoutStyle;
        if (version >= 518)
            out << f.flags << f.text2;
        if (version >= 534)
            out << f.props;
        if (version >= 535)
            out << f.colAlign;
    }
    static void writeCondition(QDataStream &out, const Condition &c)
    {
        // forcedNestedCount overrides only the written count; the nested list is still written in
        // full, so a damaged count can disagree with what follows.
        out << c.join << c.op << c.field << c.inverted << c.value
            << qint32(c.forcedNestedCount >= 0 ? c.forcedNestedCount : c.nested.size());
        for (const Condition &sub : c.nested)
            writeCondition(out, sub);
    }
    void writeFilters(QDataStream &out) const
    {
        // Each filter is its name, its condition count and then its conditions, each written
        // recursively with its nested ones.
        out << qint32(filters.size());
        for (const Filter &filter : filters) {
            out << filter.name << qint32(filter.conditions.size());
            for (const Condition &c : filter.conditions)
                writeCondition(out, c);
        }
    }
};

} // namespace Legacy
