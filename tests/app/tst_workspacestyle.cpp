#include "../widgets/widgettesthelpers.h"
#include "aweasomeaction.h"
#include "aweasomedropdowncombobox.h"
#include "aweasomepushbutton.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "ccategorylist.h"
#include "cdatafile.h"
#include "cdatagrid.h"
#include "clistview.h"
#include "clistwidget.h"
#include "cprogressdialog.h"
#include "ctab.h"
#include "ctreewidget.h"
#include "cvirerezuz.h"
#include "fieldsheets.h"
#include "testsupport.h"
#include "workspacestyle.h"

#include <QHeaderView>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QToolButton>
#include <QtTest>

#include <memory>
#include <vector>

// Theme, text scale and layout switches of the workspace.
class TstWorkspaceStyle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void scaledSheets_data();
    void scaledSheets();
    void layoutTable_data();
    void layoutTable();
    void layoutTwoWithEmptyLeftSplitterGivesRight300();
    void storedPaneWidthsFitted_data();
    void storedPaneWidthsFitted();

    void restyleTwiceGivesSameSheets_data();
    void restyleTwiceGivesSameSheets();
    void textScaleRestylesPanels();
    void whiteThemeTakesBlueGreyGlyphs();
    void startupTicksSavedThemeAndLayout();
    void eachLayoutEntryApplies_data();
    void eachLayoutEntryApplies();
    void styleChangeWithoutTickedEntryChangesNothing();
    void applyingStyleWithTickRebuildsEntryDialogTwice();
    void themeFromItsTickedEntryRestylesOnce();
    void themeShownAgainRestylesNothing_data();
    void themeShownAgainRestylesNothing();
    void ribbonIsMadeInTheWorkspaceSheet();
    void recordListTakesTheSheetOfItsSplitter_data();
    void recordListTakesTheSheetOfItsSplitter();

private:
    TestSupport::KnHome *m_home = nullptr;
};

void TstWorkspaceStyle::initTestCase()
{
    m_home = new TestSupport::KnHome;
    CAppSettings settings;
    QVERIFY(settings.saveSettings());
}

void TstWorkspaceStyle::cleanupTestCase()
{
    delete m_home;
}

void TstWorkspaceStyle::scaledSheets_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<QString>("font");
    QTest::addColumn<QString>("height");
    QTest::addColumn<int>("headerHeight");
    QTest::newRow("normal") << 1.0 << "font-size: 12px;"
                            << "height: 22px;" << 25;
    QTest::newRow("large: 18 px, 33 px, 37") << 1.5 << "font-size: 18px;"
                                             << "height: 33px;" << 37;
    QTest::newRow("big") << 2.0 << "font-size: 24px;"
                         << "height: 44px;" << 50;
}

void TstWorkspaceStyle::scaledSheets()
{
    QFETCH(double, scale);
    QFETCH(QString, font);
    QFETCH(QString, height);
    QFETCH(int, headerHeight);
    const QString stored = QStringLiteral(
        "QTreeWidget { /*FONT_SCALE_12PX*/ } QTreeWidget::item { /*TREE_ITEM_HEIGHT_22PX*/ }");
    const QString sheet = WorkspaceStyle::scaleStyleSheet(stored, scale);
    QVERIFY(sheet.contains(font));
    QVERIFY(sheet.contains(height));
    QVERIFY(!sheet.contains(QStringLiteral("/*")));
    // The markers are gone, so scaling the result again changes nothing.
    QCOMPARE(WorkspaceStyle::scaleStyleSheet(sheet, scale), sheet);
    // Only the font marker when the tree height is not wanted.
    QVERIFY(WorkspaceStyle::scaleStyleSheet(stored, scale, false)
                .contains(QStringLiteral("/*TREE_ITEM_HEIGHT_22PX*/")));
    QCOMPARE(WorkspaceStyle::gridHeaderSheet(scale),
             QStringLiteral("QHeaderView::section  { ") + font + QStringLiteral("  }"));
    QCOMPARE(WorkspaceStyle::gridHeaderMinimumHeight(scale), headerHeight);
}

