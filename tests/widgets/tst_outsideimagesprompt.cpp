/*
 * Tests DialogPrompts::confirmOutsideImages, the question asked before outside pictures are read.
 * Each row answers with Yes, No or by closing the dialog; only Yes returns true. A whenModal step
 * collects the dialog's label text before answering, and that text must name the folder, list the
 * first five of eight paths and give the total count. SilentPrompts declines without showing
 * anything.
 */
#include "cappsettings.h"
#include "dialogprompts.h"
#include "modalhelpers.h"
#include "testsupport.h"

#include <QLabel>
#include <QtTest>

using ModalTest::click;
using ModalTest::whenModal;

// The one question an import asks before it reads pictures from outside the
// folder of its file.
class TestOutsideImagesPrompt : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_settings = new CAppSettings(this); }

    void answers_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("Yes") << "Yes" << true;
        QTest::newRow("No") << "No" << false;
        // An empty button name means the step closes the dialog instead of clicking.
        QTest::newRow("closed") << "" << false;
    }
    void answers()
    {
        QFETCH(QString, button);
        QFETCH(bool, accepted);
        DialogPrompts prompts(m_settings);
        QStringList paths;
        // Eight paths, p0 to p7, so the list must be cut short.
        for (int i = 0; i < 8; ++i)
            paths.append(QStringLiteral("/pictures/p%1.jpg").arg(i));
        QString text;
        whenModal([&](QWidget *dialog) {
            const auto labels = dialog->findChildren<QLabel *>();
            for (QLabel *label : labels)
                text += label->text();
            if (button.isEmpty())
                dialog->close();
            else
                click(dialog, button);
        });
        QCOMPARE(prompts.confirmOutsideImages(QStringLiteral("/data/csv/"), paths), accepted);
        QVERIFY(text.contains(QStringLiteral("/data/csv/")));
        QVERIFY(text.contains(QStringLiteral("/pictures/p4.jpg")));
        // Five names and the count stand for the rest.
        QVERIFY(!text.contains(QStringLiteral("/pictures/p5.jpg")));
        // The count 8 stands in for the paths that are not listed.
        QVERIFY(text.contains(QStringLiteral("8")));
        // An empty list means every button the step clicked really existed.
        QCOMPARE(ModalTest::missingButtons(), QStringList());
    }

    void silentPromptsDecline()
    {
        SilentPrompts silent;
        QVERIFY(!silent.confirmOutsideImages(QStringLiteral("/a/"), { QStringLiteral("/b.jpg") }));
    }

private:
    TestSupport::KnHome m_home;
    CAppSettings *m_settings = nullptr;
};

QTEST_MAIN(TestOutsideImagesPrompt)
#include "tst_outsideimagesprompt.moc"
