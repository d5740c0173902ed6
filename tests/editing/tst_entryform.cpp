// The entry form built from a record template: grid decoding, tab order,
// one editor per field type, the web-search and camera tabs and switching
// between tabs.

#include "aweasomecombobox.h"
#include "cappstyle.h"
#include "aweasomelistwidget.h"
#include "aweasometimeedit.h"
#include "fieldsheets.h"
#include "ccamwidget.h"
#include "ccategorymanager.h"
#include "ccombobox.h"
#include "cdateedit.h"
#include "centrydlg.h"
#include "centrydlgwin.h"
#include "../widgets/modalhelpers.h"
#include "aweasomepushbutton.h"
#include "cformuladlg.h"
#include "cformuladlgwin.h"
#include "cformulawidget.h"
#include "clineedit.h"
#include "cimagemanager.h"
#include "clineedit.h"
#include "clocationwidget.h"
#include "cratingwidget.h"
#include "ctextedit.h"
#include "dbfixtures.h"
#include "diskdatabase.h"
#include "drawncontrast.h"
#include "formgrid.h"
#include "opendatabase.h"
#include "statictranslate.h"
#include "webtestmain.h"

#include <QAbstractItemView>
#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFile>
#include <QGraphicsView>
#include <QLabel>
#include <QListWidgetItem>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTextStream>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// A two-page template of every field type: fields alternate between the
// pages, each on its own row of the grid.
void addForms(CDataFile &db, int pages = 2)
{
    // Appends one page entry per requested count, named "Page 1", "Page 2" and so on, each with an
    // empty icon; `pages` decides how many form tabs the dialog builds.
    for (int i = 0; i < pages; ++i)
        db.doc.forms.append(qMakePair(QStringLiteral("Page %1").arg(i + 1), QIcon()));
}

// Builds one field definition from the fixture's default for `type` and places it on `page`
// through the packed grid slots, so every test states position and size in pixels.
CDataFile::sdtype field(int type, const QString &id, int page, QPoint pos, QSize size)
{
    CDataFile::sdtype def = DbFixtures::definition(type, id);
    def.page = page;
    // Slot 0 holds the title label at `pos`, always 80x16. Slot 1 holds the editor 88 px to its
    // right with the given size: pos (0, 24) puts the editor at (88, 24).
    def.itemPos[0] = FormGrid::packPoint(pos);
    def.itemSize[0] = FormGrid::packSize(QSize(80, 16));
    def.itemPos[1] = FormGrid::packPoint(pos + QPoint(88, 0));
    def.itemSize[1] = FormGrid::packSize(size);
    return def;
}

// Each field's editor shows on its own page where it stands, and a click
// there reaches it (nothing of another page lies over it).
void checkEveryEditorOnItsPage(CEntryDlgWin *win, CEntryDlg *dlg)
{
    // The last two page widgets are the web search and image tabs, so only the ones before them
    // are form pages; with two forms, four page widgets give two pages.
    const int pages = dlg->pageWidgets.size() - 2;
    int checked = 0;
    for (int row = 0; row < pages; ++row) {
        // Selecting a tab row shows its page. QTRY_VERIFY waits because the switch may take effect
        // only after events are processed.
        dlg->tabList->setCurrentRow(row);
        QWidget *page = dlg->pageWidgets.at(row);
        QTRY_VERIFY(page->isVisible());
        for (const CEntryDlg::EditorEntry &entry : dlg->editors) {
            QWidget *editor = entry.widgets.at(1);
            // Editors of other pages are skipped here and checked when their own page is current.
            if (editor->parentWidget() != page)
                continue;
            const QString where = QStringLiteral("field %1 on page %2")
                                      .arg(entry.fieldIndex)
                                      .arg(row + 1);
            QVERIFY2(editor->isVisible(), qPrintable(where));
            // childAt at the editor's centre finds the topmost widget there. A hit on the editor
            // or one of its children shows no widget of another page covers it.
            QWidget *hit = win->childAt(editor->mapTo(win, editor->rect().center()));
            QVERIFY2(hit == editor || editor->isAncestorOf(hit), qPrintable(where));
            ++checked;
        }
    }
    // Every editor must have been found on some form page; one reparented onto a web or camera
    // tab, or lost, makes the count fall short.
    QCOMPARE(checked, dlg->editors.size());
}

} // namespace

// Lets the record pointer travel in a QVariant; the run-time registration in initTestCase
// completes it for signal spies.
Q_DECLARE_METATYPE(CDataFile::slinedata *)

class TestEntryForm : public QObject, private OpenDatabase
{
    Q_OBJECT

private:
    std::unique_ptr<CEntryDlgWin> window()
    {
        // Each call makes a fresh top-level window over the shared storage and settings; the
        // unique_ptr deletes it when the test ends.
        return std::make_unique<CEntryDlgWin>(nullptr, storage.get(), settings.get(), false);
    }

    // Every type 0-16 on page 1, one row of 24 px each.
    void everyTypeTemplate()
    {
        // Two pages, so the tab list gets two form rows before the web search and image rows.
        addForms(*db);
        // The built-in image list at index 2 (it trades places with Date).
        QStringList ids = DbFixtures::everyTypeIds();
        QList<int> types;
        for (int type = 0; type < ids.size(); ++type)
            types.append(type);
        // Swapping the id and the type together keeps each id with its own type while moving the
        // Image List to field index 2, the index the shared-list tests rely on.
        ids.swapItemsAt(2, 6);
        types.swapItemsAt(2, 6);
        // Field f stands at y = 8 + 24f on page 1, so the last of the 17 stands at y = 392 and
        // ends at 408.
        for (int f = 0; f < ids.size(); ++f)
            db->doc.docHeader.append(
                field(types.at(f), ids.at(f), 1, QPoint(8, 8 + 24 * f), QSize(160, 16)));
        // Rebuilds the default record to match the header just filled; records built later take
        // their layout from the header.
        db->construcDataLine(db->doc.defLine);
    }

