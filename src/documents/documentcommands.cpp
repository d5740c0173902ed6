/*
 * Opens, saves, copies and localizes the database held by a CDataFile and creates new databases
 * from a template. A load refuses names that are not regular files, asks once per run for the
 * password of a protected file (remembered by resolved path in m_verified), reads through
 * loadFromFile behind an optional progress box and turns its codes into a LoadResult. A save first
 * writes the view state into the document's properties; saveCopy points the document at a new file
 * for the write and puts its identity back for a template or a failure. Template pictures are
 * copied on a background thread that finishTemplatePictures joins, the destructor included.
 */
#include "documentcommands.h"

#include "cappsettings.h"
#include "cstorage.h"
#include "cstoragesettings.h"
#include "dbfileformat.h"
#include "dbfolderpaths.h"
#include "documentslog.h"
#include "imagehelpers.h"
#include "statictranslate.h"
#include "tagvaluecodec.h"
#include "userprompts.h"
#include "waitcursor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kSkn = QStringLiteral(".skn");
// A tag choice is one entry per field joined by "#", each "true" or "false", then "[|]", then the
// chosen values joined by "[,]".
const QString kTagSeparator = QStringLiteral("[|]");
const QString kValueSeparator = QStringLiteral("[,]");

// The path that identifies a database file in comparisons: absolute, with
// links resolved as far as the path exists.
QString identityOf(const QString &path)
{
    // Two spellings of one file, relative or through a link, then compare equal for the password
    // memory and the onto-current check of saveCopy.
    return DbFolderPaths::resolvedPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

DocumentCommands::DocumentCommands(CDataFile *dataFile, CAppSettings *settings, CStorage *storage,
                                   CStorageSettings *storageSettings)
    : m_db(dataFile)
    , m_settings(settings)
    , m_storage(storage)
    , m_storageSettings(storageSettings)
{
}

DocumentCommands::~DocumentCommands()
{
    // A std::thread still joinable when destroyed calls std::terminate, so the picture copy is
    // waited for here.
    finishTemplatePictures();
}

// ---- Pure rules -------------------------------------------------------------

bool DocumentCommands::applyTagChoice(QVector<CDataFile::sdtype> &header, const QString &text)
{
    const QStringList entries = text.split(QLatin1Char('#'));
    // The entry count must match the field count exactly; otherwise no field is touched.
    if (header.isEmpty() || entries.size() != header.size())
        return false;
    for (int i = 0; i < entries.size(); ++i) {
        const QStringList parts = entries.at(i).split(kTagSeparator);
        // An entry with no "[|]" leaves that field's state as it was.
        if (parts.size() < 2)
            continue;
        CDataFile::sdtype &def = header[i];
        def.tagsOn = parts.at(0) == QLatin1String("true");
        // Example: "true[|]red[,]blue#false[|]" on two fields turns tags on with red and blue for
        // the first, and off with no selection for the second.
        def.tagsSelected.clear();
        const QString &values = parts.at(1);
        if (values.isEmpty())
            continue;
        // The Tags command writes "#", "%", "[|]" and "[,]" inside a value
        // percent-encoded; they come back as they were chosen.
        for (const QString &value : values.split(kValueSeparator, Qt::SkipEmptyParts))
            def.tagsSelected.append(TagValueCodec::decodeValue(value));
    }
    return true;
}

QString DocumentCommands::tagChoiceText(const QVector<CDataFile::sdtype> &header)
{
    QStringList entries;
    for (const CDataFile::sdtype &def : header) {
        QStringList values;
        for (const QString &value : def.tagsSelected)
            values.append(TagValueCodec::encodeValue(value));
        // Every field gets an entry, even with nothing chosen, so applyTagChoice finds the count
        // it requires.
        entries.append((def.tagsOn ? QStringLiteral("true") : QStringLiteral("false"))
                       + kTagSeparator + values.join(kValueSeparator));
    }
    return entries.join(QLatin1Char('#'));
}

bool DocumentCommands::parseGeometry(const QString &text, QList<int> *outer, QList<int> *inner)
{
    const QStringList parts = text.split(QLatin1Char('#'));
    // Example: "300#700#200#500" gives outer {300, 700} and inner {200, 500}; a part that is not a
    // number becomes 0.
    if (parts.size() != 4)
        return false;
    QList<int> values;
    for (const QString &part : parts)
        values.append(part.toInt());
    if (outer)
        *outer = { values.at(0), values.at(1) };
    if (inner)
        *inner = { values.at(2), values.at(3) };
    return true;
}

QString DocumentCommands::geometryText(const QList<int> &outer, const QList<int> &inner)
{
    // A list shorter than two writes 0 for each missing value.
    return QStringList { QString::number(outer.value(0)), QString::number(outer.value(1)),
                         QString::number(inner.value(0)), QString::number(inner.value(1)) }
        .join(QLatin1Char('#'));
}

int DocumentCommands::clampRowHeight(int stored)
{
    // Example: 10 gives 22 (not 16), 200 gives 176, 40 stays 40.
    if (stored < 16)
        return 22;
    if (stored > 176)
        return 176;
    return stored;
}

QString DocumentCommands::handedOverPath(const QString &argument)
{
    if (!argument.endsWith(kSkn))
        return QString();
    QString path = argument;
    path.remove(QStringLiteral("file://"));
    if (path.isEmpty())
        return QString();
    const QFileInfo info(path);
    const QString lastName = info.fileName();
    const QString parentName = QFileInfo(info.absolutePath()).fileName();
    const QString candidate = path + QLatin1Char('/') + lastName;
    // A folder named like the database that holds a file of the same name is opened through that
    // file, e.g. "/data/Books.skn" becomes "/data/Books.skn/Books.skn"; the name check keeps a
    // path that is already the inner file from going one level deeper.
    if (lastName != parentName && QFileInfo(candidate).isFile())
        path = candidate;
    return QFileInfo(path).absoluteFilePath();
}

QString DocumentCommands::newDatabaseId()
{
    // 0 to 2^31 - 1, lower-case hexadecimal without leading zeros.
    return QString::number(QRandomGenerator::global()->bounded(0x80000000u), 16);
}

QString DocumentCommands::copyTargetPath(const QString &answer)
{
    const QFileInfo info(answer);
    const QString name = info.fileName();
    // Each copy gets its own folder of the same name: "/home/u/Music" gives
    // "/home/u/Music/Music.skn", and "/home/u/Music.skn" gives "/home/u/Music.skn/Music.skn".
    QString target = info.absolutePath() + QLatin1Char('/') + name + QLatin1Char('/') + name;
    if (!target.endsWith(kSkn))
        target += kSkn;
    return target;
}

// ---- Loading -----------------------------------------------------------------

void DocumentCommands::markPasswordVerified(const QString &path)
{
    // An empty path is never recorded as verified.
    if (!path.isEmpty())
        m_verified.insert(identityOf(path));
}

bool DocumentCommands::isPasswordVerified(const QString &path) const
{
    return m_verified.contains(identityOf(path));
}

bool DocumentCommands::readAccessMode(const QString &path, CDataFile::sDBFile &header) const
{
    // Only the header is read, with no default icon: accessMode and password are what the callers
    // use.
    return CDataFile::loadDBPreview(path, header, QString());
}

DocumentCommands::LoadResult DocumentCommands::loadDocument(const QString &path,
                                                            ProgressSink *progress)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    LoadResult result = LoadResult::Loaded;

    // Only a regular file is read: a FIFO under the name would block its
    // open until a writer came, a device its reads. Such a name is refused
    // before the box comes up. A missing file may still be recovered from
    // what an interrupted save left beside it.
    const QFileInfo target(absolute);
    // A missing file is not refused here; it goes on to loadFromFile.
    if (target.exists() && !target.isFile())
        result = LoadResult::CannotOpen;

    // A protected file is opened only with its password, however it was
    // handed over, unless it was given already in this run.
    CDataFile::sDBFile header;
    // The question comes only for a readable header with a nonzero access mode and a stored
    // password; an unreadable header leaves the verdict to loadFromFile.
    if (result == LoadResult::Loaded && target.isFile() && readAccessMode(absolute, header)
        && header.accessMode != 0 && !header.password.isEmpty() && !isPasswordVerified(absolute)) {
        QString entered;
        // With no question hook installed a protected file is refused, never opened silently.
        if (!m_askPassword || !m_askPassword(absolute, entered)) {
            result = LoadResult::PasswordRefused;
        } else if (!m_db->checkPassword(entered, header.password)) {
            reportError(tr_("Wrong password!"));
            result = LoadResult::PasswordRefused;
        } else {
            markPasswordVerified(absolute);
        }
    }

    if (result == LoadResult::Loaded) {
        // Opened without waiting: the name may have become a FIFO since.
        QFile probe;
        if (target.exists() && !openRegularFile(probe, absolute)) {
            result = LoadResult::CannotOpen;
        } else {
            // The probe only proved that the file opens; it is closed before the load.
            probe.close();
            // The box is up, with no Cancel, from the read to the last
            // record taken in; it refuses the window's input meanwhile.
            if (progress) {
                progress->begin(tr_("Loading database..."), 0, 100);
                progress->hideCancelButton();
            }
            // A missing file may still be recovered from what an interrupted
            // save left beside it; loadFromFile offers that.
            const int code = m_db->loadFromFile(absolute, progress);
            if (progress) {
                progress->setValue(100);
                progress->end();
            }
            // Any other nonzero code counts as a refused file while a regular file is still there,
            // and as a file that cannot be opened once it is gone.
            if (code == DbFileFormat::loadNewerVersion)
                result = LoadResult::Newer;
            else if (code == DbFileFormat::loadWhileFormulasRun)
                result = LoadResult::FormulasRunning;
            else if (code != 0)
                result
                    = QFileInfo(absolute).isFile() ? LoadResult::Refused : LoadResult::CannotOpen;
        }
    }

    switch (result) {
    case LoadResult::Loaded: {
        const QFileInfo info(absolute);
        m_db->setCFilePath(info.absolutePath());
        m_db->setCFileName(info.fileName());
        if (m_settings)
            m_settings->addDatabase(absolute, true);
        // The diaeresis setting at load time is kept under its own key.
        m_db->doc.props[QStringLiteral("Ignore diaeresis init")]
            = m_db->doc.props[QStringLiteral("Ignore diaeresis")];
        m_db->modified = false;
        // m_loadedPath is what a later refused load falls back to.
        m_loadedPath = absolute;
        // The content is in memory now; saving it back needs no password.
        if (m_db->doc.accessMode != 0)
            markPasswordVerified(absolute);
        qCDebug(lcDocuments) << "loaded" << absolute;
        return result;
    }
    case LoadResult::CannotOpen:
        reportError(tr_("Can't open file!"));
        break;
    case LoadResult::Newer:
        reportError(tr_("This database was written by a newer version of the program. "
                        "Please update the program to open it."));
        break;
    case LoadResult::Refused:
        reportError(tr_("This file is not a database of this program, or it is damaged."));
        break;
    case LoadResult::FormulasRunning:
        reportError(tr_("Another database cannot be opened while the formulas of this one are "
                        "being computed. Please open it again once they are done."));
        break;
    case LoadResult::PasswordRefused:
        break;
    }

    // The open content stays; it keeps the name of the file it came from, so
    // that no save can ever land on the file that was refused.
    if (m_loadedPath.isEmpty()) {
        // Nothing was ever loaded: with no name, saveDocument returns false at once.
        m_db->setCFilePath(QString());
        m_db->setCFileName(QString());
    } else {
        const QFileInfo info(m_loadedPath);
        m_db->setCFilePath(info.absolutePath());
        m_db->setCFileName(info.fileName());
    }
    qCWarning(lcDocuments) << "not loaded:" << absolute << int(result);
    return result;
}

