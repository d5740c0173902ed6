/*
 * Tests XmlSaxHandler, which reads an XML reply while running a script piece from the parser
 * description, and reports what the piece stored with one signal. Search replies report a list of
 * rows through finishParserCommon, and detail replies report one map through finishParserDetail.
 * Each test builds the description with makeParser, giving the same "ParserXml" piece for both
 * reply types. It installs that description with setScript, feeds bytes with setData, and checks
 * setData's result and the signal spies. The pieces read the current text, the names of open
 * elements by depth and attribute values, and store entries with addData. cleanup resets
 * WebLimits, which replyBudgetEndsLongReads lowers.
 */
#include "parserfixtures.h"
#include "webrules.h"
#include "xmlsaxhandler.h"

#include <QSignalSpy>
#include <QtTest>

using Rows = QList<QMap<QString, QString>>;
using Row = QMap<QString, QString>;
// QFETCH needs Rows to be a metatype to take it from the test data.
Q_DECLARE_METATYPE(Rows)

// The "ParserXml" pieces of the fixtures: piece 0 for search replies, piece 1
// for detail replies. Each stores what the test looks at.
const QString kRecordText
    = QStringLiteral("if (ROdozo.currentData.trim() !== '') ROdozo.addData(ROdozo.nameXml(0),"
                     " ROdozo.currentData);");

class TestXmlSaxHandler : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Registered under their written-out names so the spies can record the list and map
        // arguments of the two signals.
        qRegisterMetaType<Rows>("QList<QMap<QString,QString> >");
        qRegisterMetaType<Row>("QMap<QString,QString>");
    }
    // Restores any limit a test lowered before the next one runs.
    void cleanup() { WebLimits::reset(); }
    void replies_data();
    void replies();
    void nothingBeforeSetScript();
    void failedReplyLeavesNoElements();
    void isbnMatching();
    void replyBudgetEndsLongReads();
    void refusedReplies_data();
    void refusedReplies();
    void manyAttributesReadInOnePass();
};

void TestXmlSaxHandler::replies_data()
{
    QTest::addColumn<QString>("piece");
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<Rows>("rows"); // search replies
    QTest::addColumn<Row>("detail"); // detail replies

    // Each closing Item ends a row: "<t>a</t>" gives t=a in the first row, and the third row
    // collects both t=c and u=d.
    QTest::newRow("three items") << kRecordText << 0
                                 << QByteArray("<r><Item><t>a</t></Item><Item><t>b</t></Item>"
                                               "<Item><t>c</t><u>d</u></Item></r>")
                                 << Rows { { { "t", "a" } },
                                           { { "t", "b" } },
                                           { { "t", "c" }, { "u", "d" } } }
                                 << Row();
    // Type 1 is a detail reply. Item boundaries do not split it, so both texts land in the one
    // map.
    QTest::newRow("detail ignores items")
        << kRecordText << 1 << QByteArray("<r><Item><t>a</t></Item><Item><u>b</u></Item></r>")
        << Rows() << Row { { "t", "a" }, { "u", "b" } };
    // Closing "p:Item" does not end a row, so t and u collect into one row that is closed by the
    // unprefixed Item.
    QTest::newRow("prefixed item closes no row")
        << kRecordText << 0
        << QByteArray("<r xmlns:p=\"urn:p\"><p:Item><t>a</t></p:Item><Item><u>b</u></Item></r>")
        << Rows { { { "t", "a" }, { "u", "b" } } } << Row();
    // The unprefixed 'a' is read as "1". For 'b' the row expects an empty value from the prefixed
    // "p:b", so only the appended '|' remains.
    QTest::newRow("attributes") << QStringLiteral(
        "if (ROdozo.nameXml(0) === 'v') { ROdozo.addData('plain',"
        " ROdozo.attrXmlValue(0, 'a')); ROdozo.addData('prefixed',"
        " ROdozo.attrXmlValue(0, 'b') + '|'); }")
                                << 1
                                << QByteArray("<r xmlns:p=\"urn:p\"><v a=\"1\" p:b=\"2\">x</v></r>")
                                << Rows() << Row { { "plain", "1" }, { "prefixed", "|" } };
    // At the text 'x', depth 0 is c, 1 is b and 2 is a. Depth 3, past the root, and depth -1 both
    // give empty names, hence "c,b,a,,".
    QTest::newRow("names by depth")
        << QStringLiteral("if (ROdozo.currentData === 'x') ROdozo.addData('names',"
                          " [ROdozo.nameXml(0), ROdozo.nameXml(1), ROdozo.nameXml(2),"
                          " ROdozo.nameXml(3), ROdozo.nameXml(-1)].join(','));")
        << 1 << QByteArray("<a><b><c>x</c></b></a>") << Rows() << Row { { "names", "c,b,a,," } };
}

