/*
 * Tests for the database object, each run on fresh objects: init makes a temporary home, a
 * CStorage whose document folder lies under it, and a non-light CDataFile bound to that storage,
 * and cleanup destroys them in reverse order. Most tests fill doc.docHeader with definitions from
 * fieldDef and often build the template record with construcDataLine(doc.defLine). That call takes
 * id 0 and moves nextId to 1, so later records get 1, 2 and so on. The tests then check built and
 * copied records, the column list, progress through RecordingProgress, or where getIndex finds ids
 * after each kind of change to doc.lines.
 */
#include "cappsettings.h"
#include "cdatafile.h"
#include "cstorage.h"
#include "scripthost.h"
#include "scriptwatchdog.h"
#include "testsupport.h"
#include "userprompts.h"

#include <QtTest>

#include <algorithm>
#include <memory>

// The database object: construction, clearing, record building and copying,
// the column list and the small queries.

using DF = CDataFile;
using ET = CDataFile::EntryTypes;

namespace {

// Records every value the copier reports.
class RecordingProgress : public ProgressSink
{
public:
    void begin(const QString &, int, int) override { }
    void setLabelText(const QString &) override { }
    // Appends in call order, so a test can check the first and last values and that they only
    // rise.
    void setValue(double value) override { values.append(value); }
    void hideCancelButton() override { }
    // Always false, so a copy reporting to this sink is never canceled part way.
    bool wasCanceled() const override { return false; }
    void end() override { }

    // Only setValue fills it and nothing clears it, so one sink serves one copy.
    QList<double> values;
};

// The title is "T " followed by the id, which genLocalDataBuildsColumns expects as "T name".
// listed and lp default to 0 and 100 for tests that do not look at columns.
DF::sdtype fieldDef(int type, const QString &id, int listed = 0, int lp = 100)
{
    DF::sdtype def;
    def.type = type;
    def.id = id;
    def.title = QLatin1String("T ") + id;
    def.listed = listed;
    def.lp = lp;
    return def;
}

// A small picture file; returns its path.
QString writePicture(const QString &path, QColor colour)
{
    // One flat colour per picture, so copies can later be told apart by a single pixel, as
    // copyDataLineDuplicatesPictures does with red at (3, 3).
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(colour);
    // The folder is made first, because QImage::save does not create missing folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // An empty string on failure, which callers check with QVERIFY before using the path.
    return image.save(path, "PNG") ? path : QString();
}

} // namespace

// QtTest runs the private slots in the order they are declared, with init before and cleanup after
// each test.
class tst_CDataFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void constructionDefaults();
    void lightObjectHasNoTemplateRecord();
    void clearDocResetsAndKeeps();
    void clearDocGivesFormulasAFreshEngine();

    void construcDataLineWithoutFields();
    void construcDataLineMakesOneDefaultPerField();
    void recordsOwnTheirValues();
    void construcDataLineFromTemplateWithFiles();
    void construcDataLineLeavesOutRefusedFiles();
    void copyDataLineCopiesEveryType();
    void copyDataLineDuplicatesPictures();
    void copyDataLineProgressWithoutFields();

    void genLocalDataBuildsColumns();
    void genLocalDataOnEmptyDocument();
    // Supplies the rows: snamessortbylp runs once per row and reads them with QFETCH.
    void snamessortbylp_data();
    void snamessortbylp();

    void getIndexFollowsEveryListChange();
    void getIndexAfterIdChangedInPlace();
    void getIndexWithFarAndNegativeIds();
    void getIndexGivesTheFirstOfSharedIds();
    void queries();

private:
    // Destroyed last, because the document folder of the storage lies under this home.
    std::unique_ptr<TestSupport::KnHome> m_home;
    std::unique_ptr<CStorage> m_store;
    std::unique_ptr<DF> m_db;
    QString m_imageFolder;

    // Adds every type 0..16 as a field "f<code>".
    void addAllTypes();
};

void tst_CDataFile::init()
{
    m_home = std::make_unique<TestSupport::KnHome>();
    QVERIFY(m_home->isValid());
    // This folder becomes the storage's document folder; init fails the test if it cannot be made.
    m_imageFolder = m_home->filePath(QStringLiteral("db/coins/"));
    QVERIFY(QDir().mkpath(m_imageFolder));
    CStorageSettings storeSettings;
    storeSettings.setDocFolder(m_imageFolder);
    m_store = std::make_unique<CStorage>(nullptr, storeSettings);
    // The false third argument makes a full object, with a template record and the storage pointer
    // kept; the light form (true) keeps neither.
    m_db = std::make_unique<DF>(m_store.get(), nullptr, false);
}

void tst_CDataFile::cleanup()
{
    // m_db holds a plain pointer to m_store (constructionDefaults compares db.storage with it), so
    // the database goes before the storage.
    m_db.reset();
    m_store.reset();
    m_home.reset();
}

void tst_CDataFile::addAllTypes()
{
    // Field index equals type code, which construcDataLineMakesOneDefaultPerField relies on when
    // it compares getEntryType(code) with code.
    for (int code = 0; code <= 16; ++code)
        m_db->doc.docHeader.append(fieldDef(code, QLatin1String("f") + QString::number(code)));
    // The template record is built last, from the full header, and takes id 0.
    m_db->construcDataLine(m_db->doc.defLine);
}

