/*
 * Implements the message box window and the static boxes built on it. Each box creates a BoxRun,
 * which owns one CInfoDlgWin whose constructor makes the CInfoDlg panel. The box then sets texts,
 * adds or moves widgets on the panel and runs the window modally. Only if the window still exists
 * afterwards does it read the panel's m_nResult and its edits. BoxRun's destructor deletes the
 * window when the box function returns. Positions are written as unscaled numbers and passed
 * through scaledForWindow with the panel's scale, except in the two boxes built at scale 1.
 */
#include "cinfodlgwin.h"

#include "appwindowhooks.h"
#include "aweasomecheckbox.h"
#include "aweasomecombobox.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "cinfodlg.h"
#include "cpasswordlineedit.h"
#include "statictranslate.h"
#include "userwait.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>

namespace {

int scaledForWindow(double value, double scale)
{
    return int(value * scale);
}

// The font size of box texts, 12 px times the scale.
QString fontSizeRule(double scale)
{
    // The 'g' format with six digits keeps short sizes short: scale 1.1 gives "font-size:
    // 13.2px;".
    return QStringLiteral("font-size: ") + QString::number(12 * scale, 'g', 6)
        + QStringLiteral("px;");
}

void applyStyle(CAppSettings *settings, QWidget *widget, WidgetType kind)
{
    // Without settings or a style the widget keeps Qt's default look.
    if (settings && settings->style)
        settings->style->setWidgetStyle(widget, DlgMessage, kind);
}

// A line edit styled as the boxes' edits, optionally with its font scaled.
void styleEdit(CAppSettings *settings, QLineEdit *edit, double scale, bool scaleFont)
{
    applyStyle(settings, edit, WtLineEdit);
    if (!scaleFont)
        return;
    QString sheet = edit->styleSheet();
    // The font changes only if the style sheet from setWidgetStyle contains exactly "font-size:
    // 12px;"; otherwise the sheet is set back unchanged.
    sheet.replace(QStringLiteral("font-size: 12px;"), fontSizeRule(scale));
    edit->setStyleSheet(sheet);
}

QLineEdit *addEdit(CInfoDlg *dlg, const QRect &geometry, bool scaleFont)
{
    // The geometry comes from the caller already scaled, or in plain pixels for the boxes run at
    // scale 1.
    auto *edit = new QLineEdit(dlg);
    edit->setGeometry(geometry);
    styleEdit(dlg->m_pSettings, edit, dlg->m_dScale, scaleFont);
    return edit;
}

void moveLabel(CInfoDlg *dlg, int y, int width, int height)
{
    // The label keeps the x it got in the CInfoDlg constructor; only its y and size change.
    dlg->m_pTextLabel->move(dlg->m_pTextLabel->x(), y);
    dlg->m_pTextLabel->resize(width, height);
}

// A row button of the three- and four-button boxes.
QPushButton *addRowButton(CInfoDlg *dlg, const QString &caption, WidgetType kind, int x, int width,
                          void (CInfoDlg::*slot)())
{
    auto *button = new QPushButton(caption, dlg);
    applyStyle(dlg->m_pSettings, button, kind);
    // The row sits on the OK button's line even when OK is hidden, with the scaled standard button
    // height of 20.
    button->setGeometry(x, dlg->m_pOkButton->y(), width, scaledForWindow(20, dlg->m_dScale));
    QObject::connect(button, &QPushButton::clicked, dlg, slot);
    return button;
}

AweasomeCheckBox *addDoNotAskAgain(CInfoDlg *dlg)
{
    auto *check = new AweasomeCheckBox(tr_("Do not ask me again"), dlg);
    check->setStyleSheet(QStringLiteral("AweasomeCheckBox {") + fontSizeRule(dlg->m_dScale)
                         + QStringLiteral("}"));
    // adjustSize fits the box to its translated text; the caller positions it.
    check->adjustSize();
    return check;
}

// Owns one box window for one run. The window may vanish during the run
// when its parent is deleted; run() then reports false and nothing of the
// box may be read.
class BoxRun
{
public:
    BoxRun(CAppSettings *settings, QWidget *parent, double scale, int width)
        : m_win(new CInfoDlgWin(settings, parent, scale, width))
    {
    }
    // Once the window has vanished, data() is null and the delete does nothing.
    ~BoxRun() { delete m_win.data(); }
    BoxRun(const BoxRun &) = delete;
    BoxRun &operator=(const BoxRun &) = delete;

