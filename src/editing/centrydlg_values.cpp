// The entry form's values: loading a record, writing it back, Apply and
// Cancel.
#include "aweasomelistwidget.h"
#include "aweasometimeedit.h"
#include "ccategorymanager.h"
#include "ccombobox.h"
#include "cdateedit.h"
#include "centrydlg.h"
#include "cformulawidget.h"
#include "checkboxcelistwidget.h"
#include "cimagemanager.h"
#include "clineedit.h"
#include "clocationwidget.h"
#include "cratingwidget.h"
#include "cstorage.h"
#include "ctextedit.h"
#include "cwebpage.h"
#include "cwview.h"
#include "editinglog.h"
#include "passprogress.h"

#include <QApplication>
#include <QDateTime>
#include <QGraphicsScene>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRandomGenerator>

namespace {

using C = CDataFile;

// What the write-back keeps of a value the user changed.
constexpr int kStringKept = 1000;
constexpr int kTextKept = 4000;
constexpr int kCategoryKept = 200;
constexpr int kFormulaKept = 2000;

// A number as typed: the C form first, then the user's own.
double readNumber(const QString &text)
{
    bool ok = false;
    const double c = text.trimmed().toDouble(&ok);
    if (ok)
        return c;
    const double local = QLocale().toDouble(text.trimmed(), &ok);
    return ok ? local : 0;
}

// The editor of an entry; null for an entry without one.
QWidget *valueEditorOf(const CEntryDlg::EditorEntry &entry)
{
    return entry.widgets.size() > 1 ? entry.widgets.at(1) : nullptr;
}

// Copies field i of from into to by type, the search form included.
void copyField(const C::slinedata *from, C::slinedata *to, int i, int type, const QString &id)
{
    const auto t = C::EntryTypes(type);
    switch (type) {
    case C::TypeNumber:
        to->setDoubleValue(i, from->getDoubleValue(i, t, id), id);
        break;
    case C::TypeInteger:
    case C::TypeDate:
    case C::TypeRating:
    case C::TypeUnnamed:
    case C::TypeTime:
        to->setIntValue(i, from->getIntValue(i, t, id), t, id);
        break;
    case C::TypeString:
    case C::TypeText:
        to->setStringValue(i, from->getStringValue(i, t, id), t, id);
        to->setStringValueNoModified(i, from->getStringValueNoModified(i, t, id), t, id);
        break;
    case C::TypeImageList:
        to->setListIdNameImg(i, from->getListIdNameImg(i, id), id);
        break;
    case C::TypeCategory:
    case C::TypeFixedCategory:
        to->setStringValue(i, from->getStringValue(i, t, id), t, id);
        break;
    case C::TypeTags:
        to->setListIntValue(i, from->getListIntValue(i, t, id), id);
        break;
    case C::TypeIcon:
        to->setSdtIcon(i, from->getSdtIcon(i, id), id);
        break;
    case C::TypeAuthors:
        to->setListStringValue(i, from->getStringList(i, id), id);
        break;
    case C::TypeFormula:
        to->setSdtFormula(i, from->getSdtFormula(i, id), id);
        break;
    case C::TypeLocation:
        to->setSdtLocation(i, from->getStdLocation(i, id), id);
        break;
    default:
        break;
    }
}

int packedDate(const CDateEdit *edit)
{
    const QDate date = edit->date();
    const int year = edit->yearHidden ? 0 : date.year();
    const int month = edit->monthHidden ? 0 : date.month();
    const int day = edit->dayHidden ? 0 : date.day();
    return (year << 16) + (month << 8) + day;
}

} // namespace

void CEntryDlg::OnOk()
{
    OnOk(false);
}

