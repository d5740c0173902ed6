/*
 * Runs the Add window, where an item is found online by the title or code the user types, or
 * entered by hand from those two texts. A poll timer waits until both boxes stop changing and then
 * asks the Script host to search. The host answers through searchResult, which fills the list row
 * by row while each thumbnail downloads in a nested loop, so ticks, clicks and newer results can
 * arrive mid-fill and are checked after every row. Auto-Add or a double-click asks the host for
 * the chosen hit's details; the host's blockInterface(false) then builds the fields and closes the
 * window. AddFromWeb::run opens the window modally and hands back the record and result code.
 */
#include "cadddlg.h"

#include "appwindowhooks.h"
#include "aweasomecombobox.h"
#include "aweasomelistwidget.h"
#include "aweasomepushbutton.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "cinfodlgwin.h"
#include "cparsersettings.h"
#include "iconengine.h"
#include "parsermapping.h"
#include "script.h"
#include "statictranslate.h"
#include "webimportlog.h"
#include "webrules.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

namespace {

// Style id under which CAppStyle styles every widget of this dialog.
const auto kAddDialog = DialogsID(5);
// The dialog and its host window get these as both minimum and maximum size, so the window cannot
// be resized.
constexpr int kAddWidth = 685;
constexpr int kAddHeight = 410;
// The hit index of a listed item; items without it are message lines.
constexpr int kHitRole = Qt::UserRole + 1;

// searchResult recognises the list's "searching" state by comparing a row's text with this line,
// so both places must use this one function.
QString addSearchingLine()
{
    return tr_("Searching online ...");
}

} // namespace

// Read only when a poll starts, so a change affects only polls started afterwards.
int CAddDlg::pollIntervalMs = CAddDlg::PollIntervalMs;

