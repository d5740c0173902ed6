#include "../widgets/modalhelpers.h"
#include "aweasomeaction.h"
#include "aweasomecheckbox.h"
#include "aweasomecombobox.h"
#include "aweasomedoublebuttonvertical_popupmenu.h"
#include "aweasomedropdownlist.h"
#include "aweasomemenuactionwidget.h"
#include "aweasomepopupmenucolumnar.h"
#include "aweasomepushbutton.h"
#include "ccategorylist.h"
#include "cfastedit.h"
#include "checkuserwaits.h"
#include "itemcontextmenu.h"
#include "aweasomefastsearch.h"
#include "aweasomelineedit.h"
#include "clistview.h"
#include "cdatagrid.h"
#include "cappstyle.h"
#include "cappsettings.h"
#include "cdbstructuredlg.h"
#include "cdbstructuredlgwin.h"
#include "centrydlg.h"
#include "centrydlg.h"
#include "centrydlgwin.h"
#include "cinfodlg.h"
#include "cinfodlgwin.h"
#include "clayoutmanagerdlg.h"
#include "csettingsdlg.h"
#include "csettingsdlgwin.h"
#include "cstatuswidget.h"
#include "cstorage.h"
#include "cstoragesettings.h"
#include "ctab.h"
#include "aweasomelistwidget.h"
#include "aweasomeplaintextedit.h"
#include "cscriptdlg.h"
#include "cscriptdlgwin.h"
#include "ccustomreport.h"
#include "recordgridmodel.h"
#include "creportcreator.h"
#include "cwclcontainer.h"
#include "cwizardcontentlist.h"
#include "cwizardcontentlistwin.h"
#include "entrycommands.h"
#include "shellworkspace.h"
#include "statictranslate.h"

#include <QDrag>
#include <QMimeData>
#include <QPointer>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QMenu>
#include <QToolButton>
#include <QtTest>

// The controls of the workspace that used to lead nowhere, each pressed as a
// user presses it in the main window the program builds: Save Template, the
// Details popup with the layout manager, the preview's Layout menu and the
// layout styles, the Series button, the Details and Statistic pages kept in
// the database, Preferences followed through, and the localize choice of the
// database settings.

namespace {

QStringList rowTexts(const AweasomePopupMenuColumnar *popup)
{
    QStringList texts;
    for (AweasomeAction *row : popup->getAweasomeActions())
        texts << (row->getIsSeparator()
                      ? QStringLiteral("-")
                      : row->text().trimmed() + (row->isChecked() ? QStringLiteral(" *") : QString()));
    return texts;
}

AweasomeAction *rowNamed(const AweasomePopupMenuColumnar *popup, const QString &text)
{
    for (AweasomeAction *row : popup->getAweasomeActions())
        if (!row->getIsSeparator() && row->text().trimmed() == text)
            return row;
    return nullptr;
}

// Presses a popup's row where the user does.
void pressRow(AweasomeAction *row)
{
    QVERIFY(row);
    QVERIFY(row->getWidget() && row->getWidget()->isVisible());
    QTest::mouseClick(row->getWidget(), Qt::LeftButton);
}

} // namespace

class TstWorkspaceControls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void saveTemplateWritesATemplateBesideTheDatabase();
    void detailsPopupHoldsLayoutCommandsAndStyles();
    void detailsPopupTicksDefaultWithoutAStoredStyle_data();
    void detailsPopupTicksDefaultWithoutAStoredStyle();
    void layoutEntryPopsUpThePreviewsLayoutMenu();
    void seriesButtonFollowsTheSelection();
    void printAndSeriesFollowTheSelection_data();
    void printAndSeriesFollowTheSelection();
    void fastEditFormHidesWithoutSelection();
    void detailsAndStatisticKeepThePage();
    void openingRestoresTheStoredPage_data();
    void openingRestoresTheStoredPage();
    void preferencesOkFollowsThroughThePanels();
    void preferencesTextScaleSizesTheRowsAtOnce();
    void passwordChangeSavesAsSaveDoes();
    void fastEditTypedAfterAThemeChangeIsSaved();
    void databaseSettingsLocalizeTranslatesTheFields();
    void checklistWizardWritesAReport();
    void wizardOverARowWithoutRecordOpensNoManager();
    void fieldCalculatorEditsInTheScriptEditor();

private:
    void openCollection(const QMap<QString, QString> &props = {});
    void openDetailsPopup();

    std::unique_ptr<TestSupport::KnHome> m_home;
    std::unique_ptr<ShellWorkspace> m_shell;
    int m_run = 0;
};

void TstWorkspaceControls::initTestCase()
{
    TestSupport::checkUserWaits();
    QVERIFY(makeShellHome(&m_home));
}

void TstWorkspaceControls::init()
{
    m_shell = std::make_unique<ShellWorkspace>();
    QVERIFY(m_shell->build());
}

void TstWorkspaceControls::cleanup()
{
    m_shell.reset();
}

void TstWorkspaceControls::openCollection(const QMap<QString, QString> &props)
{
    const QString path = ShellWorkspace::writeCollection(
        m_home->filePath(QStringLiteral("db%1/Items.skn").arg(++m_run)), 4, props);
    QVERIFY(m_shell->open(path));
}

