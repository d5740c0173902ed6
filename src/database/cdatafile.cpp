/*
 * Holds one database document: its records, field header, template record, filters and settings,
 * with the storage of its picture files. Construction attaches a category value index as the
 * watcher of the record list; a light object stops there. clearDoc first lets record holders go
 * through the release listeners, then frees records and resets every document setting.
 * recordsMayChange gates record changes while formulas run or held input is carried out, telling
 * the user once per pass. The rest builds records from the header or the template, copies values
 * type by type, and derives the grid columns and field lookups.
 */
#include "cdatafile.h"
#include "databaselog.h"

#include "categoryvalueindex.h"

#include "cappsettings.h"
#include "cstorage.h"
#include "scripthost.h"
#include "statictranslate.h"
#include "userprompts.h"

#include <QFileInfo>

#include <algorithm>

#include <cmath>

CDataFile::CDataFile(CStorage *store, CAppSettings *appSettings, bool lightObject)
    : light(lightObject)
{
    // Created before the light check, so light objects also keep their Category pick lists in step
    // with the records.
    m_categoryIndex = std::make_unique<CategoryValueIndex>(doc);
    doc.lines.setWatcher(m_categoryIndex.get());
    // A light object returns before storage, settings and the template record are set, and never
    // runs clearDoc here.
    if (light)
        return;
    storage = store;
    settings = appSettings;
    // The template record must exist before clearDoc, which frees its contents.
    doc.defLine = new slinedata;
    docFolder = CAppSettings::getDefaultDocFolder(QString());
    clearDoc();
    oldVersion = false;
}

CDataFile::~CDataFile()
{
    // The records and layouts belong to this object; freeing them here keeps a
    // database that is never cleared from leaking at exit.
    // No pass outlives its database, so nothing holds the list now.
    const QVector<slinedata *> records = doc.lines.toVector();
    doc.lines.setWatcher(nullptr);
    const bool cleared = doc.lines.clear();
    // clear() refuses while the list is held; the assert only checks this in debug builds, and
    // Q_UNUSED keeps release builds quiet.
    Q_ASSERT(cleared);
    Q_UNUSED(cleared)
    for (slinedata *record : records) {
        freeDataLine(record);
        delete record;
    }
    m_searchTexts.reset();
    freeDataLine(doc.defLine);
    delete doc.defLine;
    doc.defLine = nullptr;
    qDeleteAll(layouts);
    layouts.clear();
}

ScriptHost *CDataFile::scriptHost()
{
    // Its first run starts the helper (or prepare(), ahead of it).
    if (!m_scriptHost)
        m_scriptHost = std::make_unique<ScriptHost>();
    return m_scriptHost.get();
}

namespace {

// One listener per owner: a second replaces the first; those of owners gone
// are dropped.
template<typename Listener, typename Call>
void putListener(QVector<Listener> &listeners, QObject *owner, Call call)
{
    // A null owner registers nothing.
    if (!owner)
        return;
    // Removes entries whose owner is gone (the QPointer is null) together with this owner's
    // earlier entry.
    listeners.erase(std::remove_if(listeners.begin(), listeners.end(),
                                   [owner](const Listener &entry) {
                                       return !entry.owner || entry.owner == owner;
                                   }),
                    listeners.end());
    // An empty callable only unregisters the owner.
    if (call)
        listeners.append({ QPointer<QObject>(owner), std::move(call) });
}

} // namespace

void CDataFile::setRecordsReleasedListener(QObject *owner, std::function<void()> listener)
{
    putListener(m_releaseListeners, owner, std::move(listener));
}

void CDataFile::setRecordsRemovedListener(QObject *owner,
                                          std::function<void(const QVector<int> &removed)> listener)
{
    putListener(m_removedListeners, owner, std::move(listener));
}

void CDataFile::recordsRemoved(const QVector<int> &removed)
{
    if (removed.isEmpty())
        return;
    // Iterates a copy so a listener may register or drop listeners while it runs; entries of
    // destroyed owners are skipped.
    const QVector<RemovedListener> listeners = m_removedListeners;
    for (const RemovedListener &entry : listeners) {
        if (entry.owner && entry.call)
            entry.call(removed);
    }
}

void CDataFile::releaseRecords()
{
    // A listener may register another while it runs.
    const QVector<ReleaseListener> listeners = m_releaseListeners;
    for (const ReleaseListener &entry : listeners) {
        if (entry.owner && entry.call)
            entry.call();
    }
}

