// The entry form's loader: one record into the editors, with the mass-edit
// marks, the web-search phrase and the window's place.
#include "appwindowhooks.h"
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
#include "ctextedit.h"
#include "cwview.h"
#include "editinglog.h"
#include "statictranslate.h"

#include <QDate>
#include <QIcon>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QScreen>
#include <QStackedWidget>
#include <QTime>

namespace {

using C = CDataFile;

// Each entry's widgets are laid out as label then editor, so the editor is the second widget; an
// entry with fewer than two widgets gives null, and every caller skips null.
QWidget *editorOf(const CEntryDlg::EditorEntry &entry)
{
    return entry.widgets.size() > 1 ? entry.widgets.at(1) : nullptr;
}

// Sets an editor's mark and gives it its style sheet again so that the
// selectors on the mark apply. An unchanged mark keeps its sheet: setting
// one costs more than loading the value.
void markEditor(QWidget *editor, const QString &mark)
{
    if (!editor || editor->property("isMassEdit").toString() == mark)
        return;
    editor->setProperty("isMassEdit", mark);
    // Setting the same sheet again makes Qt re-polish the widget, so selectors on the changed
    // isMassEdit property are matched anew.
    editor->setStyleSheet(editor->styleSheet());
}

} // namespace

// Keeps six significant digits: 12.5 gives "12.5", and 1234567 gives "1.23457e+06".
QString CEntryDlg::numberText(double value)
{
    return QString::number(value, 'g', 6);
}

// The title field's text, followed by the id field's text only when that field is a String field.
// For example, title "Penny" and id "A12" give "Penny A12", a missing title gives "A12", and an
// empty id gives the title alone.
QString CEntryDlg::searchPhrase(const CDataFile &db, const CDataFile::slinedata &record)
{
    const int titleField = db.indexByFieldID(QStringLiteral("title"));
    const QString title
        = titleField >= 0 ? record.getStringValue(titleField, C::TypeString, QString()) : QString();
    QString idText;
    const int idField = db.indexByFieldID(QStringLiteral("id"));
    if (idField >= 0 && db.doc.docHeader.at(idField).type == C::TypeString)
        idText = record.getStringValue(idField, C::TypeString, QStringLiteral("id"));
    if (idText.isEmpty())
        return title;
    return title.isEmpty() ? idText : title + QLatin1Char(' ') + idText;
}

// Centres the dialog over the main window, or over the desktop when mainWindow is null, then
// clamps only the left and top edges to the available area. For example, main (100,50,800,600) and
// dialog 1000x400 give x = 100 + (800-1000)/2 = 0 and y = 50 + 100 = 150; with available left 0
// this stays (0,150).
QPoint CEntryDlg::placeOverMainWindow(const QRect &mainWindow, const QSize &desktop,
                                      const QSize &dialog, const QRect &available)
{
    QPoint p;
    if (mainWindow.isNull()) {
        p = QPoint((desktop.width() - dialog.width()) / 2,
                   (desktop.height() - dialog.height()) / 2);
    } else {
        p = QPoint(mainWindow.x() + (mainWindow.width() - dialog.width()) / 2,
                   mainWindow.y() + (mainWindow.height() - dialog.height()) / 2);
    }
    return QPoint(qMax(p.x(), available.left()), qMax(p.y(), available.top()));
}

