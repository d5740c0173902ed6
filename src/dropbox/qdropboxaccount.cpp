/*
 * Holds a user's account details and space figures taken from a JSON text. The text-taking
 * constructor fills every field once through _init, reading them with the QDropboxJson getters,
 * while the bare constructor leaves them at their defaults. Copying and assignment both go through
 * copyFrom, which takes the fields and the QObject parent but not the parsed document, so a copy's
 * fields are never read again.
 */
#include "qdropboxaccount.h"

QDropboxAccount::QDropboxAccount(QObject *parent)
    : QDropboxJson(parent)
{
}

QDropboxAccount::QDropboxAccount(const QString &json, QObject *parent)
    : QDropboxJson(json, parent)
{
    // The fields are filled here and nowhere else, so the parent-only constructor above leaves
    // every one at its in-class default.
    _init();
}

QDropboxAccount::QDropboxAccount(const QDropboxAccount &other)
    : QDropboxJson(nullptr)
{
    copyFrom(other);
}

void QDropboxAccount::copyFrom(const QDropboxAccount &other)
{
    // Self-assignment returns before anything is touched, including the setParent call below.
    if (this == &other)
        return;
    // A copy joins the source's QObject parent, so one made by the copy constructor, which starts
    // parentless, ends up owned by that parent when the source has one.
    setParent(other.parent());
    m_accountId = other.m_accountId;
    m_name = other.m_name;
    m_givenName = other.m_givenName;
    m_surname = other.m_surname;
    m_familiarName = other.m_familiarName;
    m_displayName = other.m_displayName;
    m_abbreviatedName = other.m_abbreviatedName;
    m_email = other.m_email;
    m_emailVerified = other.m_emailVerified;
    m_profilePhotoUrl = other.m_profilePhotoUrl;
    m_disabled = other.m_disabled;
    m_country = other.m_country;
    m_locale = other.m_locale;
    m_referralLink = other.m_referralLink;
    m_isPaired = other.m_isPaired;
    m_usedSpace = other.m_usedSpace;
    m_allocatedSpace = other.m_allocatedSpace;
}

QDropboxAccount &QDropboxAccount::operator=(const QDropboxAccount &other)
{
    copyFrom(other);
    return *this;
}

void QDropboxAccount::_init()
{
    // An invalid document leaves every field at its default: empty strings, false and 0.
    if (!isValid())
        return;
    m_accountId = getString(QStringLiteral("account_id"));
    m_name = getString(QStringLiteral("name"));
    m_givenName = getString(QStringLiteral("given_name"));
    m_surname = getString(QStringLiteral("surname"));
    m_familiarName = getString(QStringLiteral("familiar_name"));
    m_displayName = getString(QStringLiteral("display_name"));
    m_abbreviatedName = getString(QStringLiteral("abbreviated_name"));
    m_email = getString(QStringLiteral("email"));
    m_emailVerified = getBool(QStringLiteral("email_verified"));
    m_profilePhotoUrl = getString(QStringLiteral("profile_photo_url"));
    m_disabled = getBool(QStringLiteral("disabled"));
    m_country = getString(QStringLiteral("country"));
    m_locale = getString(QStringLiteral("locale"));
    m_referralLink = getString(QStringLiteral("referral_link"));
    m_isPaired = getBool(QStringLiteral("is_paired"));
    // Both figures whatever their size: an allocation of 2 TiB is no 32-bit
    // number.
    m_usedSpace = getUInt(QStringLiteral("used"), true);
    m_allocatedSpace = getUInt(QStringLiteral("allocated2"), true);
}
