// The pictures and the sample collection the build draws and writes into the
// run-time resources, and what the first run makes of them.

#include "cappsettings.h"
#include "cdatafile.h"
#include "cstorage.h"
#include "cstoragesettings.h"
#include "cvirerezuz.h"
#include "dbfolderpaths.h"
#include "formgrid.h"
#include "imageidtext.h"
#include "kn.h"
#include "testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <QtTest>

#include <memory>

class TstSamples : public QObject
{
    Q_OBJECT

private slots:
    void shippedPicturesAreDrawn_data();
    void shippedPicturesAreDrawn();
    void firstRunRegistersTheSampleCollection();

private:
    static QString resources()
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/kndata/");
    }
};

void TstSamples::shippedPicturesAreDrawn_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    for (int n = 1; n <= 7; ++n)
        QTest::addRow("ctstamp0%d", n) << QStringLiteral("ctstamp0%1.png").arg(n) << QSize(96, 96);
    QTest::newRow("logo") << "logo.png" << QSize(256, 256);
}

// The database settings' Show All offered no icons and the About box was
// blank at the top: the pictures were not shipped.
void TstSamples::shippedPicturesAreDrawn()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    const QImage image(resources() + QStringLiteral("images/") + name);
    QCOMPARE(image.size(), size);
    // Drawn, not blank: the centre is opaque.
    QVERIFY(qAlpha(image.pixel(size.width() / 2, size.height() / 2)) == 255);
}

// A first run copies the samples into the documents folder and registers
// them, so the manager page is not empty. The collection opens with items
// of every field type and their pictures.
void TstSamples::firstRunRegistersTheSampleCollection()
{
    TestSupport::KnHome home;
    QString registered;
    {
        KN window;
        const QStringList known = window.workspace()->settings()->databases;
        for (const QString &path : known) {
            // The manager lists no entry that cannot be opened.
            QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));
            if (path.endsWith(QStringLiteral("/Sample Stamps.skn")))
                registered = path;
        }
    }
    QVERIFY2(!registered.isEmpty(), "no sample collection registered");
    QVERIFY(registered.startsWith(CAppSettings::getDefaultDocFolder(QString())));

    CStorage storage(nullptr, CStorageSettings());
    CDataFile db(&storage, nullptr, false);
    QCOMPARE(db.loadFromFile(registered), 0);
    QVERIFY(db.doc.lines.size() >= 24);
    // The grid shows a column for the title and the other listed fields.
    int shown = 0;
    for (const CDataFile::snames &column : qAsConst(db.columns))
        shown += column.lp > 0 ? 1 : 0;
    QVERIFY2(shown >= 8, qPrintable(QString::number(shown)));
    QSet<int> types;
    for (const CDataFile::sdtype &def : qAsConst(db.doc.docHeader))
        types.insert(def.type);
    const QList<int> named = { 0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16 };
    for (int type : named)
        QVERIFY2(types.contains(type), qPrintable(QString::number(type)));

    // The entry form places each field's title and editor by the stored
    // rectangles: every editor has room, and no two of them overlap.
    QVector<QRect> editors;
    for (const CDataFile::sdtype &def : qAsConst(db.doc.docHeader)) {
        if (def.type == CDataFile::TypeAuthors || def.type == CDataFile::TypeUnnamed)
            continue;
        const QRect editor = FormGrid::unpackRect(def.itemPos[1], def.itemSize[1]);
        QVERIFY2(editor.width() >= 80 && editor.height() >= 16, qPrintable(def.id));
        for (const QRect &other : qAsConst(editors))
            QVERIFY2(!editor.intersects(other), qPrintable(def.id));
        editors << editor;
        // A Tags editor shows its values as rows above its buttons; the
        // sample's used to be one row high and showed the buttons alone.
        if (def.type == CDataFile::TypeTags)
            QVERIFY2(editor.height() >= 18 * def.values.size() + 30,
                     qPrintable(QString::number(editor.height())));
    }

    const int pictures = db.indexByFieldType(CDataFile::TypeImageList);
    QVERIFY(pictures >= 0);
    const QString folder = DbFolderPaths::imageFolderOf(registered) + QLatin1Char('/');
    const QString id = db.doc.docHeader.at(pictures).id;
    for (const CDataFile::slinedata *record : db.doc.lines) {
        const QList<idNameImg> refs = record->getListIdNameImg(pictures, id);
        QCOMPARE(refs.size(), 2);
        for (const idNameImg &ref : refs) {
            const QString file = folder + QStringLiteral("img") + ImageIdText::hex(ref.id, 8)
                + QStringLiteral(".jpg");
            QVERIFY2(!QImage(file).isNull(), qPrintable(file));
        }
    }
}

QTEST_MAIN(TstSamples)
#include "tst_samples.moc"
