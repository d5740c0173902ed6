#pragma once

#include <QString>

// The program's one translation table. Every user-visible text passes through
// StaticTranslate::t at the point of display. The table starts empty (English)
// and is loaded once at start-up on the GUI thread; afterwards it is only read.
class StaticTranslate
{
public:
    StaticTranslate() = delete;

    // The current language's text for an English source text, or the text itself.
    static QString t(const QString &source);

    // The English source text of a translated text, or the text itself.
    static QString tb(const QString &translated);

    // Replaces the global table with the language file at path (see CTranslate).
    static void setLang(const QString &path);
};

// The current language's text for a text written in the code.
inline QString tr_(const char *text)
{
    return StaticTranslate::t(QString::fromUtf8(text));
}
