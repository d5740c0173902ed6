// A user's journey through the main window the program builds, across the
// subsystems, driven only through the window's controls: the collection
// handed over at start-up opens; the grid is sorted and searched; an item is
// edited in the entry form and saved; a second collection is made through
// the new-collection wizard (the unsaved change asked about first); the
// first is opened again from the database page; the statistics page, a PDF
// list report and the Print button run over it; an item is deleted with its
// question answered both ways. Each step checks what the user sees (the
// window title, the grid's rows, the status line, the editor's value) and
// what is on disk. The steps run in order on one window.

#include "../web/webtestmain.h"
#include "../widgets/modalhelpers.h"
#include "aweasomeaction.h"
#include "aweasomedropdownlist.h"
#include "aweasomefastsearch.h"
#include "aweasomelineedit.h"
#include "aweasomemenuactionwidget.h"
#include "aweasomepopupmenucolumnar.h"
#include "aweasomepushbutton.h"
#include "cappsettings.h"
#include "cdatafile.h"
#include "cdatagrid.h"
#include "cdbcreatormanager.h"
#include "cdbcreatormanagerwin.h"
#include "celistwidget.h"
#include "centrydlg.h"
#include "centrydlgwin.h"
#include "cinfodlgwin.h"
#include "citempreview.h"
#include "clineedit.h"
#include "clistwidget.h"
#include "cnewfiledlg.h"
#include "cnewfiledlgwin.h"
#include "copenfiledlg.h"
#include "copenfiledlgwin.h"
#include "cprogressdialog.h"
#include "cstats.h"
#include "cstatuswidget.h"
#include "ctab.h"
#include "cvirerezuz.h"
#include "dbfolderpaths.h"
#include "formgrid.h"
#include "imageidtext.h"
#include "kn.h"
#include "materializeitemdelegate.h"
#include "noisyphotograph.h"
#include "realisticcollection.h"
#include "reportcommands.h"
#include "sanitizerslowdown.h"
#include "scriptedreportprompts.h"
#include "shellinstall.h"
#include "testsupport.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

constexpr int kJourneyItems = 300;
constexpr int kJourneyPictures = 24;
constexpr int kJourneyWait = 60000;
const char kJourneyTitleBase[] = "Varozo Kestrovanimbel";

// The realistic collection's fields, by position.
enum JourneyField { JTitle = 0, JIdent = 1, JCountry = 2, JSeries = 4, JPrice = 5, JImages = 12 };

QString journeyTitle(const QString &collection, bool modified)
{
    return QString::fromLatin1(kJourneyTitleBase) + QStringLiteral(" - ") + collection
        + (modified ? QStringLiteral("*") : QString());
}

QStringList journeyStatusTexts(CVirerezuz *ws)
{
    QStringList texts;
    for (const CStatusWidget::StatusLine &line : ws->statusWidget()->statusLines())
        texts << line.text;
    return texts;
}

int journeyColumnOf(CDataGrid *grid, const QString &title)
{
    for (int k = 0; k < grid->columnCount(); ++k) {
        if (grid->model()->headerData(k, Qt::Horizontal).toString() == title)
            return k;
    }
    return -1;
}

QString journeyCell(CDataGrid *grid, int row, int column)
{
    return grid->model()->index(row, column).data().toString();
}

int journeyRowOf(CDataGrid *grid, int column, const QString &text)
{
    for (int row = 0; row < grid->rowCount(); ++row) {
        if (journeyCell(grid, row, column) == text)
            return row;
    }
    return -1;
}

// The value editor the entry form shows for a field.
QWidget *journeyEditorOf(CEntryDlg *form, int field)
{
    for (const CEntryDlg::EditorEntry &entry : form->editors) {
        if (entry.fieldIndex == field && entry.widgets.size() > 1)
            return entry.widgets.at(1);
    }
    return nullptr;
}

// A database as the disk holds it; null when it does not load.
std::unique_ptr<CDataFile> journeyLoad(const QString &path)
{
    auto db = std::make_unique<CDataFile>(nullptr, nullptr, false);
    if (db->loadFromFile(path) != 0)
        return nullptr;
    return db;
}