void TstWorkspaceControls::openDetailsPopup()
{
    CTab *tab = m_shell->ws->ribbon();
    m_shell->ws->m_pHomeButton->click();
    QTest::mouseClick(tab->m_pDetailsDouble->getButtonTwo(), Qt::LeftButton);
    QTRY_VERIFY(tab->m_pDetailsMenu->isVisible());
}

// Save Template in the Save As list used to be connected to nothing.
void TstWorkspaceControls::saveTemplateWritesATemplateBesideTheDatabase()
{
    openCollection();
    CVirerezuz *ws = m_shell->ws;
    CTab *tab = ws->ribbon();
    const QString target = m_home->filePath(QStringLiteral("templates/Stamps.skn"));
    QVERIFY(QDir().mkpath(QFileInfo(target).absolutePath()));
    ModalTest::whenModal(
        [target](QWidget *modal) {
            auto *dialog = static_cast<QFileDialog *>(modal);
            dialog->selectFile(target);
            QMetaObject::invokeMethod(dialog, "accept");
        },
        [](QWidget *modal) { return qobject_cast<QFileDialog *>(modal) != nullptr; });
    ws->m_pFileButton->click();
    QTest::mouseClick(tab->m_pSaveAsList->getTitleBtn(), Qt::LeftButton);
    QTRY_VERIFY(tab->m_pSaveAsList->getAlignMenu()->isVisible());
    pressRow(tab->m_pSaveTemplateAction);
    QTRY_VERIFY(QFileInfo::exists(target));

    // A database is kept in a folder of its own name.
    const QString file = QFileInfo(target).isDir() ? target + QStringLiteral("/Stamps.skn") : target;
    CDataFile copy(nullptr, nullptr, false);
    QCOMPARE(copy.loadFromFile(file), 0);
    QCOMPARE(copy.doc.lines.size(), 0);
    QCOMPARE(copy.doc.docHeader.size(), m_shell->db->doc.docHeader.size());
    // The open database stays where it was, with its items.
    QCOMPARE(m_shell->db->cFileName, QStringLiteral("Items.skn"));
    QCOMPARE(m_shell->db->doc.lines.size(), 4);
}

// The popup used to open empty: the layout manager could not be reached and
// the styles sat in a menu nothing showed.
void TstWorkspaceControls::detailsPopupHoldsLayoutCommandsAndStyles()
{
    QVERIFY(ShellWorkspace::addLayoutStyles(m_shell->ws,
                                            { QStringLiteral("Album.html"), QStringLiteral("Zeta.html") }));
    openCollection();
    CDataFile *db = m_shell->db;
    QVERIFY(!db->layouts.isEmpty());
    CTab *tab = m_shell->ws->ribbon();
    openDetailsPopup();
    const QStringList rows = rowTexts(tab->m_pDetailsMenu);
    QCOMPARE(rows.mid(0, 4),
             (QStringList { "Manager", "Layout", "-", "Default *" }));
    QVERIFY2(rows.contains(QStringLiteral("Album")) && rows.contains(QStringLiteral("Zeta")),
             qPrintable(rows.join(QLatin1Char('|'))));

    // A style picked in the popup goes to the current layout and the popup
    // shows it picked the next time.
    db->modified = false;
    pressRow(rowNamed(tab->m_pDetailsMenu, QStringLiteral("Zeta")));
    QTRY_COMPARE(db->layouts.at(db->doc.curLayout)->templateName, QStringLiteral("Zeta.html"));
    QVERIFY(db->modified);
    QList<CDataFile::layoutType> stored;
    QVERIFY(CDataFile::loadLayTemplList(db, &stored));
    QCOMPARE(stored.at(db->doc.curLayout).templateName, QStringLiteral("Zeta.html"));
    QTest::qWait(50);
    openDetailsPopup();
    QVERIFY(rowTexts(tab->m_pDetailsMenu).contains(QStringLiteral("Zeta *")));
    QVERIFY(rowTexts(tab->m_pDetailsMenu).contains(QStringLiteral("Default")));

    // Manager opens the layout manager.
    QString opened;
    ModalTest::whenModal(
        [&opened](QWidget *modal) {
            opened = QString::fromLatin1(modal->metaObject()->className());
            modal->close();
        },
        [](QWidget *modal) { return qobject_cast<CLayoutManagerDlgWin *>(modal) != nullptr; });
    pressRow(tab->m_pLayoutManagerAction);
    QTRY_COMPARE(opened, QStringLiteral("CLayoutManagerDlgWin"));
}

void TstWorkspaceControls::detailsPopupTicksDefaultWithoutAStoredStyle_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("ticked");
    QTest::newRow("none chosen") << QString() << "Default *";
    QTest::newRow("the built-in one") << "default" << "Default *";
    QTest::newRow("a style file no longer there") << "Gone.html" << "Default *";
    QTest::newRow("a style file") << "Album.html" << "Album *";
}

