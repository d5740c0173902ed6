/*
 * Checks CGridDelegate and the GridCellText helpers on a database with two String fields, title
 * and notes. Its two items get values only through putCell. Helper tests call alignCode,
 * isHighlighted, visibleText and cellHtml directly. Paint tests install the delegate on a
 * CDataGrid, grab the viewport as an RGB32 image, and count pixels of the selection colour, the
 * hit colour or dark ink. The delegate keeps a pointer to m_search, so setting its fieldIndex or
 * texts chooses which fields may show hits. The search helper switches the database's quick filter
 * on for a word.
 */
#include "../widgets/widgettesthelpers.h"
#include "cappsettings.h"
#include "cdatafile.h"
#include "cdatafile_fieldvalues.h"
#include "cdatagrid.h"
#include "cgriddelegate.h"
#include "gridcelltext.h"
#include "recordgridmodel.h"
#include "testsupport.h"
#include "viewroles.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QtTest>

namespace {

// The hit background expected in painted cells; hitsAreMarkedInEscapedText checks that the html
// asks for the same value.
const QColor hitColor(0xF6, 0xCA, 0x29);

// Pixels dark enough to be text.
int darkPixels(const QImage &image, const QRect &area)
{
    // A pixel counts when its gray level is below 100; the loops stop at the image edges, so the
    // area may reach past the image.
    int n = 0;
    for (int y = area.top(); y <= area.bottom() && y < image.height(); ++y)
        for (int x = area.left(); x <= area.right() && x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 100)
                ++n;
    return n;
}

// A database of two String fields, "title" and "notes".
void makeDatabase(CDataFile &db)
{
    for (const char *id : { "title", "notes" }) {
        CDataFile::sdtype def;
        def.type = CDataFile::TypeString;
        def.id = QString::fromLatin1(id);
        def.title = def.id;
        // Both fields are listed, and each title equals its id.
        def.listed = 1;
        db.doc.docHeader.append(def);
    }
    // imageTagInTextLoadsNothing replaces this path and name with a real folder that holds a
    // picture.
    db.setCFilePath(QStringLiteral("/nonexistent"));
    db.setCFileName(QStringLiteral("Cells.skn"));
}

// The smallest rectangle holding every dark pixel of the area.
QRect inkBounds(const QImage &image, const QRect &area)
{
    // Starts as a null rectangle, and each union grows it; with no dark pixel the result stays
    // empty, which plainCellsShowTheLinesOfRichText rejects.
    QRect bounds;
    for (int y = area.top(); y <= area.bottom() && y < image.height(); ++y)
        for (int x = area.left(); x <= area.right() && x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 100)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// Turns the fast search on for a word, as the workspace does.
void search(CDataFile &db, const QString &word, bool ignoreDiaeresis = false)
{
    CDataFile::FILTERS_OP op;
    op.op = 3;
    // The word goes into value, searchValue and the searchedString property. Ignore diaeresis is
    // written only on request, so otherwise the property stays absent until painting adds it.
    op.value = word;
    op.searchValue = word;
    db.quickFilter.ops = { op };
    db.activeFilter = 1;
    db.doc.props[QStringLiteral("searchedString")] = word;
    if (ignoreDiaeresis)
        db.doc.props[QStringLiteral("Ignore diaeresis")] = QStringLiteral("1");
}

} // namespace

class TestCGridDelegate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void alignCode_data();
    void alignCode();
    void highlightRule_data();
    void highlightRule();
    void linesKeptByCellHeight_data();
    void linesKeptByCellHeight();
    void searchFormIsCutWithTheText_data();
    void searchFormIsCutWithTheText();
    void markupInTextIsEscaped_data();
    void markupInTextIsEscaped();
    void hitsAreMarkedInEscapedText();

    void selectedCellIsFilled();
    void missingItemPaintsNothing();
    void hitsShowOnTheHitColour();
    void plainCellsShowTheLinesOfRichText_data();
    void plainCellsShowTheLinesOfRichText();
    void foldedHitsShowInOneLineCells();
    void otherFieldShowsNoHits();
    void imageTagInTextLoadsNothing();
    void paintingMakesNoWidgets();
    void paintingAddsTheSearchKeys();

private:
    void putCell(int row, int column, const QString &text, const QString &field);
    void showRows();
    QImage grabGrid();

