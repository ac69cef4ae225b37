// The report window base: a statement report and a computed-rows report with their group and
// grand-total footers, the declared criteria reaching the search (a look-up by ID, a text
// with its minimum length, a check box, a period), the search button of a criteria bar, and
// a store failure or a refusal while searching.
#include "core/clock.h"
#include "kit/grid/grid.h"
#include "kit/grid/gridmodel.h"
#include "kit/messages.h"
#include "kit/periodbar.h"
#include "kit/reportwindow.h"
#include "support/testenv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

using kit::CriteriaValues;
using kit::Criterion;
using kit::GridLine;

namespace {

// init() sets core::Clock to this day at 11:00, so the period criterion starts on the first of
// this month and the February cash row falls outside it unless a test moves the start back.
const QDate kToday(2026, 3, 10);
// The note criterion refuses with this text, and the refusal test compares the shown message with
// this same constant.
const QString kTooShort = QStringLiteral("Въведете поне 3 символа от забележката");

// A report window as a report builds it: the base with the setup given.
class Report : public kit::ReportWindow {
public:
    // setUp runs only after the base constructor has finished. The using declarations lift
    // protected members of kit::ReportWindow so the tests can reach the criteria bar, the button
    // row and the look-up reload.
    Report(kit::AppContext& ctx, const Setup& setup) : ReportWindow(ctx) { setUp(setup); }
    using ReportWindow::addToCriteriaBar;
    using ReportWindow::buttonRow;
    using ReportWindow::criteriaBar;
    using ReportWindow::reloadLookup;
};

// Two shops both named "Варна" (2 and 4) and "Пловдив" (3), with cash rows this month and
// one of February.
struct Fixture {
    // Members are built in declaration order, so bases exists before db opens it. ctx gets the
    // database pointer only after the seed rows are in. Shops 2 and 4 share a name, so only the ID
    // tells them apart, and grouping by shop name folds their rows into one group.
    explicit Fixture(const QString& backend) : bases(backend), db(bases.open()) {
        db->insert("Shops", {{"ID", 2}, {"Name", "Варна"}, {"Active", true}});
        db->insert("Shops", {{"ID", 3}, {"Name", "Пловдив"}, {"Active", true}});
        db->insert("Shops", {{"ID", 4}, {"Name", "Варна"}, {"Active", true}});
        row(2, {2026, 3, 9}, 100, 0, "наем вноска");
        row(2, {2026, 3, 10}, 40.5, 0, "продажба");
        row(2, {2026, 3, 10}, 0, 30, "ток");
        row(3, {2026, 3, 10}, 200, 0, "продажба");
        row(3, {2026, 2, 1}, 999, 0, "стар приход");
        row(4, {2026, 3, 2}, 7.25, 0, "друга Варна");
        ctx.db = db.get();
    }
    // A zero amount is stored as a null value, not 0. So "k.InSum > 0" is false for an outgoing
    // row, and each sum sees only the side that was filled.
    void row(int shop, const QDate& date, double in, double out, const char* note) {
        db->insert("Kasa", {{"Date", date},
                            {"Time", QTime(9, 0)},
                            {"InSum", in > 0 ? QVariant(in) : QVariant()},
                            {"OutSum", out > 0 ? QVariant(out) : QVariant()},
                            {"ValID", 1},
                            {"Note", QString::fromUtf8(note)},
                            {"UserID", 1},
                            {"ShopID", shop}});
    }
    vt::TestBases bases;
    std::unique_ptr<store::Database> db;
    // The window only receives ctx. Each test declares its Fixture before its window, so the
    // window is destroyed while db is still open.
    kit::AppContext ctx;
};

// The cash rows of the criteria, grouped by shop, with sums under each shop and under all.
kit::ReportWindow::Setup statementSetup(int* runs) {
    // A period, a shop look-up with an "all" entry, a note text with a minimum length of 3, and a
    // check box. The hidden Id column is the key. Group footers sum the two money columns; the
    // grand footer also counts notes.
    return {
        .name = QStringLiteral("TsprCash"),
        .title = QStringLiteral("Справка за касата"),
        .columns = {{.field = QStringLiteral("Shop"), .caption = QStringLiteral("Магазин")},
                    {.field = QStringLiteral("Date"),
                     .caption = QStringLiteral("Дата"),
                     .type = kit::ColumnType::Date},
                    {.field = QStringLiteral("InSum"),
                     .caption = QStringLiteral("Внесени"),
                     .type = kit::ColumnType::Money},
                    {.field = QStringLiteral("OutSum"),
                     .caption = QStringLiteral("Изтеглени"),
                     .type = kit::ColumnType::Money},
                    {.field = QStringLiteral("Note"), .caption = QStringLiteral("Забележка")},
                    {.field = QStringLiteral("Id"),
                     .caption = QStringLiteral("Id"),
                     .type = kit::ColumnType::Int,
                     .visible = false}},
        .keyFields = {QStringLiteral("Id")},
        .criteria = {Criterion::period(QStringLiteral("period"), QStringLiteral("От"), QStringLiteral("до")),
                     Criterion::lookup(
                         QStringLiteral("cbShop"), QStringLiteral("Магазин"),
                         QStringLiteral("select {ID}, {Name} from {Shops} where {ID} > 1 order by {ID}"),
                         QStringLiteral(" -- всички --")),
                     Criterion::text(QStringLiteral("edNote"), QStringLiteral("Забележка съдържа:"), 3,
                                     kTooShort),
                     Criterion::check(QStringLiteral("chkIn"), QStringLiteral("Само внесени"))},
        .statement =
            [runs](store::Database&, const CriteriaValues& v) {
                // Counts calls, so a test can tell whether a search reached the statement at all.
                ++*runs;
                const int shop = v.id(QStringLiteral("cbShop"));
                const QString note = v.text(QStringLiteral("edNote"));
                const int in = v.checked(QStringLiteral("chkIn")) ? 1 : 0;
                // Each "? = 0" test lets one criterion switch itself off. The shop is bound twice,
                // so with the "all" entry (ID 0) every shop matches. The note flag is 0 for an
                // empty text, and the pattern then goes unused; with the box cleared, every row
                // passes. A note of "продаж" gives the pattern "%продаж%".
                return kit::Statement{
                    QStringLiteral(
                        "select k.{Id}, k.{Date}, k.{InSum}, k.{OutSum}, k.{Note}, s.{Name} as {Shop} "
                        "from {Kasa} k join {Shops} s on s.{ID} = k.{ShopID} "
                        "where k.{Date} >= ? and k.{Date} <= ? and (k.{ShopID} = ? or ? = 0) "
                        "and (? = 0 or k.{Note} like ?) and (? = 0 or k.{InSum} > 0)"),
                    {v.from(QStringLiteral("period")), v.to(QStringLiteral("period")), shop, shop,
                     note.isEmpty() ? 0 : 1, QLatin1Char('%') + note + QLatin1Char('%'), in}};
            },
        .preparing = QStringLiteral("Изготвяне на справката по зададените критерии ..."),
        .filling = QStringLiteral("Попълване на таблицата..."),
        .groupFooters = {{.field = QStringLiteral("InSum")}, {.field = QStringLiteral("OutSum")}},
        .footers = {{.field = QStringLiteral("InSum")},
                    {.field = QStringLiteral("OutSum")},
                    {.field = QStringLiteral("Note"),
                     .kind = kit::SummaryKind::Count,
                     .format = QStringLiteral("0 реда")}}};
}

// Balances computed in C++: by kind, a zero balance only when asked for.
kit::ReportWindow::Setup computedSetup(QList<CriteriaValues>* seen) {
    // The rows come from a C++ function, not a statement. The criteria sit in a bar with their own
    // search button, btnSpr. Each CriteriaValues the function receives is appended to seen, so
    // tests can check what reached it and how often.
    return {.name = QStringLiteral("TsprBalances"),
            .title = QStringLiteral("Салда"),
            .columns = {{.field = QStringLiteral("Kind"), .caption = QStringLiteral("Вид")},
                        {.field = QStringLiteral("Name"), .caption = QStringLiteral("Партньор")},
                        {.field = QStringLiteral("Amount"),
                         .caption = QStringLiteral("Салдо"),
                         .type = kit::ColumnType::Money}},
            .keyFields = {QStringLiteral("Name")},
            .criteria = {Criterion::check(QStringLiteral("chkZero"), QStringLiteral("С нулеви салда"))},
            .criteriaPlace = kit::CriteriaPlace::Bar,
            .searchCaption = QStringLiteral("Справка"),
            .searchName = QStringLiteral("btnSpr"),
            .rows =
                [seen](store::Database&, const CriteriaValues& v) {
                    *seen << v;
                    // Four fixed balances. Б's is zero, so it appears only when chkZero is
                    // checked.
                    const struct {
                        const char* kind;
                        const char* name;
                        double amount;
                    } balances[] = {{"Доставчици", "А", 120.5},
                                    {"Доставчици", "Б", 0},
                                    {"Клиенти", "В", -20},
                                    {"Клиенти", "Г", 79.5}};
                    // The fields in an order of their own: the grid takes them by name.
                    store::Database::ValueRows out{
                        .fields = {QStringLiteral("Amount"), QStringLiteral("Name"), QStringLiteral("Kind")},
                        .rows = {}};
                    // With chkZero cleared the rows are А 120.5, В -20 and Г 79.5. So Доставчици
                    // sums to 120.50, Клиенти to 79.5 - 20 = 59.50, and all to 180.00.
                    for (const auto& b : balances)
                        if (b.amount != 0 || v.checked(QStringLiteral("chkZero")))
                            out.rows << QVariantList{b.amount, QString::fromUtf8(b.name),
                                                     QString::fromUtf8(b.kind)};
                    return out;
                },
            .groupFooters = {{.field = QStringLiteral("Amount")}},
            .footers = {{.field = QStringLiteral("Amount")},
                        {.field = QStringLiteral("Name"),
                         .kind = kit::SummaryKind::Count,
                         .format = QStringLiteral("0 бр.")}}};
}

// The group footers in display order as "<group>: <texts of the fields>".
QStringList groupFooters(const kit::Grid& g, const QStringList& fields) {
    // Walks every grid line in display order and remembers the text of the last group header
    // passed. It emits one entry per group footer, labelled by the group above it. Example:
    // "Магазин: Варна: 147.75|30.00" is 100 + 40.5 + 7.25 from shops 2 and 4, and the single
    // outgoing 30.
    QStringList out;
    QString group;
    for (const GridLine& l : g.lines(kit::GridRows::All)) {
        if (l.kind == GridLine::Group) group = g.model()->groupText(l.node);
        if (l.kind != GridLine::GroupFooter) continue;
        QStringList cells;
        for (const QString& f : fields)
            cells << g.lineText(l, g.columnIndex(f));
        out << group + QStringLiteral(": ") + cells.join(QLatin1Char('|'));
    }
    return out;
}

QStringList notes(const kit::Grid& g) {
    // The notes are sorted, so the comparison does not depend on grouping or row order.
    QStringList out;
    for (int r = 0; r < g.rowCount(); ++r)
        out << g.value(r, "Note").toString();
    out.sort();
    return out;
}

} // namespace