    // Looks up by fieldIndex rather than list position, because fields without an editor leave
    // gaps. It returns the editor (slot 1), or nullptr if that field has none.
    QWidget *editorOf(const CEntryDlg &dlg, int field)
    {
        for (const CEntryDlg::EditorEntry &entry : dlg.editors) {
            if (entry.fieldIndex == field)
                return entry.widgets.at(1);
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        // QSignalSpy can record an argument only if its type is registered at run time.
        qRegisterMetaType<CDataFile::slinedata *>();
        // A fixed screen size keeps layout scale and page sizes the same on every machine running
        // the tests.
        CEntryDlg::setScreenSize(QSize(1440, 900));
        // With cameras off the camera tab finds no device, which cameraTabAndClose depends on.
        CCamWidget::setCamerasEnabled(false);
    }
    // Each test starts on a freshly opened database and closes it afterwards, so templates
    // appended in one test never reach the next.
    void init() { QVERIFY(open()); }
    void cleanup() { close(); }

    void gridDecoding_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("size");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QRect>("placed");
        // The low byte is x and the next byte is y, in 8-px cells: 0x03 gives 24 and 0x02 gives
        // 16. For the size, 0x0A gives 80 and 0x02 gives 16.
        QTest::newRow("scale 1") << 0x0203 << 0x020A << 1.0 << QRect(24, 16, 80, 16);
        QTest::newRow("scale 1.5") << 0x0203 << 0x020A << 1.5 << QRect(36, 24, 120, 24);
        // Bits above the low 16 are ignored: 0x10203 and 0x3020A place the same rectangle as the
        // first row.
        QTest::newRow("higher bits") << 0x10203 << 0x3020A << 1.0 << QRect(24, 16, 80, 16);
    }
    void gridDecoding()
    {
        QFETCH(int, position);
        QFETCH(int, size);
        QFETCH(double, scale);
        QFETCH(QRect, placed);
        // Decodes in grid pixels only; the test applies the scale itself and rounds each side,
        // e.g. 24 * 1.5 = 36.
        const QRect r = FormGrid::unpackRect(position, size);
        QCOMPARE(QRect(qRound(r.x() * scale), qRound(r.y() * scale), qRound(r.width() * scale),
                       qRound(r.height() * scale)),
                 placed);

        // The same through the form, on a screen that gives that scale.
        settings->textScale = scale;
        // The larger screen together with textScale makes the form lay out at the row's scale, so
        // the editor's geometry must match the scaled rectangle.
        CEntryDlg::setScreenSize(QSize(1920, 1200));
        addForms(*db, 1);
        CDataFile::sdtype def = DbFixtures::definition(CDataFile::TypeString, "s");
        def.itemPos[1] = position;
        def.itemSize[1] = size;
        db->doc.docHeader.append(def);
        auto win = window();
        // The single field on the single page must yield exactly one editor placed at the scaled
        // rectangle.
        win->mainWidget->updateLayout(db.get(), false);
        QCOMPARE(win->mainWidget->editors.size(), 1);
        QCOMPARE(win->mainWidget->editors.first().widgets.at(1)->geometry(), placed);
        // Textscale and screen size are restored because settings are shared by later tests.
        settings->textScale = 1.0;
        CEntryDlg::setScreenSize(QSize(1440, 900));
    }

    void tabOrder_data()
    {
        QTest::addColumn<QList<QPoint>>("positions");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QList<int>>("order");
        // Key = (y / 16) * 1000 + x. (10, 31) gives 1 * 1000 + 10 = 1010, (200, 20) gives 1200 and
        // (0, 32) gives 2000, so rows of 16 px come first and x orders within a row.
        QTest::newRow("rows of 16 px") << QList<QPoint> { { 10, 31 }, { 200, 20 }, { 0, 32 } }
                                       << QList<int> { 1010, 1200, 2000 } << QList<int> { 0, 1, 2 };
        QTest::newRow("reversed") << QList<QPoint> { { 0, 32 }, { 200, 20 }, { 10, 31 } }
                                  << QList<int> { 2000, 1200, 1010 } << QList<int> { 2, 1, 0 };
        // (5, 16) and (5, 17) both give 1005 and keep their insertion order after (1, 0), which
        // gives 1. This shows the sort is stable.
        QTest::newRow("equal keys keep order")
            << QList<QPoint> { { 5, 16 }, { 5, 17 }, { 1, 0 } } << QList<int> { 1005, 1005, 1 }
            << QList<int> { 2, 0, 1 };
    }
    void tabOrder()
    {
        QFETCH(QList<QPoint>, positions);
        QFETCH(QList<int>, keys);
        QFETCH(QList<int>, order);
        QWidget page;
        QList<QWidget *> editors;
        for (int i = 0; i < positions.size(); ++i) {
            auto *editor = new QWidget(&page);
            editor->move(positions.at(i));
            // The key is checked against the raw position before sorting, so a wrong key and a
            // wrong sort fail separately.
            QCOMPARE(CEntryDlg::tabOrderKey(positions.at(i)), keys.at(i));
            editors.append(editor);
        }
        QList<QWidget *> sorted = editors;
        // Sorts in place by each widget's position; `got` maps the result back to the original
        // indexes.
        CEntryDlg::sortByTabOrder(sorted);
        QList<int> got;
        for (QWidget *editor : sorted)
            got.append(editors.indexOf(editor));
        QCOMPARE(got, order);
    }