bool CDataFile::clearDoc()
{
    // Formulas waiting for their helper serve events; one that closes the
    // database would free the records they are computing. Asked before
    // anything changes: the list refuses its clear only after the holders
    // of records and the filters would have let go.
    if (formulasRunning() || doc.lines.held()) {
        qCWarning(lcDatabase) << "the database is not cleared while its formulas run";
        return false;
    }
    // Holders let go of their records, and the filters are dropped, before the list is asked to
    // clear.
    releaseRecords();
    doc.filters.clear();
    // The records are freed once the list has let them go.
    const QVector<slinedata *> records = doc.lines.toVector();
    // A refusal returns false with the listeners already run and the filters already cleared.
    if (!doc.lines.clear())
        return false;
    for (slinedata *record : records) {
        freeDataLine(record);
        delete record;
    }
    // The template object itself is kept for the next database; only its contents are freed.
    freeDataLine(doc.defLine);

    doc.docHeader.clear();
    doc.forms.clear();
    doc.persons.clear();

    doc.nextId = 0;
    doc.accessMode = 0;
    doc.gridRowHeight = 0;
    doc.numFormat = 0;
    doc.curPosition = 0;
    doc.gridSort = 0;
    doc.catGroup = 0;
    activeFilter = 0;
    lastFilter = 0;
    doc.curLayout = 0;
    doc.password = QString();
    doc.curTempl = QString();
    doc.curSymbol = QString();
    cFilePath = QString();
    cFileName = QString();
    doc.tagsFilterOn = false;
    modified = false;
    doc.previewImages = 1;
    doc.statSettings.clear();
    doc.cardSettings.clear();
    doc.cards.clear();
    doc.props.clear();
    doc.layoutTemplates.clear();
    // Storage is never set in a light object.
    if (storage)
        storage->Clear();

    // Globals of the database that was open must not reach the next one's
    // formulas.
    if (m_scriptHost)
        m_scriptHost->reset();
    m_engineFields.reset();
    return true;
}

namespace {

// The run of held input that the window carries out now (0: none), and the
// last run the user was told about.
quint64 inputOfAPass = 0;
// These live at file scope, so they are shared by every CDataFile.
quint64 inputOfAPassTold = 0;
// Only tests set it (setRecordsMayChangeUnasked).
bool recordsMayChangeUnasked = false;

} // namespace

void CDataFile::setInputOfAPass(quint64 run)
{
    inputOfAPass = run;
}

void CDataFile::setRecordsMayChangeUnasked(bool on)
{
    recordsMayChangeUnasked = on;
}

// Outside a formula pass and outside held input, changes are allowed. Example for held input: with
// run 5 set, the first call finds inputOfAPassTold unequal, shows the message and stores 5; later
// calls in run 5 refuse silently. In a formula pass the changeRefused flag of the pass plays the
// same role.
bool CDataFile::recordsMayChange()
{
    if (recordsMayChangeUnasked)
        return true;
    // One message however many changes the events of the pass ask for (a
    // sync appends its items one by one), or the input given during it.
    bool told = false;
    if (formulasRunning()) {
        told = m_formulaPass.changeRefused;
        m_formulaPass.changeRefused = true;
    } else if (inputOfAPass != 0) {
        told = inputOfAPassTold == inputOfAPass;
        inputOfAPassTold = inputOfAPass;
    } else {
        return true;
    }
    if (!told) {
        qCWarning(lcDatabase) << "the records are not changed while the formulas run";
        userPrompts()->showInfoMessageBox(
            StaticTranslate::t(QStringLiteral("Error")),
            StaticTranslate::t(QStringLiteral("The items cannot be changed while the formulas of "
                                              "this database are being computed. Please try "
                                              "again once they are done.")));
    }
    return false;
}

// ---- Records --------------------------------------------------------------

void CDataFile::construcDataLine(slinedata *record)
{
    if (!record)
        return;
    // Reserves only for an empty record; one new field per header entry is appended in any case.
    if (record->fieldsSize() == 0)
        record->reserveFields(doc.docHeader.size());
    for (const sdtype &def : qAsConst(doc.docHeader))
        record->appendField(newField(EntryTypes(def.type), def.id), def.id);
    // Each record takes the next id and the counter moves on; the uid starts at 0 and the time is
    // the current UTC time.
    record->id = doc.nextId;
    record->uid = 0;
    record->time = QDateTime::currentDateTimeUtc();
    doc.nextId++;
}

