/*
 * Imports the user's Colnect collection into the open database, or syncs the database with it.
 * onStart checks that a Links field is mapped and hands the run to the Script host. The host sends
 * the online ids to checkLinks; onlineItemsToFetch picks the ids to fetch and, when syncing, drops
 * the records whose key is no longer online. Each finished detail fetch reaches getFields through
 * blockInterface(false), which skips items whose Links value is already stored and appends the
 * rest. The host's progress, success and error signals drive the bar and the end of the window,
 * and ColnectCommands::run opens the window modally and refreshes views afterwards.
 */
#include "cgetmycollectiondlg.h"

#include "aweasomecheckbox.h"
#include "aweasomecombobox.h"
#include "aweasomepushbutton.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "cinfodlgwin.h"
#include "cparsersettings.h"
#include "cstorage.h"
#include "eventwaits.h"
#include "parsermapping.h"
#include "script.h"
#include "statictranslate.h"
#include "webimportlog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace {

// The dialog id under which initStyle styles every control of this window.
const auto kColnectDialog = DialogsID(5);
// The window is fixed at this size, and the controls below are placed at absolute positions inside
// it.
constexpr int kColnectWidth = 560;
constexpr int kColnectHeight = 180;

// The field types whose values are read as SDTStringValue text. A mapped Links field of any other
// type leaves m_linksField unset in onStart.
bool colnectIsLinksType(int type)
{
    return type == CDataFile::TypeString || type == CDataFile::TypeText
        || type == CDataFile::TypeCategory;
}

// The online ids of a run by text: an open-addressed table of (hash, first
// position of the id in the list), made with no allocation per id, so that
// making it and looking every record's key up in it cost little beside
// reading the records. The list must outlive the index.
class ColnectIdIndex
{
public:
    // Example: 100 ids need a capacity of at least 100 + 25 + 1 = 126, so it doubles 16, 32, 64,
    // 128 and settles on 128. The table therefore always has an empty entry, which ends every
    // probe loop. Duplicates share one slot: ids a, b, a give firstOf 0, 1, 0.
    explicit ColnectIdIndex(const QStringList &ids)
        : m_ids(ids)
        , m_seed(uint(qGlobalQHashSeed()))
    {
        // At most four fifths full.
        int capacity = 16;
        while (capacity < ids.size() + ids.size() / 4 + 1)
            capacity *= 2;
        m_mask = uint(capacity - 1);
        // Default entries have first = -1, which both probe loops read as an empty slot.
        m_entries = QVector<Entry>(capacity);
        m_firstOf.resize(ids.size());
        for (int k = 0; k < ids.size(); ++k)
            m_firstOf[k] = place(k);
    }

    // The first position of key in the list; -1 when it is not there.
    int find(QStringView key) const
    {
        // The seed must match the one place used, or equal ids would hash apart and never be
        // found.
        const uint hash = qHash(key, m_seed);
        const Entry *entries = m_entries.constData();
        // Linear probing that wraps through the mask. It ends at the first empty slot, which
        // always exists because the table is never full.
        for (uint at = hash & m_mask;; at = (at + 1) & m_mask) {
            const Entry &entry = entries[at];
            if (entry.first < 0)
                return -1;
            // The stored hash is compared first, so the strings are compared only when the hashes
            // agree.
            if (entry.hash == hash && QStringView(m_ids.at(entry.first)) == key)
                return entry.first;
        }
    }
    // The first position of the id at position k.
    int firstOf(int k) const { return m_firstOf.at(k); }

private:
    struct Entry
    {
        uint hash = 0;
        int first = -1;
    };

    // Inserts position k, or returns the earlier position of an equal id. A duplicate takes no
    // slot of its own.
    int place(int k)
    {
        const QStringView key(m_ids.at(k));
        const uint hash = qHash(key, m_seed);
        Entry *entries = m_entries.data();
        for (uint at = hash & m_mask;; at = (at + 1) & m_mask) {
            Entry &entry = entries[at];
            if (entry.first < 0) {
                entry.hash = hash;
                entry.first = k;
                return k;
            }
            if (entry.hash == hash && QStringView(m_ids.at(entry.first)) == key)
                return entry.first;
        }
    }

    // Held by reference: the entries keep positions into this list, not copies of the ids.
    const QStringList &m_ids;
    uint m_seed;
    uint m_mask = 0;
    QVector<Entry> m_entries;
    QVector<int> m_firstOf;
};

} // namespace