void TestXmlSaxHandler::replies()
{
    QFETCH(QString, piece);
    QFETCH(int, type);
    QFETCH(QByteArray, xml);
    QFETCH(Rows, rows);
    QFETCH(Row, detail);
    XmlSaxHandler handler;
    QSignalSpy common(&handler, &XmlSaxHandler::finishParserCommon);
    QSignalSpy details(&handler, &XmlSaxHandler::finishParserDetail);
    handler.setScript(makeParser({ { "Init", {} }, { "ParserXml", { piece, piece } } }), 1);
    // Type 0 is RequestSearch here, and the check below picks which signal to expect by comparing
    // with it.
    QVERIFY(handler.setData(xml, REQUEST_TYPE(type)));
    if (type == RequestSearch) {
        QCOMPARE(common.count(), 1);
        QCOMPARE(details.count(), 0);
        QCOMPARE(common.at(0).at(0).value<Rows>(), rows);
    } else {
        QCOMPARE(details.count(), 1);
        QCOMPARE(common.count(), 0);
        QCOMPARE(details.at(0).at(0).value<Row>(), detail);
    }
}

void TestXmlSaxHandler::nothingBeforeSetScript()
{
    XmlSaxHandler handler;
    QSignalSpy common(&handler, &XmlSaxHandler::finishParserCommon);
    // Without a script setData fails, and no signal is sent even for a well-formed reply.
    QVERIFY(!handler.setData("<r><Item/></r>", RequestSearch));
    QCOMPARE(common.count(), 0);
}

void TestXmlSaxHandler::failedReplyLeavesNoElements()
{
    // A reply that stops at a fatal error leaves its elements open; the next
    // reply must not see them.
    XmlSaxHandler handler;
    QSignalSpy details(&handler, &XmlSaxHandler::finishParserDetail);
    const QString piece = QStringLiteral(
        "if (ROdozo.currentData === 'x') ROdozo.addData('beyond', '[' + ROdozo.nameXml(1) + ']');");
    handler.setScript(makeParser({ { "ParserXml", { piece, piece } } }), 0);
    // The truncated reply fails and sends no signal.
    QVERIFY(!handler.setData("<old><older><broken", RequestDetail));
    QCOMPARE(details.count(), 0);
    QVERIFY(handler.setData("<c>x</c>", RequestDetail));
    QCOMPARE(details.count(), 1);
    // An element left open by the broken reply would fill the brackets; "[]" shows that depth 1
    // above <c> is empty.
    QCOMPARE(details.at(0).at(0).value<Row>(), Row({ { "beyond", "[]" } }));
}

void TestXmlSaxHandler::isbnMatching()
{
    XmlSaxHandler handler;
    QSignalSpy details(&handler, &XmlSaxHandler::finishParserDetail);
    // The piece records each entry's isbn as current, and stores the title only while isIsbn holds
    // for that entry.
    const QString piece = QStringLiteral(
        "if (ROdozo.nameXml(0) === 'isbn') ROdozo.setCurrentIsbn(ROdozo.currentData);"
        " if (ROdozo.nameXml(0) === 'title' && ROdozo.isIsbn())"
        " ROdozo.addData('title', ROdozo.currentData);");
    handler.setScript(makeParser({ { "ParserXml", { piece, piece } } }), 0);
    const QByteArray xml = "<r><e><isbn>1</isbn><title>one</title></e>"
                           "<e><isbn>2</isbn><title>two</title></e></r>";
    // Against reference "2" only the second entry matches, so the stored title is "two" and not
    // "one".
    handler.setEtalonIsbn(QStringLiteral("2"));
    QVERIFY(handler.setData(xml, RequestDetail));
    QCOMPARE(details.at(0).at(0).value<Row>().value("title"), QStringLiteral("two"));
    // The end of a reply clears the reference: every entry matches again.
    QVERIFY(handler.setData("<r><e><isbn>1</isbn><title>one</title></e></r>", RequestDetail));
    QCOMPARE(details.at(1).at(0).value<Row>().value("title"), QStringLiteral("one"));
}

void TestXmlSaxHandler::replyBudgetEndsLongReads()
{
    // Each run stays just under the per-run limit, but a thousand of them
    // would hold the program for minutes: the reply's budget ends the read.
    WebLimits::pieceRunMs = 100;
    WebLimits::xmlReplyBudgetMs = 600;
    XmlSaxHandler handler;
    QSignalSpy common(&handler, &XmlSaxHandler::finishParserCommon);
    const QString piece = QStringLiteral("var t = Date.now(); while (Date.now() - t < 80) {}");
    handler.setScript(makeParser({ { "ParserXml", { piece, piece } } }), 0);
    QByteArray xml = "<r>";
    for (int i = 0; i < 1000; ++i)
        xml += "<t>" + QByteArray::number(i) + "</t>";
    xml += "</r>";
    // A budget stop ends like a failed parse: false and no signal.
    QVERIFY(!handler.setData(xml, RequestSearch));
    QCOMPARE(common.count(), 0);
}