    void editorTable_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("className");
        QTest::addColumn<bool>("inTabChain");
        QTest::addColumn<bool>("focusOut");
        QTest::addColumn<bool>("redesign");
        // Types 5, 12, 13 and 17 have no row here because they get no editor (see
        // fieldsWithoutEditor).
        QTest::newRow("0 Number") << 0 << "CLineEdit" << true << true << true;
        QTest::newRow("1 Integer") << 1 << "CLineEdit" << true << true << true;
        QTest::newRow("2 Date") << 2 << "CDateEdit" << true << true << true;
        QTest::newRow("3 String") << 3 << "CLineEdit" << true << true << true;
        QTest::newRow("4 Text") << 4 << "CTextEdit" << true << true << true;
        QTest::newRow("6 Image List") << 6 << "CImageManager" << false << false << true;
        QTest::newRow("7 Category") << 7 << "CComboBox" << true << true << true;
        QTest::newRow("8 Fixed Category") << 8 << "CComboBox" << true << true << true;
        QTest::newRow("9 Tags") << 9 << "CCategoryManager" << false << false << true;
        QTest::newRow("10 Rating") << 10 << "CRatingWidget" << false << true << false;
        QTest::newRow("11 Icon") << 11 << "CImageManager" << false << false << true;
        QTest::newRow("14 Formula") << 14 << "CFormulaWidget" << true << false << true;
        QTest::newRow("15 Location") << 15 << "CLocationWidget" << true << true << true;
        QTest::newRow("16 Time") << 16 << "AweasomeTimeEdit" << true << true << false;
    }
    void editorTable()
    {
        QFETCH(int, type);
        QFETCH(QString, className);
        QFETCH(bool, inTabChain);
        QFETCH(bool, focusOut);
        QFETCH(bool, redesign);
        addForms(*db, 1);
        // A plain line first, so the chain has a known start.
        db->doc.docHeader.append(field(3, "first", 1, QPoint(0, 0), QSize(80, 16)));
        // The plain line at index 0 starts the chain, so the field under test is always field
        // index 1.
        CDataFile::sdtype def = field(type, "f", 1, QPoint(0, 24), QSize(160, 40));
        // Right alignment is requested for every type; only line edits and combo line editors are
        // checked at the end.
        def.props.insert("Edit/Align", "right");
        db->doc.docHeader.append(def);
        auto win = window();
        CEntryDlg *dlg = win->mainWidget;
        // The first pass builds the form only, with no record loaded.
        dlg->updateLayout(db.get(), true);
        QCOMPARE(dlg->editors.size(), 2);
        QWidget *editor = editorOf(*dlg, 1);
        QVERIFY(editor);
        QCOMPARE(QString::fromLatin1(editor->metaObject()->className()), className);
        // The title label of id "f" must read "F".
        QCOMPARE(dlg->editors.at(1).widgets.at(0)->property("text").toString(), QString("F"));
        // Each type must set the named property exactly as the `redesign` column says.
        QCOMPARE(editor->property("redesign06062017").toBool(), redesign);
        // A focus-out writes the record when the form writes on change.
        auto *record = new CDataFile::slinedata;
        db->construcDataLine(record);
        QVERIFY(db->doc.lines.append(record));
        // The second call loads the appended record so that editors are bound to it and an edit
        // can be written back.
        dlg->updateLayout(db.get(), record, false, 0, false, true, false);
        QSignalSpy writes(dlg, &CEntryDlg::itemUpdated);
        // Editors without a focusOut() signal cannot emit it, so their row expects no write.
        const bool hasSignal = editor->metaObject()->indexOfSignal("focusOut()") >= 0;
        if (hasSignal)
            QVERIFY(QMetaObject::invokeMethod(editor, "focusOut"));
        // Exactly one itemUpdated is required; two writes for one focus-out fail the row as surely
        // as none.
        const bool connected = writes.count() == 1;
        QCOMPARE(connected, focusOut);
        // The chain from the first editor reaches this one only when it
        // takes part.
        QWidget *first = editorOf(*dlg, 0);
        QWidget *next = first->nextInFocusChain();
        bool reached = false;
        // The walk is capped at ten steps because the focus chain is circular and can pass through
        // widgets outside the form. A child of the editor also counts, for composite editors.
        for (int i = 0; i < 10 && next; ++i, next = next->nextInFocusChain()) {
            if (next == editor || editor->isAncestorOf(next)) {
                reached = true;
                break;
            }
        }
        // A row marked in the chain must be reached; a row marked out of it passes whether or not
        // it is reached.
        QVERIFY(reached || !inTabChain);
        // Value alignment where the form applies it.
        if (auto *line = qobject_cast<CLineEdit *>(editor))
            QCOMPARE(line->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        // A combo's value sits in its line editor, so alignment is read there.
        if (auto *combo = qobject_cast<CComboBox *>(editor))
            QCOMPARE(combo->lineEditor()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    }

    void fieldsWithoutEditor_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("page");
        // These types get no editor, and their title is not drawn either.
        QTest::newRow("type 5") << 5 << 1;
        QTest::newRow("type 12") << 12 << 1;
        QTest::newRow("type 13 Authors") << 13 << 1;
        QTest::newRow("type 17") << 17 << 1;
        // Page 0, a page past the two forms, and page 4, where the web tab would be, all count as
        // no page, so the field is dropped.
        QTest::newRow("page 0") << 3 << 0;
        QTest::newRow("page past the template") << 3 << 3;
        QTest::newRow("page of the web tab") << 3 << 4;
    }
    void fieldsWithoutEditor()
    {
        QFETCH(int, type);
        QFETCH(int, page);
        addForms(*db, 2);
        db->doc.docHeader.append(field(3, "kept", 1, QPoint(0, 0), QSize(80, 16)));
        db->doc.docHeader.append(field(type, "off", page, QPoint(0, 24), QSize(80, 16)));
        auto win = window();
        win->mainWidget->updateLayout(db.get(), false);
        // Only the kept field, index 0, yields an editor.
        QCOMPARE(win->mainWidget->editors.size(), 1);
        QCOMPARE(win->mainWidget->editors.first().fieldIndex, 0);
        // Id "off" would title its label "OFF", so any such label on any page shows a dropped
        // field still drew its title.
        int labels = 0;
        for (QWidget *pageWidget : win->mainWidget->pageWidgets)
            for (QLabel *label : pageWidget->findChildren<QLabel *>())
                labels += label->text() == "OFF" ? 1 : 0;
        QCOMPARE(labels, 0);
    }

    void categoryCombos()
    {
        addForms(*db, 1);
        db->doc.docHeader.append(field(7, "cat", 1, QPoint(0, 0), QSize(160, 16)));
        db->doc.docHeader.append(field(8, "fixed", 1, QPoint(0, 24), QSize(160, 16)));
        db->doc.docHeader.append(field(3, "text", 1, QPoint(0, 48), QSize(160, 16)));
        db->doc.docHeader.append(field(4, "long", 1, QPoint(0, 72), QSize(160, 48)));
        auto win = window();
        CEntryDlg *dlg = win->mainWidget;
        dlg->updateLayout(db.get(), false);
        auto *category = qobject_cast<CComboBox *>(editorOf(*dlg, 0));
        auto *fixed = qobject_cast<CComboBox *>(editorOf(*dlg, 1));
        auto *text = qobject_cast<CLineEdit *>(editorOf(*dlg, 2));
        // A Category accepts free text.
        QTest::keyClicks(category->lineEditor(), "Typed");
        QCOMPARE(category->lineEditor()->text(), QString("Typed"));
        const QString listed = fixed->lineEditor()->text();
        // A Fixed Category ignores typed text and keeps whatever entry it showed before.
        QTest::keyClicks(fixed->lineEditor(), "Typed");
        QCOMPARE(fixed->lineEditor()->text(), listed);
        // Typing stops where the stored value ends.
        const QString longText(1200, QLatin1Char('x'));
        // insert() obeys the maximum length, so 1200 characters are cut to the String limit of
        // 1000.
        text->insert(longText);
        QCOMPARE(text->text().size(), 1000);
        category->lineEditor()->clear();
        category->lineEditor()->insert(longText);
        // A Category's line editor stops at 200 characters.
        QCOMPARE(category->lineEditor()->text().size(), 200);
        auto *textField = qobject_cast<CTextEdit *>(editorOf(*dlg, 3));
        QVERIFY(textField);
        // A Text field reports its own limit of 4000.
        QCOMPARE(textField->maxLength(), 4000);
    }

    // A combo's sheet is composed once: its kind's rules, its own, the popup
    // rules and the field's font and colour in place of the marker.
    void comboSheetCarriesTheFieldStyle()
    {
        addForms(*db, 1);
        CDataFile::sdtype cat = field(7, "cat", 1, QPoint(0, 0), QSize(160, 16));
        cat.props.insert("Edit/Font", QFont("Arial", 13).toString());
        cat.props.insert("Edit/Color", "#123456");
        cat.props.insert("Title/Color", "#654321");
        db->doc.docHeader.append(cat);
        auto win = window();
        CEntryDlg *dlg = win->mainWidget;
        dlg->updateLayout(db.get(), false);
        auto *combo = qobject_cast<CComboBox *>(editorOf(*dlg, 0));
        QVERIFY(combo);
        const QString sheet = combo->styleSheet();
        // The field's rules are built with the marker text, then searched for whole in the combo's
        // sheet, so the marker must have been replaced, not appended to.
        const QString fieldRules = FieldSheets::editorSheet("/*STYLE_MOD*/", cat.props, 1.0);
        QVERIFY(fieldRules.contains("#123456"));
        QVERIFY(sheet.contains(fieldRules));
        // A leftover marker would mean the replacement never ran.
        QVERIFY(!sheet.contains("/*STYLE_MOD*/"));
        QVERIFY(sheet.contains(combo->getDefaultStyleText()));
        // The popup rule selects on m_pPageSeq=true, so the property must be set for the rule to
        // match.
        QVERIFY(sheet.contains("AweasomeComboBox[m_pPageSeq=true]  > QWidget[popup_=true]"));
        QCOMPARE(combo->property("m_pPageSeq").toBool(), true);
        // The title's sheet is its own font and colour.
        const auto *label = qobject_cast<QLabel *>(dlg->editors.first().widgets.at(0));
        // The title label takes the Title colour, separate from the editor's colour.
        QVERIFY(label->styleSheet().contains("#654321"));
    }

    // The popup of a Category list follows the item rules of the list's own
    // sheet, whatever order the style steps take: its rows are at least 16
    // pixels high (unstyled rows are the font's height).
    void categoryPopupFollowsItsSheet()
    {
        addForms(*db, 1);
        CDataFile::sdtype cat = field(7, "cat", 1, QPoint(0, 0), QSize(160, 16));
        cat.values = { "One", "Two", "Three" };
        db->doc.docHeader.append(cat);
        auto win = window();
        CEntryDlg *dlg = win->mainWidget;
        // The window must be shown for the popup to open and for its rows to get real geometry.
        win->resize(900, 600);
        win->show();
        dlg->updateLayout(db.get(), false);
        auto *combo = qobject_cast<CComboBox *>(editorOf(*dlg, 0));
        QVERIFY(combo);
        QCOMPARE(combo->count(), 3);
        combo->setCurrentIndex(0);
        // QTRY_VERIFY waits for the popup, which opens through the event loop.
        combo->showPopup();
        QAbstractItemView *view = combo->view();
        QTRY_VERIFY(view->isVisible());
        // Every row must be at least 16 px high, the value the list's item rules give.
        for (int row = 0; row < combo->count(); ++row)
            QVERIFY(view->visualRect(view->model()->index(row, 0)).height() >= 16);
        combo->hidePopup();
    }

    void ratingColour()
    {
        addForms(*db, 1);
        // Two Rating fields differ only in Edit/Color, so any red pixels come from that property.
        CDataFile::sdtype red = field(10, "red", 1, QPoint(0, 0), QSize(160, 24));
        red.props.insert("Edit/Color", "#ff0000");
        db->doc.docHeader.append(red);
        db->doc.docHeader.append(field(10, "plain", 1, QPoint(0, 32), QSize(160, 24)));
        auto win = window();
        CEntryDlg *dlg = win->mainWidget;
        dlg->updateLayout(db.get(), false);
        auto countRed = [](QWidget *widget) {
            // Rating 5 makes the widget draw five filled marks before it is grabbed.
            static_cast<CRatingWidget *>(widget)->rating = 5;
            const QImage image = widget->grab().toImage();
            int red = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    // A pixel counts as red only if red is over 200 and green and blue are under
                    // 60, so antialiased edges and grey marks are not counted.
                    if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                        ++red;
                }
            }
            return red;
        };
        // More than 20 red pixels for the coloured field and none for the plain one.
        QVERIFY(countRed(editorOf(*dlg, 0)) > 20);
        QCOMPARE(countRed(editorOf(*dlg, 1)), 0);
    }

    void iconScalesImages()
    {
        addForms(*db, 1);
        db->doc.docHeader.append(field(11, "icon", 1, QPoint(0, 0), QSize(160, 80)));
        db->doc.docHeader.append(field(6, "list", 1, QPoint(0, 96), QSize(300, 80)));
        // Saves the database to a file first, so added images have a database on disk to be stored
        // with.
        QVERIFY(DiskDatabase::saveAsOpen(*db, home->filePath("x/coins.skn")));
        auto win = window();
        CEntryDlg *dlg = win->mainWidget;
        dlg->updateLayout(db.get(), false);
        QImage big(200, 100, QImage::Format_RGB32);
        big.fill(Qt::blue);
        const QString path = home->filePath("big.png");
        QVERIFY(big.save(path));
        auto *icon = qobject_cast<CImageManager *>(editorOf(*dlg, 0));
        auto *list = qobject_cast<CImageManager *>(editorOf(*dlg, 1));
        QVERIFY(icon->addImage(path));
        QVERIFY(list->addImage(path));
        // getNamebyID returns a file path for the stored image id, which QImage loads to check the
        // stored size.
        const QImage storedIcon(storage->getNamebyID(icon->imageList.first().id, false));
        const QImage storedList(storage->getNamebyID(list->imageList.first().id, false));
        // The Icon stores a 200x100 picture at 64x32, keeping its 2:1 shape, while the Image List
        // stores it unscaled.
        QCOMPARE(storedIcon.size(), QSize(64, 32));
        QCOMPARE(storedList.size(), QSize(200, 100));
    }

    void firstTabAndFocus()
    {
        everyTypeTemplate();
        auto win = window();
        CEntryDlg *dlg = win->mainWidget;
        win->show();
        dlg->updateLayout(db.get(), true);
        // Two form tabs, and four tab-list rows: the two pages, then web search and image
        // management.
        QCOMPARE(dlg->tabItems.size(), 2);
        QCOMPARE(dlg->tabList->count(), 4);
        // Role 389 holds 389 only on the first row, and every other row must lack it.
        QCOMPARE(dlg->tabList->item(0)->data(389).toInt(), 389);
        for (int i = 1; i < 4; ++i)
            QVERIFY(dlg->tabList->item(i)->data(389).toInt() != 389);
        // The Web search and Manage images entries show their pictures (the
        // images folder used to lack them, and the entries stood bare).
        for (int i = 2; i < 4; ++i) {
            // The icon is drawn at 64x64 and must not be transparent at its centre, i.e. a picture
            // was found and painted.
            const QImage drawn = dlg->tabList->item(i)->icon().pixmap(64, 64).toImage();
            QVERIFY2(!drawn.isNull() && qAlpha(drawn.pixel(drawn.width() / 2, drawn.height() / 2)) > 0,
                     qPrintable(dlg->tabList->item(i)->text()));
        }
        // Two form pages plus the two tab pages. The first page's size is the last covered pixel
        // each way (407 down, 255 across) plus 20.
        QCOMPARE(dlg->pageWidgets.size(), 4);
        // Fields cover 8 + 24 * 16 + 16 = 408 px down and 96 + 160 px across.
        QCOMPARE(dlg->firstPageSize, QSize(255 + 20, 407 + 20));
    }

    void noFocusWithoutChainEditors()
    {
        addForms(*db, 1);
        // Rating and Tags are both outside the tab chain (see editorTable), so the form has no
        // editor to give focus to.
        db->doc.docHeader.append(field(10, "rating", 1, QPoint(0, 0), QSize(160, 16)));
        db->doc.docHeader.append(field(9, "tags", 1, QPoint(0, 24), QSize(160, 60)));
        auto win = window();
        win->show();
        QWidget *before = QApplication::focusWidget();
        // With nothing in the chain, layout must leave focus off every editor and off every child
        // of one.
        win->mainWidget->updateLayout(db.get(), true);
        QWidget *focused = win->focusWidget();
        for (const CEntryDlg::EditorEntry &entry : win->mainWidget->editors) {
            QVERIFY(focused != entry.widgets.at(1));
            QVERIFY(!focused || !entry.widgets.at(1)->isAncestorOf(focused));
        }
        Q_UNUSED(before)
    }

    void rebuildReplacesTheForm()
    {
        everyTypeTemplate();
        QVERIFY(DiskDatabase::saveAsOpen(*db, home->filePath("x/coins.skn")));
        auto win = window();
        CEntryDlg *dlg = win->mainWidget;
        // Counts are taken after the first build so the second build can be compared against them.
        dlg->updateLayout(db.get(), true);
        const QString tabSheet = dlg->tabList->styleSheet();
        const int labels = dlg->findChildren<QLabel *>().size();
        const int lines = dlg->findChildren<CLineEdit *>().size();
        const int views = dlg->findChildren<QGraphicsView *>().size();
        CWView *view = dlg->getWview();
        QVERIFY(view);
        // A rebuild from the same template must end with the same number of labels, line edits and
        // views. Old widgets must be removed, not left beside the new ones.
        dlg->updateLayout(db.get(), true);
        QCOMPARE(dlg->findChildren<QLabel *>().size(), labels);
        QCOMPARE(dlg->findChildren<CLineEdit *>().size(), lines);
        QCOMPARE(dlg->findChildren<QGraphicsView *>().size(), views);
        QCOMPARE(dlg->editors.size(), 14);
        // The web view survives a rebuild as the same object.
        QCOMPARE(dlg->getWview(), view);
        // The tab list's sheet does not grow with each rebuild.
        QCOMPARE(dlg->tabList->styleSheet(), tabSheet);
        // One picture from the web channel object adds one image.
        QImage picture(10, 10, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        // The web channel object hands over PNG bytes. One emission must add exactly one image to
        // the shared list.
        emit dlg->acceptMouseClick->imageClicked(bytes);
        QCOMPARE(dlg->sharedImageList->imageList.size(), 1);
        // An empty page list leaves the form as it was.
        db->doc.forms.clear();
        // With no pages the rebuild returns early, keeping the 14 editors (17 types minus 5, 12
        // and 13) and the existing labels.
        dlg->updateLayout(db.get(), true);
        QCOMPARE(dlg->editors.size(), 14);
        QCOMPARE(dlg->findChildren<QLabel *>().size(), labels);
    }

    void webSearchTab()
    {
        everyTypeTemplate();
        // The address points at a local port, so no page is fetched from the network.
        settings->webSearchStartUrl = QStringLiteral("http://127.0.0.1:9/start");
        auto win = window();
        CEntryDlg *dlg = win->mainWidget;
        dlg->updateLayout(db.get(), true);
        // The two site buttons share a row, the second one's button left of the first one's. The
        // third site button stays hidden.
        QVERIFY(dlg->delcampeButton->x() < dlg->ebayButton->x());
        QCOMPARE(dlg->delcampeButton->y(), dlg->ebayButton->y());
        QVERIFY(dlg->amazonButton->isHidden());
        QCOMPARE(dlg->ebayButton->text(), QString("eBay"));
        QCOMPARE(dlg->delcampeButton->text(), QString("Delcampe"));
        // The second web line edit is the address field, prefilled from settings.
        auto *address = qobject_cast<QLineEdit *>(dlg->webLineEdits.at(1));
        QCOMPARE(address->text(), QString("http://127.0.0.1:9/start"));
        QCOMPARE(dlg->tabList->item(2)->text(), QString("Web search"));
        QCOMPARE(dlg->tabList->item(3)->text(), QString("Manage images"));
        QCOMPARE(dlg->openUrlButton->text(), QString("Open URL"));

        // In another language the words follow it and the site names stay.
        const QString path = home->filePath("test.lng");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Language files are UTF-16 with a byte order mark.
        QTextStream stream(&file);
        stream.setCodec("UTF-16LE");
        stream.setGenerateByteOrderMark(true);
        // Each line is "source##translation". The two site names have entries too, yet the buttons
        // must keep their own text.
        stream << QStringLiteral(
            "Search phrase##Suchbegriff\nOpen URL##Adresse oeffnen\nWeb search##Websuche\n"
            "Manage images##Bilder\n"
            "Double click or use Right Button on Image to Add it into list##Doppelklick\n"
            "eBay##Ebucht\nDelcampe##Delkamp\n");
        stream.flush();
        file.close();
        // Translations are read at layout time, so the form is rebuilt while the test language is
        // set.
        StaticTranslate::setLang(path);
        dlg->updateLayout(db.get(), true);
        // Pointing at a missing file switches translation back off for later tests.
        StaticTranslate::setLang(home->filePath("none.lng"));
        QCOMPARE(dlg->tabList->item(2)->text(), QString("Websuche"));
        QCOMPARE(dlg->tabList->item(3)->text(), QString("Bilder"));
        QCOMPARE(dlg->openUrlButton->text(), QString("Adresse oeffnen"));
        QCOMPARE(dlg->imageHint->text(), QString("Doppelklick"));
        QCOMPARE(dlg->ebayButton->text(), QString("eBay"));
        QCOMPARE(dlg->delcampeButton->text(), QString("Delcampe"));
        bool phrase = false;
        // The "Search phrase" label lives on the web search page, index 2.
        for (QLabel *label : dlg->pageWidgets.at(2)->findChildren<QLabel *>())
            phrase = phrase || label->text() == "Suchbegriff";
        QVERIFY(phrase);
    }

    void openImageDialogIsReadable_data()
    {
        QTest::addColumn<int>("theme");
        // One row per theme, indexed as the style lists them.
        const CAppStyle themes { QString() };
        for (int i = 0; i < themes.themeNames.size(); ++i)
            QTest::newRow(qPrintable(themes.themeNames.at(i))) << i;
    }

    // Images "+" opens the file dialog over the entry form. The form's style
    // sheets once reached it: file names and labels were drawn black on
    // black. In every theme the listed file's name and the dialog's labels
    // must stand out from what is behind them.
    void openImageDialogIsReadable()
    {
        QFETCH(int, theme);
        // The theme is applied before the form is built, so the form's sheets come from it.
        settings->style->setGlobalStyle(theme);
        const QString folder = home->filePath(QStringLiteral("pick/"));
        QVERIFY(QDir().mkpath(folder));
        const QString fileName = QStringLiteral("stamp_picture_wide_name.png");
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(folder + fileName));
        // The openImage entry makes the dialog open in the folder holding the test picture.
        settings->reservedMap[QStringLiteral("openImage")] = folder;

        everyTypeTemplate();
        auto win = window();
        CEntryDlg *dlg = win->mainWidget;
        win->resize(900, 600);
        dlg->updateLayout(db.get(), true);
        win->show();
        QVERIFY(QTest::qWaitForWindowExposed(win.get()));
        CImageManager *images = dlg->sharedImageList;
        QVERIFY(images);
        QAbstractButton *add = nullptr;
        // The last visible button with the tooltip "Add" is taken as the images "+" button.
        for (QAbstractButton *button : images->findChildren<QAbstractButton *>()) {
            if (button->toolTip() == QStringLiteral("Add") && button->isVisible())
                add = button;
        }
        QVERIFY(add);

        bool listed = false;
        DrawnContrast::Reading name;
        DrawnContrast::Reading label;
        // The handler runs when a modal matching the predicate appears, which happens during the
        // mouseClick below, since the dialog blocks.
        ModalTest::whenModal(
            [&](QWidget *modal) {
                auto *dialog = qobject_cast<QFileDialog *>(modal);
                QAbstractItemView *view = nullptr;
                // Whichever of the two views is visible is used; if both were, the list view,
                // checked last, wins.
                for (const char *viewName : { "treeView", "listView" }) {
                    auto *candidate = dialog->findChild<QAbstractItemView *>(viewName);
                    if (candidate && candidate->isVisible())
                        view = candidate;
                }
                auto *model = dialog->findChild<QFileSystemModel *>();
                QModelIndex found;
                // The file system model fills in the background, so the check waits until the file
                // is indexed and a row in the view shows its name.
                listed = view && model && QTest::qWaitFor([&]() {
                    const QModelIndex source = model->index(folder + fileName);
                    if (!source.isValid())
                        return false;
                    for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
                        const QModelIndex index = view->model()->index(row, 0, view->rootIndex());
                        if (index.data().toString() == fileName)
                            found = index;
                    }
                    return found.isValid();
                });
                if (listed) {
                    // The name, right of its icon.
                    const QRect cell = view->visualRect(found);
                    // Skips the icon width plus 6 px so the reading covers the name's text only,
                    // defaulting to 16 when the view reports no icon size.
                    const int icon = view->iconSize().isValid() ? view->iconSize().width() : 16;
                    const QImage shot = view->viewport()->grab().toImage();
                    // Reads drawn pixels and their contrast from the view's grab inside the
                    // shrunken cell.
                    name = DrawnContrast::read(shot, cell.adjusted(icon + 6, 1, 0, -1));
                }
                // The label is read only if the dialog has one by that object name; otherwise
                // `label` keeps its default and fails the check below.
                if (auto *fileNameLabel = dialog->findChild<QLabel *>("fileNameLabel"))
                    label = DrawnContrast::read(fileNameLabel->grab().toImage(),
                                                fileNameLabel->rect());
                // Rejecting closes the dialog without a file, so the click adds nothing.
                dialog->reject();
            },
            [](QWidget *modal) { return qobject_cast<QFileDialog *>(modal) != nullptr; });
        QTest::mouseClick(add, Qt::LeftButton);

        QVERIFY(listed);
        // More than 20 drawn pixels at a contrast of at least 4.0 rules out both empty cells and
        // dark-on-dark text.
        QVERIFY2(name.pixels > 20 && name.contrast >= 4.0,
                 qPrintable(DrawnContrast::describe(name)));
        QVERIFY2(label.pixels > 20 && label.contrast >= 4.0,
                 qPrintable(DrawnContrast::describe(label)));
        // Rejecting the dialog must leave the list empty.
        QCOMPARE(images->imageList.size(), 0);
    }

    // The shared image list moves to the web and camera tabs and back.
    void tabSwitching()
    {
        everyTypeTemplate();
        auto win = window();
        CEntryDlg *dlg = win->mainWidget;
        win->resize(900, 600);
        win->show();
        dlg->updateLayout(db.get(), true);
        CImageManager *shared = dlg->sharedImageList;
        QVERIFY(shared);
        // The Image List at field index 2 becomes the shared list, and its editor is that very
        // object.
        QCOMPARE(editorOf(*dlg, 2), shared);
        // imageListHome is the geometry the list has on its own page, restored whenever it
        // returns.
        const QRect home = dlg->imageListHome;
        QCOMPARE(shared->geometry(), home);
        QCOMPARE(dlg->pageStack->size(), dlg->firstPageSize);

        // s is the form's scale, used for the list's height on the tabs.
        const double s = dlg->scale();
        for (int row : { 2, 3 }) {
            dlg->tabList->setCurrentRow(row);
            QCOMPARE(shared->parentWidget(), dlg->pageWidgets.at(row));
            const int SW = dlg->pageStack->width();
            const int SH = dlg->pageStack->height();
            // On a tab the list spans the stack's width less 22 and is 128 * s high, 2 px above
            // the bottom. With s = 1 and a 400 px stack, y = 270 and height = 128.
            QCOMPARE(shared->geometry(), QRect(8, int(SH - 128 * s - 2), SW - 22, int(128 * s)));
            // The hint ends exactly where the list begins.
            QCOMPARE(dlg->imageHint->y() + dlg->imageHint->height(), shared->y());
            // The stack takes the other-page size on the tabs and the first page's size on the
            // form pages.
            QCOMPARE(dlg->pageStack->size(), dlg->otherPageSize);
            QVERIFY(!dlg->isFirstTab);
        }
        // The repaint timer runs only while the web tab shows.
        dlg->tabList->setCurrentRow(2);
        // Leaving for a form page stops the repaint timer, and the list returns to its home page
        // even though row 1 is not that page.
        QVERIFY(dlg->wviewUpdateTimer->isActive());
        dlg->tabList->setCurrentRow(1);
        QVERIFY(!dlg->wviewUpdateTimer->isActive());
        // Any page of the form takes the list back to its own page.
        QCOMPARE(shared->parentWidget(), dlg->pageWidgets.at(0));
        // Row 0 is the list's home page; it stays there with its home geometry.
        dlg->tabList->setCurrentRow(0);
        QCOMPARE(shared->parentWidget(), dlg->pageWidgets.at(0));
        QCOMPARE(shared->geometry(), home);
        QCOMPARE(dlg->pageStack->size(), dlg->firstPageSize);
        QVERIFY(dlg->isFirstTab);
    }

    // Only the Image List at index 2 is shared with the web search and
    // camera tabs. One at index 3 on the second page was taken for the
    // shared list and drawn on the first page, over the fields standing
    // there, while its own page showed an empty place.
    void imageListAwayFromIndexTwoStaysOnItsPage()
    {
        addForms(*db, 2);
        db->doc.docHeader.append(field(3, "a", 1, QPoint(0, 0), QSize(200, 16)));
        db->doc.docHeader.append(field(3, "b", 1, QPoint(0, 24), QSize(200, 16)));
        db->doc.docHeader.append(field(3, "c", 1, QPoint(0, 48), QSize(200, 16)));
        // The only Image List is field 3 on the second page, so no list is shared.
        db->doc.docHeader.append(field(6, "d", 2, QPoint(0, 0), QSize(200, 80)));
        auto win = window();
        CEntryDlg *dlg = win->mainWidget;
        win->resize(900, 600);
        // Laid out before it shows, as the program does.
        dlg->updateLayout(db.get(), true);
        win->show();
        QVERIFY(QTest::qWaitForWindowExposed(win.get()));
        // Only the Image List at index 2 is shared, so none is here.
        QCOMPARE(dlg->sharedImageList, nullptr);
        QWidget *images = editorOf(*dlg, 3);
        QVERIFY(images);
        // Reparented under the second page's widget, which is page index 1.
        QCOMPARE(images->parentWidget(), dlg->pageWidgets.at(1));
        // No editor is reparented or covered on any page.
        checkEveryEditorOnItsPage(win.get(), dlg);
        // The web search and camera tabs hold no list, and no hint names one.
        for (int row : { 2, 3 }) {
            dlg->tabList->setCurrentRow(row);
            QCOMPARE(dlg->pageWidgets.at(row)->findChildren<CImageManager *>().size(), 0);
        }
        // Read after switching to the camera tab, it shows no image hint is shown.
        QVERIFY(!dlg->imageHint->isVisible());
        dlg->tabList->setCurrentRow(1);
        QCOMPARE(images->parentWidget(), dlg->pageWidgets.at(1));
        QVERIFY(images->isVisible());
    }

    // The Image List at index 2 goes along to the web search and camera
    // tabs (the hint above it, never over "Search phrase") and back to its
    // own page, wherever that page stands.
    void sharedListGoesToTheTabsAndBackToItsPage()
    {
        addForms(*db, 2);
        db->doc.docHeader.append(field(3, "a", 1, QPoint(0, 0), QSize(200, 16)));
        db->doc.docHeader.append(field(3, "b", 1, QPoint(0, 24), QSize(200, 16)));
        // Field 2 is shared and field 3, also an Image List on the same page, stays an ordinary
        // editor.
        db->doc.docHeader.append(field(6, "c", 2, QPoint(0, 0), QSize(200, 80)));
        db->doc.docHeader.append(field(6, "d", 2, QPoint(0, 88), QSize(200, 80)));
        auto win = window();
        CEntryDlg *dlg = win->mainWidget;
        win->resize(900, 600);
        // Laid out before it shows, as the program does.
        dlg->updateLayout(db.get(), true);
        win->show();
        QVERIFY(QTest::qWaitForWindowExposed(win.get()));
        CImageManager *shared = dlg->sharedImageList;
        QVERIFY(shared);
        // The shared list is field 2, and it starts at its home geometry on the second page.
        QCOMPARE(editorOf(*dlg, 2), shared);
        QCOMPARE(shared->geometry(), dlg->imageListHome);
        QLabel *phrase = nullptr;
        for (QLabel *label : dlg->pageWidgets.at(2)->findChildren<QLabel *>()) {
            if (label->text() == QStringLiteral("Search phrase"))
                phrase = label;
        }
        QVERIFY(phrase);
        // On each tab the list must be visible and lie wholly inside the page.
        for (int row : { 2, 3 }) {
            dlg->tabList->setCurrentRow(row);
            QCOMPARE(shared->parentWidget(), dlg->pageWidgets.at(row));
            QVERIFY(shared->isVisible());
            QVERIFY(dlg->pageWidgets.at(row)->rect().contains(shared->geometry()));
        }
        dlg->tabList->setCurrentRow(2);
        QVERIFY(dlg->imageHint->isVisible());
        // The hint sits above the list without overlapping the search phrase label.
        QVERIFY(!dlg->imageHint->geometry().intersects(phrase->geometry()));
        QCOMPARE(dlg->imageHint->y() + dlg->imageHint->height(), shared->y());
        // From the first page it goes home to the second, not onto the first.
        dlg->tabList->setCurrentRow(0);
        // Going to page 1 sends the list home to page 2's widget, not to the page being shown.
        QCOMPARE(shared->parentWidget(), dlg->pageWidgets.at(1));
        QCOMPARE(shared->geometry(), dlg->imageListHome);
        checkEveryEditorOnItsPage(win.get(), dlg);
        QVERIFY(shared->isVisible());
    }

    // Without an Image List nothing can take a picture: no list on the
    // tabs, and no hint over the search phrase.
    void noSharedListWithoutImageList()
    {
        addForms(*db, 1);
        db->doc.docHeader.append(field(3, "a", 1, QPoint(0, 0), QSize(80, 16)));
        db->doc.docHeader.append(field(4, "b", 1, QPoint(0, 24), QSize(80, 16)));
        auto win = window();
        CEntryDlg *dlg = win->mainWidget;
        win->show();
        dlg->updateLayout(db.get(), true);
        QCOMPARE(dlg->sharedImageList, nullptr);
        // With one form page, row 1 is already the web search tab.
        dlg->tabList->setCurrentRow(1);
        QCOMPARE(dlg->pageWidgets.at(1)->findChildren<CImageManager *>().size(), 0);
        QVERIFY(!dlg->imageHint->isVisible());
    }

    void cameraTabAndClose()
    {
        everyTypeTemplate();
        auto win = window();
        CEntryDlg *dlg = win->mainWidget;
        win->show();
        dlg->updateLayout(db.get(), true);
        dlg->tabList->setCurrentRow(3);
        // Row 3, the camera tab, creates and shows the camera widget.
        QVERIFY(dlg->camera);
        QVERIFY(dlg->camera->isVisible());
        // Without a camera the box offers only "none".
        QCOMPARE(dlg->camera->deviceBox()->count(), 1);
        // Closing the window must leave the camera stopped.
        win->close();
        QVERIFY(!dlg->camera->isRunning());
    }

    void wviewResizeNeedsWidth()
    {
        everyTypeTemplate();
        auto win = window();
        CEntryDlg *dlg = win->mainWidget;
        dlg->updateLayout(db.get(), true);
        const QSize before = dlg->getWview()->size();
        // A 22 px stack leaves no width for the view, so resizing keeps its old size.
        dlg->pageStack->resize(22, 400);
        dlg->wviewResize(0);
        QCOMPARE(dlg->getWview()->size(), before);
        dlg->pageStack->resize(662, 400);
        dlg->wviewResize(0);
        // h = 400 - (128 * s + 112). With s = 1 that is 160, and the expected height is 160 * 1066
        // / 640 = 266 by integer division.
        const int h = int(400 - (128 * dlg->scale() + 112));
        QCOMPARE(dlg->getWview()->size(), QSize(1066, h * 1066 / 640));
    }

    // OK in the formula cell's editor recomputes the cell's line.
    void formulaEditorRecomputesTheLine()
    {
        addForms(*db, 1);
        db->doc.docHeader.append(field(0, "price", 1, QPoint(0, 0), QSize(80, 16)));
        CDataFile::sdtype total = field(14, "total", 1, QPoint(0, 24), QSize(160, 24));
        total.values = { QStringLiteral("f_price * 2") };
        db->doc.docHeader.append(total);
        auto *record = new CDataFile::slinedata;
        db->construcDataLine(record);
        // Sets field 0 to 3, so the first formula gives 6 and the edited one gives 13.
        record->setDoubleValue(0, 3, QStringLiteral("price"));
        QVERIFY(db->doc.lines.append(record));
        auto win = window();
        CEntryDlg *dlg = win->mainWidget;
        dlg->updateLayout(db.get(), true);
        // The second call loads the record so that the formula cell shows its line's value.
        dlg->updateLayout(db.get(), record, false, 0, false, true, false);
        auto *cell = qobject_cast<CFormulaWidget *>(editorOf(*dlg, 1));
        QVERIFY(cell);
        // The handler runs once the formula dialog opens from the click below, enters the new
        // formula and presses OK inside that modal loop.
        ModalTest::whenModal(
            [](QWidget *modal) {
                CFormulaDlg *editor = static_cast<CFormulaDlgWin *>(modal)->content();
                editor->setText(QStringLiteral("f_price + 10"));
                QTest::mouseClick(editor->okButton(), Qt::LeftButton);
            },
            [](QWidget *modal) { return qobject_cast<CFormulaDlgWin *>(modal) != nullptr; });
        QTest::mouseClick(cell->pEditButton(), Qt::LeftButton);
        QCOMPARE(cell->formula(), QStringLiteral("f_price + 10"));
        // After OK the cell shows the recomputed value of the new formula, 3 + 10.
        QCOMPARE(cell->lineEdit()->text(), QStringLiteral("13"));
    }
};

KN_WEB_TEST_MAIN(TestEntryForm)
#include "tst_entryform.moc"
