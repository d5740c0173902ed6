// The entry form's layout: one label and one editor per field of the
// record template, on the grid of 8-pixel cells.
#include "aweasomelistwidget.h"
#include "aweasomepushbutton.h"
#include "aweasometimeedit.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "ccategorymanager.h"
#include "ccombobox.h"
#include "cdateedit.h"
#include "celistwidget.h"
#include "centrydlg.h"
#include "cformulawidget.h"
#include "checkboxcelistwidget.h"
#include "cimagemanager.h"
#include "clineedit.h"
#include "clocationwidget.h"
#include "cratingwidget.h"
#include "ctextedit.h"
#include "editinglog.h"
#include "fieldsheets.h"
#include "formgrid.h"
#include "scrollarea.h"
#include "statictranslate.h"

#include <QLabel>
#include <QListWidgetItem>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>

namespace {

// What the write-back keeps of a typed value: editors stop input there.
constexpr int kNumberLength = 2000;
constexpr int kStringLength = 1000;
constexpr int kCategoryLength = 200;
constexpr int kTextLength = 4000;

bool isPlacedType(int type)
{
    return type >= 0 && type <= 16 && type != CDataFile::TypeNone && type != CDataFile::TypeUnnamed
        && type != CDataFile::TypeAuthors;
}

// Types none of a Category list's parts (its line edit, popup frame, list
// view, scroll bars and scroller arrows) is or derives from: the rules of
// its kind's sheet for them can style nothing in the list, and the list's
// sheet is parsed at every polish. Tool buttons stay: a line edit may hold
// some.
const QStringList &comboAbsentParts()
{
    static const QStringList types = {
        QStringLiteral("QPushButton"),    QStringLiteral("QCheckBox"),
        QStringLiteral("QRadioButton"),   QStringLiteral("QTextEdit"),
        QStringLiteral("QPlainTextEdit"), QStringLiteral("QAbstractSpinBox"),
        QStringLiteral("QSpinBox"),       QStringLiteral("QDoubleSpinBox"),
        QStringLiteral("QDateTimeEdit"),  QStringLiteral("QDateEdit"),
        QStringLiteral("QTimeEdit"),      QStringLiteral("CDateEdit"),
        QStringLiteral("QTableView"),     QStringLiteral("QTableWidget"),
        QStringLiteral("QHeaderView"),    QStringLiteral("QTableCornerButton"),
        QStringLiteral("QListWidget"),    QStringLiteral("CCategoryManager"),
        QStringLiteral("CImageManager"),
    };
    return types;
}

QString comboPopupRules(const QString &prefix, const CAppSettings *settings)
{
    const QColor border = settings && settings->style
        ? settings->style->generateStyleColor(QStringLiteral("aaaaaa"), 0)
        : QColor(0xaa, 0xaa, 0xaa);
    return prefix
        + QStringLiteral("  AweasomeComboBox[m_pPageSeq=true][AweasomeComboBox_=true] "
                         "QAbstractItemView[AweasomeComboBoxView_=true]  { border: 1px solid ")
        + border.name()
        + QStringLiteral("; margin-top: 1px; margin-bottom: 0px; margin-left: 0px; "
                         "margin-right: 0px;  }    ")
        + prefix
        + QStringLiteral(" AweasomeComboBox[m_pPageSeq=true]  > QWidget[popup_=true] { border: "
                         "none; padding-bottom: 10px;  }");
}

} // namespace

void CEntryDlg::discardForm()
{
    // The old editors must not write into a record while they go: losing
    // the focus on the way out would otherwise run the write on change.
    for (const EditorEntry &entry : editors) {
        for (QWidget *widget : entry.widgets) {
            widget->disconnect(this);
            if (auto *tags = qobject_cast<CCategoryManager *>(widget))
                tags->checkList()->disconnect(this);
        }
    }
    editors.clear();
    m_connectedEditors.clear();
    m_loadedTexts.clear();
    sharedImageList = nullptr;
    imageListHome = QRect();
    imageListHomePage = nullptr;
    {
        const QSignalBlocker blocker(tabList);
        qDeleteAll(tabItems);
        tabItems.clear();
        tabList->clear();
    }
    // The list's border rule goes in once: added at every rebuild it made
    // the sheet, and the time to apply it, grow with each template change.
    const QString tabRule = QStringLiteral("QListWidget { border-left: 2px solid #B6B6B6; "
                                           "padding-left: 5px; padding-top: 5px;}");
    if (!tabList->styleSheet().endsWith(tabRule))
        tabList->setStyleSheet(tabList->styleSheet() + tabRule);
    // Taking the shown page out of the stack would show the next one, and
    // showing a page polishes every editor on it: an empty page is shown
    // while the old pages go.
    if (pageStack && !pageWidgets.isEmpty()) {
        auto *blank = new QWidget(pageStack);
        pageStack->addWidget(blank);
        pageStack->setCurrentWidget(blank);
        for (QWidget *page : qAsConst(pageWidgets))
            pageStack->removeWidget(page);
        qDeleteAll(pageWidgets);
        pageStack->removeWidget(blank);
        delete blank;
    } else {
        qDeleteAll(pageWidgets);
    }
    pageWidgets.clear();
    roundButtons.clear();
    webLineEdits.clear();
    ebayButton = amazonButton = delcampeButton = openUrlButton = nullptr;
    backButton = captureButton = nullptr;
    imageHint = nullptr;
    webFrame = nullptr;
    graphicsView = nullptr;
    camera = nullptr;
}

