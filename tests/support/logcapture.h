#pragma once

#include <QLoggingCategory>
#include <QStringList>

// Collects the debug lines of one logging category while it lives. Messages
// of other categories go on to the handler installed before it, so that a
// handler that fails a case on a warning still sees them.
class LogCapture
{
public:
    explicit LogCapture(const char *category)
        : m_category(category)
        , m_outer(s_current)
    {
        s_current = this;
        QLoggingCategory::setFilterRules(rules());
        m_previous = qInstallMessageHandler(handler);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(
            m_outer ? m_outer->rules()
                    : QString(QLatin1String(m_category) + QLatin1String(".debug=false")));
        s_current = m_outer;
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    int count(const QString &text) const
    {
        int n = 0;
        for (const QString &line : lines)
            n += line.contains(text) ? 1 : 0;
        return n;
    }
    QStringList lines;

private:
    // The debug lines of this capture's category on, and those of the
    // captures it is nested in.
    QString rules() const
    {
        QString text;
        for (const LogCapture *capture = this; capture; capture = capture->m_outer)
            text += QLatin1String(capture->m_category) + QLatin1String(".debug=true\n");
        return text;
    }
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (s_current)
            s_current->take(type, context, message);
    }
    void take(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (context.category && qstrcmp(context.category, m_category) == 0)
            lines.append(message);
        else if (m_outer)
            m_outer->take(type, context, message);
        else if (m_previous)
            m_previous(type, context, message);
    }

    const char *m_category;
    LogCapture *m_outer;
    QtMessageHandler m_previous = nullptr;
    static inline LogCapture *s_current = nullptr;
};
