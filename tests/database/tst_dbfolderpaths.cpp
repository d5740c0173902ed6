#include "dbfolderpaths.h"

#include <QTest>

class TstDbFolderPaths : public QObject
{
    Q_OBJECT

private slots:
    void plainNames_data();
    void plainNames();
};

void TstDbFolderPaths::plainNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("plain");
    QTest::addColumn<QString>("reduced");
    QTest::newRow("plain") << "img0000002a.jpg" << true << "img0000002a.jpg";
    QTest::newRow("spaces and letters") << QString::fromUtf8("a b é.pdf") << true << QString::fromUtf8("a b é.pdf");
    QTest::newRow("empty") << "" << false << "";
    QTest::newRow("dot") << "." << false << "";
    QTest::newRow("dot dot") << ".." << false << "";
    QTest::newRow("hidden") << ".bashrc" << false << "bashrc";
    QTest::newRow("slash") << "a/b" << false << "b";
    QTest::newRow("backslash") << "a\\b" << false << "b";
    QTest::newRow("climbing") << "../../x" << false << "x";
    QTest::newRow("nul") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << false
                         << QStringLiteral("a") + QChar(0) + QStringLiteral("b");
}

void TstDbFolderPaths::plainNames()
{
    QFETCH(QString, name);
    QFETCH(bool, plain);
    QFETCH(QString, reduced);
    QCOMPARE(DbFolderPaths::isPlainFileName(name), plain);
    QCOMPARE(DbFolderPaths::plainFileName(name), reduced);
}

QTEST_GUILESS_MAIN(TstDbFolderPaths)
#include "tst_dbfolderpaths.moc"