void tst_CDataFile::constructionDefaults()
{
    DF &db = *m_db;
    QVERIFY(db.doc.defLine);
    QCOMPARE(db.doc.defLine->fieldsSize(), 0);
    QCOMPARE(db.doc.defLine->id, 0);
    QCOMPARE(db.doc.defLine->uid, 0);
    // The default folder comes from CAppSettings with an empty argument and lies under the test
    // home.
    QCOMPARE(db.docFolder, CAppSettings::getDefaultDocFolder(QString()));
    QVERIFY(db.docFolder.startsWith(m_home->path()));
    QCOMPARE(db.storage, m_store.get());
    QCOMPARE(db.doc.accessMode, 0);
    QCOMPARE(db.doc.nextId, 0);
    QCOMPARE(int(db.doc.previewImages), 1);
    QCOMPARE(int(db.doc.previewQuality), 2);
    QCOMPARE(db.doc.titleField, 0);
    QCOMPARE(db.doc.maxImageSize, QSize(-1, -1));
    QVERIFY(!db.maxImageSizeFlag);
    QVERIFY(!db.oldVersion);
    QVERIFY(!db.isOldVersionBD());
    QVERIFY(!db.autoSaveOn);
    QVERIFY(!db.modified);
    QVERIFY(!db.light);
    QVERIFY(db.cFileName.isEmpty());
    // A fresh object counts as empty, since it has no file name or folder (see queries), and as
    // new, since it has no items.
    QVERIFY(db.isDocEmpty());
    QVERIFY(db.isNewDoc());
}

void tst_CDataFile::lightObjectHasNoTemplateRecord()
{
    DF light(m_store.get(), nullptr, true);
    QVERIFY(light.light);
    QVERIFY(!light.doc.defLine);
    // The storage passed in is not kept by a light object.
    QVERIFY(!light.storage);
    QVERIFY(light.docFolder.isEmpty());
    QVERIFY(light.isDocEmpty());
    // Building and clearing must still be safe on a header-only object.
    light.doc.docHeader.append(fieldDef(6, QStringLiteral("img")));
    DF::slinedata record;
    // With no template record and a file that does not exist, the Image List field ends up with no
    // entries.
    light.construcDataLine(&record, { QStringLiteral("/nonexistent.png") }, false);
    QCOMPARE(record.getListIdNameImgSize(0, QString()), 0);
    light.clearDoc();
    // With no file name, genLocalData builds no columns, as genLocalDataOnEmptyDocument also
    // checks for a full object.
    light.genLocalData();
    QVERIFY(light.columns.isEmpty());
}

void tst_CDataFile::clearDocResetsAndKeeps()
{
    DF &db = *m_db;
    addAllTypes();
    // Three items built from the full header, so clearDoc has records to drop.
    for (int k = 0; k < 3; ++k) {
        auto *record = new DF::slinedata;
        db.construcDataLine(record);
        QVERIFY(db.doc.lines.append(record));
    }
    db.doc.docName = QStringLiteral("Coins");
    db.doc.cfuid = QStringLiteral("abc123");
    db.doc.dateFormat = QStringLiteral("dd/MM/yyyy");
    db.doc.previewQuality = 3;
    db.doc.password = QStringLiteral("secret");
    db.doc.accessMode = 1;
    db.doc.props.insert(QStringLiteral("k"), QStringLiteral("v"));
    db.doc.filters.append(DF::sFilter());
    db.doc.forms.append(qMakePair(QStringLiteral("Main"), QIcon()));
    db.doc.persons.append(DF::sPerson());
    db.doc.cards.append(QByteArray("x"));
    db.doc.previewImages = 4;
    db.doc.tagsFilterOn = true;
    db.activeFilter = 3;
    db.modified = true;
    db.cFileName = QStringLiteral("coins.skn");
    db.cFilePath = QStringLiteral("/tmp");
    // clearDoc resets the storage's counter too: 40 here becomes 1 below.
    m_store->setLastID(40);
    // Kept so that the test can check clearDoc reuses the same template record object.
    DF::slinedata *tmpl = db.doc.defLine;

    db.clearDoc();

    QVERIFY(db.doc.lines.isEmpty());
    QCOMPARE(db.doc.defLine, tmpl); // the template record object stays...
    QCOMPARE(tmpl->fieldsSize(), 0); // ...without its values
    QVERIFY(db.doc.docHeader.isEmpty());
    QVERIFY(db.doc.filters.isEmpty());
    QVERIFY(db.doc.forms.isEmpty());
    QVERIFY(db.doc.persons.isEmpty());
    QVERIFY(db.doc.props.isEmpty());
    QVERIFY(db.doc.cards.isEmpty());
    QVERIFY(db.doc.password.isEmpty());
    QCOMPARE(db.doc.accessMode, 0);
    QCOMPARE(db.doc.nextId, 0);
    QCOMPARE(int(db.doc.previewImages), 1);
    QVERIFY(!db.doc.tagsFilterOn);
    QCOMPARE(db.activeFilter, 0);
    QVERIFY(!db.modified);
    QVERIFY(db.cFileName.isEmpty());
    QVERIFY(db.cFilePath.isEmpty());
    QCOMPARE(m_store->getLastID(), 1);
    // Kept until the next load sets them.
    QCOMPARE(db.doc.docName, QStringLiteral("Coins"));
    QCOMPARE(db.doc.cfuid, QStringLiteral("abc123"));
    QCOMPARE(db.doc.dateFormat, QStringLiteral("dd/MM/yyyy"));
    QCOMPARE(int(db.doc.previewQuality), 3);
}