CGetMyCollectionDlg::CGetMyCollectionDlg(CDataFile *data, int mode, QWidget *parent)
    : CParserTools(parent)
    , m_mode(mode)
{
    dataFile = data;
    m_settings = data ? data->settings : nullptr;
    setObjectName(QStringLiteral("CGetMyCollectionDlg"));
    // The host has no parent. The destructor aborts it and deletes it.
    m_host = new Script(data, nullptr);
    m_host->setTypeOperation(QStringLiteral("Colnect"));

    // When the content sits in a host window, that window gets the dialog flags, title and fixed
    // size. Standing alone, window() is this widget itself and only its own size is set.
    QWidget *host = window();
    if (host != this) {
        host->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                             | Qt::CustomizeWindowHint);
        host->setWindowTitle(mode == SyncMode ? tr_("Sync with Colnect")
                                              : tr_("Import from Colnect"));
        host->setFixedSize(kColnectWidth, kColnectHeight);
    }
    resize(kColnectWidth, kColnectHeight);

    const QString className = QStringLiteral("CGetMyCollectionDlg");
    m_progressText = new QLabel(QStringLiteral("0/0"), this);
    m_progressText->setGeometry(10, 10, 540, 25);
    m_progressText->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_progress = new QProgressBar(this);
    m_progress->setGeometry(10, 40, 540, 25);
    if (m_settings && m_settings->style)
        m_progress->setStyleSheet(m_settings->style->progressBarSheet);
    m_progress->setValue(0);
    m_loginLabel = new QLabel(tr_("Login"), this);
    m_loginLabel->setGeometry(10, 70, 120, 25);
    m_categoryLabel = new QLabel(QStringLiteral("Categories:"), this);
    m_categoryLabel->setGeometry(200, 70, 120, 25);
    m_localisationLabel = new QLabel(QStringLiteral("Localization"), this);
    m_localisationLabel->setGeometry(380, 70, 120, 25);
    m_login = new QLineEdit(this);
    m_login->setGeometry(10, 95, 180, 25);
    // Restores the login that onStart saves in the document's props under the same key.
    if (data)
        m_login->setText(data->doc.props.value(QStringLiteral("ColnectLogin")));
    m_category = new AweasomeComboBox(false, className, m_settings, this);
    m_category->setGeometry(200, 95, 170, 25);
    m_localisation = new AweasomeComboBox(false, className, m_settings, this);
    m_localisation->setGeometry(380, 95, 170, 25);
    for (AweasomeComboBox *list : { m_category, m_localisation }) {
        list->setEnablePopupFix(true);
        list->setPopupFixOption(6);
    }
    m_onlyNewBox = new AweasomeCheckBox(tr_("Import only new items"), this);
    m_onlyNewBox->setGeometry(10, 123, 170, 25);
    m_onlyNewBox->setChecked(true);
    m_wishList = new AweasomeCheckBox(tr_("Import wish list"), this);
    // In sync mode the only-new box is hidden and the wish-list box takes its place, since sync
    // filters in every case.
    m_wishList->setGeometry(10, mode == SyncMode ? 123 : 145, 170, 25);
    if (mode == SyncMode)
        m_onlyNewBox->hide();
    m_settingsButton
        = new AweasomePushButton(this, fa::icon(61459), QColor(Qt::white), 0.45, false, true);
    m_settingsButton->setGeometry(340, 140, 30, 25);
    m_settingsButton->setToolTip(tr_("Settings"));
    m_settingsButton->setPaddingIconTop(3);
    m_start = new QPushButton(tr_("Start"), this);
    m_start->setGeometry(380, 140, 80, 25);
    m_abort = new QPushButton(tr_("Abort"), this);
    m_abort->setGeometry(470, 140, 80, 25);
    initStyle();

    connect(m_settingsButton, &QAbstractButton::clicked, this,
            &CGetMyCollectionDlg::slotOpenParserSet);
    connect(m_start, &QAbstractButton::clicked, this, &CGetMyCollectionDlg::onStart);
    connect(m_abort, &QAbstractButton::clicked, this, &CGetMyCollectionDlg::onAbort);
    // Closing the host dialog goes through onAbort, so the host's run is stopped as well.
    if (auto *dialog = qobject_cast<QDialog *>(host))
        connect(dialog, &QDialog::rejected, this, &CGetMyCollectionDlg::onAbort);
    connect(m_onlyNewBox, &QAbstractButton::toggled, this, &CGetMyCollectionDlg::slotSetOnlyNew);
    connect(m_host, &Script::checkLinks, this, &CGetMyCollectionDlg::checkLinks);
    // The host's blockInterface(false) marks the end of a detail fetch, and finishDetailSearch
    // reads its result.
    connect(m_host, &Script::blockInterface, this, &CGetMyCollectionDlg::finishDetailSearch);
    connect(this, &CParserTools::loadedImage, this, &CGetMyCollectionDlg::getFields);
    connect(m_host, &Script::progress, this, &CGetMyCollectionDlg::progressSync);
    connect(m_host, &Script::messageSuccessful, this, &CGetMyCollectionDlg::messageSuccessful);
    connect(m_host, &Script::error, this, &CGetMyCollectionDlg::error);
    connect(m_host, &Script::decimalSpacesChanged, this, &CGetMyCollectionDlg::setDecimaPlaces);

    // Run once the controls exist, since it fills the category and localisation lists.
    loadScripts();
}

