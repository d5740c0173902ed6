// Loads items into the open entry form of the 60-field template: a load,
// the cycle "change one field, OK, load the next item", the same 60 values
// set straight into the editors for reference, the widget count, and a load
// with 1,000 against 100,000 items in the database.

#include "aweasometimeedit.h"
#include "cappsettings.h"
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
#include "ctextedit.h"
#include "cstorage.h"
#include "entryformbench.h"
#include "testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <QTime>

#include <memory>

namespace {

// Timed runs per median for the loads, the direct settings and the cycle.
constexpr int kRuns = 31;

// Like the Category benchmark's filler, but without Category values. Only String, Text, Number,
// Integer and Rating fields get values, and filling resumes from the current item count.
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
        // A refused item stops the benchmark, so no size is measured short.
        if (!db.doc.lines.append(record))
            qFatal("the item list refused a change");
    }
}

// The reference: each of the 60 values read from the record and set
// straight into its editor through the editor's own setter, as the loader
// would show it, without the loader's bookkeeping.
void setValuesDirectly(CEntryDlg *dlg, CDataFile &db, CDataFile::slinedata *record)
{
    using C = CDataFile;
    // Each entry's widgets hold the editor at index 1. The static casts below assume that each
    // editor's class matches its field type.
    for (const CEntryDlg::EditorEntry &entry : dlg->editors) {
        const int f = entry.fieldIndex;
        const C::sdtype &def = db.doc.docHeader.at(f);
        const auto t = C::EntryTypes(def.type);
        QWidget *editor = entry.widgets.at(1);
        switch (def.type) {
        case C::TypeNumber:
            static_cast<CLineEdit *>(editor)->setText(
                QString::number(record->getDoubleValue(f, t, def.id), 'g', 6));
            break;
        case C::TypeInteger:
            static_cast<CLineEdit *>(editor)->setText(
                QString::number(record->getIntValue(f, t, def.id)));
            break;
        case C::TypeString:
            static_cast<CLineEdit *>(editor)->setText(record->getStringValue(f, t, def.id));
            break;
        case C::TypeText:
            static_cast<CTextEdit *>(editor)->setPlainText(record->getStringValue(f, t, def.id));
            break;
        // The int holds three parts: bits 16 and up, bits 8–15 and bits 0–7, passed to setDate in
        // that order.
        case C::TypeDate: {
            const int v = record->getIntValue(f, t, def.id);
            static_cast<CDateEdit *>(editor)->setDate(v >> 16, (v >> 8) & 255, v & 255);
            break;
        }
        case C::TypeImageList:
        case C::TypeIcon: {
            auto *images = static_cast<CImageManager *>(editor);
            // Cleared first, so images from the previous record do not pile up. References with id
            // 0 are not added.
            images->clearAll();
            for (const idNameImg &ref : record->getListIdNameImg(f, def.id)) {
                if (ref.id != 0)
                    images->addImage(ref, false);
            }
            break;
        }
        case C::TypeCategory:
            static_cast<CComboBox *>(editor)->lineEditor()->setText(
                record->getStringValue(f, t, def.id));
            break;
        case C::TypeFixedCategory: {
            auto *combo = static_cast<CComboBox *>(editor);
            // indexOf gives -1 for a value missing from the list, for example an empty one, and
            // qMax turns that into the first entry.
            combo->setCurrentIndex(
                qMax(0, def.values.indexOf(record->getStringValue(f, t, def.id))));
            break;
        }
        case C::TypeTags: {
            auto *tags = static_cast<CCategoryManager *>(editor);
            tags->clearAll();
            // The field's choices are copied into a QList<QString> and passed with the record's
            // selected ints. ready() is called after the tags are set.
            tags->setCategories(QList<QString>(def.values.cbegin(), def.values.cend()),
                                record->getListIntValue(f, t, def.id), false);
            tags->ready();
            break;
        }
        case C::TypeRating: {
            auto *rating = static_cast<CRatingWidget *>(editor);
            // The rating is written to the field directly, so update() is needed to repaint it.
            rating->rating = record->getIntValue(f, t, def.id);
            rating->update();
            break;
        }
        case C::TypeFormula: {
            auto *cell = static_cast<CFormulaWidget *>(editor);
            cell->loadFormula(record->getFormulaValue(f, def.id));
            cell->setValueText(record->getFormulaStringValue(f, def.id));
            break;
        }
        case C::TypeLocation: {
            auto *location = static_cast<CLocationWidget *>(editor);
            const C::SDTLocation value = record->getStdLocation(f, def.id);
            // 'g' with precision 6 gives at most six significant digits, so a latitude of
            // 48.8566141 shows as 48.8566.
            location->pLatEdit()->setText(QString::number(value.latitude, 'g', 6));
            location->pLonEdit()->setText(QString::number(value.longitude, 'g', 6));
            break;
        }
        case C::TypeTime: {
            const int v = record->getIntValue(f, t, def.id);
            // Same split as the date. For example, (12<<16)+(30<<8)+5 = 794117 gives QTime(12, 30,
            // 5).
            static_cast<AweasomeTimeEdit *>(editor)->setTime(
                QTime(v >> 16, (v >> 8) & 255, v & 255));
            break;
        }
        default:
            break;
        }
    }
}