const CDataFile::slinedata *journeyItemTitled(const CDataFile &db, const QString &title)
{
    for (const CDataFile::slinedata *line : db.doc.lines) {
        if (line->getStringValue(JTitle, CDataFile::TypeString, QStringLiteral("title")) == title)
            return line;
    }
    return nullptr;
}

QString journeyPdfText(const QString &pdf)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (program.isEmpty())
        return QStringLiteral("pdftotext is not installed (poppler-utils)");
    QProcess process;
    process.start(program, { QStringLiteral("-layout"), pdf, QStringLiteral("-") });
    process.waitForFinished(TestSupport::eventWait(60000));
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Presses a popup's row where the user does.
bool journeyPressRow(AweasomePopupMenuColumnar *popup, const QString &text)
{
    for (AweasomeAction *row : popup->getAweasomeActions()) {
        if (row->getIsSeparator() || row->text().trimmed() != text)
            continue;
        if (!row->getWidget() || !row->getWidget()->isVisible())
            return false;
        QTest::mouseClick(row->getWidget(), Qt::LeftButton);
        return true;
    }
    return false;
}

} // namespace

class TstJourney : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void startOpensTheHandedOverCollection();
    void headerSortsAndSearchFilters();
    void entryFormEditIsSavedToDisk();
    void newCollectionAfterTheUnsavedQuestion();
    void databasePageOpensTheFirstAgain();
    void statisticsReportAndPrint();
    void deleteAsksFirst();

private:
    // Answers the modal windows of a command as the user does, by kind,
    // until stopped; the page (not modal) is driven by pageStep.
    void startAnswering();
    void stopAnswering();
    void answer(QWidget *modal);

    CVirerezuz *ws() const { return m_window->workspace(); }
    CDataGrid *grid() const { return ws()->listWidget()->grid; }
    CDataFile *db() const { return ws()->dataFile(); }
    COpenFileDlg *page() const
    {
        auto *win = m_window->findChild<COpenFileDlgWin *>();
        return win && win->isVisible() && !win->page()->isLoading() ? win->page() : nullptr;
    }
    // Double-clicks a grid row as the user does: the entry form opens.
    void doubleClickRow(int row);
    // Types into the ribbon's search box.
    void search(const QString &text);

    std::unique_ptr<TestSupport::KnHome> m_home;
    std::unique_ptr<KN> m_window;
    QString m_first;
    QString m_firstName;
    QString m_secondFolder;
    QString m_second;
    const QString m_secondName = QStringLiteral("Journey coins");
    QString m_editedTitle;
    QString m_askedTitle;

    QTimer m_answerer;
    QPointer<QWidget> m_answered;
    QStringList m_asked;
    int m_askAnswer = 0; // 0: Yes, 1: No
    std::function<void(COpenFileDlg *)> m_pageStep;
    ScriptedReportPrompts m_reportPrompts;
};