void TstWorkspaceStyle::layoutTable_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("margin");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QList<int>>("left");
    QTest::addColumn<bool>("updatePreview");
    QTest::newRow("0 Vertical Split")
        << 0 << 7 << 4 << int(Qt::Horizontal) << QList<int> { 100, 600 } << false;
    QTest::newRow("1 Combined layout")
        << 1 << 0 << -3 << int(Qt::Vertical) << QList<int> { 150, 600 } << false;
    QTest::newRow("2 Vertical keeps the left sum")
        << 2 << 7 << 4 << int(Qt::Horizontal) << QList<int> { 0, 500 } << true;
    QTest::newRow("3 Horizontal") << 3 << 0 << -3 << int(Qt::Vertical) << QList<int> { 0, 300 }
                                  << true;
}

void TstWorkspaceStyle::layoutTable()
{
    QFETCH(int, number);
    QFETCH(int, top);
    QFETCH(int, margin);
    QFETCH(int, orientation);
    QFETCH(QList<int>, left);
    QFETCH(bool, updatePreview);
    const WorkspaceStyle::Layout layout = WorkspaceStyle::layoutFor(number, 500);
    QCOMPARE(layout.previewTopOffset, top);
    QCOMPARE(layout.previewHeightMargin, margin);
    QCOMPARE(int(layout.rightOrientation), orientation);
    QCOMPARE(layout.leftSizes, left);
    QCOMPARE(layout.rightSizes, (QList<int> { 300, 300 }));
    QCOMPARE(layout.updatePreview, updatePreview);
}

// A collapsed left splitter (both sizes 0) must not leave the views with no
// room: the right side gets 300.
void TstWorkspaceStyle::layoutTwoWithEmptyLeftSplitterGivesRight300()
{
    QCOMPARE(WorkspaceStyle::layoutFor(2, 0).leftSizes, (QList<int> { 0, 300 }));

    QSplitter left(Qt::Horizontal);
    left.addWidget(new QWidget);
    left.addWidget(new QWidget);
    left.setSizes({ 0, 0 });
    QSplitter right(Qt::Vertical);
    right.addWidget(new QWidget);
    right.addWidget(new QWidget);
    WorkspaceStyle::applyLayout(2, &left, &right);
    QCOMPARE(right.orientation(), Qt::Horizontal);
    QCOMPARE(left.sizes().value(0), 0);
    // Null splitters are passed over.
    WorkspaceStyle::applyLayout(3, nullptr, nullptr);
}

void TstWorkspaceStyle::storedPaneWidthsFitted_data()
{
    QTest::addColumn<QList<int>>("stored");
    QTest::addColumn<int>("available");
    QTest::addColumn<QList<int>>("fitted");
    QTest::newRow("fits") << QList<int> { 300, 400 } << 740 << QList<int> { 300, 400 };
    QTest::newRow("fills exactly") << QList<int> { 300, 400 } << 700 << QList<int> { 300, 400 };
    QTest::newRow("halves, odd width") << QList<int> { 658, 658 } << 741 << QList<int> { 370, 371 };
    QTest::newRow("narrow list") << QList<int> { 300, 1016 } << 740 << QList<int> { 168, 572 };
    // Rounding each share down on its own would leave pixels over, or
    // rounding up give more than there is.
    QTest::newRow("thirds") << QList<int> { 100, 100, 100 } << 200 << QList<int> { 66, 67, 67 };
    QTest::newRow("no width known yet") << QList<int> { 658, 658 } << 0 << QList<int> { 658, 658 };
}

// Widths saved in a larger window share the width there is as they shared
// the saved one, and add up to it exactly.
void TstWorkspaceStyle::storedPaneWidthsFitted()
{
    QFETCH(QList<int>, stored);
    QFETCH(int, available);
    QFETCH(QList<int>, fitted);
    QCOMPARE(WorkspaceStyle::fitSizes(stored, available), fitted);
}

void TstWorkspaceStyle::restyleTwiceGivesSameSheets_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<double>("scale");
    QTest::newRow("theme 0, scale 1") << 0 << 1.0;
    QTest::newRow("theme 1, scale 1.5") << 1 << 1.5;
    QTest::newRow("last theme, scale 2") << -1 << 2.0;
}

