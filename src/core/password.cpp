/*
 * Hashes and checks clerk passwords with libsodium's password hashing, which yields a
 * self-describing text that carries the salt and the limits used. Both hash and verify start
 * libsodium first, once per process. Hashing throws when libsodium cannot start or runs out of
 * memory.
 */
#include "core/password.h"

#include <sodium.h>

#include <mutex>
#include <stdexcept>

namespace core::password {

namespace {
void ensureInit() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
    });
}
// Interactive limits: about a tenth of a second per login on a shop computer.
constexpr unsigned long long kOps = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr size_t kMem = crypto_pwhash_MEMLIMIT_INTERACTIVE;
} // namespace

QString hash(const QString& plain) {
    ensureInit();
    const QByteArray utf8 = plain.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()), kOps, kMem) !=
        0)
        throw std::runtime_error("out of memory while hashing a password");
    // libsodium writes a NUL-terminated ASCII string, so Latin-1 reads it unchanged.
    return QString::fromLatin1(out);
}

bool isHash(const QString& stored) {
    return stored.startsWith(QLatin1String(crypto_pwhash_STRPREFIX));
}

bool verify(const QString& stored, const QString& plain) {
    ensureInit();
    // A stored value that is not a hash is refused before libsodium sees it, so a password kept in
    // the clear never matches.
    if (!isHash(stored)) return false;
    const QByteArray h = stored.toLatin1();
    const QByteArray utf8 = plain.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), utf8.constData(),
                                    static_cast<unsigned long long>(utf8.size())) == 0;
}

} // namespace core::password