// Builds the widgets, places them at fixed positions, connects the Script host's signals, loads
// the parser and starts the poll.
CAddDlg::CAddDlg(CDataFile *data, CAppSettings *settings, QWidget *parent)
    : CParserTools(parent)
    , m_settings(settings)
    , m_windowTitle(tr_("Add"))
{
    dataFile = data;
    // The Script has no parent; the destructor deletes it.
    m_host = new Script(data, nullptr);
    setAttribute(Qt::WA_MouseTracking);
    setObjectName(QStringLiteral("CAddDlg"));

    const QString className = QStringLiteral("CAddDlg");
    m_titleLabel = new QLabel(tr_("Title"), this);
    m_titleLabel->resize(200, 24);
    m_titleBox = new QLineEdit(this);
    m_titleBox->resize(330, 24);
    m_codeLabel = new QLabel(tr_("Code"), this);
    m_codeLabel->resize(330, 24);
    m_codeBox = new QLineEdit(this);
    m_codeBox->resize(330, 24);
    // Each clear button sits at the right end of its box, in the 22 px padding initStyle adds; the
    // poll shows it only while the box has text.
    for (AweasomePushButton **clear : { &m_titleClear, &m_codeClear }) {
        *clear = new AweasomePushButton(this, fa::times, QColor(QStringLiteral("#808080")), 0.6,
                                        false, true);
        (*clear)->setActiveColors(QColor(QStringLiteral("#999")), QColor(QStringLiteral("#999")));
        (*clear)->setFixedSize(20, 20);
        (*clear)->hide();
    }
    m_list = new AweasomeListWidget(settings, className, this);
    m_list->resize(665, 250);
    m_list->setIconSize(QSize(64, 64));
    m_list->setMovement(QListView::Static);
    m_list->setSpacing(1);
    m_list->setWordWrap(true);
    m_list->setMinimumHeight(64);
    m_autoAdd = new AweasomePushButton(this, fa::plus, QColor(Qt::white), 0.5, false, true);
    m_autoAdd->setText(tr_("Auto-Add"));
    m_manual = new AweasomePushButton(this, fa::plus, QColor(Qt::white), 0.5, false, true);
    m_manual->setText(tr_("Manual"));
    for (AweasomePushButton *button : { m_autoAdd, m_manual }) {
        button->setTextColor(QColor(Qt::white));
        button->setFixedSize(120, 44);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    }
    m_sourceLabel = new QLabel(tr_("Get info from:"), this);
    m_sourceLabel->resize(125, 24);
    m_localisationLabel = new QLabel(tr_("Localization"), this);
    m_localisationLabel->resize(120, 24);
    m_source = new AweasomeComboBox(false, className, settings, this);
    m_source->resize(170, 25);
    m_localisation = new AweasomeComboBox(false, className, settings, this);
    m_localisation->resize(170, 25);
    m_source->setEnablePopupFix(true);
    m_source->setPopupFixOption(3);
    m_localisation->setEnablePopupFix(true);
    m_localisation->setPopupFixOption(6);
    m_settingsButton = new QToolButton(this);
    m_settingsButton->setText(QString(QChar(ushort(fa::cog))));
    m_settingsButton->resize(30, 25);
    m_settingsButton->setToolTip(tr_("Settings"));

    connect(m_autoAdd, &QAbstractButton::clicked, this, &CAddDlg::autoAddButtonClicked);
    connect(m_manual, &QAbstractButton::clicked, this, &CAddDlg::autoManualButtonClicked);
    connect(m_settingsButton, &QAbstractButton::clicked, this, &CAddDlg::slotOpenParserSet);
    connect(m_titleClear, &QAbstractButton::clicked, m_titleBox, &QLineEdit::clear);
    connect(m_codeClear, &QAbstractButton::clicked, m_codeBox, &QLineEdit::clear);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &CAddDlg::OnItemDoubleClicked);

    // Called before the widgets are placed, because it fixes the dialog's and host window's size.
    initStyle();

    // Rows are placed up from the bottom: with h = 410 the buttons sit at y 350, the labels at 345
    // and the combo boxes at 369.
    const int h = kAddHeight;
    m_titleLabel->move(10, 5);
    m_titleBox->move(10, 30);
    m_titleClear->move(10 + 330 - 22, 30 + 2);
    m_codeLabel->move(345, 5);
    m_codeBox->move(345, 30);
    m_codeClear->move(345 + 330 - 22, 30 + 2);
    m_list->move(10, 60);
    m_autoAdd->move(10, h - 60);
    m_manual->move(140, h - 60);
    m_sourceLabel->move(275, h - 65);
    m_localisationLabel->move(460, h - 65);
    m_source->move(275, h - 41);
    m_localisation->move(460, h - 41);
    m_settingsButton->move(645, h - 41);

    connect(m_host, &Script::searchResult, this, &CAddDlg::searchResult);
    connect(m_host, &Script::statusMes, this, &CAddDlg::statusMes);
    connect(m_host, &Script::blockInterface, this, &CAddDlg::finish);
    // A loaded image builds the fields with an empty selection.
    connect(this, &CParserTools::loadedImage, this, qOverload<>(&CAddDlg::getFields));

    // A detail fetch the host never ends (a piece that never hands its
    // values over) is given up once the host would have ended a working one.
    m_fetchTimer = new QTimer(this);
    m_fetchTimer->setSingleShot(true);
    // The check makes a tick that comes after finish or fetchFailed already ended the fetch do
    // nothing.
    connect(m_fetchTimer, &QTimer::timeout, this, [this] {
        if (!m_fetching)
            return;
        qCDebug(lcWebImport) << "detail fetch timed out";
        fetchFailed();
    });

    // Loading before the poll starts matters: without a parser disableUI leaves the source box
    // disabled, and the poll ignores every tick while it is.
    loadScripts();
    startPoll();
    // When embedded in a host window, that window becomes a dialog with only a title bar and a
    // close button.
    if (QWidget *host = window(); host != this)
        host->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                             | Qt::CustomizeWindowHint);
}

CAddDlg::~CAddDlg()
{
    // The poll is killed before the host it talks to is deleted.
    stopPoll();
    delete m_host;
}

