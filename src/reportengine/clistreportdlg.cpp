/*
 * Implements the content of an 800 by 600 PDF list report dialog with Ok and Cancel buttons. The
 * widget sets up its parent as the host window, giving it a title, a fixed size, dialog flags and
 * a position centred over its owner. Either button closes the host, and only Ok sets m_result to
 * 1. The buttons' look and the painted background come from the application style under dialog id
 * 5; without a style the widget paints nothing itself.
 */
#include "clistreportdlg.h"

#include "cappsettings.h"
#include "cappstyle.h"
#include "dialoghostwindow.h"
#include "statictranslate.h"

#include <QPainter>
#include <QPushButton>

namespace {
constexpr int dialogWidth = 800;
constexpr int dialogHeight = 600;
constexpr DialogsID listReportDialog = DialogsID(5);
} // namespace

CListReportDlg::CListReportDlg(CDataFile *df, CAppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , m_dataFile(df)
    , m_settings(settings)
{
    m_pOkButton = new QPushButton(StaticTranslate::t(QStringLiteral("Ok")), this);
    m_pCancelButton = new QPushButton(StaticTranslate::t(QStringLiteral("Cancel")), this);
    // The buttons sit 35 pixels above the bottom edge, Ok at x 700 and Cancel at x 610, both 80 by
    // 20.
    m_pOkButton->setGeometry(dialogWidth - 100, dialogHeight - 35, 80, 20);
    m_pCancelButton->setGeometry(dialogWidth - 190, dialogHeight - 35, 80, 20);
    connect(m_pOkButton, &QPushButton::clicked, this, &CListReportDlg::OnOk);
    connect(m_pCancelButton, &QPushButton::clicked, this, &CListReportDlg::OnCancel);
    if (settings && settings->style) {
        settings->style->setWidgetStyle(this, listReportDialog, WtContent);
        settings->style->setWidgetStyle(m_pOkButton, listReportDialog, WtButton);
        settings->style->setWidgetStyle(m_pCancelButton, listReportDialog, WtButton);
    }
    resize(dialogWidth, dialogHeight);
    // With no parent the widget is only resized.
    if (QWidget *host = parentWidget()) {
        host->setWindowTitle(StaticTranslate::t(QStringLiteral("PDF List Report")));
        host->setFixedSize(dialogWidth, dialogHeight);
        host->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                             | Qt::WindowCloseButtonHint);
        DialogHostWindow::centreOverOwner(host, QSize(dialogWidth, dialogHeight));
    }
}

void CListReportDlg::OnOk()
{
    m_result = 1;
    if (QWidget *host = parentWidget())
        host->close();
}

void CListReportDlg::OnCancel()
{
    // m_result keeps its earlier value.
    if (QWidget *host = parentWidget())
        host->close();
}

void CListReportDlg::paintEvent(QPaintEvent *)
{
    if (!m_settings || !m_settings->style)
        return;
    QPainter painter(this);
    m_settings->style->drawMainDlg(painter, this, listReportDialog, false);
}
