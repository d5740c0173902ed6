/*
 * Implements the preferences page. The constructor reads CAppSettings and the open database's
 * props into combo boxes and check boxes; static helpers map stored values to box indices and
 * back. OnOk writes the choices back, saves the settings and updates the database's ask keys. OK
 * and Cancel both close the host widget the page sits in. initStyle styles the widgets and sizes
 * and centres that host; paintEvent draws the labels above the controls.
 */
#include "csettingsdlg.h"

#include "appwindowhooks.h"
#include "askkeys.h"
#include "aweasomecheckbox.h"
#include "aweasomecombobox.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "cdatafile.h"
#include "cinfodlgwin.h"
#include "filehelpers.h"
#include "statictranslate.h"
#include "readablefiledialog.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace {


// Each table gives the stored value for a combo index, in the same order as the items added in the
// constructor. Among the three tables, a trailing 0 is the "OFF" or "Don't check" item.
const int kAutosaveMinutes[] = { 1, 3, 5, 15, 30, 60, 120, 0 };
const int kBackupCounts[] = { 10, 7, 5, 3, 2, 1, 0 };
const int kUpdateIntervals[] = { 1, 2, 3, 0 };

} // namespace

// Snaps any stored number of minutes to a listed entry. Examples: 10 gives index 3 (15 min), 45
// gives index 5 (60 min), 200 gives index 6 (120 min). Zero gives the OFF item, and negative
// values fall into index 0.
int CSettingsDlg::autosaveIndexForMinutes(int minutes)
{
    if (minutes == 0)
        return 7;
    if (minutes <= 2)
        return 0;
    if (minutes <= 4)
        return 1;
    if (minutes <= 9)
        return 2;
    if (minutes <= 19)
        return 3;
    if (minutes <= 44)
        return 4;
    if (minutes <= 89)
        return 5;
    return 6;
}

// An index outside 0–7, such as the -1 of a box with no current item, gives 5 minutes.
int CSettingsDlg::autosaveMinutesForIndex(int index)
{
    return index >= 0 && index < 8 ? kAutosaveMinutes[index] : 5;
}

// Exact counts 0–3 have their own entries. A count of 4 or 5, or any negative count, selects 5;
// 6–8 select 7; anything above 8 selects 10.
int CSettingsDlg::backupIndexForCount(int count)
{
    if (count == 0)
        return 6;
    if (count == 1)
        return 5;
    if (count == 2)
        return 4;
    if (count == 3)
        return 3;
    if (count < 0 || count <= 5)
        return 2;
    if (count <= 8)
        return 1;
    return 0;
}

// An index outside 0–6 gives 3 backups.
int CSettingsDlg::backupCountForIndex(int index)
{
    return index >= 0 && index < 7 ? kBackupCounts[index] : 3;
}

// Index 0 is "Everyday" (1), index 1 "Once a week" (2) and index 3 "Don't check" (0). Every other
// stored value selects "Once a month".
int CSettingsDlg::updateIndexForInterval(int interval)
{
    switch (interval) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 0:
        return 3;
    default:
        return 2;
    }
}

// An index outside 0–3 gives 3, the value of "Once a month".
int CSettingsDlg::updateIntervalForIndex(int index)
{
    return index >= 0 && index < 4 ? kUpdateIntervals[index] : 3;
}