// initTestCase_data adds global data rows, so Qt runs every test once per row, and each Fixture
// opens the store named by vt::currentBackend().
class TestReportWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { vt::addBackendRows(); }
    // Fixing the clock before each test makes the default period predictable; cleanup() puts the
    // real clock back.
    void init() { core::Clock::setFixed(QDateTime(kToday, QTime(11, 0))); }
    void cleanup() { core::Clock::reset(); }

    // A statement report on its criteria panel: the rows of this month grouped by shop, a
    // footer under each shop and one under all, by value; the panel closes on "Търсене".
    void statementReport() {
        Fixture f(vt::currentBackend());
        // answers records every message the window shows; seen() staying empty proves no message
        // appeared.
        kit::ScriptedResponder answers;
        int runs = 0;
        Report w(f.ctx, statementSetup(&runs));
        kit::Grid& g = *w.grid();
        // Grouping by the shop name merges shops 2 and 4 into one Варна group.
        g.groupBy(QStringLiteral("Shop"));
        w.showCriteria(true);
        QVERIFY(w.isCriteriaShown());
        QCOMPARE(w.periodBar("period")->from(), QDate(2026, 3, 1));
        QCOMPARE(w.lookupBox("cbShop")->itemText(0), QStringLiteral(" -- всички --"));
        // The "all" entry plus shops 2, 3 and 4, which the look-up's "ID > 1" query returns.
        QCOMPARE(w.lookupBox("cbShop")->count(), 4);
        QSignalSpy searched(&w, &kit::ReportWindow::searched);
        // Clicking the panel's search button runs the statement once and closes the panel.
        w.findChild<QPushButton*>("btnSearch")->click();
        QCOMPARE(runs, 1);
        QVERIFY(!w.isCriteriaShown());
        QCOMPARE(searched.size(), 1);
        // The signal carries the row count. Six rows were seeded, and the February one is outside
        // the period, leaving five.
        QCOMPARE(searched.first().first().toInt(), 5);
        QCOMPARE(notes(g), (QStringList{"друга Варна", "наем вноска", "продажба", "продажба", "ток"}));
        QCOMPARE(groupFooters(g, {"InSum", "OutSum"}),
                 (QStringList{"Магазин: Варна: 147.75|30.00", "Магазин: Пловдив: 200.00|0.00"}));
        // Grand totals: 147.75 + 200 = 347.75 in and 30 out. The Note footer counts rows in the "0
        // реда" format.
        QCOMPARE(g.footerText("InSum"), QStringLiteral("347.75"));
        QCOMPARE(g.footerText("OutSum"), QStringLiteral("30.00"));
        QCOMPARE(g.footerText("Note"), QStringLiteral("5 реда"));
        QVERIFY(g.isFooterVisible());
        QVERIFY(answers.seen().isEmpty());
    }

    // Each criterion reaches the statement: the look-up by its ID (two shops share a name),
    // the text, the check box, the period; a text shorter than its minimum is refused with
    // its message and nothing runs.
    void criteriaReachTheStatement_data() {
        QTest::addColumn<int>("shop");
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("onlyIn");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QStringList>("expected");
        const QDate month(2026, 3, 1);
        // Shop 0 picks the "all" entry by its data, so every shop matches.
        QTest::newRow("all") << 0 << "" << false << month
                             << QStringList{"друга Варна", "наем вноска", "продажба", "продажба", "ток"};
        QTest::newRow("shop by ID") << 2 << "" << false << month
                                    << QStringList{"наем вноска", "продажба", "ток"};
        QTest::newRow("the other shop of that name")
            << 4 << "" << false << month << QStringList{"друга Варна"};
        // The text is trimmed before use, so " продаж " searches for "продаж" and finds both
        // sales.
        QTest::newRow("text") << 0 << " продаж " << false << month << QStringList{"продажба", "продажба"};
        // Shop 2 with incoming rows only drops "ток", whose InSum is null.
        QTest::newRow("check box") << 2 << "" << true << month << QStringList{"наем вноска", "продажба"};
        // Moving the start back brings shop 3's February row into the period.
        QTest::newRow("period") << 3 << "" << false << QDate(2026, 1, 1)
                                << QStringList{"продажба", "стар приход"};
        // "ток" has exactly the minimum three characters and is accepted. " то " trims to two and
        // is refused.
        QTest::newRow("text of the minimum") << 0 << "ток" << false << month << QStringList{"ток"};
        QTest::newRow("text too short") << 0 << " то " << false << month << QStringList{};
    }
    void criteriaReachTheStatement() {
        QFETCH(int, shop);
        QFETCH(QString, note);
        QFETCH(bool, onlyIn);
        QFETCH(QDate, from);
        QFETCH(QStringList, expected);
        Fixture f(vt::currentBackend());
        kit::ScriptedResponder answers;
        int runs = 0;
        Report w(f.ctx, statementSetup(&runs));
        w.showCriteria(true);
        QComboBox* shops = w.lookupBox("cbShop");
        // findData finds the entry by its ID, not its text; that is the only way to reach shop 4
        // when shop 2 has the same name.
        shops->setCurrentIndex(shops->findData(shop));
        QVERIFY(shops->currentIndex() >= 0);
        w.textBox("edNote")->setText(note);
        w.checkBox("chkIn")->setChecked(onlyIn);
        w.periodBar("period")->fromEdit()->setDate(from);
        // search() returns the row count, or -1 when no search ran.
        const int rows = w.search();
        // On a refusal: one message titled "Съобщение" with the criterion's own text, no statement
        // run, the panel still open and the grid empty.
        if (QByteArray(QTest::currentDataTag()) == "text too short") {
            QCOMPARE(rows, -1);
            QCOMPARE(runs, 0);
            QCOMPARE(answers.seen().size(), 1);
            QCOMPARE(answers.last().title, QStringLiteral("Съобщение"));
            QCOMPARE(answers.last().text, kTooShort);
            QVERIFY(w.isCriteriaShown());
            QCOMPARE(w.grid()->rowCount(), 0);
            return;
        }
        QVERIFY(answers.seen().isEmpty());
        QCOMPARE(runs, 1);
        QCOMPARE(rows, int(expected.size()));
        QCOMPARE(notes(*w.grid()), expected);
        // After a search the trimmed text is written back into the box and recorded among the
        // shown criteria.
        QCOMPARE(w.shownCriteria().text("edNote"), note.trimmed());
        QCOMPARE(w.textBox("edNote")->text(), note.trimmed());
        // "Нулиране на полетата" puts the first values back.
        w.findChild<QPushButton*>("btnReset")->click();
        // The reset button returns every criterion to its starting value: the first look-up entry,
        // an empty text, a cleared box and the first of the month.
        QCOMPARE(w.lookupBox("cbShop")->currentIndex(), 0);
        QVERIFY(w.textBox("edNote")->text().isEmpty());
        QVERIFY(!w.checkBox("chkIn")->isChecked());
        QCOMPARE(w.periodBar("period")->from(), QDate(2026, 3, 1));
    }

    // A computed-rows report with its criteria in a bar: the rows of the function, taken by
    // field name, with the footers by value; the check box reaches the function; the search
    // button waits for a change; refresh() runs again with the criteria shown.
    void computedRowsReport() {
        Fixture f(vt::currentBackend());
        kit::ScriptedResponder answers;
        QList<CriteriaValues> seen;
        Report w(f.ctx, computedSetup(&seen));
        kit::Grid& g = *w.grid();
        g.groupBy(QStringLiteral("Kind"));
        // With the criteria in a bar there is no criteria-panel button. The bar is visible from
        // the start and holds a search button with the setup's caption and name.
        QVERIFY(!w.criteriaButton());
        QVERIFY(!w.criteriaBar()->isHidden());
        QPushButton* spr = w.searchButton();
        QCOMPARE(spr->objectName(), QStringLiteral("btnSpr"));
        QCOMPARE(spr->text(), QStringLiteral("Справка"));
        QVERIFY(spr->isEnabled());

        // chkZero starts cleared, so the function returns three rows.
        QCOMPARE(w.search(), 3);
        QCOMPARE(seen.size(), 1);
        QVERIFY(!seen.last().checked("chkZero"));
        // findRow searches by the key field Name. The function listed Amount, Name and Kind in a
        // different order from the columns, yet each value lands in its own column.
        QCOMPARE(g.value(g.findRow({"Г"}), "Amount").toDouble(), 79.5);
        QCOMPARE(g.value(g.findRow({"Г"}), "Kind").toString(), QStringLiteral("Клиенти"));
        QCOMPARE(groupFooters(g, {"Amount"}),
                 (QStringList{"Вид: Доставчици: 120.50", "Вид: Клиенти: 59.50"}));
        QCOMPARE(g.footerText("Amount"), QStringLiteral("180.00"));
        QCOMPARE(g.footerText("Name"), QStringLiteral("3 бр."));
        // After a search the button stays off until a criterion differs from those of the rows
        // shown.
        QVERIFY(!spr->isEnabled());

        w.checkBox("chkZero")->setChecked(true);
        QVERIFY(spr->isEnabled());
        spr->click();
        QCOMPARE(seen.size(), 2);
        QVERIFY(seen.last().checked("chkZero"));
        // Б's zero row is now in. The group sums are unchanged; only the count becomes four.
        QCOMPARE(g.rowCount(), 4);
        QCOMPARE(groupFooters(g, {"Amount"}),
                 (QStringList{"Вид: Доставчици: 120.50", "Вид: Клиенти: 59.50"}));
        QCOMPARE(g.footerText("Name"), QStringLiteral("4 бр."));
        QVERIFY(!spr->isEnabled());

        // The box moved back: refresh() keeps to the criteria of the rows shown.
        w.checkBox("chkZero")->setChecked(false);
        // refresh() reruns with the criteria of the rows shown (chkZero checked), not the box's
        // current state, so four rows return. The box still differs from those criteria, so the
        // button stays on.
        QCOMPARE(w.refresh(), 4);
        QVERIFY(seen.last().checked("chkZero"));
        QVERIFY(spr->isEnabled());
        QVERIFY(answers.seen().isEmpty());
    }

    // A look-up without an "all" entry and nothing in it: no search runs, the button is off.
    void lookupWithoutChoice() {
        Fixture f(vt::currentBackend());
        QList<CriteriaValues> seen;
        kit::ReportWindow::Setup setup = computedSetup(&seen);
        // With no fourth argument the look-up has no "all" entry, and its query matches no shop.
        // The box is empty and no value exists to search with.
        setup.criteria << Criterion::lookup(
            QStringLiteral("cbNone"), QStringLiteral("Фирма"),
            QStringLiteral("select {ID}, {Name} from {Shops} where {ID} < 0"));
        Report w(f.ctx, setup);
        QCOMPARE(w.lookupBox("cbNone")->count(), 0);
        QVERIFY(!w.searchButton()->isEnabled());
        // The search refuses with -1 before the row function is called.
        QCOMPARE(w.search(), -1);
        QVERIFY(seen.isEmpty());
    }

    // In the buttons' row a widget leads the criteria too. A look-up read again shows the rows
    // of now with its first entry chosen and no change signal; the search button follows
    // whether there is anything to choose.
    void buttonRowLeadAndReload() {
        Fixture f(vt::currentBackend());
        QList<CriteriaValues> seen;
        kit::ReportWindow::Setup setup = computedSetup(&seen);
        // The criteria go into the button row instead of the bar, so the bar stays hidden.
        setup.criteriaPlace = kit::CriteriaPlace::ButtonRow;
        setup.criteria = {Criterion::lookup(
            QStringLiteral("cbShop"), QStringLiteral("Магазин"),
            QStringLiteral("select {ID}, {Name} from {Shops} where {ID} > 1 order by {ID}"))};
        Report w(f.ctx, setup);
        auto* lead = new QLabel(QStringLiteral("Водещ"), w.buttonRow());
        // The label goes ahead of the criteria. The geometry checks below show label, look-up and
        // search button from left to right.
        w.addToCriteriaBar(lead);
        w.show();
        // Visibility and geometry are only real once the window has been shown and exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(!w.criteriaBar()->isVisible());
        QVERIFY(lead->isVisible());
        QComboBox* shops = w.lookupBox(QStringLiteral("cbShop"));
        QVERIFY(lead->geometry().right() < shops->x());
        QVERIFY(shops->geometry().right() < w.searchButton()->x());

        // Three shops and no "all" entry, since none was given.
        QCOMPARE(shops->count(), 3);
        shops->setCurrentIndex(2);
        QSignalSpy changed(&w, &kit::ReportWindow::criterionChanged);
        for (int id : {2, 3, 4})
            f.db->remove("Shops", store::Where::eq({{"ID", id}}));
        // After every shop is deleted, the reload leaves the box empty and turns the search button
        // off.
        w.reloadLookup(QStringLiteral("cbShop"));
        QCOMPARE(shops->count(), 0);
        QVERIFY(!w.searchButton()->isEnabled());
        f.db->insert("Shops", {{"ID", 5}, {"Name", "Русе"}, {"Active", true}});
        f.db->insert("Shops", {{"ID", 6}, {"Name", "Шумен"}, {"Active", true}});
        // After reloading with shops 5 and 6, the first entry is chosen even though index 2 was
        // chosen before. criterionChanged stays silent across both reloads, and the row function
        // never runs.
        w.reloadLookup(QStringLiteral("cbShop"));
        QCOMPARE(shops->count(), 2);
        QCOMPARE(shops->currentIndex(), 0);
        QCOMPARE(shops->currentData().toInt(), 5);
        QVERIFY(w.searchButton()->isEnabled());
        QCOMPARE(changed.size(), 0);
        QVERIFY(seen.isEmpty());
    }

    // A search gives the grid the focus, or leaves it on the criteria of a report read again on
    // every change of them.
    void focusAfterSearch_data() {
        QTest::addColumn<bool>("moves");
        QTest::newRow("to the grid") << true;
        QTest::newRow("stays") << false;
    }
    void focusAfterSearch() {
        QFETCH(bool, moves);
        Fixture f(vt::currentBackend());
        QList<CriteriaValues> seen;
        kit::ReportWindow::Setup setup = computedSetup(&seen);
        setup.focusAfterSearch = moves;
        Report w(f.ctx, setup);
        w.show();
        // Focus can only be observed in an active window, so the test waits for activation.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCheckBox* zero = w.checkBox(QStringLiteral("chkZero"));
        // With the focus on the check box, moves decides whether the search hands it to the grid
        // (or one of its children) or leaves it where it is.
        zero->setFocus();
        QCOMPARE(w.search(), 3);
        QWidget* focused = QApplication::focusWidget();
        QCOMPARE(focused == zero, !moves);
        QCOMPARE(w.grid()->isAncestorOf(focused), moves);
    }

    // A store failure while searching shows the database message and leaves the list empty;
    // a refusal from a row function shows its own text.
    void failures() {
        Fixture f(vt::currentBackend());
        kit::ScriptedResponder answers;
        int runs = 0;
        kit::ReportWindow::Setup broken = statementSetup(&runs);
        // A statement on a table that does not exist makes the store fail during the search.
        broken.statement = [](store::Database&, const CriteriaValues&) {
            return kit::Statement{QStringLiteral("select {Id} from {NoSuchTable}"), {}};
        };
        Report w(f.ctx, broken);
        // A row placed in advance shows that a failed search clears the grid instead of leaving
        // old rows.
        w.grid()->setRows({{"Варна", kToday, 1.0, 0.0, "стар ред", 1}});
        QSignalSpy searched(&w, &kit::ReportWindow::searched);
        // The failure gives -1 and one error message with a non-empty detail. The grid is left
        // empty, searched is emitted once with 0, and the window is no longer searching.
        QCOMPARE(w.search(), -1);
        QCOMPARE(answers.seen().size(), 1);
        QCOMPARE(answers.last().title, QStringLiteral("Грешка"));
        QCOMPARE(answers.last().icon, kit::Icon::Error);
        QVERIFY(!answers.last().detail.isEmpty());
        QCOMPARE(w.grid()->rowCount(), 0);
        QCOMPARE(searched.size(), 1);
        QCOMPARE(searched.first().first().toInt(), 0);
        QVERIFY(!w.isSearching());

        QList<CriteriaValues> seen;
        kit::ReportWindow::Setup refusing = computedSetup(&seen);
        // A Refusal thrown by the row function is shown with its own text and a warning icon, not
        // as an error.
        refusing.rows = [](store::Database&, const CriteriaValues&) -> store::Database::ValueRows {
            throw store::Refusal(QStringLiteral("Няма избран период"));
        };
        Report r(f.ctx, refusing);
        QCOMPARE(r.search(), -1);
        QCOMPARE(answers.last().text, QStringLiteral("Няма избран период"));
        QCOMPARE(answers.last().icon, kit::Icon::Warning);
        QCOMPARE(r.grid()->rowCount(), 0);
    }
};

VELORA_TEST_MAIN(TestReportWindow)
#include "tst_reportwindow.moc"