    CInfoDlgWin *win() const { return m_win.data(); }
    // Valid only while the window lives: before run, or after run has returned true.
    CInfoDlg *dlg() const { return m_win->m_pInfoDlg; }
    int width() const { return scaledForWindow(dlg()->m_nWidth, dlg()->m_dScale); }
    int height() const { return scaledForWindow(230, dlg()->m_dScale); }
    double scale() const { return dlg()->m_dScale; }

    bool run()
    {
        m_win->exec();
        // exec returns when the window closes; the QPointer turns null if the window was deleted
        // meanwhile, for instance together with its parent.
        return !m_win.isNull();
    }
    // -1 when the window is gone, matching the reject code.
    int result() const { return m_win ? m_win->m_pInfoDlg->m_nResult : -1; }

private:
    QPointer<CInfoDlgWin> m_win;
};

void setTexts(BoxRun &box, const QString &title, const QString &text)
{
    // This replaces the "Information" title set by initStyle.
    box.win()->setWindowTitle(title);
    box.dlg()->m_pTextLabel->setText(text);
}

} // namespace

CInfoDlgWin::CInfoDlgWin(CAppSettings *settings, QWidget *parent, double scale, int width)
    : QDialog(parent)
{
    ASCreateWindow(this);
    // The panel is made with this window as its parent, so its initStyle sizes, titles and centres
    // this window.
    m_pInfoDlg = new CInfoDlg(settings, this, scale, width);
}

void CInfoDlgWin::cancelButtonOkCancelApperCase()
{
    if (!m_pInfoDlg)
        return;
    if (m_pInfoDlg->m_pOkButton)
        m_pInfoDlg->m_pOkButton->setProperty("theUpperCase2", false);
    if (m_pInfoDlg->m_pCancelButton)
        m_pInfoDlg->m_pCancelButton->setProperty("theUpperCase2", false);
}

int CInfoDlgWin::exec()
{
    // The wait object is held for the whole modal run and released when exec returns.
    const UserWait wait;
    return QDialog::exec();
}

