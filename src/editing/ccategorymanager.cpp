/*
 * A Tags editor made of four round buttons, each in its own holder widget, a check list and a
 * one-pixel separator, all placed by layoutFor on every resize. Ticks live in the list rows and in
 * m_ticked, which setCategories sets and updateCatList rebuilds from the rows. Every button slot
 * first calls markEdited, which during a mass edit moves the "isMassEdit" mark and may refuse the
 * action. The Manager button runs the installed value-list manager, marks the data file modified
 * and reloads names and ticks from record.
 */
#include "ccategorymanager.h"

#include "aweasomepushbutton.h"
#include "cappsettings.h"
#include "checkboxcelistwidget.h"
#include "checkboxlistwidgetitem.h"
#include "scalefactor.h"
#include "statictranslate.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleOption>

#include <algorithm>

namespace {

// Shared by every editor; empty until setValueListManager installs one.
CCategoryManager::ValueListManager &valueListManager()
{
    static CCategoryManager::ValueListManager manager;
    return manager;
}

int primaryScreenWidth()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen the width is 1440, which layoutFor counts as wide (1367 or more).
    return screen ? screen->geometry().width() : 1440;
}

} // namespace

void CCategoryManager::setValueListManager(ValueListManager manager)
{
    valueListManager() = std::move(manager);
}

void CCategoryManager::processCircleButtons(const QList<AweasomePushButtonContainer> &buttons,
                                            double scale)
{
    ::processCircleButtons(buttons, scale);
}

CCategoryManager::CCategoryManager(bool *resetFlag, CDataFile *dataFile, CAppSettings *settings,
                                   int fieldIndex, QWidget *parent, double scale)
    : QWidget(parent)
    , m_resetFlag(resetFlag ? resetFlag : &m_ownFlag)
    , m_dataFile(dataFile)
    , m_settings(settings)
    , m_fieldIndex(fieldIndex)
    , m_scale(scale)
{
    setProperty("CCategoryManager_", true);
    m_selAll = makeButton(fa::plus, tr_("Select All"), &CCategoryManager::OnSelAll);
    m_selNone = makeButton(fa::minus, tr_("Select None"), &CCategoryManager::OnSelNone);
    m_add = makeButton(0xf2bb, tr_("Add"), &CCategoryManager::OnAddCat);
    m_add->hide();
    m_manager = makeButton(fa::cog, tr_("Manager"), &CCategoryManager::OnDeleteCat);
    m_manager->setTestSome(true);
    // Seven slots: the visible buttons land in slots 0, 2 and 6, the hidden
    // Add in slot 4.
    const QList<AweasomePushButtonContainer> made = m_slots;
    // resizeEvent sets the slots' holders in order, so a holder listed twice keeps its later
    // slot's rectangle; processCircleButtons also sees those holders twice.
    m_slots = { made[0], made[1], made[1], made[2], made[2], made[3], made[3] };
    processCircleButtons(m_slots, m_scale);

    m_list = new CheckBoxCEListWidget(m_settings, m_resetFlag, QStringLiteral("CCategoryManager"),
                                      this, this);
    m_list->setMovement(QListView::Static);
    m_list->setFlow(QListView::TopToBottom);
    m_list->setViewMode(QListView::ListMode);

    m_line = new QLabel(this);
    m_line->setProperty("asdfwefwefwfe", true);
    m_line->setStyleSheet(QStringLiteral("QLabel[asdfwefwefwfe=true] {  border-color: #B6B6B6; }"));
    // However low its field, the editor keeps room for one row of values.
    setMinimumHeight(oneRowListHeight() + 2);
}

AweasomePushButton *CCategoryManager::makeButton(int glyph, const QString &tooltip,
                                                 void (CCategoryManager::*slot)())
{
    auto *holder = new QWidget(this);
    auto *button
        = new AweasomePushButton(holder, fa::icon(glyph), QColor(QStringLiteral("#B6B6B6")), 0.5);
    button->setToolTip(tooltip);
    connect(button, &AweasomePushButton::clicked, this, slot);
    m_slots.append(AweasomePushButtonContainer(holder, button));
    return button;
}