// Restyling replaces every sheet: a second run must not append anything,
// nor stack a second Cancel button on the progress dialog.
void TstWorkspaceStyle::restyleTwiceGivesSameSheets()
{
    QFETCH(int, theme);
    QFETCH(double, scale);
    CVirerezuz ws;
    QSplitter left, right;
    ws.setSplitters(&left, &right);
    ws.settings()->textScale = scale;
    if (theme < 0)
        theme = ws.settings()->style->themeNames.size() - 1;
    ws.OnApplyStyle(theme, false);
    QCOMPARE(ws.settings()->style->currentThemeIndex, theme);

    auto sheets = [&]() {
        return QStringList { ws.styleSheet(),
                             ws.leftBar()->styleSheet(),
                             ws.ribbon()->styleSheet(),
                             left.styleSheet(),
                             right.styleSheet(),
                             ws.progressDialog()->styleSheet(),
                             ws.progressCancelButton()->styleSheet() };
    };
    const QStringList first = sheets();
    const int buttons = ws.progressDialog()->findChildren<QPushButton *>().size();
    QVERIFY(!first.at(0).contains(QStringLiteral("/*FONT_SCALE_12PX*/")));
    QVERIFY(!left.styleSheet().isEmpty());
    ws.initStyle();
    QCOMPARE(sheets(), first);
    QCOMPARE(ws.progressDialog()->findChildren<QPushButton *>().size(), buttons);
    QCOMPARE(ws.progressCancelButton()->size(), QSize(80, 23));
    QCOMPARE(ws.progressCancelButton()->pos(), QPoint(165, 60));
    QCOMPARE(ws.progressDialog()->size(), QSize(250, 110));

    // Another theme changes the left bar's colour, and coming back restores it.
    const int other = theme == 0 ? 1 : 0;
    ws.OnApplyStyle(other, false);
    QVERIFY(ws.leftBar()->styleSheet() != first.at(1));
    ws.OnApplyStyle(theme, false);
    QCOMPARE(sheets(), first);
}

// Text scale 1.5: the category tree's items 33 px high in an 18 px font, the
// grid header in 18 px with a minimum height of 37; a second restyle gives the
// same sheets and does not stack the grey button rules.
void TstWorkspaceStyle::textScaleRestylesPanels()
{
    CVirerezuz ws;
    CCategoryList *categories = ws.categoryList();
    CListWidget *list = ws.listWidget();
    QVERIFY2(categories && list, "the workspace has no record panels");
    ws.settings()->textScale = 1.5;
    ws.initStyle();
    const QString tree = categories->tree()->styleSheet();
    QVERIFY(tree.contains(QStringLiteral("height: 33px;")));
    QVERIFY(tree.contains(QStringLiteral("font-size: 18px;")));
    QVERIFY(!tree.contains(QStringLiteral("/*")));
    QCOMPARE(list->grid->styleSheet(),
             QStringLiteral("QHeaderView::section  { font-size: 18px;  }"));
    QCOMPARE(list->grid->horizontalHeader()->minimumHeight(), 37);
    QVERIFY(categories->categoryButton()->property("willBeStillGray").toBool());
    QVERIFY(categories->property("isPLayout").toBool());

    const QStringList first { tree,
                              categories->categoryButton()->styleSheet(),
                              categories->expandButton()->styleSheet(),
                              categories->collapseButton()->styleSheet(),
                              categories->styleSheet(),
                              list->styleSheet() };
    QCOMPARE(first.at(1).count(QStringLiteral("willBeStillGray")), 3);
    ws.initStyle();
    const QStringList second { categories->tree()->styleSheet(),
                               categories->categoryButton()->styleSheet(),
                               categories->expandButton()->styleSheet(),
                               categories->collapseButton()->styleSheet(),
                               categories->styleSheet(),
                               list->styleSheet() };
    QCOMPARE(second, first);

    ws.settings()->textScale = 1.0;
    ws.initStyle();
    QVERIFY(categories->tree()->styleSheet().contains(QStringLiteral("height: 22px;")));
    QCOMPARE(list->grid->horizontalHeader()->minimumHeight(), 25);
}

void TstWorkspaceStyle::whiteThemeTakesBlueGreyGlyphs()
{
    CVirerezuz ws;
    CAppStyle *style = ws.settings()->style;
    int white = -1;
    for (int i = 0; i < style->themeNames.size(); ++i) {
        style->setGlobalStyle(i);
        if (style->currentColor == QColor(QStringLiteral("#ffffff")))
            white = i;
    }
    QVERIFY2(white >= 0, "no white theme");
    ws.OnApplyStyle(white, false);
    const QColor expected = CAppStyle::generateStyleColor(QColor(QStringLiteral("#c8dcff")),
                                                          QStringLiteral("777777"), 0);
    QCOMPARE(ws.ribbon()->m_pFilterButton->getIconColor(), expected);
}