// A formula of the next database must not read what the previous one left
// in the engine's globals.
void tst_CDataFile::clearDocGivesFormulasAFreshEngine()
{
    // Each call builds a new Run with text reads and returns the text of the result, the first
    // member of the pair run gives back. scriptHost() is asked for again each time, so after
    // clearDoc it runs on whatever host the database then has.
    const auto run = [this](const QString &script) {
        ScriptHost::Run run;
        run.script = script;
        run.reads = ScriptWatchdog::ReadText;
        return m_db->scriptHost()->run(run).first.text;
    };
    // Assigned without a declaration, f_price becomes a global of the engine.
    run(QStringLiteral("f_price = 12"));
    // Still there on the next run, so globals carry over between runs on one host.
    QCOMPARE(run(QStringLiteral("f_price")), QStringLiteral("12"));
    m_db->clearDoc();
    // After clearDoc the name is not defined at all, not merely emptied.
    QCOMPARE(run(QStringLiteral("typeof f_price")), QStringLiteral("undefined"));
}

void tst_CDataFile::construcDataLineWithoutFields()
{
    DF::slinedata record;
    // Even with no fields, building a record takes an id: the record gets 0 and nextId goes from 0
    // to 1.
    m_db->construcDataLine(&record);
    QCOMPARE(record.fieldsSize(), 0);
    QCOMPARE(record.id, 0);
    QCOMPARE(m_db->doc.nextId, 1);
}

void tst_CDataFile::construcDataLineMakesOneDefaultPerField()
{
    addAllTypes();
    QCOMPARE(m_db->doc.nextId, 1); // the template record took id 0
    const QDateTime before = QDateTime::currentDateTimeUtc();
    DF::slinedata record;
    // Set beforehand to show that construcDataLine resets uid to 0.
    record.uid = 5;
    m_db->construcDataLine(&record);
    QCOMPARE(record.fieldsSize(), 17);
    QCOMPARE(record.id, 1);
    QCOMPARE(record.uid, 0);
    // The creation time is in UTC and current; the one-second slack lets a time stored at whole
    // seconds still pass.
    QCOMPARE(record.time.timeSpec(), Qt::UTC);
    QVERIFY(record.time >= before.addSecs(-1));
    QCOMPARE(m_db->doc.nextId, 2);
    for (int code = 0; code <= 16; ++code) {
        // Type code 5 gives no value, so that field is null rather than typed.
        if (code == 5) {
            QVERIFY(record.isFieldNull(code));
            continue;
        }
        QCOMPARE(record.getEntryType(code), code);
        QCOMPARE(record.getFieldName(code), QLatin1String("f") + QString::number(code));
    }
    // A Date field starts at this fixed value rather than at zero.
    QCOMPARE(record.getIntValue(2, DF::TypeDate, QStringLiteral("f2")), 131072257);
}

void tst_CDataFile::recordsOwnTheirValues()
{
    m_db->doc.docHeader.append(fieldDef(0, QStringLiteral("price")));
    DF::slinedata a, b;
    m_db->construcDataLine(&a);
    m_db->construcDataLine(&b);
    // Each record gets its own field objects; the next line shows that a change to one does not
    // reach the other.
    QVERIFY(a.getField(0) != b.getField(0));
    a.setDoubleValue(0, 3.5, QStringLiteral("price"));
    QCOMPARE(b.getDoubleValue(0, DF::TypeNumber, QStringLiteral("price")), 0.0);
}