    TestSupport::KnHome m_home;
    CAppSettings *m_settings = nullptr;
    CDataFile *m_db = nullptr;
    // Reset in every init; the delegate holds its address, so changes made by a test reach
    // painting without building a new delegate.
    CDataFile::FILTERS_OP m_search;
    CDataGrid *m_grid = nullptr;
    CGridDelegate *m_delegate = nullptr;
};

void TestCGridDelegate::initTestCase()
{
    m_settings = new CAppSettings(this);
}

void TestCGridDelegate::init()
{
    m_db = new CDataFile(nullptr, m_settings, false);
    makeDatabase(*m_db);
    m_search = CDataFile::FILTERS_OP();
    m_grid = new CDataGrid(m_settings, QStringLiteral("CListWidget"), nullptr);
    m_grid->verticalHeader()->hide();
    m_grid->setShowGrid(false);
    // Two items without value slots: no cells until putCell gives a row its
    // values.
    m_db->construcDataLine(m_db->doc.defLine);
    for (int row = 0; row < 2; ++row)
        QVERIFY(m_db->doc.lines.append(new CDataFile::slinedata));
    // m_db->columns is handed to the model only after this call.
    m_db->genLocalData();
    m_grid->gridModel()->setDataFile(m_db);
    m_grid->gridModel()->setColumns(m_db->columns);
    showRows();
    // Two 160-pixel columns and 40-pixel rows, with the vertical header hidden and no grid lines,
    // put the cells at exactly (0,0,160,40) and (160,0,160,40), the rectangles the paint tests
    // count in.
    m_grid->setColumnWidth(0, 160);
    m_grid->setColumnWidth(1, 160);
    m_grid->verticalHeader()->setDefaultSectionSize(40);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->resize(360, 140);
    // Gets &m_search, so the per-test changes to fieldIndex and texts are seen at paint time.
    m_delegate = new CGridDelegate(m_db, m_grid, &m_search);
    m_grid->setItemDelegate(m_delegate);
}

void TestCGridDelegate::cleanup()
{
    // The grid goes first, so it is gone before the delegate and the database it paints from.
    delete m_grid;
    delete m_delegate;
    delete m_db;
}

void TestCGridDelegate::showRows()
{
    // putCell calls this again after each value change, so the grid is given its rows anew.
    m_grid->gridModel()->setRows({ 0, 1 });
}

// The text of the column's field in the row's item. The columns show the
// fields title and notes, in that order; a row without values gets all its
// value slots first.
void TestCGridDelegate::putCell(int row, int column, const QString &text, const QString &field)
{
    // Guards the column-to-field mapping: column 0 is title and column 1 is notes. A mismatch
    // fails the test and leaves this helper early.
    QCOMPARE(m_db->doc.docHeader.at(column).id, field);
    CDataFile::slinedata *record = m_db->doc.lines.at(row);
    // A bare item gets all its value slots the first time one of its cells is written.
    if (record->fieldsSize() == 0)
        m_db->construcDataLine(record);
    record->setStringValue(column, text, CDataFile::TypeString, field);
    showRows();
}

