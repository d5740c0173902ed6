#include "../widgets/modalhelpers.h"
#include "aweasomeaction.h"
#include "aweasomepushbutton.h"
#include "ccategorylist.h"
#include "checkuserwaits.h"
#include "ctab.h"
#include "ctefielddlg.h"
#include "ctmpleditor.h"
#include "ctmpleditorwin.h"
#include "ctreewidget.h"
#include "shellworkspace.h"

#include <QPushButton>
#include <QToolButton>
#include <QTreeWidgetItemIterator>
#include <QtTest>

// Edit Template pressed in the main window the program builds, the record
// template editor ended with OK: the category tree keeps its grouping.

namespace {

// The rows of the category tree a user sees: every item laid out in the
// tree, its parents all expanded, indented by depth.
QStringList visibleRows(CCategoryList *categories)
{
    QStringList rows;
    for (QTreeWidgetItemIterator it(categories->tree()); *it; ++it) {
        int depth = 0;
        bool shown = true;
        for (QTreeWidgetItem *up = (*it)->parent(); up; up = up->parent()) {
            shown = shown && up->isExpanded();
            ++depth;
        }
        if (shown && !(*it)->isHidden() && categories->tree()->visualItemRect(*it).isValid())
            rows << QString(depth * 2, QLatin1Char(' ')) + (*it)->text(0);
    }
    return rows;
}

} // namespace

class TstWorkspaceTemplate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void editTemplateKeepsTheCategoryTree_data();
    void editTemplateKeepsTheCategoryTree();

private:
    std::unique_ptr<TestSupport::KnHome> m_home;
    std::unique_ptr<ShellWorkspace> m_shell;
    int m_run = 0;
};

void TstWorkspaceTemplate::initTestCase()
{
    TestSupport::checkUserWaits();
    QVERIFY(makeShellHome(&m_home));
}

void TstWorkspaceTemplate::init()
{
    m_shell = std::make_unique<ShellWorkspace>();
    QVERIFY(m_shell->build());
}

void TstWorkspaceTemplate::cleanup()
{
    m_shell.reset();
}

void TstWorkspaceTemplate::editTemplateKeepsTheCategoryTree_data()
{
    QTest::addColumn<bool>("addField");
    QTest::addColumn<int>("grouping");
    QTest::newRow("no change") << false << 0;
    QTest::newRow("field added") << true << 0;
    QTest::newRow("no change, second grouping") << false << 1;
}

// The tree showed only "All", without a count or groups, after the editor's
// OK; Refresh did not bring the groups back.
void TstWorkspaceTemplate::editTemplateKeepsTheCategoryTree()
{
    QFETCH(bool, addField);
    QFETCH(int, grouping);
    const QString path = ShellWorkspace::writeCollection(
        m_home->filePath(QStringLiteral("db%1/Items.skn").arg(++m_run)), 6);
    QVERIFY(m_shell->open(path));
    CVirerezuz *ws = m_shell->ws;
    CCategoryList *categories = ws->categoryList();
    QVERIFY(categories->categoryActions().size() > grouping);
    categories->categoryActions().at(grouping)->trigger();
    categories->expandButton()->click();
    const QStringList before = visibleRows(categories);
    const QString groupedBy = categories->categoryButton()->text();
    QVERIFY2(before.size() > 2, qPrintable(before.join(QLatin1Char('|'))));
    QVERIFY2(before.first().startsWith(QStringLiteral("All (")), qPrintable(before.first()));

    QStringList seen;
    // The warning first, then the editor.
    ModalTest::whenModal([&seen, addField](QWidget *box) {
        seen << QStringLiteral("warning");
        ModalTest::whenModal(
            [&seen, addField](QWidget *window) {
                seen << QStringLiteral("editor");
                CTmplEditor *editor = static_cast<CTmplEditorWin *>(window)->m_pContent;
                if (addField) {
                    editor->runDialog = [&seen](QDialog *dialog) {
                        CTEFieldDlg *field = dialog->findChild<CTEFieldDlg *>();
                        if (!field)
                            return;
                        seen << QStringLiteral("field");
                        field->m_pTitleEdit->setText(QStringLiteral("Added"));
                        field->OnOk();
                    };
                    QTest::mouseClick(editor->fieldAddButton(), Qt::LeftButton);
                }
                // OK asks once more before it applies the template.
                ModalTest::whenModal(
                    [&seen](QWidget *box) {
                        seen << QStringLiteral("apply");
                        ModalTest::click(box, QStringLiteral("Yes"));
                    },
                    [](QWidget *modal) { return qobject_cast<CTmplEditorWin *>(modal) == nullptr; });
                QTest::mouseClick(editor->okButton(), Qt::LeftButton);
            },
            [](QWidget *modal) { return qobject_cast<CTmplEditorWin *>(modal) != nullptr; });
        ModalTest::click(box, QStringLiteral("Yes"));
    });
    CTab *ribbon = ws->ribbon();
    QVERIFY(ribbon->m_pEditTemplateButton->isEnabled());
    QTest::mouseClick(ribbon->m_pEditTemplateButton.get(), Qt::LeftButton);
    QTRY_COMPARE(seen.size(), addField ? 4 : 3);
    if (addField) {
        QStringList titles;
        for (const CDataFile::sdtype &def : qAsConst(m_shell->db->doc.docHeader))
            titles << def.title;
        QVERIFY2(titles.contains(QStringLiteral("Added")), qPrintable(titles.join(QLatin1Char('|'))));
    }

    QCOMPARE(categories->categoryButton()->text(), groupedBy);
    // The value nodes are collapsed after a rebuild unless the user opened
    // them; the root with its count and the groups are what shows.
    categories->expandButton()->click();
    QCOMPARE(visibleRows(categories), before);
    // Refresh DB keeps it too.
    QTest::mouseClick(ws->ribbon()->m_pRefreshDbButton.get(), Qt::LeftButton);
    categories->expandButton()->click();
    QCOMPARE(visibleRows(categories), before);
}

QTEST_MAIN(TstWorkspaceTemplate)
#include "tst_workspacetemplate.moc"
