// The report and card designer: opening it (construct, load a 20-page report,
// init, show) on a template of 200 fields of every type; Save of that report
// against the file format's save alone in the same run; an unshown card
// holder built and one card drawn, as the card view does on each refresh;
// a selection change and a write-back on a page of 300 items.
//
// Usage: bench_designer [--runs N]

#include "reportbench.h"

#include "cdrawmode.h"
#include "creportcreator.h"
#include "testsupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTextStream>

#include <unistd.h>

using namespace ReportBench;

namespace {

// Field types cycle through the 17 type numbers by i % typeCount, so 200 fields give types 0 to 12
// twelve fields each and types 13 to 16 eleven each.
constexpr int fieldCount = 200;
constexpr int typeCount = 17;

// Builds the template the designer edits: the 200 field definitions, a default line and 20 records
// whose only set value is the text in field3.
std::unique_ptr<CDataFile> wideTemplate(CStorage *storage, CAppSettings *settings)
{
    auto db = std::make_unique<CDataFile>(storage, settings, false);
    for (int i = 0; i < fieldCount; ++i) {
        C::sdtype def;
        def.type = i % typeCount;
        def.id = QStringLiteral("field%1").arg(i);
        def.title = QStringLiteral("Field %1").arg(i);
        db->doc.docHeader.append(def);
    }
    db->doc.docName = QStringLiteral("Wide template");
    db->doc.dateFormat = QStringLiteral("dd.MM.yyyy");
    // Lines are built only after the header holds every definition, for the default line here and
    // for each record below.
    db->construcDataLine(db->doc.defLine);
    for (int r = 0; r < 20; ++r) {
        auto *line = new C::slinedata;
        db->construcDataLine(line);
        // Column 3 is the definition with id field3, whose type is 3 % 17 = 3; card drawing later
        // reads this value from record 0.
        line->setStringValue(3, QStringLiteral("Record %1").arg(r), C::TypeString,
                             QStringLiteral("field3"));
        // A refused append aborts the program, so no timing is ever taken on a shorter list.
        if (!db->doc.lines.append(line))
            qFatal("the item list refused a change");
    }
    return db;
}

// Returns the serialized report. newReport gives the first page and the loop adds pages - 1 more,
// so 20 gives 20 pages. Each page of the first group gets 40 data items in a 4 by 10 grid; item 39
// sits at (620, 1010), inside the 840 by 1188 page size.
QByteArray reportBytes(CDataFile *db, CAppSettings *settings, int pages)
{
    CReportPE doc(db, settings);
    doc.newReport();
    for (int p = 1; p < pages; ++p)
        doc.addPage(QSizeF(840, 1188), QStringLiteral("Pages %1").arg(p + 1));
    for (CREPage *page : *doc.pageGroups.first())
        for (int i = 0; i < 40; ++i)
            addItem(page, CREPageItem::TypeData, QStringLiteral("field%1").arg(i % 17),
                    QRectF(20 + (i % 4) * 200, 20 + (i / 4) * 110, 190, 100));
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // load() sets the same stream version; the two must match for these bytes to read back.
    out.setVersion(QDataStream::Qt_4_6);
    doc.save(out);
    return bytes;
}

void load(CReportPE *doc, const QByteArray &bytes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_4_6);
    doc->load(in);
}

} // namespace