QImage TestCGridDelegate::grabGrid()
{
    // RGB32 drops alpha, so colour counts compare only red, green and blue.
    return m_grid->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void TestCGridDelegate::alignCode_data()
{
    QTest::addColumn<int>("alignment");
    QTest::addColumn<int>("code");
    QTest::newRow("left") << int(Qt::AlignLeft | Qt::AlignVCenter) << 1;
    QTest::newRow("right number") << int(Qt::AlignRight | Qt::AlignVCenter) << 2;
    // Centring counts only together with vertical centring: AlignHCenter alone and no alignment
    // both give code 1, the same as left.
    QTest::newRow("centred") << int(Qt::AlignHCenter | Qt::AlignVCenter) << 4;
    QTest::newRow("horizontal centre only") << int(Qt::AlignHCenter) << 1;
    QTest::newRow("none") << 0 << 1;
}

void TestCGridDelegate::alignCode()
{
    QFETCH(int, alignment);
    QFETCH(int, code);
    QCOMPARE(GridCellText::alignCode(Qt::Alignment(alignment)), code);
}

void TestCGridDelegate::highlightRule_data()
{
    QTest::addColumn<int>("fieldIndex");
    QTest::addColumn<QStringList>("fieldList");
    QTest::addColumn<QString>("cellField");
    QTest::addColumn<bool>("highlighted");
    QTest::newRow("indexed field") << 0 << QStringList() << "title" << true;
    QTest::newRow("other field") << 0 << QStringList() << "notes" << false;
    // A listed field highlights even though fieldIndex names title.
    QTest::newRow("listed field while index points elsewhere")
        << 0 << QStringList { "notes" } << "notes" << true;
    QTest::newRow("list is case-sensitive") << 0 << QStringList { "Notes" } << "notes" << false;
    // An index past the two fields turns highlighting off even when the list names the cell's
    // field.
    QTest::newRow("index beyond the fields") << 2 << QStringList { "notes" } << "notes" << false;
    QTest::newRow("no field id, index names none") << -1 << QStringList() << "" << false;
    // An empty field id never matches, whether it is looked up by index or by list.
    QTest::newRow("no field id is never listed") << 1 << QStringList { "" } << "" << false;
}

void TestCGridDelegate::highlightRule()
{
    QFETCH(int, fieldIndex);
    QFETCH(QStringList, fieldList);
    QFETCH(QString, cellField);
    QFETCH(bool, highlighted);
    m_search.fieldIndex = fieldIndex;
    m_search.texts = fieldList;
    QCOMPARE(GridCellText::isHighlighted(m_db, &m_search, cellField), highlighted);
}

void TestCGridDelegate::linesKeptByCellHeight_data()
{
    QTest::addColumn<int>("extra");
    QTest::addColumn<bool>("keepsFirstLineWhole");
    // A cell 2 x ls + 6 high keeps two lines (the first whole, the second
    // elided); one pixel lower keeps one.
    QTest::newRow("two lines") << 0 << true;
    QTest::newRow("one pixel lower") << -1 << false;
}

void TestCGridDelegate::linesKeptByCellHeight()
{
    QFETCH(int, extra);
    QFETCH(bool, keepsFirstLineWhole);
    QFont font;
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    const int ls = metrics.lineSpacing();
    const QString text = QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota kappa "
                                        "lambda mu nu xi omicron pi rho sigma tau");
    // visibleText gets the cell height less 6. With a line spacing of 15, for example, the cell is
    // 36 high and visibleText gets 30, room for two lines; at 35 it gets 29, room for one.
    const int cellHeight = 2 * ls + 6 + extra;
    const GridCellText::Visible visible
        = GridCellText::visibleText(text, text, false, font, metrics, 100, cellHeight - 6, ls);
    QVERIFY(visible.text != text);
    QVERIFY(visible.text.endsWith(QChar(0x2026)));
    // Without folding, and with the same text passed twice, the search form is the shown text
    // itself.
    QCOMPARE(visible.searchForm, visible.text);
    // The first line is kept whole exactly when two lines fit.
    QCOMPARE(visible.text.startsWith(QStringLiteral("alpha beta")), true);
    const int elidedWidth = metrics.horizontalAdvance(visible.text);
    // When a whole first line is kept, the elided text is wider than one 100-pixel line; when it
    // is cut to one line it fits within 100 pixels.
    if (keepsFirstLineWhole)
        QVERIFY(elidedWidth > 100);
    else
        QVERIFY(elidedWidth <= 100);

    // Text that fits comes back unchanged, with no ellipsis.
    const GridCellText::Visible shortText
        = GridCellText::visibleText(QStringLiteral("alpha"), QStringLiteral("alpha"), false, font,
                                    metrics, 100, cellHeight - 6, ls);
    QCOMPARE(shortText.text, QStringLiteral("alpha"));
}

void TestCGridDelegate::searchFormIsCutWithTheText_data()
{
    QTest::addColumn<int>("lines");
    QTest::newRow("one line: all of it elided") << 1;
    QTest::newRow("two lines") << 2;
    QTest::newRow("everything fits") << 20;
}

