#pragma once
#include <QString>
#include <QVariantList>

namespace reports {

// A select with its bound values (a report's statement, also run bare by the benchmarks).
struct ReportQuery {
    QString sql;
    QVariantList params;
};

} // namespace reports