// Applies the application style when the settings carry one; the icon font, the clear-button
// padding and the fixed size are applied with or without it.
void CAddDlg::initStyle()
{
    CAppStyle *style = m_settings ? m_settings->style : nullptr;
    if (style) {
        style->setWidgetStyle(this, kAddDialog, WtContent);
        // The buttons' own font is read before styling and set again afterwards, so it wins over
        // the style's font.
        const QFont custom = m_autoAdd->getCustomFont();
        style->setWidgetStyle(m_autoAdd, kAddDialog, WtButton);
        m_autoAdd->setFont(custom);
        style->setWidgetStyle(m_manual, kAddDialog, WtButton);
        m_manual->setFont(custom);
        style->setWidgetStyle(m_settingsButton, kAddDialog, WtButton);
        updateAweasomeButtonsBackgroundColor();
    }
    // The property is the selector the appended style sheet rules match, limiting them to this
    // button.
    m_settingsButton->setProperty("prsSettingBut", true);
    m_settingsButton->setStyleSheet(
        m_settingsButton->styleSheet()
        + QStringLiteral(" CAddDlg QToolButton[prsSettingBut=true] { color: white; padding-top: "
                         "0px;}")
        + QStringLiteral(" CAddDlg QToolButton[prsSettingBut=true] { font-size: 14pt; }"));
    m_settingsButton->setFont(IconEngine::getFont(false));
    m_settingsButton->setStyleSheet(m_settingsButton->styleSheet()
                                    + QStringLiteral(" CAddDlg QToolButton[prsSettingBut=true] { "
                                                     "font-family: '")
                                    + IconEngine::getFontName() + QStringLiteral("';  }"));
    // The 22 px right padding keeps typed text clear of the clear button placed 22 px from the
    // box's right edge.
    for (QLineEdit *box : { m_titleBox, m_codeBox }) {
        if (style)
            style->setWidgetStyle(box, kAddDialog, WtLineEdit);
        box->setStyleSheet(box->styleSheet()
                           + QStringLiteral(" QWidget { padding: 0px 22px 0px 0px; }"));
    }
    if (style) {
        for (QLabel *label : { m_titleLabel, m_codeLabel, m_sourceLabel, m_localisationLabel })
            style->setWidgetStyle(label, kAddDialog, WtLabel);
        style->setWidgetStyle(m_source, kAddDialog, WtComboBox);
        style->setWidgetStyle(m_localisation, kAddDialog, WtComboBox);
        style->setWidgetStyle(m_list, kAddDialog, WtEditorList);
    }
    m_source->updateStyle();
    m_localisation->updateStyle();

    // Only a separate host window is titled, fixed in size and centred over its owner.
    QWidget *host = window();
    if (host != this) {
        host->setWindowTitle(m_windowTitle);
        host->setMinimumSize(kAddWidth, kAddHeight);
        host->setMaximumSize(kAddWidth, kAddHeight);
    }
    resize(kAddWidth, kAddHeight);
    if (host != this) {
        host->resize(kAddWidth, kAddHeight);
        DialogHostWindow::centreOverOwner(host, QSize(kAddWidth, kAddHeight));
    }
}

void CAddDlg::updateAweasomeButtonsBackgroundColor()
{
    // Without a style there is no colour to generate, so the buttons keep theirs.
    CAppStyle *style = m_settings ? m_settings->style : nullptr;
    if (!style)
        return;
    for (AweasomePushButton *button : { m_autoAdd, m_manual })
        button->setBackgroundColor(style->generateStyleColor(QStringLiteral("a0a0a0"), 0),
                                   style->generateStyleColor(QStringLiteral("777777"), 0));
}

// --- parser, source and localisation ------------------------------------------

void CAddDlg::loadScripts()
{
    // With parser sections the UI is enabled and the one source is offered; with none the UI is
    // disabled, which keeps the poll idle.
    m_source->clear();
    loadedParser = CParserTools::loadParsers(m_settings);
    m_host->setScript(loadedParser);
    if (!loadedParser.sections.isEmpty()) {
        enableUI();
        m_host->setTypeOperation(QStringLiteral("Colnect"));
        m_source->addItem(QStringLiteral("Varozo"));
    } else {
        disableUI();
    }
    QString language;
    // The stored name is split on "[#]": three parts give the third as the language ("A[#]B[#]en"
    // gives "en"), two parts the second. slotParserSave always writes the three-part form.
    const QString stored
        = dataFile ? dataFile->doc.props.value(ParserMapping::sourceNameKey()) : QString();
    if (!stored.isEmpty()) {
        const QStringList parts = stored.split(QStringLiteral("[#]"), Qt::KeepEmptyParts);
        m_source->setCurrentIndex(0);
        if (parts.size() == 3)
            language = parts.at(2);
        else if (parts.size() == 2)
            language = parts.at(1);
    }
    // Fills the localisations and selects the stored language when it is among them.
    slotParserSel(QString(), language);
}