QWidget *CEntryDlg::addPage()
{
    // Made in the stack: a page moved into it later would restyle all it
    // holds on the way.
    auto *page = new QWidget(pageStack ? pageStack : static_cast<QWidget *>(this));
    page->setStyleSheet(QStringLiteral("QWidget { background: transparent; border: none; }"));
    pageWidgets.append(page);
    return page;
}

void CEntryDlg::releaseRecord()
{
    m_leftForButton = false;
    setWrittenOnLeave(false);
    currentRecord = nullptr;
    recordPosition = -1;
    const QList<CCategoryManager *> tagsEditors = findChildren<CCategoryManager *>();
    for (CCategoryManager *tags : tagsEditors)
        tags->record = nullptr;
}

void CEntryDlg::updateLayout(CDataFile *dataFile, bool connect)
{
    const QuietEditors quiet(this);
    qCDebug(lcEditing) << "updateLayout1";
    result = -1;
    data = dataFile;
    if (data)
        data->setRecordsReleasedListener(this, [this] { releaseRecord(); });
    if (!data || data->doc.forms.isEmpty())
        return;
    // A new form follows a new database or a changed template: the Category
    // lists are counted again at the first load.
    data->categoryIndexReset();
    QFont tabFont;
    tabFont.setPixelSize(int(12 * m_scale));
    discardForm();

    const auto &forms = data->doc.forms;
    for (int i = 0; i < forms.size(); ++i) {
        QListWidgetItem *item
            = addTabItem(forms.at(i).second, StaticTranslate::t(forms.at(i).first), tabFont);
        if (i == 0)
            item->setData(389, 389);
        tabItems.append(item);
        addPage();
    }
    buildWebSearchTab(tabFont);
    buildCameraTab(tabFont);
    tabList->setCurrentRow(0);
    for (QWidget *page : qAsConst(pageWidgets))
        pageStack->addWidget(page);
    pageStack->setCurrentIndex(0);

    QVector<QList<QWidget *>> tabChains(pageWidgets.size());
    QHash<QWidget *, QRect> grid;
    int right = 0;
    int bottom = 0;
    const int templatePages = tabItems.size();
    for (int f = 0; f < data->doc.docHeader.size(); ++f) {
        const CDataFile::sdtype &def = data->doc.docHeader.at(f);
        // Page numbers past the template's pages would land on the web and
        // camera tabs: such fields stay off the form.
        if (def.page <= 0 || def.page > templatePages || !isPlacedType(def.type))
            continue;
        QWidget *page = pageWidgets.at(def.page - 1);
        QRect labelRect;
        QRect editorRect;
        bool inTabOrder = false;
        auto *label = new QLabel(page);
        QWidget *editor = placeField(f, page, connect, labelRect, editorRect, inTabOrder);
        label->setAlignment(Qt::Alignment(CAppStyle::getAlignment(def.props, true)));
        label->setText(def.title);
        // The label's sheet is the field's title font and colour alone
        // (genStyleToItem below replaces any sheet it had).
        labelRect = FormGrid::unpackRect(def.itemPos[0], def.itemSize[0]);
        for (const QRect &r : { labelRect, editorRect }) {
            right = qMax(right, r.x() + r.width() - 1);
            bottom = qMax(bottom, r.y() + r.height() - 1);
        }
        grid.insert(label, labelRect);
        grid.insert(editor, editorRect);
        EditorEntry entry;
        entry.widgets = { label, editor };
        entry.fieldIndex = f;
        editors.append(entry);
        if (inTabOrder)
            tabChains[def.page - 1].append(editor);
        CAppStyle::genStyleToItem(label, editor, def.props, m_scale);
        if (auto *rating = qobject_cast<CRatingWidget *>(editor))
            rating->setStyleSheet(rating->getDefaultStyle());
        else if (auto *time = qobject_cast<AweasomeTimeEdit *>(editor))
            time->setStyleSheet(time->getDefaultStyle());
        else if (auto *images = qobject_cast<CImageManager *>(editor))
            images->restyleImgList();
    }

    firstPageSize = QSize(int((right + 20) * m_scale), int((bottom + 20) * m_scale));
    firstPageSizeKnown = true;
    if (isFirstTab)
        pageStack->resize(firstPageSize);

    const double s = m_scale;
    for (const EditorEntry &entry : editors) {
        for (QWidget *widget : entry.widgets) {
            const QRect r = grid.value(widget);
            widget->resize(qRound(r.width() * s), qRound(r.height() * s));
            widget->move(qRound(r.x() * s), qRound(r.y() * s));
        }
        if (sharedImageList && entry.widgets.at(1) == sharedImageList) {
            imageListHome = sharedImageList->geometry();
            imageListHomePage = sharedImageList->parentWidget();
        }
    }
    // The hint names the image list: without one it would stand alone.
    if (imageHint)
        imageHint->setVisible(sharedImageList != nullptr);
    for (QList<QWidget *> &chain : tabChains) {
        sortByTabOrder(chain);
        for (int i = 0; i + 1 < chain.size(); ++i)
            QWidget::setTabOrder(chain.at(i), chain.at(i + 1));
    }
    // The first page shows now, not at the stack's next turn, so that its
    // first editor can hold the focus.
    if (!tabChains.isEmpty() && !tabChains.first().isEmpty()) {
        pageWidgets.first()->show();
        tabChains.first().first()->setFocus(Qt::OtherFocusReason);
    }
    qCDebug(lcEditing) << "entry form built:" << editors.size() << "fields";
}

