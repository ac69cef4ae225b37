#pragma once
#include <QString>

namespace core::password {

// Salted slow hash (Argon2id) of a clerk's password, as stored in clerks.Password.
// The comparison stays exact: letter case and every character count.
QString hash(const QString& plain);
bool verify(const QString& stored, const QString& plain);
// True when a stored value is a hash made by hash() (never a password in the clear).
bool isHash(const QString& stored);
// Width of the stored hash text.
inline constexpr int kStoredWidth = 128;

} // namespace core::password
