/*
 * Builds the designer column that holds two icon lists, pages above and blocks below, each with
 * three glyph buttons under it, and lays them out by hand on every resize. A press on a tile in
 * either list starts a timer. Each tick hands both lists the drag parent so they can process their
 * items. The timer stops once neither list is busy. The drag parent is found once in the
 * constructor by walking up the parent chain, and the top-level window stands in when the chain is
 * too short.
 */
#include "creportpepages.h"

#include "cappsettings.h"
#include "cappstyle.h"
#include "ciconlist.h"
#include "iconengine.h"
#include "statictranslate.h"

#include <QPainter>
#include <QPushButton>
#include <QStyleOption>
#include <QTimerEvent>
#include <QVariant>

namespace {

constexpr int pollMs = 30;

} // namespace

CReportPEPages::CReportPEPages(CDataFile *df, CAppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , m_dataFile(df)
    , m_settings(settings)
{
    m_pPagesList = new CIconList(df, settings, this);
    m_pPagesList->resize(100, 300);
    m_pBlocksList = new CIconList(df, settings, this);
    m_pBlocksList->resize(100, 300);
    // makeButton reads m_settings, which the initializer list has already set, so the buttons get
    // the application style.
    m_pAddBlock = makeButton(IconEngine::IconPlus, "Add Block");
    m_pDelBlock = makeButton(IconEngine::IconMinus, "Delete Block");
    m_pBlockProp = makeButton(IconEngine::IconCog, "Block Properties");
    m_pAddPage = makeButton(IconEngine::IconPlus, "Add Pages");
    m_pDelPage = makeButton(IconEngine::IconMinus, "Delete Pages");
    m_pPageProp = makeButton(IconEngine::IconCog, "Pages Properties");

    // The loop walks up from the parent twice, so m_dragParent ends as this widget's third
    // ancestor. A shorter chain leaves it null, and dragParent() then returns window().
    QWidget *p = parentWidget();
    for (int i = 1; i < 3 && p; ++i)
        p = p->parentWidget();
    m_dragParent = p;

    // The poll runs only while a tile is pressed or dragged.
    connect(m_pPagesList, &CIconList::pressStarted, this, &CReportPEPages::startPolling);
    connect(m_pBlocksList, &CIconList::pressStarted, this, &CReportPEPages::startPolling);
}

// Makes a 20x20 child button whose text is the icon-font glyph and whose tooltip is translated. It
// applies the application style only when both settings and style exist. The appended style-sheet
// rule selects buttons by the reload_font property set just before, giving them the icon font
// family at 14pt.
QPushButton *CReportPEPages::makeButton(int glyph, const char *tooltip)
{
    auto *button = new QPushButton(
        IconEngine::text(static_cast<IconEngine::IconAweasome>(glyph), false), this);
    button->resize(20, 20);
    button->setToolTip(StaticTranslate::t(QString::fromLatin1(tooltip)));
    if (m_settings && m_settings->style)
        m_settings->style->setWidgetStyle(button, DlgEditor, WtButton);
    button->setProperty("reload_font", true);
    button->setFont(IconEngine::getFont(false));
    button->setStyleSheet(styleSheet()
                          + QStringLiteral("CReportPEPages QPushButton[reload_font=true] { "
                                           "font-family: '")
                          + IconEngine::getFontName()
                          + QStringLiteral("'; font-size: 14pt; padding-top: 2px;  }"));
    return button;
}

QWidget *CReportPEPages::dragParent() const
{
    return m_dragParent ? m_dragParent : window();
}

void CReportPEPages::startPolling()
{
    // m_timerId is -1 only while no poll runs, so a second press during a drag does not start a
    // second timer.
    if (m_timerId == -1)
        m_timerId = startTimer(pollMs);
}

void CReportPEPages::timerEvent(QTimerEvent *event)
{
    // Timer events with any other id go to the base class untouched.
    if (event->timerId() != m_timerId) {
        QWidget::timerEvent(event);
        return;
    }
    QWidget *parent = dragParent();
    m_pPagesList->processItems(parent);
    m_pBlocksList->processItems(parent);
    // The poll stops only when both lists are idle, so a drag in one list keeps both lists
    // processed on every tick.
    if (!m_pPagesList->isBusy() && !m_pBlocksList->isBusy()) {
        killTimer(m_timerId);
        m_timerId = -1;
    }
}

void CReportPEPages::resizeEvent(QResizeEvent *)
{
    const int w = width();
    // Worked example: at a height of 400, l is 165. The page list covers y 0 to 165 and the page
    // buttons sit at y 170. The block list starts at y 200 with height 165, and the block buttons
    // sit at y 370.
    const int l = height() / 2 - 35;
    m_pPagesList->setGeometry(0, 0, w, l);
    m_pAddPage->move(0, l + 5);
    m_pDelPage->move(25, l + 5);
    m_pPageProp->move(50, l + 5);
    m_pBlocksList->setGeometry(0, l + 35, w, l);
    m_pAddBlock->move(0, 2 * l + 40);
    m_pDelBlock->move(25, 2 * l + 40);
    m_pBlockProp->move(50, 2 * l + 40);
}

void CReportPEPages::paintEvent(QPaintEvent *)
{
    // Drawing PE_Widget from the widget's style option lets a style-sheet background reach this
    // QWidget subclass.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