// Lists the host's languages and selects item, or the first entry when item is not listed.
void CAddDlg::slotParserSel(const QString &, const QString &item)
{
    m_localisation->clear();
    m_localisation->addItems(m_host->getParserLang());
    const int found = m_localisation->findText(item);
    m_localisation->setCurrentIndex(found >= 0 ? found : 0);
    m_host->setFieldsColnect(QStringLiteral("Varozo"));
    // The change signals are connected once only, and only after the first fill, so refilling
    // neither doubles the connections nor saves during the initial fill.
    if (m_listsConnected)
        return;
    m_listsConnected = true;
    connect(m_source, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CAddDlg::slotParserSave);
    connect(m_localisation, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CAddDlg::slotParserSave);
    // The host's language follows the localisation box's text.
    connect(m_localisation, &QComboBox::currentTextChanged, m_host, &Script::setLang);
}

// Triggered by a change of source or localisation.
void CAddDlg::slotParserSave(int)
{
    // The next tick searches the standing texts again in the new setting.
    m_searchedTitle.clear();
    m_searchedCode.clear();
    // Stored in the three-part form loadScripts reads back.
    if (dataFile)
        dataFile->doc.props.insert(ParserMapping::sourceNameKey(),
                                   QStringLiteral("Colnect[#]Varozo[#]")
                                       + m_localisation->currentText());
}

void CAddDlg::slotOpenParserSet()
{
    // Opens the parser settings modally for the host's current selection.
    CParserSettings settings(dataFile, selection(), this, false);
    settings.exec();
}

QString CAddDlg::selection()
{
    return m_host->getParserSel(QStringLiteral("Colnect"));
}

// --- the poll -------------------------------------------------------------------

void CAddDlg::startPoll()
{
    // A negative id means no poll is running, so a second start keeps the one timer.
    if (m_pollTimer < 0)
        m_pollTimer = startTimer(pollIntervalMs, Qt::CoarseTimer);
}

void CAddDlg::stopPoll()
{
    // The id is reset so a later startPoll can start the timer again.
    if (m_pollTimer >= 0)
        killTimer(m_pollTimer);
    m_pollTimer = -1;
}

// Debounces the typed texts: a search starts only after both boxes stayed the same for
// StableTicksToSearch ticks and differ from the last pair searched.
void CAddDlg::timerEvent(QTimerEvent *event)
{
    // Timers other than the poll belong to the base class.
    if (event->timerId() != m_pollTimer) {
        CParserTools::timerEvent(event);
        return;
    }
    // The source box is disabled without a parser and while a detail fetch runs, so no search
    // starts then.
    if (!m_source->isEnabled())
        return;
    const QString title = m_titleBox->text();
    const QString code = m_codeBox->text();
    m_titleClear->setVisible(!title.isEmpty());
    m_codeClear->setVisible(!code.isEmpty());
    // During a fill the list is being built, so it is not cleared even when the boxes are empty.
    if (title.isEmpty() && code.isEmpty() && !m_filling)
        m_list->clear();
    if (title == m_seenTitle && code == m_seenCode) {
        // Capped at 1000 so the counter cannot overflow while the texts stay unchanged.
        if (m_stableTicks <= 999)
            ++m_stableTicks;
    } else {
        m_stableTicks = 0;
        m_seenTitle = title;
        m_seenCode = code;
    }
    if (m_stableTicks < StableTicksToSearch)
        return;
    // A pair already searched is not searched again; slotParserSave clears the stored pair to
    // force a new search.
    if (title == m_searchedTitle && code == m_searchedCode)
        return;
    m_searchedTitle = title;
    m_searchedCode = code;
    // Tells a fill still running in searchResult's nested loop that its results are stale.
    m_searchChanged = true;
    // At least two characters are needed in one box: title "a" with an empty code counts as
    // searched but sends no request.
    if (title.size() > 1 || code.size() > 1) {
        if (!m_filling)
            showSingleLine(addSearchingLine());
        checkOnCurenParser(title, code);
    }
}

