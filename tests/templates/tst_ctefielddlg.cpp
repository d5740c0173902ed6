/*
 * Tests the dialog that adds or edits one template field (CTEFieldDlg inside CTEFieldDlgWin).
 * openForAdd and openForEdit build a fresh window and route its message, colour, font and formula
 * boxes to ScriptedTemplatePrompts. They hand it the type palette, the field definition and, for
 * Add, the identifiers already in use, and then call init. Tests type into the edits, pick types
 * or predefined rows, press OK, and check result, the prompt log and the resulting fieldData. The
 * last test instead drives the program's formula box through BoxTemplatePrompts, answering the
 * real editor from ModalTest::whenModal.
 */
#include "aweasomecheckbox.h"
#include "aweasomecombobox.h"
#include "aweasomelistwidget.h"
#include "aweasomeplaintextedit.h"
#include "../widgets/modalhelpers.h"
#include "cformuladlg.h"
#include "cformuladlgwin.h"
#include "ctefielddlg.h"
#include "ctefielddlgwin.h"
#include "opendatabase.h"
#include "scriptedtemplateprompts.h"
#include "templatefixtures.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using TemplateFixtures::field;

// The field dialog driven by typing and clicks; its boxes are scripted.
class TestCTEFieldDlg : public QObject, private OpenDatabase
{
    Q_OBJECT

private slots:
    void init()
    {
        // Each test starts on a newly opened database, with an empty prompt log and no queued
        // answers.
        QVERIFY(open());
        prompts = ScriptedTemplatePrompts();
    }
    void cleanup()
    {
        // The window is destroyed before close(), since the dialog was built with db.get().
        window.reset();
        close();
    }

    void addIdentifiers_data();
    void addIdentifiers();
    void titles_data();
    void titles();
    void blankTitleAndNumericIdGiveOnlyTheTitleMessage();
    void addProposesAFreeIdentifier();
    void copyNumbersTheIdentifier();
    void predefinedPriceWhenPriceIsUsed();
    void customAfterPredefinedChangesNothing();
    void editingNeverChangesTheIdentifier();
    void valueLines();
    void categoryToNumberEmptiesValues();
    void formulaKeepsItsFormula();
    void formulaBoxIsTheFormulaEditor();
    void lockedTypesForTitleImagesAndAuthors_data();
    void lockedTypesForTitleImagesAndAuthors();
    void typeOutsideTheListIsKept();
    void alignmentAndStyleKeys();
    void closeAndKeys();
    void predefinedListRows();

private:
    // An Add: the palette, a new String field "custom", the identifier edit
    // enabled and the identifier made free.
    void openForAdd(const QStringList &existing, const CDataFile::sdtype &def = field(3, "custom"))
    {
        // typeList, fieldData and existingIDs are set before init is called.
        window = std::make_unique<CTEFieldDlgWin>(db.get(), settings.get(), nullptr);
        dlg()->setPrompts(&prompts);
        dlg()->typeList = palette();
        dlg()->fieldData = def;
        dlg()->existingIDs = existing;
        dlg()->init();
        // The Add path enables the identifier edit; the edit path leaves it disabled.
        // setFieldsData then makes the identifier free, for example custom becomes custom3 when
        // custom and custom2 exist.
        dlg()->m_pIdEdit->setEnabled(true);
        dlg()->setFieldsData();
    }
    void openForEdit(const CDataFile::sdtype &def, QList<int> types = palette())
    {
        window = std::make_unique<CTEFieldDlgWin>(db.get(), settings.get(), nullptr);
        dlg()->setPrompts(&prompts);
        dlg()->typeList = types;
        dlg()->fieldData = def;
        dlg()->init();
    }
    // Type codes in combo-row order. Code 11 and code 13 are absent, so chooseType on either would
    // give row -1.
    static QList<int> palette() { return { 0, 1, 2, 3, 4, 7, 8, 9, 10, 15, 16, 14, 6 }; }
    CTEFieldDlg *dlg() const { return window->m_pContent; }
    void type(QLineEdit *edit, const QString &text)
    {
        edit->clear();
        // Key events carry Latin-1 keys only; other text is pasted in.
        bool plain = true;
        // Key clicks are used only when every character is below 0x80.
        for (const QChar c : text)
            plain = plain && c.unicode() < 0x80;
        if (plain)
            QTest::keyClicks(edit, text);
        else
            edit->insert(text);
    }
    // OK runs the dialog's checks; a refusal appears in prompts.log and leaves result at -1.
    void ok() { QTest::mouseClick(dlg()->m_pOkButton, Qt::LeftButton); }
    void chooseType(int code) { dlg()->m_pTypeList->setCurrentIndex(palette().indexOf(code)); }

