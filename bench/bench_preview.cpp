// The item preview with a 60-field item and 10 pictures: the page's HTML
// alone (genItemHTML), and setCurrentItem until the page has loaded and its
// height is applied against a plain QWebEnginePage::setHtml of the same
// finished HTML until loadFinished, measured in the same run (target: at
// most 1.3x). Then 500 items shown one after the other: time per item and
// the process's resident memory before and after (one page object, reused).
// Medians and 95th percentiles; run by hand.

#include "cappsettings.h"
#include "cdatafile.h"
#include "citempreview.h"
#include "cpreviewview.h"
#include "cstorage.h"
#include "cstoragesettings.h"
#include "noisyphotograph.h"
#include "testsupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSignalSpy>
#include <QTextStream>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using DF = CDataFile;

struct Figures
{
    double median = 0;
    double p95 = 0;
};

// Sorts a copy and takes the element at size/2 as the median, which is the upper middle for an
// even count with no averaging. The 95th percentile is at index size*95/100, clamped to the last
// element: 30 timings give indexes 15 and 28, and 200 give 100 and 190. The caller must pass at
// least one value.
Figures figures(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    Figures f;
    f.median = ms[ms.size() / 2];
    f.p95 = ms[std::min(ms.size() - 1, size_t(ms.size() * 95 / 100))];
    return f;
}

// Returns the process's current resident set in kB, read from the VmRSS line of /proc/self/status,
// or -1 when the file cannot be opened or has no such line.
long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

bool waitFor(QSignalSpy &spy)
{
    // The count is checked first because the spy may have caught the signal during the call that
    // caused it, and wait() only returns on a later emission. Callers ignore the result, so a
    // timeout only adds about 30 s to that sample.
    if (spy.count() > 0 || spy.wait(30000))
        return true;
    QTextStream(stderr) << "a page did not report within 30 s\n";
    return false;
}