CGetMyCollectionDlg::~CGetMyCollectionDlg()
{
    // The host's run is stopped before the host is deleted.
    m_host->abort();
    delete m_host;
}

void CGetMyCollectionDlg::initStyle()
{
    CAppStyle *style = m_settings ? m_settings->style : nullptr;
    if (style) {
        style->setWidgetStyle(this, kColnectDialog, WtContent);
        style->setWidgetStyle(m_login, kColnectDialog, WtLineEdit);
        style->setWidgetStyle(m_abort, kColnectDialog, WtRejectButton);
        style->setWidgetStyle(m_start, kColnectDialog, WtAcceptButton);
        for (QLabel *label : { m_progressText, m_loginLabel, m_categoryLabel, m_localisationLabel })
            style->setWidgetStyle(label, kColnectDialog, WtLabel);
        style->setWidgetStyle(m_category, kColnectDialog, WtComboBox);
        style->setWidgetStyle(m_localisation, kColnectDialog, WtComboBox);
        style->setWidgetStyle(m_settingsButton, kColnectDialog, WtButton);
        style->setWidgetStyle(m_onlyNewBox, kColnectDialog, WtCheckBox);
        style->setWidgetStyle(m_wishList, kColnectDialog, WtCheckBox);
    }
    m_category->updateStyle();
    m_localisation->updateStyle();
    if (style)
        m_settingsButton->updateBackgroundColorStyle(style);
}

// --- parser, category and localisation ----------------------------------------------

void CGetMyCollectionDlg::loadScripts()
{
    // The category list is refilled from the parsers loaded now.
    m_category->clear();
    loadedParser = CParserTools::loadParsers(m_settings);
    m_host->setScript(loadedParser);
    m_host->setTypeOperation(QStringLiteral("Colnect"));
    // The list gets its single item only when the parser has sections; with none it stays empty.
    if (!loadedParser.sections.isEmpty())
        m_category->addItem(QStringLiteral("Varozo"));
    // Reads the source saved by slotParserSelLang as Colnect[#]category[#]language. An unreadable
    // value falls back to the first category and the first language.
    const ParserMapping::SourceName source = ParserMapping::readSourceName(
        dataFile ? dataFile->doc.props.value(ParserMapping::sourceNameKey()) : QString());
    const int category = source.valid ? m_category->findText(source.category) : -1;
    m_category->setCurrentIndex(category >= 0 ? category : 0);
    connect(m_category, &QComboBox::currentTextChanged, m_host, &Script::setFieldsColnect);
    slotParserSel(source.valid ? source.language : QString());
}

// The index signal is disconnected while the list is refilled, so clear and addItems do not write
// a source name from a half-filled list.
void CGetMyCollectionDlg::slotParserSel(const QString &language)
{
    m_localisation->clear();
    disconnect(m_localisation, qOverload<int>(&QComboBox::currentIndexChanged), this,
               &CGetMyCollectionDlg::slotParserSelLang);
    m_localisation->addItems(m_host->getParserLang());
    m_host->setFieldsColnect(QStringLiteral("Varozo"));
    connect(m_localisation, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CGetMyCollectionDlg::slotParserSelLang);
    // UniqueConnection keeps repeated calls from stacking several setLang connections.
    connect(m_localisation, &QComboBox::currentTextChanged, m_host, &Script::setLang,
            Qt::UniqueConnection);
    const int found = m_localisation->findText(language);
    m_localisation->setCurrentIndex(found >= 0 ? found : 0);
    // Called directly: after addItems the first item is already current, so setCurrentIndex(0)
    // emits no change and the source name would otherwise not be written.
    slotParserSelLang(0);
}