// Example: "C:\b" becomes "C:/b/". An empty folder stays empty and gets no slash.
QString CSettingsDlg::normalizedFolder(QString folder)
{
    if (folder.isEmpty())
        return folder;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

CSettingsDlg::CSettingsDlg(CAppSettings *settings, CDataFile *dataFile, QWidget *parent)
    : QWidget(parent)
    , m_pDataFile(dataFile)
    , m_pSettings(settings)
{
    // m_nResult stays 1 (cancelled) until OnOk sets it to 0.
    m_nResult = 1;
    m_pOkButton = new QPushButton(tr_("Ok"), this);
    m_pOkButton->setFixedSize(80, 20);
    m_pCancelButton = new QPushButton(tr_("Cancel"), this);
    m_pCancelButton->setFixedSize(80, 20);
    m_pBrowseButton = new QPushButton(QStringLiteral("..."), this);
    m_pBrowseButton->setFixedSize(40, 20);
    connect(m_pOkButton, &QPushButton::clicked, this, &CSettingsDlg::OnOk);
    connect(m_pCancelButton, &QPushButton::clicked, this, &CSettingsDlg::OnCancel);
    connect(m_pBrowseButton, &QPushButton::clicked, this, &CSettingsDlg::OnBrowse);

    const QString min = QLatin1Char(' ') + tr_("min");
    m_pAutoSaveBox = makeComboBox();
    // Only the first seven minute values become numeric items; the eighth table entry, 0, is the
    // OFF item added next. Box indices therefore match the table.
    for (int i = 0; i < 7; ++i)
        m_pAutoSaveBox->addItem(QString::number(kAutosaveMinutes[i]) + min);
    m_pAutoSaveBox->addItem(tr_("AutoSave OFF"));
    m_pAutoSaveBox->setCurrentIndex(autosaveIndexForMinutes(settings->autosaveMinutes));

    m_pBackupsBox = makeComboBox();
    // Six numeric counts come first, then OFF at index 6, matching the table's trailing 0.
    for (int i = 0; i < 6; ++i)
        m_pBackupsBox->addItem(QString::number(kBackupCounts[i]));
    m_pBackupsBox->addItem(tr_("Backup OFF"));
    m_pBackupsBox->setCurrentIndex(backupIndexForCount(settings->backupCount));

    m_pBackupFolderEdit = new QLineEdit(settings->backupFolder, this);

    m_pUpdateBox = makeComboBox();
    m_pUpdateBox->addItems(
        { tr_("Everyday"), tr_("Once a week"), tr_("Once a month"), tr_("Don't check") });
    m_pUpdateBox->setCurrentIndex(updateIndexForInterval(settings->updateCheckInterval));

    m_pGeometryCheck = makeCheckBox(tr_("Save Position"));
    m_pGeometryCheck->setChecked(settings->savePosition);

    m_pLanguageBox = makeComboBox();
    m_pLanguageBox->addItems(settings->languageNames);
    // indexOf returns -1 when the stored language is not in the list, and qMax then selects the
    // first entry.
    m_pLanguageBox->setCurrentIndex(qMax(0, settings->languageNames.indexOf(settings->language)));

    m_pPathCheck = makeCheckBox(tr_("Hide database path"));
    m_pPathCheck->setChecked(settings->hideDatabasePath);

    m_pScaleBox = makeComboBox();
    m_pScaleBox->addItem(tr_("Normal"), 1.0);
    m_pScaleBox->addItem(tr_("Large"), 1.5);
    m_pScaleBox->addItem(tr_("Big"), 2.0);
    // The comparison is exact. A stored scale other than 1.0, 1.5 or 2.0 leaves the box's index
    // unset by this loop.
    for (int i = 0; i < m_pScaleBox->count(); ++i) {
        if (m_pScaleBox->itemData(i).toDouble() == settings->textScale) {
            m_pScaleBox->setCurrentIndex(i);
            break;
        }
    }

    m_pCopyBox = makeComboBox();
    m_pCopyBox->addItems({ tr_("Ask customer"), tr_("Copy"), tr_("Shortcut") });
    // qBound clamps the stored choice to the box's three items.
    m_pCopyBox->setCurrentIndex(qBound(0, int(settings->copyFilesChoice), 2));

    m_pAskItemsCheck = makeCheckBox(tr_("Ask before deleting items"));
    m_pAskImageCheck = makeCheckBox(tr_("Ask before deleting image"));
    // operator[] on the map inserts a missing key with an empty value. Each box is checked unless
    // its key holds AskKeys::skipAsk().
    if (m_pDataFile) {
        QMap<QString, QString> &props = m_pDataFile->doc.props;
        const QString skip = AskKeys::skipAsk();
        m_pAskItemsCheck->setChecked(props[AskKeys::deleteItem()] != skip);
        m_pAskImageCheck->setChecked(props[AskKeys::deleteImage()] != skip);
    } else {
        m_pAskItemsCheck->setChecked(true);
        m_pAskImageCheck->setChecked(true);
    }

    // Each control sits right under the label paintEvent draws for it. For example, the label at y
    // 16 is 20 px tall and ends at y 36, where the autosave box starts.
    m_pAutoSaveBox->setGeometry(16, 36, 300, 22);
    m_pBackupsBox->setGeometry(16, 82, 300, 22);
    m_pBackupFolderEdit->setGeometry(16, 128, 250, 22);
    m_pBrowseButton->move(276, 128);
    m_pUpdateBox->setGeometry(16, 174, 300, 22);
    m_pGeometryCheck->setGeometry(16, 220, 300, 22);
    m_pLanguageBox->setGeometry(16, 266, 300, 22);
    m_pPathCheck->setGeometry(16, 297, 200, 22);
    m_pScaleBox->setGeometry(16, 345, 300, 22);
    m_pCopyBox->setGeometry(16, 391, 300, 22);
    m_pAskItemsCheck->setGeometry(16, 424, 200, 22);
    m_pAskImageCheck->setGeometry(16, 450, 200, 22);

    initStyle();

    // The buttons are placed only after initStyle has resized the page to kWidth×kHeight, so
    // width() and height() already hold the final size.
    m_pOkButton->move(width() / 2 + 10, height() - 30);
    m_pCancelButton->move(width() / 2 - 90, height() - 30);
}

AweasomeComboBox *CSettingsDlg::makeComboBox()
{
    auto *box = new AweasomeComboBox(false, QStringLiteral("CSettingsDlg"), m_pSettings, this);
    box->setEnablePopupFix(true);
    box->setPopupFixOption(3);
    return box;
}

AweasomeCheckBox *CSettingsDlg::makeCheckBox(const QString &text)
{
    return new AweasomeCheckBox(text, this);
}

void CSettingsDlg::initStyle()
{
    // Without settings or a style, the widgets keep their default look, but the sizing and
    // centring below still run.
    if (m_pSettings && m_pSettings->style) {
        const CAppStyle *style = m_pSettings->style;
        style->setWidgetStyle(this, DlgSettings, WtContent);
        style->setWidgetStyle(m_pOkButton, DlgSettings, WtAcceptButton);
        style->setWidgetStyle(m_pCancelButton, DlgSettings, WtRejectButton);
        style->setWidgetStyle(m_pBrowseButton, DlgSettings, WtButton);
        for (AweasomeComboBox *box : { m_pAutoSaveBox, m_pBackupsBox, m_pUpdateBox, m_pLanguageBox,
                                       m_pScaleBox, m_pCopyBox }) {
            style->setWidgetStyle(box, DlgSettings, WtComboBox);
            box->updateStyle();
        }
        style->setWidgetStyle(m_pBackupFolderEdit, DlgSettings, WtLineEdit);
        style->setWidgetStyle(m_pGeometryCheck, DlgSettings, WtCheckBox);
        style->setWidgetStyle(m_pPathCheck, DlgSettings, WtCheckBox);
    }

    // The page is embedded in a parent widget that serves as its window. That host gets the title,
    // a fixed size matching the page, and dialog window flags.
    QWidget *host = parentWidget();
    resize(kWidth, kHeight);
    if (!host)
        return;
    host->setWindowTitle(tr_("Preferences"));
    host->resize(kWidth, kHeight);
    host->setFixedSize(kWidth, kHeight);
    host->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                         | Qt::WindowCloseButtonHint);

    // Centred over the main window when the host has one, else on the desktop.
    QRect over = QApplication::desktop()->geometry();
    if (QWidget *workspace = host->parentWidget())
        over = workspace->window()->geometry();
    // Example: over a 1000-px-wide window at x 0, a 400-px-wide page gets x = 300. When the page
    // is larger than the area, the negative result is clamped to 0.
    const int x = over.x() + (over.width() - kWidth) / 2;
    const int y = over.y() + (over.height() - kHeight) / 2;
    host->move(qMax(0, x), qMax(0, y));
}