void CEntryDlg::OnOk(bool noExit)
{
    const QuietEditors quiet(this);
    m_leftForButton = false;
    setWrittenOnLeave(false);
    ctrlHeld = false;
    enterHeld = false;
    if (!data) {
        qCDebug(lcEditing) << "ERR 32144698541 data == NULL";
        return;
    }
    if (!currentRecord) {
        emit itemUpdated(nullptr);
        if (!noExit) {
            runEnd = RunEnd::Ok;
            closeHost();
        }
        return;
    }
    for (const EditorEntry &entry : editors) {
        const int f = entry.fieldIndex;
        if (f >= currentRecord->fieldsSize())
            continue;
        // In a mass edit an earlier save on focus-out took the fields not
        // changed then out of the combined record; one changed since gets
        // its value back.
        if (currentRecord->isFieldNull(f) && isMassEdit && valueEditorOf(entry)
            && valueEditorOf(entry)->property("isMassEdit").toString() == QLatin1String("true|edited")
            && f < data->doc.docHeader.size()) {
            const CDataFile::sdtype &def = data->doc.docHeader.at(f);
            QVector<CDataFile::SDT_ClassName *> fields = currentRecord->getFields();
            fields[f] = CDataFile::newField(C::EntryTypes(def.type), def.id);
            currentRecord->setFields(fields);
        }
        if (!currentRecord->isFieldNull(f))
            writeEditor(entry);
    }
    {
        // The user waits on the formulas: the wait cursor until they are
        // done, gone before the message of a formula stopped.
        const CDataFile::FormulaPass pass(data);
        const PassProgress waiting(nullptr, QString(), 0);
        if (data->recalcAllFormulas)
            data->calcFormulaAll();
        else
            data->calcFormula(currentRecord, recordPosition);
    }
    data->categoryIndexUpdate(currentRecord);
    if (isMassEdit) {
        // Only what the user changed goes into the selected items: fields
        // whose editors were left alone and fields without an editor drop
        // out of the combined record.
        QSet<int> edited;
        for (const EditorEntry &entry : editors) {
            const QWidget *editor = valueEditorOf(entry);
            if (editor && editor->property("isMassEdit").toString() == QLatin1String("true|edited"))
                edited.insert(entry.fieldIndex);
        }
        for (int f = 0; f < data->doc.docHeader.size() && f < currentRecord->fieldsSize(); ++f) {
            if (edited.contains(f) || currentRecord->isFieldNull(f))
                continue;
            const CDataFile::sdtype &def = data->doc.docHeader.at(f);
            currentRecord->deleteField(f, data, C::EntryTypes(def.type), def.id);
        }
    }
    result = 0;
    currentRecord->time = QDateTime::currentDateTimeUtc();
    emit itemUpdated(currentRecord);
    if (!noExit) {
        runEnd = RunEnd::Ok;
        closeHost();
    }
}

void CEntryDlg::writeEditor(const EditorEntry &entry)
{
    QWidget *editor = valueEditorOf(entry);
    const int f = entry.fieldIndex;
    if (!editor || f < 0 || f >= data->doc.docHeader.size())
        return;
    const CDataFile::sdtype &def = data->doc.docHeader.at(f);
    const QString &id = def.id;
    const auto t = C::EntryTypes(def.type);
    // A value whose editor still shows what was loaded goes back whole; the
    // limits apply to what the user typed.
    auto kept = [this, f](const QString &shown, int limit) {
        const auto loaded = m_loadedTexts.constFind(f);
        if (loaded != m_loadedTexts.constEnd() && shown == loaded->left(shown.size())
            && (shown.size() == loaded->size() || shown.size() == limit))
            return *loaded;
        return shown.left(limit);
    };
    const bool fold = !data->doc.props.value(QStringLiteral("Ignore diaeresis")).isEmpty();
    switch (def.type) {
    case C::TypeNumber: {
        // The form shows six digits; a text left as loaded keeps the
        // stored number whole.
        const QString text = static_cast<CLineEdit *>(editor)->text();
        const bool untouched = m_loadedNumbers.contains(f) && m_loadedTexts.value(f) == text;
        currentRecord->setDoubleValue(f, untouched ? m_loadedNumbers.value(f).first : readNumber(text),
                                      id);
        break;
    }
    case C::TypeInteger:
        currentRecord->setIntValue(f, static_cast<CLineEdit *>(editor)->text().toInt(nullptr, 10),
                                   t, id);
        break;
    case C::TypeDate: {
        auto *edit = static_cast<CDateEdit *>(editor);
        currentRecord->setIntValue(f, packedDate(edit), t, id);
        if (currentRecord->flag == 1 && edit->useCurrentDate)
            currentRecord->setIntValue(f, -1, t, id);
        break;
    }
    case C::TypeString:
    case C::TypeText: {
        const QString shown = def.type == C::TypeString
            ? static_cast<CLineEdit *>(editor)->text()
            : static_cast<CTextEdit *>(editor)->toPlainText();
        const QString text = kept(shown, def.type == C::TypeString ? kStringKept : kTextKept);
        currentRecord->setStringValue(f, text, t, id);
        if (fold)
            currentRecord->setTextValueNoModified(f, text, t, id);
        else
            currentRecord->setStringValueNoModified(f, text, t, id);
        break;
    }
    case C::TypeImageList: {
        const QList<idNameImg> list = static_cast<CImageManager *>(editor)->imageList;
        currentRecord->setListIdNameImg(f, list, id);
        applyImageRules(f, list);
        break;
    }
    case C::TypeCategory:
        currentRecord->setStringValue(
            f, kept(static_cast<CComboBox *>(editor)->lineEditor()->text(), kCategoryKept), t, id);
        break;
    case C::TypeFixedCategory:
        currentRecord->setStringValue(f, static_cast<CComboBox *>(editor)->lineEditor()->text(), t,
                                      id);
        break;
    case C::TypeTags: {
        auto *tags = static_cast<CCategoryManager *>(editor);
        tags->updateCatList();
        currentRecord->setListIntValue(f, tags->tickedPositions(), id);
        break;
    }
    case C::TypeRating:
        currentRecord->setIntValue(f, static_cast<CRatingWidget *>(editor)->rating, t, id);
        break;
    case C::TypeIcon: {
        const QList<idNameImg> list = static_cast<CImageManager *>(editor)->imageList;
        currentRecord->setIntValue(f, list.isEmpty() ? 0 : list.first().id, t, id);
        break;
    }
    case C::TypeFormula:
        currentRecord->setFormulaValue(
            f, kept(static_cast<CFormulaWidget *>(editor)->formula(), kFormulaKept), id);
        break;
    case C::TypeLocation: {
        auto *location = static_cast<CLocationWidget *>(editor);
        const QString lat = location->pLatEdit()->text();
        const QString lon = location->pLonEdit()->text();
        if (m_loadedNumbers.contains(f)
            && m_loadedTexts.value(f) == lat + QLatin1Char('\n') + lon) {
            const QPair<double, double> loaded = m_loadedNumbers.value(f);
            currentRecord->setSdtLocation(f, loaded.first, loaded.second, id);
        } else {
            currentRecord->setSdtLocation(f, readNumber(lat), readNumber(lon), id);
        }
        break;
    }
    case C::TypeTime: {
        const QTime time = static_cast<AweasomeTimeEdit *>(editor)->time();
        currentRecord->setIntValue(f, (time.hour() << 16) + (time.minute() << 8) + time.second(), t,
                                   id);
        break;
    }
    default:
        break;
    }
}

