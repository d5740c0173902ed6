/*
 * Qt Test cases for CFormulaWidget, the formula cell: the look formulaCellButtonLook computes for
 * each scale and factor, the edit button's size, icon, tooltip and layout, the mass-edit mark a
 * click toggles, and the round trip through the modal CFormulaDlgWin editor. One settings object
 * and one data file, built in initTestCase with a two-field header, serve every cell. Editors are
 * caught with ModalTest::whenModal, which is registered before the call that opens them and then
 * either closes the window or types into it and presses OK.
 */
#include "../widgets/modalhelpers.h"
#include "aweasomepushbutton.h"
#include "aweasomepushbuttoncontainer.h"
#include "cappsettings.h"
#include "cdatafile.h"
#include "cformuladlg.h"
#include "cformuladlgwin.h"
#include "cformulawidget.h"
#include "clineedit.h"
#include "testsupport.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The formula cell: its edit button's look, the geometry, the mass-edit
// marks, and the formula editor it opens.
class TestFormulaWidget : public QObject
{
    Q_OBJECT

private:
    // Built once in initTestCase and shared by every test function without being reset, so a
    // change to the header or settings in one test would carry into the next.
    std::unique_ptr<TestSupport::KnHome> m_home;
    std::unique_ptr<CAppSettings> m_settings;
    std::unique_ptr<CDataFile> m_db;

private slots:
    void initTestCase()
    {
        m_home = std::make_unique<TestSupport::KnHome>();
        m_settings = std::make_unique<CAppSettings>();
        m_db = std::make_unique<CDataFile>(nullptr, m_settings.get(), false);
        m_db->clearDoc();
        CDataFile::sdtype price;
        price.type = CDataFile::TypeNumber;
        price.id = QStringLiteral("price");
        price.title = QStringLiteral("Price");
        CDataFile::sdtype total;
        total.type = 14;
        total.id = QStringLiteral("total");
        total.title = QStringLiteral("Total");
        // The first value of this entry is the default text editorRoundTrip expects the editor to
        // show for an item whose own formula is empty.
        total.values = { QStringLiteral("f_price * 2") };
        m_db->doc.docHeader = { price, total };
    }

