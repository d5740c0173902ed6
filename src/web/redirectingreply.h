#pragma once

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringList>

class QNetworkAccessManager;

// A GET that follows up to maxRedirects redirects by hand, one request per
// hop, and shows its caller one reply throughout: the headers, status and
// body of the last hop. A hop goes only to a fetchable address not visited
// before in the same request (and, from https, only to https); another
// redirect ends the reply, and redirectRefusal() says why. A redirect is
// followed as soon as its headers have come: its body, however large or
// endless, is not waited for, and what of it came is dropped and only
// counted, neither handed out nor held.
class RedirectingReply : public QNetworkReply
{
    Q_OBJECT

public:
    // Where the redirects may lead: anywhere fetchable, or only to the
    // scheme, host and port of the request.
    enum class Reach { AnySite, SameOrigin };

    RedirectingReply(QNetworkAccessManager *manager, const QNetworkRequest &request,
                     int maxRedirects, Reach reach = Reach::AnySite);
    ~RedirectingReply() override;

    void abort() override;
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }
    void setReadBufferSize(qint64 size) override;

    // Why a redirect was not followed; empty when none was refused.
    QString redirectRefusal() const { return m_refusal; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;

private:
    void send(const QUrl &url);
    bool isRedirect(QNetworkReply *hop) const;
    void hopFinished();
    void follow(QNetworkReply *hop);
    void takeMetaData();
    void finish(NetworkError code, const QString &text);

    QPointer<QNetworkAccessManager> m_manager;
    QNetworkRequest m_request;
    QPointer<QNetworkReply> m_hop;
    int m_hopsSent = 0;
    qint64 m_discardedBytes = 0;
    int m_redirectsLeft = 0;
    int m_maxRedirects = 0;
    Reach m_reach = Reach::AnySite;
    QStringList m_visited;
    QString m_refusal;
};
