#pragma once

// The main window the user gets: built and shown as the program does, with
// everything the shell installs into it (ShellInstall, as main() calls it;
// a statistics panel factory the test set stays), and a small collection of the item fixture opened
// through the open command, as a file handed over at start-up is.

#include "../editing/itemfixture.h"
#include "cappsettings.h"
#include "cdatafile.h"
#include "cdatagrid.h"
#include "citempreview.h"
#include "celistwidget.h"
#include "clistwidget.h"
#include "copenfiledlg.h"
#include "copenfiledlgwin.h"
#include "cvirerezuz.h"
#include "dbfolderpaths.h"
#include "kn.h"
#include "shellinstall.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QMap>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <memory>

// Makes the test's home folder, with settings that say the program has run
// before, and sets the English locale whose texts the tests compare. False
// when the settings could not be saved.
inline bool makeShellHome(std::unique_ptr<TestSupport::KnHome> *home)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    *home = std::make_unique<TestSupport::KnHome>();
    CAppSettings settings;
    settings.firstRun = false;
    return settings.saveSettings();
}

// Opens the first collection of the database page as a user does (a click
// and a double click on it), once the page shows its list: choose polls for
// it from when it is started.
inline void chooseFirstOnDatabasePage(QTimer *choose, QWidget *window)
{
    QObject::connect(choose, &QTimer::timeout, [choose, window] {
        auto *win = window->findChild<COpenFileDlgWin *>();
        if (!win || !win->isVisible() || win->page()->isLoading())
            return;
        auto *list = win->page()->listWidget();
        if (list->count() < 1)
            return;
        choose->stop();
        const QPoint at = list->visualItemRect(list->item(0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    });
    choose->start(20);
}

struct ShellWorkspace
{
    std::unique_ptr<KN> window;
    CVirerezuz *ws = nullptr;
    CDataFile *db = nullptr;
    CItemPreview *preview = nullptr;

    // The fixture's collection of items in a file at path, with these
    // entries in its property map; empty when it could not be written.
    static QString writeCollection(const QString &path, int items,
                                   const QMap<QString, QString> &props = {})
    {
        CDataFile source(nullptr, nullptr, false);
        source.doc.cfuid = QFileInfo(path).baseName();
        source.doc.docName = QFileInfo(path).baseName();
        source.doc.titleField = ItemFixture::Title;
        source.doc.icon = QImage(16, 16, QImage::Format_RGB32);
        source.doc.icon.fill(Qt::darkCyan);
        ItemFixture::fill(source, items);
        source.OnChectDBToUStaticID();
        for (auto it = props.cbegin(); it != props.cend(); ++it)
            source.doc.props.insert(it.key(), it.value());
        QDir().mkpath(QFileInfo(path).absolutePath());
        return source.saveToFile(path, false, true) ? path : QString();
    }

    // Preview layout styles beside the ones the program copied: files named
    // in the local preview-layout folder.
    static bool addLayoutStyles(CVirerezuz *workspace, const QStringList &names)
    {
        const QString folder
            = DbFolderPaths::previewLayoutFolder(workspace->settings()->getLocalDataPath());
        if (!QDir().mkpath(folder))
            return false;
        for (const QString &name : names) {
            QFile file(folder + name);
            if (!file.open(QIODevice::WriteOnly))
                return false;
            file.write("<html><body><div>%%REGION_1%%</div></body></html>");
        }
        return true;
    }

    bool build()
    {
        window = std::make_unique<KN>();
        window->resize(1280, 820);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return false;
        ShellInstall::install(window.get());
        ws = window->workspace();
        db = ws->dataFile();
        preview = qobject_cast<CItemPreview *>(ws->itemPreview());
        return preview != nullptr;
    }

    bool open(const QString &path)
    {
        if (path.isEmpty())
            return false;
        ws->listenUPDParam(QUrl::fromLocalFile(path).toString());
        ws->OnOpenDoc(true);
        return db->cFileName == QFileInfo(path).fileName() && !db->doc.lines.isEmpty();
    }

    CDataGrid *grid() const { return ws->listWidget()->grid; }
};