void tst_CDataFile::construcDataLineFromTemplateWithFiles()
{
    DF &db = *m_db;
    db.doc.docHeader << fieldDef(3, QStringLiteral("name")) << fieldDef(6, QStringLiteral("front"))
                     << fieldDef(11, QStringLiteral("icon")) << fieldDef(6, QStringLiteral("back"))
                     << fieldDef(14, QStringLiteral("calc")) << fieldDef(13, QStringLiteral("who"));
    db.construcDataLine(db.doc.defLine);
    DF::slinedata *tmpl = db.doc.defLine;
    // The same text goes into both forms; the second is read back lower-cased and without the
    // accent.
    tmpl->setStringValue(0, QStringLiteral("Dénier"), DF::TypeString, QString());
    tmpl->setTextValueNoModified(0, QStringLiteral("Dénier"), DF::TypeString, QString());
    // The template's own picture is not carried over: each Image List field below holds only the
    // two new files.
    tmpl->appendListIdNameImg(1, idNameImg(77, QStringLiteral("template picture")), QString());
    tmpl->setIntValue(2, 8, DF::TypeIcon, QString());
    tmpl->setFormulaValue(4, QStringLiteral("f_a+1"), QString());
    tmpl->setListStringValue(5, { QStringLiteral("Ann") }, QString());

    const QString p1 = writePicture(m_home->filePath(QStringLiteral("in/obverse.png")), Qt::red);
    const QString p2
        = writePicture(m_home->filePath(QStringLiteral("in/reverse.v2.png")), Qt::blue);
    QVERIFY(!p1.isEmpty() && !p2.isEmpty());

    DF::slinedata record;
    // The file list with true adds each file to every Image List field of the new record.
    db.construcDataLine(&record, { p1, p2 }, true);

    QCOMPARE(record.getStringValue(0, DF::TypeString, QString()), QStringLiteral("Dénier"));
    QCOMPARE(record.getStringValueNoModified(0, DF::TypeString, QString()),
             QStringLiteral("denier"));
    QCOMPARE(record.getIntValue(2, DF::TypeIcon, QString()), 0); // the icon is not copied
    QCOMPARE(record.getFormulaValue(4, QString()), QStringLiteral("f_a+1"));
    QCOMPARE(record.getStringList(5, QString()), QList<QString>({ QStringLiteral("Ann") }));

    // Both Image List fields get both files, each time as a new picture.
    const QList<idNameImg> front = record.getListIdNameImg(1, QStringLiteral("front"));
    const QList<idNameImg> back = record.getListIdNameImg(3, QStringLiteral("back"));
    QCOMPARE(front.size(), 2);
    QCOMPARE(back.size(), 2);
    QCOMPARE(front.at(0).name, QStringLiteral("obverse"));
    QCOMPARE(front.at(1).name, QStringLiteral("reverse")); // base name: up to the first "."
    QList<int> ids;
    // Every id is positive, has a file in the storage and is unique among all four, so each field
    // got its own stored copy of each file.
    for (const idNameImg &ref : front + back) {
        QVERIFY(ref.id > 0);
        QVERIFY(QFile::exists(m_store->getNamebyID(ref.id)));
        ids << ref.id;
    }
    std::sort(ids.begin(), ids.end());
    QVERIFY(std::adjacent_find(ids.begin(), ids.end()) == ids.end());
}

// A refused file used to leave an entry with a negative id, a reference to
// no picture that was then saved with the item.
void tst_CDataFile::construcDataLineLeavesOutRefusedFiles()
{
    DF &db = *m_db;
    db.doc.docHeader << fieldDef(3, QStringLiteral("name")) << fieldDef(6, QStringLiteral("front"));
    db.construcDataLine(db.doc.defLine);
    const QString good = writePicture(m_home->filePath(QStringLiteral("in/good.png")), Qt::red);
    const QString text = m_home->filePath(QStringLiteral("in/notes.png"));
    // Text under a picture name: it is refused, so the check looks beyond the file name.
    QVERIFY(TestSupport::writeFile(text, "not a picture"));
    DF::slinedata record;
    // The refused file, the good picture and a missing file, in that order; only the good one
    // makes an entry.
    db.construcDataLine(&record,
                        { text, good, m_home->filePath(QStringLiteral("in/missing.jpg")) }, true);
    const QList<idNameImg> front = record.getListIdNameImg(1, QStringLiteral("front"));
    QCOMPARE(front.size(), 1);
    QCOMPARE(front.at(0).name, QStringLiteral("good"));
    QVERIFY(front.at(0).id >= 0);
}

void tst_CDataFile::copyDataLineCopiesEveryType()
{
    addAllTypes();
    DF::slinedata source, target;
    m_db->construcDataLine(&source);
    m_db->construcDataLine(&target);
    source.setDoubleValue(0, 1.25, QString());
    source.setIntValue(1, 7, DF::TypeInteger, QString());
    // Date and time values are passed through as plain integers and compared unchanged after the
    // copy.
    source.setDateIntValue(2, 0x07E40102, QString());
    source.setStringValue(3, QStringLiteral("Ärger"), DF::TypeString, QString());
    source.setTextValueNoModified(3, QStringLiteral("Ärger"), DF::TypeString, QString());
    source.setStringValue(4, QStringLiteral("long"), DF::TypeText, QString());
    source.setCategoryStringValue(7, QStringLiteral("cat"), QString());
    source.setFixedCategoryStringValue(8, QStringLiteral("fixed"), QString());
    source.setListIntValue(9, { 2, 3 }, QString());
    source.setRatingIntValue(10, 5, QString());
    source.setSdtIcon(11, DF::SDTIcon(4, 1234, { QImage(2, 2, QImage::Format_RGB32) }, QString()),
                      QString());
    source.setIntValue(12, 9, DF::TypeUnnamed, QString());
    source.setListStringValue(13, { QStringLiteral("A"), QStringLiteral("B") }, QString());
    source.setSdtFormula(14, DF::SDTFormula(2, "t", "t2", "s", 3, "r", QString()), QString());
    source.setSdtLocation(15, 1.5, -2.5, QString());
    source.setTimeIntValue(16, 0x000A1E00, QString());

    m_db->copyDataLine(&source, &target, nullptr);

    QCOMPARE(target.getDoubleValue(0, DF::TypeNumber, QString()), 1.25);
    QCOMPARE(target.getIntValue(1, DF::TypeInteger, QString()), 7);
    QCOMPARE(target.getIntValue(2, DF::TypeDate, QString()), 0x07E40102);
    QCOMPARE(target.getStringValue(3, DF::TypeString, QString()), QStringLiteral("Ärger"));
    // The second string form is not copied: the target's stays empty.
    QVERIFY(target.getStringValueNoModified(3, DF::TypeString, QString()).isEmpty());
    QCOMPARE(target.getStringValue(4, DF::TypeText, QString()), QStringLiteral("long"));
    QCOMPARE(target.getStringValue(7, DF::TypeCategory, QString()), QStringLiteral("cat"));
    QCOMPARE(target.getStringValue(8, DF::TypeFixedCategory, QString()), QStringLiteral("fixed"));
    QCOMPARE(target.getListIntValue(9, DF::TypeTags, QString()), QList<int>({ 2, 3 }));
    QCOMPARE(target.getIntValue(10, DF::TypeRating, QString()), 5);
    const DF::SDTIcon icon = target.getSdtIcon(11, QString());
    QCOMPARE(icon.integer, 4);
    QCOMPARE(icon.iconUid, 1234);
    // The icon's image list is copied with its one image.
    QCOMPARE(icon.images.size(), 1);
    QCOMPARE(target.getIntValue(12, DF::TypeUnnamed, QString()), 9);
    QCOMPARE(target.getStringListValue(13, 1, QString()), QStringLiteral("B"));
    QCOMPARE(target.getSdtFormula(14, QString()).reservedText(), QStringLiteral("r"));
    QCOMPARE(target.getStdLocation(15, QString()).longitude, -2.5);
    QCOMPARE(target.getIntValue(16, DF::TypeTime, QString()), 0x000A1E00);
    // The copy has its own field objects and does not share the source's.
    QVERIFY(target.getField(0) != source.getField(0));
}

