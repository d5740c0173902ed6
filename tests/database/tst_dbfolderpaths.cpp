/*
 * Checks DbFolderPaths on candidate file names, row by row: whether isPlainFileName accepts the
 * name, and what plainFileName reduces it to. A plain name comes back unchanged. Otherwise
 * everything up to the last slash or backslash is dropped, and so are leading dots. A name that is
 * empty, "." or ".." reduces to an empty string.
 */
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
    QTest::newRow("folders") << "a/b/Blue" << false << "Blue";
    QTest::newRow("backslash folders") << "a\\b\\Blue" << false << "Blue";
    QTest::newRow("leading dots") << "..hidden" << false << "hidden";
    QTest::newRow("doubled slashes") << "a//b" << false << "b";
    // Control characters stay in the reduced name but make it not plain: a
    // name with them never becomes a path or an address as it is.
    const auto withChar = [](ushort code) -> QString {
        return QStringLiteral("a") + QChar(code) + QStringLiteral("b");
    };
    // Each row differs from the plain name "ab" by exactly one inserted UTF-16 code unit, so any
    // rejection comes from that character alone.
    QTest::newRow("nul") << withChar(0) << false << withChar(0);
    QTest::newRow("tab") << withChar(0x09) << false << withChar(0x09);
    QTest::newRow("line feed") << withChar(0x0a) << false << withChar(0x0a);
    QTest::newRow("carriage return") << withChar(0x0d) << false << withChar(0x0d);
    QTest::newRow("unit separator") << withChar(0x1f) << false << withChar(0x1f);
    QTest::newRow("delete") << withChar(0x7f) << false << withChar(0x7f);
    // Space and tilde are printable, so this row stays plain.
    QTest::newRow("space and tilde") << "a ~b" << true << "a ~b";
}

void TstDbFolderPaths::plainNames()
{
    QFETCH(QString, name);
    QFETCH(bool, plain);
    QFETCH(QString, reduced);
    // Both functions get the same input. A reduced name equal to the input does not by itself make
    // the name plain, as the control-character rows show.
    QCOMPARE(DbFolderPaths::isPlainFileName(name), plain);
    QCOMPARE(DbFolderPaths::plainFileName(name), reduced);
}

QTEST_GUILESS_MAIN(TstDbFolderPaths)
#include "tst_dbfolderpaths.moc"
