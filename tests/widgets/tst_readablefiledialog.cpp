/*
 * Checks that each of four ReadableFileDialog functions opens a readable dialog over a window
 * whose sheet paints black on black. A button click runs the row's opener; a whenModal step,
 * limited to QFileDialog, records whether the dialog has a parent and is modal. The step then
 * waits for the listed entry, measures the contrast of its drawn name, and rejects the dialog. The
 * assertions run after the click returns: an empty answer shows the cancel went through.
 */
#include "drawncontrast.h"
#include "modalhelpers.h"
#include "readablefiledialog.h"
#include "testsupport.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

// The file dialogs opened over a window whose style sheet paints its own
// widgets black on black: the dialog must not take that sheet.
class TestReadableFileDialog : public QObject
{
    Q_OBJECT

private slots:
    void readableOverAStyledWindow_data();
    void readableOverAStyledWindow();
};

using Opener = std::function<QString(QWidget *, const QString &)>;
// Registering the std::function type lets it serve as a test data column.
Q_DECLARE_METATYPE(Opener)

void TestReadableFileDialog::readableOverAStyledWindow_data()
{
    QTest::addColumn<Opener>("open");
    QTest::addColumn<QString>("listed"); // the entry whose name is read
    QTest::newRow("open one") << Opener([](QWidget *parent, const QString &folder) {
        return ReadableFileDialog::getOpenFileName(parent, "Open", folder, "All (*)");
    }) << "picture_file.png";
    QTest::newRow("open several") << Opener([](QWidget *parent, const QString &folder) {
        const QStringList files
            = ReadableFileDialog::getOpenFileNames(parent, "Open", folder, "All (*)");
        // value(0) gives an empty string for the empty list that a cancel returns.
        return files.value(0);
    }) << "picture_file.png";
    QTest::newRow("save") << Opener([](QWidget *parent, const QString &folder) {
        return ReadableFileDialog::getSaveFileName(parent, "Save", folder, "All (*)");
    }) << "picture_file.png";
    QTest::newRow("folder") << Opener([](QWidget *parent, const QString &folder) {
        return ReadableFileDialog::getExistingDirectory(parent, "Folder", folder);
    }) << "inner_folder";
}

void TestReadableFileDialog::readableOverAStyledWindow()
{
    QFETCH(Opener, open);
    QFETCH(QString, listed);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The trailing slash lets file names be appended directly.
    const QString folder = dir.path() + QLatin1Char('/');
    QVERIFY(TestSupport::writeFile(folder + "picture_file.png", "x"));
    QVERIFY(QDir().mkpath(folder + "inner_folder"));

    QWidget window;
    window.setStyleSheet(QStringLiteral("QWidget { color: black; background: black; }"));
    auto *button = new QPushButton(QStringLiteral("Open"), &window);
    window.resize(300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    bool listedFound = false;
    bool owned = true;
    bool modal = false;
    DrawnContrast::Reading name;
    ModalTest::whenModal(
        [&](QWidget *modalWidget) {
            auto *dialog = qobject_cast<QFileDialog *>(modalWidget);
            // A dialog with no parent widget does not inherit the window's black-on-black sheet.
            owned = dialog->parentWidget() != nullptr;
            modal = dialog->isModal();
            QAbstractItemView *view = nullptr;
            // The visible view is used; if both were visible, the list view would win.
            for (const char *viewName : { "treeView", "listView" }) {
                auto *candidate = dialog->findChild<QAbstractItemView *>(viewName);
                if (candidate && candidate->isVisible())
                    view = candidate;
            }
            QModelIndex found;
            // The dialog's model fills its rows asynchronously, so the search polls until the
            // entry appears or qWaitFor times out.
            listedFound = view && QTest::qWaitFor([&]() {
                for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
                    const QModelIndex index = view->model()->index(row, 0, view->rootIndex());
                    if (index.data().toString() == listed)
                        found = index;
                }
                return found.isValid();
            });
            if (listedFound) {
                const QRect cell = view->visualRect(found);
                // The icon width plus 6 pixels is skipped so only the name's text is measured; 16
                // is used when the view has no valid icon size.
                const int icon = view->iconSize().isValid() ? view->iconSize().width() : 16;
                name = DrawnContrast::read(view->viewport()->grab().toImage(),
                                           cell.adjusted(icon + 6, 1, 0, -1));
            }
            // Rejecting makes the opener return an empty string.
            dialog->reject();
        },
        [](QWidget *modalWidget) { return qobject_cast<QFileDialog *>(modalWidget) != nullptr; });
    // If the opener never ran, "not run" stays and the empty-answer check fails.
    QString answer = QStringLiteral("not run");
    QObject::connect(button, &QPushButton::clicked, [&]() { answer = open(button, folder); });
    QTest::mouseClick(button, Qt::LeftButton);

    QVERIFY(answer.isEmpty()); // cancelled
    QVERIFY(!owned);
    QVERIFY(modal);
    QVERIFY(listedFound);
    // At least 21 text pixels and a contrast of 4.0 or more are required; the reading is printed
    // on failure.
    QVERIFY2(name.pixels > 20 && name.contrast >= 4.0, qPrintable(DrawnContrast::describe(name)));
}

QTEST_MAIN(TestReadableFileDialog)
#include "tst_readablefiledialog.moc"
