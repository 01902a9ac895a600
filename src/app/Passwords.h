#pragma once
// Users' passwords are kept only as salted, deliberately slow hashes (Argon2id
// through libsodium): the stored text tells nothing about the password, and
// checking one guess costs a noticeable fraction of a second.

#include <QSqlDatabase>
#include <QString>

// A new hash of password, with a fresh salt. Throws std::runtime_error when
// the hash cannot be made (out of memory).
QString HashPassword(const QString& password);

// True exactly when password is the one stored hash was made from. A stored
// value that is not a hash verifies nothing.
bool VerifyPassword(const QString& password, const QString& stored);

// True when text is a hash made by HashPassword.
bool IsPasswordHash(const QString& text);

// Replaces every clear password of the users table with its hash, in one
// transaction; returns how many were replaced. Throws std::runtime_error when
// the table cannot be updated, leaving it as it was.
int UpgradeClearPasswords(QSqlDatabase& connection);
