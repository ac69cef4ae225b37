// The stock reports: the stock of the shops (shops a clerk may see, the statement, labels,
// serials panel, print and exports with the HTML file read back, delivery prices kept from
// clerks), the invoiced stock (its list, its corrections and deletions as postings), and the
// delivery report (period, grouping, first serial by number and model, the serials panel,
// the serial prefix search, exports); each window opened from the main menu.
#include "core/clock.h"
#include "kit/grid/grid.h"
#include "kit/grid/gridmodel.h"
#include "kit/messages.h"
#include "kit/periodbar.h"
#include "printing/ui/prnlabels.h"
#include "receipt/ui/dostwindows.h"
#include "reports/deliveryreport.h"
#include "reports/stockreport.h"
#include "reports/ui/deliveryreportwindow.h"
#include "reports/ui/factstockswindow.h"
#include "reports/ui/serialspanel.h"
#include "reports/ui/stockswindow.h"
#include "shell/maincommands.h"
#include "shell/mainviews.h"
#include "shell/shellfixture.h"
#include "support/pdftext.h"
#include "support/postingsweep.h"
#include "support/testenv.h"
#include "support/xlsxread.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

using namespace reports;
using store::Database;

namespace {

const QDate kToday(2026, 12, 10);
const QString kOddShop = QStringLiteral("Магазин <Юг> & Co");

// Shops: 1 "Централен склад", 2 "Магазин <Юг> & Co", 3 "Варна", 4 "Закрит" (inactive).
// Models (article, code, average price, currency, description):
//   1 "A1" Телефони 111 4.00 USD "опис A1"   2 "B2" Рутери 222 5.00 BGN "опис B2"
//   3 "C3" Телефони 333 (no description)
// Stock rows (Id: model, shop, count): 1: 1,1,3   2: 2,2,2   3: 3,3,1   4: 1,4,5
// Serials in stock: shop 1 model 1 "S-2", "S-1".
void seedStock(Database& db) {
    db.update("Currency", {{"Active", true}}, store::Where{"{IDcur} in (2)", {}});
    db.insert("Shops", {{"Name", kOddShop}, {"Active", true}});
    db.insert("Shops", {{"Name", "Варна"}, {"Active", true}});
    db.insert("Shops", {{"Name", "Закрит"}, {"Active", false}});
    db.insert("Art", {{"Artikul", "Телефони"}});
    db.insert("Art", {{"Artikul", "Рутери"}});
    db.insert("Marka", {{"Marka", "ВЕГА"}});
    const struct {
        int art;
        const char *name, *code;
        double mid;
        int val;
        const char* opis;
    } models[] = {{1, "A1", "111", 4.0, 2, "опис A1"},
                  {2, "B2", "222", 5.0, 1, "опис B2"},
                  {1, "C3", "333", 1.0, 1, ""}};
    for (const auto& m : models)
        db.insert("Model", {{"IDart", m.art},
                            {"IDmarka", 1},
                            {"Model", m.name},
                            {"Active", true},
                            {"MidPrice", m.mid},
                            {"ValID", m.val},
                            {"Barkod", m.code},
                            {"Note", "инфо"},
                            {"Opis", m.opis}});
    const struct { int model, shop, count; } stock[] = {{1, 1, 3}, {2, 2, 2}, {3, 3, 1}, {1, 4, 5}};
    for (const auto& s : stock)
        db.insert("Stocks", {{"IDmodel", s.model},
                             {"IDshop", s.shop},
                             {"Count", s.count},
                             {"Price1", 8.0},
                             {"Price2", 9.0},
                             {"Price3", 10.0},
                             {"CurrencyID", 1}});
    for (const char* s : {"S-2", "S-1"})
        db.insert("Serials", {{"IDshop", 1}, {"IDArt", 1}, {"SerNo", s}});
}

// Invoiced stock: shop 3 "Варна" two rows (IDs 1, 2), shop 1 one row (ID 3).
void seedFact(Database& db) {
    db.insert("StocksFact",
              {{"IDShop", 3}, {"IDArt", 1}, {"Stoka", "Телефон A1"}, {"Count", 2}, {"Price", 120.0}});
    db.insert("StocksFact",
              {{"IDShop", 3}, {"IDArt", 2}, {"Stoka", "Рутер B2"}, {"Count", 1}, {"Price", 60.0}});
    db.insert("StocksFact",
              {{"IDShop", 1}, {"IDArt", 1}, {"Stoka", "Телефон A1"}, {"Count", 4}, {"Price", 12.0}});
}

// Deliveries (No: supplier, model, date, count): 1: 1, 1, 01.12, 2   2: 2, 2, 05.12, 1
//   3: 1, 3, 05.12, 1   4: 1, 1, 20.11, 1
// Received serials: No 1 model 1 "SN-B" (note "втора"), "SN-A" (note "първа"); a serial
// "X'1%" with No 1 but model 3 (another row's model); No 3 model 3 "A%_'Z".
void seedDeliveries(Database& db) {
    db.insert("Delivers", {{"ID", 1}, {"Name", "Доставчик Б"}, {"MOL", "Иван"}, {"Adres", "София"}});
    db.insert("Delivers", {{"ID", 2}, {"Name", "Доставчик А"}, {"MOL", "Петър"}, {"Adres", "Варна"}});
    db.insert("clerks", {{"ID", 1}, {"Name", "Администратор"}, {"Active", true}, {"Prefs", 0}});
    const struct {
        int supplier, model;
        QDate date;
        int count;
    } rows[] = {{1, 1, {2026, 12, 1}, 2},
                {2, 2, {2026, 12, 5}, 1},
                {1, 3, {2026, 12, 5}, 1},
                {1, 1, {2026, 11, 20}, 1}};
    for (const auto& r : rows)
        db.insert("Dostavka", {{"DostID", r.supplier},
                               {"IDmodel", r.model},
                               {"Price", 2.5},
                               {"ValuteID", 1},
                               {"count", r.count},
                               {"Data", r.date},
                               {"ShopID", 1},
                               {"UserID", 1},
                               {"Payed", false}});
    const struct {
        int no, model;
        const char *serial, *note;
    } serials[] = {
        {1, 1, "SN-B", "втора"}, {1, 1, "SN-A", "първа"}, {1, 3, "X'1%", "чужд"}, {3, 3, "A%_'Z", "трета"}};
    for (const auto& s : serials)
        db.insert("HistSerials",
                  {{"NoDost", s.no}, {"IDmodel", s.model}, {"SerNo", s.serial}, {"Note", s.note}});
}

QList<int> column(const Database::ValueRows& rows, const QString& field) {
    QList<int> out;
    const int c = rows.column(field);
    for (const QVariantList& r : rows.rows)
        out << r.value(c).toInt();
    std::sort(out.begin(), out.end());
    return out;
}

Database::ValueRows read(Database& db, const ReportQuery& q) {
    return db.valueRows(q.sql, q.params);
}

template <class W> W* findTop(const QString& name = {}) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<W*>(w); t && t->isVisible() && (name.isEmpty() || t->objectName() == name))
            return t;
    return nullptr;
}

