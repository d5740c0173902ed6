/*
 * Builds the content of the new-collection wizard: folder, file name, collection name, icon choice
 * and preview settings, on a fixed page of 800×580, or 800×150 in mode 2. The constructor makes
 * the controls, proposes a free file name, styles and sizes the host window, then fills the icon
 * list through OnColTypeChanged. In mode 1 that call also reads the template bytes and records
 * whether they load. Create runs OnOk, which refuses an unreadable template, then lets validateDB
 * check the names and the disk before constructBaseFile writes into the caller's data file. Error
 * messages go through refuse and prompts().
 */
#include "cnewfiledlg.h"

#include "readablefiledialog.h"
#include "appwindowhooks.h"
#include "aweasomecombobox.h"
#include "aweasomelistwidget.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "cdatafile.h"
#include "filehelpers.h"
#include "stamptemplate.h"
#include "statictranslate.h"
#include "templateprompts.h"
#include "userprompts.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>

namespace {

// Suffix of the collection file, and of the folder that validateDB builds to hold it.
const QString kSkn = QStringLiteral(".skn");

// Adds "/" unless the text already ends in "/" or "\", so "C:/docs" becomes "C:/docs/" while
// "C:\docs\" stays as it is.
QString withSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    return folder;
}

// Built-in icons come out at the list's 96×96 icon size. Any other size is stretched to it without
// keeping the aspect ratio, so a 192×96 image is squeezed, not cropped.
QImage iconImage(const QImage &image)
{
    return image.size() == QSize(96, 96)
        ? image
        : image.scaled(96, 96, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

CNewFileDlg::CNewFileDlg(CDataFile *db, CAppSettings *appSettings, QWidget *parent, int wizardMode,
                         QByteArray *bytes)
    : QWidget(parent)
    , dataFile(db)
    , settings(appSettings)
    , mode(wizardMode)
    , templateBytes(bytes)
{
    // One key for the style of the combo boxes and the list, and also the list's object name.
    const QString name = QStringLiteral("CNewFileDlg");
    m_step1 = new QWidget(this);
    // m_step1 carries the controls, and paintEvent draws the captions relative to its corner, so
    // moving it moves both together.
    m_step1->setGeometry(16, 15, m_width - 32, m_height);
    m_step1->setStyleSheet(QStringLiteral("QWidget { background: transparent; border: none; }"));
    createButton = new QPushButton(tr_("Create"), this);
    cancelButton = new QPushButton(tr_("Cancel"), this);
    for (QPushButton *b : { createButton, cancelButton })
        b->resize(80, 20);
    connect(createButton, &QPushButton::clicked, this, &CNewFileDlg::OnOk);
    connect(cancelButton, &QPushButton::clicked, this, &CNewFileDlg::OnCancel);
    browseButton = new QPushButton(QStringLiteral("..."), m_step1);
    browseButton->resize(40, 20);
    connect(browseButton, &QPushButton::clicked, this, &CNewFileDlg::OnBrowse);

    folderEdit = new QLineEdit(m_step1);
    folderEdit->resize(500, 22);
    // Read-only: only OnBrowse and, in modes 0 and 1, a passed validateDB change the folder.
    folderEdit->setReadOnly(true);
    const QString docs = CAppSettings::getDefaultDocFolder(QString());
    // The default folder is created if it is missing, before it is proposed.
    QDir().mkpath(docs);
    folderEdit->setText(docs);
    fileNameEdit = new QLineEdit(m_step1);
    fileNameEdit->resize(200, 22);
    collectionNameEdit = new QLineEdit(m_step1);
    collectionNameEdit->resize(760, 22);
    typeCombo = new AweasomeComboBox(false, name, settings, m_step1);
    typeCombo->resize(200, 22);
    // The type combo stays hidden and gets no items here, so it raises no change of its own in
    // this constructor.
    typeCombo->hide();
    connect(typeCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CNewFileDlg::OnColTypeChanged);
    iconList = new AweasomeListWidget(settings, name, m_step1);
    iconList->setObjectName(name);
    iconList->resize(m_width - 40, 300);
    iconList->setIconSize(QSize(96, 96));
    iconList->setMovement(QListView::Static);
    iconList->setFlow(QListView::LeftToRight);
    iconList->setViewMode(QListView::IconMode);
    iconList->setSelectionMode(QAbstractItemView::SingleSelection);
    iconList->setSpacing(2);
    customIconButton = new QPushButton(tr_("Custom Icon"), m_step1);
    showAllButton = new QPushButton(tr_("Show All"), m_step1);
    for (QPushButton *b : { customIconButton, showAllButton })
        b->resize(180, 20);
    showAllButton->hide();
    connect(customIconButton, &QPushButton::clicked, this, &CNewFileDlg::OnCustomIcon);
    connect(showAllButton, &QPushButton::clicked, this, &CNewFileDlg::slotShowAllIcon);
    previewImagesCombo = new AweasomeComboBox(false, name, settings, m_step1);
    // Rows 0 to 2 stand for 1 to 3 preview images; OnColTypeChanged picks the row as the
    // template's count minus one.
    previewImagesCombo->addItems({ QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3") });
    previewImagesCombo->setCurrentIndex(0);
    previewImagesCombo->setGeometry(710, 470, 50, 22);
    previewQualityCombo = new AweasomeComboBox(false, name, settings, m_step1);
    // Each quality row carries its edge length as item data: 256, 384 or 512 pixels square. Medium
    // is preselected.
    previewQualityCombo->addItem(tr_("Low"), QSize(256, 256));
    previewQualityCombo->addItem(tr_("Medium"), QSize(384, 384));
    previewQualityCombo->addItem(tr_("High"), QSize(512, 512));
    previewQualityCombo->setCurrentIndex(1);
    previewQualityCombo->setGeometry(685, 500, 75, 22);
    // Mode 2 hides the icon list, the custom-icon button and the preview-count combo; the quality
    // combo stays.
    if (mode == 2) {
        iconList->hide();
        customIconButton->hide();
        previewImagesCombo->hide();
    }
    // initDBName reads the folder set above. initStyle then fixes the widget size from which the
    // button positions below are computed.
    initDBName();
    initStyle();
    // At 800×580 this puts Create at (410, 550) and Cancel at (210, 550); in mode 2 both sit at y
    // 120.
    createButton->move(width() / 2 + 10, height() - 30);
    cancelButton->move(width() / 2 - 190, height() - 30);
    fileNameEdit->move(0, 20);
    folderEdit->move(210, 20);
    browseButton->move(720, 20);
    collectionNameEdit->move(0, 70);
    typeCombo->move(0, 115);
    iconList->move(0, 163);
    customIconButton->move(0, 490);
    showAllButton->move(190, 490);
    // Called directly because the item-less type combo has no change to report. In mode 1 this is
    // where the template bytes are first read.
    OnColTypeChanged(0);
    // Shown only after the read above, so a template that failed keeps Show All visible but
    // disabled.
    if (mode == 1)
        showAllButton->show();
}

CNewFileDlg::~CNewFileDlg() = default;

// Applies the dialog's style to each control when a style object exists; the combos refresh
// regardless. The host window then gets its title, fixed size and place. It is centred on the
// parent of the host's parent, or on the primary screen when that is missing. For a 1920×1080 area
// at the origin in mode 0, the host lands at (560, 250); a negative result is clamped to 0.
void CNewFileDlg::initStyle()
{
    if (settings && settings->style) {
        CAppStyle *style = settings->style;
        const auto id = DialogsID(3);
        style->setWidgetStyle(this, id, WtContent);
        style->setWidgetStyle(createButton, id, WtAcceptButton);
        style->setWidgetStyle(cancelButton, id, WtRejectButton);
        for (QPushButton *b : { browseButton, customIconButton, showAllButton })
            style->setWidgetStyle(b, id, WtButton);
        for (AweasomeComboBox *c : { typeCombo, previewImagesCombo, previewQualityCombo })
            style->setWidgetStyle(c, id, WtComboBox);
        for (QLineEdit *e : { fileNameEdit, folderEdit, collectionNameEdit })
            style->setWidgetStyle(e, id, WtLineEdit);
        style->setWidgetStyle(iconList, id, WtEditorList);
    }
    for (AweasomeComboBox *c : { typeCombo, previewImagesCombo, previewQualityCombo })
        c->updateStyle();
    const int h = mode == 2 ? 150 : m_height;
    resize(m_width, h);
    QWidget *host = parentWidget();
    if (!host)
        return;
    host->setWindowTitle(tr_("New Collection"));
    host->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                         | Qt::WindowCloseButtonHint);
    host->resize(m_width, h);
    host->setFixedSize(m_width, h);
    QRect area;
    if (QWidget *caller = host->parentWidget(); caller && caller->parentWidget())
        area = caller->parentWidget()->geometry();
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->geometry();
    host->move(qMax(0, area.x() + (area.width() - m_width) / 2),
               qMax(0, area.y() + (area.height() - h) / 2));
}

// The given object is only pointed to, not owned, and it is used ahead of any owned one.
void CNewFileDlg::setPrompts(TemplatePrompts *p)
{
    m_pPrompts = p;
}

// Returns the set prompts if there are any. Otherwise it creates a BoxTemplatePrompts on first use
// and keeps it for the widget's lifetime.
TemplatePrompts *CNewFileDlg::prompts()
{
    if (m_pPrompts)
        return m_pPrompts;
    if (!m_ownPrompts)
        m_ownPrompts = std::make_unique<BoxTemplatePrompts>(settings, this, dataFile);
    return m_ownPrompts.get();
}

// Loads the seven images ctstamp01.png to ctstamp07.png from the images folder and skips those
// that do not load. Each label numbers the item by the list count before it is added. So after a
// template icon in row 0, the first label is "Custom 2".
void CNewFileDlg::addBuiltInIcons(bool customTexts)
{
    const QString folder = settings ? settings->imagesPath : QString();
    for (int i = 1; i <= 7; ++i) {
        const QImage image(folder + QStringLiteral("ctstamp0%1.png").arg(i));
        if (image.isNull())
            continue;
        const QString text = customTexts
            ? QString(QStringLiteral("Custom ") + QString::number(iconList->count() + 1))
            : QString(tr_("Varozo") + QLatin1Char(' ') + QString::number(iconList->count() + 1));
        iconList->addItem(new QListWidgetItem(QIcon(QPixmap::fromImage(iconImage(image))), text));
    }
}

// Rebuilds the icon list for the current mode. Modes 0 and 2 list the built-in icons. Mode 1 shows
// only the icon of the template held in templateBytes and sets m_templateLoads anew on each call.
void CNewFileDlg::OnColTypeChanged(int)
{
    iconList->clear();
    if (mode != 1) {
        addBuiltInIcons(false);
    } else {
        // A light data file reads the template's header (its icon and
        // preview count) and none of its records; nothing of it stays.
        CDataFile loaded(nullptr, nullptr, true);
        // The buffer reads a copy; a null templateBytes reads as an empty buffer.
        QByteArray bytes = templateBytes ? *templateBytes : QByteArray();
        QBuffer buffer(&bytes);
        m_templateLoads = buffer.open(QIODevice::ReadOnly);
        if (m_templateLoads) {
            QDataStream in(&buffer);
            in.setVersion(12);
            // A load result of 0 counts as success.
            m_templateLoads = loaded.load(in, QString(), QString(), nullptr) == 0;
        }
        if (!m_templateLoads) {
            // Create says so and refuses.
            showAllButton->setEnabled(false);
            // Returns before any row is selected, with the list left empty.
            return;
        }
        // A count of 1 to 3 selects rows 0 to 2, and anything outside is clamped: 0 or a negative
        // count gives row 0, and 5 gives row 2.
        previewImagesCombo->setCurrentIndex(qBound(0, loaded.doc.previewImages - 1, 2));
        // The template icon is added as stored, with no label and no rescaling; its size hint is
        // set to the list's 96×96.
        auto *item = new QListWidgetItem(QIcon(QPixmap::fromImage(loaded.doc.icon)), QString());
        item->setSizeHint(iconList->iconSize());
        iconList->addItem(item);
    }
    // Selecting row 0 gives constructBaseFile a current icon without a click.
    if (iconList->count() > 0)
        iconList->setCurrentRow(0);
}

// Works only after a template has loaded, and disables its own button, so the list is rebuilt
// once. The template's preview icon comes first. loadDBPreview reads it from templateBytes, with
// noimage.png from the images folder passed as well. The built-in icons follow, numbered from
// "Custom 2", and row 0 keeps the template icon chosen.
void CNewFileDlg::slotShowAllIcon()
{
    if (!m_templateLoads)
        return;
    showAllButton->setEnabled(false);
    iconList->clear();
    CDataFile::sDBFile preview;
    const QString folder = settings ? settings->imagesPath : QString();
    CDataFile::loadDBPreview(QString(), preview, folder + QStringLiteral("noimage.png"),
                             templateBytes);
    iconList->addItem(new QListWidgetItem(QIcon(QPixmap::fromImage(preview.icon)), QString()));
    addBuiltInIcons(true);
    iconList->setCurrentRow(0);
}

// Paths of three characters or fewer, including the empty result of a cancelled dialog, change
// nothing; so do images that do not load. The picture is scaled to 96×96 in every case, labelled
// by the list count plus one and made current, so Create takes it.
void CNewFileDlg::OnCustomIcon()
{
    const QString path = ReadableFileDialog::getOpenFileName(
        this, tr_("Open Image"), QString(),
        tr_("Image Files") + QStringLiteral(" (*.png *.jpg *.jpeg *.gif *.bmp)"));
    if (path.size() <= 3)
        return;
    const QImage image(path);
    if (image.isNull())
        return;
    auto *item
        = new QListWidgetItem(QIcon(QPixmap::fromImage(image.scaled(96, 96, Qt::IgnoreAspectRatio,
                                                                    Qt::SmoothTransformation))),
                              QStringLiteral("Custom ") + QString::number(iconList->count() + 1));
    iconList->addItem(item);
    iconList->setCurrentItem(item);
}

// With no settings or no prompts, the empty string goes to duCheckDir. An empty result leaves the
// folder as it was; otherwise the folder is shown with a trailing slash.
void CNewFileDlg::OnBrowse()
{
    UserPrompts *boxes = settings ? settings->prompts() : nullptr;
    const QString chosen
        = duCheckDir(boxes ? boxes->chooseFolder(tr_("Add DataBase"), QString()) : QString());
    if (!chosen.isEmpty())
        folderEdit->setText(withSlash(chosen));
}

// Mode 2 starts from the name already typed. The other modes keep any typed name and only fill an
// empty one with "mystampcollection". When folder/base.skn is free, the base is used. Otherwise
// the lowest number i is appended for which neither base+i.skn nor a plain base+i exists, so with
// "a.skn" and "a1.skn" present the result is "a2". The search stops at 1000000.
void CNewFileDlg::initDBName()
{
    QString base;
    if (mode == 2) {
        base = fileNameEdit->text();
    } else {
        if (!fileNameEdit->text().isEmpty())
            return;
        base = QStringLiteral("mystampcollection");
    }
    const QString folder = withSlash(folderEdit->text());
    if (!QFileInfo::exists(folder + base + kSkn)) {
        fileNameEdit->setText(base);
        return;
    }
    int i = 1;
    while (i < 1000000
           && (QFileInfo::exists(folder + base + QString::number(i) + kSkn)
               || QFileInfo::exists(folder + base + QString::number(i))))
        ++i;
    fileNameEdit->setText(base + QString::number(i));
}

// Shows the message under an "Error" title and returns false, so a check can end with a single
// return.
bool CNewFileDlg::refuse(const QString &text)
{
    prompts()->inform(tr_("Error"), text);
    return false;
}

// Runs the checks in order: file name characters, a non-blank collection name, nothing already at
// the target, and a writable folder. The first failure shows its message and returns false. Only a
// full pass sets newDbPath.
bool CNewFileDlg::validateDB()
{
    // A name passes only if removing every character outside the class changes nothing.
    // "Sammlung_2" passes, while "my stamps" (space) and "a.b" (dot) are refused.
    const QString name = fileNameEdit->text();
    // Letters, digits and marks of any script, and the underscore. The
    // engine's own \w leaves out the marks, which Hindi, Thai and decomposed
    // accents cannot do without.
    static const QRegularExpression nonWord(QStringLiteral("[^\\p{L}\\p{N}\\p{M}_]+"));
    // An empty name would make the hidden ".skn/.skn".
    if (name.isEmpty() || QString(name).remove(nonWord) != name)
        return refuse(tr_("Wrong database file name!"));
    const QString file = name.endsWith(kSkn) ? name : name + kSkn;
    const QString folder = folderEdit->text();
    // For folder "C:/docs/" and name "abc", this is "C:/docs/abc.skn/abc.skn".
    const QString path = folder + file + QLatin1Char('/') + name + kSkn;
    // Spaces are removed before the emptiness test, so a name of only spaces is refused.
    if (QString(collectionNameEdit->text()).remove(QLatin1Char(' ')).isEmpty())
        return refuse(tr_("Wrong collection name!"));
    // The same path without the suffix, e.g. "C:/docs/abc.skn/abc".
    const QString pathNoExt = path.left(path.size() - kSkn.size());
    // Refused if the collection folder, its file, or that file without the suffix already exists,
    // whether as a file or a folder.
    if (QFileInfo::exists(folder + file) || QFileInfo::exists(path) || QFileInfo::exists(pathNoExt))
        return refuse(tr_("Files or folders for new collection already exists!")
                      + QStringLiteral("\r\n") + tr_("Use another file name!"));
    // Writability is tested by creating folder/name.skn as a plain file and deleting it again, so
    // the collection folder does not exist yet when this returns true.
    QFile probe(folder + file);
    if (!probe.open(QIODevice::WriteOnly)) {
        // A failed open may still leave something behind, which is removed before refusing.
        QFile::remove(folder + file);
        return refuse(tr_("Bad DB name or destination folder is write-protected!")
                      + QStringLiteral("\r\n") + tr_("Use another file name!"));
    }
    probe.close();
    probe.remove();
    newDbPath = path;
    // In modes 0 and 1 the folder box then shows the new collection's folder, e.g.
    // "C:/docs/abc.skn/".
    if (mode != 2)
        folderEdit->setText(folder + file + QLatin1Char('/'));
    return true;
}

// Without a data file there is nothing to build, and the step counts as done. The icon is the
// current list item's icon drawn at 96×96; with no current item, a null image is passed.
bool CNewFileDlg::constructBaseFile()
{
    if (!dataFile)
        return true;
    QImage icon;
    if (QListWidgetItem *item = iconList->currentItem())
        icon = item->icon().pixmap(96, 96, QIcon::Normal, QIcon::Off).toImage();
    return StampTemplate::build(*dataFile, collectionNameEdit->text(), icon,
                                settings ? settings->imagesPath : QString());
}

// Keeps the dialog open after a refused template or a failed validateDB, leaving result as it was.
// A failed build still closes the window, with result -1. Success sets result 0 and closes.
void CNewFileDlg::OnOk()
{
    // A template that does not read never becomes a collection.
    if (mode == 1 && !m_templateLoads) {
        refuse(tr_("The template cannot be read!"));
        return;
    }
    // Checked first: a refused choice must not replace the caller's data.
    if (!validateDB())
        return;
    if (!constructBaseFile()) {
        // The open database's formulas run (an event their wait serves
        // asked): it stays, and nothing may be saved as the new collection.
        refuse(tr_("A new collection cannot be made while the formulas of the open database "
                   "are being computed. Please try again once they are done."));
        result = -1;
        closeHost();
        return;
    }
    result = 0;
    closeHost();
}

// Leaves result untouched, so it stays -1 unless an earlier step set it.
void CNewFileDlg::OnCancel()
{
    closeHost();
}

// Unlike Cancel, sets result to -1 before closing.
void CNewFileDlg::OnExit()
{
    result = -1;
    closeHost();
}

// Without a parent nothing closes; result is already set either way.
void CNewFileDlg::closeHost()
{
    if (QWidget *host = parentWidget())
        host->close();
}

// The background is drawn only when a style object is present, and the captions follow only while
// m_step1 is visible. They sit at the top of m_step1 and 50 and 140 pixels below it. With m_step1
// at (16, 15), the first caption spans y 15 to 35, just above the name boxes at y 35. Mode 2 has
// no icon caption, as its list is hidden.
void CNewFileDlg::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (!settings || !settings->style)
        return;
    QPainter painter(this);
    settings->style->drawMainDlg(painter, this, DlgEditor, false);
    if (!m_step1->isVisible())
        return;
    CAppStyle::setTextStyle(painter, DialogsID(3));
    const int x = m_step1->x();
    const int y = m_step1->y();
    const int flags = Qt::AlignLeft | Qt::AlignVCenter;
    painter.drawText(QRect(x, y, width(), 20), flags, tr_("Choose database location"));
    painter.drawText(QRect(x, y + 50, width(), 20), flags, tr_("Enter Collection Name"));
    if (mode != 2)
        painter.drawText(QRect(x, y + 140, width(), 20), flags, tr_("Choose Icon"));
}

// The resize goes to ASProcessResizeEvent before the base handler.
void CNewFileDlg::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
    QWidget::resizeEvent(event);
}