// Example: category Varozo and language English store Colnect[#]Varozo[#]English under the source
// name key.
void CGetMyCollectionDlg::slotParserSelLang(int)
{
    if (dataFile)
        dataFile->doc.props.insert(ParserMapping::sourceNameKey(),
                                   QStringLiteral("Colnect[#]") + m_category->currentText()
                                       + QStringLiteral("[#]") + m_localisation->currentText());
}

void CGetMyCollectionDlg::slotOpenParserSet()
{
    // Modal settings for the Colnect parser. Its mapping is what onStart reads on the next start.
    CParserSettings settings(dataFile, m_host->getParserSel(QStringLiteral("Colnect")), this,
                             false);
    settings.exec();
}

void CGetMyCollectionDlg::slotSetOnlyNew(bool on)
{
    m_onlyNew = on;
}

void CGetMyCollectionDlg::setDecimaPlaces(int places)
{
    // The number of decimals progressSync shows.
    m_decimalPlaces = places;
}

// --- controls -----------------------------------------------------------------------

void CGetMyCollectionDlg::disableControls()
{
    // Abort is not in the list, so a running import can still be stopped.
    for (QWidget *control :
         std::initializer_list<QWidget *> { m_category, m_localisation, m_settingsButton, m_login,
                                            m_start, m_onlyNewBox, m_wishList })
        control->setEnabled(false);
}

void CGetMyCollectionDlg::enableControls()
{
    for (QWidget *control :
         std::initializer_list<QWidget *> { m_category, m_localisation, m_settingsButton, m_login,
                                            m_start, m_onlyNewBox, m_wishList })
        control->setEnabled(true);
    // Clears any earlier success, so a later abort again leaves the flag at 0.
    m_success = 0;
}

// --- start -----------------------------------------------------------------------------

void CGetMyCollectionDlg::onStart()
{
    if (!dataFile)
        return;
    QMap<QString, QString> &props = dataFile->doc.props;
    // The loop repeats only after the Set Default answer has rewritten the mapping; every other
    // path breaks out or returns.
    for (;;) {
        disableControls();
        const QString mappingBefore = props.value(ParserMapping::settingKey());
        // Unparented and deleted on every path out of the loop body.
        auto *settings = new CParserSettings(dataFile, QString(), nullptr, false);
        const QString linksId = getIdField(settings, QStringLiteral("Links"));
        if (!linksId.isEmpty()) {
            const int index = dataFile->indexByFieldID(linksId);
            // The field is used only when its type is one linksView can read as text.
            if (index >= 0 && colnectIsLinksType(dataFile->doc.docHeader.at(index).type))
                m_linksField = index;
        } else if (dataFile->indexByFieldID(QStringLiteral("links")) >= 0) {
            const int answer = CInfoDlgWin::showCustomMessageBox(
                tr_("Question"), tr_("Links field is not set!"), tr_("Set Default"), m_settings,
                this, tr_("Cancel"));
            // Answer 0 is Set Default. The mapping's Links entry gets idName links, the mapping is
            // written back, and the loop reads it again.
            if (answer == 0) {
                QList<parserField> entries = ParserMapping::readMapping(mappingBefore);
                for (parserField &entry : entries) {
                    if (entry.name == QLatin1String("Links")) {
                        entry.idName = QStringLiteral("links");
                        break;
                    }
                }
                delete settings;
                props.insert(ParserMapping::settingKey(), ParserMapping::writeMapping(entries));
                continue; // start again with the repaired mapping
            }
        } else if (m_mode == SyncMode) {
            CInfoDlgWin::showInfoMessageBox(tr_("Error"), tr_("Links field is missing!"),
                                            m_settings, this);
            delete settings;
            enableControls();
            return;
        } else if (m_onlyNew) {
            const int answer = CInfoDlgWin::showCustomMessageBox(
                tr_("Question"), tr_("Links field is missing!"), tr_("Continue"), m_settings, this,
                tr_("Cancel"));
            if (answer != 0) {
                delete settings;
                enableControls();
                return;
            }
            m_onlyNew = false;
            m_onlyNewBox->setChecked(false);
        }
        delete settings;
        break;
    }
    // Catches the cases that fell through without a usable field, for example a cancelled Set
    // Default question in sync or only-new mode.
    if (m_linksField < 0 && (m_mode == SyncMode || m_onlyNew)) {
        enableControls();
        return;
    }
    props.insert(QStringLiteral("ColnectLogin"), m_login->text());
    // Per-run skip state. m_storedLinksMade false lets linkIsStored build the table lazily if
    // onlineItemsToFetch does not.
    m_storedLinks.clear();
    m_storedRecords.clear();
    m_appendedLinks.clear();
    m_storedLinksMade = false;
    // Starts the host's run. Everything after this arrives through the signals connected in the
    // constructor.
    m_host->setSyncColnect(QStringLiteral("Colnect"), m_category->currentText(),
                           m_localisation->currentText(), m_login->text(), m_wishList->isChecked());
}