void tst_CDataFile::copyDataLineDuplicatesPictures()
{
    DF &db = *m_db;
    // A Number field first, so that the pictures field is the second of two that share the
    // progress bar.
    db.doc.docHeader << fieldDef(0, QStringLiteral("a")) << fieldDef(6, QStringLiteral("pics"));
    DF::slinedata source, target;
    db.construcDataLine(&source);
    db.construcDataLine(&target);
    QList<idNameImg> originals;
    const QColor colours[] = { Qt::red, Qt::green, Qt::blue };
    for (int k = 0; k < 3; ++k) {
        const QString path
            = writePicture(m_home->filePath(QStringLiteral("in/p%1.png").arg(k)), colours[k]);
        // The pictures are stored first, each with a positive id, and the names are changed on the
        // references only.
        idNameImg ref = m_store->addImage(path);
        ref.name = QStringLiteral("pic %1").arg(k);
        QVERIFY(ref.id > 0);
        originals << ref;
    }
    source.setListIdNameImg(1, originals, QString());

    RecordingProgress progress;
    db.copyDataLine(&source, &target, &progress);

    const QList<idNameImg> copies = target.getListIdNameImg(1, QString());
    QCOMPARE(copies.size(), 3);
    for (int k = 0; k < 3; ++k) {
        // Names stay, but every copy gets an id that none of the originals has.
        QCOMPARE(copies.at(k).name, originals.at(k).name);
        QVERIFY(copies.at(k).id > 0);
        for (const idNameImg &orig : qAsConst(originals))
            QVERIFY(copies.at(k).id != orig.id);
        const QImage copied(m_store->getNamebyID(copies.at(k).id));
        QVERIFY(!copied.isNull());
        // Only entry 0 was red, so each copy holds the picture of its own entry, in the same
        // order.
        QCOMPARE(copied.pixelColor(3, 3).red() > 200, k == 0); // the picture of entry k
    }
    // The source's references are left as they were.
    QCOMPARE(source.getListIdNameImg(1, QString()), originals);

    // Two fields share 98: 49 each; the pictures advance the bar in whole
    // steps, and each field ends on its full share.
    QVERIFY(!progress.values.isEmpty());
    // Traced: the bar starts at 1, reaches 1 + 49 = 50 at the end of the Number field, and 50 + 49
    // = 99 at the end of the pictures field.
    QCOMPARE(progress.values.first(), 1.0);
    QCOMPARE(progress.values.last(), 99.0);
    QVERIFY(std::is_sorted(progress.values.begin(), progress.values.end()));
    QVERIFY(progress.values.contains(50.0));
}

void tst_CDataFile::copyDataLineProgressWithoutFields()
{
    DF::slinedata source, target;
    RecordingProgress progress;
    m_db->copyDataLine(&source, &target, &progress);
    // With no fields only the starting value 1 is reported.
    QCOMPARE(progress.values, QList<double>({ 1.0 }));
    QCOMPARE(target.fieldsSize(), 0);
}