// The texts are also kept for getFields, which adds them to the item.
void CAddDlg::checkOnCurenParser(const QString &title, const QString &code)
{
    setInputTitle(title);
    setInputCode(code);
    m_inputTitle = title;
    m_inputCode = code;
    m_host->setNameAndCode(title, code, QStringLiteral("Colnect"), QStringLiteral("Varozo"),
                           m_localisation->currentText());
}

// --- the result list --------------------------------------------------------------

void CAddDlg::showSingleLine(const QString &text)
{
    // The added row has no hit index, so rowIsHit rejects it.
    m_list->clear();
    m_list->addItem(text);
}

// Clears the base class's link and picture lists as well as the hits.
void CAddDlg::clearResults()
{
    m_list->clear();
    ahref.clear();
    ahrefi.clear();
    ahreftext.clear();
    pixmaps.clear();
    m_ids.clear();
    m_images.clear();
    m_names.clear();
}

// A row is a hit only when it carries a hit index below the number of stored ids; after
// clearResults empties m_ids, rows left from an older fill fail this.
bool CAddDlg::rowIsHit(int row) const
{
    if (row < 0 || row >= m_list->count())
        return false;
    const QVariant hit = m_list->item(row)->data(kHitRole);
    return hit.isValid() && hit.toInt() < m_ids.size();
}

void CAddDlg::statusMes(const QString &message)
{
    // Empty messages leave the list as it is.
    if (message.isEmpty())
        return;
    showSingleLine(StaticTranslate::t(message));
}

void CAddDlg::searchResult(const QStringList &images, const QStringList &names,
                           const QStringList &ids)
{
    // While not ready, button clicks are stored as pending instead of acting on a half-filled
    // list.
    m_ready = false;
    m_searchChanged = false;
    ahref.clear();
    ahrefi.clear();
    ahreftext.clear();
    pixmaps.clear();
    m_ids = ids;
    m_images = images;
    m_names = names;
    m_list->clear();
    // Keeps the poll from clearing the list and double-clicks from adding while rows are added.
    m_filling = true;
    m_actionPending = false;
    // Only as many hits as all three lists hold.
    const int hits = qMin(ids.size(), qMin(images.size(), names.size()));
    // Tells whether the dialog was deleted while a thumbnail was awaited.
    QPointer<CAddDlg> alive(this);
    for (int i = 0; i < hits; ++i) {
        // The texts changed mid-fill: if the list shows only the searching line, that state is
        // kept; otherwise the results go and the searching line is shown when a box has two or
        // more characters.
        if (m_searchChanged) {
            if (m_list->count() == 1 && m_list->item(0)->text() == addSearchingLine())
                break;
            clearResults();
            if (m_titleBox->text().size() > 1 || m_codeBox->text().size() > 1)
                showSingleLine(addSearchingLine());
            break;
        }
        // A click arrived mid-fill: filling stops so it acts on the rows already listed.
        if (m_actionPending)
            break;
        // The thumbnail's download waits in a nested loop: ticks, clicks and
        // a newer search are handled meanwhile.
        const QPixmap picture = Script::getImagePixmap(images.at(i));
        if (!alive)
            return;
        // A nested searchResult replaced m_ids; this older loop stops without adding its rows to
        // the newer list.
        if (m_ids != ids)
            break; // a newer list was filled meanwhile
        // Backslashes are removed from the shown name.
        auto *item = new QListWidgetItem(QString(names.at(i)).remove(QLatin1Char('\\')));
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        item->setIcon(QIcon(picture));
        item->setSizeHint(QSize(480, 68));
        // The row keeps its hit index so it maps to m_ids and images, whatever other rows the list
        // holds.
        item->setData(kHitRole, i);
        m_list->addItem(item);
    }
    m_filling = false;
    // A pending Manual wins over a pending add; a pending add runs only when the current row is a
    // hit.
    if (m_manualPending) {
        m_manualPending = false;
        m_actionPending = false;
        OnManual();
    } else if (m_actionPending) {
        m_actionPending = false;
        if (rowIsHit(m_list->currentRow()))
            OnAdd(false);
    }
    // Set after the pending action, so clicks made meanwhile are still deferred.
    m_ready = true;
}

// --- actions ------------------------------------------------------------------------