// Loads kRuns items at (run * 7919) % size. With 1,000 items that is 0, 919, 838, …; with 100,000
// items it is 0, 7919, 15838, ….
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
    // One item is loaded before counting, so the baseline count already includes what a load
    // creates.
    dlg->updateLayout(&db, db.doc.lines.first(), false, 0, false, true, true);
    const int objects = dlg->findChildren<QObject *>().size();

    // One round unmeasured: the first loads fill the Category lists and the
    // editors' caches, which the comparison of sizes must not count.
    medianLoad(dlg, db);
    // This second round is the measured one. The first round's result is thrown away.
    const double small = medianLoad(dlg, db);
    out << "load with 1,000 items: " << small << " ms\n";

    // Reference: the same values set straight into the same editors, after
    // a load, so that every editor already holds a value of its own.
    std::vector<double> direct;
    QElapsedTimer timer;
    for (int run = 0; run < kRuns; ++run) {
        // Same item sequence as medianLoad, so the direct settings and the loads handle the same
        // records.
        const int k = (run * 7919) % db.doc.lines.size();
        timer.restart();
        // Timed while the database holds 1,000 items. The load/direct ratio printed later divides
        // the load at 100,000 by this figure.
        setValuesDirectly(dlg, db, db.doc.lines.at(k));
        direct.push_back(timer.nsecsElapsed() / 1e6);
    }

    // Grows the database to 100,000 items. No unmeasured round runs before this median.
    fillItems(db, 100000);
    const double large = medianLoad(dlg, db);
    out << "load with 100,000 items: " << large << " ms (ratio " << large / small
        << ", target within 1.2 either way)\n";

    std::vector<double> cycle;
    for (int run = 0; run < kRuns; ++run) {
        timer.restart();
        // Changes the first editor only if it is a CLineEdit. Each run writes its own number, so
        // the text really changes.
        if (auto *line = qobject_cast<CLineEdit *>(dlg->editors.first().widgets.at(1)))
            line->setText(QString::number(run));
        dlg->OnOk(true);
        // Run r commits the loaded item and loads item r + 1, so the cycle walks items 1 to kRuns.
        dlg->updateLayout(&db, db.doc.lines.at(run + 1), false, run + 1, false, true, true);
        cycle.push_back(timer.nsecsElapsed() / 1e6);
    }
    out << "change one field, OK, load the next: " << EntryFormBench::median(cycle) << " ms\n";
    const double directMs = EntryFormBench::median(direct);
    out << "line values set directly: " << directMs << " ms; load / direct: " << large / directMs
        << " (target at most 1.5)\n";
    // Rows of the tags editor go with the next turn of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Comparing the two counts shows whether repeated loads leave widgets behind. This is why
    // pending deletions are delivered first.
    out << "objects before " << objects << ", after " << dlg->findChildren<QObject *>().size()
        << "\n";
    return 0;
}
