/*
 * Shows the text style panel (CTextDlg) in a fixed 350 x 300 modal window titled "Style". The
 * constructor builds the panel, strips default behaviour from its push buttons, fixes the size and
 * title-bar controls, and centres the window. keyPressEvent swallows the dialog keys.
 * enableComboboxPopupFix reaches into the panel's size combo, so it needs the panel built first.
 */
#include "ctextdlgwin.h"

#include "appwindowhooks.h"
#include "aweasomecombobox.h"
#include "ctextdlg.h"
#include "statictranslate.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>

namespace {

const int kWidth = 350;
const int kHeight = 300;

} // namespace

CTextDlgWin::CTextDlgWin(CDataFile *dataFile, CAppSettings *settings, QWidget *parent)
    : UserWaitDialog(parent)
{
    ASCreateWindow(this);
    m_pTextDlg = new CTextDlg(dataFile, settings, this);
    // Buttons in a dialog press themselves on Return when they have the
    // focus; this window ends only by a click or its close control.
    const auto buttons = m_pTextDlg->findChildren<QPushButton *>();
    for (QPushButton *button : buttons) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    setWindowTitle(StaticTranslate::t(QStringLiteral("Style")));
    m_pTextDlg->resize(kWidth, kHeight);
    resize(kWidth, kHeight);
    // Resizing alone would let the user drag the frame; the fixed size keeps the panel's layout at
    // 350 x 300.
    setFixedSize(kWidth, kHeight);
    // CustomizeWindowHint with only the title and close hints leaves the title bar with a close
    // control and no minimise or maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                   | Qt::WindowCloseButtonHint);

    QRect around;
    // Example: a grandparent at (100, 50) sized 1000 x 800 gives x = 100 + 650 / 2 = 425 and y =
    // 50 + 500 / 2 = 300. With no parent and no screen, the rectangle stays empty and the window
    // lands at (0, 0).
    if (parent && parent->parentWidget())
        around = parent->parentWidget()->geometry();
    else if (parent)
        around = parent->geometry();
    else if (QGuiApplication::primaryScreen())
        around = QRect(QPoint(0, 0), QGuiApplication::primaryScreen()->geometry().size());
    // qMax keeps the window from being pushed past the top or left edge when the area is smaller
    // than the window.
    move(qMax(0, around.x() + (around.width() - kWidth) / 2),
         qMax(0, around.y() + (around.height() - kHeight) / 2));
}

void CTextDlgWin::enableComboboxPopupFix()
{
    if (m_pTextDlg && m_pTextDlg->m_pSizeCombo) {
        m_pTextDlg->m_pSizeCombo->setEnablePopupFix(true);
        m_pTextDlg->m_pSizeCombo->setPopupFixOption(3);
    }
}

void CTextDlgWin::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Returning without calling the base leaves Escape unable to reject and Return unable to
        // accept.
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