void TstJourney::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_home = std::make_unique<TestSupport::KnHome>();
    QVERIFY(m_home->isValid());
    {
        CAppSettings settings;
        settings.firstRun = false;
        QVERIFY(settings.saveSettings());
    }

    // A few hundred items with a field of every type and their pictures on
    // disk, in the image folder beside the file.
    m_firstName = QStringLiteral("Journey stamps");
    m_first = m_home->filePath(QStringLiteral("Collections/Stamps/Stamps.skn"));
    QVERIFY(QDir().mkpath(QFileInfo(m_first).absolutePath()));
    {
        CDataFile made(nullptr, nullptr, false);
        RealisticCollection::fillDatabase(
            made, RealisticCollection::generate(kJourneyItems, kJourneyPictures), true);
        // One page of the entry form, every field in its own row.
        made.doc.forms.append(qMakePair(QStringLiteral("Main"), QIcon()));
        for (int f = 0; f < made.doc.docHeader.size(); ++f) {
            CDataFile::sdtype &def = made.doc.docHeader[f];
            def.page = 1;
            def.itemPos[0] = FormGrid::packPoint(QPoint(0, 28 * f));
            def.itemPos[1] = FormGrid::packPoint(QPoint(100, 28 * f));
            def.itemSize[0] = FormGrid::packSize(QSize(90, 20));
            def.itemSize[1] = FormGrid::packSize(QSize(260, 20));
        }
        made.doc.docName = m_firstName;
        made.doc.cfuid = QStringLiteral("journey01");
        made.doc.titleField = JTitle;
        made.OnChectDBToUStaticID();
        for (int i = 0; i < made.doc.lines.size(); ++i)
            made.calcFormula(made.doc.lines.at(i), i);
        QVERIFY(made.saveToFile(m_first, false, true));
    }
    const QString pictures = DbFolderPaths::imageFolderOf(m_first) + QLatin1Char('/');
    QVERIFY(QDir().mkpath(pictures));
    for (int id = 1; id <= kJourneyPictures; ++id)
        QVERIFY(TestSupport::noisyPhotograph(id, 160, 120)
                    .save(pictures + QStringLiteral("img") + ImageIdText::hex(id, 8)
                              + QStringLiteral(".jpg"),
                          "JPG", 88));
    m_secondFolder = m_home->filePath(QStringLiteral("Collections/New"));
    QVERIFY(QDir().mkpath(m_secondFolder));

    // Each answer runs from a call of its own: an answer that opens the next
    // modal window waits in that window's loop, and the timer does not fire
    // again inside its own call.
    connect(&m_answerer, &QTimer::timeout, this, [this] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            if (m_answered == modal)
                return;
            m_answered = modal;
            QTimer::singleShot(0, modal, [this, modal] { answer(modal); });
            return;
        }
        if (m_pageStep) {
            if (COpenFileDlg *shown = page()) {
                auto step = std::move(m_pageStep);
                m_pageStep = nullptr;
                QPointer<COpenFileDlg> guard(shown);
                QTimer::singleShot(0, shown, [step, guard] {
                    if (guard)
                        step(guard);
                });
            }
        }
    });
    m_answerer.setInterval(30);
}

void TstJourney::cleanupTestCase()
{
    stopAnswering();
    if (ReportCommands *commands = ws()->findChild<ReportCommands *>(QStringLiteral("reportCommands")))
        commands->setPrompts(nullptr);
    m_window.reset();
}

void TstJourney::startAnswering()
{
    m_asked.clear();
    m_answerer.start();
}

void TstJourney::stopAnswering()
{
    m_answerer.stop();
    m_pageStep = nullptr;
}

void TstJourney::answer(QWidget *modal)
{
    if (auto *box = qobject_cast<CInfoDlgWin *>(modal)) {
        QStringList texts;
        for (QLabel *label : box->findChildren<QLabel *>()) {
            if (label->isVisibleTo(box) && !label->text().isEmpty())
                texts << label->text();
        }
        m_asked << texts.join(QLatin1Char('|'));
        ModalTest::click(box, m_askAnswer == 0 ? QStringLiteral("Yes") : QStringLiteral("No"));
        return;
    }
    if (auto *chooser = qobject_cast<CDBCreatorManagerWin *>(modal)) {
        m_asked << QStringLiteral("chooser");
        chooser->m_pContent->m_pGenButton->click();
        return;
    }
    if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
        m_asked << QStringLiteral("folder: ") + dialog->windowTitle();
        // Into the folder, and Choose.
        dialog->setDirectory(m_secondFolder);
        QMetaObject::invokeMethod(dialog, "accept");
        return;
    }
    if (auto *wizard = qobject_cast<CNewFileDlgWin *>(modal)) {
        CNewFileDlg *content = wizard->m_pContent;
        m_asked << QStringLiteral("wizard: ") + content->folderEdit->text();
        content->fileNameEdit->clear();
        QTest::keyClicks(content->fileNameEdit, QStringLiteral("coins"));
        content->collectionNameEdit->clear();
        QTest::keyClicks(content->collectionNameEdit, m_secondName);
        QTest::mouseClick(content->createButton, Qt::LeftButton);
        return;
    }
    // A progress box asks nothing; it goes when its work ends.
    if (qobject_cast<CProgressDialog *>(modal))
        return;
    // Anything else is not part of the journey: note it and close it.
    m_asked << QStringLiteral("unexpected: ") + QString::fromLatin1(modal->metaObject()->className());
    modal->close();
}

void TstJourney::doubleClickRow(int row)
{
    grid()->scrollTo(grid()->model()->index(row, 0));
    const QRect cell = grid()->visualRect(grid()->model()->index(row, 0));
    QVERIFY(!cell.isEmpty());
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, cell.center());
}