// --- the online list --------------------------------------------------------------------

const QString *CGetMyCollectionDlg::ownLinksText(const CDataFile::slinedata *record) const
{
    // Precondition: m_linksField >= 0. It returns a pointer into the record's own value, or null
    // when the record has no value of the field's type.
    const CDataFile::sdtype &definition = dataFile->doc.docHeader.at(m_linksField);
    if (!colnectIsLinksType(definition.type))
        return nullptr;
    const auto *value = static_cast<const CDataFile::SDTStringValue *>(
        record->getFieldExt(m_linksField, CDataFile::EntryTypes(definition.type), definition.id));
    return value ? &value->text : nullptr;
}

// The returned view points into the record's storage and stays valid only while that value is
// unchanged.
QStringView CGetMyCollectionDlg::linksView(const CDataFile::slinedata *record,
                                           const QString *ownText) const
{
    if (m_linksField < 0)
        return QStringView();
    // The value of the field's own type, read in place; a record without
    // one is read as the first of String, Text and Category that is not
    // empty. An empty link costs no search of the other types.
    if (ownText)
        return QStringView(*ownText);
    const CDataFile::sdtype &definition = dataFile->doc.docHeader.at(m_linksField);
    for (const int type : { CDataFile::TypeString, CDataFile::TypeText, CDataFile::TypeCategory }) {
        if (type == definition.type)
            continue;
        const auto *value = static_cast<const CDataFile::SDTStringValue *>(
            record->getFieldExt(m_linksField, CDataFile::EntryTypes(type), definition.id));
        if (value && !value->text.isEmpty())
            return QStringView(value->text);
    }
    return QStringView();
}

void CGetMyCollectionDlg::checkLinks(const QStringList &ids)
{
    if (m_mode == ImportMode && m_onlyNew && m_linksField < 0)
        return; // refused at the start
    // The reply tells the host which of the online ids to fetch.
    m_host->setCheckedLink(onlineItemsToFetch(ids));
}

