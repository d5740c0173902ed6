// The field replace dialog driven by clicks and keys, its boxes answered by
// a timer, and the workspace's Replace command around it.

#include "aweasomecheckbox.h"
#include "aweasomelistwidgetitemcheckbox.h"
#include "boxanswers.h"
#include "cdatafile.h"
#include "checkboxcelistwidget.h"
#include "checkboxlistwidgetitem.h"
#include "checkuserwaits.h"
#include "creplacefielddialog.h"
#include "opendatabase.h"
#include "scriptedprompts.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

using DF = CDataFile;

// Builds a header field definition with only its type, id and title set; every other member keeps
// what the default constructor gives it.
DF::sdtype field(int type, const QString &id, const QString &title)
{
    DF::sdtype def;
    def.type = type;
    def.id = id;
    def.title = title;
    return def;
}

} // namespace

// Each test opens a fresh database in init and closes it in cleanup, so every fill() and dialog
// starts from an empty document.
class tst_CReplaceFieldDialog : public QObject, private OpenDatabase
{
    Q_OBJECT

private:
    // Number, String "Title", Integer, Text "Notes", Category; two items.
    void fill()
    {
        // The column order matters: titles() reads index 1, the Notes text sits at 3, the Category
        // at 4, and the formula test appends its field at index 5.
        db->doc.docHeader
            = { field(DF::TypeNumber, "price", "Price"), field(DF::TypeString, "title", "Title"),
                field(DF::TypeInteger, "qty", "Quantity"), field(DF::TypeText, "notes", "Notes"),
                field(DF::TypeCategory, "cat", "Category") };
        // Counts the replacement tests rely on: "Ab ab AB" matches "ab" three times in any case
        // but once with case, "abc" once, and each item's Notes adds one more "ab". Title alone
        // gives 3+1=4 in any case or 1+1=2 with case, and Title plus Notes gives 4+2=6.
        for (const char *text : { "Ab ab AB", "abc" }) {
            auto *record = new DF::slinedata;
            // The header is assigned above first, so the item is built while the five fields
            // already exist.
            db->construcDataLine(record);
            record->setStringValue(1, QString::fromLatin1(text), DF::TypeString, "title");
            record->setStringValue(3, QStringLiteral("ab"), DF::TypeText, "notes");
            record->setCategoryStringValue(4, QStringLiteral("ab"), "cat");
            // A failing QVERIFY here only returns from fill(); the failure is still recorded
            // against the running test.
            QVERIFY(db->doc.lines.append(record));
        }
    }
    // The Title text of every item in document order, which is what the expected lists compare
    // against.
    QStringList titles() const
    {
        QStringList out;
        for (DF::slinedata *record : db->doc.lines)
            out.append(record->getStringValue(1, DF::TypeString, "title"));
        return out;
    }
    // Clicks the centre of the row's painted rectangle on the viewport, as a user would; a second
    // click on the same row unticks it again.
    static void tick(CReplaceFieldDialog &dialog, int row)
    {
        CheckBoxCEListWidget *list = dialog.m_pFieldList;
        const QRect rect = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // Fills in the dialog as a user does and presses Done; the box that
    // follows is closed and its text returned.
    static QStringList done(CReplaceFieldDialog &dialog, const QList<int> &rows,
                            const QString &search, const QString &replacement, bool caseSensitive)
    {
        // Order follows a user: tick the rows, type the search and then the replacement, tick case
        // if asked, and only then press Done.
        for (int row : rows)
            tick(dialog, row);
        QTest::keyClicks(dialog.m_pSearchEdit, search);
        QTest::keyClicks(dialog.m_pReplacementEdit, replacement);
        if (caseSensitive)
            QTest::mouseClick(dialog.m_pCaseCheckBox, Qt::LeftButton);
        // Created just before the click so it catches only the box that Done raises; the dialog is
        // left open or closed depending on that answer.
        BoxAnswers boxes;
        QTest::mouseClick(dialog.m_pDoneButton, Qt::LeftButton);
        return boxes.texts();
    }

private slots:
    void initTestCase() { TestSupport::checkUserWaits(); }
    void init()
    {
        QVERIFY(open());
        // Lets events queued while opening the database run before the test starts.
        QTest::qWait(0);
    }
    void cleanup() { close(); }

    void offersStringAndTextFieldsUnticked()
    {
        fill();
        CReplaceFieldDialog dialog(db.get(), nullptr);
        QCOMPARE(dialog.size(), QSize(430, 250));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Replace"));
        // Done sits to the right of Cancel on the same row, both checked to the pixel.
        QCOMPARE(dialog.m_pDoneButton->geometry(), QRect(225, 220, 80, 20));
        QCOMPARE(dialog.m_pCancelButton->geometry(), QRect(125, 220, 80, 20));
        CheckBoxCEListWidget *list = dialog.m_pFieldList;
        // Of the five header fields only the String and the Text field are offered; Number,
        // Integer and Category are left out.
        QCOMPARE(list->count(), 2);
        QStringList shown;
        QStringList ids;
        for (int row = 0; row < list->count(); ++row) {
            CheckboxListWidgetItem *item = list->item(row);
            auto *painted = qobject_cast<AweasomeListWidgetItemCheckbox *>(list->itemWidget(item));
            QVERIFY(painted);
            shown.append(painted->text);
            // The tooltip role holds the field id, so each row maps back to its field by id and
            // not by its title.
            ids.append(item->data(Qt::ToolTipRole).toString());
            QVERIFY(!item->getChecked());
            QCOMPARE(int(item->flags()), 49);
        }
        QCOMPARE(shown, QStringList({ "Title", "Notes" }));
        QCOMPARE(ids, QStringList({ "title", "notes" }));
        QVERIFY(!dialog.m_pCaseCheckBox->isChecked());
    }

    void refusesToStartWithoutFieldOrText_data()
    {
        QTest::addColumn<bool>("withFields");
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("message");

        // With neither a String nor a Text field the list is empty, so the field message comes
        // before the search text is looked at; the second row shows the same order when both are
        // missing.
        QTest::newRow("no String or Text field") << false << QList<int>() << "ab"
                                                 << "Choose at least one field.";
        QTest::newRow("nothing ticked, no text") << true << QList<int>() << ""
                                                 << "Choose at least one field.";
        QTest::newRow("ticked twice is unticked") << true << QList<int> { 0, 0 } << "ab"
                                                  << "Choose at least one field.";
        // A ticked field with an empty search is the only case that reaches the keyword message.
        QTest::newRow("empty search text") << true << QList<int> { 0 } << ""
                                           << "Use keywords.";
    }
    void refusesToStartWithoutFieldOrText()
    {
        QFETCH(bool, withFields);
        QFETCH(QList<int>, rows);
        QFETCH(QString, search);
        QFETCH(QString, message);
        if (withFields)
            fill();
        else
            db->doc.docHeader = { field(DF::TypeNumber, "price", "Price"),
                                  field(DF::TypeCategory, "cat", "Category") };
        CReplaceFieldDialog dialog(db.get(), nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.m_pFieldList->count(), withFields ? 2 : 0);
        // Every refusal leaves the dialog open, the items unchanged and the database unmodified.
        QCOMPARE(done(dialog, rows, search, QStringLiteral("X"), false), QStringList { message });
        QVERIFY(dialog.isVisible());
        QVERIFY(!db->modified);
        if (withFields)
            QCOMPARE(titles(), QStringList({ "Ab ab AB", "abc" }));
    }

    void reportsTheReplacementsMade_data()
    {
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("expected");

        // Each message carries the count worked out in fill(): 4 in any case, 2 with case, 6 with
        // Notes added, 0 when nothing matches.
        QTest::newRow("any case") << QList<int> { 0 } << "ab" << false << "Replaced 4 values"
                                  << QStringList { "X X X", "Xc" };
        QTest::newRow("case sensitive") << QList<int> { 0 } << "ab" << true << "Replaced 2 values"
                                        << QStringList { "Ab X AB", "Xc" };
        QTest::newRow("both fields") << QList<int> { 0, 1 } << "ab" << false << "Replaced 6 values"
                                     << QStringList { "X X X", "Xc" };
        QTest::newRow("nothing matches")
            << QList<int> { 0, 1 } << "zz" << false << "Replaced 0 values"
            << QStringList { "Ab ab AB", "abc" };
    }
    void reportsTheReplacementsMade()
    {
        QFETCH(QList<int>, rows);
        QFETCH(QString, search);
        QFETCH(bool, caseSensitive);
        QFETCH(QString, message);
        QFETCH(QStringList, expected);
        fill();
        CReplaceFieldDialog dialog(db.get(), nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        QCOMPARE(done(dialog, rows, search, QStringLiteral("X"), caseSensitive),
                 QStringList { message });
        QCOMPARE(titles(), expected);
        // A count of zero is treated as no change: the dialog is rejected, accepted is never
        // emitted and the database stays unmodified; any other count accepts and marks it
        // modified.
        const bool any = !message.endsWith(QLatin1String(" 0 values"));
        QCOMPARE(dialog.result(), any ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QCOMPARE(accepted.size(), any ? 1 : 0);
        QCOMPARE(db->modified, any);
        QVERIFY(!dialog.isVisible());
        // The Category holding the same text is never offered nor changed.
        QCOMPARE(db->doc.lines.at(0)->getStringValue(4, DF::TypeCategory, "cat"),
                 QStringLiteral("ab"));
    }

    void cancelChangesNothing()
    {
        fill();
        CReplaceFieldDialog dialog(db.get(), nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        tick(dialog, 0);
        QTest::keyClicks(dialog.m_pSearchEdit, QStringLiteral("ab"));
        // No box is expected at all, so Cancel must close without any message.
        BoxAnswers boxes;
        QTest::mouseClick(dialog.m_pCancelButton, Qt::LeftButton);
        QVERIFY(boxes.texts().isEmpty());
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(titles(), QStringList({ "Ab ab AB", "abc" }));
        QVERIFY(!db->modified);
    }

    // Done pressed by an event that a formula pass's wait serves would
    // rewrite the items under the pass: it changes nothing, the user is told,
    // and the dialog stays for a try once the formulas are done.
    void doneUnderAFormulaPassChangesNothing()
    {
        fill();
        // An extra formula field at index 5, after the five columns fill() made.
        db->doc.docHeader.append(field(DF::TypeFormula, "r", "R"));
        // The script busy-waits for about 400 ms per item before yielding the Title, so the pass
        // is still running when the 300 ms timer below is due.
        db->doc.docHeader.last().values
            = { QStringLiteral("var t = Date.now(); while (Date.now() - t < 400) {} f_title") };
        // Each existing item needs a value for the new column or it would lack index 5.
        for (DF::slinedata *record : db->doc.lines)
            record->appendField(DF::newField(DF::TypeFormula, "r"), "r");
        ScriptedPrompts prompts;
        settings->setPrompts(&prompts);
        // Removes the prompts on every exit, a failed check included, so later tests never reach
        // the destroyed local object.
        const auto restore = qScopeGuard([this] { settings->setPrompts(nullptr); });
        CReplaceFieldDialog dialog(db.get(), nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        tick(dialog, 0);
        QTest::keyClicks(dialog.m_pSearchEdit, QStringLiteral("ab"));
        QTest::keyClicks(dialog.m_pReplacementEdit, QStringLiteral("X"));
        BoxAnswers boxes;
        int tried = 0;
        // The timer can only fire while calcFormulaAll lets events run; tried being 1 afterwards
        // shows the click came during the pass, and only once.
        QTimer::singleShot(300, [&] {
            ++tried;
            QTest::mouseClick(dialog.m_pDoneButton, Qt::LeftButton);
        });
        db->calcFormulaAll();
        QCOMPARE(tried, 1);
        QCOMPARE(titles(), QStringList({ "Ab ab AB", "abc" }));
        QStringList results;
        for (DF::slinedata *record : db->doc.lines)
            results.append(record->getSdtFormula(5, "r").textResult);
        // The formula results equal the untouched titles, so the pass finished on the original
        // text.
        QCOMPARE(results, titles());
        QVERIFY(boxes.texts().isEmpty());
        // The refusal goes through the prompts and not a message box, which is why boxes stays
        // empty.
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY2(prompts.messages.first().contains(QLatin1String("cannot be changed while")),
                 qPrintable(prompts.messages.first()));
        QVERIFY(dialog.isVisible());
        QVERIFY(!db->modified);

        // With no pass running the same input now works; boxes from above answers the report box,
        // and QTRY waits for the dialog to close.
        QTest::mouseClick(dialog.m_pDoneButton, Qt::LeftButton);
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(titles(), QStringList({ "X X X", "Xc" }));
    }
};

// Creates the application and runs the slots in order, with init and cleanup around each test.
QTEST_MAIN(tst_CReplaceFieldDialog)
#include "tst_creplacefielddialog.moc"