void CAddDlg::autoAddButtonClicked()
{
    // Automatic: with no hit selected nothing happens, unlike a manual add.
    if (m_ready)
        OnAdd(true);
    else
        m_actionPending = true;
}

void CAddDlg::autoManualButtonClicked()
{
    if (m_ready) {
        OnManual();
    } else {
        // Both flags are set so the fill loop stops at its next row.
        m_manualPending = true;
        m_actionPending = true;
    }
}

void CAddDlg::OnAdd()
{
    // Non-automatic, so a selection that is not a hit falls back to manual entry.
    OnAdd(false);
}

void CAddDlg::OnItemDoubleClicked(QListWidgetItem *)
{
    // Deferred until the fill ends, when the current row is checked.
    if (m_filling) {
        m_actionPending = true;
        return;
    }
    if (rowIsHit(m_list->currentRow()))
        OnAdd(false);
}

// Starts the detail fetch for the selected hit; the host ends it through blockInterface, which
// reaches finish.
void CAddDlg::OnAdd(bool automatic)
{
    const int row = m_list->currentRow();
    // A message line or no selection opens manual entry, except from Auto-Add, which does nothing.
    if (!rowIsHit(row)) {
        if (!automatic)
            OnManual();
        return;
    }
    const int hit = m_list->item(row)->data(kHitRole).toInt();
    // The UI and poll stay off until finish or fetchFailed.
    disableUI();
    stopPoll();
    m_fetching = true;
    showSingleLine(tr_("Downloading item info ..."));
    // The timer fires kFetchSlackMs after the host's own limit, so a host that ends the fetch
    // itself, successfully or not, does so first.
    m_fetchTimer->start(Script::detailFetchLimitMs() + kFetchSlackMs);
    m_host->addWebId(m_ids.at(hit));
}

void CAddDlg::finish(bool b)
{
    // A true value is ignored; only the end of a running fetch builds the item.
    if (b || !m_fetching)
        return; // a late end of a fetch given up builds nothing
    m_fetching = false;
    m_fetchTimer->stop();
    if (m_host->detailFailed()) {
        fetchFailed();
        return;
    }
    getFields(selection());
}

// Shows the failure and restores the controls and the poll, so the user can pick again.
void CAddDlg::fetchFailed()
{
    m_fetching = false;
    m_fetchTimer->stop();
    showSingleLine(tr_("The item could not be downloaded."));
    enableUI();
    startPoll();
}

void CAddDlg::getFields()
{
    // Reached through loadedImage, with an empty selection.
    getFields(QString());
}

void CAddDlg::getFields(const QString &str)
{
    // 1 marks an item added from the web; OnManual sets 0; run returns it through resultCode().
    m_resultCode = 1;
    itemResult = m_host->getPres();
    // The typed texts travel with the item, for a mapping that names them.
    if (!m_inputTitle.isEmpty() && !itemResult.values.contains(QStringLiteral("Input Title")))
        itemResult.values.insert(QStringLiteral("Input Title"), m_inputTitle);
    if (!m_inputCode.isEmpty() && !itemResult.values.contains(QStringLiteral("Input Code")))
        itemResult.values.insert(QStringLiteral("Input Code"), m_inputCode);
    CParserTools::getFields(str);
    // Closed before signalNextStep is emitted.
    closeHost();
    emit signalNextStep();
}

void CAddDlg::OnManual()
{
    // Without a data file nothing more happens and the window stays open.
    stopPoll();
    if (!dataFile)
        return;
    auto *record = new CDataFile::slinedata;
    // A new record, filled from the document's default line when there is one.
    dataFile->construcDataLine(record);
    if (dataFile->doc.defLine)
        dataFile->copyDataLine(dataFile->doc.defLine, record, nullptr);
    newRecord = record;
    // A non-empty "Ignore diaeresis" property picks the text setter for the unmodified value.
    const bool fold = !dataFile->doc.props.value(QStringLiteral("Ignore diaeresis")).isEmpty();
    const QVector<CDataFile::sdtype> &header = dataFile->doc.docHeader;
    // Only columns with id "title" or "id" are filled, from the matching box; the other columns
    // keep their defaults.
    for (int i = 0; i < header.size(); ++i) {
        const QString id = header.at(i).id;
        QString text;
        if (id == QLatin1String("title"))
            text = m_titleBox->text();
        else if (id == QLatin1String("id"))
            text = m_codeBox->text();
        // An empty box leaves that column's value untouched.
        if (text.isEmpty())
            continue;
        const auto type = CDataFile::EntryTypes(header.at(i).type);
        record->setStringValue(i, text, type, id);
        if (fold)
            record->setTextValueNoModified(i, text, type, id);
        else
            record->setStringValueNoModified(i, text, type, id);
    }
    m_resultCode = 0;
    // Closing ends the window's exec in AddFromWeb::run, which takes newRecord.
    closeHost();
}