int main(int argc, char **argv)
{
    TestSupport::KnHome home;
    QApplication app(argc, argv);
    // Never fewer than 5 runs, even if --runs asks for fewer.
    const int runs = qMax(5, ReportBench::runsOption(app.arguments(), 7));
    QTextStream out(stdout);

    auto settings = std::make_unique<CAppSettings>();
    CStorageSettings storeSettings;
    const QString folder = home.filePath(QStringLiteral("Docs/"));
    QDir().mkpath(folder);
    storeSettings.setDocFolder(folder);
    CStorage storage(nullptr, storeSettings);
    auto db = wideTemplate(&storage, settings.get());
    const QByteArray report = reportBytes(db.get(), settings.get(), 20);

    // Each run builds a fresh window, so the time covers construction, load, init, show and one
    // pass of the event loop.
    const QVector<double> open = times(runs, [&] {
        CReportCreatorWin win(db.get(), settings.get(), nullptr, 0);
        load(win.content()->m_pReportPE, report);
        win.content()->init();
        win.show();
        QCoreApplication::processEvents();
    });
    out << "open a 20-page report, 200 fields: median " << median(open)
        << " ms (target under 300)\n";

    // One loaded designer is reused for every Save run; its file name is set before init and OnOk
    // is what is timed.
    CReportCreatorWin win(db.get(), settings.get(), nullptr, 0);
    CReportCreator *designer = win.content();
    load(designer->m_pReportPE, report);
    designer->m_pReportPE->fileName = QStringLiteral("bench.knr");
    designer->init();
    const QVector<double> save = times(runs, [&] { designer->OnOk(); });
    const QString refPath = home.filePath(QStringLiteral("reference.knr"));
    // The reference writes the same document straight to a file with only the format's save, and
    // no sync.
    const QVector<double> saveRef = times(runs, [&] {
        QFile file(refPath);
        file.open(QIODevice::WriteOnly);
        QDataStream s(&file);
        s.setVersion(QDataStream::Qt_4_6);
        designer->m_pReportPE->save(s);
    });
    // The same file written as any persistent file must be: synced before
    // the rename that puts it in place.
    const QVector<double> saveRefSynced = times(runs, [&] {
        QFile file(refPath);
        file.open(QIODevice::WriteOnly);
        QDataStream s(&file);
        s.setVersion(QDataStream::Qt_4_6);
        designer->m_pReportPE->save(s);
        file.flush();
        ::fsync(file.handle());
    });
    // Ratio of the designer's Save to the bare format save; the target is at most 1.2.
    out << "save: median " << median(save) << " ms, file format alone " << median(saveRef)
        << " ms, ratio " << median(save) / median(saveRef) << " (target at most 1.2)\n";
    out << "save against the file format's save synced to disk: " << median(saveRefSynced)
        << " ms, ratio " << median(save) / median(saveRefSynced) << "\n";

    // The card template, two data items on a 236 by 118 page, is serialized once so each timed run
    // only loads it.
    QByteArray card;
    {
        CReportCreatorWin cardWin(db.get(), settings.get(), nullptr, 1);
        CReportPE *doc = cardWin.content()->m_pReportPE;
        doc->newReport();
        doc->currentPage->setPageSize(QSizeF(236, 118));
        addItem(doc->currentPage, CREPageItem::TypeData, QStringLiteral("field3"),
                QRectF(5, 5, 200, 30));
        addItem(doc->currentPage, CREPageItem::TypeData, QStringLiteral("field4"),
                QRectF(5, 40, 200, 30));
        QDataStream s(&card, QIODevice::WriteOnly);
        s.setVersion(QDataStream::Qt_4_6);
        doc->save(s);
    }
    // The image is reused across runs and refilled white each time, so every draw starts from the
    // same pixels.
    QImage cell(200, 200, QImage::Format_ARGB32);
    const QVector<double> holder = times(runs, [&] {
        CReportCreatorWin cardWin(db.get(), settings.get(), nullptr, 1);
        CReportPE *doc = cardWin.content()->m_pReportPE;
        load(doc, card);
        CREPage *page = doc->currentPage;
        // Record 0 is the first of the 20 records, the one whose field3 holds "Record 0".
        page->recordIndex = 0;
        page->prefillData();
        cell.fill(Qt::white);
        QPainter painter(&cell);
        CDrawMode mode;
        mode.data = true;
        page->draw(&painter, QRectF(0, 0, 200, 200), &mode, &doc->drawStyle, true, false);
    });
    out << "card holder built and one card drawn: median " << median(holder) << " ms\n";

    // A selection change and a write-back on a page of 300 items.
    {
        CReportCreatorWin big(db.get(), settings.get(), nullptr, 0);
        CReportCreator *designer = big.content();
        CReportPE *doc = designer->m_pReportPE;
        doc->newReport();
        CREPage *page = doc->currentPage;
        QList<CREPageItem *> holders;
        // 300 items in a grid of 10 columns and 30 rows at 80 by 38 steps; whenever i % 17 is 6
        // the item is bound to field3 instead, for example at i = 6 and i = 23.
        for (int i = 0; i < 300; ++i)
            holders << addItem(page, CREPageItem::TypeData,
                               QStringLiteral("field%1").arg(i % 17 == 6 ? 3 : i % 17),
                               QRectF(10 + (i % 10) * 80, 10 + (i / 10) * 38, 75, 34))
                           ->holder;
        designer->init();
        big.show();
        QCoreApplication::processEvents();
        int next = 0;
        // Three times the run count of samples. Each sample clears the selection and selects the
        // next holder, wrapping modulo 300; with 7 runs, items 0 to 20 are selected in turn.
        const QVector<double> selection = times(runs * 3, [&] {
            page->unselectAll();
            holders.at(next++ % holders.size())->selected = true;
            designer->OnPageSelectionChanged();
        });
        // repaint() paints at once rather than scheduling, so the drawing after the write-back
        // falls inside the measured time.
        const QVector<double> writeBack = times(runs * 3, [&] {
            designer->OnPropertyChanged();
            doc->viewport()->repaint();
        });
        out << "300 items: selection change median " << median(selection)
            << " ms, write-back with repaint median " << median(writeBack)
            << " ms (targets under 16 each)\n";
    }
    return 0;
}