// ---- Saving ------------------------------------------------------------------

void DocumentCommands::storeViewState()
{
    if (!m_viewState)
        return;
    const ViewState state = m_viewState();
    // No widths given: the database keeps the ones it has.
    if (!state.outerSizes.isEmpty() && !state.innerSizes.isEmpty())
        m_db->doc.props[QStringLiteral("Geometry")]
            = geometryText(state.outerSizes, state.innerSizes);
    m_db->doc.props[QStringLiteral("StyleID")] = QString::number(state.styleId);
    m_db->doc.gridRowHeight = state.rowHeight;
    // A negative group-by is stored as 0.
    m_db->doc.catGroup = qMax(0, state.groupBy);
    m_db->doc.gridSort = state.sort;
}

void DocumentCommands::reportError(const QString &text) const
{
    // Without a prompts object the text goes to the log, so the commands also run without a
    // window.
    if (m_settings && m_settings->prompts())
        m_settings->prompts()->showInfoMessageBox(tr_("Error"), text);
    else
        qCWarning(lcDocuments) << text;
}

bool DocumentCommands::saveDocument(bool templateOnly)
{
    // A document with no file name, new or left by a refused load, is never written.
    if (m_db->cFilePath.isEmpty() || m_db->cFileName.isEmpty())
        return false;
    storeViewState();
    const QString path = m_db->cFilePath + QLatin1Char('/') + m_db->cFileName;
    bool saved = false;
    {
        // A large collection takes seconds to write; the window answers
        // nothing meanwhile.
        const WaitCursor waiting;
        saved = m_db->saveToFile(path, templateOnly);
    }
    if (!saved) {
        reportError(tr_("Can't save DB!"));
        return false;
    }
    // A template-only write leaves the modified flag and m_loadedPath alone: the open content is
    // not what was written.
    if (!templateOnly) {
        m_db->modified = false;
        m_loadedPath = QFileInfo(path).absoluteFilePath();
        // The saved file opens again in this run without its password.
        markPasswordVerified(m_loadedPath);
    }
    return true;
}

