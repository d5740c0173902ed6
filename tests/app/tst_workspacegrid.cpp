#include "aweasomeaction.h"
#include "aweasomemenuactionwidget.h"
#include "aweasomedoublebuttonvertical.h"
#include "aweasomefastsearch.h"
#include "aweasomelineedit.h"
#include "aweasomepushbutton.h"
#include "cappsettings.h"
#include "ccategorylist.h"
#include "cdatafile.h"
#include "cdatagrid.h"
#include "checkuserwaits.h"
#include "clistview.h"
#include "clistwidget.h"
#include "cmenu.h"
#include "ctab.h"
#include "ctreewidget.h"
#include "cvirerezuz.h"
#include "aweasomepopupmenucolumnar.h"
#include "aweasomedropdownlist.h"
#include "cappstyle.h"
#include "filtercommands.h"
#include "kn.h"
#include "testsupport.h"
#include "viewcommands.h"

#include <QDir>
#include <QHeaderView>
#include <QSlider>
#include <QSplitter>
#include <QtTest>

#include <memory>

// The record grid inside the real workspace, shown offscreen: what a user
// sees of a database's Category column, the row colours of the default
// theme, the category pane's width, the modified flag after a search, and
// the List button with its zoom arrow.

using DF = CDataFile;

namespace {

// A database file of title (String), country (Category) and price (Number);
// view is its "dataViewer" ("List" or "Thumb"), geometry its stored
// splitter sizes (none when empty).
QString writeDatabase(const QString &path, const QString &view, const QString &geometry = QString())
{
    DF db(nullptr, nullptr, false);
    db.doc.cfuid = QFileInfo(path).baseName();
    db.doc.docName = QFileInfo(path).baseName();
    const QVector<QPair<int, QString>> fields = {
        { DF::TypeString, QStringLiteral("title") },
        { DF::TypeCategory, QStringLiteral("country") },
        { DF::TypeNumber, QStringLiteral("price") },
    };
    for (const auto &field : fields) {
        DF::sdtype def;
        def.type = field.first;
        def.id = field.second;
        def.title = field.second.left(1).toUpper() + field.second.mid(1);
        def.listed = 1;
        db.doc.docHeader.append(def);
    }
    db.doc.docHeader[1].values = { QStringLiteral("Wales") };
    db.doc.titleField = 0;
    db.doc.icon = QImage(16, 16, QImage::Format_RGB32);
    db.doc.icon.fill(Qt::darkCyan);
    db.construcDataLine(db.doc.defLine);
    const struct
    {
        const char *title;
        const char *country;
        double price;
    } items[] = {
        { "Penny Black", "Wales", 3 },
        { "Ship post", "Peru", 1 },
        { "Café label", "", 2 },
        { "Inverted Jenny", "Chile", 4 },
    };
    for (const auto &item : items) {
        auto *record = new DF::slinedata;
        db.construcDataLine(record);
        if (!db.doc.lines.append(record))
            qFatal("the fixture's item list refused a record");
        record->setStringValue(0, QString::fromUtf8(item.title), DF::TypeString,
                               QStringLiteral("title"));
        record->setCategoryStringValue(1, QString::fromUtf8(item.country),
                                       QStringLiteral("country"));
        record->setDoubleValue(2, item.price, QStringLiteral("price"));
    }
    db.OnChectDBToUStaticID();
    db.doc.props.insert(QStringLiteral("dataViewer"), view);
    if (!geometry.isEmpty())
        db.doc.props.insert(QStringLiteral("Geometry"), geometry);
    QDir().mkpath(QFileInfo(path).absolutePath());
    return db.saveToFile(path, false, true) ? path : QString();
}

// A database whose columns stand in another order than its fields: Title
// (String), Country (Category), Price (Number) and Mark (Icon), shown as
// Mark, Country, Title, Price.
QString writeIconDatabase(const QString &path)
{
    DF db(nullptr, nullptr, false);
    db.doc.cfuid = QFileInfo(path).baseName();
    db.doc.docName = QFileInfo(path).baseName();
    const struct
    {
        int type;
        const char *id;
        const char *title;
        int place;
    } fields[] = {
        { DF::TypeString, "title", "Title", 3 },
        { DF::TypeCategory, "country", "Country", 2 },
        { DF::TypeNumber, "price", "Price", 4 },
        { DF::TypeIcon, "mark", "Mark", 1 },
    };
    for (const auto &field : fields) {
        DF::sdtype def;
        def.type = field.type;
        def.id = QString::fromLatin1(field.id);
        def.title = QString::fromLatin1(field.title);
        def.listed = 1;
        def.lp = field.place;
        def.colWidth = 120;
        db.doc.docHeader.append(def);
    }
    db.doc.titleField = 0;
    db.doc.icon = QImage(16, 16, QImage::Format_RGB32);
    db.doc.icon.fill(Qt::darkCyan);
    db.construcDataLine(db.doc.defLine);
    const char *countries[] = { "Wales", "Peru", "Chile" };
    for (int k = 0; k < 3; ++k) {
        auto *record = new DF::slinedata;
        db.construcDataLine(record);
        if (!db.doc.lines.append(record))
            qFatal("the fixture's item list refused a record");
        record->setStringValue(0, QStringLiteral("Stamp %1").arg(k), DF::TypeString,
                               QStringLiteral("title"));
        record->setCategoryStringValue(1, QString::fromLatin1(countries[k]),
                                       QStringLiteral("country"));
        record->setDoubleValue(2, k + 1, QStringLiteral("price"));
    }
    db.OnChectDBToUStaticID();
    db.doc.props.insert(QStringLiteral("dataViewer"), QStringLiteral("List"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    return db.saveToFile(path, false, true) ? path : QString();
}

// Pixels of a cell dark enough to be text.
int darkPixels(const QImage &image, QRect cell)
{
    cell &= image.rect();
    int dark = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        for (int x = cell.left(); x <= cell.right(); ++x) {
            if (qGray(image.pixel(x, y)) < 100)
                ++dark;
        }
    }
    return dark;
}

// Pixels of a cell that are clearly red (the marks, whatever their storage
// did to the exact colour).
int redPixels(const QImage &image, QRect cell)
{
    cell &= image.rect();
    int red = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        for (int x = cell.left(); x <= cell.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60)
                ++red;
        }
    }
    return red;
}