void CSettingsDlg::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    // Without a style nothing is drawn, not even the labels.
    if (!m_pSettings || !m_pSettings->style)
        return;
    m_pSettings->style->drawMainDlg(painter, this, DlgEditor, false);
    CAppStyle::setTextStyle(painter, DlgSettings);
    // Each label box is 20 px tall and ends where its control begins (62 + 20 = 82 for the backup
    // count). The check boxes carry their own text, so they have no drawn label.
    const struct
    {
        const char *text;
        int y;
    } labels[]
        = { { "Auto Save Timeout", 16 },  { "Backup's count", 62 },        { "Backup folder", 108 },
            { "Check for Updates", 154 }, { "Save Window Geometry", 200 }, { "Language", 246 },
            { "Scale Text", 325 },        { "Copy files inside DB", 371 } };
    // tr_ runs on every paint, so the labels are translated as they are drawn.
    for (const auto &label : labels)
        painter.drawText(QRect(16, label.y, 300, 20), Qt::AlignLeft | Qt::AlignBottom,
                         tr_(label.text));
}

void CSettingsDlg::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
    QWidget::resizeEvent(event);
}

void CSettingsDlg::OnBrowse()
{
    // An empty result leaves the folder field unchanged.
    const QString chosen = duCheckDir(ReadableFileDialog::getExistingDirectory(
        this, tr_("Backup folder"), m_pBackupFolderEdit->text(),
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks));
    if (!chosen.isEmpty())
        m_pBackupFolderEdit->setText(normalizedFolder(chosen));
}