bool DocumentCommands::autoSave()
{
    // Nothing is written for an empty, new or unmodified document.
    if (m_db->isDocEmpty() || m_db->isNewDoc() || !m_db->modified)
        return false;
    return saveDocument(false);
}

QString DocumentCommands::saveCopy(const QString &answer, bool isTemplate)
{
    // An answer of two characters or fewer counts as no answer.
    if (answer.size() <= 2 || m_db->isDocEmpty())
        return QString();
    const QString target = copyTargetPath(answer);
    const QString current = m_db->cFilePath + QLatin1Char('/') + m_db->cFileName;
    const bool ontoCurrent = identityOf(target) == identityOf(current);
    if (ontoCurrent) {
        if (isTemplate) {
            // A template holds no items: written over the open file it would
            // throw them away.
            reportError(tr_("A template cannot be saved over the open database."));
            return QString();
        }
        // A copy onto the open file is a plain save that returns the target.
        return saveDocument(false) ? target : QString();
    }
    if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
        reportError(tr_("Can't save DB!"));
        return QString();
    }

    // Everything the write changes, to be put back for a template (always)
    // and for a copy that failed.
    const QString oldName = m_db->cFileName;
    const QString oldFolder = m_db->cFilePath;
    const QString oldId = m_db->doc.cfuid;
    const QString oldTitle = m_db->doc.docName;
    const QString oldDocFolder = m_db->docFolder;
    const QString oldBaseName = m_db->doc.fileName;
    // Without storage the image folder is taken from the current path, ending in "/" as the
    // storage setting does.
    const QString oldImages = m_storage ? m_storage->getSettings()->getDocFolder()
                                        : DbFolderPaths::imageFolderOf(current) + QLatin1Char('/');
    const QString oldCache = m_storage ? m_storage->getSettings()->getCacheFolder() : QString();
    const bool oldModified = m_db->modified;

    const QFileInfo info(target);
    m_db->setCFilePath(info.absolutePath());
    m_db->setCFileName(info.fileName());
    m_db->doc.cfuid = newDatabaseId();
    // The copy is told apart by a translated " New" or " Template" after its name and by a new id.
    m_db->doc.docName += QLatin1Char(' ') + (isTemplate ? tr_("Template") : tr_("New"));

    const QString newImages = DbFolderPaths::imageFolderOf(target);
    // Pictures are copied only for a full copy whose folder does not overlap the old one (copying
    // a folder into itself); otherwise an empty folder is made.
    if (!isTemplate && !DbFolderPaths::foldersOverlap(oldImages, newImages)) {
        if (!CDataFile::cpDir(oldImages, newImages))
            qCWarning(lcDocuments) << "could not copy the image folder to" << newImages;
    } else {
        QDir().mkpath(newImages);
    }

    const bool saved = saveDocument(isTemplate);
    // A template leaves the open database as it was, and a failed copy undoes the switch, so later
    // saves still go to the original file.
    if (isTemplate || !saved) {
        m_db->setCFilePath(oldFolder);
        m_db->setCFileName(oldName);
        m_db->doc.cfuid = oldId;
        m_db->doc.docName = oldTitle;
        m_db->docFolder = oldDocFolder;
        m_db->doc.fileName = oldBaseName;
        m_db->modified = oldModified;
        if (m_storage) {
            m_storage->getSettings()->setDocFolder(oldImages);
            m_storage->getSettings()->setCacheFolder(oldCache);
        }
    }
    if (!saved)
        return QString();
    // Only a full copy enters the database list; a template does not.
    if (!isTemplate && m_settings)
        m_settings->addDatabase(target, true);
    return target;
}