namespace {

QByteArray nested(int depth, const QByteArray &inner = "x")
{
    // For example, nested(2) gives "<a><a>x</a></a>".
    return QByteArray("<a>").repeated(depth) + inner + QByteArray("</a>").repeated(depth);
}

} // namespace

void TestXmlSaxHandler::refusedReplies_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<bool>("parses");

    // Exactly maxDepth levels parse; one more level is refused.
    QTest::newRow("nesting at the limit") << nested(XmlSaxHandler::maxDepth) << true;
    QTest::newRow("one level past the limit") << nested(XmlSaxHandler::maxDepth + 1) << false;
    // The reader recurses once per element: this depth overflowed the stack.
    QTest::newRow("thirty thousand levels") << nested(30000) << false;
    // Ten thousand references to a 100,000-byte entity would expand to about a billion bytes.
    const QByteArray entity = "<!ENTITY e \"" + QByteArray(100000, 'x') + "\">";
    QTest::newRow("internal entity referenced ten thousand times")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE r [" + entity + "]><r>"
                      + QByteArray("&e;").repeated(10000) + "</r>")
        << false;
    // Any entity declaration is refused, even one that is never used.
    QTest::newRow("entity declared, never referenced")
        << QByteArray("<!DOCTYPE r [<!ENTITY e \"y\">]><r>x</r>") << false;
    QTest::newRow("parameter entity")
        << QByteArray("<!DOCTYPE r [<!ENTITY % p \"<!ENTITY e 'y'>\"> %p;]><r>x</r>") << false;
    QTest::newRow("external entity")
        << QByteArray("<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><r>&e;</r>")
        << false;
    // A doctype alone and the predefined entities such as &lt; still parse.
    QTest::newRow("doctype without entities") << QByteArray("<!DOCTYPE r><r>x</r>") << true;
    QTest::newRow("predefined entities") << QByteArray("<r>&lt;&amp;&gt;</r>") << true;
}

// A refused reply ends like a malformed one: false, and neither signal.
void TestXmlSaxHandler::refusedReplies()
{
    QFETCH(QByteArray, xml);
    QFETCH(bool, parses);
    XmlSaxHandler handler;
    QSignalSpy details(&handler, &XmlSaxHandler::finishParserDetail);
    const QString piece = QStringLiteral("ROdozo.addData('text', ROdozo.currentData);");
    handler.setScript(makeParser({ { "ParserXml", { piece, piece } } }), 0);
    // Accepted replies return true and send exactly one detail signal; refused ones return false
    // and send none.
    QCOMPARE(handler.setData(xml, RequestDetail), parses);
    QCOMPARE(details.count(), parses ? 1 : 0);
    // The handler is whole afterwards: the next reply reads from the top.
    QVERIFY(handler.setData("<r>next</r>", RequestDetail));
    QCOMPARE(details.last().at(0).value<Row>().value("text"), QStringLiteral("next"));
}

void TestXmlSaxHandler::manyAttributesReadInOnePass()
{
    // Looked up by name, 40,000 attributes took seconds; by index the
    // element reads like any other, with the same values.
    const int count = 100000;
    // The element carries the prefixed "p:a0" before 100,000 plain attributes a0 to a99999.
    QByteArray xml = "<r xmlns:p=\"urn:p\"><v p:a0=\"prefixed\"";
    for (int i = 0; i < count; ++i)
        xml += " a" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + "\"";
    xml += ">x</v></r>";
    XmlSaxHandler handler;
    QSignalSpy details(&handler, &XmlSaxHandler::finishParserDetail);
    const QString piece = QStringLiteral(
        "if (ROdozo.currentData === 'x') { ROdozo.addData('first', ROdozo.attrXmlValue(0, 'a0'));"
        " ROdozo.addData('last', ROdozo.attrXmlValue(0, 'a99999')); }");
    handler.setScript(makeParser({ { "ParserXml", { piece, piece } } }), 0);
    // The whole reply must parse and report once with both lookups answered.
    QVERIFY(handler.setData(xml, RequestDetail));
    QCOMPARE(details.count(), 1);
    // "p:a0" and "a0" share the key a0: both read the unprefixed value.
    QCOMPARE(details.at(0).at(0).value<Row>(), Row({ { "first", "0" }, { "last", "99999" } }));
}

// These tests need no GUI application, unlike the web-view tests.
QTEST_GUILESS_MAIN(TestXmlSaxHandler)
#include "tst_xmlsaxhandler.moc"
