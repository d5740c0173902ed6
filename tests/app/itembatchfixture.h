#pragma once

#include "cdatafile.h"
#include "cinfodlg.h"
#include "cinfodlgwin.h"
#include "cprogressdialog.h"
#include "cstorage.h"
#include "cvirerezuz.h"
#include "viewcommands.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QTimer>

#include <functional>

// A database of chosen fields opened in a workspace, and a driver that
// answers the command's message boxes as they come.
namespace ItemBatchFixture {

using DF = CDataFile;

inline DF::sdtype field(int type, const QString &id, const QString &title = QString())
{
    DF::sdtype def;
    def.type = type;
    def.id = id;
    def.title = title.isEmpty() ? id : title;
    def.listed = 1;
    return def;
}

// Gives the workspace's empty database the fields and a file in folder, so
// that its image store has an image folder and a thumbnail cache.
inline bool setUp(CVirerezuz &ws, const QString &folder, const QVector<DF::sdtype> &fields)
{
    DF &db = *ws.dataFile();
    db.doc.docHeader = fields;
    db.doc.titleField = 0;
    db.doc.dateFormat = QStringLiteral("MM/dd/yyyy");
    db.doc.icon = QImage(16, 16, QImage::Format_RGB32);
    db.doc.icon.fill(Qt::darkCyan);
    db.construcDataLine(db.doc.defLine);
    db.setCFilePath(folder);
    db.setCFileName(QStringLiteral("fixture.skn"));
    db.genLocalData();
    QDir().mkpath(folder);
    if (!db.saveToFile(folder + QStringLiteral("/fixture.skn")))
        return false;
    db.modified = false;
    return true;
}

// Appends an item whose String field 0 holds title.
inline DF::slinedata *addItem(CVirerezuz &ws, const QString &title)
{
    DF &db = *ws.dataFile();
    auto *record = new DF::slinedata;
    db.construcDataLine(record);
    const QString id = db.doc.getFieldName(0);
    record->setStringValue(0, title, DF::TypeString, id);
    record->setStringValueNoModified(0, title, DF::TypeString, id);
    if (!db.doc.lines.append(record))
        qFatal("the fixture's item list refused a record");
    return record;
}

// Shows the items in the grid with their static ids, as an open does.
inline void show(CVirerezuz &ws)
{
    ws.dataFile()->OnChectDBToUStaticID();
    ws.viewCommands()->UpdateList(false, false, QString());
    ws.updateControlStatus(false, false);
}

inline QStringList imageFiles(CVirerezuz &ws)
{
    return QDir(ws.storage()->getSettings()->getDocFolder())
        .entryList({ QStringLiteral("img*.jpg") }, QDir::Files);
}

// Answers modal windows while it lives: a window whose title has a handler
// gets it; any other box is recorded as "title: text" and closed, which
// declines a question. Progress boxes are left alone.
class BoxDriver : public QObject
{
public:
    using Handler = std::function<void(CInfoDlgWin *box)>;

    BoxDriver()
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] { step(); });
        m_timer.start();
    }

    void on(const QString &title, Handler handler) { m_handlers.insert(title, handler); }

    // Every window seen, in order, as "title: text".
    QStringList seen;

    static QString text(QWidget *box)
    {
        QStringList texts;
        for (QLabel *label : box->findChildren<QLabel *>())
            texts << label->text();
        return texts.join(QLatin1Char(' '));
    }

private:
    void step()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || qobject_cast<CProgressDialog *>(modal) || modal == m_handling)
            return;
        m_handling = modal;
        seen << modal->windowTitle() + QStringLiteral(": ") + text(modal);
        auto *box = qobject_cast<CInfoDlgWin *>(modal);
        const auto handler = m_handlers.constFind(modal->windowTitle());
        if (box && handler != m_handlers.constEnd())
            (*handler)(box);
        else
            modal->close();
    }

    QTimer m_timer;
    QMap<QString, Handler> m_handlers;
    QPointer<QWidget> m_handling;
};

// Says Yes to a question box.
inline void yes(CInfoDlgWin *box)
{
    box->m_pInfoDlg->OnOk();
}

} // namespace ItemBatchFixture