void CEntryDlg::updateLayout(CDataFile *cdata, CDataFile::slinedata *cld, bool newLD, int id,
                             bool massEdit, bool firstTab, bool conectFormulaAutoupdate)
{
    qCDebug(lcEditing) << "CEntryDlg::updateLayout(CDataFile *cdata, CDataFile::slinedata *cld, "
                          "bool newLD, int id, bool isMassEdit, bool isFirstTab, bool "
                          "conectFormulaAutoupdate)";
    if (!cdata) {
        qCDebug(lcEditing) << "ERR 516548489654 cdata == NULL";
        return;
    }
    // data is still the earlier database here, since it is replaced further down, so the forms
    // checked are those of the form already built whenever one exists.
    if (!cld || (data ? data : cdata)->doc.forms.isEmpty()) {
        qCDebug(lcEditing)
            << "CEntryDlg::updateLayout  (data->doc.forms.size()==0) || (cld==NULL) ";
        return;
    }
    // The editors show the last record until they are loaded: a focus the
    // load moves writes none of it into the new one.
    const QuietEditors quiet(this);
    m_leftForButton = false;
    setWrittenOnLeave(false);
    isMassEdit = massEdit;
    recordPosition = id;
    currentRecord = cld;
    data = cdata;
    data->setRecordsReleasedListener(this, [this] { releaseRecord(); });
    backupLineData();
    data->recalcAllFormulas = false;
    // The Category lists count the loaded item as it is now, whatever
    // changed it since it was last counted.
    data->categoryIndexUpdate(cld);

    // The first web line edit holds the search phrase and the second holds the start page address.
    if (!webLineEdits.isEmpty()) {
        if (auto *phrase = qobject_cast<QLineEdit *>(webLineEdits.at(0)))
            phrase->setText(searchPhrase(*data, *cld));
        if (webLineEdits.size() > 1) {
            if (auto *address = qobject_cast<QLineEdit *>(webLineEdits.at(1)))
                address->setText(searchStartPage());
        }
    }
    // Replaces whatever page the view held with an empty document for the newly loaded record.
    if (m_wview)
        m_wview->setHtml(QStringLiteral("<html><body></body></html>"));

    if (firstTab && tabList->count() > 0) {
        tabList->setCurrentRow(0);
        if (QListWidgetItem *first = tabList->item(0))
            first->setSelected(true);
        if (pageStack && pageStack->count() > 0)
            pageStack->setCurrentIndex(0);
    }
    OnChangeTab(nullptr, nullptr);

    const QString mark = massEdit ? QStringLiteral("true") : QStringLiteral("false");
    for (const EditorEntry &entry : editors)
        markEditor(editorOf(entry), mark);
    // The last two rows are the web-search and camera tabs, which are appended after the
    // template's pages, and mass edit hides them.
    if (tabList->count() > 1) {
        for (int row = tabList->count() - 2; row < tabList->count(); ++row)
            tabList->item(row)->setHidden(massEdit);
    }

    // A new record is filled from the template's default line when there is one; otherwise the
    // values come from cld itself.
    C::slinedata *source = newLD && data->doc.defLine ? data->doc.defLine : cld;
    // Cleared so that only fields loaded in this pass have a remembered text or number.
    m_loadedTexts.clear();
    m_loadedNumbers.clear();
    for (EditorEntry &entry : editors) {
        if (conectFormulaAutoupdate)
            connectEditor(entry);
        loadEditor(entry, source, newLD);
    }
    // Loading can change the property, so this pass marks again; editors whose mark is still equal
    // return at once inside markEditor.
    for (const EditorEntry &entry : editors)
        markEditor(editorOf(entry), mark);

    if (firstTab)
        placeWindow();
}

void CEntryDlg::placeWindow()
{
    QWidget *window = parentWidget();
    if (!window)
        return;
    ASCheckScreenBoundary(window);
    QRect main;
    // The main window is taken as the parent of the window's parent; when either is missing the
    // rectangle stays null and the dialog is centred on the desktop.
    if (QWidget *owner = window->parentWidget()) {
        if (QWidget *mainWindow = owner->parentWidget())
            main = QRect(mainWindow->x(), mainWindow->y(), mainWindow->width(),
                         mainWindow->height());
    }
    // The whole screen size is the fallback area when the window has no screen.
    QRect available(QPoint(0, 0), screenSize());
    if (const QScreen *screen = window->screen())
        available = screen->availableGeometry();
    window->move(placeOverMainWindow(main, screenSize(), window->size(), available));
}

// The write-on-change connections; made once per editor however often
// records are loaded, so one change saves once and recalculates once.
void CEntryDlg::connectEditor(EditorEntry &entry)
{
    QWidget *editor = editorOf(entry);
    // The set records each editor once, so repeated loads with conectFormulaAutoupdate never add a
    // second connection.
    if (!editor || m_connectedEditors.contains(editor))
        return;
    m_connectedEditors.insert(editor);
    // A tag editor writes back when its check list reports changed values, not on focus loss.
    if (auto *tags = qobject_cast<CCategoryManager *>(editor)) {
        connect(tags->checkList(), SIGNAL(valuesCustomChanged()), this, SLOT(OnEditorDone()),
                Qt::UniqueConnection);
        return;
    }
    // Image and formula editors get no write-on-change connection here; the formula widget's
    // formulaUpdated signal is connected when the form is built.
    if (qobject_cast<CImageManager *>(editor) || qobject_cast<CFormulaWidget *>(editor))
        return;
    // The string-based connect needs the signal to exist, so editors lacking focusOut() are
    // skipped rather than connected.
    if (editor->metaObject()->indexOfSignal("focusOut()") < 0)
        return;
    connect(editor, SIGNAL(focusOut()), this, SLOT(OnEditorDone()), Qt::UniqueConnection);
}

