/*
 * Drives the formula editor window over a fixture of seven fields, two of type 14, where Total
 * holds "f_price * f_count" as its one value. Each test gets a fresh fixture from init and opens a
 * CFormulaDlgWin on one field index, or -1 for none. It acts through the content dialog's buttons,
 * then checks the dialog's text and result and the fixture's header and flags. Message boxes the
 * dialog opens are answered through ModalTest::whenModal, which is armed before the click that
 * opens them.
 */
#include "../widgets/modalhelpers.h"
#include "aweasomelistwidget.h"
#include "aweasomeplaintextedit.h"
#include "cformuladlg.h"
#include "cformuladlgwin.h"
#include "statsfixture.h"

#include <QLoggingCategory>
#include <QPushButton>
#include <QtTest>

#include <memory>

// The formula editor of Formula fields: its Fields list, the field's
// default formula, "Set Default", OK's default comparison, the editor
// without a field, and the length an item can keep.
class TestFormulaDlg : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StatsDb> m_db;
    // The values are field indices, matching the order of the addField calls in init.
    enum { Price = 0, Count = 1, Name = 2, Notes = 3, Total = 4, Plain = 5, Bare = 6 };

    // The window is given the fixture's database and settings by pointer, so it lives only within
    // the test that made it, while m_db exists.
    std::unique_ptr<CFormulaDlgWin> editor(int fieldIndex)
    {
        auto win = std::make_unique<CFormulaDlgWin>(&m_db->db, &m_db->settings, fieldIndex);
        win->show();
        return win;
    }

    static QStringList rows(const QListWidget *list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }

    // Arms a handler for the next modal box. It clicks the push button whose text matches,
    // ignoring case, or closes the box when none does. The text is captured by value because the
    // handler runs after this returns.
    static void answerNextBox(const QString &button)
    {
        ModalTest::whenModal([button](QWidget *box) {
            for (QPushButton *b : box->findChildren<QPushButton *>())
                if (b->text().compare(button, Qt::CaseInsensitive) == 0) {
                    b->click();
                    return;
                }
            box->close();
        });
    }