void CCategoryManager::setCategories(const QList<QString> &names, const QList<int> &ticked,
                                     bool textInRow)
{
    m_list->clear();
    m_ticked = ticked;
    QFont font = m_list->font();
    // This is 12 pixels at scale 1.0, never below 1; oneRowListHeight uses the same size.
    font.setPixelSize(qMax(1, int(12 * m_scale)));
    for (int i = 0; i < names.size(); ++i) {
        QString text = names[i];
        if (!textInRow)
            text += QStringLiteral("       ");
        auto *item = new CheckboxListWidgetItem(text);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setSkipSetCheckState(false);
        item->setCheckState(ticked.contains(i) ? Qt::Checked : Qt::Unchecked);
        item->setSkipSetCheckState(true);
        item->setData(Qt::FontRole, font);
        m_list->addItem(item, textInRow);
    }
}

void CCategoryManager::updateCatList()
{
    m_ticked.clear();
    for (int row = 0; row < m_list->count(); ++row) {
        if (m_list->item(row) && m_list->item(row)->getChecked())
            m_ticked.append(row);
    }
}

void CCategoryManager::clearAll()
{
    OnSelNone();
}

QString CCategoryManager::mark() const
{
    return property("isMassEdit").toString();
}

void CCategoryManager::setMark(const QString &value)
{
    setProperty("isMassEdit", value);
    // Setting the same sheet again makes Qt restyle the widget, so rules that select on the
    // property follow the new mark.
    setStyleSheet(styleSheet());
}

void CCategoryManager::ready()
{
    const QString current = mark();
    // Only a mass-edit mark is reset; an editor outside mass edit keeps its mark.
    if (current == QLatin1String("true") || current == QLatin1String("true|edited"))
        setMark(QStringLiteral("true"));
}

void CCategoryManager::slotEditedEvent()
{
    const QString current = mark();
    // Outside mass edit (the mark is neither value) nothing changes. Inside, the mark becomes
    // "true|edited", unless the reset flag is set, which brings it back to "true".
    if (!m_resetFlag
        || (current != QLatin1String("true") && current != QLatin1String("true|edited")))
        return;
    setMark(*m_resetFlag ? QStringLiteral("true") : QStringLiteral("true|edited"));
}

void CCategoryManager::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        slotEditedEvent();
}

bool CCategoryManager::markEdited()
{
    // Outside mass edit the mark is never "true", so the flag is cleared and the action runs. In
    // mass edit, a set reset flag leaves "true" and the action is refused; a clear one gives
    // "true|edited" and the action runs.
    slotEditedEvent();
    if (mark() == QLatin1String("true"))
        return false;
    *m_resetFlag = false;
    return true;
}

void CCategoryManager::OnSelAll()
{
    if (markEdited())
        m_list->setCheckedAll(true, false);
}

void CCategoryManager::OnSelNone()
{
    if (markEdited())
        m_list->setCheckedAll(false, false);
}

void CCategoryManager::OnAddCat()
{
    if (markEdited() && m_dataFile)
        m_dataFile->modified = true;
}

void CCategoryManager::OnDeleteCat()
{
    if (!markEdited())
        return;
    // Called before the checks below, so it also runs when there is no data file.
    if (valueListManager())
        valueListManager()(m_dataFile, m_settings, m_fieldIndex, m_ticked, parentWidget());
    if (!m_dataFile)
        return;
    m_dataFile->modified = true;
    // Without a record, or with an index outside the header, the names are not reloaded.
    if (!record || m_fieldIndex < 0 || m_fieldIndex >= m_dataFile->doc.docHeader.size())
        return;
    const CDataFile::sdtype &field = m_dataFile->doc.docHeader[m_fieldIndex];
    if (!record->getFieldExt(m_fieldIndex, CDataFile::TypeTags, field.id))
        return;
    // The names come in the value list's order, so row n is entry n again.
    const QList<QString> names(field.values.cbegin(), field.values.cend());
    setCategories(names, record->getListIntValue(m_fieldIndex, CDataFile::TypeTags, field.id),
                  false);
    // setCategories stored the record's positions as given; rebuilding them from the rows drops
    // any position beyond the last name.
    updateCatList();
}