QStringList CGetMyCollectionDlg::onlineItemsToFetch(const QStringList &ids)
{
    // Import without only-new fetches every id and removes nothing.
    const bool filter = m_mode == SyncMode || (m_onlyNew && m_linksField >= 0);
    if (!filter || !dataFile)
        return ids;
    // Per distinct online id (at its first position): how many of its
    // occurrences are still wanted and whether a record already claimed it
    // (a second record of the same item is left alone).
    struct Online
    {
        int wanted = 0;
        bool claimed = false;
    };
    // Traced example in sync mode: ids a, b; records 0, 1 and 2 keyed a, a, c. Walking back,
    // record 2 (c) is not online and goes; record 1 claims a, whose wanted count drops to 0;
    // record 0 finds a claimed and stays. Only b is fetched.
    const ColnectIdIndex index(ids);
    QVector<Online> online(ids.size());
    // Counts the occurrences of each distinct id at its first position.
    for (int k = 0; k < ids.size(); ++k)
        ++online[index.firstOf(k)].wanted;

    // Each record's key and links hash in one pass in record order. The
    // records are scattered in memory: the record a few places ahead is
    // fetched into the cache early, and its links text once found, so that
    // reading a record seldom waits for memory.
    const CDataFile::RecordList &lines = dataFile->doc.lines;
    const int count = lines.size();
    // Maps a record's links text to the key compared with the online ids.
    const ColnectKeyMatcher matcher = m_host->colnectKeyMatcher();
    const bool stringLinks = m_linksField >= 0
        && dataFile->doc.docHeader.at(m_linksField).type == CDataFile::TypeString;
    // Every record whose Links field is not String type gets this one hash, matching the single
    // note made for them below.
    const uint noLinkHash = qHash(QStringView());
    // Record p + 16 is prefetched, its links text is found at p + 8 and is used at p. The ring is
    // indexed by p % 8.
    constexpr int ahead = 8; // a power of two
    const QString *texts[ahead] = {};
    auto findText = [&](int p) {
        const QString *text = m_linksField >= 0 ? ownLinksText(lines.at(p)) : nullptr;
        if (text) // the text's block, without reading it yet (data_ptr() does not detach)
            __builtin_prefetch(const_cast<QString *>(text)->data_ptr());
        texts[p % ahead] = text;
    };
    QVector<QStringView> keys(count);
    QVector<uint> hashes(count);
    // Fills the ring for the first eight records before the main loop reads it.
    for (int p = 0; p < qMin(ahead, count); ++p)
        findText(p);
    for (int p = 0; p < count; ++p) {
        // A cache hint only; it does not change any result.
        if (p + 2 * ahead < count)
            __builtin_prefetch(lines.at(p + 2 * ahead));
        // Read before findText(p + ahead) runs, since that call writes the same slot, (p + 8) % 8
        // == p % 8.
        const QString *text = texts[p % ahead];
        if (p + ahead < count)
            findText(p + ahead);
        // With no text of the field's own type, linksView falls back to the first non-empty
        // String, Text or Category value.
        const QStringView links = linksView(lines.at(p), text);
        keys[p] = matcher.key(links);
        hashes[p] = stringLinks ? qHash(links) : noLinkHash;
    }

    // From last to first: a record claims its key once; the records that
    // stay note their String links values for the skip test of the fetched
    // items.
    resetStoredLinks(count);
    bool noted = false;
    QVector<int> gone;
    // Walking from the end, the last record with a given String value is the one noted for it,
    // because noteStoredLink keeps the first record it sees.
    for (int p = count - 1; p >= 0; --p) {
        const QStringView key = keys.at(p);
        const int found = index.find(key);
        Online *item = found >= 0 ? &online[found] : nullptr;
        // A found id not yet claimed always has wanted > 0, since wanted starts at its number of
        // occurrences and drops only when it is claimed.
        if (item && (item->claimed || item->wanted > 0)) {
            if (!item->claimed) {
                item->claimed = true;
                --item->wanted;
            }
        } else if (m_mode == SyncMode && !key.isEmpty()) {
            // Only a record that links to a catalogue item no longer online
            // goes; one without such a link (typed by hand, imported) stays.
            gone.append(p);
            // Skipping the note keeps pointers to records about to be freed out of the stored
            // table.
            continue;
        }
        // Another type of links field gives every record the empty String
        // value: one record stands for all.
        if (m_linksField >= 0 && (stringLinks || !noted))
            noteStoredLink(hashes.at(p), lines.at(p));
        noted = true;
    }
    // Collected in descending positions, then handed over in ascending order.
    std::reverse(gone.begin(), gone.end());
    removeRecords(gone);

    QStringList wanted;
    wanted.reserve(ids.size());
    // Every occurrence of an id is kept while its shared count is above 0, in the host's order.
    for (int k = 0; k < ids.size(); ++k) {
        if (online.at(index.firstOf(k)).wanted > 0)
            wanted.append(ids.at(k));
    }
    return wanted;
}

// The records' String links values for the skip test of the fetched items:
// an open-addressed table of (hash, record), one record per distinct value,
// so that a fetched item is looked up at once and compared with the record
// of its hash. The records the run appends go into a small set.

void CGetMyCollectionDlg::resetStoredLinks(int records)
{
    // At most four fifths full.
    int capacity = 16;
    // Example: 10 records need at least 13 entries, which gives 16; 1000 records need 1251, which
    // gives 2048.
    while (capacity < records + records / 4 + 1)
        capacity *= 2;
    m_storedLinks = QVector<StoredLink>(capacity);
    m_storedMask = uint(capacity - 1);
    m_storedRecords.clear();
    m_storedRecords.reserve(records);
    m_appendedLinks.clear();
    // Marks the table as built, so linkIsStored does not rebuild it from the whole list.
    m_storedLinksMade = true;
}

// Reads only the String-typed value. Records without one give an empty view, so they all share one
// table entry.
QStringView CGetMyCollectionDlg::stringLinkOf(const CDataFile::slinedata *record) const
{
    const auto *value = static_cast<const CDataFile::SDTStringValue *>(record->getFieldExt(
        m_linksField, CDataFile::TypeString, dataFile->doc.docHeader.at(m_linksField).id));
    return value ? QStringView(value->text) : QStringView();
}

