#include "cappsettings.h"
#include "cinfodlgwin.h"
#include "dialoghostwindow.h"
#include "dialogprompts.h"
#include "modalhelpers.h"
#include "testsupport.h"
#include "userwait.h"

#include <QLabel>
#include <QtTest>

using ModalTest::click;
using ModalTest::whenModal;

// The lower layers' prompts answered with the program's boxes.
class TestDialogPrompts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void infoMessageShowsTitleAndText();
    void recoveryOfferAnswers_data();
    void recoveryOfferAnswers();
    void confirmAnswers_data() { recoveryOfferAnswers_data(); }
    void confirmAnswers();
    void confirmDeclinesByDefault();
    void chooseFolderCancelledIsEmpty();
    void installedOnTheSettings();
    void timeOfAWaitForTheUserStandsStill_data();
    void timeOfAWaitForTheUserStandsStill();

private:
    TestSupport::KnHome m_home;
    CAppSettings *m_settings = nullptr;
};

void TestDialogPrompts::initTestCase()
{
    m_settings = new CAppSettings(this);
}

void TestDialogPrompts::infoMessageShowsTitleAndText()
{
    DialogPrompts prompts(m_settings);
    QString title;
    QStringList texts;
    whenModal([&](QWidget *dialog) {
        title = dialog->windowTitle();
        const auto labels = dialog->findChildren<QLabel *>();
        for (QLabel *label : labels)
            texts << label->text();
        click(dialog, QStringLiteral("Ok"));
    });
    QCOMPARE(prompts.showInfoMessageBox(QStringLiteral("Error"), QStringLiteral("Disk full")), 0);
    QCOMPARE(title, QStringLiteral("Error"));
    QVERIFY(texts.contains(QStringLiteral("Disk full")));
    QCOMPARE(ModalTest::missingButtons(), QStringList());
}

void TestDialogPrompts::recoveryOfferAnswers_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("Yes") << "Yes" << true;
    QTest::newRow("No") << "No" << false;
    QTest::newRow("closed") << "" << false;
}

void TestDialogPrompts::recoveryOfferAnswers()
{
    QFETCH(QString, button);
    QFETCH(bool, accepted);
    DialogPrompts prompts(m_settings);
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
    QCOMPARE(prompts.offerRecoveredDatabase(QStringLiteral("/data/stamps.skn"),
                                            QStringLiteral("/data/stamps.skn.tmp"),
                                            QDateTime(QDate(2024, 5, 1), QTime(10, 0))),
             accepted);
    QVERIFY(text.contains(QStringLiteral("/data/stamps.skn")));
    QCOMPARE(ModalTest::missingButtons(), QStringList());
}

void TestDialogPrompts::confirmAnswers()
{
    QFETCH(QString, button);
    QFETCH(bool, accepted);
    DialogPrompts prompts(m_settings);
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
    QCOMPARE(prompts.confirm(QStringLiteral("Open file"), QStringLiteral("/home/a/notes.pdf")),
             accepted);
    QVERIFY(text.contains(QStringLiteral("/home/a/notes.pdf")));
    QCOMPARE(ModalTest::missingButtons(), QStringList());
}

void TestDialogPrompts::confirmDeclinesByDefault()
{
    // Prompts that have nobody to ask never say yes.
    SilentPrompts silent;
    QVERIFY(!silent.confirm(QStringLiteral("Open file"), QStringLiteral("/etc/hostname")));
}

void TestDialogPrompts::chooseFolderCancelledIsEmpty()
{
    DialogPrompts prompts(m_settings);
    whenModal([](QWidget *dialog) {
        if (auto *box = qobject_cast<QDialog *>(dialog))
            box->reject();
    });
    QCOMPARE(prompts.chooseFolder(QStringLiteral("Restore to"), m_home.path()), QString());
}

void TestDialogPrompts::installedOnTheSettings()
{
    DialogPrompts prompts(m_settings);
    m_settings->setPrompts(&prompts);
    QCOMPARE(m_settings->prompts(), &prompts);
    QVERIFY(prompts.progress());
    m_settings->setPrompts(nullptr);
}

void TestDialogPrompts::timeOfAWaitForTheUserStandsStill_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind : { "message", "question", "folder", "box", "dialog window" })
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

// Every box and dialog of the program waits for the user as a UserWait: the
// clock of the work begun before it (a formula pass's) stands still while it
// is up, however long the user takes.
void TestDialogPrompts::timeOfAWaitForTheUserStandsStill()
{
    QFETCH(QString, kind);
    DialogPrompts prompts(m_settings);
    int depth = -1;
    qint64 shown = 0;
    qint64 read = -1;
    whenModal([&](QWidget *dialog) {
        depth = UserWait::depth();
        shown = UserWait::clockNs(0);
        QTest::qWait(200);
        read = UserWait::clockNs(0);
        if (auto *box = qobject_cast<QDialog *>(dialog))
            box->reject();
    });
    const qint64 before = UserWait::clockNs(0);
    if (kind == QLatin1String("message")) {
        prompts.showInfoMessageBox(QStringLiteral("Error"), QStringLiteral("Disk full"));
    } else if (kind == QLatin1String("question")) {
        prompts.confirm(QStringLiteral("Open file"), QStringLiteral("/etc/hostname"));
    } else if (kind == QLatin1String("folder")) {
        prompts.chooseFolder(QStringLiteral("Restore to"), m_home.path());
    } else if (kind == QLatin1String("box")) {
        CInfoDlgWin::showCustomMessageBox(QStringLiteral("Title"), QStringLiteral("Text"),
                                          QStringLiteral("Go"), m_settings, nullptr);
    } else {
        DialogHostWindow window;
        window.exec();
    }
    QVERIFY(depth >= 1);
    QVERIFY(shown >= before);
    QCOMPARE(read, shown);
    QCOMPARE(UserWait::depth(), 0);
    QVERIFY(UserWait::clockNs(0) >= read);
}

QTEST_MAIN(TestDialogPrompts)
#include "tst_dialogprompts.moc"