void CCategoryManager::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

CCategoryManager::Layout CCategoryManager::layoutFor(const QSize &size, double scale,
                                                     int screenFactor, int screenWidth,
                                                     int buttonSide, int slotCount,
                                                     int minimumListHeight)
{
    Layout layout;
    const int w = size.width();
    const int h = size.height();
    const double s = scale;
    const int bw = int(18 * s + 6);
    layout.list = QRect(4, 1, w - 5, std::max(h - 6 - bw, minimumListHeight));
    const double effective = effectiveFormScale(scale, screenFactor);
    const bool at75 = screenFactor == 75;
    // Every button is shifted right by k times m; dy raises the buttons within the band, and e
    // moves them right or left depending on the screen width.
    const int k = at75 ? 1 : 4;
    int dy = -9;
    double e = 5.0;
    double m = 6.0;
    if (effective <= 1.0) {
        dy = -3;
        m = 1.0;
    } else if (effective <= 1.5) {
        dy = at75 ? -3 : -7;
        e = screenWidth >= 1367 ? 5.0 : -5.0;
        m = 4.0;
    }
    const int step = slotCount > 0 ? 120 / slotCount : 0;
    const int y = h - bw + dy;
    for (int j = 0; j < slotCount; ++j) {
        // Example: scale 1.0, factor 100, side 25, seven slots, effective scale 1.0. The step is
        // 17 and (17 - 25) / 2 is -4 in integer division, so slot 0 lands at -4 + 5 + 4 = 5 and
        // slot 6 at 98 + 9 = 107.
        const int x = int(((step - buttonSide) / 2 + j * step) * s + e + k * m);
        QRect holder(x, y, buttonSide, buttonSide);
        // A holder wholly left of the right edge stays where it is, except the last one, which
        // moves to the edge: at width 200, slot 6 goes to 200 - 25 - 3 = 172. A holder starting
        // past the edge keeps its size; one crossing it is narrowed to end 2 pixels short.
        if (x + buttonSide < w || x > w) {
            if (x + buttonSide < w && j == slotCount - 1)
                holder.moveLeft(int(w - buttonSide * s - 3));
        } else {
            holder.setWidth(std::max(0, w - x - 2));
        }
        layout.holders.append(holder);
    }
    // Placed 28 scaled pixels above the bottom, running from k to 5 pixels short of the right
    // edge.
    layout.separator = QRect(k, int(h - 1 - 28 * s), w - 5 - k, 1);
    return layout;
}

int CCategoryManager::oneRowListHeight() const
{
    // The rows' own font (setCategories), whether or not rows are in yet.
    QFont font = m_list->font();
    font.setPixelSize(qMax(1, int(12 * m_scale)));
    // One row's font height plus 4, plus the list's frame above and below.
    return QFontMetrics(font).height() + 4 + 2 * m_list->frameWidth();
}

void CCategoryManager::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The Select All button's width serves as the side of every slot.
    const Layout layout = layoutFor(size(), m_scale, getScaleFactor(), primaryScreenWidth(),
                                    m_selAll->width(), m_slots.size(), oneRowListHeight());
    m_list->setGeometry(layout.list);
    for (int j = 0; j < m_slots.size(); ++j)
        m_slots[j].holder->setGeometry(layout.holders[j]);
    m_line->setGeometry(layout.separator);
}