// A collection whose layout names no style file of the folder opened with
// no entry of the popup ticked: "Default" stands for the built-in style.
void TstWorkspaceControls::detailsPopupTicksDefaultWithoutAStoredStyle()
{
    QFETCH(QString, stored);
    QFETCH(QString, ticked);
    QVERIFY(ShellWorkspace::addLayoutStyles(m_shell->ws, { QStringLiteral("Album.html") }));
    // A collection saved with that style in its current layout.
    openCollection();
    CDataFile *db = m_shell->db;
    QList<CDataFile::layoutType> layouts;
    QVERIFY(CDataFile::loadLayTemplList(db, &layouts));
    QVERIFY(!layouts.isEmpty());
    for (CDataFile::layoutType &layout : layouts)
        layout.templateName = stored;
    CDataFile::saveLayTemplList(db, &layouts);
    const QString path = m_home->filePath(QStringLiteral("db%1/Styled.skn").arg(++m_run));
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QVERIFY(db->saveToFile(path, false, true));
    QVERIFY(m_shell->open(path));

    openDetailsPopup();
    const QStringList rows = rowTexts(m_shell->ws->ribbon()->m_pDetailsMenu);
    QVERIFY2(rows.contains(ticked), qPrintable(rows.join(QLatin1Char('|'))));
    QCOMPARE(rows.filter(QStringLiteral(" *")).size(), 1);
}

// The preview's own Layout menu was opened by nothing.
void TstWorkspaceControls::layoutEntryPopsUpThePreviewsLayoutMenu()
{
    openCollection();
    CDataFile *db = m_shell->db;
    CItemPreview *preview = m_shell->preview;
    // A second layout to switch to.
    QList<CDataFile::layoutType> layouts;
    QVERIFY(CDataFile::loadLayTemplList(db, &layouts));
    CDataFile::layoutType second = layouts.first();
    second.name = QStringLiteral("Second");
    layouts.append(second);
    CDataFile::saveLayTemplList(db, &layouts);
    CItemPreview::reloadLayouts(*db);
    db->doc.curLayout = 0;

    openDetailsPopup();
    pressRow(m_shell->ws->ribbon()->m_pLayoutMenuAction);
    QMenu *menu = preview->layoutMenu();
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(menu->pos(), preview->mapToGlobal(QPoint(0, 16)));
    QCOMPARE(menu->actions().size(), db->layouts.size());
    QVERIFY(menu->actions().at(0)->isChecked());
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                      menu->actionGeometry(menu->actions().at(1)).center());
    QTRY_COMPARE(db->doc.curLayout, 1);
}

// The Series button was not built: the series generator had no control.
void TstWorkspaceControls::seriesButtonFollowsTheSelection()
{
    openCollection();
    CVirerezuz *ws = m_shell->ws;
    QToolButton *series = ws->seriesButton();
    QVERIFY(series);
    ws->m_pToolsButton->click();
    QTRY_VERIFY(series->isVisible());
    // Its picture shows above the text (the images folder used to lack it).
    const QImage drawn = series->icon().pixmap(32, 32).toImage();
    QVERIFY(!drawn.isNull());
    int inked = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            inked += qAlpha(drawn.pixel(x, y)) > 128 ? 1 : 0;
    QVERIFY(inked > 32);

    m_shell->grid()->clearSelection();
    ws->updateControlStatus(false, false);
    QVERIFY(!series->isEnabled());
    m_shell->grid()->selectRow(1);
    ws->updateControlStatus(false, false);
    QVERIFY(series->isEnabled());

    ModalTest::whenModal(
        [](QWidget *modal) {
            auto *box = static_cast<CInfoDlgWin *>(modal);
            const QStringList texts { QStringLiteral("Item"), QStringLiteral("S-"), QString(),
                                      QStringLiteral("1"), QStringLiteral("3") };
            const QList<QLineEdit *> edits = box->m_pInfoDlg->findChildren<QLineEdit *>();
            for (int i = 0; i < edits.size() && i < texts.size(); ++i)
                edits.at(i)->setText(texts.at(i));
            box->m_pInfoDlg->OnOk();
        },
        [](QWidget *modal) { return qobject_cast<CInfoDlgWin *>(modal) != nullptr; });
    QTest::mouseClick(series, Qt::LeftButton);
    QTRY_COMPARE(m_shell->db->doc.lines.size(), 4 + 3);
}

void TstWorkspaceControls::printAndSeriesFollowTheSelection_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("selected");
    QTest::newRow("a row clicked") << "row" << true;
    QTest::newRow("a card clicked") << "card" << true;
    QTest::newRow("a search that empties the grid") << "search" << false;
    QTest::newRow("the item menu opened and closed") << "menu" << true;
}