QStringList columnTexts(CDataGrid *grid, int column)
{
    QStringList texts;
    for (int row = 0; row < grid->rowCount(); ++row)
        texts << grid->model()->index(row, column).data().toString();
    return texts;
}

int columnOf(CDataGrid *grid, const QString &title)
{
    for (int k = 0; k < grid->columnCount(); ++k) {
        if (grid->model()->headerData(k, Qt::Horizontal).toString() == title)
            return k;
    }
    return -1;
}

} // namespace

class TestWorkspaceGrid : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void categoryColumnShowsAndSortsItsValues();
    void columnsPaintTheirOwnFields();
    void silverRowsAlternateWhiteAndBlue();
    void startUpThemeGivesTheStyleCommandsSheet();
    void eachThemeGivesTheSameRowsByPaletteAndPaint_data();
    void eachThemeGivesTheSameRowsByPaletteAndPaint();
    void categoryPaneOpensReadableAndKeepsStoredWidth();
    void recordListOpensAsWideAsThePreview();
    void openingShowsTheFirstRowInThePreview();
    void searchLeavesDatabaseUnmodified();
    void listButtonAndArrowShowTheGrid();
    void listDatabaseAfterCardDatabaseShowsTheGrid();

private:
    void open(const QString &path);
    CDataGrid *grid() const { return m_window->workspace()->listWidget()->grid; }

    std::unique_ptr<TestSupport::KnHome> m_home;
    std::unique_ptr<KN> m_window;
};

void TestWorkspaceGrid::initTestCase()
{
    TestSupport::checkUserWaits();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_home = std::make_unique<TestSupport::KnHome>();
    CAppSettings settings;
    QVERIFY(settings.saveSettings());
}