// Returns once the page has run every script asked of it before: the
// height query that follows a load is answered and applied by then.
void settle(QWebEnginePage *page)
{
    QEventLoop loop;
    page->runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld,
                        [&loop](const QVariant &) { loop.quit(); });
    // If the script's answer never comes, the loop still quits after 30 s, so one stuck page
    // cannot hang the whole bench.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char **argv)
{
    // This attribute has to be set before the QApplication exists, or Qt WebEngine cannot share
    // its contexts. GPU use is switched off unless the caller has already set Chromium flags.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    QApplication app(argc, argv);
    QTextStream out(stdout);

    TestSupport::KnHome home;
    CAppSettings settings;
    CStorage storage(nullptr, CStorageSettings());
    DF db(&storage, &settings, false);
    // The collection lives in the home folder's db tree, and its cache folder is made in advance
    // so the storage can write there.
    const QString folder = home.path() + QStringLiteral("/db");
    QDir().mkpath(folder + QStringLiteral("/coins/cache"));
    db.cFilePath = folder;
    db.cFileName = QStringLiteral("coins.skn");
    storage.getSettings()->setDocFolder(folder + QStringLiteral("/coins/"));
    storage.getSettings()->setCacheFolder(folder + QStringLiteral("/coins/cache/"));

    const int kinds[] = { DF::TypeString, DF::TypeText,     DF::TypeNumber,
                          DF::TypeDate,   DF::TypeCategory, DF::TypeRating };
    DF::layoutType layout;
    layout.name = QStringLiteral("Default");
    layout.templateName = QStringLiteral("default");
    // There are 60 fields: fields 0 to 58 cycle through six kinds, and field 59 is the one image
    // list. Each field's layout region is i % 6.
    for (int i = 0; i < 60; ++i) {
        DF::sdtype def;
        def.type = i == 59 ? DF::TypeImageList : kinds[i % 6];
        def.id = QStringLiteral("f%1").arg(i);
        def.title = QStringLiteral("Field %1").arg(i);
        db.doc.docHeader.append(def);
        DF::layoutField entry;
        entry.region = i % 6;
        entry.fieldId = def.id;
        entry.titleFont = entry.valueFont = QFont(QStringLiteral("Arial"), 10);
        entry.titleColor = entry.valueColor = QColor(Qt::black);
        entry.titleVisible = entry.valueVisible = true;
        entry.separator = QStringLiteral("none");
        entry.align = QStringLiteral("left");
        entry.alignNameImage = QStringLiteral("bottom");
        layout.fields.append(entry);
    }
    const QList<DF::layoutType> layouts { layout };
    DF::saveLayTemplList(&db, &layouts);
    db.doc.defLine = new DF::slinedata;
    db.construcDataLine(db.doc.defLine);

    QList<idNameImg> pictures;
    for (int p = 0; p < 10; ++p) {
        QImage picture = TestSupport::noisyPhotograph(p, 1600, 1200);
        pictures.append(storage.addImage(&picture, QStringLiteral("picture %1").arg(p)));
    }
    // Fields 0 to 58 of each of the 500 items are filled as follows: string, text and category
    // fields get a per-item text with a link in it, rating fields get r % 6, and number and date
    // fields keep what construcDataLine gave them.
    for (int r = 0; r < 500; ++r) {
        auto *record = new DF::slinedata;
        db.construcDataLine(record);
        if (!db.doc.lines.append(record))
            qFatal("the item list refused a change");
        for (int i = 0; i < 59; ++i) {
            const DF::sdtype &def = db.doc.docHeader.at(i);
            if (def.type == DF::TypeString || def.type == DF::TypeText
                || def.type == DF::TypeCategory)
                record->setStringValue(
                    i, QStringLiteral("Item %1 value %2 see http://h/%1").arg(r).arg(i),
                    DF::EntryTypes(def.type), def.id);
            else if (def.type == DF::TypeRating)
                record->setIntValue(i, r % 6, DF::TypeRating, def.id);
        }
        // Every item names the same ten stored pictures in field 59.
        record->setListIdNameImg(59, pictures, QStringLiteral("f59"));
    }
    // Thumbnails made once, as the program keeps them.
    storage.loadThumbIcon(0, {}, 0, pictures, false, false, -1);

    CItemPreview pane(&db, &settings);
    pane.resize(700, 900);
    pane.show();
    pane.loadMenuTemplates();

    std::vector<double> generate;
    // Indexes run % 500 cover only items 0 to 199 here, since there are 200 runs.
    for (int run = 0; run < 200; ++run) {
        QElapsedTimer clock;
        clock.start();
        QString html;
        pane.genItemHTML(html, &db, db.doc.lines.at(run % 500), false, false, true, true);
        generate.push_back(clock.nsecsElapsed() / 1e6);
    }
    const Figures g = figures(generate);
    out << "genItemHTML, 60 fields, 10 pictures: median " << g.median << " ms, p95 " << g.p95
        << " ms\n";
    out.flush();

    QString finished;
    // The reference page loads the HTML of item 0 on every run, with the pane's base URL so that
    // the pictures resolve the same way. The pane, meanwhile, shows items 0 to 29.
    pane.genItemHTML(finished, &db, db.doc.lines.at(0), false, false, true, true);
    QWebEnginePage plain;
    std::vector<double> shown;
    std::vector<double> reference;
    for (int run = 0; run < 30; ++run) {
        {
            // Both spies exist before setCurrentItem is called, so signals emitted during that
            // call are still counted.
            QSignalSpy loaded(pane.getPreview()->page(), &QWebEnginePage::loadFinished);
            QSignalSpy sized(&pane, &CItemPreview::previewSizeUpdated);
            QElapsedTimer clock;
            clock.start();
            pane.setCurrentItem(&db, db.doc.lines.at(run % 500));
            // The size update follows the load at once; the height it asks
            // the page for is applied when the page has answered.
            waitFor(loaded);
            waitFor(sized);
            // The timing ends only after the page has answered the scripts it was asked, so the
            // height it returns is already applied.
            settle(pane.getPreview()->page());
            shown.push_back(clock.nsecsElapsed() / 1e6);
        }
        {
            QSignalSpy loaded(&plain, &QWebEnginePage::loadFinished);
            QElapsedTimer clock;
            clock.start();
            plain.setHtml(finished, pane.baseUrl());
            waitFor(loaded);
            reference.push_back(clock.nsecsElapsed() / 1e6);
        }
    }
    const Figures s = figures(shown);
    const Figures ref = figures(reference);
    out << "setCurrentItem to loaded and sized: median " << s.median << " ms, p95 " << s.p95
        << " ms\n";
    out << "plain setHtml to loadFinished: median " << ref.median << " ms, p95 " << ref.p95
        << " ms\n";
    // This is a ratio of the two medians, not a median of per-run ratios.
    out << "ratio (target at most 1.3): " << s.median / ref.median << "\n";
    out.flush();

    // Resident memory is read around 500 consecutive items. Each step waits only for loadFinished,
    // not for the size update.
    const long before = residentKb();
    std::vector<double> stepping;
    for (int r = 0; r < 500; ++r) {
        QSignalSpy loaded(pane.getPreview()->page(), &QWebEnginePage::loadFinished);
        QElapsedTimer clock;
        clock.start();
        pane.setCurrentItem(&db, db.doc.lines.at(r));
        waitFor(loaded);
        stepping.push_back(clock.nsecsElapsed() / 1e6);
    }
    const long after = residentKb();
    const Figures st = figures(stepping);
    out << "500 items one after the other: median " << st.median << " ms, p95 " << st.p95
        << " ms per item\n";
    out << "resident memory before " << before << " kB, after " << after << " kB\n";
    return 0;
}
