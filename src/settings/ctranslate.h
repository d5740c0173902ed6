#pragma once

#include <QHash>
#include <QString>

// A translation table: English source texts to the texts of one language,
// loaded from a UTF-16 language file of "source##translation" lines.
// When a source (or a translation) occurs more than once, the first line wins.
class CTranslate
{
public:
    // The translation of the source text, or the text itself when there is none.
    QString t(const QString &source) const;

    // The source text of a displayed (translated) text, or the text itself.
    QString tb(const QString &translated) const;

    // Replaces the table with the pairs of the language file at path. A file
    // that cannot be read, or holds no pair, leaves the table empty (English)
    // and logs one warning line. Lines longer than 4096 characters are read
    // as several lines; lines that are not exactly "source##translation" with
    // both sides non-empty are skipped.
    void setLang(const QString &path);

private:
    QHash<QString, QString> m_forward;
    QHash<QString, QString> m_backward;
};
