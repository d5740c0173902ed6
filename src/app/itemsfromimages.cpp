/*
 * Turns picture files into items under a progress box. run calls createItem once per file, and
 * createItem appends the record and queues a thumbnail task on the shared CThumbIconTasks. run
 * waits for the queued tasks after each kBatch files and once more at the end, then refreshes the
 * views through m_refresh and reports the refused files. Each createItem resets m_refused, so run
 * collects it into its own list after every file and puts the total back at the end.
 */
#include "itemsfromimages.h"

#include "applog.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "cdatafile.h"
#include "cdatafile_fieldvalues.h"
#include "cinfodlgwin.h"
#include "cprogressdialog.h"
#include "cstorage.h"
#include "cthumbicontasks.h"
#include "eventwaits.h"
#include "statictranslate.h"

#include <QFileInfo>
#include <QPointer>

namespace {

using DF = CDataFile;

// The most refused files the closing message names one by one.
constexpr int kNamedRefusals = 15;

} // namespace

ItemsFromImages::ItemsFromImages(CDataFile *dataFile, CStorage *storage, CAppSettings *settings,
                                 QWidget *dialogParent)
    : QObject(dialogParent)
    , m_pDataFile(dataFile)
    , m_pStorage(storage)
    , m_pSettings(settings)
    , m_pDialogParent(dialogParent)
{
}

int ItemsFromImages::run(const QStringList &paths)
{
    // Cleared first, so an early return does not leave the refusals of an earlier run behind.
    m_refused.clear();
    if (!m_pDataFile || !m_pStorage || paths.isEmpty() || !m_pDataFile->recordsMayChange())
        return 0;
    // Held by a QPointer, so a box deleted while events are served reads as null; every later use
    // checks it.
    QPointer<CProgressDialog> progress
        = new CProgressDialog(tr_("Creating items..."), tr_("Cancel"), 0, 100, m_pDialogParent);
    if (m_pSettings && m_pSettings->style)
        progress->setStyleSheet(m_pSettings->style->progressBarSheet);
    progress->hideCancelButton();
    progress->setValue(0);
    progress->show();
    serveEventsFor(200);

    const int n = paths.size();
    progress->calcDecimalSpaces(n);
    // The files fill 98 of the 100 steps, leaving room for the closing 99. With 4 files, the bar
    // moves 24.5 per file.
    const double step = 98.0 / n;
    double bar = 0.0;
    int made = 0;
    CThumbIconTasks tasks(m_pStorage, kBatch);
    QStringList refused;
    for (int i = 0; i < n; ++i) {
        emit fileStarting(i);
        if (createItem(paths.at(i), tasks) >= 0)
            ++made;
        refused += m_refused;
        bar += step;
        if (progress)
            progress->setValueWait(bar, 1);
        // A whole batch ends before the next file is taken.
        if ((i + 1) % kBatch == 0)
            tasks.waitForDone();
    }
    // Every task writes thumbnail names under its item's position: none may
    // still run once the command has ended and the positions can change.
    tasks.waitForDone();
    m_refused = refused;
    if (progress)
        progress->setValueWait(99, 1);
    m_pDataFile->OnChectDBToUStaticID();
    if (m_refresh)
        m_refresh();
    if (progress)
        progress->close();
    // If the box is already gone, data() is null and deleting it does nothing.
    delete progress.data();
    // The refusals are shown only after the progress box has been deleted.
    reportRefused();
    return made;
}

int ItemsFromImages::createItem(const QString &path, CThumbIconTasks &tasks)
{
    m_refused.clear();
    DF &db = *m_pDataFile;
    if (!db.recordsMayChange())
        return -1;
    // Read before the record is built, because picturesStoredFor and withdrawImported need it if
    // the append is refused.
    const int firstPicture = m_pStorage->getLastID();
    auto *record = new DF::slinedata;
    db.construcDataLine(record, QStringList(path), true);
    if (record->fieldsSize() == 0) {
        DF::freeDataLine(record);
        delete record;
        return -1;
    }
    // A file the store refused got no picture entry.
    const int images = db.indexByFieldType(DF::TypeImageList);
    const QString imagesId = db.doc.getFieldName(images);
    // Checked only when the template has an Image List field. An empty list there counts as a
    // refusal, kept with the store's reason, or with the file name when the store gives no reason.
    if (images >= 0 && record->getListIdNameImgSize(images, imagesId) == 0) {
        const QString reason = m_pStorage->importError();
        m_refused << (reason.isEmpty() ? QFileInfo(path).fileName() : reason);
    }

    // baseName drops everything from the first dot: "a.b.jpg" gives "a".
    const QString name = QFileInfo(path).baseName();
    const QString firstId = db.doc.getFieldName(0);
    record->setStringValue(0, name, DF::TypeString, firstId);
    if (db.doc.props.value(QStringLiteral("Ignore diaeresis")).isEmpty())
        record->setStringValueNoModified(0, name, DF::TypeString, firstId);
    else
        record->setTextValueNoModified(0, name, DF::TypeString, firstId);
    record->time = QDateTime::currentDateTimeUtc();
    record->uid = 0;
    if (!db.doc.lines.append(record)) {
        // Formulas run: the list keeps its records, and the picture goes
        // with the item that would have named it.
        const QVector<int> pictures = db.picturesStoredFor(record, firstPicture);
        DF::freeDataLine(record);
        delete record;
        m_pStorage->withdrawImported(pictures, firstPicture);
        return -1;
    }
    db.modified = true;

    // The record was appended last, so its position is the last index; its thumbnail task writes
    // under this position.
    const int position = db.doc.lines.size() - 1;
    LoadThumbIconArgs args;
    args.thumbId = position;
    const int icon = db.indexByFieldType(DF::TypeIcon);
    const QString iconId = db.doc.getFieldName(icon);
    if (icon >= 0) {
        args.iconz = record->getListImages(icon, DF::TypeIcon, iconId);
        args.uid = record->getSdtIcon(icon, iconId).iconUid;
    }
    if (images >= 0)
        args.vals = record->getListIdNameImg(images, imagesId);
    // Tasks read the picture files, never the store's cells.
    args.imageSource = 0;
    tasks.start(args);
    return position;
}

void ItemsFromImages::reportRefused()
{
    if (m_refused.isEmpty())
        return;
    // At most kNamedRefusals names are listed: 20 refusals show 15 names followed by "and 5 more".
    QStringList lines = m_refused.mid(0, kNamedRefusals);
    if (m_refused.size() > kNamedRefusals)
        lines << tr_("and %1 more").arg(m_refused.size() - kNamedRefusals);
    CInfoDlgWin::showInfoMessageBox(tr_("Warning"),
                                    tr_("These files could not be stored as pictures; their "
                                        "items have no picture:")
                                        + QLatin1Char('\n') + lines.join(QLatin1Char('\n')),
                                    m_pSettings, m_pDialogParent);
}