// Collects the picture ids of the ImageList fields that are at least firstId, each once, leaving
// out pictures the template holds in the same field; only fields present in both header and record
// are read.
QVector<int> CDataFile::picturesStoredFor(const slinedata *record, int firstId) const
{
    QVector<int> ids;
    if (!record)
        return ids;
    for (int i = 0; i < doc.docHeader.size() && i < record->fieldsSize(); ++i) {
        const sdtype &def = doc.docHeader.at(i);
        if (def.type != TypeImageList)
            continue;
        const QList<idNameImg> shared = doc.defLine && i < doc.defLine->fieldsSize()
            ? doc.defLine->getListIdNameImg(i, def.id)
            : QList<idNameImg>();
        for (const idNameImg &picture : record->getListIdNameImg(i, def.id)) {
            const auto same = [&picture](const idNameImg &other) { return other.id == picture.id; };
            if (picture.id >= firstId && !ids.contains(picture.id)
                && std::none_of(shared.cbegin(), shared.cend(), same))
                ids.append(picture.id);
        }
    }
    return ids;
}

// The trailing bool is ignored. Every ImageList field gets its own stored copy of each file;
// without storage none are added and files that fail to import (negative id) are skipped.
void CDataFile::construcDataLine(slinedata *record, const QStringList &files, bool)
{
    if (!record)
        return;
    const slinedata *tmpl = doc.defLine;
    for (int i = 0; i < doc.docHeader.size(); ++i) {
        const sdtype &def = doc.docHeader.at(i);
        const EntryTypes t = EntryTypes(def.type);
        const QString &id = def.id;
        record->appendField(newField(t, id), id);
        if (t == TypeImageList) {
            // The template's pictures stay with the template; the new item
            // gets its own copies of the given files.
            for (const QString &path : files) {
                if (!storage)
                    break;
                const idNameImg added = storage->addImage(path);
                if (added.id < 0)
                    continue;
                record->appendListIdNameImg(i, idNameImg(added.id, QFileInfo(path).baseName()), id);
            }
            continue;
        }
        // Other fields take the template's value, search forms included, except Icon fields, which
        // keep their new value.
        if (tmpl && t != TypeIcon)
            copyValue(tmpl, record, i, t, id, true);
    }
    record->id = doc.nextId;
    record->uid = 0;
    record->time = QDateTime::currentDateTimeUtc();
    doc.nextId++;
}

// Copies one field's value by its type; withSearchForm only matters for String and Text fields,
// where it also copies the value that getStringValueNoModified returns.
void CDataFile::copyValue(const slinedata *from, slinedata *to, int i, EntryTypes t,
                          const QString &id, bool withSearchForm)
{
    switch (t) {
    case TypeNumber:
        to->setDoubleValue(i, from->getDoubleValue(i, t, id), id);
        break;
    case TypeInteger:
    case TypeDate:
    case TypeRating:
    case TypeUnnamed:
    case TypeTime:
        to->setIntValue(i, from->getIntValue(i, t, id), t, id);
        break;
    case TypeString:
    case TypeText:
        to->setStringValue(i, from->getStringValue(i, t, id), t, id);
        if (withSearchForm)
            to->setStringValueNoModified(i, from->getStringValueNoModified(i, t, id), t, id);
        break;
    case TypeCategory:
    case TypeFixedCategory:
        to->setStringValue(i, from->getStringValue(i, t, id), t, id);
        break;
    case TypeTags:
        to->setListIntValue(i, from->getListIntValue(i, t, id), id);
        break;
    case TypeAuthors:
        to->setListStringValue(i, from->getStringList(i, id), id);
        break;
    case TypeIcon:
        to->setSdtIcon(i, from->getSdtIcon(i, id), id);
        break;
    case TypeFormula:
        to->setSdtFormula(i, from->getSdtFormula(i, id), id);
        break;
    case TypeLocation:
        to->setSdtLocation(i, from->getStdLocation(i, id), id);
        break;
    case TypeImageList:
        to->setListIdNameImg(i, from->getListIdNameImg(i, id), id);
        break;
    case TypeNone:
        break;
    }
}