// Start-up ticks the saved theme's and layout's entries and applies them:
// exactly one entry of each list is ticked.
void TstWorkspaceStyle::startupTicksSavedThemeAndLayout()
{
    {
        CAppSettings settings;
        settings.loadSettings();
        settings.workspaceLayout = 1;
        QVERIFY(settings.saveSettings());
    }
    CVirerezuz ws;
    QCOMPARE(ws.styleActions().size(), ws.settings()->style->themeNames.size());
    QCOMPARE(ws.layoutActions().size(), 4);
    int ticked = 0;
    for (int i = 0; i < ws.styleActions().size(); ++i)
        if (ws.styleActions().at(i)->isChecked()) {
            ++ticked;
            QCOMPARE(i, ws.settings()->style->currentThemeIndex);
        }
    QCOMPARE(ticked, 1);
    ticked = 0;
    for (int i = 0; i < 4; ++i)
        if (ws.layoutActions().at(i)->isChecked()) {
            ++ticked;
            QCOMPARE(i, 1);
        }
    QCOMPARE(ticked, 1);
    QVERIFY(ws.layoutActions().at(0)->text().endsWith(QStringLiteral("  ")));

    CAppSettings reset;
    reset.loadSettings();
    reset.workspaceLayout = 2;
    QVERIFY(reset.saveSettings());
}

void TstWorkspaceStyle::eachLayoutEntryApplies_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("leftFirst");
    QTest::newRow("Vertical Split") << 0 << int(Qt::Horizontal) << 100;
    QTest::newRow("Combined layout") << 1 << int(Qt::Vertical) << 150;
    QTest::newRow("Vertical") << 2 << int(Qt::Horizontal) << 0;
    QTest::newRow("Horizontal") << 3 << int(Qt::Vertical) << 0;
}

// Choosing a Layout entry stores its number, rearranges the splitters and
// unticks the entry chosen before.
void TstWorkspaceStyle::eachLayoutEntryApplies()
{
    QFETCH(int, number);
    QFETCH(int, orientation);
    QFETCH(int, leftFirst);
    CVirerezuz ws;
    ws.resize(QSize(1200, 700));
    auto *left = new QSplitter(Qt::Horizontal, &ws);
    left->addWidget(new QWidget);
    left->addWidget(new QWidget);
    left->resize(1000, 500);
    auto *right = new QSplitter(&ws);
    right->addWidget(new QWidget);
    right->addWidget(new QWidget);
    right->resize(800, 500);
    ws.setSplitters(left, right);
    const int before = (number + 1) % 4;
    ws.layoutActions().at(before)->trigger();
    QCOMPARE(ws.settings()->workspaceLayout, before);
    ws.layoutActions().at(number)->trigger();
    QCOMPARE(ws.settings()->workspaceLayout, number);
    QVERIFY(ws.layoutActions().at(number)->isChecked());
    QVERIFY(!ws.layoutActions().at(before)->isChecked());
    QCOMPARE(int(right->orientation()), orientation);
    // The splitter shares its real width out in the layout's proportion.
    const QList<int> sizes = left->sizes();
    QCOMPARE(sizes.size(), 2);
    if (leftFirst == 0)
        QCOMPARE(sizes.at(0), 0);
    else
        QVERIFY(qAbs(double(sizes.at(0)) / (sizes.at(0) + sizes.at(1))
                     - double(leftFirst) / (leftFirst + 600))
                < 0.02);
}

void TstWorkspaceStyle::styleChangeWithoutTickedEntryChangesNothing()
{
    CVirerezuz ws;
    for (AweasomeAction *action : ws.styleActions())
        action->setChecked(false);
    ws.dataFile()->modified = false;
    const QString sheet = ws.leftBar()->styleSheet();
    const int theme = ws.settings()->style->currentThemeIndex;
    ws.OnStyleChange();
    QCOMPARE(ws.settings()->style->currentThemeIndex, theme);
    QCOMPARE(ws.leftBar()->styleSheet(), sheet);
    QVERIFY(!ws.dataFile()->modified);
}