void TestCGridDelegate::searchFormIsCutWithTheText()
{
    QFETCH(int, lines);
    QFont font;
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    const int ls = metrics.lineSpacing();
    const QString text = QStringLiteral("Über Ärger öfter Übel ändern Öfen über Ärger öfter Übel");
    const QString folded
        = QStringLiteral("uber arger ofter ubel andern ofen uber arger ofter ubel");
    const GridCellText::Visible visible = GridCellText::visibleText(
        text, folded, true, font, metrics, 80, (lines + 1) * ls - 1, ls);
    QCOMPARE(visible.searchForm.size(), visible.text.size());
    // The search form is the folded text over the same characters.
    const bool elided = visible.text.endsWith(QChar(0x2026));
    QCOMPARE(elided, lines < 20);
    // The count leaves out the ellipsis character; the characters before it must be prefixes of
    // the original and of the folded text alike.
    const int kept = visible.text.size() - (elided ? 1 : 0);
    QCOMPARE(visible.text.left(kept), text.left(kept));
    QCOMPARE(visible.searchForm.left(kept), folded.left(kept));
}

void TestCGridDelegate::markupInTextIsEscaped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("absent");
    QTest::newRow("less than") << "a < b"
                               << "a &lt; b"
                               << "a < b";
    QTest::newRow("ampersand") << "Tom & Jerry"
                               << "Tom &amp; Jerry"
                               << "Tom & Jerry";
    // The absent string shows that the raw entity never stands between tags, so the existing
    // ampersand is escaped once more.
    QTest::newRow("entity stays literal") << "&amp;"
                                          << "&amp;amp;"
                                          << ">&amp;<";
    QTest::newRow("image tag") << "<img src=\"http://127.0.0.1:1/x.png\">"
                               << "&lt;img src="
                               << "<img";
    QTest::newRow("bold tag") << "<b>x</b>"
                              << "&lt;b&gt;x"
                              << "<b>x";
}

void TestCGridDelegate::markupInTextIsEscaped()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QFETCH(QString, absent);
    QFont font;
    // Both the plain path and the highlighted path must escape the text.
    for (bool highlighted : { false, true }) {
        const QString html = GridCellText::cellHtml(m_db, text, text, highlighted, font, 1);
        QVERIFY2(html.contains(expected), qPrintable(html));
        QVERIFY2(!html.contains(absent), qPrintable(html));
    }
}

void TestCGridDelegate::hitsAreMarkedInEscapedText()
{
    search(*m_db, QStringLiteral("img"));
    const QString text = QStringLiteral("<img src=x> & img");
    const QString html = GridCellText::cellHtml(m_db, text, text, true, QFont(), 1);
    QVERIFY2(html.contains(QStringLiteral("background-color: #F6CA29"), Qt::CaseInsensitive),
             qPrintable(html));
    QVERIFY2(!html.contains(QStringLiteral("<img")), qPrintable(html));
    // "img" occurs twice, once inside the escaped tag text and once on its own, so both
    // occurrences get the hit colour while no raw tag appears.
    QCOMPARE(html.count(QStringLiteral("#F6CA29"), Qt::CaseInsensitive), 2);
}

void TestCGridDelegate::selectedCellIsFilled()
{
    putCell(0, 0, QStringLiteral("Alpha"), QStringLiteral("title"));
    putCell(0, 1, QStringLiteral("Beta"), QStringLiteral("notes"));
    const QColor selection = CGridDelegate::selectionColor(m_db);
    // No selection colour before selecting. Afterwards each 160 × 40 cell must have more than half
    // its 6400 pixels filled, leaving room for the text.
    QCOMPARE(WidgetTest::countColor(grabGrid(), selection), 0);
    m_grid->selectRow(0);
    const QImage image = grabGrid();
    // Both cells of the row are filled (less the text).
    QVERIFY(WidgetTest::countColor(image, selection, QRect(0, 0, 160, 40)) > 160 * 40 / 2);
    QVERIFY(WidgetTest::countColor(image, selection, QRect(160, 0, 160, 40)) > 160 * 40 / 2);
}