void CEntryDlg::loadEditor(const EditorEntry &entry, CDataFile::slinedata *source, bool newLD)
{
    // The static_casts below rely on placeField having created each editor from the same field
    // type, for example a CLineEdit for Number, Integer and String.
    QWidget *editor = editorOf(entry);
    const int f = entry.fieldIndex;
    if (!editor || f < 0 || f >= data->doc.docHeader.size())
        return;
    const C::sdtype &def = data->doc.docHeader.at(f);
    const QString &id = def.id;
    const auto t = C::EntryTypes(def.type);
    switch (def.type) {
    // The shown text and the value are both remembered per field. A number stores 0 as its second
    // value, while a location stores latitude and longitude.
    case C::TypeNumber: {
        const double value = source->getDoubleValue(f, t, id);
        const QString text = numberText(value);
        m_loadedTexts.insert(f, text);
        m_loadedNumbers.insert(f, { value, 0 });
        static_cast<CLineEdit *>(editor)->setText(text);
        break;
    }
    case C::TypeInteger:
        static_cast<CLineEdit *>(editor)->setText(QString::number(source->getIntValue(f, t, id)));
        break;
    case C::TypeDate:
        loadDate(static_cast<CDateEdit *>(editor), source->getIntValue(f, t, id), newLD);
        break;
    case C::TypeString: {
        const QString text = source->getStringValue(f, t, id);
        m_loadedTexts.insert(f, text);
        static_cast<CLineEdit *>(editor)->setText(text);
        break;
    }
    case C::TypeText: {
        auto *edit = static_cast<CTextEdit *>(editor);
        const QString text = source->getStringValue(f, t, id);
        m_loadedTexts.insert(f, text);
        edit->setPlainText(text);
        edit->ready();
        break;
    }
    case C::TypeImageList: {
        auto *images = static_cast<CImageManager *>(editor);
        images->clearAll();
        // References with id 0 are skipped.
        for (const idNameImg &ref : source->getListIdNameImg(f, id)) {
            if (ref.id != 0)
                images->addImage(ref, false);
        }
        // Only an existing record gets its first thumbnail selected.
        if (!newLD && images->thumbnailList() && images->thumbnailList()->count() > 0)
            images->thumbnailList()->setCurrentRow(0);
        images->updateStates();
        // Images cannot be changed during mass edit.
        images->setEnabled(!isMassEdit);
        break;
    }
    case C::TypeCategory:
        loadCategory(static_cast<CComboBox *>(editor), f, source->getStringValue(f, t, id));
        break;
    case C::TypeFixedCategory:
        loadFixedCategory(static_cast<CComboBox *>(editor), def.values,
                          source->getStringValue(f, t, id));
        break;
    case C::TypeTags: {
        auto *tags = static_cast<CCategoryManager *>(editor);
        // The tag editor is tied to the current record even when its values come from the default
        // line.
        tags->record = currentRecord;
        tags->clearAll();
        tags->setCategories(QList<QString>(def.values.cbegin(), def.values.cend()),
                            source->getListIntValue(f, t, id), newLD);
        tags->ready();
        break;
    }
    case C::TypeRating: {
        auto *rating = static_cast<CRatingWidget *>(editor);
        rating->rating = source->getIntValue(f, t, id);
        rating->update();
        break;
    }
    case C::TypeIcon: {
        auto *images = static_cast<CImageManager *>(editor);
        images->clearAll();
        // A value of 0 adds no icon; any other value is added with its number as its name.
        if (const int icon = source->getIntValue(f, t, id))
            images->addImage(idNameImg(icon, QString::number(icon)), false);
        break;
    }
    case C::TypeFormula:
        loadFormula(static_cast<CFormulaWidget *>(editor), f, source, newLD);
        break;
    case C::TypeLocation: {
        auto *location = static_cast<CLocationWidget *>(editor);
        const C::SDTLocation value = source->getStdLocation(f, id);
        const QString lat = numberText(value.latitude);
        const QString lon = numberText(value.longitude);
        m_loadedTexts.insert(f, lat + QLatin1Char('\n') + lon);
        m_loadedNumbers.insert(f, { value.latitude, value.longitude });
        location->pLatEdit()->setText(lat);
        location->pLonEdit()->setText(lon);
        location->ready();
        break;
    }
    case C::TypeTime: {
        const int v = source->getIntValue(f, t, id);
        // The value packs hour, minute and second as v >> 16, the next byte and the low byte. For
        // example, 14:30:05 is 14*65536 + 30*256 + 5 = 925189.
        static_cast<AweasomeTimeEdit *>(editor)->setTime(QTime(v >> 16, (v >> 8) & 255, v & 255));
        break;
    }
    default:
        break;
    }
}

