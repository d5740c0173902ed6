/*
 * The backup manager's content widget builds its buttons, combo box and list. checkDir reads the
 * header of every known database and of every backup folder under the chosen root, then fills the
 * combo with the databases plus a final "All" entry. Choosing a combo entry narrows the list,
 * through setCategories, to backups that share that database's cfuid and base name. Each list item
 * carries its index into m_backups, which OnRestore uses after the user confirms. The widget sizes
 * and titles its parent window and closes it after a restore or a duplicates report; result() then
 * tells the caller which happened.
 */
#include "cbackupmanagerdlg.h"

#include "appwindowhooks.h"
#include "aweasomecombobox.h"
#include "aweasomelistwidget.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "cdatafile.h"
#include "cinfodlgwin.h"
#include "dbfolderpaths.h"
#include "dialoghostwindow.h"
#include "documentslog.h"
#include "filehelpers.h"
#include "statictranslate.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

const char dbMagic[] = "VarozoKestrovanimbelFile->";
constexpr int magicBytes = 27; // the text and its zero byte
constexpr int contentWidth = 400;
constexpr int contentHeight = 500;

} // namespace

CBackupManagerDlg::CBackupManagerDlg(CDataFile *dataFile, CAppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , m_pDataFile(dataFile)
    , m_pSettings(settings)
{
    const QString className = QStringLiteral("CBackupManagerDlg");
    setObjectName(className);
    m_restoreButton = new QPushButton(tr_("Restore DB"), this);
    m_restoreButton->resize(185, 20);
    connect(m_restoreButton, &QPushButton::clicked, this, &CBackupManagerDlg::OnRestore);
    m_restoreFromPathButton = new QPushButton(tr_("Restore from custom path"), this);
    m_restoreFromPathButton->resize(185, 20);
    connect(m_restoreFromPathButton, &QPushButton::clicked, this,
            &CBackupManagerDlg::OnRestoreFromPath);

    m_list = new AweasomeListWidget(settings, className, this);
    m_list->setMovement(QListView::Static);
    m_list->setFlow(QListView::TopToBottom);
    m_list->setViewMode(QListView::ListMode);
    m_list->resize(380, 415);

    m_combo = new AweasomeComboBox(false, className, settings, this);
    m_combo->resize(380, 22);
    connect(m_combo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CBackupManagerDlg::OnCurrentIndexChanged);

    // initStyle must run before the layout below because it resizes the widget to contentHeight,
    // and the buttons are placed from height(); with 500 pixels they sit at y 470.
    initStyle();

    const int h = height();
    m_combo->move(10, 10);
    m_list->move(10, 40);
    m_restoreButton->move(10, h - 30);
    m_restoreFromPathButton->move(205, h - 30);
}

void CBackupManagerDlg::initStyle()
{
    if (m_pSettings && m_pSettings->style) {
        CAppStyle *style = m_pSettings->style;
        style->setWidgetStyle(this, DlgSettings, WtContent);
        style->setWidgetStyle(m_restoreButton, DlgSettings, WtButton);
        style->setWidgetStyle(m_restoreFromPathButton, DlgSettings, WtButton);
        style->setWidgetStyle(m_combo, DlgSettings, WtComboBox);
        style->setWidgetStyle(m_list, DlgSettings, WtSettingsList);
    }
    m_combo->updateStyle();

    // The host is fixed to the content size and given only a title and a close button; without a
    // host the widget only resizes itself.
    QWidget *host = parentWidget();
    if (host) {
        host->setWindowTitle(tr_("Backup Manager"));
        host->setMinimumSize(contentWidth, contentHeight);
        host->setFixedSize(contentWidth, contentHeight);
        host->resize(contentWidth, contentHeight);
        host->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                             | Qt::WindowCloseButtonHint);
    }
    resize(contentWidth, contentHeight);
    if (!host)
        return;
    DialogHostWindow::centreOverOwner(host, size());
}