void tst_CDataFile::genLocalDataBuildsColumns()
{
    DF &db = *m_db;
    // Name: listed 1, lp 2; hidden: listed 0, lp 0; icon: listed 0, lp 1. Only name and icon
    // become columns.
    db.doc.docHeader << fieldDef(3, QStringLiteral("name"), 1, 2)
                     << fieldDef(0, QStringLiteral("hidden"), 0, 0)
                     << fieldDef(11, QStringLiteral("icon"), 0, 1);
    db.doc.docHeader[0].title2 = QStringLiteral("Name");
    db.doc.docHeader[0].values = { QStringLiteral("v") };
    db.doc.docHeader[0].colWidth = 120;
    db.construcDataLine(db.doc.defLine);
    // 64 by 32, so the 16 by 16 small icon shows that the aspect ratio is not kept.
    db.doc.icon = QImage(64, 32, QImage::Format_ARGB32);
    db.doc.icon.fill(Qt::green);
    // A file name and folder are needed for columns and a small icon to be built (see
    // genLocalDataOnEmptyDocument).
    db.cFileName = QStringLiteral("coins.skn");
    db.cFilePath = QStringLiteral("/data");

    db.genLocalData();
    const QImage expectedIcon
        = db.doc.icon.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // The small icon is scaled when first asked for, from the icon the
    // document had when the columns were built.
    db.doc.icon.fill(Qt::red);

    // Compared after the icon was turned red, so the small icon still comes from the green one.
    QCOMPARE(db.smallIcon(), expectedIcon);
    QCOMPARE(db.columns.size(), 2);
    const DF::snames &first = db.columns.at(0);
    QCOMPARE(first.title, QStringLiteral("T name"));
    QCOMPARE(first.title2, QStringLiteral("Name"));
    QCOMPARE(first.id, QStringLiteral("name"));
    QCOMPARE(first.values, QVector<QString>({ QStringLiteral("v") }));
    QCOMPARE(first.fieldIndex, 0);
    QCOMPARE(first.colWidth, 120);
    QCOMPARE(first.type, 3);
    QCOMPARE(first.listed, 1);
    QCOMPARE(first.lp, 2);
    // fieldIndex keeps the header position, 2, skipping the hidden field between.
    QCOMPARE(db.columns.at(1).fieldIndex, 2); // Icon fields are always columns
    QCOMPARE(db.columns.at(1).listed, 0);
}

void tst_CDataFile::genLocalDataOnEmptyDocument()
{
    DF &db = *m_db;
    db.doc.docHeader << fieldDef(3, QStringLiteral("name"), 1, 1);
    db.construcDataLine(db.doc.defLine);
    db.doc.icon = QImage(32, 32, QImage::Format_ARGB32);
    // A small icon from a document that had a file...
    db.cFileName = QStringLiteral("coins.skn");
    db.cFilePath = QStringLiteral("/data");
    db.genLocalData();
    QCOMPARE(db.smallIcon().size(), QSize(16, 16));
    // ...is gone once the document has none.
    db.cFileName.clear();
    // A stale column, to show that genLocalData throws out the old list rather than adding to it.
    db.columns.append(DF::snames());
    db.genLocalData();
    QVERIFY(db.columns.isEmpty());
    QVERIFY(db.smallIcon().isNull());
    QVERIFY(db.isDocEmpty());
}

void tst_CDataFile::snamessortbylp_data()
{
    QTest::addColumn<QList<int>>("lps");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("sorted");
    // Entries with lp above 0 come first by lp; those with lp 0 follow by title. Row one: c (1), b
    // (3), then a and z.
    QTest::newRow("visible by lp, hidden by title")
        << QList<int> { 3, 0, 1, 0 } << QStringList { "b", "z", "c", "a" }
        << QStringList { "c", "b", "a", "z" };
    // Titles compare by code point, so "B" sorts before "a".
    QTest::newRow("all hidden") << QList<int> { 0, 0, 0 } << QStringList { "m", "B", "a" }
                                << QStringList { "B", "a", "m" };
    QTest::newRow("all visible") << QList<int> { 5, 2, 9 } << QStringList { "x", "y", "z" }
                                 << QStringList { "y", "x", "z" };
}

void tst_CDataFile::snamessortbylp()
{
    QFETCH(QList<int>, lps);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, sorted);
    QVector<DF::snames> entries;
    for (int k = 0; k < lps.size(); ++k) {
        DF::snames entry;
        entry.lp = lps.at(k);
        entry.title = titles.at(k);
        entries << entry;
    }
    // snamessortbylp is used as the less-than comparator of std::sort.
    std::sort(entries.begin(), entries.end(), DF::snamessortbylp);
    QStringList result;
    for (const DF::snames &entry : qAsConst(entries))
        result << entry.title;
    QCOMPARE(result, sorted);
}