void CEntryDlg::loadDate(CDateEdit *edit, int v, bool newLD)
{
    // Only for an existing record whose flag is 1 does the editor show the current-date option,
    // and a stored -1 then selects it.
    const bool templateRecord = !newLD && currentRecord->flag == 1;
    edit->showCurrentDate = templateRecord;
    edit->useCurrentDate = templateRecord && v == -1;
    edit->currentDateText
        = templateRecord ? StaticTranslate::t(QStringLiteral("Current date")) : QString();
    // A stored -1 shows today's date; any other value is split into three parts as top bits, next
    // byte and low byte.
    if (v == -1)
        edit->setDate(QDate::currentDate(), true, true, true);
    else
        edit->setDate(v >> 16, (v >> 8) & 255, v & 255);
}

void CEntryDlg::loadCategory(CComboBox *combo, int field, const QString &value)
{
    // The list changes only when a value appears in or leaves the database,
    // or the value list changes; an unchanged list is not filled again.
    const quint64 version = data->categoryValuesVersion(field);
    const QVariant filled = combo->property("categoryListVersion");
    // The list is refilled when it was never filled, when the field's version has changed, or when
    // the combo is empty.
    if (!filled.isValid() || filled.toULongLong() != version || combo->count() == 0) {
        combo->clear();
        combo->addItems(data->categoryValues(field));
        combo->setProperty("categoryListVersion", version);
    }
    // The text is set through the line editor, so a value missing from the list still shows as
    // typed.
    combo->lineEditor()->setText(value);
}

void CEntryDlg::loadFixedCategory(CComboBox *combo, const QVector<QString> &values,
                                  const QString &value)
{
    // The items are compared one by one with the field's values, and the list is refilled only if
    // any differ.
    bool same = combo->count() == values.size();
    for (int i = 0; same && i < values.size(); ++i)
        same = combo->itemText(i) == values.at(i);
    if (!same) {
        combo->clear();
        for (const QString &entry : values)
            combo->addItem(QIcon(), entry);
    }
    // A value that is not in the list falls back to the first item.
    const int match = values.indexOf(value);
    if (match >= 0)
        combo->setCurrentIndex(match);
    else if (combo->count() > 0)
        combo->setCurrentIndex(0); // where filling the list leaves it
}

void CEntryDlg::loadFormula(CFormulaWidget *cell, int f, CDataFile::slinedata *source, bool newLD)
{
    const QString &id = data->doc.docHeader.at(f).id;
    const QString script = source->getFormulaValue(f, id);
    m_loadedTexts.insert(f, script);
    cell->loadFormula(script);
    QString shown = source->getFormulaStringValue(f, id);
    // The number result is always read from the current record, including when the script comes
    // from the default line.
    const QString number = numberText(currentRecord->getSdtFormula(f, id).numberResult);
    // For a new record, the stored text is shown unless it is empty. For an existing record, an
    // empty or numeric text is replaced by the six-digit number result, so a stored "3.14159265"
    // shows as the number result formatted by numberText, while "abc" stays as it is.
    if (newLD) {
        if (shown.isEmpty())
            shown = number;
    } else {
        bool isNumber = false;
        shown.toFloat(&isNumber);
        if (shown.isEmpty() || isNumber)
            shown = number;
    }
    cell->setValueText(shown);
}
