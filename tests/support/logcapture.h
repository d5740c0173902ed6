#pragma once

#include <QLoggingCategory>
#include <QStringList>

// Collects the debug lines of one logging category while it lives.
class LogCapture
{
public:
    explicit LogCapture(const char *category)
    {
        s_lines = &lines;
        s_category = category;
        QLoggingCategory::setFilterRules(QLatin1String(category) + QLatin1String(".debug=true"));
        m_previous = qInstallMessageHandler(handler);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QLatin1String(s_category) + QLatin1String(".debug=false"));
        s_lines = nullptr;
    }
    int count(const QString &text) const
    {
        int n = 0;
        for (const QString &line : lines)
            n += line.contains(text) ? 1 : 0;
        return n;
    }
    QStringList lines;

private:
    static void handler(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        if (s_lines && context.category && qstrcmp(context.category, s_category) == 0)
            s_lines->append(message);
    }
    static inline QStringList *s_lines = nullptr;
    static inline const char *s_category = "";
    QtMessageHandler m_previous = nullptr;
};