// ---- Localization ------------------------------------------------------------

bool DocumentCommands::canLocalize() const
{
    // No language, or English, means there is nothing to translate.
    return !m_db->isDocEmpty() && m_settings && !m_settings->language.isEmpty()
        && m_settings->language != QLatin1String("English");
}

void DocumentCommands::localize()
{
    QVector<CDataFile::sdtype> &header = m_db->doc.docHeader;
    for (int i = 0; i < header.size(); ++i) {
        CDataFile::sdtype &def = header[i];
        // Titles and value lists of every field are translated; record values only for the two
        // category types.
        def.title = StaticTranslate::t(def.title);
        for (QString &value : def.values)
            value = StaticTranslate::t(value);
        const auto type = CDataFile::EntryTypes(def.type);
        if (type != CDataFile::TypeCategory && type != CDataFile::TypeFixedCategory)
            continue;
        for (CDataFile::slinedata *record : m_db->doc.lines) {
            const QString text = record->getStringValue(i, type, def.id);
            const QString translated = StaticTranslate::t(text);
            // Only values that changed are written back.
            if (translated != text)
                record->setStringValue(i, translated, type, def.id);
        }
    }
    m_db->genLocalData();
    // The flag and the modified mark make the translation part of the next save.
    m_db->doc.props[QStringLiteral("localized")] = QStringLiteral("true");
    m_db->modified = true;
}