    std::unique_ptr<CTEFieldDlgWin> window;
    ScriptedTemplatePrompts prompts;
};

void TestCTEFieldDlg::addIdentifiers_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("id");
    // "Price 2" gives "price2": lower case, with the blank dropped.
    QTest::newRow("blank and digit") << "Price 2"
                                     << ""
                                     << "price2";
    QTest::newRow("number") << "123"
                            << "ID should not be a number!"
                            << "";
    QTest::newRow("negative") << "-7"
                              << "ID should not be a number!"
                              << "";
    // A number is refused even with blanks around it or a blank inside ("1 2").
    QTest::newRow("blanks around a number") << " 42 "
                                            << "ID should not be a number!"
                                            << "";
    QTest::newRow("digits split by a blank") << "1 2"
                                             << "ID should not be a number!"
                                             << "";
    // Leading digits are fine when letters follow.
    QTest::newRow("digits first") << "12ab"
                                  << ""
                                  << "12ab";
    // "Größe" gives "gre": the non-ASCII letters are dropped and the rest lower-cased.
    QTest::newRow("umlauts") << "Größe"
                             << ""
                             << "gre";
    QTest::newRow("underscores") << "__"
                                 << "Wrong ID!"
                                 << "";
    // 40 letters are cut to 32.
    QTest::newRow("40 letters") << QString(40, 'q') << "" << QString(32, 'q');
    // "PRICE" clashes with the existing "price", so the comparison ignores case.
    QTest::newRow("in use") << "PRICE"
                            << "ID already exists!"
                            << "";
}

void TestCTEFieldDlg::addIdentifiers()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    openForAdd({ "price", "title" });
    // A valid title is typed so that only the identifier decides the outcome.
    type(dlg()->m_pTitleEdit, "Name");
    type(dlg()->m_pIdEdit, typed);
    ok();
    if (message.isEmpty()) {
        QCOMPARE(prompts.log, QStringList());
        QCOMPARE(dlg()->result, 0);
        // QTEST compares against the row's "id" column.
        QTEST(dlg()->fieldData.id, "id");
    } else {
        QCOMPARE(prompts.log, QStringList({ "info:Error/" + message }));
        QCOMPARE(dlg()->result, -1);
        // The dialog stays open and the input as it was.
        QCOMPARE(dlg()->m_pIdEdit->text(), typed);
    }
}

void TestCTEFieldDlg::titles_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("title");
    // Blanks are trimmed at both ends and runs of blanks collapse to one. 200 characters are cut
    // to 128. A title of blanks only is refused.
    QTest::newRow("blanks around and between") << "  Face   value  "
                                               << "Face value";
    QTest::newRow("200 characters") << QString(200, 'T') << QString(128, 'T');
    QTest::newRow("blanks only") << "    "
                                 << "";
}

void TestCTEFieldDlg::titles()
{
    QFETCH(QString, typed);
    QFETCH(QString, title);
    openForAdd({});
    type(dlg()->m_pTitleEdit, typed);
    ok();
    if (title.isEmpty()) {
        QCOMPARE(prompts.log, QStringList({ "info:Error/Wrong name!" }));
        QCOMPARE(dlg()->result, -1);
    } else {
        QCOMPARE(dlg()->result, 0);
        QCOMPARE(dlg()->fieldData.title, title);
    }
}

