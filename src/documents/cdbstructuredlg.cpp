/*
 * Builds the two-step database settings page and writes its choices back into the open data file.
 * The constructor creates both pages, the bottom buttons and the controls, styles and places them,
 * fills the size list, the icon list and the field table, then shows step 1. Next and Back switch
 * pages; Finish runs updateBaseFile, which checks the name and writes the name, icon and size,
 * then updateDataFromTable, which copies edited titles back, and closes the host. The field table
 * and updateDataFromTable walk the header in the same order and skip the same page-0 fields, so
 * table row n belongs to the n-th field whose page is not 0.
 */
#include "cdbstructuredlg.h"

#include "appwindowhooks.h"
#include "aweasomecheckbox.h"
#include "aweasomecombobox.h"
#include "aweasomelistwidget.h"
#include "aweasometablewidget.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "cdatafile.h"
#include "cinfodlgwin.h"
#include "cstorage.h"
#include "cstoragesettings.h"
#include "dialoghostwindow.h"
#include "readablefiledialog.h"
#include "statictranslate.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace {

// Side in pixels of every icon stored for the database and of icons read back from the list.
constexpr int iconSide = 96;

// Returns the image untouched when it already measures 96 x 96; otherwise it is smoothly stretched
// to that square with the aspect ratio ignored, so 128 x 64 also becomes 96 x 96.
QImage toIconSize(const QImage &image)
{
    if (image.size() == QSize(iconSide, iconSide))
        return image;
    return image.scaled(iconSide, iconSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

// The first side is the default: fillMaxSizeList falls back to index 0 when the stored size
// matches none of these.
QVector<int> CDBStructureDlg::maxImageSides()
{
    return { 4096, 320, 640, 800, 1024, 1280, 1600, 2048, 3072 };
}

CDBStructureDlg::CDBStructureDlg(CDataFile *dataFile, CAppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , m_pDataFile(dataFile)
    , m_pSettings(settings)
{
    // The same name tags the page and is passed to each combo, list and table as their class name.
    const QString className = QStringLiteral("CDBStructureDlg");
    setObjectName(className);
    resize(m_width, m_height);

    // Both pages start hidden; OnStep1 at the end of the constructor decides which one shows.
    m_page1 = new QWidget(this);
    m_page1->hide();
    m_page1->setGeometry(16, 10, 768, m_height);
    m_page1->setStyleSheet(QStringLiteral("QWidget { background: transparent; border: none; }"));
    m_page2 = new QWidget(this);
    m_page2->hide();
    m_page2->setGeometry(6, 10, 788, m_height - 60);
    m_page2->setStyleSheet(QStringLiteral(
        "QWidget { background: transparent; border: none; } QMenu { background: white; }"));

    // Finish and Next are placed on one spot (see placeControls), and every step slot shows
    // exactly one of them.
    m_finishButton = new QPushButton(tr_("Finish"), this);
    m_cancelButton = new QPushButton(tr_("Cancel"), this);
    m_backButton = new QPushButton(tr_("Back"), this);
    m_backButton->hide();
    m_nextButton = new QPushButton(tr_("Next"), this);
    for (QPushButton *b : { m_finishButton, m_cancelButton, m_backButton, m_nextButton })
        b->resize(80, 20);
    connect(m_finishButton, &QPushButton::clicked, this, &CDBStructureDlg::OnOk);
    connect(m_cancelButton, &QPushButton::clicked, this, &CDBStructureDlg::OnCancel);
    // Back and Next only switch pages; neither writes anything.
    connect(m_backButton, &QPushButton::clicked, this, &CDBStructureDlg::OnStep1);
    connect(m_nextButton, &QPushButton::clicked, this, &CDBStructureDlg::OnStep2);

    m_nameBox = new QLineEdit(m_page1);
    m_nameBox->resize(450, 22);
    m_maxSizeBox = new AweasomeComboBox(false, className, settings, m_page1);
    m_maxSizeBox->resize(150, 22);
    m_iconList = new AweasomeListWidget(settings, className, m_page1);
    m_iconList->resize(668, 400);
    m_customIconButton = new QPushButton(tr_("Custom Icon"), m_page1);
    m_customIconButton->resize(180, 20);
    connect(m_customIconButton, &QPushButton::clicked, this, &CDBStructureDlg::OnCustomIcon);
    m_showAllButton = new QPushButton(tr_("Show All"), m_page1);
    m_showAllButton->resize(100, 20);
    connect(m_showAllButton, &QPushButton::clicked, this, &CDBStructureDlg::OnShowAll);
    m_previewCountBox = new AweasomeComboBox(false, className, settings, m_page1);
    m_previewCountBox->resize(50, 22);
    m_qualityBox = new AweasomeComboBox(false, className, settings, m_page1);
    m_qualityBox->resize(80, 22);
    m_titleFieldBox = new AweasomeComboBox(false, className, settings, m_page1);
    m_titleFieldBox->resize(125, 20);
    m_fieldTable = new AweasomeTableWidget(settings, className, m_page2);
    m_fieldTable->resize(670, 500);

    // Shown only when a language is set, it is not English and the document props do not already
    // mark the database as localized; checking it turns Next into Finish, so step 2 is skipped.
    m_localizeBox = new AweasomeCheckBox(tr_("Localize to Current Language ?"), m_page1);
    m_localizeBox->resize(250, 22);
    connect(m_localizeBox, &QCheckBox::toggled, this, &CDBStructureDlg::OnCurLang);
    const QString language = settings ? settings->language : QString();
    const bool localized = m_pDataFile
        && m_pDataFile->doc.props.value(QStringLiteral("localized")) == QLatin1String("true");
    m_localizeBox->setVisible(!language.isEmpty() && language != QLatin1String("English")
                              && !localized);

    // Combo rows are the stored values minus one: previewImages 1 to 3 select rows 0 to 2 and
    // previewQuality 1 to 3 selects Low, Medium or High. Each quality row carries its square pixel
    // size as item data.
    m_previewCountBox->addItems({ QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3") });
    m_qualityBox->addItem(tr_("Low"), QSize(256, 256));
    m_qualityBox->addItem(tr_("Medium"), QSize(384, 384));
    m_qualityBox->addItem(tr_("High"), QSize(512, 512));
    if (m_pDataFile) {
        m_previewCountBox->setCurrentIndex(m_pDataFile->doc.previewImages - 1);
        m_qualityBox->setCurrentIndex(int(m_pDataFile->doc.previewQuality) - 1);
    }
    m_iconList->setIconSize(QSize(128, 128));
    m_iconList->setMovement(QListView::Static);
    m_iconList->setFlow(QListView::LeftToRight);
    m_iconList->setViewMode(QListView::IconMode);
    m_iconList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_iconList->setSpacing(2);
    for (AweasomeComboBox *box : { m_maxSizeBox, m_qualityBox, m_previewCountBox })
        box->setEnablePopupFix(true);
    m_maxSizeBox->setPopupFixOption(3);
    m_qualityBox->setPopupFixOption(8);
    m_previewCountBox->setPopupFixOption(8);

    // Styling runs before placement and placement before filling; initStyle also sizes and centres
    // the host window.
    initStyle();
    placeControls();

    fillMaxSizeList();
    // The first icon entry is always the database's current icon (an empty one without a data
    // file); it is made current so that Finish keeps it unless another is picked.
    const QImage icon = m_pDataFile ? m_pDataFile->doc.icon : QImage();
    auto *iconItem = new QListWidgetItem(QIcon(QPixmap::fromImage(icon)), QString());
    m_iconList->addItem(iconItem);
    m_iconList->setCurrentItem(iconItem);
    if (m_pDataFile)
        m_nameBox->setText(m_pDataFile->doc.docName);
    genTableList();

    // Every run starts on step 1.
    OnStep1();
}

// Adds one "NxN" entry per side, with its QSize as item data, and selects the first entry equal to
// the stored maximum; a stored 1024 x 1024 selects index 4. A non-square or unlisted stored size,
// or no data file, leaves index 0, the 4096 entry.
void CDBStructureDlg::fillMaxSizeList()
{
    const QSize stored = m_pDataFile ? m_pDataFile->doc.maxImageSize : QSize();
    int chosen = 0;
    bool found = false;
    for (int side : maxImageSides()) {
        const QSize size(side, side);
        m_maxSizeBox->addItem(QString::number(side) + QLatin1Char('x') + QString::number(side),
                              size);
        if (!found && size == stored) {
            chosen = m_maxSizeBox->count() - 1;
            found = true;
        }
    }
    m_maxSizeBox->setCurrentIndex(chosen);
}

// Control positions are fixed pixels inside each page; the bottom buttons are centred from the
// page's current width and sit 30 px above its bottom edge.
void CDBStructureDlg::placeControls()
{
    m_nameBox->move(0, 30);
    m_maxSizeBox->move(480, 30);
    m_iconList->move(0, 80);
    m_customIconButton->move(0, 490);
    m_showAllButton->move(200, 490);
    m_previewCountBox->move(620, 490);
    m_localizeBox->move(0, 520);
    m_qualityBox->move(590, 520);
    m_titleFieldBox->move(545, 550);
    m_fieldTable->move(10, 5);
    // With the default 700 x 620 page, Cancel lands at x 215, Back at 310 and Next and Finish at
    // 400, all at y 590.
    const int w = width();
    const int h = height();
    m_cancelButton->move(w / 2 - 135, h - 30);
    m_backButton->move(w / 2 - 40, h - 30);
    m_nextButton->move(w / 2 + 50, h - 30);
    m_finishButton->move(w / 2 + 50, h - 30);
}

// Theme styling applies only when the settings carry a style; the table editor sheet, the combo
// refresh and the host sizing run in every case.
void CDBStructureDlg::initStyle()
{
    if (m_pSettings && m_pSettings->style) {
        CAppStyle *style = m_pSettings->style;
        style->setWidgetStyle(this, DlgStructure, WtContent);
        for (QPushButton *b : { m_finishButton, m_backButton, m_nextButton })
            style->setWidgetStyle(b, DlgStructure, WtAcceptButton);
        style->setWidgetStyle(m_cancelButton, DlgStructure, WtRejectButton);
        style->setWidgetStyle(m_customIconButton, DlgStructure, WtButton);
        style->setWidgetStyle(m_showAllButton, DlgStructure, WtButton);
        style->setWidgetStyle(m_nameBox, DlgStructure, WtLineEdit);
        for (AweasomeComboBox *box :
             { m_maxSizeBox, m_previewCountBox, m_qualityBox, m_titleFieldBox })
            style->setWidgetStyle(box, DlgStructure, WtComboBox);
        style->setWidgetStyle(m_iconList, DlgStructure, WtEditorList);
    }
    // Cells being edited in the field table get black text on white.
    m_fieldTable->setStyleSheet(
        QStringLiteral("QLineEdit { color: black; background-color: white; }"));
    for (AweasomeComboBox *box : { m_maxSizeBox, m_previewCountBox, m_qualityBox, m_titleFieldBox })
        box->updateStyle();

    // The page is resized even without a host; a host gets the title, a fixed 700 x 620 size and
    // dialog flags with only a close button, and is centred over its owner.
    QWidget *host = parentWidget();
    resize(m_width, m_height);
    if (!host)
        return;
    host->setWindowTitle(tr_("Database Settings"));
    host->resize(m_width, m_height);
    host->setFixedSize(m_width, m_height);
    host->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                         | Qt::WindowCloseButtonHint);
    DialogHostWindow::centreOverOwner(host, QSize(m_width, m_height));
}

// Rebuilds the table from scratch with three columns and one row per header field whose page is
// not 0. Only the Name cells are editable; ID and Type are display only. Rows are added one at a
// time and the count is set to the final total, so a header with no such fields leaves an empty
// table with its headings.
void CDBStructureDlg::genTableList()
{
    m_fieldTable->clear();
    m_fieldTable->clearSelection();
    m_fieldTable->setColumnCount(3);
    m_fieldTable->setHorizontalHeaderLabels({ tr_("ID"), tr_("Name"), tr_("Type") });
    m_fieldTable->setColumnWidth(0, 120);
    m_fieldTable->setColumnWidth(1, 380);
    m_fieldTable->setColumnWidth(2, 120);
    m_fieldTable->setRowCount(0);
    if (!m_pDataFile)
        return;
    const Qt::ItemFlags fixed = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    int row = 0;
    for (const CDataFile::sdtype &field : qAsConst(m_pDataFile->doc.docHeader)) {
        // Page-0 fields are skipped here and in updateDataFromTable alike; if the two loops
        // skipped different fields, edited titles would land on the wrong fields.
        if (field.page == 0)
            continue;
        m_fieldTable->setRowCount(row + 1);
        auto *id = new QTableWidgetItem(field.id);
        id->setFlags(fixed);
        auto *title = new QTableWidgetItem(field.title);
        title->setFlags(fixed | Qt::ItemIsEditable);
        // The Type column shows the name of the field's entry type.
        auto *type = new QTableWidgetItem(CDataFile::dtypeName(CDataFile::EntryTypes(field.type)));
        type->setFlags(fixed);
        m_fieldTable->setItem(row, 0, id);
        m_fieldTable->setItem(row, 1, title);
        m_fieldTable->setItem(row, 2, type);
        ++row;
    }
    m_fieldTable->setRowCount(row);
}

// Shows page 1 with Next; when the localize box is checked, OnCurLang swaps Next for Finish again,
// so step 2 stays out of reach.
void CDBStructureDlg::OnStep1()
{
    m_page1->show();
    m_page2->hide();
    m_nextButton->show();
    m_backButton->hide();
    m_finishButton->hide();
    if (m_localizeBox->isChecked())
        OnCurLang(true);
}

// Shows page 2 with Back and Finish.
void CDBStructureDlg::OnStep2()
{
    m_page1->hide();
    m_page2->show();
    m_nextButton->hide();
    m_backButton->show();
    m_finishButton->show();
}

// Checked: Finish replaces Next on step 1, so the user finishes without seeing the field table.
// Unchecked: Next returns.
void CDBStructureDlg::OnCurLang(bool isChecked)
{
    m_finishButton->setVisible(isChecked);
    m_nextButton->setVisible(!isChecked);
}

void CDBStructureDlg::OnOk()
{
    // A blank name is refused and the dialog stays open, so that the user can
    // correct it; nothing is written until a Finish with a valid name.
    if (!updateBaseFile())
        return;
    // Titles are copied from the table even if page 2 was never shown; untouched cells still hold
    // the titles genTableList loaded, so those fields keep their titles.
    updateDataFromTable();
    // 0 marks a finished run; Cancel or a window close leaves the -1 set at construction.
    m_result = 0;
    if (QWidget *host = parentWidget())
        host->close();
}

// Spaces are removed only to test for a blank name; the name stored is the text as typed. Without
// a data file the method only checks the name. Order: icon, then the maximum size into the
// document and the storage settings, then the picture shrink, then the name.
bool CDBStructureDlg::updateBaseFile()
{
    QString name = m_nameBox->text();
    // "   " becomes empty and is refused, while " My Books " passes and is saved with its spaces.
    name.remove(QLatin1Char(' '));
    if (name.isEmpty()) {
        CInfoDlgWin::showInfoMessageBox(tr_("Error"), tr_("Wrong collection name!"), m_pSettings,
                                        this);
        return false;
    }
    if (!m_pDataFile)
        return true;
    // The current icon entry is rendered at 96 x 96 and becomes the database icon.
    if (QListWidgetItem *item = m_iconList->currentItem()) {
        const QPixmap pixmap
            = item->icon().pixmap(QSize(iconSide, iconSide), QIcon::Normal, QIcon::Off);
        m_pDataFile->doc.icon = pixmap.toImage();
    }
    CStorage *store = m_pDataFile->storage;
    // No selected row, or an entry without a valid QSize, leaves the stored maximum as it was.
    if (m_maxSizeBox->currentIndex() >= 0) {
        const QSize chosen = m_maxSizeBox->currentData().toSize();
        if (chosen.isValid()) {
            m_pDataFile->doc.maxImageSize = chosen;
            if (store)
                store->getSettings()->maxImageSize = chosen;
        }
    }
    if (store) {
        // With no document folder the shrink is skipped, but the new maximum is still recorded.
        const QString folder = store->getSettings()->getDocFolder();
        // Every picture over the new limit is shrunk: the box has no
        // Cancel and refuses Escape and a close request.
        if (!folder.isEmpty())
            CStorage::limitationImageSize(folder, m_pDataFile->doc.maxImageSize, m_pSettings);
    }
    m_pDataFile->doc.docName = m_nameBox->text();
    return true;
}

// The counter row follows the same order and page-0 skip as genTableList, so it addresses the
// matching table row; a missing Name cell leaves that field's title unchanged.
void CDBStructureDlg::updateDataFromTable()
{
    if (!m_pDataFile)
        return;
    int row = 0;
    for (CDataFile::sdtype &field : m_pDataFile->doc.docHeader) {
        if (field.page == 0)
            continue;
        if (QTableWidgetItem *title = m_fieldTable->item(row, 1))
            field.title = title->text();
        ++row;
    }
}

// Closes the host without touching the data file or the result.
void CDBStructureDlg::OnCancel()
{
    if (QWidget *host = parentWidget())
        host->close();
}

void CDBStructureDlg::OnExit()
{
    OnCancel();
}

// The length test turns away an empty path. Unlike toIconSize, the image is rescaled even when it
// is already 96 x 96.
bool CDBStructureDlg::addCustomIconFile(const QString &path)
{
    if (path.size() < 5)
        return false;
    QImage image(path);
    if (image.isNull())
        return false;
    image = image.scaled(iconSide, iconSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    auto *item = new QListWidgetItem(QIcon(QPixmap::fromImage(image)), QString());
    m_iconList->addItem(item);
    m_iconList->setCurrentItem(item);
    return true;
}

// An empty or unreadable choice adds nothing, and the list stays as it was.
void CDBStructureDlg::OnCustomIcon()
{
    const QString path = ReadableFileDialog::getOpenFileName(
        this, tr_("Open Image"), QString(),
        tr_("Image Files") + QStringLiteral(" (*.png *.jpg *.jpeg *.gif *.bmp)"));
    addCustomIconFile(path);
}

// Replaces the list with the current database icon followed by the stamp pictures ctstamp01 to
// ctstamp07 from the images folder under the data path; missing files are skipped. Labels follow
// list position: if only stamps 1 and 3 exist, they read "Custom 2" and "Custom 3". Row 0 becomes
// current, any custom icon added earlier is gone, and the button disables itself, so this runs
// once per dialog.
void CDBStructureDlg::OnShowAll()
{
    m_iconList->clear();
    const QImage icon = m_pDataFile ? m_pDataFile->doc.icon : QImage();
    m_iconList->addItem(new QListWidgetItem(QIcon(QPixmap::fromImage(icon)), QString()));
    const QString folder
        = (m_pSettings ? m_pSettings->knDataPath : QString()) + QStringLiteral("images/");
    for (int n = 1; n <= 7; ++n) {
        const QImage image(folder + QStringLiteral("ctstamp0") + QString::number(n)
                           + QStringLiteral(".png"));
        if (image.isNull())
            continue;
        const QString text = QStringLiteral("Custom ") + QString::number(m_iconList->count() + 1);
        m_iconList->addItem(
            new QListWidgetItem(QIcon(QPixmap::fromImage(toIconSize(image))), text));
        m_iconList->update();
    }
    m_iconList->setCurrentRow(0);
    m_showAllButton->setEnabled(false);
}

// Nothing is drawn without a style. Page 1's captions are painted rather than built from label
// widgets, offset from page 1's position so they follow it; on step 2 only the dialog frame is
// drawn.
void CDBStructureDlg::paintEvent(QPaintEvent *)
{
    if (!m_pSettings || !m_pSettings->style)
        return;
    QPainter painter(this);
    m_pSettings->style->drawMainDlg(painter, this, DlgEditor, false);
    if (!m_page1->isVisible())
        return;
    CAppStyle::setTextStyle(painter, DialogsID(3));
    const QPoint o = m_page1->pos();
    const int w = width();
    const int flags = Qt::AlignLeft | Qt::AlignVCenter;
    const int right = Qt::AlignRight | Qt::AlignVCenter;
    painter.drawText(QRect(o + QPoint(0, 10), QSize(w, 20)), flags, tr_("Collection Name"));
    painter.drawText(QRect(o + QPoint(480, 10), QSize(w, 20)), flags, tr_("Max Image Size"));
    painter.drawText(QRect(o + QPoint(0, 60), QSize(w, 20)), flags, tr_("Choose Icon"));
    // The right-aligned 200 px boxes end just left of the control they caption: "Images for
    // preview:" spans x 410 to 610, before the count box at 620.
    painter.drawText(QRect(o + QPoint(410, 490), QSize(200, 20)), right,
                     tr_("Images for preview:"));
    painter.drawText(QRect(o + QPoint(385, 520), QSize(200, 20)), right, tr_("Preview quality:"));
    painter.drawText(QRect(o + QPoint(342, 550), QSize(200, 20)), right, tr_("Title field:"));
}

// Resizing is passed to the shared resize handler.
void CDBStructureDlg::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
}