// Print and Series follow what the views show selected, changed as a user
// changes it: Print once followed only what the caller said (a clicked card
// left it grey, the item menu turned it grey), and a search that emptied the
// grid left Series enabled.
void TstWorkspaceControls::printAndSeriesFollowTheSelection()
{
    QFETCH(QString, how);
    QFETCH(bool, selected);
    openCollection();
    CVirerezuz *ws = m_shell->ws;
    CTab *tab = ws->ribbon();
    CDataGrid *grid = m_shell->grid();
    QToolButton *series = ws->seriesButton();
    QVERIFY(series);
    ws->m_pHomeButton->click();
    const auto clickRow = [grid](int row) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                          grid->visualRect(grid->model()->index(row, 0)).center());
    };
    // Nothing selected to start with.
    grid->clearSelection();
    QTRY_VERIFY(!tab->m_pPrintButton->isEnabled() && !series->isEnabled());

    if (how == QLatin1String("row")) {
        clickRow(1);
    } else if (how == QLatin1String("card")) {
        QTest::mouseClick(tab->m_pCardsDouble->getButtonOne(), Qt::LeftButton);
        CListView *cards = ws->listWidget()->cardView;
        QTRY_VERIFY(cards->isVisible());
        cards->clearSelection();
        QTRY_VERIFY(!tab->m_pPrintButton->isEnabled());
        const QRect card = cards->visualRect(cards->model()->index(1, 0));
        QVERIFY(!card.isEmpty());
        QTest::mouseClick(cards->viewport(), Qt::LeftButton, Qt::NoModifier, card.center());
        QTRY_VERIFY(cards->selectionModel()->hasSelection());
    } else if (how == QLatin1String("search")) {
        clickRow(1);
        QTRY_VERIFY(tab->m_pPrintButton->isEnabled() && series->isEnabled());
        AweasomeLineEdit *edit = tab->m_pFastSearch->m_pLineEdit;
        QTest::keyClicks(edit, QStringLiteral("zzqqxx"));
        QTRY_COMPARE(grid->rowCount(), 0);
    } else if (how == QLatin1String("menu")) {
        clickRow(1);
        QTRY_VERIFY(tab->m_pPrintButton->isEnabled());
        const QPoint at = grid->visualRect(grid->model()->index(1, 0)).center();
        QTest::mousePress(grid->viewport(), Qt::RightButton, Qt::NoModifier, at);
        QTest::mouseRelease(grid->viewport(), Qt::RightButton, Qt::NoModifier, at);
        QTRY_VERIFY(ws->itemMenu()->isVisible());
        ws->itemMenu()->close();
        QTRY_VERIFY(!ws->itemMenu()->isVisible());
        QVERIFY(grid->selectionModel()->hasSelection());
    }
    QTRY_COMPARE(tab->m_pPrintButton->isEnabled(), selected);
    QTRY_COMPARE(series->isEnabled(), selected);
    // And they stay so once every queued update has run.
    QTest::qWait(50);
    QCOMPARE(tab->m_pPrintButton->isEnabled(), selected);
    QCOMPARE(series->isEnabled(), selected);
}

// With nothing selected the fast-edit panel shows nothing of the item it
// showed: a search that empties the grid hides its form.
void TstWorkspaceControls::fastEditFormHidesWithoutSelection()
{
    openCollection();
    CVirerezuz *ws = m_shell->ws;
    CTab *tab = ws->ribbon();
    CItemPreview *preview = m_shell->preview;
    ws->m_pHomeButton->click();
    m_shell->grid()->selectRow(0);
    QTest::mouseClick(tab->m_pEditButton, Qt::LeftButton);
    QTRY_VERIFY(preview->isFastEditActive() && preview->fastEditWidget());
    QVERIFY(preview->fastEditWidget()->isVisible());
    QTest::keyClicks(tab->m_pFastSearch->m_pLineEdit, QStringLiteral("zzqqxx"));
    QTRY_COMPARE(m_shell->grid()->rowCount(), 0);
    QTRY_VERIFY(!preview->fastEditWidget()->isVisible());
    QVERIFY(preview->fastEditHost()->pixmap(Qt::ReturnByValue).isNull());
}

// Details and Statistic used to switch the page and the buttons only.
void TstWorkspaceControls::detailsAndStatisticKeepThePage()
{
    openCollection();
    CVirerezuz *ws = m_shell->ws;
    CTab *tab = ws->ribbon();
    CDataFile *db = m_shell->db;
    ws->m_pHomeButton->click();
    tab->m_pEditButton->setChecked(true);

    db->modified = false;
    QTest::mouseClick(tab->m_pStatButton, Qt::LeftButton);
    QCOMPARE(db->doc.props.value(QStringLiteral("details")), QStringLiteral("Stat"));
    QVERIFY(db->modified);
    QVERIFY(tab->m_pStatButton->isChecked());
    QVERIFY(!tab->m_pDetailsButton->isChecked());
    QVERIFY(!tab->m_pEditButton->isChecked());
    QVERIFY(m_shell->preview->statisticsScrollArea()->isVisible());
    QVERIFY(!m_shell->preview->previewScrollArea()->isVisible());

    tab->m_pEditButton->setChecked(true);
    db->modified = false;
    QTest::mouseClick(tab->m_pDetailsButton, Qt::LeftButton);
    QCOMPARE(db->doc.props.value(QStringLiteral("details")), QStringLiteral("Details"));
    QVERIFY(db->modified);
    QVERIFY(tab->m_pDetailsButton->isChecked());
    QVERIFY(!tab->m_pStatButton->isChecked());
    QVERIFY(!tab->m_pEditButton->isChecked());
    QVERIFY(m_shell->preview->previewScrollArea()->isVisible());
}

void TstWorkspaceControls::openingRestoresTheStoredPage_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("statistics");
    QTest::newRow("statistics") << "Stat" << true;
    QTest::newRow("details") << "Details" << false;
    QTest::newRow("none stored") << QString() << false;
}