// The item's icon follows the first picture of the built-in "images" list,
// and the thumbnails of the record are made again.
void CEntryDlg::applyImageRules(int f, const QList<idNameImg> &list)
{
    const auto &header = data->doc.docHeader;
    const bool hasIcon = header.size() > 1 && header.at(1).type == C::TypeIcon;
    const QString iconId = hasIcon ? header.at(1).id : QString();
    if (hasIcon && header.at(f).id == QLatin1String("images") && !list.isEmpty()) {
        const qint64 random = QRandomGenerator::global()->bounded(RAND_MAX);
        currentRecord->setIntValue(1, list.first().id, C::TypeIcon, iconId);
        currentRecord->setIconUid(1, QDateTime::currentMSecsSinceEpoch() + (random << 24), iconId);
    }
    const int p = data->getIndex(currentRecord->id);
    if (p < 0 || !m_storage)
        return;
    QList<QImage> icons;
    long long uid = 0;
    if (hasIcon) {
        const C::SDTIcon icon = currentRecord->getSdtIcon(1, iconId);
        icons = currentRecord->getListImages(1, C::TypeIcon, iconId);
        uid = icon.iconUid;
    }
    m_storage->loadThumbIcon(p, icons, uid, list, true, false, -1);
}

void CEntryDlg::OnApply()
{
    OnOk(true);
    backupLineData();
}

void CEntryDlg::OnOkNotExit()
{
    if (doOnOkNotExit)
        OnOk(true);
}

// Not for a focus that the form's own work moves, nor for a press on OK,
// Apply or Cancel, which write (or throw away) the values themselves: one
// press runs the formulas once and shows their message once.
void CEntryDlg::OnEditorDone()
{
    if (m_quietEditors > 0)
        return;
    const QWidget *next = QApplication::focusWidget();
    if (next && (next == okButton || next == applyButton || next == cancelButton)) {
        m_leftForButton = doOnOkNotExit;
        return;
    }
    if (!doOnOkNotExit) {
        OnFormulaUpdated();
        return;
    }
    writeAsLeft();
}

