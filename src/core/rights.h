#pragma once
#include <QList>
#include <QString>

// Clerk roles and the 66-position rights string.
namespace core::rights {

inline constexpr int kPositions = 66;

struct Entry {
    int position; // 1..66
    QString caption;
    int parent; // position of the group it belongs to, 0 for a top-level entry
};

// The rights tree in its order (depth first: a group, then its entries).
const QList<Entry>& tree();

// Role captions 0..4 and the preset rights strings of the roles (empty for an unknown role).
inline constexpr int kRoleCount = 5;
inline constexpr int kAdminRole = 4;
QString roleCaption(int role);
QString preset(int role);

// Digit k (1-based) of a rights string; '2' (not allowed) when the string is too short.
QChar digit(const QString& rights, int position);
inline bool allowed(const QString& rights, int position) {
    return digit(rights, position) == QLatin1Char('1');
}
// Group menus are hidden only by '2'.
inline bool groupShown(const QString& rights, int position) {
    return digit(rights, position) != QLatin1Char('2');
}

} // namespace core::rights