void CAddDlg::OnExit()
{
    // Closes without building a record.
    stopPoll();
    closeHost();
}

void CAddDlg::OnHide()
{
    window()->showMinimized();
}

void CAddDlg::closeHost()
{
    // The poll and fetch timer are stopped so neither fires after the window closes.
    stopPoll();
    m_fetchTimer->stop();
    m_fetching = false;
    window()->close();
}

void CAddDlg::enableUI()
{
    // The settings button is not in the list, so it stays usable in every state.
    for (QWidget *control :
         std::initializer_list<QWidget *> { m_titleBox, m_codeBox, m_autoAdd, m_manual, m_list,
                                            m_source, m_localisation, m_titleClear, m_codeClear })
        control->setEnabled(true);
}

void CAddDlg::disableUI()
{
    for (QWidget *control :
         std::initializer_list<QWidget *> { m_titleBox, m_codeBox, m_autoAdd, m_manual, m_list,
                                            m_source, m_localisation, m_titleClear, m_codeClear })
        control->setEnabled(false);
}

// --- painting and dragging ------------------------------------------------------

void CAddDlg::paintEvent(QPaintEvent *event)
{
    // With a style the dialog draws its own frame and skips the base painting.
    if (m_settings && m_settings->style) {
        QPainter painter(this);
        m_settings->style->drawMainDlg(painter, this, DialogsID(2), false);
        return;
    }
    CParserTools::paintEvent(event);
}

void CAddDlg::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        CParserTools::mousePressEvent(event);
        return;
    }
    // A left press on the dialog's own area starts a drag of the host window; the grab keeps moves
    // coming here.
    m_pressPoint = event->pos();
    m_dragging = true;
    grabMouse();
}

void CAddDlg::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging || event->pos() == m_pressPoint)
        return;
    QWidget *host = window();
    // Moves the window by the offset from the press point: a press at (100, 20) and a move to
    // (130, 25) shift it by (30, 5).
    host->move(host->x() + event->pos().x() - m_pressPoint.x(),
               host->y() + event->pos().y() - m_pressPoint.y());
}

void CAddDlg::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging) {
        CParserTools::mouseReleaseEvent(event);
        return;
    }
    // Ends the drag and releases the grab taken on press.
    m_dragging = false;
    releaseMouse();
}

void CAddDlg::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
}

// --- the host window and the command -----------------------------------------------

CAddDlgWin::CAddDlgWin(CDataFile *data, CAppSettings *settings, QWidget *parent)
    : DialogHostWindow(parent)
{
    // The dialog is the host window's main widget; run reads its record and result from it.
    mainWidget = new CAddDlg(data, settings, this);
}

namespace AddFromWeb {

CDataFile::slinedata *run(CDataFile *data, CAppSettings *settings, QWidget *owner, int *result)
{
    // -1 stands until a window has run.
    if (result)
        *result = -1;
    // Without a parser the window could offer no source at all: the command
    // says why instead of opening it.
    if (CParserTools::loadParsers(settings).sections.isEmpty()) {
        CInfoDlgWin::showInfoMessageBox(
            tr_("Add"), tr_("No parser file was found: items cannot be added from the web."),
            settings, owner);
        return nullptr;
    }
    // The window lives on the stack; exec returns once closeHost closes it.
    CAddDlgWin window(data, settings, owner);
    window.exec();
    CDataFile::slinedata *record = window.mainWidget->newRecord;
    // The record is taken from the dialog and its field cleared before the window is destroyed; it
    // stays null when no record was built.
    window.mainWidget->newRecord = nullptr;
    if (result)
        *result = window.mainWidget->resultCode();
    return record;
}

} // namespace AddFromWeb