// Opening a database used to leave the preview on whatever page it showed.
void TstWorkspaceControls::openingRestoresTheStoredPage()
{
    QFETCH(QString, stored);
    QFETCH(bool, statistics);
    CTab *tab = m_shell->ws->ribbon();
    // The page shown before is the other one.
    if (statistics)
        m_shell->ws->OnDetails();
    else
        m_shell->ws->OnStat();
    QMap<QString, QString> props;
    if (!stored.isEmpty())
        props.insert(QStringLiteral("details"), stored);
    openCollection(props);
    QCOMPARE(tab->m_pStatButton->isChecked(), statistics);
    QCOMPARE(tab->m_pDetailsButton->isChecked(), !statistics);
    QCOMPARE(m_shell->preview->statisticsScrollArea()->isVisible(), statistics);
    QCOMPARE(m_shell->preview->previewScrollArea()->isVisible(), !statistics);
    // Restoring the page is not a change of the database.
    QVERIFY(!m_shell->db->modified);
}

// OK in Preferences used to leave the preview's layouts, the category panel
// and the fast-edit form as they were.
void TstWorkspaceControls::preferencesOkFollowsThroughThePanels()
{
    openCollection();
    CVirerezuz *ws = m_shell->ws;
    CTab *tab = ws->ribbon();
    CItemPreview *preview = m_shell->preview;
    ws->m_pHomeButton->click();
    m_shell->grid()->selectRow(0);
    QTest::mouseClick(tab->m_pEditButton, Qt::LeftButton);
    QTRY_VERIFY(preview->isFastEditActive() && preview->fastEditWidget());
    QPointer<QWidget> oldForm = preview->fastEditWidget();
    // Held by guards: a new action may come at the address of a deleted one.
    QList<QPointer<QAction>> oldLayouts;
    for (QAction *action : preview->layoutActions())
        oldLayouts << action;
    QVERIFY(!oldLayouts.isEmpty());

    ModalTest::whenModal(
        [](QWidget *modal) {
            CSettingsDlg *dialog = static_cast<CSettingsDlgWin *>(modal)->content();
            dialog->m_pScaleBox->setCurrentIndex(1); // Large
            dialog->m_pOkButton->click();
        },
        [](QWidget *modal) { return qobject_cast<CSettingsDlgWin *>(modal) != nullptr; });
    ws->m_pSettingButton->click();
    QTest::mouseClick(tab->m_pPreferencesButton, Qt::LeftButton);
    QTRY_COMPARE(ws->settings()->textScale, 1.5);

    // The Layout menu was made again, and the current layout checked.
    const QList<QAction *> layouts = preview->layoutActions();
    QCOMPARE(layouts.size(), oldLayouts.size());
    for (const QPointer<QAction> &action : oldLayouts)
        QVERIFY(action.isNull());
    QVERIFY(layouts.at(m_shell->db->doc.curLayout)->isChecked());
    // The category panel's buttons take the larger text.
    CCategoryList *categories = ws->categoryList();
    for (QAbstractButton *button :
         { static_cast<QAbstractButton *>(categories->categoryButton()),
           static_cast<QAbstractButton *>(categories->expandButton()),
           static_cast<QAbstractButton *>(categories->collapseButton()) })
        QCOMPARE(button->height(), 33);
    // The fast-edit panel shows the form of the rebuilt entry window.
    CEntryDlgWin *entry = EntryCommands::entryWindow(*ws);
    QVERIFY(entry);
    QTRY_VERIFY(preview->isFastEditActive()
                && preview->fastEditWidget() == static_cast<QWidget *>(entry->mainWidget.data()));
    QVERIFY(preview->fastEditWidget() != oldForm.data());
}

// A new text scale used to leave the grid's rows at their old height, the
// larger text cut, until the next refill of the grid.
void TstWorkspaceControls::preferencesTextScaleSizesTheRowsAtOnce()
{
    // A main window started with the normal text scale. The tests after
    // this one start with it too: the window writes its settings as it
    // closes.
    struct NormalScaleAfter
    {
        std::unique_ptr<ShellWorkspace> &shell;
        ~NormalScaleAfter()
        {
            if (shell)
                shell->ws->settings()->textScale = 1.0;
        }
    } normalAfter { m_shell };
    m_shell.reset();
    {
        CAppSettings settings;
        settings.loadSettings();
        settings.textScale = 1.0;
        QVERIFY(settings.saveSettings());
    }
    m_shell = std::make_unique<ShellWorkspace>();
    QVERIFY(m_shell->build());
    openCollection();
    CVirerezuz *ws = m_shell->ws;
    CDataGrid *grid = m_shell->grid();
    QCOMPARE(ws->settings()->textScale, 1.0);
    const int unscaled = ws->rowHeight();
    QCOMPARE(grid->rowHeight(0), unscaled);

    bool chosen = false;
    ModalTest::whenModal(
        [&chosen](QWidget *modal) {
            CSettingsDlg *dialog = static_cast<CSettingsDlgWin *>(modal)->content();
            // "Big" picked from the drop-down's list, two entries below
            // "Normal".
            AweasomeComboBox *scale = dialog->m_pScaleBox;
            QTest::mouseClick(scale, Qt::LeftButton);
            QAbstractItemView *list = scale->view();
            if (QTest::qWaitFor([list] { return list->isVisible(); })) {
                QTest::keyClick(list, Qt::Key_Down);
                QTest::keyClick(list, Qt::Key_Down);
                QTest::keyClick(list, Qt::Key_Return);
                chosen = QTest::qWaitFor([scale] { return !scale->view()->isVisible(); })
                    && scale->currentText() == QStringLiteral("Big");
            }
            QTest::mouseClick(dialog->m_pOkButton, Qt::LeftButton);
        },
        [](QWidget *modal) { return qobject_cast<CSettingsDlgWin *>(modal) != nullptr; });
    ws->m_pSettingButton->click();
    QTest::mouseClick(ws->ribbon()->m_pPreferencesButton, Qt::LeftButton);
    QTRY_COMPARE(ws->settings()->textScale, 2.0);
    QVERIFY(chosen);

    // Every row and its pictures take the scaled height, high enough for the
    // text the cells now draw.
    const int scaled = int(unscaled * 2.0);
    QFont cellFont = grid->font();
    cellFont.setPixelSize(24);
    QVERIFY(scaled >= QFontMetrics(cellFont).height());
    for (int row = 0; row < grid->rowCount(); ++row)
        QCOMPARE(grid->rowHeight(row), scaled);
    QCOMPARE(grid->rowViewportPosition(1) - grid->rowViewportPosition(0), scaled);
    QCOMPARE(grid->iconSize().height(), scaled - 2);
}

