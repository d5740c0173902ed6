#pragma once

#include "qdropboxjson.h"

#include <QUrl>

// The account of the signed-in user with its space figures, read from the
// combined text of the account and space-usage replies ("allocated2" holds
// the allocation). The space figures are 64-bit.
class QDropboxAccount : public QDropboxJson
{
    Q_OBJECT

public:
    explicit QDropboxAccount(QObject *parent = nullptr);
    explicit QDropboxAccount(const QString &json, QObject *parent = nullptr);
    // A copy holds every field but not the document, so it reports itself
    // invalid.
    QDropboxAccount(const QDropboxAccount &other);

    void copyFrom(const QDropboxAccount &other);
    QDropboxAccount &operator=(const QDropboxAccount &other);

    QString getAccountId() const { return m_accountId; }
    QString getName() const { return m_name; }
    QString getGivenName() const { return m_givenName; }
    QString getSurname() const { return m_surname; }
    QString getFamiliarName() const { return m_familiarName; }
    QString getDisplayName() const { return m_displayName; }
    QString getAbbreviatedName() const { return m_abbreviatedName; }
    QString getEmail() const { return m_email; }
    bool getEmailVerified() const { return m_emailVerified; }
    QString getProfilePhotoUrl() const { return m_profilePhotoUrl; }
    bool getDisabled() const { return m_disabled; }
    QString getCountry() const { return m_country; }
    QString getLocale() const { return m_locale; }
    QString getReferralLink() const { return m_referralLink; }
    bool getIsPaired() const { return m_isPaired; }
    quint64 getUsedSpace() const { return m_usedSpace; }
    quint64 getAllocatedSpace() const { return m_allocatedSpace; }

    QString display_name() const { return m_displayName; }
    QString email() const { return m_email; }
    QString country() const { return m_country; }
    QUrl referral_link() const { return QUrl(m_referralLink); }

private:
    void _init();

    QString m_accountId;
    QString m_name;
    QString m_givenName;
    QString m_surname;
    QString m_familiarName;
    QString m_displayName;
    QString m_abbreviatedName;
    QString m_email;
    bool m_emailVerified = false;
    QString m_profilePhotoUrl;
    bool m_disabled = false;
    QString m_country;
    QString m_locale;
    QString m_referralLink;
    bool m_isPaired = false;
    quint64 m_usedSpace = 0;
    quint64 m_allocatedSpace = 0;
};