// entry.record indexes m_storedRecords, not doc.lines. An equal value already present is left as
// it is, so each distinct value keeps one record.
void CGetMyCollectionDlg::noteStoredLink(uint hash, const CDataFile::slinedata *record)
{
    StoredLink *entries = m_storedLinks.data();
    for (uint at = hash & m_storedMask;; at = (at + 1) & m_storedMask) {
        StoredLink &entry = entries[at];
        if (entry.record < 0) {
            entry.hash = hash;
            entry.record = m_storedRecords.size();
            m_storedRecords.append(record);
            return;
        }
        if (entry.hash == hash
            && stringLinkOf(m_storedRecords.at(entry.record)) == stringLinkOf(record))
            return;
    }
}

// Used when onlineItemsToFetch did not build the table. Every record is noted, whether or not it
// is online.
void CGetMyCollectionDlg::makeStoredLinks()
{
    const CDataFile::RecordList &lines = dataFile->doc.lines;
    resetStoredLinks(lines.size());
    if (m_linksField < 0)
        return;
    for (const CDataFile::slinedata *record : lines)
        noteStoredLink(qHash(stringLinkOf(record)), record);
}

// Records appended in this run are not in the table, so their links are looked up in
// m_appendedLinks first.
bool CGetMyCollectionDlg::linkIsStored(const QString &link)
{
    if (!m_storedLinksMade)
        makeStoredLinks();
    if (m_appendedLinks.contains(link))
        return true;
    // Hashed as a QStringView, as when noting, so equal texts land on the same probe chain.
    const uint hash = qHash(QStringView(link));
    const StoredLink *entries = m_storedLinks.constData();
    for (uint at = hash & m_storedMask;; at = (at + 1) & m_storedMask) {
        const StoredLink &entry = entries[at];
        if (entry.record < 0)
            return false;
        if (entry.hash == hash
            && stringLinkOf(m_storedRecords.at(entry.record)) == QStringView(link))
            return true;
    }
}

// Positions index doc.lines at the time of the call.
void CGetMyCollectionDlg::removeRecords(const QVector<int> &positions)
{
    // Refused while the database's formulas run: their pass holds the
    // records. The next sync finds them again.
    if (positions.isEmpty() || !dataFile->recordsMayChange())
        return;
    // The record pointers are taken first, because the positions no longer match once the list has
    // shrunk.
    QVector<CDataFile::slinedata *> removed;
    removed.reserve(positions.size());
    for (const int p : positions)
        removed.append(dataFile->doc.lines.at(p));
    // The list's own refusal (a pass holds it) frees and marks nothing.
    if (!dataFile->doc.lines.removePositions(positions))
        return;
    // Image ids and the database's own bookkeeping are dropped with the same positions before the
    // records are freed.
    if (dataFile->storage)
        dataFile->storage->delImageIds(positions);
    dataFile->recordsRemoved(positions);
    for (CDataFile::slinedata *record : qAsConst(removed)) {
        CDataFile::freeDataLine(record);
        delete record;
    }
    dataFile->modified = true;
    // Makes ColnectCommands::run refresh the views even when the run does not end in success.
    m_changedRecords = true;
    qCDebug(lcWebImport) << "sync removed" << positions.size() << "records";
}

// --- fetched items ------------------------------------------------------------------------

void CGetMyCollectionDlg::finishDetailSearch(bool b)
{
    // true means the host is busy; only false, the end of a fetch, is handled.
    if (b)
        return;
    itemResult = m_host->getPres();
    getFields();
}

void CGetMyCollectionDlg::getFields()
{
    if (!dataFile)
        return;
    if (m_mode == SyncMode && m_linksField < 0)
        return;
    // In sync or only-new mode, an item whose Links value is already in the database or was added
    // in this run is skipped. Its result is cleared so the next call does not reuse it.
    if ((m_mode == SyncMode || m_onlyNew) && m_linksField >= 0
        && linkIsStored(itemResult.values.value(QStringLiteral("Links")))) {
        itemResult = parserResult();
        return;
    }
    // The storage's last id before the build, so the pictures this item stores can be found and
    // withdrawn if its record is refused.
    const int firstPicture = dataFile->storage ? dataFile->storage->getLastID() : 0;
    CParserTools::getFields(QString());
    appendRecord(firstPicture);
}

