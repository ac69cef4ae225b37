/*
 * Every read of today or now goes through one process-wide optional moment: once setFixed stores a
 * moment it is returned until reset, and while it is unset the system clock answers.
 */
#include "core/clock.h"

#include <optional>

namespace core {
namespace {
std::optional<QDateTime>& fixedMoment() {
    static std::optional<QDateTime> moment;
    return moment;
}
} // namespace

QDate Clock::today() {
    return now().date();
}

QDateTime Clock::now() {
    const auto& fixed = fixedMoment();
    return fixed ? *fixed : QDateTime::currentDateTime();
}

void Clock::setFixed(const QDateTime& moment) {
    fixedMoment() = moment;
}

void Clock::reset() {
    fixedMoment().reset();
}

} // namespace core