void TstJourney::search(const QString &text)
{
    AweasomeLineEdit *edit = ws()->ribbon()->m_pFastSearch->m_pLineEdit;
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, text);
}

// The program's start with a file handed over: the collection opens without
// the database page, the grid holds every item and the title names it.
void TstJourney::startOpensTheHandedOverCollection()
{
    m_window = std::make_unique<KN>();
    m_window->resize(1280, 820);
    ws()->startDocumentCommands();
    m_window->show();
    ws()->enqueueDocument(QUrl::fromLocalFile(m_first).toString());
    ShellInstall::install(m_window.get());
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

    QTRY_COMPARE_WITH_TIMEOUT(grid()->rowCount(), kJourneyItems, kJourneyWait);
    QCOMPARE(db()->cFileName, QStringLiteral("Stamps.skn"));
    QVERIFY(grid()->isVisible());
    QVERIFY(!page());
    QTRY_COMPARE(m_window->windowTitle(), journeyTitle(m_firstName, false));
    QVERIFY2(journeyStatusTexts(ws()).contains(QStringLiteral("Loading database...done")),
             qPrintable(journeyStatusTexts(ws()).join(QLatin1Char('|'))));
    // The columns of the listed fields, pictures included.
    QVERIFY(journeyColumnOf(grid(), QStringLiteral("title")) >= 0);
    QVERIFY(journeyColumnOf(grid(), QStringLiteral("price")) >= 0);
    QVERIFY(ws()->settings()->databases.contains(m_first));

    auto *reports = ws()->findChild<ReportCommands *>(QStringLiteral("reportCommands"));
    QVERIFY(reports);
    reports->setPrompts(&m_reportPrompts);
}

// A click on a column header sorts by it, a second click turns the order;
// the search box keeps the rows that hold the text, and emptying it brings
// every row back.
void TstJourney::headerSortsAndSearchFilters()
{
    const int price = journeyColumnOf(grid(), QStringLiteral("price"));
    QVERIFY(price >= 0);
    QHeaderView *header = grid()->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(price) + header->sectionSize(price) / 2,
                    header->height() / 2);

    const auto prices = [this, price] {
        QVector<double> values;
        for (int row = 0; row < grid()->rowCount(); ++row)
            values << grid()->model()->index(row, price).data(Qt::EditRole).toDouble();
        return values;
    };
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    QTRY_COMPARE(header->sortIndicatorSection(), price);
    const Qt::SortOrder firstOrder = header->sortIndicatorOrder();
    QVector<double> sorted = prices();
    QCOMPARE(sorted.size(), kJourneyItems);
    QVector<double> expected = sorted;
    std::sort(expected.begin(), expected.end());
    if (firstOrder == Qt::DescendingOrder)
        std::reverse(expected.begin(), expected.end());
    QCOMPARE(sorted, expected);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    QTRY_VERIFY(header->sortIndicatorOrder() != firstOrder);
    std::reverse(expected.begin(), expected.end());
    QCOMPARE(prices(), expected);

    // The search, over the titles as a new collection searches: a word some
    // titles hold, typed in another case.
    const int title = journeyColumnOf(grid(), QStringLiteral("title"));
    QVERIFY(title >= 0);
    const QString word = QStringLiteral("souvenir");
    int holding = 0;
    for (int row = 0; row < grid()->rowCount(); ++row)
        holding += journeyCell(grid(), row, title).contains(word, Qt::CaseInsensitive) ? 1 : 0;
    QVERIFY(holding >= 1 && holding < kJourneyItems);
    search(word.toUpper());
    QTRY_COMPARE_WITH_TIMEOUT(grid()->rowCount(), holding, kJourneyWait);
    for (int row = 0; row < grid()->rowCount(); ++row)
        QVERIFY2(journeyCell(grid(), row, title).contains(word, Qt::CaseInsensitive),
                 qPrintable(journeyCell(grid(), row, title)));
    search(QString());
    QTRY_COMPARE_WITH_TIMEOUT(grid()->rowCount(), kJourneyItems, kJourneyWait);
}