void CGetMyCollectionDlg::appendRecord(int firstPicture)
{
    // Taken and cleared, so the same record is never appended or freed twice.
    CDataFile::slinedata *record = newRecord;
    if (!record)
        return;
    newRecord = nullptr;
    // A refused append frees the record and withdraws the pictures stored for it since
    // firstPicture.
    if (!dataFile->recordsMayChange() || !dataFile->doc.lines.append(record)) {
        // The pictures stored for the item go with it.
        const QVector<int> pictures = dataFile->picturesStoredFor(record, firstPicture);
        CDataFile::freeDataLine(record);
        delete record;
        if (dataFile->storage)
            dataFile->storage->withdrawImported(pictures, firstPicture);
        return;
    }
    dataFile->modified = true;
    m_changedRecords = true;
    // Only when the table exists. Otherwise makeStoredLinks later reads the whole list, this
    // record included.
    if (m_storedLinksMade && m_linksField >= 0)
        m_appendedLinks.insert(record->getStringValue(m_linksField, CDataFile::TypeString,
                                                      dataFile->doc.docHeader.at(m_linksField).id));
}

// --- progress and the end ---------------------------------------------------------------

void CGetMyCollectionDlg::progressSync(double value, const QString &text)
{
    // A sync with no Links field shows no progress.
    if (m_mode == SyncMode && m_linksField < 0)
        return;
    m_progressText->setText(text);
    // Example: 42.567 with one decimal shows 42.6% and sets the bar to int(42.6) = 42. A nan value
    // leaves the bar as it was.
    const QString shown = QString::number(value, 'f', m_decimalPlaces);
    if (shown.toLower() != QLatin1String("nan")) {
        m_progress->setFormat(shown + QLatin1Char('%'));
        m_progress->setValue(int(shown.toDouble()));
    }
    serveEventsFor(1);
}

void CGetMyCollectionDlg::messageSuccessful(const QString &text)
{
    // Marks the run as successful for the refresh in ColnectCommands::run.
    m_success = 1;
    // A run that did not fetch everything says so before the window goes.
    const ColnectRunCounts counts = m_host->lastRunCounts();
    // A complete run closes without a message; failed, timed-out or aborted fetches are reported
    // first.
    if (counts.failed > 0 || counts.timedOut > 0 || counts.aborted > 0 || counts.stoppedByAbort)
        CInfoDlgWin::showInfoMessageBox(window()->windowTitle(), text, m_settings, this);
    window()->close();
}

void CGetMyCollectionDlg::error(const QString &text)
{
    CInfoDlgWin::showInfoMessageBox(tr_("Error"), text, m_settings, this);
    // Gives the controls back for another start.
    enableControls();
}

void CGetMyCollectionDlg::onAbort()
{
    m_host->abort();
    // An abort after a reported success sets -1, which still counts as non-zero for the refresh.
    // An abort before one leaves 0.
    if (m_success != 0)
        m_success = -1;
    window()->close();
}

// --- the host window and the command ------------------------------------------------------

CGetMyCollectionDlgWin::CGetMyCollectionDlgWin(CDataFile *data, int mode, QWidget *parent)
    : DialogHostWindow(parent)
{
    // ColnectCommands::run reads the content's flags through mainWidget after exec.
    mainWidget = new CGetMyCollectionDlg(data, mode, this);
}

namespace ColnectCommands {

void run(const Context &context, bool sync)
{
    if (!context.data)
        return;
    CAppSettings *settings = context.data->settings;
    // Without a parser the window could fetch nothing: the command says why
    // instead of opening it.
    if (CParserTools::loadParsers(settings).sections.isEmpty()) {
        CInfoDlgWin::showInfoMessageBox(
            sync ? tr_("Sync with Colnect") : tr_("Import from Colnect"),
            tr_("No parser file was found: the Colnect collection cannot be read."), settings,
            context.owner);
        return;
    }
    if (sync) {
        const QString question = tr_("Are You sure?") + QStringLiteral("\r\n")
            + tr_("Synchronization will erase items absent in") + QStringLiteral("\r\n")
            + tr_("Colnect collection");
        // Any answer other than 0 cancels the sync before anything changes.
        if (CInfoDlgWin::showAskMessageBox(tr_("Warning"), question, settings, context.owner) != 0)
            return;
    }
    // Autosave is paused for the whole modal run and resumed after it, whatever its end.
    if (context.pauseAutosave)
        context.pauseAutosave();
    auto *window = new CGetMyCollectionDlgWin(
        context.data, sync ? CGetMyCollectionDlg::SyncMode : CGetMyCollectionDlg::ImportMode,
        context.owner);
    window->exec();
    // A run that changed the record list refreshes the views whatever its end.
    if ((window->mainWidget->successFlag() != 0 || window->mainWidget->changedRecords())
        && context.refreshAll)
        context.refreshAll();
    if (context.resumeAutosave)
        context.resumeAutosave();
    // Deleted only after the content's flags have been read.
    delete window;
}

} // namespace ColnectCommands