void TestCGridDelegate::missingItemPaintsNothing()
{
    // An item with a value slot for the first field only has no cell in the
    // second column.
    putCell(0, 0, QStringLiteral("Alpha"), QStringLiteral("title"));
    CDataFile::slinedata *record = m_db->doc.lines.at(0);
    QVector<CDataFile::SDT_ClassName *> values = record->getFields();
    // Frees every value slot after the first and gives the shortened list back to the item, so
    // column 1 has no cell.
    while (values.size() > 1)
        CDataFile::freeField(values.takeLast());
    record->setFields(values);
    showRows();
    m_grid->selectRow(0);
    const QImage image = grabGrid();
    const QColor selection = CGridDelegate::selectionColor(m_db);
    QVERIFY(WidgetTest::countColor(image, selection, QRect(0, 0, 160, 40)) > 0);
    // The selected row still fills its first cell, while the cell without an item value stays
    // unfilled.
    QCOMPARE(WidgetTest::countColor(image, selection, QRect(160, 0, 160, 40)), 0);
}

void TestCGridDelegate::hitsShowOnTheHitColour()
{
    putCell(0, 0, QStringLiteral("Penny Black"), QStringLiteral("title"));
    // fieldIndex 0 names title, so the cell's field may show hits once the search is on; more than
    // 20 pixels counts as a painted hit.
    m_search.fieldIndex = 0;
    QCOMPARE(WidgetTest::countColor(grabGrid(), hitColor), 0);
    search(*m_db, QStringLiteral("black"));
    QVERIFY(WidgetTest::countColor(grabGrid(), hitColor) > 20);
}

void TestCGridDelegate::plainCellsShowTheLinesOfRichText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("rowHeight");
    QTest::newRow("one word") << QStringLiteral("Alpha") << 40;
    QTest::newRow("wrapped") << QStringLiteral("Penny Black Mauritius Post Office rare") << 60;
    QTest::newRow("elided") << QStringLiteral("word ").repeated(200) << 40;
    QTest::newRow("one line elided") << QStringLiteral("Inverted Jenny airmail error") << 22;
    QTest::newRow("runs of blanks") << QStringLiteral("  a     b   ") << 40;
    QTest::newRow("line break") << QStringLiteral("first\nsecond") << 60;
    QTest::newRow("markup") << QStringLiteral("notes & <b>more</b>") << 40;
}

void TestCGridDelegate::plainCellsShowTheLinesOfRichText()
{
    // Cells without search hits are drawn without rich text; with a search
    // on their field that finds nothing they go through rich text. Both must
    // show the same lines in the same place.
    QFETCH(QString, text);
    QFETCH(int, rowHeight);
    putCell(0, 0, text, QStringLiteral("title"));
    // 22 pixels gives a one-line cell, while 40 and 60 allow wrapping.
    m_grid->setRowHeight(0, rowHeight);
    const QRect cell(0, 0, 160, rowHeight);
    const QRect plain = inkBounds(grabGrid(), cell);
    m_search.fieldIndex = 0;
    // A search on the field that finds nothing sends the cell through the rich-text path.
    search(*m_db, QStringLiteral("zzzz"));
    const QRect rich = inkBounds(grabGrid(), cell);
    QVERIFY(!plain.isEmpty());
    const QString message = QStringLiteral("plain %1,%2 %3x%4, rich %5,%6 %7x%8")
                                .arg(plain.x()).arg(plain.y()).arg(plain.width()).arg(plain.height())
                                .arg(rich.x()).arg(rich.y()).arg(rich.width()).arg(rich.height());
    // The ink rectangles of the two paths may differ by at most 2 pixels at each edge, or 3 at the
    // right.
    QVERIFY2(qAbs(plain.left() - rich.left()) <= 2 && qAbs(plain.right() - rich.right()) <= 3
                 && qAbs(plain.top() - rich.top()) <= 2
                 && qAbs(plain.bottom() - rich.bottom()) <= 2,
             qPrintable(message));
}