// Double click, a new series typed in the entry form, OK: the grid shows it
// and the title marks the change; Save writes it, and the file on disk holds
// it with every other item and picture reference as they were.
void TstJourney::entryFormEditIsSavedToDisk()
{
    const int title = journeyColumnOf(grid(), QStringLiteral("title"));
    const int series = journeyColumnOf(grid(), QStringLiteral("series"));
    QVERIFY(title >= 0 && series >= 0);
    const int row = 11;
    m_editedTitle = journeyCell(grid(), row, title);
    QVERIFY(!m_editedTitle.isEmpty());
    const auto before = journeyLoad(m_first);
    QVERIFY(before);
    const CDataFile::slinedata *original = journeyItemTitled(*before, m_editedTitle);
    QVERIFY(original);

    QString shownSeries;
    QString shownTitle;
    bool answered = false;
    ModalTest::whenModal(
        [&](QWidget *modal) {
            auto *form = static_cast<CEntryDlgWin *>(modal);
            auto *titleEdit = qobject_cast<CLineEdit *>(journeyEditorOf(form->mainWidget, JTitle));
            auto *seriesEdit
                = qobject_cast<CLineEdit *>(journeyEditorOf(form->mainWidget, JSeries));
            if (!titleEdit || !seriesEdit) {
                form->close();
                return;
            }
            shownTitle = titleEdit->text();
            shownSeries = seriesEdit->text();
            seriesEdit->setFocus();
            seriesEdit->selectAll();
            QTest::keyClicks(seriesEdit, QStringLiteral("Journey edit"));
            QTest::mouseClick(form->mainWidget->okButton, Qt::LeftButton);
            answered = true;
        },
        [](QWidget *modal) { return qobject_cast<CEntryDlgWin *>(modal) != nullptr; });
    doubleClickRow(row);
    QTRY_VERIFY_WITH_TIMEOUT(answered, kJourneyWait);
    QCOMPARE(shownTitle, m_editedTitle);
    QCOMPARE(shownSeries,
             original->getStringValue(JSeries, CDataFile::TypeString, QStringLiteral("series")));
    QTRY_VERIFY(!QApplication::activeModalWidget());

    const int edited = journeyRowOf(grid(), title, m_editedTitle);
    QVERIFY(edited >= 0);
    QCOMPARE(journeyCell(grid(), edited, series), QStringLiteral("Journey edit"));
    QVERIFY(db()->modified);
    QTRY_COMPARE(m_window->windowTitle(), journeyTitle(m_firstName, true));

    QVERIFY(ws()->m_pSaveButton->isEnabled());
    QTest::mouseClick(ws()->m_pSaveButton, Qt::LeftButton);
    QVERIFY(!db()->modified);
    QVERIFY(journeyStatusTexts(ws()).contains(QStringLiteral("Saving database...done")));
    QTRY_COMPARE(m_window->windowTitle(), journeyTitle(m_firstName, false));

    const auto after = journeyLoad(m_first);
    QVERIFY(after);
    QCOMPARE(after->doc.lines.size(), kJourneyItems);
    QCOMPARE(after->doc.docName, m_firstName);
    const CDataFile::slinedata *saved = journeyItemTitled(*after, m_editedTitle);
    QVERIFY(saved);
    QCOMPARE(saved->getStringValue(JSeries, CDataFile::TypeString, QStringLiteral("series")),
             QStringLiteral("Journey edit"));
    // The rest of the item, and the others, as they were.
    QCOMPARE(saved->getStringValue(JIdent, CDataFile::TypeString, QStringLiteral("id")),
             original->getStringValue(JIdent, CDataFile::TypeString, QStringLiteral("id")));
    QCOMPARE(saved->getDoubleValue(JPrice, CDataFile::TypeNumber, QStringLiteral("price")),
             original->getDoubleValue(JPrice, CDataFile::TypeNumber, QStringLiteral("price")));
    QCOMPARE(saved->getListIdNameImg(JImages, QStringLiteral("images")).size(),
             original->getListIdNameImg(JImages, QStringLiteral("images")).size());
    int changed = 0;
    for (int i = 0; i < after->doc.lines.size(); ++i) {
        const CDataFile::slinedata *line = after->doc.lines.at(i);
        const QString name
            = line->getStringValue(JTitle, CDataFile::TypeString, QStringLiteral("title"));
        const CDataFile::slinedata *old = journeyItemTitled(*before, name);
        QVERIFY2(old, qPrintable(name));
        changed += old->getStringValue(JSeries, CDataFile::TypeString, QStringLiteral("series"))
                != line->getStringValue(JSeries, CDataFile::TypeString, QStringLiteral("series"))
            ? 1
            : 0;
    }
    QCOMPARE(changed, 1);
    // The pictures stay where they were.
    QCOMPARE(QDir(DbFolderPaths::imageFolderOf(m_first))
                 .entryList({ QStringLiteral("img*.jpg") }, QDir::Files)
                 .size(),
             kJourneyPictures);
}