// The new password used to be written past the Save command: the status
// line never told that the database was saved.
void TstWorkspaceControls::passwordChangeSavesAsSaveDoes()
{
    openCollection();
    CVirerezuz *ws = m_shell->ws;
    CDataFile *db = m_shell->db;
    const QString file = db->cFilePath + QLatin1Char('/') + db->cFileName;
    ModalTest::whenModal(
        [](QWidget *modal) {
            // Old password (none yet), new one, and its repetition.
            const auto edits = modal->findChildren<QLineEdit *>();
            if (edits.size() == 3) {
                QTest::keyClicks(edits.at(1), QStringLiteral("s3cret"));
                QTest::keyClicks(edits.at(2), QStringLiteral("s3cret"));
            }
            ModalTest::click(modal, QStringLiteral("Ok"));
        },
        [](QWidget *modal) { return qobject_cast<CInfoDlgWin *>(modal) != nullptr; });
    ws->m_pToolsButton->click();
    QTest::mouseClick(ws->ribbon()->m_pPasswordButton, Qt::LeftButton);

    // The command has run when the click returns; the newest status line
    // is the save's.
    QVERIFY(ModalTest::missingButtons().isEmpty());
    const QVector<CStatusWidget::StatusLine> lines = ws->statusWidget()->statusLines();
    QVERIFY(!lines.isEmpty());
    QCOMPARE(lines.first().text, QStringLiteral("Saving database...done"));
    QVERIFY(!db->modified);
    CDataFile::sDBFile header;
    QVERIFY(CDataFile::loadDBPreview(file, header, QString()));
    QVERIFY(header.accessMode != 0);
    QVERIFY(db->checkPassword(QStringLiteral("s3cret"), header.password));
}

// Another colour theme picked with fast edit open used to leave the old
// window's form in the panel: what the user typed there went nowhere.
void TstWorkspaceControls::fastEditTypedAfterAThemeChangeIsSaved()
{
    openCollection();
    CVirerezuz *ws = m_shell->ws;
    CTab *tab = ws->ribbon();
    CItemPreview *preview = m_shell->preview;
    CDataFile *db = m_shell->db;
    ws->m_pHomeButton->click();
    CDataGrid *grid = m_shell->grid();
    grid->selectRow(0);
    QTest::mouseClick(tab->m_pEditButton, Qt::LeftButton);
    QTRY_VERIFY(preview->isFastEditActive() && preview->fastEditWidget());
    int id = 0;
    QVERIFY(grid->recordIdOfRow(0, &id));

    // Another theme from the Style drop-down.
    const int theme = ws->settings()->style->currentThemeIndex == 1 ? 2 : 1;
    ws->m_pToolsButton->click();
    QTest::mouseClick(tab->m_pStyleList->getTitleBtn(), Qt::LeftButton);
    QTRY_VERIFY(tab->m_pStyleList->getAlignMenu()->isVisible());
    pressRow(ws->styleActions().at(theme));
    QTRY_COMPARE(ws->settings()->style->currentThemeIndex, theme);

    // The panel shows the form of the new entry window, on the same item.
    CEntryDlgWin *entry = EntryCommands::entryWindow(*ws);
    QVERIFY(entry);
    QTRY_VERIFY(preview->isFastEditActive()
                && preview->fastEditWidget() == static_cast<QWidget *>(entry->mainWidget.data()));
    QCOMPARE(entry->mainWidget->currentRecord, db->doc.lines.at(db->getIndex(id)));
    QWidget *title = nullptr;
    for (const CEntryDlg::EditorEntry &editor : entry->mainWidget->editors)
        if (editor.fieldIndex == ItemFixture::Title && editor.widgets.size() > 1)
            title = editor.widgets.at(1);
    auto *edit = qobject_cast<QLineEdit *>(title);
    QVERIFY(edit && edit->isVisible());

    // Typed, then the next item clicked.
    QTest::mouseClick(edit, Qt::LeftButton);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("Retitled"));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(grid->columnViewportPosition(0) + 4, grid->rowViewportPosition(1) + 4));
    QTRY_COMPARE(grid->currentRow(), 1);
    QCOMPARE(ItemFixture::title(*db, db->getIndex(id)), QStringLiteral("Retitled"));

    // And Save writes it to the file.
    ws->m_pHomeButton->click();
    ws->m_pSaveButton->click();
    QTRY_VERIFY(!db->modified);
    CDataFile saved(nullptr, nullptr, false);
    QCOMPARE(saved.loadFromFile(db->cFilePath + QLatin1Char('/') + db->cFileName), 0);
    QCOMPARE(ItemFixture::title(saved, saved.getIndex(id)), QStringLiteral("Retitled"));
}