void CDataFile::copyDataLine(slinedata *source, slinedata *target, ProgressSink *progress,
                             int emptyImageField)
{
    if (!source || !target)
        return;
    double bar = 1;
    if (progress)
        progress->setValue(bar);
    const int fieldCount = doc.docHeader.size();
    // The progress runs from 1 toward 99 in whole steps per field, by integer division. Example: 3
    // fields give 32 each and end at 97; more than 98 fields give 0 and the bar stays at 1.
    const int share = fieldCount > 0 ? 98 / fieldCount : 0;

    for (int i = 0; i < fieldCount; ++i) {
        const sdtype &def = doc.docHeader.at(i);
        const EntryTypes t = EntryTypes(def.type);
        const QString &id = def.id;
        double remaining = share;
        // The chosen ImageList field is emptied instead of copied.
        if (i == emptyImageField && t == TypeImageList) {
            target->clearListIdNameImg(i, id);
            bar += remaining;
            if (progress)
                progress->setValue(bar);
            continue;
        }
        copyValue(source, target, i, t, id, false);

        if (t == TypeImageList && storage) {
            // The copy must own its picture files: import each picture again
            // and point the copy's entry at the new id.
            const int count = target->getListIdNameImgSize(i, id);
            // Each picture adds share/count to fraction; whole units move to the bar while
            // remaining shrinks by the same amount, so the field still adds share in total.
            // Example: share 32 and 4 pictures give 8 per picture, and remaining ends at 0.
            double fraction = 0;
            for (int k = 0; k < count; ++k) {
                const idNameImg old = target->getListIdNameImgAt(i, k, id);
                const idNameImg added = storage->addImage(storage->getNamebyID(old.id));
                target->setListIdNameImgAt(i, k, idNameImg(added.id, old.name), id);
                fraction += double(share) / count;
                // A fraction of exactly 1 waits for the next picture or the final bar +=
                // remaining.
                if (fraction > 1) {
                    const double whole = std::floor(fraction);
                    bar += whole;
                    fraction -= whole;
                    remaining -= whole;
                    if (progress)
                        progress->setValue(bar);
                }
            }
        }
        bar += remaining;
        if (progress)
            progress->setValue(bar);
    }
}

// ---- Columns and queries --------------------------------------------------

void CDataFile::genLocalData()
{
    // The columns are rebuilt from scratch; with an empty document none remain and both icons stay
    // null.
    columns.clear();
    m_smallIcon = QImage();
    m_smallIconSource = QImage();
    if (isDocEmpty())
        return;
    // Only the source is kept; smallIcon() scales it on first use.
    m_smallIconSource = doc.icon;
    for (int i = 0; i < doc.docHeader.size(); ++i) {
        const sdtype &def = doc.docHeader.at(i);
        // Only fields with listed == 1, and every Icon field, become columns.
        if (def.listed != 1 && def.type != TypeIcon)
            continue;
        snames entry;
        entry.title = def.title;
        entry.id = def.id;
        entry.title2 = def.title2;
        entry.values = def.values;
        entry.fieldIndex = i;
        entry.colWidth = def.colWidth;
        entry.type = def.type;
        entry.listed = def.listed;
        entry.lp = def.lp;
        columns.append(entry);
    }
}

QImage CDataFile::smallIcon() const
{
    // The 16×16 copy ignores the aspect ratio and is cached until genLocalData clears it.
    if (m_smallIcon.isNull() && !m_smallIconSource.isNull()) {
        m_smallIcon
            = m_smallIconSource.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    return m_smallIcon;
}

// Columns with lp 0 sort after all positioned ones and among themselves by title; the others sort
// by lp.
bool CDataFile::snamessortbylp(const snames &a, const snames &b)
{
    if (a.lp == 0 && b.lp == 0)
        return a.title < b.title;
    if (a.lp == 0)
        return false;
    if (b.lp == 0)
        return true;
    return a.lp < b.lp;
}

int CDataFile::getIndex(int recordId) const
{
    return doc.lines.indexOfId(recordId);
}

bool CDataFile::isDocEmpty() const
{
    // A document without path, file name or template, or whose template has no fields, counts as
    // empty.
    return cFilePath.isEmpty() || cFileName.isEmpty() || !doc.defLine
        || doc.defLine->fieldsSize() == 0;
}

bool CDataFile::isNewDoc() const
{
    return doc.lines.isEmpty();
}

int CDataFile::indexByFieldID(const QString &id) const
{
    return indexByFieldID(&doc.docHeader, id);
}

// The first field with that id, or -1 for a null header or no match.
int CDataFile::indexByFieldID(const QVector<sdtype> *header, const QString &id)
{
    if (!header)
        return -1;
    for (int i = 0; i < header->size(); ++i) {
        if (header->at(i).id == id)
            return i;
    }
    return -1;
}

// The first field of that type, or -1.
int CDataFile::indexByFieldType(EntryTypes t) const
{
    for (int i = 0; i < doc.docHeader.size(); ++i) {
        if (doc.docHeader.at(i).type == t)
            return i;
    }
    return -1;
}

QString CDataFile::sdoc::getFieldName(int i) const
{
    // Out of range gives a null QString.
    if (i < 0 || i >= docHeader.size())
        return QString();
    return docHeader.at(i).id;
}