// A second edit left unsaved; Open asks to save it (Yes), the database page
// comes up, its New leads through the chooser, the folder question and the
// wizard to a new, empty collection, which opens.
void TstJourney::newCollectionAfterTheUnsavedQuestion()
{
    const int title = journeyColumnOf(grid(), QStringLiteral("title"));
    const int series = journeyColumnOf(grid(), QStringLiteral("series"));
    const int row = 20;
    m_askedTitle = journeyCell(grid(), row, title);
    bool answered = false;
    ModalTest::whenModal(
        [&](QWidget *modal) {
            auto *form = static_cast<CEntryDlgWin *>(modal);
            auto *seriesEdit
                = qobject_cast<CLineEdit *>(journeyEditorOf(form->mainWidget, JSeries));
            if (!seriesEdit) {
                form->close();
                return;
            }
            seriesEdit->setFocus();
            seriesEdit->selectAll();
            QTest::keyClicks(seriesEdit, QStringLiteral("Asked about"));
            QTest::mouseClick(form->mainWidget->okButton, Qt::LeftButton);
            answered = true;
        },
        [](QWidget *modal) { return qobject_cast<CEntryDlgWin *>(modal) != nullptr; });
    doubleClickRow(row);
    QTRY_VERIFY_WITH_TIMEOUT(answered, kJourneyWait);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(journeyCell(grid(), journeyRowOf(grid(), title, m_askedTitle), series),
             QStringLiteral("Asked about"));
    QTRY_COMPARE(m_window->windowTitle(), journeyTitle(m_firstName, true));

    m_askAnswer = 0;
    bool pageShown = false;
    m_pageStep = [&](COpenFileDlg *shown) {
        pageShown = true;
        // The page lists the open collection.
        QVERIFY(shown->listWidget()->count() >= 1);
        QTest::mouseClick(ws()->m_pDbNewButton, Qt::LeftButton);
    };
    startAnswering();
    QTest::mouseClick(ws()->m_pOpenButton, Qt::LeftButton);
    m_second = m_secondFolder + QStringLiteral("/coins.skn/coins.skn");
    QTRY_COMPARE_WITH_TIMEOUT(m_window->windowTitle(), journeyTitle(m_secondName, false),
                              kJourneyWait);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    stopAnswering();
    QVERIFY(pageShown);
    QCOMPARE(m_asked.size(), 4);
    QVERIFY2(m_asked.at(0).contains(QStringLiteral("Would you like to save changes?")),
             qPrintable(m_asked.join(QLatin1Char('\n'))));
    QCOMPARE(m_asked.at(1), QStringLiteral("chooser"));
    QVERIFY2(m_asked.at(2).startsWith(QStringLiteral("folder: ")), qPrintable(m_asked.at(2)));
    QVERIFY2(m_asked.at(3).startsWith(QStringLiteral("wizard: ")), qPrintable(m_asked.at(3)));

    // The new collection is open, empty, with the built-in template's fields.
    QCOMPARE(QFileInfo(db()->cFilePath + QLatin1Char('/') + db()->cFileName).absoluteFilePath(),
             QFileInfo(m_second).absoluteFilePath());
    QCOMPARE(grid()->rowCount(), 0);
    QVERIFY(db()->doc.docHeader.size() > 3);
    QVERIFY(journeyStatusTexts(ws()).contains(QStringLiteral("New document created")));
    QVERIFY(ws()->settings()->databases.contains(QFileInfo(m_second).absoluteFilePath()));

    // The answered question saved the first collection's second edit.
    const auto first = journeyLoad(m_first);
    QVERIFY(first);
    const CDataFile::slinedata *asked = journeyItemTitled(*first, m_askedTitle);
    QVERIFY(asked);
    QCOMPARE(asked->getStringValue(JSeries, CDataFile::TypeString, QStringLiteral("series")),
             QStringLiteral("Asked about"));
}