void TestCTEFieldDlg::blankTitleAndNumericIdGiveOnlyTheTitleMessage()
{
    openForAdd({});
    type(dlg()->m_pTitleEdit, "  ");
    type(dlg()->m_pIdEdit, "123");
    ok();
    // The title is checked first, and only its message is shown; the numeric identifier raises
    // none.
    QCOMPARE(prompts.log, QStringList({ "info:Error/Wrong name!" }));
}

void TestCTEFieldDlg::addProposesAFreeIdentifier()
{
    openForAdd({ "custom", "custom2" });
    QCOMPARE(dlg()->m_pIdEdit->text(), QStringLiteral("custom3"));
}

void TestCTEFieldDlg::copyNumbersTheIdentifier()
{
    CDataFile::sdtype copy = field(0, "price2", "Price");
    // A copy of price2, when price and price2 are taken, is renumbered to price3.
    openForAdd({ "price", "price2" }, copy);
    QCOMPARE(dlg()->m_pIdEdit->text(), QStringLiteral("price3"));
}

void TestCTEFieldDlg::predefinedPriceWhenPriceIsUsed()
{
    CDataFile::sdtype def = field(3, "custom");
    // The starting props set the title alignment to right, which shows as index 2. itemPos is set
    // so the test can check that it survives the predefined choice.
    def.props.insert("Title/Align", "right");
    def.itemPos[0] = 0x0102;
    openForAdd({ "price" }, def);
    QCOMPARE(dlg()->m_pTitleAlign->currentIndex(), 2);
    // Row 0 is "Custom", so the table's entries start at row 1.
    const int row = 18; // entry 17 of the table
    QCOMPARE(dlg()->m_pPredefList->item(row)->text(), QStringLiteral("Price"));
    dlg()->m_pPredefList->setCurrentRow(row);
    // "price" is taken, so the predefined Price field gets price2. Its type becomes Number and the
    // currency box is ticked.
    QCOMPARE(dlg()->m_pIdEdit->text(), QStringLiteral("price2"));
    QCOMPARE(dlg()->m_pTypeList->currentText(), QStringLiteral("Number"));
    QVERIFY(dlg()->m_pCurrencyBox->isChecked());
    // The copied map holds no style keys: the lists show none.
    QVERIFY(dlg()->fieldData.props.isEmpty());
    QCOMPARE(dlg()->m_pTitleAlign->currentIndex(), 0);
    // itemPos survives the switch, while props are replaced.
    QCOMPARE(dlg()->fieldData.itemPos[0], 0x0102);
    ok();
    QCOMPARE(dlg()->result, 0);
    QCOMPARE(dlg()->fieldData.id, QStringLiteral("price2"));
    QCOMPARE(dlg()->fieldData.type, int(CDataFile::TypeNumber));
    // After OK, bit 0 of flags is set.
    QCOMPARE(dlg()->fieldData.flags & 1, 1);
}

void TestCTEFieldDlg::customAfterPredefinedChangesNothing()
{
    openForAdd({});
    // The chosen row gives title "Date" and 180 values.
    dlg()->m_pPredefList->setCurrentRow(14); // "Production date"
    const CDataFile::sdtype chosen = dlg()->fieldData;
    QCOMPARE(chosen.title, QStringLiteral("Date"));
    QCOMPARE(chosen.values.size(), 180);
    // Going back to Custom keeps the title, identifier, values and title edit from the earlier
    // choice.
    dlg()->m_pPredefList->setCurrentRow(0);
    QCOMPARE(dlg()->fieldData.title, chosen.title);
    QCOMPARE(dlg()->fieldData.id, chosen.id);
    QCOMPARE(dlg()->fieldData.values, chosen.values);
    QCOMPARE(dlg()->m_pTitleEdit->text(), QStringLiteral("Date"));
}

