/*
 * Qt Test cases for the CSV transfer dialog window CCSVTransferDlgWin, built in mode 0 (export) or
 * 1 (import) over fresh settings. Each case drives the dialog's content widget and checks the
 * delimiter and encoding it reports. init gives each test a new TestSupport::KnHome and
 * CAppSettings, and cleanup drops them. Cases that need a result go through runModal, which queues
 * the scripted user actions on a zero-delay timer so that they run inside exec's event loop. The
 * result, delimiter and encoding are read after exec returns.
 */
#include "ccsvtransferdlg.h"
#include "ccsvtransferdlgwin.h"

#include "aweasomecombobox.h"
#include "cappsettings.h"
#include "testsupport.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

class TestCCSVTransferDlg : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestSupport::KnHome> home;
    std::unique_ptr<CAppSettings> settings;

    // Returns the first descendant push button whose caption equals text exactly, or nullptr when
    // none matches.
    static QPushButton *button(CCSVTransferDlg *content, const QString &text)
    {
        for (QPushButton *b : content->findChildren<QPushButton *>()) {
            if (b->text() == text)
                return b;
        }
        return nullptr;
    }

    // Collects every row's item data under role as strings, in row order. With Qt::UserRole this
    // gives the stored value, e.g. "\t" where the display shows "Tab".
    static QStringList entries(AweasomeComboBox *box, int role)
    {
        QStringList list;
        for (int i = 0; i < box->count(); ++i)
            list.append(box->itemData(i, role).toString());
        return list;
    }

    // Runs the window modally; act runs once it is the active modal widget.
    static void runModal(CCSVTransferDlgWin &win, const std::function<void()> &act)
    {
        bool acted = false;
        // A zero-delay timer fires only once exec below has started its own event loop. The lambda
        // captures locals by reference, which stay valid because exec blocks until the window
        // closes.
        QTimer::singleShot(0, &win, [&] {
            QVERIFY(QApplication::activeModalWidget() == &win);
            act();
            acted = true;
        });
        win.exec();
        // Fails the test if the window closed before the queued action ran.
        QVERIFY(acted);
    }

private slots:
    void init()
    {
        home = std::make_unique<TestSupport::KnHome>();
        settings = std::make_unique<CAppSettings>();
    }
    void cleanup()
    {
        // Settings are released before the home, the reverse of their creation order in init.
        settings.reset();
        home.reset();
    }

    void entriesByMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("data");
        QTest::addColumn<QString>("title");
        // Import puts an extra leading "Auto" entry before the three delimiters. Export starts at
        // the comma.
        QTest::newRow("export") << 0 << QStringList { ",", ";", "Tab" }
                                << QStringList { ",", ";", "\t" } << "Export";
        QTest::newRow("import") << 1 << QStringList { "Auto", ",", ";", "Tab" }
                                << QStringList { "Auto", ",", ";", "\t" } << "Import";
    }
    void entriesByMode()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, data);
        QFETCH(QString, title);
        CCSVTransferDlgWin win(nullptr, settings.get(), nullptr, mode);
        CCSVTransferDlg *content = win.content();
        QCOMPARE(entries(content->delimiterBox(), Qt::DisplayRole), shown);
        QCOMPARE(entries(content->delimiterBox(), Qt::UserRole), data);
        const QStringList labels = entries(content->encodingBox(), Qt::DisplayRole);
        // Twelve encodings are offered. Only a few positions are spot-checked, in display text and
        // in stored data.
        QCOMPARE(labels.size(), 12);
        QCOMPARE(labels.at(1), QStringLiteral("UTF-16"));
        QCOMPARE(labels.at(4), QStringLiteral("ANSI(Windows-1251)"));
        QCOMPARE(entries(content->encodingBox(), Qt::UserRole).at(11),
                 QStringLiteral("Windows-1258"));
        QCOMPARE(win.windowTitle(), title);
        QCOMPARE(win.size(), QSize(400, 120));
        QCOMPARE(content->size(), QSize(400, 120));
        QCOMPARE(button(content, QStringLiteral("Ok"))->pos(), QPoint(220, 90));
    }

    void okWithoutChangesGivesTheFirstEntries_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("delimiter");
        QTest::newRow("export") << 0 << ",";
        QTest::newRow("import") << 1 << "Auto";
    }
    void okWithoutChangesGivesTheFirstEntries()
    {
        QFETCH(int, mode);
        QFETCH(QString, delimiter);
        CCSVTransferDlgWin win(nullptr, settings.get(), nullptr, mode);
        runModal(win, [&] { QTest::mouseClick(button(win.content(), "Ok"), Qt::LeftButton); });
        // Ok gives result 1. With nothing changed, the first delimiter entry (",") for export or
        // "Auto" for import) and UTF-8 come back.
        QCOMPARE(win.content()->result(), 1);
        QCOMPARE(win.content()->delimiter(), delimiter);
        QCOMPARE(win.content()->encoding(), QStringLiteral("UTF-8"));
    }

    void tabAndEncodingChosen()
    {
        CCSVTransferDlgWin win(nullptr, settings.get(), nullptr, 0);
        runModal(win, [&] {
            // In export mode index 2 is the "Tab" entry, whose data is "\t". Encoding index 2
            // reads back as UTF-16BE.
            win.content()->delimiterBox()->setCurrentIndex(2);
            win.content()->encodingBox()->setCurrentIndex(2);
            QTest::mouseClick(button(win.content(), "Ok"), Qt::LeftButton);
        });
        QCOMPARE(win.content()->result(), 1);
        QCOMPARE(win.content()->delimiter(), QStringLiteral("\t"));
        QCOMPARE(win.content()->encoding(), QStringLiteral("UTF-16BE"));
    }

    void cancelKeysAndClosingGiveNoResult()
    {
        CCSVTransferDlgWin win(nullptr, settings.get(), nullptr, 1);
        runModal(win, [&] {
            // Escape and Return are swallowed: the window stays open.
            QTest::keyClick(&win, Qt::Key_Escape);
            QTest::keyClick(&win, Qt::Key_Return);
            QVERIFY(win.isVisible());
            win.close();
        });
        // Closing the window without Ok leaves result 0, and so does the Cancel button below.
        QCOMPARE(win.content()->result(), 0);

        CCSVTransferDlgWin other(nullptr, settings.get(), nullptr, 0);
        runModal(other,
                 [&] { QTest::mouseClick(button(other.content(), "Cancel"), Qt::LeftButton); });
        QCOMPARE(other.content()->result(), 0);
    }
};

QTEST_MAIN(TestCCSVTransferDlg)
#include "tst_ccsvtransferdlg.moc"