// Open shows the database page again; a double click on the first
// collection's card opens it with its edits, and the second stays on disk,
// empty and named as the wizard was told.
void TstJourney::databasePageOpensTheFirstAgain()
{
    QString cards;
    bool opened = false;
    m_pageStep = [&](COpenFileDlg *shown) {
        QListWidget *list = shown->listWidget();
        for (int row = 0; row < list->count(); ++row) {
            QListWidgetItem *item = list->item(row);
            const QString name
                = item->data(MaterializeItemDelegate::TileTitleRole).toString();
            cards += name + QLatin1Char('|');
            // A long name is cut to the card's width.
            const bool first = name == m_firstName
                || (name.endsWith(QStringLiteral("...")) && name.size() > 3
                    && m_firstName.startsWith(name.chopped(3)));
            if (first) {
                list->scrollToItem(item);
                const QPoint at = list->visualItemRect(item).center();
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
                opened = true;
                return;
            }
        }
    };
    startAnswering();
    QTest::mouseClick(ws()->m_pOpenButton, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->windowTitle(), journeyTitle(m_firstName, false),
                              kJourneyWait);
    stopAnswering();
    QVERIFY2(opened, qPrintable(cards));
    QVERIFY2(m_asked.isEmpty(), qPrintable(m_asked.join(QLatin1Char('\n'))));
    QTRY_COMPARE_WITH_TIMEOUT(grid()->rowCount(), kJourneyItems, kJourneyWait);
    QCOMPARE(db()->cFileName, QStringLiteral("Stamps.skn"));
    const int title = journeyColumnOf(grid(), QStringLiteral("title"));
    const int series = journeyColumnOf(grid(), QStringLiteral("series"));
    QCOMPARE(journeyCell(grid(), journeyRowOf(grid(), title, m_editedTitle), series),
             QStringLiteral("Journey edit"));
    QCOMPARE(journeyCell(grid(), journeyRowOf(grid(), title, m_askedTitle), series),
             QStringLiteral("Asked about"));

    const auto second = journeyLoad(m_second);
    QVERIFY(second);
    QCOMPARE(second->doc.lines.size(), 0);
    QCOMPARE(second->doc.docName, m_secondName);
    QVERIFY(second->doc.docHeader.size() > 3);
    QVERIFY(second->doc.cfuid != db()->doc.cfuid);
}