void TestCTEFieldDlg::editingNeverChangesTheIdentifier()
{
    openForEdit(field(3, "mine", "Mine"));
    // In edit mode the identifier is locked, and a predefined row changes the type but not the
    // identifier.
    QVERIFY(!dlg()->m_pIdEdit->isEnabled());
    dlg()->m_pPredefList->setCurrentRow(18); // "Price"
    QCOMPARE(dlg()->fieldData.type, int(CDataFile::TypeNumber));
    QCOMPARE(dlg()->m_pIdEdit->text(), QStringLiteral("mine"));
    ok();
    QCOMPARE(dlg()->result, 0);
    QCOMPARE(dlg()->fieldData.id, QStringLiteral("mine"));
}

void TestCTEFieldDlg::valueLines()
{
    openForEdit(field(7, "cat", "Cat"));
    // Four lines ("a", an empty line, " b ", and three blanks) give the three values a, b and one
    // empty string.
    dlg()->m_pValuesEdit->setPlainText("a\n\n b \n   ");
    ok();
    QCOMPARE(dlg()->fieldData.values, QVector<QString>({ "a", "b", "" }));
}

void TestCTEFieldDlg::categoryToNumberEmptiesValues()
{
    CDataFile::sdtype def = field(7, "cat", "Cat");
    def.values = { "x", "y" };
    openForEdit(def);
    // Values are shown one per line, each followed by a newline.
    QCOMPARE(dlg()->m_pValuesEdit->toPlainText(), QStringLiteral("x\ny\n"));
    chooseType(CDataFile::TypeNumber);
    // Switching to Number empties and disables the values edit. Switching back to Category does
    // not bring the old values back.
    QVERIFY(dlg()->m_pValuesEdit->toPlainText().isEmpty());
    QVERIFY(!dlg()->m_pValuesEdit->isEnabled());
    chooseType(CDataFile::TypeCategory);
    QVERIFY(dlg()->m_pValuesEdit->toPlainText().isEmpty());
    chooseType(CDataFile::TypeNumber);
    ok();
    QCOMPARE(dlg()->fieldData.type, int(CDataFile::TypeNumber));
    QVERIFY(dlg()->fieldData.values.isEmpty());
}

void TestCTEFieldDlg::formulaKeepsItsFormula()
{
    CDataFile::sdtype def = field(14, "sum", "Sum");
    def.values = { "f_a + 1" };
    QVector<CDataFile::sdtype> work { field(0, "a"), field(4, "notes"), def };
    openForEdit(def);
    // tmplFields is set after init but before the button is clicked; the formula editor lists
    // those fields.
    dlg()->tmplFields = &work;
    QVERIFY(dlg()->m_pFormulaButton->isVisibleTo(window.get()));
    prompts.formulaAnswers = QStringList { "  f_a * 2  " };
    QTest::mouseClick(dlg()->m_pFormulaButton, Qt::LeftButton);
    // The editor receives the current formula "f_a + 1". The queued answer comes back trimmed to
    // "f_a * 2".
    QCOMPARE(prompts.log, QStringList({ "formula:f_a + 1" }));
    // The editor lists the fields of the template being edited.
    QCOMPARE(prompts.formulaFields, QStringList({ "a", "notes", "sum" }));
    // For a formula field, text in the values edit does not replace the formula.
    dlg()->m_pValuesEdit->setPlainText("ignored");
    ok();
    QCOMPARE(dlg()->fieldData.values, QVector<QString>({ "f_a * 2" }));

    // A cancelled formula editor changes nothing; an empty formula gives one
    // empty value.
    openForEdit(def);
    QTest::mouseClick(dlg()->m_pFormulaButton, Qt::LeftButton);
    QCOMPARE(dlg()->fieldData.values, QVector<QString>({ "f_a + 1" }));
    prompts.formulaAnswers = QStringList { QString() };
    QTest::mouseClick(dlg()->m_pFormulaButton, Qt::LeftButton);
    ok();
    QCOMPARE(dlg()->fieldData.values, QVector<QString>({ "" }));
}

void TestCTEFieldDlg::lockedTypesForTitleImagesAndAuthors_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("locked");
    QTest::newRow("title") << 3 << "title" << true;
    QTest::newRow("image list") << 6 << "images" << true;
    QTest::newRow("authors") << 13 << "people" << true;
    QTest::newRow("plain string") << 3 << "titles" << false;
}