bool CBackupManagerDlg::loadDBInfo(const QString &path, sDBFile &info)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QDataStream in(&file);
    // The header is read as a Qt 4.8 stream in big-endian order, so the result does not depend on
    // the running Qt's default stream version.
    in.setVersion(QDataStream::Qt_4_8);
    in.setByteOrder(QDataStream::BigEndian);
    // The leading length is consumed but not checked; the 27 magic bytes that follow are compared
    // as they are, zero byte included.
    qint32 magicLength = 0;
    in >> magicLength;
    char magic[magicBytes];
    if (in.readRawData(magic, magicBytes) != magicBytes || memcmp(magic, dbMagic, magicBytes) != 0)
        return false;
    qint32 version = 0;
    in >> version;
    // A failed read of the version, or a version above maxVersion (535), rejects the file; every
    // lower version is accepted.
    if (in.status() != QDataStream::Ok || version > maxVersion)
        return false;
    // Fields are read into a local copy so that info stays as it was whenever a read fails.
    sDBFile read;
    in >> read.name >> read.cfuid >> read.accessMode >> read.password >> read.type
        >> read.recordCount;
    if (in.status() != QDataStream::Ok)
        return false;
    read.path = path;
    const QFileInfo fileInfo(path);
    // Not every file system records a birth time; the last change stands in.
    read.created = fileInfo.birthTime().isValid() ? fileInfo.birthTime() : fileInfo.lastModified();
    info = read;
    return true;
}

bool CBackupManagerDlg::isBackupFolderName(const QString &name)
{
    // The "?" wildcard requires exactly one character after ".skn": "shop.skn1" matches, while
    // "shop.skn" and "shop.skn12" do not.
    return QDir::match(QStringLiteral("*.skn?"), name);
}

QString CBackupManagerDlg::backupFileName(const QString &folderName)
{
    // For example, "shop.v2.skn1" gives "shop.skn", and a name with no dot is kept whole before
    // ".skn" is added.
    return folderName.section(QLatin1Char('.'), 0, 0) + QStringLiteral(".skn");
}

void CBackupManagerDlg::checkDir(const QString &folder)
{
    m_databases.clear();
    m_backups.clear();
    {
        // Signals are blocked while the combo is refilled, so clearing and adding items does not
        // run setCategories against half-built lists.
        const QSignalBlocker blocker(m_combo);
        m_combo->clear();
        if (m_pSettings) {
            for (const QString &path : qAsConst(m_pSettings->databases)) {
                sDBFile info;
                if (loadDBInfo(path, info))
                    m_databases.append(info);
            }
        }
        // Item data is the position in m_databases, which setCategories uses as its index;
        // unreadable databases are left out, so these positions need not match the settings list.
        for (int i = 0; i < m_databases.size(); ++i)
            m_combo->addItem(m_databases.at(i).name, i);
        m_combo->addItem(QStringLiteral("All"), allCategory);
    }

    // An empty folder argument falls back to the settings' backup folder, or stays empty when
    // there are no settings.
    QString root = folder.isEmpty() && m_pSettings ? m_pSettings->backupFolder : folder;
    // Without a backup folder there is nothing to list (not the file system root).
    if (root.isEmpty())
        root = QStringLiteral("/nonexistent-backup-folder");
    // A trailing separator lets entry names be joined to root directly.
    if (!root.endsWith(QLatin1Char('/')) && !root.endsWith(QLatin1Char('\\')))
        root += QLatin1Char('/');
    const QDir dir(root);
    const QStringList names
        = dir.entryList({ QStringLiteral("*.skn?") },
                        QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &name : names) {
        sDBFile info;
        // For example, root "/b/" and entry "shop.skn1" give "/b/shop.skn1/shop.skn"; entries
        // whose header cannot be read are skipped.
        if (loadDBInfo(root + name + QLatin1Char('/') + backupFileName(name), info))
            m_backups.append(info);
    }
    qCDebug(lcDocuments) << "backup manager:" << m_backups.size() << "backups in the folder";

    {
        const QSignalBlocker blocker(m_combo);
        // "All" is made current with signals blocked, so the list is filled exactly once, by the
        // explicit call below.
        m_combo->setCurrentIndex(m_combo->count() - 1);
    }
    setCategories(allCategory);
}