// ---- Password and backup -----------------------------------------------------

DocumentCommands::PasswordResult DocumentCommands::changePassword(const QString &oldPassword,
                                                                  const QString &newPassword,
                                                                  const QString &repeatPassword)
{
    // The order of checks: confirmation, then old password, then storing; each failure but the
    // storing one is reported.
    if (newPassword != repeatPassword) {
        reportError(tr_("Your new password didn't match confirmation!"));
        return PasswordResult::Mismatch;
    }
    if (!m_db->checkPassword(oldPassword, QString())) {
        reportError(tr_("Wrong old password!"));
        return PasswordResult::WrongOld;
    }
    if (!m_db->setPassword(newPassword))
        return PasswordResult::NotStored;
    // An empty document is changed in memory only, with nothing to save.
    if (m_db->isDocEmpty())
        return PasswordResult::Changed;
    // The installed save command is preferred; the save's result does not change the answer.
    if (m_saveCommand)
        m_saveCommand();
    else
        saveDocument(false);
    return PasswordResult::Changed;
}

bool DocumentCommands::manualBackup(const QString &folder)
{
    if (folder.isEmpty() || m_db->isDocEmpty())
        return false;
    m_db->manualBackup(folder);
    return true;
}

// ---- New databases from a template ------------------------------------------------