void TestCTEFieldDlg::lockedTypesForTitleImagesAndAuthors()
{
    QFETCH(int, type);
    QFETCH(QString, id);
    QFETCH(bool, locked);
    // Code 13 is appended because the palette lacks it.
    openForEdit(field(type, id, "X"), palette() << 13);
    // The type list and predefined list are disabled for the "title", "images" and "people" rows,
    // but not for a String field with id "titles".
    QCOMPARE(dlg()->m_pTypeList->isEnabled(), !locked);
    QCOMPARE(dlg()->m_pPredefList->isEnabled(), !locked);
}

void TestCTEFieldDlg::typeOutsideTheListIsKept()
{
    openForEdit(field(11, "thumb", "Thumb"));
    // Type 11 is not in the palette: no row is selected and no preview is drawn, yet OK keeps the
    // type unchanged.
    QCOMPARE(dlg()->m_pTypeList->currentIndex(), -1);
    QVERIFY(dlg()->m_pValuePreview->pixmap(Qt::ReturnByValue).isNull());
    ok();
    QCOMPARE(dlg()->result, 0);
    QCOMPARE(dlg()->fieldData.type, int(CDataFile::TypeIcon));
}

void TestCTEFieldDlg::alignmentAndStyleKeys()
{
    openForEdit(field(3, "s", "S"));
    QVERIFY(!dlg()->m_pValuePreview->pixmap(Qt::ReturnByValue).isNull());
    // Title alignment index 3 stores "center", and value alignment index 2 stores "right". The
    // preview label follows the title alignment.
    dlg()->m_pTitleAlign->setCurrentIndex(3);
    dlg()->m_pValueAlign->setCurrentIndex(2);
    QCOMPARE(dlg()->fieldData.props.value("Title/Align"), QStringLiteral("center"));
    QCOMPARE(dlg()->fieldData.props.value("Edit/Align"), QStringLiteral("right"));
    QCOMPARE(dlg()->m_pPreviewLabel->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);

    // The queued red answer is stored as "#ff0000" and reaches the preview's style sheet.
    prompts.colorAnswers = { QColor(Qt::red) };
    QTest::mouseClick(dlg()->m_pTitleColorButton, Qt::LeftButton);
    QCOMPARE(dlg()->fieldData.props.value("Title/Color"), QStringLiteral("#ff0000"));
    QVERIFY(dlg()->m_pPreviewLabel->styleSheet().contains("#ff0000"));
    // A cancelled font dialog changes nothing; an accepted one stores the font.
    QTest::mouseClick(dlg()->m_pEditFontButton, Qt::LeftButton);
    QVERIFY(!dlg()->fieldData.props.contains("Edit/Font"));
    QCOMPARE(prompts.log.last(), QStringLiteral("font:Arial/Example Text"));
    prompts.fontAnswers = { QFont("Serif", 20) };
    QTest::mouseClick(dlg()->m_pEditFontButton, Qt::LeftButton);
    QCOMPARE(dlg()->fieldData.props.value("Edit/Font"), QFont("Serif", 20).toString());

    // Rating disables the font button and value alignment but keeps the colour button. Image List
    // disables the colour button and the currency box.
    chooseType(CDataFile::TypeRating);
    QVERIFY(!dlg()->m_pEditFontButton->isEnabled());
    QVERIFY(dlg()->m_pEditColorButton->isEnabled());
    QVERIFY(!dlg()->m_pValueAlign->isEnabled());
    chooseType(CDataFile::TypeImageList);
    QVERIFY(!dlg()->m_pEditColorButton->isEnabled());
    QVERIFY(!dlg()->m_pCurrencyBox->isEnabled());
}