// The id index must follow every way the item list changes.
void tst_CDataFile::getIndexFollowsEveryListChange()
{
    DF &db = *m_db;
    QList<DF::slinedata *> made;
    auto newRecord = [&]() {
        auto *record = new DF::slinedata;
        db.construcDataLine(record);
        made << record;
        return record;
    };
    // Each record takes the next id as it is built, so position and id match at first.
    for (int k = 0; k < 5; ++k)
        QVERIFY(db.doc.lines.append(newRecord())); // ids 0..4
    QCOMPARE(db.getIndex(3), 3);
    QCOMPARE(db.getIndex(99), -1);

    // The list is now ids 0, 5, 1, 2, 3, 4, which moves id 3 to position 4.
    QVERIFY(db.doc.lines.insert(1, newRecord())); // id 5 at 1
    QCOMPARE(db.getIndex(5), 1);
    QCOMPARE(db.getIndex(3), 4);

    // Left as 5, 1, 2, 3, 4.
    QVERIFY(db.doc.lines.remove(0)); // drops id 0
    QCOMPARE(db.getIndex(0), -1);
    QCOMPARE(db.getIndex(5), 0);
    QCOMPARE(db.getIndex(4), 4);

    // takeAt only takes the record out; it stays in made and is deleted at the end. The list is 5,
    // 2, 3, 4.
    DF::slinedata *taken = db.doc.lines.takeAt(1); // id 1
    QCOMPARE(taken->id, 1);
    QCOMPARE(db.getIndex(1), -1);
    QCOMPARE(db.getIndex(2), 1);

    // Now 2, 3, 4, 5.
    QVERIFY(db.doc.lines.move(0, 3));
    QCOMPARE(db.getIndex(5), 3);

    // Sorted by falling id: 5, 4, 3, 2.
    QVERIFY(db.doc.lines.sort(
        [](const DF::slinedata *a, const DF::slinedata *b) { return a->id > b->id; }));
    QCOMPARE(db.getIndex(5), 0);
    QCOMPARE(db.getIndex(2), 3);

    // Now 6, 4, 3, 2; the record with id 5 is out of the list but still in made.
    QVERIFY(db.doc.lines.replace(0, newRecord())); // id 6 replaces id 5
    QCOMPARE(db.getIndex(6), 0);
    QCOMPARE(db.getIndex(5), -1);

    // Now 2, 4, 3, 6; made.at(6) is the record with id 6, built seventh.
    QVERIFY(db.doc.lines.swapItemsAt(0, 3));
    QCOMPARE(db.getIndex(6), 3);
    QVERIFY(db.doc.lines.removeOne(made.at(6)));
    QCOMPARE(db.getIndex(6), -1);

    // Now 2, 4, 3, 1, so id 1 is found at position 3.
    QVERIFY(db.doc.lines.append(made.at(1))); // back at the end
    QCOMPARE(db.getIndex(1), db.doc.lines.size() - 1);

    QVERIFY(db.doc.lines.clear());
    QCOMPARE(db.getIndex(2), -1);
    // The same record twice, at 0 and 1, so its id has two positions.
    QVERIFY(db.doc.lines.setRecords({ made.at(2), made.at(2), made.at(3) }));
    QCOMPARE(db.getIndex(2), 0); // the first of equal ids
    QCOMPARE(db.getIndex(3), 2);

    // Several positions taken out in one pass: the rest close up in order.
    QVERIFY(
        db.doc.lines.setRecords({ made.at(0), made.at(1), made.at(2), made.at(3), made.at(4) }));
    QCOMPARE(db.getIndex(4), 4);
    // Positions 0, 2 and 3 of ids 0 to 4 go in one call, leaving ids 1 and 4.
    QVERIFY(db.doc.lines.removePositions({ 0, 2, 3 }));
    QCOMPARE(db.doc.lines.toVector(), QVector<DF::slinedata *>({ made.at(1), made.at(4) }));
    QCOMPARE(db.getIndex(1), 0);
    QCOMPARE(db.getIndex(4), 1);
    QCOMPARE(db.getIndex(2), -1);
    QVERIFY(db.doc.lines.removePositions({ 1 }));
    QCOMPARE(db.doc.lines.toVector(), QVector<DF::slinedata *>({ made.at(1) }));
    // Emptied before the records are deleted here, since records left in the list are freed by the
    // database object (see queries).
    QVERIFY(db.doc.lines.clear());
    for (DF::slinedata *record : qAsConst(made))
        delete record;
}

void tst_CDataFile::getIndexAfterIdChangedInPlace()
{
    DF &db = *m_db;
    for (int k = 0; k < 3; ++k) {
        auto *record = new DF::slinedata;
        db.construcDataLine(record);
        QVERIFY(db.doc.lines.append(record));
    }
    QCOMPARE(db.getIndex(1), 1);
    // The id is changed on the record, and reindex makes the index see the change.
    db.doc.lines.at(1)->id = 40;
    db.doc.lines.reindex();
    QCOMPARE(db.getIndex(40), 1);
    QCOMPARE(db.getIndex(1), -1);
    // Even without reindex a stale entry is never believed...
    db.doc.lines.at(2)->id = 41;
    QCOMPARE(db.getIndex(2), -1);
    // ...and a record whose new id the index never saw is still found (the
    // lookup used to miss it).
    QCOMPARE(db.getIndex(41), 2);
    // Again without reindex: position 0's new id is found and its old one no longer, while 40,
    // from the rebuild, still holds.
    db.doc.lines.at(0)->id = 99;
    QCOMPARE(db.getIndex(99), 0);
    QCOMPARE(db.getIndex(0), -1);
    QCOMPARE(db.getIndex(40), 1);
}

