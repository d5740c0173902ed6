/*
 * Maps a network reply error to a short sentence for the user, passed through the program's static
 * translation. When there is no error, the result is an empty string instead.
 */
#include "networkerrortext.h"

#include "statictranslate.h"

QString networkErrorText(QNetworkReply::NetworkError error)
{
    // Stays null for codes that have no sentence of their own.
    const char *text = nullptr;
    switch (error) {
    // Returns early with an empty string and skips translation, so a caller can test isEmpty() for
    // success.
    case QNetworkReply::NoError:
        return QString();
    case QNetworkReply::ConnectionRefusedError:
        text = "The server refused the connection";
        break;
    case QNetworkReply::RemoteHostClosedError:
        text = "The server closed the connection";
        break;
    case QNetworkReply::HostNotFoundError:
        text = "The server could not be reached";
        break;
    case QNetworkReply::TimeoutError:
        text = "The server did not answer in time";
        break;
    case QNetworkReply::OperationCanceledError:
        text = "The transfer was cancelled";
        break;
    case QNetworkReply::SslHandshakeFailedError:
        text = "A secure connection to the server could not be made";
        break;
    case QNetworkReply::TemporaryNetworkFailureError:
    // The codes in one group share one sentence.
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        text = "The network is not available";
        break;
    case QNetworkReply::TooManyRedirectsError:
        text = "The server sent the request on too many times";
        break;
    case QNetworkReply::InsecureRedirectError:
        text = "The server sent the request on to an insecure address";
        break;
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::UnknownProxyError:
        text = "The proxy server could not be used";
        break;
    case QNetworkReply::ProxyAuthenticationRequiredError:
        text = "The proxy server asks for a login";
        break;
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentOperationNotPermittedError:
        text = "The server refused access";
        break;
    case QNetworkReply::AuthenticationRequiredError:
        text = "The server asks for a login";
        break;
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::ContentGoneError:
        text = "The file was not found on the server";
        break;
    case QNetworkReply::ContentReSendError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::UnknownContentError:
        text = "The server refused the request";
        break;
    case QNetworkReply::InternalServerError:
    case QNetworkReply::UnknownServerError:
        text = "The server reported an error";
        break;
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
        text = "The server does not support this request";
        break;
    case QNetworkReply::ServiceUnavailableError:
        text = "The server is not available at the moment";
        break;
    case QNetworkReply::ProtocolFailure:
        text = "The server's answer could not be understood";
        break;
    // Keeps text null, so it falls through to the general sentence below.
    case QNetworkReply::UnknownNetworkError:
        break;
    }
    // Reached with null text by UnknownNetworkError and by any code the switch does not list.
    if (!text)
        text = "The transfer failed because of a network error";
    // The English sentence is handed to StaticTranslate::t as Latin-1 text.
    return StaticTranslate::t(QString::fromLatin1(text));
}