void TestCTEFieldDlg::closeAndKeys()
{
    openForEdit(field(7, "cat", "Cat"));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Edit mode opens at 440x525 with the title "Edit".
    QCOMPARE(window->size(), QSize(440, 525));
    QCOMPARE(window->windowTitle(), QStringLiteral("Edit"));
    // Neither Escape, Return nor Enter closes the dialog.
    for (int key : { Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter }) {
        QTest::keyClick(window.get(), Qt::Key(key));
        QVERIFY(window->isVisible());
    }
    dlg()->m_pValuesEdit->setFocus();
    dlg()->m_pValuesEdit->setPlainText("a");
    dlg()->m_pValuesEdit->moveCursor(QTextCursor::End);
    // Return inside the values edit inserts a newline rather than pressing OK.
    QTest::keyClick(dlg()->m_pValuesEdit, Qt::Key_Return);
    QTest::keyClicks(dlg()->m_pValuesEdit, "b");
    QCOMPARE(dlg()->m_pValuesEdit->toPlainText(), QStringLiteral("a\nb"));
    QVERIFY(window->isVisible());
    window->close();
    // Closing the window gives result -1.
    QCOMPARE(dlg()->result, -1);
}

void TestCTEFieldDlg::predefinedListRows()
{
    openForAdd({});
    // 28 rows, with Custom first and selected.
    QCOMPARE(dlg()->m_pPredefList->count(), 28);
    QCOMPARE(dlg()->m_pPredefList->item(0)->text(), QStringLiteral("Custom"));
    QCOMPARE(dlg()->m_pPredefList->item(1)->text(), QStringLiteral("Catalogue"));
    QCOMPARE(dlg()->m_pPredefList->currentRow(), 0);
    // The formula button is shown only for the Formula row. Quantity hides it and leaves currency
    // unticked.
    dlg()->m_pPredefList->setCurrentRow(23); // "Formula"
    QVERIFY(dlg()->m_pFormulaButton->isVisibleTo(window.get()));
    dlg()->m_pPredefList->setCurrentRow(17); // "Quantity"
    QVERIFY(!dlg()->m_pFormulaButton->isVisibleTo(window.get()));
    QVERIFY(!dlg()->m_pCurrencyBox->isChecked());
}

// The program's formula box is the formula editor without a field behind it:
// no "Set Default" or "Default", the Fields of the template being edited.
void TestCTEFieldDlg::formulaBoxIsTheFormulaEditor()
{
    // BoxTemplatePrompts opens the program's real formula dialog, and whenModal answers it from
    // the lambda.
    BoxTemplatePrompts box(settings.get(), nullptr, db.get());
    const QVector<CDataFile::sdtype> work { field(0, "a", "Amount"), field(4, "notes"),
                                            field(3, "maker", "Maker") };
    QStringList rows;
    bool buttonsHidden = false;
    ModalTest::whenModal(
        [&](QWidget *modal) {
            // Records whether both default buttons are hidden, the rows of the field list, and the
            // incoming text. It then enters a new formula and presses OK.
            CFormulaDlg *editor = static_cast<CFormulaDlgWin *>(modal)->content();
            buttonsHidden = !editor->setDefaultButton()->isVisibleTo(editor)
                && !editor->defaultButton()->isVisibleTo(editor);
            for (int i = 0; i < editor->fieldsList()->count(); ++i)
                rows << editor->fieldsList()->item(i)->text();
            rows << editor->text();
            editor->setText(QStringLiteral(" f_a * 2 "));
            QTest::mouseClick(editor->okButton(), Qt::LeftButton);
        },
        [](QWidget *modal) { return qobject_cast<CFormulaDlgWin *>(modal) != nullptr; });
    QString formula = QStringLiteral("f_a + 1");
    QVERIFY(box.editFormula(formula, work));
    QVERIFY(buttonsHidden);
    // The list shows "Amount" and "Maker" but not the untitled notes field, followed by an empty
    // row and "Item ID". The last entry is the incoming formula.
    QCOMPARE(rows, QStringList({ "Amount", "Maker", "", "Item ID", "f_a + 1" }));
    // The box returns the text untrimmed.
    QCOMPARE(formula, QStringLiteral(" f_a * 2 "));
}

QTEST_MAIN(TestCTEFieldDlg)
#include "tst_ctefielddlg.moc"