QString DocumentCommands::withDatabaseSuffix(const QString &path)
{
    // A path that already ends in ".skn" is returned unchanged.
    return path.endsWith(QLatin1String(".skn")) ? path : path + QStringLiteral(".skn");
}

QString DocumentCommands::plainFileName(const QString &name)
{
    return DbFolderPaths::plainFileName(name);
}

// Shared by every instance; it bounds the size of each picture copyRegularFile accepts.
qint64 DocumentCommands::templatePictureLimit = DocumentCommands::defaultTemplatePictureLimit;

bool DocumentCommands::copyRegularFile(const QString &from, const QString &to)
{
    // Not following a link, and not waiting on a FIFO's writer.
    const int fd = ::open(QFile::encodeName(from).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    QFile source;
    struct stat info;
    // fstat checks the descriptor actually opened, so the type and size belong to that file and
    // not to whatever the name points to later; on success source owns and closes it.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > templatePictureLimit
        || !source.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    QFile target(to);
    // NewOnly refuses an existing target; copyTemplatePictures removes it first.
    if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    // The size read at the start is the most copied: a file that grows
    // meanwhile is not followed.
    qint64 left = info.st_size;
    bool ok = true;
    QByteArray block;
    while (ok && left > 0) {
        // Blocks of at most 1 MiB: a 2.5 MiB file takes reads of 1, 1 and 0.5 MiB.
        block = source.read(qMin<qint64>(left, 1 << 20));
        // An empty read, as from a file that shrank, fails the copy.
        ok = !block.isEmpty() && target.write(block) == block.size();
        left -= block.size();
    }
    ok = ok && target.flush();
    target.close();
    if (!ok)
        target.remove();
    return ok;
}

// Copies the pictures of a template into imageFolder one at a time; a
// picture that cannot be written is skipped.
static void copyTemplatePictures(const QList<DocumentCommands::TemplateFile> &files,
                                 const QString &imageFolder,
                                 const DocumentCommands::PictureCopier &copy)
{
    for (const DocumentCommands::TemplateFile &entry : files) {
        const QString name = DocumentCommands::plainFileName(entry.name);
        // An entry whose name reduces to nothing is skipped.
        if (name.isEmpty())
            continue;
        const QString target = imageFolder + QLatin1Char('/') + name;
        // A picture with a source path is copied from disk, through the installed copier if any;
        // otherwise its bytes in memory are written.
        if (!entry.sourcePath.isEmpty()) {
            // Removed first, because copyRegularFile will not write over an existing file.
            QFile::remove(target);
            if (!(copy ? copy(entry.sourcePath, target)
                       : DocumentCommands::copyRegularFile(entry.sourcePath, target)))
                qCDebug(lcDocuments) << "template picture not copied" << name;
            continue;
        }
        QFile picture(target);
        if (!picture.open(QIODevice::WriteOnly | QIODevice::Truncate))
            continue;
        picture.write(entry.bytes);
    }
}

bool DocumentCommands::writeTemplateFiles(const QString &path)
{
    // The synchronous form: it returns only after every picture is copied.
    const bool written = startTemplateFiles(path);
    finishTemplatePictures();
    return written;
}

bool DocumentCommands::startTemplateFiles(const QString &path)
{
    // A copy still running is joined first: assigning over a joinable std::thread would terminate.
    finishTemplatePictures();
    const QFileInfo info(path);
    QDir().mkpath(info.absolutePath());
    bool written = false;
    // An empty template buffer counts as a failed write.
    if (!m_templateBuffer.isEmpty()) {
        QFile file(path);
        written = file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && file.write(m_templateBuffer) == m_templateBuffer.size() && file.flush();
        file.close();
        // A partly written file is removed, so no damaged database is left under the name.
        if (!written)
            file.remove();
    }
    if (!written) {
        qCDebug(lcDocuments) << "template file not written" << path;
        reportError(tr_("Can't create file!"));
        return false;
    }
    // The new file enters the database list while its pictures may still be copying.
    if (m_settings)
        m_settings->addDatabase(info.absoluteFilePath(), true);

    const QString imageFolder = DbFolderPaths::imageFolderOf(info.absoluteFilePath());
    QDir().mkpath(imageFolder);
    // The copy owns its list: the template may be cleared meanwhile.
    QList<TemplateFile> files;
    // The swap empties the member list, and the thread gets the list and the copier by value, so
    // clearing the template cannot touch them.
    files.swap(m_templateFiles);
    if (!files.isEmpty())
        m_pictureCopy = std::thread([files = std::move(files), imageFolder, copy = m_copyPicture] {
            copyTemplatePictures(files, imageFolder, copy);
        });
    // The template's password was given when it was chosen: the copy opens
    // with it, and keeps it.
    if (m_templateUnlocked)
        markPasswordVerified(info.absoluteFilePath());
    return true;
}

void DocumentCommands::finishTemplatePictures()
{
    if (m_pictureCopy.joinable())
        m_pictureCopy.join();
}

bool DocumentCommands::unlockTemplate(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    CDataFile::sDBFile header;
    // Nothing to ask returns true: no regular file, an unreadable header, no protection, or a
    // password already given in this run.
    if (!QFileInfo(absolute).isFile() || !readAccessMode(absolute, header)
        || header.accessMode == 0 || header.password.isEmpty() || isPasswordVerified(absolute))
        return true;
    QString entered;
    // A declined question or a missing hook keeps the template locked.
    if (!m_askPassword || !m_askPassword(absolute, entered))
        return false;
    if (!m_db->checkPassword(entered, header.password)) {
        reportError(tr_("Wrong password!"));
        return false;
    }
    markPasswordVerified(absolute);
    return true;
}

void DocumentCommands::applyPreviewChoice(const NewFileChoice &choice)
{
    // The choices are counted from 0 and stored from 1: a previewCount of 2 stores 3.
    m_db->doc.previewImages = qint8(choice.previewCount + 1);
    m_db->doc.previewQuality = quint8(choice.previewQuality + 1);
    // Both storage settings, where present, get the document's values, so the two agree.
    for (CStorageSettings *target :
         { m_storageSettings, m_storage ? m_storage->getSettings() : nullptr }) {
        if (!target)
            continue;
        target->previewImages = m_db->doc.previewImages;
        target->previewQuality = m_db->doc.previewQuality;
    }
}

void DocumentCommands::applyNewIdentity(const NewFileChoice &choice)
{
    if (!choice.icon.isNull())
        m_db->doc.icon = choice.icon.scaled(96, 96);
    m_db->doc.docName = choice.collectionName;
    // A new id, so the new database is not taken for the template it came from.
    m_db->doc.cfuid = newDatabaseId();
    applyPreviewChoice(choice);
}