// With the tick set, the entry's own trigger applies the theme once and the
// call applies it again: the entry dialog is rebuilt twice.
void TstWorkspaceStyle::applyingStyleWithTickRebuildsEntryDialogTwice()
{
    CVirerezuz ws;
    int rebuilds = 0;
    ws.setEntryDialogRebuild([&rebuilds]() { ++rebuilds; });
    ws.dataFile()->modified = false;
    ws.OnApplyStyle(1, true);
    QCOMPARE(rebuilds, 2);
    QVERIFY(ws.styleActions().at(1)->isChecked());
    QVERIFY(!ws.styleActions().at(0)->isChecked());
    QCOMPARE(ws.settings()->style->currentThemeIndex, 1);
    QVERIFY(ws.dataFile()->modified);
}


// The entry's own trigger applies the theme; the call that ticked it does not
// restyle the shown workspace a second time to the same sheets.
void TstWorkspaceStyle::themeFromItsTickedEntryRestylesOnce()
{
    CVirerezuz ws;
    QVERIFY2(ws.listWidget() && ws.listWidget()->grid, "the workspace has no record grid");
    static_cast<QWidget &>(ws).resize(900, 600);
    ws.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ws));
    QWidget *cell = ws.listWidget()->grid->viewport();
    WidgetTest::StyleChangeCounter restyles(cell);

    ws.OnApplyStyle(1, false);
    const int plain = restyles.count;
    QVERIFY(plain > 0);
    const QStringList sheets { ws.styleSheet(), ws.leftBar()->styleSheet(),
                               ws.ribbon()->styleSheet() };
    ws.OnApplyStyle(2, false);

    restyles.count = 0;
    ws.OnApplyStyle(1, true);
    QCOMPARE(restyles.count, plain);
    QCOMPARE((QStringList { ws.styleSheet(), ws.leftBar()->styleSheet(),
                            ws.ribbon()->styleSheet() }),
             sheets);
    QCOMPARE(ws.settings()->style->currentThemeIndex, 1);
    QVERIFY(ws.styleActions().at(1)->isChecked());
}

// A database opening with the theme the workspace already shows (applied
// again, through its ticked entry or directly) leaves every widget as it is:
// no restyle of the grid, the same sheets, the theme still ticked.
void TstWorkspaceStyle::themeShownAgainRestylesNothing_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<bool>("ticked");
    QTest::newRow("theme 1 through its entry") << 1 << true;
    QTest::newRow("theme 1 directly") << 1 << false;
    QTest::newRow("theme 0 through its entry") << 0 << true;
}

void TstWorkspaceStyle::themeShownAgainRestylesNothing()
{
    QFETCH(int, theme);
    QFETCH(bool, ticked);
    CVirerezuz ws;
    QVERIFY2(ws.listWidget() && ws.listWidget()->grid, "the workspace has no record grid");
    static_cast<QWidget &>(ws).resize(900, 600);
    ws.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ws));
    QWidget *cell = ws.listWidget()->grid->viewport();
    CCategoryList *categories = ws.categoryList();
    QVERIFY(categories);
    // The category panel's parts, styled with the theme's sheets and grey
    // rules, the buttons with pictures at the text scale.
    // And ribbon buttons, which take the theme's glyph and text colours.
    const QList<QWidget *> parts {
        categories->categoryButton(), categories->expandButton(),
        categories->collapseButton(), categories->tree(),
        ws.ribbon()->m_pFilterButton, ws.ribbon()->m_pSortCombo->getTitleBtn()
    };
    const auto sheetsOf = [&ws, &parts] {
        QStringList sheets { ws.styleSheet(), ws.leftBar()->styleSheet(), ws.ribbon()->styleSheet(),
                             ws.listWidget()->grid->styleSheet() };
        for (QWidget *part : parts)
            sheets << part->styleSheet();
        return sheets;
    };
    ws.OnApplyStyle(theme, true);
    const QStringList sheets = sheetsOf();
    const QImage before = ws.grab().toImage();
    const QImage expandPicture = categories->expandButton()->grab().toImage();

    WidgetTest::StyleChangeCounter restyles(cell);
    std::vector<std::unique_ptr<WidgetTest::StyleChangeCounter>> partRestyles;
    for (QWidget *part : parts)
        partRestyles.push_back(std::make_unique<WidgetTest::StyleChangeCounter>(part));
    ws.OnApplyStyle(theme, ticked);
    QCOMPARE(restyles.count, 0);
    for (int i = 0; i < parts.size(); ++i)
        QCOMPARE(partRestyles.at(i)->count, 0);
    QCOMPARE(sheetsOf(), sheets);
    QCOMPARE(ws.grab().toImage(), before);
    QCOMPARE(categories->expandButton()->grab().toImage(), expandPicture);
    QCOMPARE(ws.settings()->style->currentThemeIndex, theme);
    QVERIFY(ws.styleActions().at(theme)->isChecked());
    for (int i = 0; i < 3; ++i)
        QVERIFY(parts.at(i)->property("willBeStillGray").toBool());

    // Another theme still restyles the shown grid and the panel's parts.
    ws.OnApplyStyle(theme == 1 ? 2 : 1, false);
    QVERIFY(restyles.count > 0);
    for (int i = 0; i < parts.size(); ++i)
        QVERIFY2(partRestyles.at(i)->count > 0, qPrintable(QString::number(i)));
}