void TestCGridDelegate::foldedHitsShowInOneLineCells()
{
    // With Ignore diaeresis on, "uber" must find "Überdruck" through its folded form.
    search(*m_db, QStringLiteral("uber"), true);
    putCell(0, 0, QStringLiteral("Überdruck"), QStringLiteral("title"));
    m_search.fieldIndex = 0;
    // A one-line row as the grid shows by default: the whole text is the
    // elided rest, and its folded form must still find the hit.
    m_grid->setRowHeight(0, 22);
    QVERIFY(WidgetTest::countColor(grabGrid(), hitColor) > 20);
}

void TestCGridDelegate::otherFieldShowsNoHits()
{
    search(*m_db, QStringLiteral("black"));
    putCell(0, 1, QStringLiteral("Penny Black"), QStringLiteral("notes"));
    // The hit lies in notes while fieldIndex names title, so nothing is marked until notes is
    // added to texts.
    m_search.fieldIndex = 0;
    QCOMPARE(WidgetTest::countColor(grabGrid(), hitColor), 0);
    m_search.texts = QStringList { QStringLiteral("notes") };
    QVERIFY(WidgetTest::countColor(grabGrid(), hitColor) > 20);
}

void TestCGridDelegate::imageTagInTextLoadsNothing()
{
    // A red picture in the database's own image folder: the one kind of
    // picture the rich-text helpers would let through.
    const QString folder = m_home.filePath(QStringLiteral("db"));
    m_db->setCFilePath(folder);
    m_db->setCFileName(QStringLiteral("Cells.skn"));
    // The picture sits in a Cells folder beside Cells.skn under the home's db folder.
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/Cells")));
    const QString picture = folder + QStringLiteral("/Cells/red.png");
    QImage red(60, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(picture));
    const QString tag
        = QStringLiteral("<img src=\"%1\">").arg(QUrl::fromLocalFile(picture).toString());
    putCell(0, 0, tag, QStringLiteral("title"));
    // Row 0 names the picture as a file URL and row 1 as a bare path; neither form may draw it.
    putCell(1, 0, QStringLiteral("<img src=\"%1\">").arg(picture), QStringLiteral("title"));
    const QImage image = grabGrid();
    QCOMPARE(WidgetTest::countColor(image, Qt::red), 0);
    // The tag shows as text instead.
    QVERIFY(darkPixels(image, QRect(0, 0, 160, 40)) > 10);
}

void TestCGridDelegate::paintingMakesNoWidgets()
{
    // Scrolling a large collection paints thousands of cells: none of them
    // may make a widget or leave an object behind.
    for (int row = 0; row < 2; ++row) {
        putCell(row, 0, QStringLiteral("Penny Black %1").arg(row), QStringLiteral("title"));
        putCell(row, 1, QStringLiteral("notes & <b>more</b>"), QStringLiteral("notes"));
    }
    m_grid->selectRow(1);
    // Measures after the first grab, so objects made once on first paint count in the baseline;
    // the 20 grabs after it must add nothing.
    grabGrid();
    const int widgets = QApplication::allWidgets().size();
    const int gridChildren = m_grid->findChildren<QObject *>().size();
    const int delegateChildren = m_delegate->findChildren<QObject *>().size();
    for (int i = 0; i < 20; ++i)
        grabGrid();
    QCOMPARE(QApplication::allWidgets().size(), widgets);
    QCOMPARE(m_grid->findChildren<QObject *>().size(), gridChildren);
    QCOMPARE(m_delegate->findChildren<QObject *>().size(), delegateChildren);
}

void TestCGridDelegate::paintingAddsTheSearchKeys()
{
    putCell(0, 0, QStringLiteral("Alpha"), QStringLiteral("title"));
    // The property is absent before painting and present after it, together with searchedString.
    QVERIFY(!m_db->doc.props.contains(QStringLiteral("Ignore diaeresis")));
    grabGrid();
    QVERIFY(m_db->doc.props.contains(QStringLiteral("Ignore diaeresis")));
    QVERIFY(m_db->doc.props.contains(QStringLiteral("searchedString")));
}

QTEST_MAIN(TestCGridDelegate)
#include "tst_cgriddelegate.moc"