// "Localize to Current Language ?" in the database settings did nothing.
void TstWorkspaceControls::databaseSettingsLocalizeTranslatesTheFields()
{
    const QString file = m_home->filePath(QStringLiteral("languages/testish.lng"));
    QVERIFY(TestSupport::writeFile(m_home->filePath(QStringLiteral("languages/lang.cfg")),
                                   "English,english.lng\nTestish,testish.lng\n"));
    // Language files are UTF-16 with a byte-order mark.
    const QString pairs = QStringLiteral("TITLE##TITEL\nNUM##NUMMER\n");
    QByteArray bytes("\xff\xfe", 2);
    bytes.append(reinterpret_cast<const char *>(pairs.utf16()), pairs.size() * 2);
    QVERIFY(TestSupport::writeFile(file, bytes));
    StaticTranslate::setLang(file);
    QCOMPARE(StaticTranslate::t(QStringLiteral("TITLE")), QStringLiteral("TITEL"));
    m_shell->ws->settings()->language = QStringLiteral("Testish");
    openCollection();
    CVirerezuz *ws = m_shell->ws;
    CDataFile *db = m_shell->db;

    QStringList asked;
    ModalTest::whenModal(
        [&asked](QWidget *modal) {
            CDBStructureDlg *dialog = static_cast<CDBStructureDlgWin *>(modal)->content();
            asked << QStringLiteral("settings");
            if (!dialog->localizeBox()->isVisibleTo(dialog)) {
                modal->close();
                return;
            }
            dialog->localizeBox()->setChecked(true);
            // The localize command asks once more.
            ModalTest::whenModal(
                [&asked](QWidget *box) {
                    auto *question = static_cast<CInfoDlgWin *>(box);
                    asked << question->windowTitle();
                    question->m_pInfoDlg->OnOk();
                },
                [](QWidget *box) { return qobject_cast<CInfoDlgWin *>(box) != nullptr; });
            dialog->OnOk();
        },
        [](QWidget *modal) { return qobject_cast<CDBStructureDlgWin *>(modal) != nullptr; });
    ws->m_pToolsButton->click();
    QTest::mouseClick(ws->ribbon()->m_pDbSettingsButton, Qt::LeftButton);
    QTRY_COMPARE(asked.size(), 2);
    QCOMPARE(asked.at(1), QStringLiteral("Localize"));
    QCOMPARE(db->doc.docHeader.at(ItemFixture::Title).title, QStringLiteral("TITEL"));
    QCOMPARE(db->doc.docHeader.at(ItemFixture::Num).title, QStringLiteral("NUMMER"));
    QCOMPARE(db->doc.props.value(QStringLiteral("localized")), QStringLiteral("true"));
    StaticTranslate::setLang(QString());
}