namespace {

// Notes the widgets of a workspace restyled while the workspace had no sheet
// of its own yet.
class StyledBeforeWorkspaceSheet : public QObject
{
public:
    StyledBeforeWorkspaceSheet() { qApp->installEventFilter(this); }
    ~StyledBeforeWorkspaceSheet() override { qApp->removeEventFilter(this); }
    QSet<QObject *> widgets;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::StyleChange && watched->isWidgetType()) {
            for (QWidget *up = static_cast<QWidget *>(watched)->parentWidget(); up;
                 up = up->parentWidget()) {
                if (const auto *workspace = qobject_cast<CVirerezuz *>(up)) {
                    if (workspace->styleSheet().isEmpty())
                        widgets.insert(watched);
                    break;
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// The workspace's own sheet is in place before the ribbon is made: the
// ribbon's widgets take it as they are made, instead of being styled with
// their own rules first and all restyled again when the workspace's sheet
// comes (a third of the ribbon's restyles during the build).
void TstWorkspaceStyle::ribbonIsMadeInTheWorkspaceSheet()
{
    auto watch = std::make_unique<StyledBeforeWorkspaceSheet>();
    CVirerezuz ws;
    const QSet<QObject *> early = watch->widgets;
    watch.reset();
    QVERIFY(!ws.styleSheet().isEmpty());
    QVERIFY(!early.contains(ws.ribbon()));
    const QList<QWidget *> parts = ws.ribbon()->findChildren<QWidget *>();
    QVERIFY(parts.contains(ws.ribbon()->m_pFilterButton));
    for (QWidget *part : parts)
        QVERIFY2(!early.contains(part), part->metaObject()->className());
}

void TstWorkspaceStyle::recordListTakesTheSheetOfItsSplitter_data()
{
    QTest::addColumn<int>("theme");
    QTest::newRow("Silver") << 0;
    QTest::newRow("Blue") << 1;
    QTest::newRow("last theme") << -1;
}

// The record list lies in the record views' splitter, which carries the same
// sheet: the list takes it from there instead of a copy of its own, which
// restyled the grid a second time with each theme (8 restyles of the grid's
// cells per theme before, 6 now), and it looks exactly as with that copy.
void TstWorkspaceStyle::recordListTakesTheSheetOfItsSplitter()
{
    QFETCH(int, theme);
    CVirerezuz ws;
    CListWidget *list = ws.listWidget();
    QVERIFY2(list && list->grid, "the workspace has no record grid");
    if (theme < 0)
        theme = ws.settings()->style->themeNames.size() - 1;
    static_cast<QWidget &>(ws).resize(900, 600);
    ws.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ws));
    ws.OnApplyStyle(theme == 1 ? 2 : 1, false);
    ws.OnApplyStyle(theme, false);
    QVERIFY(list->styleSheet().isEmpty());

    // The grid, the cards and the zoom popup's slider panel.
    const auto pictures = [list] {
        QList<QImage> shown { list->grab().toImage() };
        if (list->cardView)
            shown << list->cardView->grab().toImage();
        if (list->sliderContainer)
            shown << list->sliderContainer->grab().toImage();
        return shown;
    };
    const QList<QImage> shown = pictures();
    WidgetTest::StyleChangeCounter restyles(list->grid->viewport());
    list->setStyleSheet(FieldSheets::widgetSheet(ws.settings()->style, WtMainSplitter));
    QVERIFY(restyles.count > 0);
    QCOMPARE(pictures(), shown);
}

QTEST_MAIN(TstWorkspaceStyle)
#include "tst_workspacestyle.moc"