    void buttonLook_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("factor");
        QTest::addColumn<int>("side");
        QTest::addColumn<double>("circle");
        QTest::addColumn<bool>("left");
        QTest::addColumn<bool>("top");
        // Side is 25 times the scale, truncated: 1.5 gives 37 and 0.77 gives 19. The 0.77 row
        // expects the same circle and padding as 1.5 at 75, while its side and icon still follow
        // 0.77.
        QTest::newRow("1.0") << 1.0 << 100 << 25 << 0.55 << false << false;
        QTest::newRow("1.5 at 100") << 1.5 << 100 << 37 << 0.7 << true << false;
        QTest::newRow("1.5 at 75") << 1.5 << 75 << 37 << 0.4 << true << true;
        QTest::newRow("1.5 at 150") << 1.5 << 150 << 37 << -1.0 << false << false;
        QTest::newRow("0.77 at 75 counts as 1.5") << 0.77 << 75 << 19 << 0.4 << true << true;
        QTest::newRow("2.0") << 2.0 << 100 << 50 << 0.8 << false << true;
    }

    void buttonLook()
    {
        QFETCH(double, scale);
        QFETCH(int, factor);
        QFETCH(int, side);
        QFETCH(double, circle);
        QFETCH(bool, left);
        QFETCH(bool, top);
        const CircleButtonLook look = formulaCellButtonLook(scale, factor);
        QCOMPARE(look.buttonSide, side);
        // Icon size is checked as 50 times the scale, truncated, in every row: 1.5 gives 75 and
        // 0.77 gives 38.
        QCOMPARE(look.iconSize, int(50 * scale));
        QCOMPARE(look.circleScale, circle);
        QCOMPARE(look.hasPaddingLeft, left);
        QCOMPARE(look.hasPaddingTop, top);
        // A padding value is only compared when its flag is set.
        if (left)
            QCOMPARE(look.paddingLeft, 0);
        if (top)
            QCOMPARE(look.paddingTop, 0.0);
    }

    void buttonAndGeometry()
    {
        // The look depends on the text scale, so it is fixed at 1.0 here to get the 25-pixel
        // button of the first buttonLook row.
        m_settings->textScale = 1.0;
        CFormulaWidget cell(nullptr, m_db.get(), m_settings.get(), nullptr, -1);
        AweasomePushButton *button = cell.pEditButton();
        QCOMPARE(button->size(), QSize(25, 25));
        // The button widens its icon by its own glyph correction.
        QCOMPARE(button->iconSize().height(), 50);
        QCOMPARE(button->getFaIcon(), fa::cog);
        QCOMPARE(button->toolTip(), QStringLiteral("Edit Formula"));
        cell.resize(200, 30);
        cell.show();
        // After show the button takes a square of the cell's height, 30, at the right edge, and
        // the line edit keeps the remaining 200 - 30 = 170 pixels; the 25 x 25 size checked above
        // is the size before that layout.
        QCOMPARE(cell.lineEdit()->geometry(), QRect(0, 0, 170, 30));
        QCOMPARE(button->geometry(), QRect(170, 0, 30, 30));
        QVERIFY(cell.lineEdit()->isReadOnly());
    }

    // In mass edit a click without Control marks the field edited and opens
    // the editor; with Control held it un-marks it and opens nothing.
    void massEditClick_data()
    {
        QTest::addColumn<bool>("control");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<bool>("opened");
        QTest::newRow("plain click") << false << "true|edited" << true;
        QTest::newRow("with Control") << true << "true" << false;
    }

    void massEditClick()
    {
        QFETCH(bool, control);
        QFETCH(QString, mark);
        QFETCH(bool, opened);
        bool flag = control;
        // QTest::mouseClick below sends no keyboard modifier, so the Control state the rows differ
        // by reaches the cell only through this bool pointer.
        CFormulaWidget cell(&flag, m_db.get(), m_settings.get(), nullptr, 1);
        // Each row starts from the opposite mark, so it must change: with Control the cell loses
        // "|edited", without it the cell gains it.
        cell.setProperty("isMassEdit", control ? QStringLiteral("true|edited")
                                               : QStringLiteral("true"));
        cell.resize(200, 30);
        cell.show();
        bool editorOpened = false;
        // Registered before the click so the editor can be caught and closed while it is open; the
        // predicate limits the handler to CFormulaDlgWin windows.
        ModalTest::whenModal(
            [&editorOpened](QWidget *modal) {
                editorOpened = true;
                modal->close();
            },
            [](QWidget *modal) { return qobject_cast<CFormulaDlgWin *>(modal) != nullptr; });
        QTest::mouseClick(cell.pEditButton(), Qt::LeftButton);
        // Waits for the handler only where an editor is expected; in the Control row there is
        // nothing to wait for.
        if (opened)
            QTRY_VERIFY(editorOpened);
        QCOMPARE(cell.property("isMassEdit").toString(), mark);
        QCOMPARE(editorOpened, opened);
        // The line shows the cell's mark after the next paint.
        cell.grab();
        // grab() renders the cell into a pixmap, which runs that paint at once instead of waiting
        // on the event loop.
        QCOMPARE(cell.lineEdit()->property("isMassEdit").toString(), mark);
    }

    // An item following the default sees it in the editor; OK hands back
    // the trimmed text and announces it; the default kept stays empty.
    void editorRoundTrip_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        // An empty formula shows the header default and stays empty; an own formula is replaced by
        // the typed text with its spaces trimmed; typing exactly the default clears the own
        // formula again.
        QTest::newRow("default confirmed") << "" << "f_price * 2" << "" << "";
        QTest::newRow("own formula") << "f_price + 1" << "f_price + 1" << "  f_price + 3 "
                                     << "f_price + 3";
        QTest::newRow("default typed by hand") << "f_price + 1" << "f_price + 1"
                                               << "f_price * 2" << "";
    }

    void editorRoundTrip()
    {
        QFETCH(QString, formula);
        QFETCH(QString, shown);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        CFormulaWidget cell(nullptr, m_db.get(), m_settings.get(), nullptr, 1);
        cell.loadFormula(formula);
        QSignalSpy updated(&cell, &CFormulaWidget::formulaUpdated);
        QString seen;
        ModalTest::whenModal(
            [&seen, typed](QWidget *modal) {
                // The predicate passes only CFormulaDlgWin, which is why the static_cast may
                // assume that type; content() gives the editor holding the text and the OK button.
                CFormulaDlg *editor = static_cast<CFormulaDlgWin *>(modal)->content();
                seen = editor->text();
                // An empty typed value means OK is pressed on the text exactly as shown.
                if (!typed.isEmpty())
                    editor->setText(typed);
                QTest::mouseClick(editor->okButton(), Qt::LeftButton);
            },
            [](QWidget *modal) { return qobject_cast<CFormulaDlgWin *>(modal) != nullptr; });
        // Opens the editor directly rather than by a click; the handler has already run when this
        // returns, since seen is compared right after.
        cell.OnEditFormula();
        QCOMPARE(seen, shown);
        QCOMPARE(cell.formula(), kept);
        // formulaUpdated is expected once in every row, including those where the stored formula
        // ends up empty.
        QCOMPARE(updated.count(), 1);
    }
};

QTEST_MAIN(TestFormulaWidget)
#include "tst_formulawidget.moc"