void CBackupManagerDlg::setCategories(int category)
{
    m_list->clear();
    QString cfuid;
    QString base;
    if (category != allCategory) {
        // A position outside the databases list leaves the list empty.
        if (category < 0 || category >= m_databases.size())
            return;
        cfuid = m_databases.at(category).cfuid;
        base = DbFolderPaths::baseName(m_databases.at(category).path);
    }
    for (int i = 0; i < m_backups.size(); ++i) {
        const sDBFile &backup = m_backups.at(i);
        // A backup belongs to a database only when both its cfuid and the base name of its path
        // match that database's.
        if (category != allCategory
            && (backup.cfuid != cfuid || DbFolderPaths::baseName(backup.path) != base))
            continue;
        auto *item
            = new QListWidgetItem(backup.name + QLatin1Char('(')
                                  + backup.created.toString(Qt::TextDate) + QLatin1Char(')'));
        // The item stores an index into m_backups, not a path, so the two must change together;
        // checkDir rebuilds both.
        item->setData(Qt::UserRole, i);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        m_list->addItem(item);
    }
}

void CBackupManagerDlg::setCurrentCat(int category)
{
    const int index = m_combo->findData(category);
    // When no entry has this data, the current entry stays as it is; a change of index refreshes
    // the list through OnCurrentIndexChanged.
    if (index >= 0)
        m_combo->setCurrentIndex(index);
}

void CBackupManagerDlg::OnCurrentIndexChanged(int index)
{
    // An index of -1 comes when the combo is emptied or loses its current entry.
    if (index < 0)
        return;
    setCategories(m_combo->itemData(index).toInt());
}

void CBackupManagerDlg::closeHost()
{
    if (QWidget *host = parentWidget())
        host->close();
}

void CBackupManagerDlg::OnRestore()
{
    QListWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    const QString text = tr_("Your current database will be overwritten!") + QStringLiteral("\r\n")
        + tr_("Would you like to proceed with previous DB restoration?");
    // Any answer other than 0 from the question box cancels, and nothing is changed.
    if (CInfoDlgWin::showAskMessageBox(tr_("Warning"), text, m_pSettings, this) != 0)
        return;
    const int position = item->data(Qt::UserRole).toInt();
    if (position < 0 || position >= m_backups.size() || !m_pDataFile)
        return;
    // restoreBackup returning 0 sets result 1 and closes the window; returning 1 shows the
    // duplicates message, sets 0 and closes. Any other value keeps the window open with the result
    // unchanged.
    const int restored = m_pDataFile->restoreBackup(m_backups.at(position).path);
    if (restored == 0) {
        m_result = 1;
        closeHost();
    } else if (restored == 1) {
        CInfoDlgWin::showInfoMessageBox(tr_("Information"),
                                        tr_("Multiple Copies of same database detected!")
                                            + QLatin1Char('\n')
                                            + tr_("Select/Open your database before restoring DB!"),
                                        m_pSettings, this);
        m_result = 0;
        closeHost();
    }
}

void CBackupManagerDlg::OnRestoreFromPath()
{
    if (!m_pSettings)
        return;
    const QString answer = m_pSettings->prompts()->chooseFolder(tr_("Restore from custom path"),
                                                                m_pSettings->backupFolder);
    // An empty answer is taken as cancel and leaves the lists as they are.
    if (answer.isEmpty())
        return;
    const QString folder = duCheckDir(answer);
    // Only a non-empty result of duCheckDir is rescanned; otherwise the current lists stay.
    if (!folder.isEmpty())
        checkDir(folder);
}

void CBackupManagerDlg::paintEvent(QPaintEvent *)
{
    // Without a style this widget paints nothing of its own.
    if (!m_pSettings || !m_pSettings->style)
        return;
    QPainter painter(this);
    m_pSettings->style->drawMainDlg(painter, this, DlgMessage, false);
}

void CBackupManagerDlg::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
}