// "Checklist Wizard" in the Report list: two fields dragged into the field
// order and OK leave a new report in the database's document folder, which
// opens in the designer and then stands current in the report manager.
void TstWorkspaceControls::checklistWizardWritesAReport()
{
    openCollection();
    CVirerezuz *ws = m_shell->ws;
    CTab *tab = ws->ribbon();
    const QString docFolder = m_shell->db->storage->getSettings()->getDocFolder();
    QVERIFY(!docFolder.isEmpty());
    QStringList steps;
    ModalTest::whenModal(
        [&steps](QWidget *modal) {
            CWizardContentList *wizard = static_cast<CWizardContentListWin *>(modal)->content();
            steps << modal->windowTitle();
            CWCLContainerWidget *available = wizard->lists.at(1)->widget();
            CWCLContainerWidget *order = wizard->lists.at(0)->widget();
            ChipListWidget::setDragRunner([order](QDrag *drag) {
                const QPoint below(20, order->rowPitch * order->chipCount() + 5);
                return order->dropPayload(drag->mimeData(), below, drag->source())
                    ? Qt::MoveAction
                    : Qt::IgnoreAction;
            });
            for (int i = 0; i < 2 && i < available->items.size(); ++i) {
                const QPoint at = available->items.at(i)->geometry().center();
                QTest::mousePress(available, Qt::LeftButton, {}, at);
                QMouseEvent move(QEvent::MouseMove, at + QPoint(20, 0), Qt::NoButton,
                                 Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(available, &move);
            }
            ChipListWidget::setDragRunner({});
            steps << QString::number(order->chipCount());
            ModalTest::whenModal(
                [&steps](QWidget *designer) {
                    steps << QStringLiteral("designer");
                    ModalTest::whenModal(
                        [&steps](QWidget *manager) {
                            CCustomReport *content
                                = static_cast<CCustomReportWin *>(manager)->content();
                            const int row = content->m_pList->currentRow();
                            steps << manager->windowTitle()
                                  << QFileInfo(content->m_files.value(row).path).fileName();
                            manager->close();
                        },
                        [](QWidget *modal) {
                            return qobject_cast<CCustomReportWin *>(modal) != nullptr;
                        });
                    // Closing the designer asks whether to save: no.
                    ModalTest::whenModal(
                        [](QWidget *question) { question->close(); },
                        [](QWidget *modal) {
                            return qobject_cast<CInfoDlgWin *>(modal) != nullptr;
                        });
                    designer->close();
                },
                [](QWidget *modal) {
                    return qobject_cast<CReportCreatorWin *>(modal) != nullptr;
                });
            QTest::mouseClick(wizard->okButton, Qt::LeftButton);
        },
        [](QWidget *modal) { return qobject_cast<CWizardContentListWin *>(modal) != nullptr; });
    ws->m_pToolsButton->click();
    QTest::mouseClick(tab->m_pReportList->getTitleBtn(), Qt::LeftButton);
    pressRow(rowNamed(tab->m_pReportList->getAlignMenu(), QStringLiteral("Checklist Wizard")));
    QTRY_COMPARE(steps, QStringList({ QStringLiteral("Checklist Wizard"), QStringLiteral("2"),
                                      QStringLiteral("designer"),
                                      QStringLiteral("Choose Report"),
                                      QStringLiteral("wizard_report1.knr") }));
    QTRY_VERIFY(QFileInfo::exists(docFolder + QStringLiteral("wizard_report1.knr")));
}

// A grid row whose record is gone ends the command after the wizard: the
// report is written, neither the designer nor the manager opens.
void TstWorkspaceControls::wizardOverARowWithoutRecordOpensNoManager()
{
    openCollection();
    CVirerezuz *ws = m_shell->ws;
    m_shell->grid()->gridModel()->setRows({ 0, 40 });
    QStringList steps;
    ModalTest::whenModal(
        [&steps](QWidget *modal) {
            CWizardContentList *wizard = static_cast<CWizardContentListWin *>(modal)->content();
            CWCLContainerWidget *available = wizard->lists.at(1)->widget();
            CWCLContainerWidget *order = wizard->lists.at(0)->widget();
            ChipListWidget::setDragRunner([order](QDrag *drag) {
                return order->dropPayload(drag->mimeData(), QPoint(20, 5), drag->source())
                    ? Qt::MoveAction
                    : Qt::IgnoreAction;
            });
            const QPoint at = available->items.first()->geometry().center();
            QTest::mousePress(available, Qt::LeftButton, {}, at);
            QMouseEvent move(QEvent::MouseMove, at + QPoint(20, 0), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(available, &move);
            ChipListWidget::setDragRunner({});
            steps << QStringLiteral("wizard");
            QTest::mouseClick(wizard->okButton, Qt::LeftButton);
        },
        [](QWidget *modal) { return qobject_cast<CWizardContentListWin *>(modal) != nullptr; });
    ModalTest::whenModal(
        [&steps](QWidget *other) {
            steps << other->metaObject()->className();
            other->close();
        },
        [](QWidget *modal) {
            return qobject_cast<CReportCreatorWin *>(modal) != nullptr
                || qobject_cast<CCustomReportWin *>(modal) != nullptr;
        });
    ws->m_pToolsButton->click();
    QTest::mouseClick(ws->ribbon()->m_pReportList->getTitleBtn(), Qt::LeftButton);
    pressRow(rowNamed(ws->ribbon()->m_pReportList->getAlignMenu(),
                      QStringLiteral("Checklist Wizard")));
    QTRY_COMPARE(steps, QStringList { QStringLiteral("wizard") });
    QTest::qWait(200);
    QCOMPARE(steps, QStringList { QStringLiteral("wizard") });
    QVERIFY(QFileInfo::exists(m_shell->db->storage->getSettings()->getDocFolder()
                              + QStringLiteral("wizard_report1.knr")));
}

// The field calculator's formula opens in the statistics script editor the
// shell installs; OK writes the text back to "calcFieldScript".
void TstWorkspaceControls::fieldCalculatorEditsInTheScriptEditor()
{
    openCollection();
    CDataFile *db = m_shell->db;
    db->doc.props.insert(QStringLiteral("calcFieldScript"), QStringLiteral("1"));
    QStringList seen;
    ModalTest::whenModal(
        [&seen](QWidget *modal) {
            CScriptDlg *editor = static_cast<CScriptDlgWin *>(modal)->content();
            seen << modal->windowTitle() << editor->editor()->toPlainText();
            const QListWidget *fields = editor->fieldsList();
            seen << fields->item(fields->count() - 2)->text()
                 << fields->item(fields->count() - 1)->text();
            editor->editor()->setPlainText(QStringLiteral("item_id * 2"));
            QTest::mouseClick(editor->okButton(), Qt::LeftButton);
        },
        [](QWidget *modal) { return qobject_cast<CScriptDlgWin *>(modal) != nullptr; });
    m_shell->ws->OnShowFormulaEditor();
    QCOMPARE(seen, QStringList({ QStringLiteral("Edit Formula"), QStringLiteral("1"),
                                 QStringLiteral("Total"), QStringLiteral("Item ID") }));
    QCOMPARE(db->doc.props.value(QStringLiteral("calcFieldScript")),
             QStringLiteral("item_id * 2"));
}

QTEST_MAIN(TstWorkspaceControls)
#include "tst_workspacecontrols.moc"
