// Loads items into the open entry form of the 60-field template: a load,
// the cycle "change one field, OK, load the next item", the same 60 values
// set straight into the editors for reference, the widget count, and a load
// with 1,000 against 100,000 items in the database.

#include "cappsettings.h"
#include "ccamwidget.h"
#include "centrydlg.h"
#include "centrydlgwin.h"
#include "clineedit.h"
#include "cstorage.h"
#include "entryformbench.h"
#include "testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <memory>

namespace {

constexpr int kRuns = 31;

void fillItems(CDataFile &db, int count)
{
    for (int k = db.doc.lines.size(); k < count; ++k) {
        auto *record = new CDataFile::slinedata;
        db.construcDataLine(record);
        for (int f = 0; f < db.doc.docHeader.size(); ++f) {
            const CDataFile::sdtype &def = db.doc.docHeader.at(f);
            if (def.type == CDataFile::TypeString || def.type == CDataFile::TypeText)
                record->setStringValue(f, QStringLiteral("item %1 field %2").arg(k).arg(f),
                                       CDataFile::EntryTypes(def.type), def.id);
            else if (def.type == CDataFile::TypeNumber)
                record->setDoubleValue(f, k * 0.5, def.id);
            else if (def.type == CDataFile::TypeInteger || def.type == CDataFile::TypeRating)
                record->setIntValue(f, k % 5, CDataFile::EntryTypes(def.type), def.id);
        }
        db.doc.lines.append(record);
    }
}

double medianLoad(CEntryDlg *dlg, CDataFile &db)
{
    std::vector<double> times;
    QElapsedTimer timer;
    for (int run = 0; run < kRuns; ++run) {
        const int k = (run * 7919) % db.doc.lines.size();
        timer.restart();
        dlg->updateLayout(&db, db.doc.lines.at(k), false, k, false, true, true);
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return EntryFormBench::median(times);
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
    fillItems(db, 1000);

    CEntryDlgWin window(nullptr, &storage, &settings, false);
    CEntryDlg *dlg = window.mainWidget;
    dlg->updateLayout(&db, true);
    dlg->updateLayout(&db, db.doc.lines.first(), false, 0, false, true, true);
    const int objects = dlg->findChildren<QObject *>().size();

    const double small = medianLoad(dlg, db);
    out << "load with 1,000 items: " << small << " ms\n";

    // Reference: the same values set straight into the same editors.
    std::vector<double> direct;
    QElapsedTimer timer;
    for (int run = 0; run < kRuns; ++run) {
        const CDataFile::slinedata *record = db.doc.lines.at(run);
        timer.restart();
        for (const CEntryDlg::EditorEntry &entry : dlg->editors) {
            const CDataFile::sdtype &def = db.doc.docHeader.at(entry.fieldIndex);
            if (auto *line = qobject_cast<CLineEdit *>(entry.widgets.at(1)))
                line->setText(record->getStringValue(entry.fieldIndex,
                                                     CDataFile::EntryTypes(def.type), def.id));
        }
        direct.push_back(timer.nsecsElapsed() / 1e6);
    }

    fillItems(db, 100000);
    const double large = medianLoad(dlg, db);
    out << "load with 100,000 items: " << large << " ms (ratio " << large / small
        << ", target at most 1.2)\n";

    std::vector<double> cycle;
    for (int run = 0; run < kRuns; ++run) {
        timer.restart();
        if (auto *line = qobject_cast<CLineEdit *>(dlg->editors.first().widgets.at(1)))
            line->setText(QString::number(run));
        dlg->OnOk(true);
        dlg->updateLayout(&db, db.doc.lines.at(run + 1), false, run + 1, false, true, true);
        cycle.push_back(timer.nsecsElapsed() / 1e6);
    }
    out << "change one field, OK, load the next: " << EntryFormBench::median(cycle) << " ms\n";
    const double directMs = EntryFormBench::median(direct);
    out << "line values set directly: " << directMs << " ms; load / direct: " << large / directMs
        << " (target at most 1.5)\n";
    // Rows of the tags editor go with the next turn of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    out << "objects before " << objects << ", after " << dlg->findChildren<QObject *>().size()
        << "\n";
    return 0;
}