void CInfoDlgWin::keyPressEvent(QKeyEvent *event)
{
    // QDialog would reject on Escape and press a default button on Return or Enter. These keys are
    // swallowed here; all others go on to QDialog.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void CInfoDlgWin::showEvent(QShowEvent *event)
{
    // Buttons in a dialog press themselves on Return when they have the
    // focus; a box ends only by a click or its close button.
    const auto buttons = findChildren<QPushButton *>();
    // This runs at show time, so it also covers buttons the box functions add after construction.
    for (QPushButton *button : buttons) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    QDialog::showEvent(event);
}

int CInfoDlgWin::showAskMessageBox(const QString &title, const QString &text,
                                   CAppSettings *settings, QWidget *parent, bool *askAgain,
                                   bool centre)
{
    BoxRun box(settings, parent, 0, 400);
    CInfoDlg *dlg = box.dlg();
    const double s = box.scale();
    const int w = box.width();
    AweasomeCheckBox *check = addDoNotAskAgain(dlg);
    setTexts(box, title, text);
    dlg->m_pOkButton->setText(tr_("Yes"));
    dlg->m_pCancelButton->setText(tr_("No"));
    // The tick box starts where a three-button row would start: at scale 1, (400 − 30 − 345) / 2 =
    // 12. It sits 30 px above the buttons.
    check->move((w - 30 - 3 * scaledForWindow(115, s)) / 2, dlg->m_pOkButton->y() - scaledForWindow(30, s));
    if (centre && parent) {
        // With a parent of 800×600 at scale 1 the local point is (200, 70), so the 230-high box
        // spans y 70 to 300 and ends on the parent's middle.
        box.win()->move(parent->mapToGlobal(
            QPoint(parent->width() / 2 - w / 2, parent->height() / 2 - box.height())));
    }
    if (!askAgain)
        check->hide();
    // The tick box died with the window, so it must not be read after a failed run.
    if (!box.run())
        return -1;
    if (askAgain)
        *askAgain = check->isChecked();
    if (parent)
        parent->show();
    return box.result();
}

int CInfoDlgWin::showAskBokupFolder(const QString &title, CAppSettings *settings, QWidget *parent)
{
    BoxRun box(settings, parent, 0, 400);
    CInfoDlg *dlg = box.dlg();
    const double s = box.scale();
    setTexts(box, title, tr_("Backup folder"));
    dlg->m_pOkButton->setText(tr_("Yes"));
    dlg->m_pCancelButton->setText(tr_("No"));
    // The label shrinks to a 40-high strip at the top to make room for the folder edit below it.
    moveLabel(dlg, scaledForWindow(30, s), scaledForWindow(380, s), scaledForWindow(40, s));
    QLineEdit *edit
        = addEdit(dlg, QRect(scaledForWindow(10, s), scaledForWindow(70, s), scaledForWindow(290, s), scaledForWindow(22, s)), true);
    if (settings)
        edit->setText(settings->backupFolder);
    // Without this pointer OnBrowseBackUp returns at once.
    dlg->m_pFolderEdit = edit;
    auto *browse = new QPushButton(QStringLiteral("..."), dlg);
    applyStyle(settings, browse, WtButton);
    // The browse button takes the OK button's size, 80×20 scaled.
    browse->setGeometry(QRect(QPoint(scaledForWindow(310, s), scaledForWindow(70, s)), dlg->m_pOkButton->size()));
    connect(browse, &QPushButton::clicked, dlg, &CInfoDlg::OnBrowseBackUp);
    if (!box.run())
        return -1;
    // Only "Yes" stores the folder; "No" or a closed window leaves the setting alone.
    if (box.result() == 0 && settings)
        settings->backupFolder = edit->text();
    return box.result();
}

int CInfoDlgWin::showAskPageSettings(const QString &title, CAppSettings *settings, QWidget *parent,
                                     QPrinter *printer)
{
    BoxRun box(settings, parent, 0, 400);
    CInfoDlg *dlg = box.dlg();
    const double s = box.scale();
    setTexts(box, title, QString());
    dlg->m_pOkButton->setText(tr_("Ok"));
    dlg->m_pCancelButton->setText(tr_("Cancel"));

    struct Margin
    {
        const char *caption;
        int x;
        int captionY;
        double *value;
    };
    // Each row gives the caption position, with the edit 18 px below it. Top and Bottom stand in
    // the middle column at x 140, Left and Right beside them at y 72. Without settings the
    // pointers are null, the edits start empty and nothing is written back.
    const Margin margins[] = {
        { "Left", 20, 72, settings ? &settings->pageMarginLeft : nullptr },
        { "Rignt", 260, 72, settings ? &settings->pageMarginRight : nullptr },
        { "Top", 140, 22, settings ? &settings->pageMarginTop : nullptr },
        { "Bottom", 140, 122, settings ? &settings->pageMarginBottom : nullptr },
    };
    QLineEdit *edits[4] = {};
    for (int i = 0; i < 4; ++i) {
        const Margin &margin = margins[i];
        auto *caption = new QLabel(tr_(margin.caption), dlg);
        caption->setStyleSheet(fontSizeRule(s));
        caption->move(scaledForWindow(margin.x, s), scaledForWindow(margin.captionY, s));
        auto *edit = new QLineEdit(dlg);
        edit->setStyleSheet(fontSizeRule(s));
        edit->setGeometry(scaledForWindow(margin.x, s), scaledForWindow(margin.captionY + 18, s), scaledForWindow(120, s),
                          scaledForWindow(22, s));
        if (margin.value)
            edit->setText(QString::number(*margin.value, 'g', 6));
        edits[i] = edit;
    }

    const QString radioSheet = fontSizeRule(s) + QStringLiteral(" background:transparent;");
    auto *orientation = new QLabel(tr_("Orientation"), dlg);
    orientation->setStyleSheet(fontSizeRule(s));
    orientation->move(scaledForWindow(20, s), scaledForWindow(122, s));
    auto *portrait = new QRadioButton(tr_("Portrait"), dlg);
    portrait->setStyleSheet(radioSheet);
    portrait->move(scaledForWindow(20, s), scaledForWindow(140, s));
    auto *landscape = new QRadioButton(tr_("Landscape"), dlg);
    landscape->setStyleSheet(radioSheet);
    landscape->move(scaledForWindow(20, s), scaledForWindow(163, s));
    // Without a printer the box starts on Portrait.
    const bool isLandscape
        = printer && printer->pageLayout().orientation() == QPageLayout::Landscape;
    portrait->setChecked(!isLandscape);
    landscape->setChecked(isLandscape);

    if (!box.run())
        return -1;
    // Only an accepted box changes the margins and the printer.
    if (box.result() != 0)
        return box.result();
    for (int i = 0; i < 4; ++i) {
        if (margins[i].value)
            *margins[i].value = edits[i]->text().toDouble();
    }
    if (printer)
        printer->setPageOrientation(portrait->isChecked() ? QPageLayout::Portrait
                                                          : QPageLayout::Landscape);
    return 0;
}

int CInfoDlgWin::showAskMessagePrint(CAppSettings *settings, QWidget *parent)
{
    BoxRun box(settings, parent, 0, 400);
    CInfoDlg *dlg = box.dlg();
    setTexts(box, tr_("Question"), tr_("Print Items:"));
    dlg->m_pOkButton->setText(tr_("Selected"));
    dlg->m_pCancelButton->setText(tr_("Visible"));
    // A closed window tells "neither" from "Visible".
    dlg->m_nResult = -2;
    if (!box.run())
        return -2;
    return box.result();
}

int CInfoDlgWin::showAskAddUserFiles(const QString &title, const QString &text,
                                     CAppSettings *settings, QWidget *parent)
{
    BoxRun box(settings, parent, 0, 500);
    CInfoDlg *dlg = box.dlg();
    const double s = box.scale();
    setTexts(box, title, text);
    dlg->m_pOkButton->hide();
    dlg->m_pCancelButton->hide();
    AweasomeCheckBox *check = addDoNotAskAgain(dlg);
    const int b = scaledForWindow(115, s);
    // At scale 1 and width 500, x = (500 − 30 − 345) / 2 = 62. The buttons start at 62, 187 and
    // 312 with 10-px gaps and end at 427.
    const int x = (box.width() - 30 - 3 * b) / 2;
    addRowButton(dlg, tr_("Shortcut"), WtAcceptButton, x, b, &CInfoDlg::OnOk);
    addRowButton(dlg, tr_("Copy"), WtAcceptButton, x + b + 10, b, &CInfoDlg::OnMidle);
    addRowButton(dlg, tr_("Close"), WtRejectButton, x + 2 * b + 20, b, &CInfoDlg::OnCancel);
    check->move(x, dlg->m_pOkButton->y() - scaledForWindow(30, s));
    if (!box.run())
        return -1;
    const int result = box.result();
    // "Copy" with the tick gives 101; "Close" stays -1 whatever the tick.
    return result >= 0 && check->isChecked() ? result + 100 : result;
}

int CInfoDlgWin::showAskMessageUpdateInfo(const QString &title, const QString &text,
                                          CAppSettings *settings, QWidget *parent)
{
    BoxRun box(settings, parent, 0, 500);
    CInfoDlg *dlg = box.dlg();
    const double s = box.scale();
    setTexts(box, title, text);
    dlg->m_pOkButton->hide();
    dlg->m_pCancelButton->hide();
    const int b = scaledForWindow(115, s);
    // Four 115-px buttons with 5-px gaps: x = (500 − 15 − 460) / 2 = 12, and the row ends at 487.
    const int x = (box.width() - 15 - 4 * b) / 2;
    addRowButton(dlg, tr_("Update Now"), WtAcceptButton, x, b, &CInfoDlg::OnDownload);
    addRowButton(dlg, tr_("Manual Download"), WtAcceptButton, x + b + 5, b, &CInfoDlg::OnOk);
    // OnWhatNes neither sets a result nor closes, so the box stays open.
    addRowButton(dlg, tr_("What's New?"), WtAcceptButton, x + 2 * b + 10, b, &CInfoDlg::OnWhatNes);
    addRowButton(dlg, tr_("Close"), WtRejectButton, x + 3 * b + 15, b, &CInfoDlg::OnCancel);
    if (!box.run())
        return -1;
    return box.result();
}

int CInfoDlgWin::showInfoMessageBox(const QString &title, const QString &text,
                                    CAppSettings *settings, QWidget *parent)
{
    BoxRun box(settings, parent, 0, 400);
    CInfoDlg *dlg = box.dlg();
    setTexts(box, title, text);
    // At scale 1 the OK button moves from x 210 to 160 and spans 160–240, centred in the 400-px
    // box.
    dlg->m_pOkButton->move(dlg->m_pOkButton->x() - scaledForWindow(50, box.scale()), dlg->m_pOkButton->y());
    dlg->m_pCancelButton->hide();
    // With Cancel hidden, the close button leaves the panel's initial result of -1.
    if (!box.run())
        return -1;
    return box.result();
}

namespace {
// The two buttons of the custom boxes: wider, Cancel moved left.
void setCustomButtons(CInfoDlg *dlg, const QString &first, const QString &second)
{
    QPushButton *ok = dlg->m_pOkButton;
    QPushButton *cancel = dlg->m_pCancelButton;
    // These offsets are not scaled. At scale 1 OK spans 210–320 and Cancel 70–180 after the move.
    ok->resize(ok->width() + 30, ok->height());
    cancel->move(cancel->x() - 40, cancel->y());
    cancel->resize(cancel->width() + 30, cancel->height());
    ok->setText(first);
    cancel->setText(second);
}
} // namespace

int CInfoDlgWin::showCustomMessageBox(const QString &title, const QString &text,
                                      const QString &firstCaption, CAppSettings *settings,
                                      const QString &picturePath, QWidget *parent,
                                      const QString &secondCaption)
{
    BoxRun box(settings, parent, 0, 400);
    CInfoDlg *dlg = box.dlg();
    const double s = box.scale();
    setTexts(box, title, text);
    setCustomButtons(dlg, firstCaption, secondCaption.isEmpty() ? tr_("Ok") : secondCaption);
    if (!picturePath.isEmpty()) {
        auto *picture = new QLabel(dlg);
        // A path that fails to load gives a null pixmap, and the label then shows nothing.
        picture->setPixmap(QPixmap(picturePath));
        picture->setAlignment(Qt::AlignCenter);
        picture->setGeometry(scaledForWindow(10, s), scaledForWindow(25, s), scaledForWindow(380, s), scaledForWindow(102, s));
        picture->setStyleSheet(
            QStringLiteral("QWidget, QLabel { background:transparent; border: none; }"));
        // The text moves below the 102-px picture strip, which starts at 25 and ends at 127.
        moveLabel(dlg, scaledForWindow(125, s), scaledForWindow(380, s), scaledForWindow(60, s));
    }
    if (!box.run())
        return -1;
    return box.result();
}

int CInfoDlgWin::showCustomMessageBox(const QString &title, const QString &text,
                                      const QString &firstCaption, CAppSettings *settings,
                                      QWidget *parent, const QString &secondCaption)
{
    BoxRun box(settings, parent, 0, 400);
    setTexts(box, title, text);
    setCustomButtons(box.dlg(), firstCaption,
                     secondCaption.isEmpty() ? tr_("Cancel") : secondCaption);
    if (!box.run())
        return -1;
    return box.result();
}

int CInfoDlgWin::showReqPasswordDlg(CAppSettings *settings, QString &password, QWidget *parent)
{
    BoxRun box(settings, parent, 0, 400);
    CInfoDlg *dlg = box.dlg();
    const double s = box.scale();
    setTexts(box, tr_("Password request"),
             tr_("File is password protected") + QStringLiteral("\r\n")
                 + tr_("Please enter your password:"));
    moveLabel(dlg, scaledForWindow(30, s), scaledForWindow(380, s), scaledForWindow(40, s));
    QLineEdit *edit
        = addEdit(dlg, QRect(scaledForWindow(10, s), scaledForWindow(70, s), scaledForWindow(380, s), scaledForWindow(22, s)), true);
    edit->setEchoMode(QLineEdit::Password);
    // Focus given before exec takes effect when the window is shown.
    edit->setFocus();
    if (!box.run())
        return -1;
    if (box.result() == 0)
        password = edit->text();
    return box.result();
}

int CInfoDlgWin::showReqNewPasswordDlg(CAppSettings *settings, QString &oldPassword,
                                       QString &newPassword, QString &repeatPassword,
                                       QWidget *parent)
{
    BoxRun box(settings, parent, 0, 400);
    CInfoDlg *dlg = box.dlg();
    const double s = box.scale();
    // Called before any widget is added, on the OK and Cancel buttons made by the panel's
    // constructor.
    box.win()->cancelButtonOkCancelApperCase();
    setTexts(box, tr_("Change Password"), tr_("Your old password:"));
    moveLabel(dlg, scaledForWindow(30, s), scaledForWindow(380, s), scaledForWindow(25, s));

    // The pointers run in parallel with the edits: each edit starts with the caller's string and
    // writes back to it.
    QString *values[3] = { &oldPassword, &newPassword, &repeatPassword };
    // The edits sit at 55, 115 and 165, with the two captions at 90 and 140 between them; the
    // old-password caption is the panel's own label.
    const int editY[3] = { 55, 115, 165 };
    CPasswordLineEdit *edits[3] = {};
    for (int i = 0; i < 3; ++i) {
        auto *edit = new CPasswordLineEdit(settings, dlg);
        edit->setEchoMode(QLineEdit::Password);
        edit->setGeometry(scaledForWindow(10, s), scaledForWindow(editY[i], s), scaledForWindow(380, s), scaledForWindow(22, s));
        styleEdit(settings, edit, s, true);
        edit->setText(*values[i]);
        edits[i] = edit;
    }
    const char *captions[2] = { "New password:", "Repeat password:" };
    const int captionY[2] = { 90, 140 };
    for (int i = 0; i < 2; ++i) {
        auto *caption = new QLabel(tr_(captions[i]), dlg);
        caption->setGeometry(scaledForWindow(10, s), scaledForWindow(captionY[i], s), scaledForWindow(380, s), scaledForWindow(25, s));
        caption->setAlignment(Qt::AlignCenter);
        caption->setStyleSheet(fontSizeRule(s));
    }
    edits[0]->setFocus();
    if (!box.run())
        return -1;
    if (box.result() == 0) {
        for (int i = 0; i < 3; ++i)
            *values[i] = edits[i]->text();
    }
    return box.result();
}

namespace {
// The name boxes: a pre-filled edit under the label.
QLineEdit *addNameEdit(CInfoDlg *dlg, const QString &name)
{
    const double s = dlg->m_dScale;
    // Shared by the two name boxes: the same strip label and one full-width edit, pre-filled and
    // focused.
    moveLabel(dlg, scaledForWindow(30, s), scaledForWindow(380, s), scaledForWindow(40, s));
    QLineEdit *edit
        = addEdit(dlg, QRect(scaledForWindow(10, s), scaledForWindow(70, s), scaledForWindow(380, s), scaledForWindow(22, s)), true);
    edit->setText(name);
    edit->setFocus();
    return edit;
}
} // namespace

int CInfoDlgWin::showReqFilterNameDlg(CAppSettings *settings, QString &name, QWidget *parent)
{
    BoxRun box(settings, parent, 0, 400);
    setTexts(box, tr_("New Filter"), tr_("Enter new filter name"));
    QLineEdit *edit = addNameEdit(box.dlg(), name);
    if (!box.run())
        return -1;
    if (box.result() == 0)
        name = edit->text();
    return box.result();
}

int CInfoDlgWin::showEnterNameDlg(CAppSettings *settings, QString &name, QWidget *parent)
{
    BoxRun box(settings, parent, 0, 400);
    setTexts(box, tr_("Edit name"), tr_("Enter new name"));
    QLineEdit *edit = addNameEdit(box.dlg(), name);
    // Cancel or a closed window returns -1 and leaves the name untouched.
    if (!box.run() || box.result() != 0)
        return -1;
    name = edit->text();
    // An accepted empty name gives 101 instead of 0.
    return name.isEmpty() ? 101 : 0;
}

int CInfoDlgWin::showReqSearchDlg(CAppSettings *settings, QString &text,
                                  const QStringList &categories, int &index, QWidget *parent)
{
    // Scale 1 lays the box out in plain pixels, so the geometry below is unscaled and the edit's
    // font is not scaled.
    BoxRun box(settings, parent, 1, 400);
    CInfoDlg *dlg = box.dlg();
    setTexts(box, tr_("Search"), tr_("Enter search text and category"));
    moveLabel(dlg, 30, 380, 40);
    QLineEdit *edit = addEdit(dlg, QRect(10, 70, 380, 22), false);
    auto *combo = new AweasomeComboBox(false, QStringLiteral("CInfoDlgWin"), settings, dlg);
    combo->setGeometry(125, 102, 150, 22);
    combo->addItems(categories);
    // The caller's index picks the starting category.
    combo->setCurrentIndex(index);
    applyStyle(settings, combo, WtComboBox);
    combo->updateStyle();
    edit->setFocus();
    if (!box.run())
        return -1;
    if (box.result() == 0) {
        index = combo->currentIndex();
        text = edit->text();
    }
    return box.result();
}

int CInfoDlgWin::showReqSeries(CAppSettings *settings, QStringList &values, QWidget *parent)
{
    // Cleared before the box runs, so every ending but acceptance returns with an empty list.
    values.clear();
    BoxRun box(settings, parent, 1, 400);
    CInfoDlg *dlg = box.dlg();
    setTexts(box, tr_("Generate Series"), tr_("Title"));
    moveLabel(dlg, 5, 380, 25);

    // Title, prefix, suffix, start and end number, in screen order.
    const QRect editRects[5]
        = { QRect(10, 30, 380, 22), QRect(10, 80, 180, 22), QRect(210, 80, 180, 22),
            QRect(10, 130, 180, 22), QRect(210, 130, 180, 22) };
    const char *captions[4] = { "Prefix", "Suffix", "Start Number", "End Number" };
    const QPoint captionAt[4]
        = { QPoint(10, 55), QPoint(210, 55), QPoint(10, 105), QPoint(210, 105) };
    QLineEdit *edits[5] = {};
    for (int i = 0; i < 5; ++i)
        edits[i] = addEdit(dlg, editRects[i], false);
    for (int i = 0; i < 4; ++i) {
        auto *caption = new QLabel(tr_(captions[i]), dlg);
        // The captions take the style's label look instead of a scaled font rule.
        applyStyle(settings, caption, WtLabel);
        caption->setGeometry(QRect(captionAt[i], QSize(180, 25)));
    }
    edits[0]->setFocus();
    if (!box.run())
        return -1;
    if (box.result() == 0) {
        // The series generator reads the numbers from positions 2 and 3.
        values << edits[0]->text() << edits[1]->text() << edits[3]->text() << edits[4]->text()
               << edits[2]->text();
    }
    return box.result();
}
