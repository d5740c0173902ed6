/*
 * Checks that networkErrorText turns QNetworkReply error codes into plain sentences, and that
 * failed replies report those sentences. A data table pairs single codes with their expected
 * words, including NoError giving an empty string and a number outside the enum falling back to
 * the generic network-error sentence. A second case walks every key of the NetworkError meta-enum
 * and requires words that are not empty and contain neither "Error" nor the key itself. A third
 * makes a real request to an address whose connection is refused and checks that
 * WebRules::replyFault carries the same words. The cases share no state and need no order.
 */
#include "networkerrortext.h"
#include "sanitizerslowdown.h"
#include "testsupport.h"
#include "webrules.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QtTest>

// Failed transfers reach the collector's messages in plain words, never as
// the library's error names.
class TestNetworkErrorText : public QObject
{
    Q_OBJECT

private slots:
    void words_data();
    void words();
    void everyErrorHasWords();
    void refusedReplyIsWorded();
};

void TestNetworkErrorText::words_data()
{
    // The error is carried as an int so that a value that is not an enum member can be a row;
    // words() casts it back.
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("text");
    using R = QNetworkReply;
    // NoError alone maps to the empty string, which is why everyErrorHasWords skips it.
    QTest::newRow("no error") << int(R::NoError) << "";
    QTest::newRow("host not found") << int(R::HostNotFoundError)
                                    << "The server could not be reached";
    QTest::newRow("refused") << int(R::ConnectionRefusedError)
                             << "The server refused the connection";
    QTest::newRow("closed") << int(R::RemoteHostClosedError) << "The server closed the connection";
    QTest::newRow("timeout") << int(R::TimeoutError) << "The server did not answer in time";
    QTest::newRow("cancelled") << int(R::OperationCanceledError) << "The transfer was cancelled";
    QTest::newRow("ssl") << int(R::SslHandshakeFailedError)
                         << "A secure connection to the server could not be made";
    QTest::newRow("network down") << int(R::TemporaryNetworkFailureError)
                                  << "The network is not available";
    QTest::newRow("proxy") << int(R::ProxyNotFoundError) << "The proxy server could not be used";
    QTest::newRow("not found") << int(R::ContentNotFoundError)
                               << "The file was not found on the server";
    QTest::newRow("server error") << int(R::InternalServerError) << "The server reported an error";
    QTest::newRow("unavailable") << int(R::ServiceUnavailableError)
                                 << "The server is not available at the moment";
    QTest::newRow("unknown network") << int(R::UnknownNetworkError)
                                     << "The transfer failed because of a network error";
    // 12345 matches no NetworkError key, so it must get the same generic sentence as
    // UnknownNetworkError.
    QTest::newRow("outside the list") << 12345 << "The transfer failed because of a network error";
}

void TestNetworkErrorText::words()
{
    QFETCH(int, error);
    QFETCH(QString, text);
    QCOMPARE(networkErrorText(QNetworkReply::NetworkError(error)), text);
}

// No error the library knows comes out as its own name or as nothing.
void TestNetworkErrorText::everyErrorHasWords()
{
    const QMetaEnum errors = QMetaEnum::fromType<QNetworkReply::NetworkError>();
    for (int i = 0; i < errors.keyCount(); ++i) {
        const auto error = QNetworkReply::NetworkError(errors.value(i));
        if (error == QNetworkReply::NoError)
            continue;
        const QString text = networkErrorText(error);
        const QString key = QString::fromLatin1(errors.key(i));
        QVERIFY2(!text.isEmpty(), qPrintable(key));
        // Catches words that fall back to an enum name such as "HostNotFoundError".
        QVERIFY2(!text.contains(QLatin1String("Error")), qPrintable(key + ": " + text));
        QVERIFY2(!text.contains(key), qPrintable(key + ": " + text));
    }
}

// The fault every failed request reports carries the words.
void TestNetworkErrorText::refusedReplyIsWorded()
{
    QNetworkAccessManager manager;
    const QUrl url(QString::fromLatin1(TestSupport::KnHome::closedAddress()));
    QNetworkReply *reply = manager.get(QNetworkRequest(url));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(TestSupport::eventWait(20000)));
    // The case depends on a refused connection; any other error would not test the "refused"
    // wording.
    QCOMPARE(reply->error(), QNetworkReply::ConnectionRefusedError);
    // With an empty body, the fault is the worded error itself, matching the "refused" row of
    // words_data.
    QCOMPARE(WebRules::replyFault(reply, QByteArray()),
             QStringLiteral("The server refused the connection"));
    delete reply;
}

QTEST_GUILESS_MAIN(TestNetworkErrorText)
#include "tst_networkerrortext.moc"