// Makes the editor of field f on page; the label's geometry is the
// caller's. Returns the editor with its grid geometry in editorRect.
QWidget *CEntryDlg::placeField(int f, QWidget *page, bool connect, QRect &, QRect &editorRect,
                               bool &inTabOrder)
{
    const CDataFile::sdtype &def = data->doc.docHeader.at(f);
    const CAppStyle *style = m_settings ? m_settings->style : nullptr;
    auto styled = [style](QWidget *widget, WidgetType kind) {
        if (style)
            style->setWidgetStyle(widget, DlgEditor, kind);
    };
    const Qt::Alignment valueAlign(CAppStyle::getAlignment(def.props, false));
    editorRect = FormGrid::unpackRect(def.itemPos[1], def.itemSize[1]);
    QWidget *editor = nullptr;
    QList<QWidget *> redesign;
    bool hasFocusOut = false;
    inTabOrder = true;
    switch (def.type) {
    case CDataFile::TypeNumber:
    case CDataFile::TypeInteger:
    case CDataFile::TypeString: {
        auto *edit = new CLineEdit(page);
        edit->modifierFlag = &ctrlHeld;
        edit->setMaxLength(def.type == CDataFile::TypeString ? kStringLength : kNumberLength);
        edit->setAlignment(valueAlign);
        styled(edit, WtLineEdit);
        editor = edit;
        redesign = { edit };
        hasFocusOut = true;
        break;
    }
    case CDataFile::TypeDate: {
        auto *edit = new CDateEdit(m_settings ? m_settings->knDataPath : QString(), &ctrlHeld, page,
                                   nullptr);
        edit->setAlignment(valueAlign);
        styled(edit, WtLineEdit);
        edit->setDisplayFormat(data->doc.dateFormat);
        editor = edit;
        redesign = { edit, edit->getDownBut() };
        hasFocusOut = true;
        break;
    }
    case CDataFile::TypeText: {
        auto *edit = new CTextEdit(&ctrlHeld, QStringLiteral("QWidget"), page, data);
        edit->setMaxLength(kTextLength);
        styled(edit, WtLineEdit);
        editor = edit;
        redesign = { edit };
        hasFocusOut = true;
        break;
    }
    case CDataFile::TypeImageList:
    case CDataFile::TypeIcon: {
        const bool icon = def.type == CDataFile::TypeIcon;
        auto *images
            = new CImageManager(nullptr, page, icon ? 1 : 36, m_storage, m_settings, this, m_scale);
        images->setProperty("isCImageManager", true);
        images->dataFile = data;
        if (icon) {
            images->scaleOnAdd = true;
            images->scaleTo = QSize(64, 64);
        }
        styled(images, WtImageList);
        if (images->thumbnailList())
            styled(images->thumbnailList(), WtEditorList);
        // The Image List at index 2 is the one the web search and camera tabs
        // show and add their pictures to; any other stays on its own page
        // only.
        if (!icon && f == 2)
            sharedImageList = images;
        editor = images;
        redesign = { images };
        inTabOrder = false;
        break;
    }
    case CDataFile::TypeCategory:
    case CDataFile::TypeFixedCategory: {
        // The combo is polished when made: its kind's sheet, its own rules,
        // the popup rules and the field's font go in then, as one sheet, and
        // the property the popup rules select on is set before.
        const QString prefix = QStringLiteral("CEntryDlgWin CEntryDlg QWidget ");
        AweasomeComboBox::InitialLook look;
        look.leadingSheet = FieldSheets::editorSheet(
            style ? FieldSheets::withoutRulesFor(FieldSheets::widgetSheet(style, WtComboBox),
                                                 comboAbsentParts())
                  : QString(),
            def.props, m_scale);
        look.trailingSheet = comboPopupRules(prefix, m_settings);
        look.properties.append(qMakePair(QByteArrayLiteral("m_pPageSeq"), QVariant(true)));
        auto *combo = new CComboBox(true, prefix, m_settings, &ctrlHeld, page, nullptr, look);
        for (const QString &value : def.values)
            combo->addItem(value);
        const bool typed = def.type == CDataFile::TypeCategory;
        combo->lineEditor()->setReadOnly(!typed);
        if (typed)
            combo->lineEditor()->setMaxLength(kCategoryLength);
        combo->lineEditor()->setAlignment(valueAlign);
        combo->setEnableComboBoxViewHeightAndPositionFix(true);
        combo->setPopupViewWidthShift(0);
        combo->setPopupViewHeightShift(1);
        combo->setPopupViewLeftShift(-1);
        editor = combo;
        redesign = { combo };
        hasFocusOut = true;
        break;
    }
    case CDataFile::TypeTags: {
        auto *tags = new CCategoryManager(&ctrlHeld, data, m_settings, f, page, m_scale);
        styled(tags, WtSettingsList);
        styled(tags->checkList(), WidgetType(20));
        tags->checkList()->addDefaultStylesheet();
        editor = tags;
        redesign = { tags };
        inTabOrder = false;
        break;
    }
    case CDataFile::TypeRating: {
        auto *rating = new CRatingWidget(&ctrlHeld, page);
        rating->editable = true;
        styled(rating, WtRating);
        const QString colour = def.props.value(QStringLiteral("Edit/Color"));
        if (!colour.isEmpty() && QColor(colour).isValid()) {
            rating->starColor = QColor(colour);
            rating->useDefaultColor = false;
        }
        editor = rating;
        inTabOrder = false;
        hasFocusOut = true;
        break;
    }
    case CDataFile::TypeFormula: {
        auto *formula = new CFormulaWidget(&ctrlHeld, data, m_settings, page, f);
        formula->lineEdit()->setAlignment(valueAlign);
        styled(formula, WtLineEdit);
        QObject::connect(formula, &CFormulaWidget::formulaUpdated, this,
                         &CEntryDlg::OnFormulaUpdated);
        editor = formula;
        redesign = { formula };
        break;
    }
    case CDataFile::TypeLocation: {
        auto *location = new CLocationWidget(&ctrlHeld, m_settings, page);
        styled(location, WtLineEdit);
        editor = location;
        redesign
            = { location, location->pLatEdit(), location->pLonEdit(), location->pActionButton() };
        hasFocusOut = true;
        break;
    }
    case CDataFile::TypeTime: {
        auto *time = new AweasomeTimeEdit(QStringLiteral("CEntryDlg QWidget "), &ctrlHeld,
                                          m_settings, page);
        time->setDisplayFormat(QStringLiteral("HH:mm"));
        time->setAlignment(valueAlign);
        styled(time, WtLineEdit);
        editor = time;
        hasFocusOut = true;
        break;
    }
    default:
        break;
    }
    editor->setGeometry(editorRect);
    for (QWidget *widget : redesign) {
        if (widget)
            widget->setProperty("redesign06062017", true);
    }
    if (connect && hasFocusOut) {
        // Every editor class with a focus-out signal names it focusOut().
        QObject::connect(editor, SIGNAL(focusOut()), this, SLOT(OnEditorDone()),
                         Qt::UniqueConnection);
    }
    return editor;
}