private slots:
    void init()
    {
        m_db = std::make_unique<StatsDb>();
        m_db->addField(CDataFile::TypeNumber, QStringLiteral("price"));
        m_db->addField(CDataFile::TypeInteger, QStringLiteral("count"));
        m_db->addField(CDataFile::TypeString, QStringLiteral("name"));
        m_db->addField(CDataFile::TypeText, QStringLiteral("notes"));
        // Total's one value is its default formula; Bare gets none.
        m_db->addField(14, QStringLiteral("total"), { QStringLiteral("f_price * f_count") });
        m_db->addField(CDataFile::TypeString, QStringLiteral("plain"));
        m_db->addField(14, QStringLiteral("bare"));
        // Both flags are cleared after setup, so a test sees only what the dialog itself sets.
        m_db->db.modified = false;
        m_db->db.recalcAllFormulas = false;
    }
    void cleanup() { m_db.reset(); }

    void fieldsAndWindow()
    {
        auto win = editor(Total);
        CFormulaDlg *dlg = win->content();
        // notes and both type-14 fields are left out; a blank row separates the fields from Item
        // ID, whose reference is item_id.
        QCOMPARE(rows(dlg->fieldsList()),
                 QStringList({ "price", "count", "name", "plain", "", "Item ID" }));
        QCOMPARE(dlg->fieldsList()->item(5)->data(Qt::UserRole).toString(),
                 QStringLiteral("item_id"));
        // The formula editor's Functions list has no database rows.
        QVERIFY(!rows(dlg->functionsList()).contains(QStringLiteral("DB.outRes()")));
        QCOMPARE(win->windowTitle(), QStringLiteral("Edit Formula"));
        QCOMPARE(win->size(), QSize(500, 380));
    }

    void defaultButton_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a default") << int(Total) << "f_price * f_count";
        QTest::newRow("no default") << int(Bare) << "";
        // For a field that is not a Formula field, the button leaves the typed text alone.
        QTest::newRow("not a Formula field") << int(Plain) << "typed";
    }

    void defaultButton()
    {
        QFETCH(int, field);
        QFETCH(QString, shown);
        auto win = editor(field);
        CFormulaDlg *dlg = win->content();
        dlg->setText(QStringLiteral("typed"));
        QTest::mouseClick(dlg->defaultButton(), Qt::LeftButton);
        QCOMPARE(dlg->text(), shown);
    }

    // The default typed by hand (or left as shown) comes back empty, so the
    // item keeps following the field's default.
    void okComparesWithTheDefault_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        // Text equal to the default once trimmed of surrounding space is stored as empty; result 1
        // means the dialog accepted.
        QTest::newRow("the default") << "  f_price * f_count \n" << "";
        QTest::newRow("an own formula") << "f_price + 1" << "f_price + 1";
    }

    void okComparesWithTheDefault()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        auto win = editor(Total);
        CFormulaDlg *dlg = win->content();
        dlg->setText(typed);
        QTest::mouseClick(dlg->okButton(), Qt::LeftButton);
        QCOMPARE(dlg->result(), 1);
        QCOMPARE(dlg->text(), kept);
        QVERIFY(!win->isVisible());
    }

    void setDefaultThenCancel()
    {
        auto win = editor(Total);
        CFormulaDlg *dlg = win->content();
        dlg->setText(QStringLiteral("  f_count * 3 "));
        answerNextBox(QStringLiteral("Yes"));
        QTest::mouseClick(dlg->setDefaultButton(), Qt::LeftButton);
        // The trimmed text becomes the field's only value, and both flags are raised at once.
        QCOMPARE(m_db->db.doc.docHeader.at(Total).values,
                 QVector<QString>({ QStringLiteral("f_count * 3") }));
        QVERIFY(m_db->db.modified);
        QVERIFY(m_db->db.recalcAllFormulas);
        // Cancel afterwards does not undo the new default: the field still has one value.
        QTest::mouseClick(dlg->cancelButton(), Qt::LeftButton);
        QCOMPARE(dlg->result(), 0);
        QCOMPARE(m_db->db.doc.docHeader.at(Total).values.size(), 1);
    }

    void setDefaultChangesNothingElsewhere_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("answer");
        QTest::newRow("not a Formula field") << int(Plain) << "Yes";
        // -1 opens the editor without a field.
        QTest::newRow("no field") << -1 << "Yes";
        QTest::newRow("declined") << int(Total) << "No";
    }

    void setDefaultChangesNothingElsewhere()
    {
        QFETCH(int, field);
        QFETCH(QString, answer);
        // The whole header is copied so that every field's values can be compared afterwards.
        const auto before = m_db->db.doc.docHeader;
        auto win = editor(field);
        win->content()->setText(QStringLiteral("1"));
        answerNextBox(answer);
        QTest::mouseClick(win->content()->setDefaultButton(), Qt::LeftButton);
        for (int i = 0; i < before.size(); ++i)
            QCOMPARE(m_db->db.doc.docHeader.at(i).values, before.at(i).values);
        QVERIFY(!m_db->db.modified);
    }

    // Without a field, "Default" and OK only write their debug lines; OK
    // still confirms.
    void withoutAField()
    {
        // The dialog's debug lines only appear with this category enabled; each ignoreMessage then
        // requires its exact line, or the test fails.
        QLoggingCategory::setFilterRules(QStringLiteral("kn.stats.debug=true"));
        auto win = editor(-1);
        CFormulaDlg *dlg = win->content();
        dlg->setText(QStringLiteral("x"));
        QTest::ignoreMessage(QtDebugMsg, "void CFormulaDlg::OnDefaultBut()  fidx < 0");
        QTest::mouseClick(dlg->defaultButton(), Qt::LeftButton);
        QCOMPARE(dlg->text(), QStringLiteral("x"));
        QTest::ignoreMessage(QtDebugMsg, "void CFormulaDlg::OnOk()  fidx < 0");
        QTest::mouseClick(dlg->okButton(), Qt::LeftButton);
        QCOMPARE(dlg->result(), 1);
        // Filter rules are process-wide, so they are reset for the tests that follow.
        QLoggingCategory::setFilterRules(QString());
    }

    // An item keeps 2000 characters: a longer formula is refused, not cut.
    void tooLongFormulaIsRefused()
    {
        auto win = editor(Total);
        CFormulaDlg *dlg = win->content();
        // 1000 times "1+" plus "1" makes 2001 characters, one over the limit.
        const QString longText = QStringLiteral("1+").repeated(1000) + QStringLiteral("1");
        dlg->setText(longText);
        QString shown;
        // The box's title and label texts are joined with '|' so that a failure shows what the box
        // said.
        ModalTest::whenModal([&shown](QWidget *box) {
            shown = box->windowTitle();
            for (QLabel *label : box->findChildren<QLabel *>())
                shown += QLatin1Char('|') + label->text();
            box->close();
        });
        QTest::mouseClick(dlg->okButton(), Qt::LeftButton);
        QVERIFY2(shown.contains(QStringLiteral("2000")), qPrintable(shown));
        // Refusal means result 0, the text left as typed and the window still open.
        QCOMPARE(dlg->result(), 0);
        QCOMPARE(dlg->text(), longText);
        QVERIFY(win->isVisible());
    }
};

QTEST_MAIN(TestFormulaDlg)
#include "tst_formuladlg.moc"