void TestWorkspaceGrid::init()
{
    m_window = std::make_unique<KN>();
    m_window->resize(1200, 800);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestWorkspaceGrid::cleanup()
{
    m_window.reset();
}

void TestWorkspaceGrid::open(const QString &path)
{
    QVERIFY(!path.isEmpty());
    CVirerezuz *ws = m_window->workspace();
    ws->listenUPDParam(QUrl::fromLocalFile(path).toString());
    ws->OnOpenDoc(true);
    QCOMPARE(ws->dataFile()->cFileName, QFileInfo(path).fileName());
}

// The Category column used to show empty cells in every row and not to sort.
void TestWorkspaceGrid::categoryColumnShowsAndSortsItsValues()
{
    open(writeDatabase(m_home->filePath(QStringLiteral("db/Cat.skn")), QStringLiteral("List")));
    const int country = columnOf(grid(), QStringLiteral("Country"));
    QVERIFY(country >= 0);
    QStringList texts = columnTexts(grid(), country);
    texts.sort();
    QCOMPARE(texts, (QStringList { QString(), "Chile", "Peru", "Wales" }));
    grid()->horizontalHeader()->setSortIndicator(country, Qt::AscendingOrder);
    QCOMPARE(columnTexts(grid(), country), (QStringList { QString(), "Chile", "Peru", "Wales" }));
    grid()->horizontalHeader()->setSortIndicator(country, Qt::DescendingOrder);
    QCOMPARE(columnTexts(grid(), country), (QStringList { "Wales", "Peru", "Chile", QString() }));
}

// Each column is painted from its own field, wherever the columns stand:
// the Category column used to show the items' thumbnails, as the column
// after the first, and the Icon column nothing.
void TestWorkspaceGrid::columnsPaintTheirOwnFields()
{
    open(writeIconDatabase(m_home->filePath(QStringLiteral("db/Marks.skn"))));
    CDataGrid *g = grid();
    QVERIFY(g->isVisible());
    const int country = columnOf(g, QStringLiteral("Country"));
    const int title = columnOf(g, QStringLiteral("Title"));
    const int mark = columnOf(g, QStringLiteral("Mark"));
    QCOMPARE(country, 1);
    QCOMPARE(mark, 3);
    // Shown in another order than the fields.
    QCOMPARE(g->horizontalHeader()->visualIndex(mark), 0);
    QCOMPARE(g->horizontalHeader()->visualIndex(country), 1);
    // Each item's mark is a red picture.
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    for (DF::slinedata *record : m_window->workspace()->dataFile()->doc.lines)
        record->setSdtIcon(3, DF::SDTIcon(1, 1, { red }, QStringLiteral("mark")),
                           QStringLiteral("mark"));
    g->clearSelection();
    g->setCurrentIndex(QModelIndex());
    const QImage image = g->viewport()->grab().toImage();
    QCOMPARE(g->rowCount(), 3);
    for (int row = 0; row < g->rowCount(); ++row) {
        const auto cell = [&](int column) {
            return QRect(g->columnViewportPosition(column), g->rowViewportPosition(row),
                         g->columnWidth(column), g->rowHeight(row));
        };
        const QString where = QStringLiteral("row %1").arg(row);
        QVERIFY2(darkPixels(image, cell(country)) > 10, qPrintable(where));
        QVERIFY2(darkPixels(image, cell(title)) > 10, qPrintable(where));
        QCOMPARE(redPixels(image, cell(country)), 0);
        QVERIFY2(redPixels(image, cell(mark)) > 50, qPrintable(where));
    }
}

// The default theme (Silver) paints the rows white and light blue by turns.
void TestWorkspaceGrid::silverRowsAlternateWhiteAndBlue()
{
    open(writeDatabase(m_home->filePath(QStringLiteral("db/Rows.skn")), QStringLiteral("List")));
    QVERIFY(grid()->isVisible());
    grid()->clearSelection();
    grid()->setCurrentIndex(QModelIndex());
    const QImage image = grid()->viewport()->grab().toImage();
    const int x = grid()->columnViewportPosition(0) + grid()->columnWidth(0) - 3;
    const QColor first = image.pixelColor(x, grid()->rowViewportPosition(0) + 2);
    const QColor second = image.pixelColor(x, grid()->rowViewportPosition(1) + 2);
    QCOMPARE(first.name(), QStringLiteral("#ffffff"));
    QCOMPARE(second.name(), QStringLiteral("#e6f0fe"));
}

// The grid's rows as start-up styles them, with theme 0, are those the
// Style menu's Silver gives: the start-up path once left other alternate
// rows than the command.
void TestWorkspaceGrid::startUpThemeGivesTheStyleCommandsSheet()
{
    open(writeDatabase(m_home->filePath(QStringLiteral("db/Theme.skn")), QStringLiteral("List")));
    grid()->clearSelection();
    grid()->setCurrentIndex(QModelIndex());
    const auto rowColours = [this]() {
        const QImage image = grid()->viewport()->grab().toImage();
        const int x = grid()->columnViewportPosition(0) + grid()->columnWidth(0) - 3;
        return QStringList { image.pixelColor(x, grid()->rowViewportPosition(0) + 2).name(),
                             image.pixelColor(x, grid()->rowViewportPosition(1) + 2).name() };
    };
    // The view's palette says the same as the pixels: what the view gives
    // whoever asks it for its alternate rows.
    const auto paletteColour = [this]() {
        return grid()->palette().color(QPalette::AlternateBase).name();
    };
    const QStringList atStartUp = rowColours();
    const QString paletteAtStartUp = paletteColour();
    const QList<AweasomeAction *> themes = m_window->workspace()->styleActions();
    QVERIFY(!themes.isEmpty());
    QVERIFY(themes.first()->isChecked());
    themes.first()->trigger();
    grid()->clearSelection();
    grid()->setCurrentIndex(QModelIndex());
    QCOMPARE(atStartUp, rowColours());
    QCOMPARE(atStartUp.value(1), QStringLiteral("#e6f0fe"));
    QCOMPARE(paletteAtStartUp, QStringLiteral("#e6f0fe"));
    QCOMPARE(paletteColour(), QStringLiteral("#e6f0fe"));
}

void TestWorkspaceGrid::eachThemeGivesTheSameRowsByPaletteAndPaint_data()
{
    QTest::addColumn<int>("theme");
    for (int theme = 1; theme < 7; ++theme)
        QTest::addRow("theme %d, then Silver", theme) << theme;
}

// Whatever theme the Style list applies, the grid's palette names the
// alternate rows' colour that is painted, and Silver gives #e6f0fe again
// by both.
void TestWorkspaceGrid::eachThemeGivesTheSameRowsByPaletteAndPaint()
{
    QFETCH(int, theme);
    open(writeDatabase(m_home->filePath(QStringLiteral("db/Themes.skn")), QStringLiteral("List")));
    CVirerezuz *ws = m_window->workspace();
    CTab *tab = ws->ribbon();
    const auto pick = [&](int index) {
        ws->m_pToolsButton->click();
        QTest::mouseClick(tab->m_pStyleList->getTitleBtn(), Qt::LeftButton);
        QTRY_VERIFY(tab->m_pStyleList->getAlignMenu()->isVisible());
        AweasomeAction *row = ws->styleActions().at(index);
        QVERIFY(row->getWidget() && row->getWidget()->isVisible());
        QTest::mouseClick(row->getWidget(), Qt::LeftButton);
        QTRY_COMPARE(ws->settings()->style->currentThemeIndex, index);
        ws->m_pHomeButton->click();
        grid()->clearSelection();
        grid()->setCurrentIndex(QModelIndex());
    };
    const auto painted = [this]() {
        const QImage image = grid()->viewport()->grab().toImage();
        const int x = grid()->columnViewportPosition(0) + grid()->columnWidth(0) - 3;
        return image.pixelColor(x, grid()->rowViewportPosition(1) + 2).name();
    };
    const auto byPalette = [this]() {
        return grid()->palette().color(QPalette::AlternateBase).name();
    };
    pick(theme);
    QCOMPARE(byPalette(), painted());
    QVERIFY(byPalette() != QStringLiteral("#e6f0fe"));
    pick(0);
    QCOMPARE(painted(), QStringLiteral("#e6f0fe"));
    QCOMPARE(byPalette(), QStringLiteral("#e6f0fe"));
}

// The pane used to open 100 pixels wide, eliding "Used (12)" to "Us…2)".
void TestWorkspaceGrid::categoryPaneOpensReadableAndKeepsStoredWidth()
{
    open(writeDatabase(m_home->filePath(QStringLiteral("db/Pane.skn")), QStringLiteral("List")));
    QSplitter *splitter = m_window->workspace()->outerSplitter();
    CCategoryList *pane = m_window->workspace()->findChild<CCategoryList *>();
    QVERIFY(pane);
    const QFontMetrics metrics(pane->tree()->font());
    QTRY_VERIFY(splitter->sizes().value(0) > 0);
    QVERIFY2(splitter->sizes().value(0)
                 >= metrics.horizontalAdvance(QStringLiteral("Uncategorized (100000)")),
             qPrintable(QString::number(splitter->sizes().value(0))));

    // A width the user chose is kept with the database and comes back.
    open(writeDatabase(m_home->filePath(QStringLiteral("db/Kept.skn")), QStringLiteral("List"),
                       QStringLiteral("333#800#500#300")));
    QCOMPARE(splitter->sizes().value(0), 333);
}

// The preview pane asks for the whole width; without stored widths the
// record list opened one column wide beside it.
void TestWorkspaceGrid::recordListOpensAsWideAsThePreview()
{
    class WidePane : public QWidget
    {
    public:
        QSize sizeHint() const override { return QSize(1600, 400); }
    };
    QSplitter *inner = m_window->workspace()->innerSplitter();
    inner->addWidget(new WidePane);
    open(writeDatabase(m_home->filePath(QStringLiteral("db/Wide.skn")), QStringLiteral("List")));
    QTRY_VERIFY(inner->sizes().value(0) > 0);
    const QList<int> sizes = inner->sizes();
    QVERIFY2(sizes.value(0) >= sizes.value(1),
             qPrintable(QStringLiteral("%1 | %2").arg(sizes.value(0)).arg(sizes.value(1))));

    // Stored widths come back as they were.
    open(writeDatabase(m_home->filePath(QStringLiteral("db/Narrow.skn")), QStringLiteral("List"),
                       QStringLiteral("333#800#200#600")));
    QTRY_VERIFY(inner->sizes().value(0) > 0);
    QVERIFY(inner->sizes().value(0) < inner->sizes().value(1));
}

// The first row was highlighted after an open but the preview stayed
// blank: the row was current already, so no change was sent.
void TestWorkspaceGrid::openingShowsTheFirstRowInThePreview()
{
    CVirerezuz *ws = m_window->workspace();
    CDataFile::slinedata *shown = nullptr;
    connect(ws->viewCommands(), &ViewCommands::currentItemChanged, this,
            [&shown](CDataFile *, CDataFile::slinedata *line) { shown = line; });
    for (const QString &name : { QStringLiteral("First"), QStringLiteral("Second") }) {
        shown = nullptr;
        open(writeDatabase(m_home->filePath(QStringLiteral("db/%1.skn").arg(name)),
                           QStringLiteral("List")));
        QCOMPARE(grid()->currentRow(), 0);
        int id = 0;
        QVERIFY(grid()->recordIdOfRow(0, &id));
        QVERIFY2(shown, qPrintable(name));
        QCOMPARE(shown, ws->dataFile()->doc.lines.at(ws->dataFile()->getIndex(id)));
    }
}

// A fast search used to leave the database modified, so closing asked to save.
void TestWorkspaceGrid::searchLeavesDatabaseUnmodified()
{
    open(writeDatabase(m_home->filePath(QStringLiteral("db/Search.skn")), QStringLiteral("List")));
    CVirerezuz *ws = m_window->workspace();
    QVERIFY(!ws->dataFile()->modified);
    ws->filterCommands()->setDebounceIntervals(50, 50);
    AweasomeLineEdit *box = ws->ribbon()->m_pFastSearch->m_pLineEdit;
    QTest::keyClicks(box, QStringLiteral("penny"));
    QTRY_COMPARE(grid()->rowCount(), 1);
    QVERIFY(!ws->dataFile()->modified);
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTRY_COMPARE(grid()->rowCount(), 4);
    QVERIFY(!ws->dataFile()->modified);
}

void TestWorkspaceGrid::listButtonAndArrowShowTheGrid()
{
    open(writeDatabase(m_home->filePath(QStringLiteral("db/Cards.skn")), QStringLiteral("Thumb")));
    CVirerezuz *ws = m_window->workspace();
    CListWidget *list = ws->listWidget();
    QVERIFY(!grid()->isVisible());
    QVERIFY(list->cardView->isVisible());

    ws->ribbon()->m_pListButton->click();
    QVERIFY(grid()->isVisible());
    QVERIFY(!list->cardView->isVisible());
    QCOMPARE(ws->dataFile()->doc.props.value(QStringLiteral("dataViewer")), QStringLiteral("List"));
    QVERIFY(ws->ribbon()->m_pListButton->isChecked());
    QVERIFY(!ws->ribbon()->m_pCardsDouble->getButtonOne()->isChecked());

    // The arrow under "List" opens the zoom popup with the row height.
    ws->dataFile()->modified = false;
    ws->ribbon()->m_pListArrow->click();
    QTRY_VERIFY(list->rowHeightSlider->isVisible());
    QVERIFY(!list->cardScaleSlider->isVisible());
    QVERIFY(!ws->dataFile()->modified);
    list->zoomPopup->hide();
}

// A database saved in card view, then one saved as "List": the grid used to
// stay hidden for the rest of the run.
void TestWorkspaceGrid::listDatabaseAfterCardDatabaseShowsTheGrid()
{
    open(writeDatabase(m_home->filePath(QStringLiteral("db/First.skn")), QStringLiteral("Thumb")));
    QVERIFY(!grid()->isVisible());
    open(writeDatabase(m_home->filePath(QStringLiteral("db/Second.skn")), QStringLiteral("List")));
    QVERIFY(grid()->isVisible());
    QVERIFY(!m_window->workspace()->listWidget()->cardView->isVisible());
    QCOMPARE(grid()->rowCount(), 4);
}

QTEST_MAIN(TestWorkspaceGrid)
#include "tst_workspacegrid.moc"