// Ids that are negative or far beyond the counter are filed apart from the
// usual ones; lookups must still give the first position.
void tst_CDataFile::getIndexWithFarAndNegativeIds()
{
    DF &db = *m_db;
    // Positions 0 to 6; -5, 5000000 and 3 each appear twice, so each lookup must give the earlier
    // position.
    const QList<int> ids = { -5, 5000000, 3, 5000000, 2000, -5, 3 };
    for (int id : ids) {
        auto *record = new DF::slinedata;
        db.construcDataLine(record);
        record->id = id;
        QVERIFY(db.doc.lines.append(record));
    }
    QCOMPARE(db.getIndex(-5), 0);
    QCOMPARE(db.getIndex(5000000), 1);
    QCOMPARE(db.getIndex(3), 2);
    QCOMPARE(db.getIndex(2000), 4);
    QCOMPARE(db.getIndex(4), -1);
    // Grow the list so that 2000 falls into the array range, then ask again
    // after a rebuild and after plain appends.
    for (int k = 0; k < 300; ++k) {
        auto *record = new DF::slinedata;
        // These skip construcDataLine; only their ids matter here.
        record->id = 100000 + k;
        QVERIFY(db.doc.lines.append(record));
    }
    auto *late = new DF::slinedata;
    late->id = 2000;
    // The second 2000 goes to position 307 (7 + 300), after the first at 4.
    QVERIFY(db.doc.lines.append(late));
    QCOMPARE(db.getIndex(2000), 4);
    // Id 100299 is the 300th of the added records: 7 + 299 = 306.
    QCOMPARE(db.getIndex(100299), ids.size() + 299);
    // The first -5 is taken out and deleted; every position drops by one, so the second -5 moves
    // from 5 to 4 and 100000 from 7 to 6.
    delete db.doc.lines.takeFirst();
    QCOMPARE(db.getIndex(2000), 3);
    QCOMPARE(db.getIndex(-5), 4);
    QCOMPARE(db.getIndex(100000), ids.size() - 1);
}

// Two records sharing an id: the look-up gives the first, however the
// second id came about. The index used to trust its entry for a later record
// when an earlier one had taken the same id in place.
void tst_CDataFile::getIndexGivesTheFirstOfSharedIds()
{
    DF &db = *m_db;
    auto addRecord = [&db]() {
        auto *record = new DF::slinedata;
        db.construcDataLine(record);
        if (!db.doc.lines.append(record))
            qFatal("the fixture's item list refused a record");
        return record;
    };
    for (int k = 0; k < 5; ++k)
        addRecord(); // ids 0..4
    QCOMPARE(db.getIndex(3), 3);

    // An earlier record takes a later record's id.
    db.doc.lines.at(1)->id = 3;
    QCOMPARE(db.getIndex(3), 1);
    QCOMPARE(db.getIndex(1), -1);

    // A record takes a new id, then a later record arrives with the same id.
    db.doc.lines.at(0)->id = 70;
    QCOMPARE(db.getIndex(2), 2);
    DF::slinedata *late = addRecord();
    // The id is changed after the append, so the list first saw the id from construcDataLine (5).
    late->id = 70;
    QCOMPARE(db.getIndex(70), 0);

    // The same with an id far beyond the others.
    db.doc.lines.at(2)->id = 9000000;
    QCOMPARE(db.getIndex(4), 4);
    DF::slinedata *far = addRecord();
    far->id = 9000000;
    QCOMPARE(db.getIndex(9000000), 2);

    // A duplicate appended as such, and one put in front.
    DF::slinedata *again = addRecord();
    // Appended at position 7, after the 4 at position 4, which stays the first.
    again->id = 4;
    QCOMPARE(db.getIndex(4), 4);
    auto *front = new DF::slinedata;
    db.construcDataLine(front);
    front->id = 4;
    // Put at position 0, it is now the first 4.
    QVERIFY(db.doc.lines.insert(0, front));
    QCOMPARE(db.getIndex(4), 0);
}

void tst_CDataFile::queries()
{
    DF &db = *m_db;
    db.doc.docHeader << fieldDef(3, QStringLiteral("name")) << fieldDef(0, QStringLiteral("price"))
                     << fieldDef(0, QStringLiteral("value"));
    QCOMPARE(db.indexByFieldID(QStringLiteral("price")), 1);
    // Field ids match only with the same case.
    QCOMPARE(db.indexByFieldID(QStringLiteral("Price")), -1);
    QCOMPARE(DF::indexByFieldID(&db.doc.docHeader, QStringLiteral("value")), 2);
    QCOMPARE(DF::indexByFieldID(nullptr, QStringLiteral("value")), -1);
    // The first field of the type is found: price at 1, not value at 2.
    QCOMPARE(db.indexByFieldType(DF::TypeNumber), 1);
    QCOMPARE(db.indexByFieldType(DF::TypeDate), -1);
    QCOMPARE(db.doc.getFieldName(2), QStringLiteral("value"));
    // Positions past the end or below 0 give an empty name.
    QCOMPARE(db.doc.getFieldName(3), QString());
    QCOMPARE(db.doc.getFieldName(-1), QString());

    db.construcDataLine(db.doc.defLine);
    db.cFileName = QStringLiteral("a.skn");
    // A file name alone is not enough; the document counts as open only with a folder too.
    QVERIFY(db.isDocEmpty()); // no folder
    db.cFilePath = QStringLiteral("/x");
    QVERIFY(!db.isDocEmpty());
    QVERIFY(db.isNewDoc()); // template values but no items
    auto *record = new DF::slinedata;
    db.construcDataLine(record);
    QVERIFY(db.doc.lines.append(record)); // freed by the database object
    QVERIFY(!db.isNewDoc());
}

// Builds main on a QCoreApplication and runs every slot in declared order.
QTEST_GUILESS_MAIN(tst_CDataFile)
#include "tst_cdatafile.moc"
