/*
 * Builds the parser settings window from the merged mapping entries and writes the choices back
 * when it is destroyed. The constructor asks ParserMapping for the entries, which are the stored
 * mapping merged with the outputs the parser text offers. buildRows then makes a label and a field
 * list for each entry, and buildWindow wraps them in a scroll area sized to the shown rows. The
 * destructor reads each row's current list data and stores the written mapping under the key that
 * updater selected. A single-shot timer keeps the vertical scroll bar off until a delay has
 * passed.
 */
#include "cparsersettings.h"

#include "aweasomecombobox.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "cdatafile.h"
#include "parsermapping.h"
#include "scrollarea.h"
#include "statictranslate.h"

#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// The dialog id under which the application style looks up this window's widget styles.
const auto kParserSettingsDialog = DialogsID(5);

// Styles are applied only when both the settings and their style object exist; otherwise the
// widget is left as created.
void parserSettingsStyle(CAppSettings *settings, QWidget *widget, WidgetType kind)
{
    if (settings && settings->style)
        settings->style->setWidgetStyle(widget, kParserSettingsDialog, kind);
}

} // namespace

CParserSettings::CParserSettings(CDataFile *data, const QString &text, QWidget *parent,
                                 bool updater)
    : DialogHostWindow(parent)
    , m_data(data)
    , m_key(ParserMapping::mappingKey(updater))
{
    setObjectName(QStringLiteral("CParserSettings"));
    // Without a database no entries are prepared, so the window has no rows and the destructor
    // writes nothing.
    if (m_data) {
        // A database without its own settings uses a default-constructed CAppSettings to get the
        // local data path passed to offeredOutputs.
        const QString localData = m_data->settings ? m_data->settings->getLocalDataPath()
                                                   : CAppSettings().getLocalDataPath();
        m_entries = ParserMapping::prepare(m_data->doc.props, text, updater,
                                           ParserMapping::offeredOutputs(text, localData));
    }
    buildRows();
    buildWindow();
}

CParserSettings::~CParserSettings()
{
    // With no database there is no property map, so the rows' choices are dropped.
    if (!m_data)
        return;
    QList<parserField> chosen;
    for (const Row &row : qAsConst(m_rows)) {
        parserField field;
        field.type = row.type;
        field.name = row.name;
        // A row's list data is the field id, or an empty text for None, so an unmapped output is
        // written with an empty idName.
        field.idName = row.list->currentData().toString();
        chosen.append(field);
    }
    // Replaces the whole stored mapping under m_key, including the rows that were hidden.
    m_data->doc.props.insert(m_key, ParserMapping::writeMapping(chosen));
}

void CParserSettings::buildRows()
{
    CAppSettings *settings = m_data ? m_data->settings : nullptr;
    m_frame = new QFrame;
    auto *grid = new QGridLayout(m_frame);
    for (int i = 0; i < m_entries.size(); ++i) {
        const parserField &entry = m_entries.at(i);
        // Output names come from a downloaded parser: shown as text only.
        auto *label = new QLabel(QStringLiteral("<font color=\"black\">")
                                     + entry.name.toHtmlEscaped() + QStringLiteral("</font>"),
                                 m_frame);
        label->setTextFormat(Qt::RichText);
        label->setMaximumSize(120, 20);
        parserSettingsStyle(settings, label, WtLabel);
        grid->addWidget(label, i, 0);

        auto *list = new AweasomeComboBox(false, QStringLiteral("CParserSettings"), settings);
        list->setEnablePopupFix(true);
        list->setPopupFixOption(8);
        list->setFixedSize(120, 20);
        // Index 0 is always None with empty data. The database fields follow it, and only those
        // whose type can receive this output's type.
        list->addItem(tr_("None"), QString());
        if (m_data) {
            for (const CDataFile::sdtype &definition : qAsConst(m_data->doc.docHeader)) {
                if (ParserMapping::offers(entry.type, definition.type))
                    list->addItem(definition.title, definition.id);
            }
        }
        // A stored field that is no longer in the list makes findData return -1. Like an empty
        // idName, it then selects None at index 0.
        const int current = entry.idName.isEmpty() ? -1 : list->findData(entry.idName);
        list->setCurrentIndex(current > 0 ? current : 0);
        parserSettingsStyle(settings, list, WtComboBox);
        list->updateStyle();
        grid->addWidget(list, i, 1);
        // Hidden entries still get a row, so the destructor writes their choice back; shownRows
        // counts only the visible ones for sizing.
        if (entry.isHide) {
            label->hide();
            list->hide();
        }
        m_rows.append(Row { entry.name, list, entry.type });
    }
}