void CEntryDlg::writeLeftEditor()
{
    if (m_leftForButton && m_quietEditors == 0)
        writeAsLeft();
}

void CEntryDlg::writeAsLeft()
{
    // The write worked the formulas out with the values.
    OnOk(true);
    if (!currentRecord || !data)
        return;
    setWrittenOnLeave(true);
    showFormulaResults();
    emit formulasRecalculated();
}

void CEntryDlg::setWrittenOnLeave(bool written)
{
    if (written == m_writtenOnLeave)
        return;
    m_writtenOnLeave = written;
    // Only while it matters: then any input into the form may change what
    // an editor shows.
    if (written)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

void CEntryDlg::OnCancel()
{
    restoreLineData();
    runEnd = RunEnd::Cancel;
    closeHost();
}

void CEntryDlg::OnExit()
{
    writeLeftEditor();
    if (searchPage)
        searchPage->triggerAction(QWebEnginePage::Stop);
    runEnd = RunEnd::Cancel;
    closeHost();
}

void CEntryDlg::OnFormulaUpdated()
{
    if (!currentRecord || !data)
        return;
    const auto &header = data->doc.docHeader;
    for (const EditorEntry &entry : editors) {
        const int i = entry.fieldIndex;
        if (i >= header.size())
            return;
        if (header.at(i).type != C::TypeFormula)
            continue;
        auto *cell = qobject_cast<CFormulaWidget *>(valueEditorOf(entry));
        if (!cell)
            continue;
        const QString script = cell->formula().left(kFormulaKept);
        if (i >= currentRecord->fieldsSize() || currentRecord->isFieldNull(i))
            return;
        currentRecord->setFormulaValue(i, script, header.at(i).id);
    }
    {
        const QuietEditors quiet(this);
        const CDataFile::FormulaPass pass(data);
        const PassProgress waiting(nullptr, QString(), 0);
        data->calcFormula(currentRecord, recordPosition);
    }
    showFormulaResults();
    emit formulasRecalculated();
}

void CEntryDlg::showFormulaResults()
{
    const auto &header = data->doc.docHeader;
    for (const EditorEntry &entry : editors) {
        auto *cell = qobject_cast<CFormulaWidget *>(valueEditorOf(entry));
        const int i = entry.fieldIndex;
        if (!cell || i >= header.size() || header.at(i).type != C::TypeFormula
            || i >= currentRecord->fieldsSize() || currentRecord->isFieldNull(i))
            continue;
        const QString &id = header.at(i).id;
        const QString result = currentRecord->getFormulaStringValue(i, id);
        cell->setValueText(result.isEmpty()
                               ? numberText(currentRecord->getSdtFormula(i, id).numberResult)
                               : result);
    }
}

void CEntryDlg::OnFormulaUpdateInMotion() {}

void CEntryDlg::handleKey(int key)
{
    qCDebug(lcEditing) << "CEntryDlg::handleKey  " << key;
}

void CEntryDlg::backupLineData()
{
    if (!data || !currentRecord)
        return;
    freeBackup();
    m_backup = std::make_unique<CDataFile::slinedata>();
    data->construcDataLine(m_backup.get());
    const auto &header = data->doc.docHeader;
    for (int i = 0; i < header.size() && i < currentRecord->fieldsSize(); ++i) {
        if (currentRecord->isFieldNull(i))
            m_backup->deleteField(i);
        else
            copyField(currentRecord, m_backup.get(), i, header.at(i).type, header.at(i).id);
    }
    m_backupTime = currentRecord->time;
}

void CEntryDlg::restoreLineData()
{
    m_leftForButton = false;
    if (!currentRecord || !m_backup)
        return;
    for (int i = 0; i < currentRecord->fieldsSize(); ++i)
        currentRecord->deleteField(i);
    currentRecord->setFields(m_backup->getFields());
    // The record owns the values now; the next Cancel without a new load
    // finds no backup and leaves them alone.
    m_backup->clearFields();
    m_backup.reset();
    currentRecord->time = m_backupTime;
    if (data)
        data->categoryIndexUpdate(currentRecord);
}

void CEntryDlg::freeBackup()
{
    m_backup.reset();
}

CEntryDlg::~CEntryDlg()
{
    // A harvest answered while the search page goes away finds no dialog.
    stopWebSearch();
    // The scene owns the web view through its proxy; a view not in a scene
    // is the dialog's alone.
    delete scene;
    delete m_wview.data();
    delete searchPage;
    freeBackup();
}
