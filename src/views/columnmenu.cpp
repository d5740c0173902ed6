/*
 * Builds the grid header's column menu and places it on screen. rebuild empties the popup and
 * refills it with three exclusive alignment entries for the clicked column, a separator, and one
 * visibility entry per grid column; their triggers are passed on as alignChosen and columnToggled.
 * popupAt then lays the popup out, shifts it left when it would cross the screen's right edge, and
 * shows it. rebuild has to run first so that the entries match the clicked column.
 */
#include "columnmenu.h"

#include "aweasomeaction.h"
#include "aweasomepopupmenucolumnar.h"
#include "cdatafile.h"
#include "statictranslate.h"

#include <QActionGroup>

ColumnMenu::ColumnMenu(AweasomePopupMenuColumnar *popup, QObject *parent)
    : QObject(parent)
    , m_popup(popup)
{
}

QList<QAction *> ColumnMenu::alignEntries() const
{
    return m_alignGroup ? m_alignGroup->actions() : QList<QAction *>();
}

bool ColumnMenu::rebuild(const CDataFile &dataFile, int column)
{
    if (!m_popup || column < 0 || column >= dataFile.columns.size()
        || dataFile.doc.docHeader.isEmpty())
        return false;
    // The field definition is looked up by identifier, and the first match wins. The entries carry
    // the found header index, not the column number.
    const QString id = dataFile.columns.at(column).id;
    int fieldIndex = -1;
    for (int i = 0; i < dataFile.doc.docHeader.size(); ++i) {
        if (dataFile.doc.docHeader.at(i).id == id) {
            fieldIndex = i;
            break;
        }
    }
    if (fieldIndex < 0)
        return false;
    const int align = dataFile.doc.docHeader.at(fieldIndex).colAlign;

    // The old entries are disconnected from this object before the popup is cleared, so an entry
    // that outlives clear() no longer emits either signal.
    for (QAction *entry : qAsConst(m_columnEntries))
        disconnect(entry, nullptr, this, nullptr);
    m_columnEntries.clear();
    m_popup->clear();
    delete m_alignGroup;
    m_alignGroup = new QActionGroup(this);
    m_alignGroup->setExclusive(true);

    const QFont font = m_popup->getFontItem();
    const char *alignTexts[] = { "Left", "Center", "Right" };
    // Entry a is checked when a equals the field's colAlign, so colAlign 0, 1 and 2 check Left,
    // Center and Right; any other value leaves all three unchecked.
    for (int a = 0; a < 3; ++a) {
        auto *entry = new AweasomeAction(fa::check, tr_(alignTexts[a]), font, m_popup);
        entry->setCheckable(true);
        entry->setChecked(a == align);
        entry->setData(fieldIndex);
        m_alignGroup->addAction(entry);
        m_popup->addAction(entry);
        connect(entry, &QAction::triggered, this, &ColumnMenu::alignChosen);
    }
    m_popup->addSeparator();
    for (int k = 0; k < dataFile.columns.size(); ++k) {
        const CDataFile::snames &name = dataFile.columns.at(k);
        auto *entry = new AweasomeAction(fa::check, name.title.trimmed(), font, m_popup);
        entry->setCheckable(true);
        // The first column's entry is shown but disabled, so it cannot be hidden. An entry is
        // checked when the column's lp is 1 or more.
        entry->setEnabled(k != 0);
        entry->setChecked(name.lp >= 1);
        m_popup->addAction(entry);
        m_columnEntries.append(entry);
        connect(entry, &QAction::triggered, this, &ColumnMenu::columnToggled);
    }
    return true;
}

QPoint ColumnMenu::placement(const QPoint &press, int popupWidth, int workspaceX, int screenWidth)
{
    QPoint pos = press;
    // For example, a press at x 1700 with a 300-wide popup, workspace x 0 and a 1920 screen gives
    // an excess of 80. The x becomes 1610 and the right edge lands at 1910; an excess of 0 or less
    // keeps the press position.
    const int excess = pos.x() + popupWidth + workspaceX - screenWidth;
    if (excess > 0)
        pos.rx() -= excess + 10;
    return pos;
}

void ColumnMenu::popupAt(const QPoint &press, int workspaceX, int screenWidth)
{
    if (!m_popup)
        return;
    // The popup is moved and pre-laid out first so that width() reports its laid-out size when
    // placement uses it.
    m_popup->move(press);
    m_popup->setGlobalPos(press);
    m_popup->preShow();
    const QPoint pos = placement(press, m_popup->width(), workspaceX, screenWidth);
    m_popup->move(pos);
    m_popup->setGlobalPos(pos);
    m_popup->show(false);
    // Showing may add the menu frame to the laid-out width; a shifted popup
    // keeps its right edge inside the screen with the final width.
    const QPoint shown = placement(press, m_popup->width(), workspaceX, screenWidth);
    if (shown != pos) {
        m_popup->move(shown);
        m_popup->setGlobalPos(shown);
    }
}