void CParserSettings::buildWindow()
{
    CAppSettings *settings = m_data ? m_data->settings : nullptr;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 9);
    m_scrollArea = new ScrollArea(settings, QStringLiteral("CParserSettings"), this);
    ScrollArea::setScrollBarStylesheet(m_scrollArea, settings,
                                       QStringLiteral("CParserSettings QScrollArea"));
    m_scrollArea->setBackgroundRole(QPalette::Dark);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frame->resize(300, 300);
    m_scrollArea->setWidget(m_frame);
    layout->addWidget(m_scrollArea);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(50);
    m_doneButton = new QPushButton(tr_("Done"), this);
    m_doneButton->setFixedSize(80, 20);
    parserSettingsStyle(settings, m_doneButton, WtAcceptButton);
    buttons->addWidget(m_doneButton);
    layout->addLayout(buttons);
    connect(m_doneButton, &QPushButton::clicked, this, &QDialog::accept);

    const int shown = shownRows();
    // Frame size is 25 pixels per shown row plus 65; for example, 4 shown rows give 275x165.
    m_frame->setFixedSize(275, 25 * shown + 65);
    setWindowTitle(tr_("Parser Settings"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::CustomizeWindowHint);
    QScreen *screen = QGuiApplication::primaryScreen();
    // Uses the screen of the parent's top-level window when it has a native handle, otherwise the
    // primary screen. When no screen is known, the height is taken as 768.
    if (parentWidget() && parentWidget()->window()->windowHandle())
        screen = parentWidget()->window()->windowHandle()->screen();
    fitToHeight(screen ? screen->availableGeometry().height() : 768);

    m_scrollBarTimer = new QTimer(this);
    m_scrollBarTimer->setSingleShot(true);
    connect(m_scrollBarTimer, &QTimer::timeout, this, &CParserSettings::enableVerticalScrollBar);
    // Both scroll bars start off; the timer switches the vertical one to as-needed after
    // ScrollBarDelayMs.
    m_scrollBarTimer->start(ScrollBarDelayMs);
}

int CParserSettings::shownRows() const
{
    int shown = 0;
    for (const parserField &entry : m_entries)
        shown += entry.isHide ? 0 : 1;
    return shown;
}

QSize CParserSettings::windowSize(int shownRows, int availableHeight)
{
    // Short lists get a height of 25 per row plus 120: 4 rows on a 1080-pixel screen give 300 <
    // 1080, so 285x220. Otherwise the height is capped at the available height minus 109: 40 rows
    // on 1080 give 1200, which is not below 1080, so 285x971.
    if (25 * shownRows + 200 < availableHeight)
        return QSize(285, 25 * shownRows + 120);
    return QSize(285, availableHeight - 109);
}

void CParserSettings::fitToHeight(int availableHeight)
{
    // The maximum equals the size, so the window cannot grow past the rule, and the minimum width
    // holds it at 285.
    const QSize size = windowSize(shownRows(), availableHeight);
    setMinimumWidth(size.width());
    setMaximumSize(size);
    resize(size);
}

void CParserSettings::enableVerticalScrollBar()
{
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

QString getIdField(CParserSettings *settings, const QString &name)
{
    // A null settings pointer gives a null text without consulting the mapping.
    return settings ? ParserMapping::getIdField(settings->entries(), name) : QString();
}
