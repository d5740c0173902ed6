// Builds the entry form of a 60-field template on 4 pages with every editor
// type, in a dialog whose web view already exists, and compares it with the
// same labels and editors created and placed without the style steps.
//
// Usage: bench_entryform_build [--runs N] [--grab DIR] (DIR gets a picture of
// each page). Each run builds the form and then the plain editors, so the
// two halves of a pair share the machine's load; the median of the pairs'
// ratios is printed beside the ratio of the medians.

#include "aweasomelistwidget.h"
#include "aweasometimeedit.h"
#include "cappsettings.h"
#include "benchstats.h"
#include "ccamwidget.h"
#include "ccategorymanager.h"
#include "ccombobox.h"
#include "cdateedit.h"
#include "centrydlg.h"
#include "centrydlgwin.h"
#include "cformulawidget.h"
#include "cimagemanager.h"
#include "clineedit.h"
#include "clocationwidget.h"
#include "cratingwidget.h"
#include "cstorage.h"
#include "ctextedit.h"
#include "entryformbench.h"
#include "testsupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QStackedWidget>
#include <QTextStream>

#include <memory>

namespace {

// The labels and editors alone: no style sheets, no tabs, no web tab.
// Kept out of line so that profiles can tell it from the form build.
[[gnu::noinline]] void plainForm(CDataFile &db, CStorage *storage, CAppSettings *settings, QWidget *host)
{
    bool flag = false;
    QList<QWidget *> pages;
    for (int i = 0; i < db.doc.forms.size(); ++i)
        pages.append(new QWidget(host));
    for (int f = 0; f < db.doc.docHeader.size(); ++f) {
        const CDataFile::sdtype &def = db.doc.docHeader.at(f);
        QWidget *page = pages.at(def.page - 1);
        auto *label = new QLabel(def.title, page);
        label->setGeometry(FormGrid::unpackRect(def.itemPos[0], def.itemSize[0]));
        QWidget *editor = nullptr;
        switch (def.type) {
        case CDataFile::TypeDate:
            editor = new CDateEdit(settings->knDataPath, &flag, page, nullptr);
            break;
        case CDataFile::TypeText:
            editor = new CTextEdit(&flag, QStringLiteral("QWidget"), page, &db);
            break;
        case CDataFile::TypeImageList:
        case CDataFile::TypeIcon:
            editor = new CImageManager(nullptr, page, 36, storage, settings, host, 1.0);
            break;
        case CDataFile::TypeCategory:
        case CDataFile::TypeFixedCategory:
            editor
                = new CComboBox(true, QStringLiteral("CEntryDlg "), settings, &flag, page, nullptr);
            break;
        case CDataFile::TypeTags:
            editor = new CCategoryManager(&flag, &db, settings, f, page, 1.0);
            break;
        case CDataFile::TypeRating:
            editor = new CRatingWidget(&flag, page);
            break;
        case CDataFile::TypeFormula:
            editor = new CFormulaWidget(&flag, &db, settings, page, f);
            break;
        case CDataFile::TypeLocation:
            editor = new CLocationWidget(&flag, settings, page);
            break;
        case CDataFile::TypeTime:
            editor = new AweasomeTimeEdit(QStringLiteral("CEntryDlg "), &flag, settings, page);
            break;
        default:
            editor = new CLineEdit(page);
            break;
        }
        editor->setGeometry(FormGrid::unpackRect(def.itemPos[1], def.itemSize[1]));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    QApplication app(argc, argv);
    TestSupport::KnHome home;
    QTextStream out(stdout);
    CCamWidget::setCamerasEnabled(false);
    CAppSettings settings;
    CStorage storage(nullptr, CStorageSettings());
    CDataFile db(&storage, &settings, false);
    EntryFormBench::sixtyFieldTemplate(db);

    CEntryDlgWin window(nullptr, &storage, &settings, false);
    QElapsedTimer timer;
    timer.start();
    window.mainWidget->updateLayout(&db, true);
    out << "first build, web view made: " << timer.nsecsElapsed() / 1e6 << " ms\n";

    // --grab DIR: pictures of the window on each template page, for
    // comparing what a change of the styling steps shows.
    const QStringList args = app.arguments();
    const int grabAt = args.indexOf(QStringLiteral("--grab"));
    if (grabAt > 0 && grabAt + 1 < args.size()) {
        const QString folder = args.at(grabAt + 1);
        QDir().mkpath(folder);
        window.resize(1100, 820);
        window.show();
        CEntryDlg *form = window.mainWidget;
        // The template's pages, then the camera tab (the web search tab
        // shows a live page and is left out).
        QList<int> shown;
        for (int page = 0; page < db.doc.forms.size(); ++page)
            shown.append(page);
        shown.append(form->pageWidgets.size() - 1);
        for (int page : qAsConst(shown)) {
            form->tabList->setCurrentRow(page);
            form->pageStack->setCurrentWidget(form->pageWidgets.at(page));
            QApplication::processEvents();
            window.grab().save(QStringLiteral("%1/page%2.png").arg(folder).arg(page + 1));
        }
        // The first Category list open: its popup carries the combo's own
        // rules.
        form->tabList->setCurrentRow(0);
        form->pageStack->setCurrentWidget(form->pageWidgets.at(0));
        if (auto *combo = form->pageWidgets.at(0)->findChild<CComboBox *>()) {
            combo->showPopup();
            QApplication::processEvents();
            combo->grab().save(QStringLiteral("%1/combo.png").arg(folder));
            combo->view()->window()->grab().save(QStringLiteral("%1/popup.png").arg(folder));
            combo->hidePopup();
        }
        window.hide();
        out << "pages grabbed into " << folder << '\n';
    }

    const int runs = qMax(1, benchOption(args, QStringLiteral("--runs"), 15));
    std::vector<double> form;
    std::vector<double> plain;
    std::vector<double> ratios;
    for (int run = 0; run < runs; ++run) {
        timer.restart();
        window.mainWidget->updateLayout(&db, true);
        form.push_back(timer.nsecsElapsed() / 1e6);
        auto host = std::make_unique<QWidget>();
        timer.restart();
        plainForm(db, &storage, &settings, host.get());
        plain.push_back(timer.nsecsElapsed() / 1e6);
        ratios.push_back(form.back() / plain.back());
    }
    const double formMs = EntryFormBench::median(form);
    const double plainMs = EntryFormBench::median(plain);
    out << "form of 60 fields, median of " << runs << ": " << formMs << " ms\n";
    out << "same editors without style steps: " << plainMs << " ms\n";
    out << "ratio of medians: " << formMs / plainMs << '\n';
    out << "median of pair ratios: " << EntryFormBench::median(ratios) << " (target at most 2)\n";
    return 0;
}
