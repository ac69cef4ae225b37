#pragma once
// The criteria of a report, declared as a list (kit::ReportWindow builds their controls and
// hands their values to the report's statement or row function):
//
//   .criteria = {kit::Criterion::period("period", "От", "до"),
//                kit::Criterion::lookup("cbArt", "По артикул",
//                                       "select {IDart}, {Artikul} from {Art} order by {Artikul}",
//                                       " -- без избор --"),          // the "all" entry, ID 0
//                kit::Criterion::text("edModel", "Модел съдържа:", 3, "Въведете поне 3 символа"),
//                kit::Criterion::check("chkPayed", "Само платени")},
//
// The key of a criterion names its value and is the objectName of its control.
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <utility>

namespace store {
class Database;
}

namespace kit {

// The first day a period starts with; it ends today.
enum class PeriodStart { Today, Yesterday, MonthStart, Open /* no start date: needs allowEmpty */ };

struct Criterion {
    enum class Kind { Period, Lookup, Text, Check };
    using Items = QList<std::pair<int, QString>>;

    Kind kind = Kind::Text;
    QString key{};
    // The label before the control; a check box's own text; a period's start caption.
    QString caption{};

    // --- a period (kit::PeriodBar) ---
    QString toCaption{};
    PeriodStart start = PeriodStart::MonthStart;
    bool allowEmpty = false; // either date may be left empty (an invalid date)
    QString switchCaption{}; // a check box that switches the period off ("За период"); empty: always on

    // --- a look-up by ID: a combo of (ID, text) rows ---
    QString sql{}; // "select <ID>, <text> from ... order by <text>", with its parameters
    QVariantList params{};
    std::function<Items(store::Database&)> items{}; // in place of sql: the rows computed
    QString allText{}; // an entry first that stands for all (ID 0); empty: none, a choice is needed
    std::function<int()> preferred{}; // the ID chosen first (missing: the first entry)
    int minWidth = 0;
    int visibleItems = 0; // rows of the open list (0: the toolkit's default)

    // --- a text ---
    int minLength = 0; // a shorter text (trimmed, not empty) is refused with `tooShort`
    QString tooShort{};
    int maxLength = 0; // 0: no limit

    // --- a check box ---
    bool checked = false;

    // False: the report places the control itself (ReportWindow::criterionWidget); its value
    // still reaches the search.
    bool placed = true;

    static Criterion period(const QString& key, const QString& fromCaption, const QString& toCaption,
                            PeriodStart start = PeriodStart::MonthStart) {
        return {
            .kind = Kind::Period, .key = key, .caption = fromCaption, .toCaption = toCaption, .start = start};
    }
    static Criterion lookup(const QString& key, const QString& caption, const QString& sql,
                            const QString& allText = {}) {
        return {.kind = Kind::Lookup, .key = key, .caption = caption, .sql = sql, .allText = allText};
    }
    static Criterion text(const QString& key, const QString& caption, int minLength = 0,
                          const QString& tooShort = {}) {
        return {
            .kind = Kind::Text, .key = key, .caption = caption, .minLength = minLength, .tooShort = tooShort};
    }
    static Criterion check(const QString& key, const QString& caption, bool checked = false) {
        return {.kind = Kind::Check, .key = key, .caption = caption, .checked = checked};
    }
};

// The values of the criteria as a search takes them.
class CriteriaValues {
public:
    // A period's dates; invalid when left empty or switched off.
    QDate from(const QString& key) const { return values_.value(key + QStringLiteral("/from")).toDate(); }
    QDate to(const QString& key) const { return values_.value(key + QStringLiteral("/to")).toDate(); }
    // A look-up's ID (0: the "all" entry, or nothing to choose) and its text.
    int id(const QString& key) const { return values_.value(key).toInt(); }
    QString choice(const QString& key) const {
        return values_.value(key + QStringLiteral("/text")).toString();
    }
    // A text, trimmed.
    QString text(const QString& key) const { return values_.value(key).toString(); }
    bool checked(const QString& key) const { return values_.value(key).toBool(); }

    void set(const QString& name, const QVariant& value) { values_.insert(name, value); }
    bool operator==(const CriteriaValues&) const = default;

private:
    QHash<QString, QVariant> values_;
};

} // namespace kit