void CSettingsDlg::OnOk()
{
    // 0 marks that the dialog closed with OK.
    m_nResult = 0;
    m_pSettings->autosaveMinutes = autosaveMinutesForIndex(m_pAutoSaveBox->currentIndex());
    m_pSettings->backupCount = backupCountForIndex(m_pBackupsBox->currentIndex());
    m_pSettings->updateCheckInterval = updateIntervalForIndex(m_pUpdateBox->currentIndex());
    m_pSettings->savePosition = m_pGeometryCheck->isChecked();
    m_pSettings->hideDatabasePath = m_pPathCheck->isChecked();
    // The folder is stored as typed; only a folder picked through OnBrowse passes through
    // normalizedFolder.
    m_pSettings->backupFolder = m_pBackupFolderEdit->text();

    // An empty stored language counts as English, so choosing English then triggers no restart
    // message.
    if (m_pSettings->language.isEmpty())
        m_pSettings->language = QStringLiteral("English");
    // With no language installed the box is empty: nothing was chosen, and
    // the stored language stays.
    const QString chosenLanguage = m_pLanguageBox->currentText();
    if (!chosenLanguage.isEmpty() && chosenLanguage != m_pSettings->language) {
        CInfoDlgWin::showInfoMessageBox(tr_("Information"), tr_("Please RESTART to change Language"),
                                        m_pSettings, this);
        // The new name is stored now and written by saveSettings below.
        m_pSettings->language = chosenLanguage;
    }

    m_pSettings->textScale = m_pScaleBox->currentData().toDouble();
    // The index (0–2) is stored as qint8, the same range the constructor clamps to when loading.
    m_pSettings->copyFilesChoice = qint8(m_pCopyBox->currentIndex());
    m_pSettings->saveSettings();

    if (m_pDataFile) {
        QMap<QString, QString> &props = m_pDataFile->doc.props;
        const QString itemsKey = AskKeys::deleteItem();
        const QString imageKey = AskKeys::deleteImage();
        // An empty value means ask before deleting; AskKeys::skipAsk() means do not ask.
        const QString items = m_pAskItemsCheck->isChecked() ? QString() : AskKeys::skipAsk();
        const QString image = m_pAskImageCheck->isChecked() ? QString() : AskKeys::skipAsk();
        // The keys live in the database file: a changed key marks the
        // database modified, or it would be lost when nothing else changes.
        if (props.value(itemsKey) != items || props.value(imageKey) != image)
            m_pDataFile->modified = true;
        props[itemsKey] = items;
        props[imageKey] = image;
    }
    // Closes the host only after settings and props have been written.
    OnExit();
}

void CSettingsDlg::OnCancel()
{
    m_nResult = 1;
    // Nothing is written; the settings and props keep their values.
    OnExit();
}

// Only closes the host. Callers learn the outcome from m_nResult, and without a parent widget
// nothing closes.
void CSettingsDlg::OnExit()
{
    if (QWidget *host = parentWidget())
        host->close();
}
