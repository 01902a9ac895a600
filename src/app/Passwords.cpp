/*
 * Turns passwords into Argon2id hash strings through libsodium, checks guesses against them, and
 * converts the clear-text passwords of PrivUser in place. Every entry point that reaches libsodium
 * runs InitSodium first, either directly or through IsPasswordHash. The upgrade reads every row
 * before it writes anything, then stores the hashes of the clear values inside a single
 * transaction.
 */
#include "Passwords.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <sodium.h>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// The interactive cost: one check takes a fraction of a second, which the
// password dialog pays on every typed character.
constexpr unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr size_t kMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

void InitSodium() {
    // The static is initialised on the first call only, so sodium_init runs once. It returns 1
    // when libsodium is already set up and -1 on failure, so only a negative result stops the
    // caller.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("the password library cannot start");
}

[[noreturn]] void FailUpgrade(const QSqlQuery& query) {
    throw std::runtime_error("The users' passwords cannot be protected: " +
                             query.lastError().text().toStdString());
}

} // namespace

QString HashPassword(const QString& password) {
    InitSodium();
    const QByteArray text = password.toUtf8();
    // crypto_pwhash_STRBYTES counts the terminating NUL that crypto_pwhash_str writes, so the
    // buffer can be read back as a C string.
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, text.constData(), static_cast<unsigned long long>(text.size()),
                          kOpsLimit, kMemLimit) != 0)
        throw std::runtime_error("a password cannot be protected: out of memory");
    return QString::fromLatin1(hash);
}

bool VerifyPassword(const QString& password, const QString& stored) {
    if (!IsPasswordHash(stored))
        return false;
    const QByteArray text = password.toUtf8();
    const QByteArray hash = stored.toLatin1();
    return crypto_pwhash_str_verify(hash.constData(), text.constData(),
                                    static_cast<unsigned long long>(text.size())) == 0;
}

bool IsPasswordHash(const QString& text) {
    InitSodium();
    // The length test rejects any text that could not fit, with its NUL, in a libsodium hash
    // buffer; a matching prefix alone is not enough.
    if (!text.startsWith(QStringLiteral("$argon2")) || text.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QByteArray hash = text.toLatin1();
    // needs_rehash returns -1 only for a string it cannot parse. Both 0 and 1 mean a valid hash,
    // so a hash made with other cost limits still counts.
    return crypto_pwhash_str_needs_rehash(hash.constData(), kOpsLimit, kMemLimit) != -1;
}

int UpgradeClearPasswords(QSqlDatabase& connection) {
    QSqlQuery query(connection);
    if (!query.exec(QStringLiteral("SELECT UserSN, Password FROM PrivUser")))
        FailUpgrade(query);
    // Rows are gathered first and the SELECT is finished before any write, so the updates never
    // run while its result set is open. A NULL password reads as an empty string and is hashed
    // like any other clear value.
    std::vector<std::pair<QVariant, QString>> clear;
    while (query.next())
        if (!IsPasswordHash(query.value(1).toString()))
            clear.emplace_back(query.value(0), query.value(1).toString());
    query.finish();
    if (clear.empty())
        return 0;
    if (!connection.transaction())
        FailUpgrade(query);
    QSqlQuery update(connection);
    update.prepare(QStringLiteral("UPDATE PrivUser SET Password = ? WHERE UserSN = ?"));
    for (const auto& [id, password] : clear) {
        update.addBindValue(HashPassword(password));
        update.addBindValue(id);
        if (!update.exec()) {
            connection.rollback();
            FailUpgrade(update);
        }
    }
    if (!connection.commit())
        FailUpgrade(update);
    return static_cast<int>(clear.size());
}