// Works the window of class W once it is shown (a window may run events before its own
// dialog opens); gives up after two seconds.
template <class W> void whenShown(QObject* context, std::function<void(W*)> work, int tries = 100) {
    QTimer::singleShot(20, context, [=] {
        if (W* w = findTop<W>())
            work(w);
        else if (tries > 0)
            whenShown<W>(context, work, tries - 1);
    });
}

QStringList comboTexts(const QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

bool chooseShop(QComboBox* box, const QString& name) {
    const int i = box->findText(name);
    if (i < 0) return false;
    box->setCurrentIndex(i);
    return true;
}

QStringList htmlLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringDecoder cp1251("windows-1251");
    const QString text = cp1251.decode(f.readAll());
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// The captions of the first row of an exported sheet (row 1).
QStringList sheetCaptions(const vt::XlsxSheet& sheet, int row = 1) {
    QStringList out;
    for (char c = 'A'; c <= 'Z'; ++c) {
        const QString v = sheet.cell(QString(QLatin1Char(c)) + QString::number(row)).value;
        if (v.isEmpty()) break;
        out << v;
    }
    return out;
}

} // namespace

class TestStockReports : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { vt::addBackendRows(); }
    void init() { core::Clock::setFixed(QDateTime(kToday, QTime(9, 5))); }
    void cleanup() { core::Clock::reset(); }

    // The shops a clerk may choose, and the stock rows of each choice: a restricted clerk's
    // "all shops" is his own shop, a shop he may not see gives nothing, the delivery prices
    // are read for administrators only.
    void stockRows_data() {
        QTest::addColumn<int>("shop");
        QTest::addColumn<int>("filter");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QStringList>("shops");
        QTest::addColumn<QList<int>>("ids");
        const QStringList all{"Варна", kOddShop, "Централен склад"};
        QTest::newRow("all shops, inactive included") << 0 << 0 << true << all << QList<int>{1, 2, 3, 4};
        QTest::newRow("one shop by ID") << 2 << 0 << true << all << QList<int>{2};
        QTest::newRow("restricted clerk: all is his shop")
            << 0 << 2 << false << QStringList{kOddShop} << QList<int>{2};
        QTest::newRow("restricted clerk, another shop")
            << 3 << 2 << false << QStringList{kOddShop} << QList<int>{};
        QTest::newRow("clerk without the prices") << 1 << 0 << false << all << QList<int>{1};
    }
    void stockRows() {
        QFETCH(int, shop);
        QFETCH(int, filter);
        QFETCH(bool, admin);
        QFETCH(QStringList, shops);
        QFETCH(QList<int>, ids);
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seedStock(*db);
        QStringList names;
        for (const ShopItem& s : visibleShops(*db, filter))
            names << s.name;
        QCOMPARE(names, shops);
        const auto rows = read(*db, stockQuery(*db, shop, filter, admin));
        QCOMPARE(column(rows, "Id"), ids);
        for (const QVariantList& r : rows.rows) {
            const int model = r.value(rows.column("IDmodel")).toInt();
            QCOMPARE(r.value(rows.column("Artikul")).toString(),
                     model == 2 ? QString("Рутери") : QString("Телефони"));
            QCOMPARE(r.value(rows.column("Valute")).toString(), QStringLiteral("BGN"));
            QCOMPARE(r.value(rows.column("DostPrice")).isNull(), !admin);
            QCOMPARE(r.value(rows.column("DostVal")).isNull(), !admin);
            if (admin && model == 1) {
                QCOMPARE(r.value(rows.column("DostPrice")).toDouble(), 4.0);
                QCOMPARE(r.value(rows.column("DostVal")).toString(), QStringLiteral("USD"));
            }
        }
    }

    // One label per unit in the order of the rows, none for a count of 0 or less, each with
    // its model's description.
    void labels() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seedStock(*db);
        const QList<StockLabelSource> rows{{1, 3, "111", "Телефони", "ВЕГА", "A1", "инфо"},
                                           {2, 0, "222", "Рутери", "ВЕГА", "B2", ""},
                                           {3, -1, "333", "Телефони", "ВЕГА", "C3", ""},
                                           {2, 1, "222", "Рутери", "ВЕГА", "B2", "x"}};
        const QList<printing::LabelRow> labels = stockLabels(*db, rows);
        QCOMPARE(labels.size(), 4);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(labels.at(i),
                     printing::LabelRow::make("111", "Телефони", "ВЕГА", "A1", "инфо", "опис A1"));
        QCOMPARE(labels.at(3), printing::LabelRow::make("222", "Рутери", "ВЕГА", "B2", "x", "опис B2"));
        QVERIFY(stockLabels(*db, {}).isEmpty());
    }

    // Invoiced stock: the price without tax, the corrections and their refusals.
    void invoicedRefusals_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("stoka");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("row gone") << 99 << "Телефон" << 1 << 1.0 << stocktext::kRowGone;
        QTest::newRow("empty name") << 1 << "  " << 1 << 1.0 << stocktext::kEmptyName;
        QTest::newRow("name too long") << 1 << QString(61, 'x') << 1 << 1.0 << stocktext::kNameTooLong;
        QTest::newRow("negative count") << 1 << "Телефон" << -1 << 1.0 << stocktext::kNegativeCount;
        QTest::newRow("negative price") << 1 << "Телефон" << 1 << -0.01 << stocktext::kBadPrice;
        QTest::newRow("no number") << 1 << "Телефон" << 1 << qQNaN() << stocktext::kBadPrice;
    }
    void invoicedRefusals() {
        QFETCH(int, id);
        QFETCH(QString, stoka);
        QFETCH(int, count);
        QFETCH(double, price);
        QFETCH(QString, refusal);
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seedStock(*db);
        seedFact(*db);
        const QStringList before = vt::snapshot(*db);
        QCOMPARE(vt::refusalOf([&] { updateInvoicedStock(*db, id, stoka, count, price); }), refusal);
        QCOMPARE(vt::snapshot(*db), before);
    }

    // The corrections and deletions as postings: each statement failed in turn leaves the
    // table as it was; then they land, and a row deleted meanwhile refuses the deletion whole.
    void invoicedPostings() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seedStock(*db);
        seedFact(*db);
        const auto rows = read(*db, invoicedStockQuery(*db, 3));
        QCOMPARE(column(rows, "ID"), (QList<int>{1, 2}));
        for (const QVariantList& r : rows.rows)
            if (r.value(rows.column("ID")).toInt() == 1) {
                QCOMPARE(r.value(rows.column("NoDDS")).toDouble(), 100.0);
                QCOMPARE(r.value(rows.column("Artikul")).toString(), QStringLiteral("Телефони"));
                QCOMPARE(r.value(rows.column("Shop")).toString(), QStringLiteral("Варна"));
            }
        QVERIFY(vt::sweepFailures(*db, [&] { updateInvoicedStock(*db, 1, " Телефон X ", 5, 150.0); }) > 0);
        const auto edited = db->locate("StocksFact", {{"ID", 1}});
        QVERIFY(edited);
        QCOMPARE(edited->value("Stoka").toString(), QStringLiteral("Телефон X"));
        QCOMPARE(edited->value("Count").toInt(), 5);
        QCOMPARE(edited->value("Price").toDouble(), 150.0);
        QCOMPARE(vt::sweepFailures(*db, [&] { deleteInvoicedStock(*db, {1, 2}); }), 2);
        QCOMPARE(db->select("StocksFact").size(), 1);
        const QStringList before = vt::snapshot(*db);
        QCOMPARE(vt::refusalOf([&] { deleteInvoicedStock(*db, {3, 1}); }), stocktext::kRowGone);
        QCOMPARE(vt::snapshot(*db), before);
        vt::verifyLedgers(*db);
    }

    // The delivery rows of a period: both bounds included; the serial and the note of a row
    // are those of its own number and model (the smallest serial first).
    void deliveryRows_data() {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QList<int>>("numbers");
        QTest::newRow("month") << QDate(2026, 12, 1) << kToday << QList<int>{1, 2, 3};
        QTest::newRow("one day") << QDate(2026, 12, 5) << QDate(2026, 12, 5) << QList<int>{2, 3};
        QTest::newRow("bounds included") << QDate(2026, 11, 20) << QDate(2026, 12, 1) << QList<int>{1, 4};
        QTest::newRow("none") << QDate(2026, 12, 6) << kToday << QList<int>{};
    }
    void deliveryRows() {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QList<int>, numbers);
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seedStock(*db);
        seedDeliveries(*db);
        const auto rows = read(*db, deliveryQuery(*db, from, to));
        QCOMPARE(column(rows, "No"), numbers);
        for (const QVariantList& r : rows.rows) {
            const int no = r.value(rows.column("No")).toInt();
            const QString serial = r.value(rows.column("SerNo")).toString();
            const QString note = r.value(rows.column("Note")).toString();
            QCOMPARE(serial, no == 1 ? QString("SN-A") : no == 3 ? QString("A%_'Z") : QString());
            QCOMPARE(note, no == 1 ? QString("първа") : no == 3 ? QString("трета") : QString());
            QCOMPARE(r.value(rows.column("Sum")).toDouble(), 2.5 * r.value(rows.column("count")).toInt());
            QCOMPARE(r.value(rows.column("User")).toString(), QStringLiteral("Администратор"));
            QCOMPARE(r.value(rows.column("Val")).toString(), QStringLiteral("BGN"));
        }
        QCOMPARE(deliverySerials(*db, 1, 1), (QStringList{"SN-A", "SN-B"}));
        QCOMPARE(deliverySerials(*db, 1, 3), (QStringList{"X'1%"}));
    }

    // "Наличности в магазините" from the main menu: the shop list, loading all shops, the
    // serials panel following the row, labels of the rows the header filter lets through,
    // the print of an empty shop, the delivery prices kept from print and export until shown.
    void stocksFromMenu() {
        vt::TestBases bases(vt::currentBackend());
        {
            auto db = bases.open();
            seedStock(*db);
        }
        auto main = st::openMain(bases);
        QVERIFY(main);
        main->context().session.admin = true; // an administrator sees the delivery prices
        kit::ScriptedResponder answers;
        QTemporaryDir out;
        bool ran = false;
        QTimer::singleShot(0, this, [&] {
            auto* w = findTop<TStocksForm>("TStocksForm");
            QVERIFY(w);
            ran = true;
            const auto closeWindow = qScopeGuard([w] {
                if (w->isVisible()) w->close();
            });
            auto* shop = w->lookupBox("cmbShop");
            auto* load = w->findChild<QPushButton*>("btnSpr");
            QCOMPARE(comboTexts(shop),
                     (QStringList{"Всички магазини", "Варна", kOddShop, "Централен склад"}));
            QCOMPARE(w->grid()->rowCount(), 0); // nothing until the load button
            QVERIFY(load->isEnabled());
            load->click();
            QCOMPARE(w->grid()->rowCount(), 4);
            QVERIFY(!load->isEnabled());
            QVERIFY(w->grid()->isAllExpanded());
            QVERIFY(!w->grid()->isColumnShown("DostPrice"));
            // The serials of the row: shown for model 1 in shop 1, hidden for a row without.
            w->grid()->selectRow(w->grid()->findRow({1}));
            QVERIFY(w->serialsPanel()->isVisible());
            QCOMPARE(w->serialsPanel()->serials(), (QStringList{"S-1", "S-2"}));
            w->grid()->selectRow(w->grid()->findRow({2}));
            QVERIFY(!w->serialsPanel()->isVisible());
            w->grid()->selectRow(w->grid()->findRow({4}));
            QVERIFY(!w->serialsPanel()->isVisible());
            w->grid()->selectRow(w->grid()->findRow({1}));
            QVERIFY(w->serialsPanel()->isVisible());
            w->serialsPanel()->closeButton()->click();
            QVERIFY(!w->serialsPanel()->isVisible());

            // Labels of the rows the filter shows: model A1 in shops 1 and 4, 3 + 5 units.
            w->grid()->setColumnFilter("Model", {"A1"});
            int labelRows = -1;
            QList<printing::LabelRow> labels;
            whenShown<printing::ui::TfrmPrnLabels>(w, [&](printing::ui::TfrmPrnLabels* lw) {
                labels = lw->rows();
                labelRows = lw->grid()->rowCount();
                lw->reject();
            });
            w->findChild<QPushButton*>("btnLabels")->click();
            QCOMPARE(labelRows, 8);
            for (const printing::LabelRow& l : labels)
                QCOMPARE(l.opis, QStringLiteral("опис A1"));
            w->grid()->clearColumnFilters();

            // The delivery prices: out of the print and the export until "Доставни цени".
            const auto exportXlsx = [&](const QString& name) {
                answers.pushText(out.filePath(name));
                w->findChild<QPushButton*>("btnExcel")->click();
                return sheetCaptions(vt::readXlsx(out.filePath(name)));
            };
            QStringList captions = exportXlsx("hidden.xlsx");
            QVERIFY2(captions.contains("Модел") && !captions.contains("Дост.цена"),
                     qPrintable(captions.join('|')));
            QCOMPARE(answers.last().text, QStringLiteral("Nalichno.xlsx"));
            answers.pushText(out.filePath("hidden.pdf"));
            w->findChild<QPushButton*>("btnPrintStock")->click();
            QString pdf = vt::pdfText(out.filePath("hidden.pdf"));
            QVERIFY2(pdf.contains("Наличност стоки в магазин Всички магазини"), qPrintable(pdf));
            QVERIFY(!pdf.contains("Дост.цена"));
            w->findChild<QCheckBox*>("chkDostPrices")->setChecked(true);
            captions = exportXlsx("shown.xlsx");
            QVERIFY2(captions.contains("Дост.цена"), qPrintable(captions.join('|')));
            // The selling prices go out as well when unticked.
            w->findChild<QCheckBox*>("chkSalePrices")->setChecked(false);
            captions = exportXlsx("nosale.xlsx");
            QVERIFY(!captions.contains("Цена 1") && !captions.contains("Прод.цена. лв"));

            // An empty shop: the print does nothing.
            QVERIFY(chooseShop(shop, "Централен склад"));
            QVERIFY(load->isEnabled());
            {
                auto db = bases.open();
                db->remove("Serials", store::Where::all());
                db->remove("Stocks", store::Where::eq({{"IDshop", 1}}));
            }
            w->grid()->setColumnFilter("Model", {"A1"}); // a load clears the header filter
            load->click();
            QCOMPARE(w->grid()->filterText(), QString());
            QCOMPARE(w->grid()->rowCount(), 0);
            const qsizetype seen = answers.seen().size();
            w->findChild<QPushButton*>("btnPrintStock")->click();
            QCOMPARE(answers.seen().size(), seen);
            w->exitButton()->click();
        });
        QVERIFY(main->views().commands().run("mnNalichno"));
        QVERIFY(ran);
    }

    // A clerk bound to his shop: the shop list and "all shops" are his shop only; the
    // delivery prices are neither offered nor read.
    void restrictedClerk() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seedStock(*db);
        seedFact(*db);
        db->insert("StocksFact",
                   {{"IDShop", 2}, {"IDArt", 2}, {"Stoka", "Рутер"}, {"Count", 1}, {"Price", 6.0}});
        kit::ScriptedResponder answers;
        kit::AppContext ctx;
        ctx.db = db.get();
        ctx.session.shopFilter = 2;
        TStocksForm w(ctx);
        QCOMPARE(comboTexts(w.lookupBox("cmbShop")), (QStringList{"Всички магазини", kOddShop}));
        QVERIFY(!w.findChild<QCheckBox*>("chkDostPrices")->isVisibleTo(&w));
        QCOMPARE(w.search(), 1);
        QCOMPARE(w.grid()->value(0, "IDshop").toInt(), 2);
        // Shown through the column chooser, the column has nothing to show.
        w.grid()->setColumnVisible("DostPrice", true);
        QVERIFY(!w.grid()->value(0, "DostPrice").isValid() || w.grid()->value(0, "DostPrice").isNull());
        TFStocksForm f(ctx);
        QCOMPARE(comboTexts(f.lookupBox("cmbShop")), QStringList{kOddShop});
        QCOMPARE(f.grid()->rowCount(), 1);
    }

    // The HTML export of the stock list read back: every line of the grid's export kept but
    // the title line, which becomes the shop's title and the windows-1251 content type, and
    // the heading after the body's opening line; the shop's name escaped; the bytes in
    // windows-1251. A full export and a selection; an empty list exports harmlessly.
    void stockHtml() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seedStock(*db);
        kit::ScriptedResponder answers;
        kit::AppContext ctx;
        ctx.db = db.get();
        ctx.session.admin = true;
        QTemporaryDir out;
        TStocksForm w(ctx);
        QVERIFY(chooseShop(w.lookupBox("cmbShop"), kOddShop));
        QCOMPARE(w.search(), 1);
        const QString plain = out.filePath("plain.htm");
        QVERIFY(w.grid()->exportHtml(plain, {.encoding = "windows-1251"}));
        const QStringList grid = htmlLines(plain);
        const QString path = out.filePath("stock.htm");
        answers.pushText(path);
        w.findChild<QPushButton*>("btnHtml")->click();
        QCOMPARE(answers.last().text, QStringLiteral("Nalichno.htm"));
        const QStringList lines = htmlLines(path);
        const QString escaped = "Магазин &lt;Юг&gt; &amp; Co";
        QCOMPARE(lines.size(), grid.size() + 2);
        QCOMPARE(lines.at(3), "<Title>Наличност в магазин " + escaped + "</Title>");
        QCOMPARE(
            lines.at(4),
            QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">"));
        const int body = int(lines.indexOf(QRegularExpression(".*BODY BGCOLOR.*")));
        QVERIFY(body > 4);
        QCOMPARE(lines.at(body + 1), "<span class=\"header\"><strong>Наличност в магазин: " + escaped +
                                         "<br>Последна актуализация: 10.12.2026, 09:05 ч.</strong></span>");
        QStringList kept = lines;
        kept.removeAt(body + 1);
        kept.removeAt(4);
        kept.removeAt(3);
        QStringList expected = grid;
        expected.removeAt(3);
        QCOMPARE(kept, expected);
        QVERIFY(lines.join('\n').contains("B2"));
        QFile raw(path);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        const QByteArray bytes = raw.readAll();
        QVERIFY(bytes.contains(
            QByteArray("\xcd\xe0\xeb\xe8\xf7\xed\xee\xf1\xf2"))); // "Наличност" in windows-1251
        QVERIFY(!bytes.contains(QStringLiteral("Наличност").toUtf8()));

        // A selection: only the selected rows; the empty list: the page without rows.
        w.findChild<QRadioButton*>("rbSelection")->setChecked(true);
        w.grid()->selectRow(0);
        answers.pushText(out.filePath("sel.htm"));
        w.findChild<QPushButton*>("btnHtml")->click();
        QVERIFY(htmlLines(out.filePath("sel.htm")).join('\n').contains("B2"));
        QVERIFY(chooseShop(w.lookupBox("cmbShop"), "Централен склад"));
        db->remove("Serials", store::Where::all());
        db->remove("Stocks", store::Where::eq({{"IDshop", 1}}));
        QCOMPARE(w.search(), 0);
        w.findChild<QRadioButton*>("rbFull")->setChecked(true);
        answers.pushText(out.filePath("empty.htm"));
        w.findChild<QPushButton*>("btnHtml")->click();
        const QStringList empty = htmlLines(out.filePath("empty.htm"));
        QVERIFY(empty.size() > 5);
        QCOMPARE(empty.at(3), QStringLiteral("<Title>Наличност в магазин Централен склад</Title>"));
        answers.pushText(out.filePath("empty.xlsx"));
        w.findChild<QPushButton*>("btnExcel")->click();
        QVERIFY(vt::readXlsx(out.filePath("empty.xlsx")).ok);
    }

    // "Наличности по фактури" from the main menu: the first shop's rows with the price
    // without tax; a correction in place is written, a refused one shows its text and the
    // row as stored; the selected rows deleted after the question; print and export.
    void invoicedFromMenu() {
        vt::TestBases bases(vt::currentBackend());
        {
            auto db = bases.open();
            seedStock(*db);
            seedFact(*db);
        }
        auto main = st::openMain(bases);
        QVERIFY(main);
        kit::ScriptedResponder answers;
        QTemporaryDir out;
        bool ran = false;
        whenShown<TFStocksForm>(this, [&](TFStocksForm* w) {
            ran = true;
            const auto closeWindow = qScopeGuard([w] {
                if (w->isVisible()) w->close();
            });
            kit::Grid* g = w->grid();
            QCOMPARE(w->windowTitle(), stocktext::kFactTitle);
            QCOMPARE(w->shopText(), QStringLiteral("Варна"));
            QCOMPARE(g->rowCount(), 2);
            QVERIFY(g->isAllExpanded());
            QVERIFY(!g->isColumnShown("Artikul"));
            const int row = g->findRow({1});
            QCOMPARE(g->lineText({kit::GridLine::Row, 1, g->model()->nodeOfSourceRow(row), row},
                                 g->columnIndex("NoDDS")),
                     QStringLiteral("100.00"));
            auto edit = [&](int r, const char* field, const QVariant& v) {
                kit::GridModel* m = g->model();
                QVERIFY(m->setData(m->indexOfNode(m->nodeOfSourceRow(r), g->columnIndex(field)), v,
                                   Qt::EditRole));
                QCoreApplication::processEvents();
            };
            edit(row, "Price", 150.0);
            QCOMPARE(g->value(g->findRow({1}), "NoDDS").toDouble(), 125.0);
            {
                auto db = bases.open();
                QCOMPARE(db->locate("StocksFact", {{"ID", 1}})->value("Price").toDouble(), 150.0);
            }
            edit(g->findRow({1}), "Count", -3);
            QCOMPARE(answers.last().text, stocktext::kNegativeCount);
            QTRY_COMPARE(g->value(g->findRow({1}), "Count").toInt(), 2);
            // Print and export.
            answers.pushText(out.filePath("fact.pdf"));
            w->printButton()->click();
            const QString pdf = vt::pdfText(out.filePath("fact.pdf"));
            QVERIFY2(pdf.contains("Фактурни наличности") && pdf.contains("в магазин Варна"), qPrintable(pdf));
            answers.pushText(out.filePath("fact.htm"));
            w->findChild<QPushButton*>("btnExportHtml")->click();
            QCOMPARE(answers.last().text, QStringLiteral("NalichnoFact.htm"));
            QVERIFY(QFile::exists(out.filePath("fact.htm")));
            // Deleting: No keeps the rows, Yes deletes them.
            g->selectRow(g->findRow({2}));
            answers.pushButton(kit::Button::No);
            w->deleteRowsClick();
            QCOMPARE(g->rowCount(), 2);
            answers.pushButton(kit::Button::Yes);
            w->deleteRowsClick();
            QCOMPARE(g->rowCount(), 1);
            // Another shop.
            QVERIFY(chooseShop(w->lookupBox("cmbShop"), "Централен склад"));
            QCOMPARE(g->rowCount(), 1);
            QCOMPARE(g->value(0, "ID").toInt(), 3);
            w->exitButton()->click();
        });
        QVERIFY(main->views().commands().run("mnNalichnoFact"));
        QVERIFY(ran);
        auto db = bases.open();
        QVERIFY(!db->locate("StocksFact", {{"ID", 2}}));
        vt::verifyLedgers(*db);
    }

    // "Справка на доставки" from the main menu: the month's rows grouped by supplier and
    // date, collapsed; the serials panel of a row; the prefix search with '%' and quotes as
    // plain characters; the exports of all rows and of the expanded groups; the print.
    void deliveriesFromMenu() {
        vt::TestBases bases(vt::currentBackend());
        {
            auto db = bases.open();
            seedStock(*db);
            seedDeliveries(*db);
        }
        auto main = st::openMain(bases);
        QVERIFY(main);
        kit::ScriptedResponder answers;
        QTemporaryDir out;
        bool ran = false;
        whenShown<TsprDost>(this, [&](TsprDost* w) {
            ran = true;
            const auto closeWindow = qScopeGuard([w] {
                if (w->isVisible()) w->close();
            });
            kit::Grid* g = w->grid();
            QCOMPARE(w->windowTitle(), dosttext::kTitle);
            QCOMPARE(w->periodBar("period")->from(), QDate(2026, 12, 1));
            QCOMPARE(g->rowCount(), 3);
            QCOMPARE(g->grouping(), (QList<kit::GridSort>{{"Dost"}, {"Data"}}));
            QVERIFY(!g->isColumnShown("Dost") && !g->isColumnShown("Data"));
            QVERIFY(g->isGroupCurrent());
            QVERIFY(!w->searchButton()->isEnabled());
            // Row 1 has two serials; row 3 one (not the serial of row 1's number with model 3).
            g->selectRow(g->findRow({1}));
            QVERIFY(w->serialsPanel()->isVisible());
            QCOMPARE(w->serialsPanel()->serials(), (QStringList{"SN-A", "SN-B"}));
            QCOMPARE(g->value(g->findRow({1}), "Note").toString(), QStringLiteral("първа"));
            g->selectRow(g->findRow({3}));
            QCOMPARE(w->serialsPanel()->serials(), QStringList{"A%_'Z"});
            g->selectRow(g->findRow({2}));
            QVERIFY(!w->serialsPanel()->isVisible());

            // The prefix search: found ones open the serial list window on the serial.
            const auto searchSerial = [&](const QString& text) {
                QStringList listed;
                whenShown<receipt::TfmListSN>(w, [&](receipt::TfmListSN* l) {
                    for (int r = 0; r < l->grid()->rowCount(); ++r)
                        listed << l->grid()->value(r, "SerNo").toString();
                    l->accept();
                });
                w->serialBox()->setText(text);
                w->findChild<QPushButton*>("btnSerialSearch")->click();
                return listed;
            };
            QCOMPARE(searchSerial("A%"), QStringList{"A%_'Z"});
            QCOMPARE(w->serialBox()->text(), QString());
            QCOMPARE(searchSerial("X'"), QStringList{"X'1%"});
            QCOMPARE(searchSerial("SN-"), (QStringList{"SN-A", "SN-B"}));
            const qsizetype seen = answers.seen().size();
            QCOMPARE(searchSerial("%"), QStringList{});
            QCOMPARE(answers.seen().size(), seen + 1);
            QCOMPARE(answers.last().text,
                     QStringLiteral("Няма намерени серийни номера, започващи\rс въведените от Вас цифри!"));
            QCOMPARE(searchSerial("' OR ''='"), QStringList{});
            QCOMPARE(g->rowCount(), 3); // the period's list as it was

            // Exports: all rows, then only those of the expanded groups.
            g->collapseAll();
            answers.pushText(out.filePath("all.xlsx"));
            w->findChild<QPushButton*>("btnExcel")->click();
            QCOMPARE(answers.last().text, QStringLiteral("sprDostavki.xlsx"));
            const vt::XlsxSheet all = vt::readXlsx(out.filePath("all.xlsx"));
            QVERIFY(all.ok);
            w->findChild<QRadioButton*>("rbSelection")->setChecked(true);
            answers.pushText(out.filePath("sel.htm"));
            w->findChild<QPushButton*>("btnHtml")->click();
            QCOMPARE(answers.last().text, QStringLiteral("sprDostavki.htm"));
            QFile sel(out.filePath("sel.htm"));
            QVERIFY(sel.open(QIODevice::ReadOnly));
            const QString selText = QString::fromUtf8(sel.readAll());
            QVERIFY(selText.contains("Доставчик А") && !selText.contains(">A1<"));
            w->findChild<QRadioButton*>("rbFull")->setChecked(true);
            answers.pushText(out.filePath("all.htm"));
            w->findChild<QPushButton*>("btnHtml")->click();
            QFile full(out.filePath("all.htm"));
            QVERIFY(full.open(QIODevice::ReadOnly));
            const QString fullText = QString::fromUtf8(full.readAll());
            QVERIFY(fullText.contains(">A1<") && fullText.contains(">B2<") && fullText.contains(">C3<"));

            // The print: the period and the column filter under the title.
            g->setColumnFilter("Model", {"A1"});
            g->expandAll();
            answers.pushText(out.filePath("dost.pdf"));
            w->printButton()->click();
            const QString pdf = vt::pdfText(out.filePath("dost.pdf"));
            QVERIFY2(pdf.contains("Доставки") && pdf.contains("От 01.12.2026 до 10.12.2026"),
                     qPrintable(pdf));
            QVERIFY2(pdf.contains("A1"), qPrintable(pdf));
            g->clearColumnFilters();

            // A one-day period.
            w->periodBar("period")->fromEdit()->setDate({2026, 12, 5});
            w->periodBar("period")->toEdit()->setDate({2026, 12, 5});
            QVERIFY(w->searchButton()->isEnabled());
            w->searchButton()->click();
            QCOMPARE(g->rowCount(), 2);
            QVERIFY(!w->searchButton()->isEnabled());
            w->exitButton()->click();
        });
        QVERIFY(main->views().commands().run("mnSprDost"));
        QVERIFY(ran);
    }
};

VELORA_TEST_MAIN(TestStockReports)
#include "tst_stockreports.moc"