// The Statistic page counts the open collection; the PDF List Report writes
// the grid's rows; Print prints the selected item through its page.
void TstJourney::statisticsReportAndPrint()
{
    CTab *tab = ws()->ribbon();
    ws()->m_pHomeButton->click();
    QVERIFY(tab->m_pStatButton->isEnabled());
    QTest::mouseClick(tab->m_pStatButton, Qt::LeftButton);
    auto *preview = qobject_cast<CItemPreview *>(ws()->itemPreview());
    QVERIFY(preview);
    auto *stats = qobject_cast<CStats *>(preview->statview);
    QVERIFY(stats);
    QTRY_VERIFY_WITH_TIMEOUT(stats->isVisible() && !stats->isBusy(), kJourneyWait);
    QCOMPARE(stats->model().counter(itemStats::ItemsInDb), double(kJourneyItems));
    QVERIFY(!stats->model().results().isEmpty());
    // Something is drawn: the panel is not one flat colour.
    const QImage drawn = stats->viewport()->grab().toImage();
    QVERIFY(!drawn.isNull());
    bool varied = false;
    const QRgb corner = drawn.pixel(0, 0);
    for (int y = 0; y < drawn.height() && !varied; y += 3)
        for (int x = 0; x < drawn.width() && !varied; x += 3)
            varied = drawn.pixel(x, y) != corner;
    QVERIFY(varied);

    // The PDF List Report from the Report list, over every row.
    grid()->setCurrentCell(-1, -1);
    const QString pdf = m_home->filePath(QStringLiteral("journey list"));
    m_reportPrompts.saveAnswers = QStringList { pdf };
    m_reportPrompts.pageSettingsAnswers = { true };
    QTest::mouseClick(tab->m_pReportList->getTitleBtn(), Qt::LeftButton);
    QTRY_VERIFY(tab->m_pReportList->getAlignMenu()->isVisible());
    QVERIFY(journeyPressRow(tab->m_pReportList->getAlignMenu(), QStringLiteral("PDF List Report")));
    QTRY_COMPARE_WITH_TIMEOUT(m_reportPrompts.opened.size(), 1, kJourneyWait);
    QCOMPARE(m_reportPrompts.opened.first(), QUrl::fromLocalFile(pdf + QStringLiteral(".pdf")));
    // Every row in the grid's order (by price, as sorted): the narrow cells
    // wrap, but each catalogue code starts with its "MI-" and five digits.
    const QString text = journeyPdfText(pdf + QStringLiteral(".pdf"));
    QStringList printedCodes;
    QRegularExpressionMatchIterator codes
        = QRegularExpression(QStringLiteral("MI-\\d{5}")).globalMatch(text);
    while (codes.hasNext())
        printedCodes << codes.next().captured(0);
    const int ident = journeyColumnOf(grid(), QStringLiteral("id"));
    QStringList gridCodes;
    for (int row = 0; row < grid()->rowCount(); ++row)
        gridCodes << journeyCell(grid(), row, ident).left(8);
    QCOMPARE(printedCodes, gridCodes);

    // Print with one item selected prints that item.
    m_reportPrompts.opened.clear();
    const int title = journeyColumnOf(grid(), QStringLiteral("title"));
    const int row = journeyRowOf(grid(), title, m_editedTitle);
    grid()->scrollTo(grid()->model()->index(row, 0));
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {},
                      grid()->visualRect(grid()->model()->index(row, 0)).center());
    QVERIFY(grid()->isRowSelected(row));
    QVERIFY(tab->m_pPrintButton->isEnabled());
    QTest::mouseClick(tab->m_pPrintButton, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_reportPrompts.opened.size(), 1, kJourneyWait);
    QFile printed(m_reportPrompts.opened.first().toLocalFile());
    QVERIFY(printed.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(printed.readAll());
    QVERIFY(page.contains(m_editedTitle.toHtmlEscaped()) || page.contains(m_editedTitle));
}

// Delete asks first: No keeps the item, Yes removes it from the grid; the
// title marks the change until Save, and the file then lacks the item.
void TstJourney::deleteAsksFirst()
{
    const int title = journeyColumnOf(grid(), QStringLiteral("title"));
    const int row = journeyRowOf(grid(), title, m_askedTitle);
    QVERIFY(row >= 0);
    const auto selectRow = [this](int r) {
        grid()->scrollTo(grid()->model()->index(r, 0));
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {},
                          grid()->visualRect(grid()->model()->index(r, 0)).center());
    };

    struct Case
    {
        int answer;
        int rows;
    };
    for (const Case &c : { Case { 1, kJourneyItems }, Case { 0, kJourneyItems - 1 } }) {
        selectRow(journeyRowOf(grid(), title, m_askedTitle));
        m_askAnswer = c.answer;
        startAnswering();
        QTest::keyClick(grid(), Qt::Key_Delete);
        QTRY_VERIFY(!m_asked.isEmpty());
        stopAnswering();
        QCOMPARE(m_asked.size(), 1);
        QTRY_COMPARE(grid()->rowCount(), c.rows);
    }
    QCOMPARE(journeyRowOf(grid(), title, m_askedTitle), -1);
    QTRY_COMPARE(m_window->windowTitle(), journeyTitle(m_firstName, true));
    QTest::mouseClick(ws()->m_pSaveButton, Qt::LeftButton);
    QTRY_COMPARE(m_window->windowTitle(), journeyTitle(m_firstName, false));
    const auto saved = journeyLoad(m_first);
    QVERIFY(saved);
    QCOMPARE(saved->doc.lines.size(), kJourneyItems - 1);
    QVERIFY(!journeyItemTitled(*saved, m_askedTitle));
    QVERIFY(journeyItemTitled(*saved, m_editedTitle));
}

KN_WEB_TEST_MAIN(TstJourney)
#include "tst_journey.moc"
