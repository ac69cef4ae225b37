/*
 * Describes every table of the store database as data, and the numbered upgrade steps that bring
 * an older database to the current layout. A table is its fields (type, width, required flag), its
 * key fields and its indexes (unique, optionally filtered). One static registry, built on first
 * use, holds the tables in a fixed order and steps 1 to 14. Each step creates or alters tables
 * through Database, mostly by passing it the same definitions the registry lists. The Schema
 * lookups return pointers into that registry, which is never changed after it is built, so the
 * pointers stay valid until the program ends.
 */
#include "store/schema.h"

#include <QHash>

#include "store/database.h"

#include "core/money.h"
#include "core/password.h"

namespace store {

namespace {

// An auto-increment field is always marked required. Like every kind except text, it carries width
// 0.
FieldDef autoinc(const char* n) {
    return {QString::fromLatin1(n), FieldType::AutoInc, 0, true, {}};
}
FieldDef integer(const char* n, bool req = false) {
    return {QString::fromLatin1(n), FieldType::Integer, 0, req, {}};
}
FieldDef flt(const char* n, bool req = false) {
    return {QString::fromLatin1(n), FieldType::Float, 0, req, {}};
}
// A text without a stated width holds up to 20 characters.
FieldDef text(const char* n, int width = 20, bool req = false) {
    return {QString::fromLatin1(n), FieldType::Text, width, req, {}};
}
// Logical, time and memo fields made by these helpers are never required.
FieldDef logical(const char* n) {
    return {QString::fromLatin1(n), FieldType::Logical, 0, false, {}};
}
FieldDef date(const char* n, bool req = false) {
    return {QString::fromLatin1(n), FieldType::Date, 0, req, {}};
}
FieldDef time(const char* n) {
    return {QString::fromLatin1(n), FieldType::Time, 0, false, {}};
}
FieldDef memo(const char* n) {
    return {QString::fromLatin1(n), FieldType::Memo, 0, false, {}};
}

// An empty where, the default, gives a plain index. A non-empty one is kept as the filter of a
// partial index.
IndexDef index(const char* name, QStringList fields, bool unique = false, const char* where = "") {
    return {QString::fromLatin1(name), std::move(fields), unique, QString::fromLatin1(where)};
}

// The columns "1".."8", one per currency.
QList<FieldDef> currencyColumns(const char* defaultValue = nullptr) {
    QList<FieldDef> cols;
    // Column names are the currency numbers as text, the same names ratesOn reads with
    // QString::number(c). A default, when given, goes on column "1" only; ValCourse passes "1".
    for (int c = 1; c <= 8; ++c) {
        FieldDef f{QString::number(c), FieldType::Float, 0, false, {}};
        if (defaultValue && c == 1) f.defaultValue = QString::fromLatin1(defaultValue);
        cols << f;
    }
    return cols;
}

// Suppliers, dealers and own firms share one layout; the widths and required fields differ.
TableDef firmTable(const char* name, int bulstatWidth, bool molAndAddressRequired) {
    // The key ID is a plain required integer, not auto-increment, so no identity sequence numbers
    // these rows. Name is unique in each of the three tables. Dealers and own firms require MOL
    // and address, suppliers do not.
    return {QString::fromLatin1(name),
            {integer("ID", true), text("Name", 30, true), text("BULSTAT", bulstatWidth), text("DNUM", 10),
             text("MOL", 35, molAndAddressRequired), text("Adres", 60, molAndAddressRequired),
             text("Info", 80), logical("DDS"), logical("Active")},
            {QStringLiteral("ID")},
            {index("idxName", {QStringLiteral("Name")}, true)}};
}

// Step 1 creates these tables. The order of each field list is the schema order in which CopyIn
// and the dump files list the fields, so moving a field changes the column order of those files.
QList<TableDef> coreTables() {
    QList<TableDef> t;
    t << TableDef{QStringLiteral("Art"),
                  {autoinc("IDart"), text("Artikul", 25, true)},
                  {QStringLiteral("IDart")},
                  {index("idxArtikul", {QStringLiteral("Artikul")}, true)}};
    t << TableDef{QStringLiteral("Marka"),
                  {autoinc("IDmarka"), text("Marka", 15)},
                  {QStringLiteral("IDmarka")},
                  {index("idxMarka", {QStringLiteral("Marka")}, true)}};
    t << TableDef{
        QStringLiteral("Model"),
        {autoinc("IDmodel"), integer("IDmarka", true), integer("IDart", true), text("Model", 40, true),
         text("Note", 20), logical("Active"), flt("MidPrice"), integer("ValID"), memo("Opis"),
         flt("LastPrice"), integer("LpID"), text("Barkod", 13)},
        {QStringLiteral("IDmodel")},
        {index("idxGroup", {QStringLiteral("IDart"), QStringLiteral("IDmarka"), QStringLiteral("Model")}),
         index("idxBarkod", {QStringLiteral("Barkod")})}};
    // The key Id comes last among the fields. The unique pair IDmodel, IDshop allows one stock row
    // per model and shop.
    t << TableDef{QStringLiteral("Stocks"),
                  {integer("IDmodel", true), integer("Count"), flt("Price1"), flt("Price2"), flt("Price3"),
                   integer("IDshop", true), integer("CurrencyID"), date("LastSale"), autoinc("Id")},
                  {QStringLiteral("Id")},
                  {index("idxModelShop", {QStringLiteral("IDmodel"), QStringLiteral("IDshop")}, true),
                   index("idxShop", {QStringLiteral("IDshop")})}};
    // Serials has no key, and neither of its indexes is unique, so rows are found only through
    // them.
    t << TableDef{QStringLiteral("Serials"),
                  {integer("IDshop", true), integer("IDArt", true), text("SerNo", 25, true), text("Sis", 18),
                   integer("Num"), text("Note", 35)},
                  {},
                  {index("idxShopArtSerNo",
                         {QStringLiteral("IDshop"), QStringLiteral("IDArt"), QStringLiteral("SerNo")}),
                   index("idxSerNo", {QStringLiteral("SerNo")})}};
    t << TableDef{QStringLiteral("Currency"),
                  {autoinc("IDcur"), text("Currency", 3), logical("Active"), flt("Temp")},
                  {QStringLiteral("IDcur")},
                  {}};
    {
        // ValCourse holds one row per date through the unique idxDate and has no key. Date comes
        // first, then the eight rate columns, column "1" with the default "1".
        TableDef vc{QStringLiteral("ValCourse"),
                    {date("Date")},
                    {},
                    {index("idxDate", {QStringLiteral("Date")}, true)}};
        vc.fields << currencyColumns("1");
        t << vc;
    }
    {
        TableDef shops{QStringLiteral("Shops"),
                       {autoinc("ID"), text("Name", 30, true), logical("Active"), text("Address", 60),
                        text("ShopPhone", 15)},
                       {QStringLiteral("ID")},
                       {}};
        // The eight currency columns follow ShopPhone, then come ExpNo and Away, in this field
        // order.
        shops.fields << currencyColumns() << integer("ExpNo") << logical("Away");
        t << shops;
    }
    t << firmTable("MyInfo", 13, true);
    // The supplier's BULSTAT takes 13 digits like the other two: a 13-digit number must never be cut.
    t << firmTable("Delivers", 13, false);
    t << firmTable("Dealers", 13, true);
    // Clients keep a 9-character BULSTAT, where the three firm tables use 13.
    t << TableDef{QStringLiteral("Clients"),
                  {autoinc("ID"), text("Name", 30, true), text("BULSTAT", 9), text("DNUM", 10),
                   text("MOL", 35), text("Adres", 60), text("Info", 80)},
                  {QStringLiteral("ID")},
                  {}};
    // The texts given no width here (EGN, LK, Adres, Phones, Info) take the helper's 20
    // characters.
    t << TableDef{QStringLiteral("LClients"),
                  {integer("ID", true), text("Name", 30, true), text("EGN"), text("LK"), text("Adres"),
                   text("Phones"), text("Info")},
                  {QStringLiteral("ID")},
                  {index("idxEGN", {QStringLiteral("EGN")}), index("idxLK", {QStringLiteral("LK")})}};
    // The Password width is the same constant step 4 widens older databases to.
    t << TableDef{
        QStringLiteral("clerks"),
        {integer("ID", true), text("Name", 30, true), text("Info", 60), logical("Active"), flt("Payment"),
         text("Password", core::password::kStoredWidth), text("Nick", 15), integer("Prefs"),
         integer("ShopID"), text("Preferences", 100)},
        {QStringLiteral("ID")},
        {index("idxName", {QStringLiteral("Name")}, true), index("idxNick", {QStringLiteral("Nick")})}};
    // A shop can be locked by one row only: the partial unique key makes the check and the
    // insert of a lock row one atomic step.
    t << TableDef{QStringLiteral("Prefs"),
                  {integer("ClerkID", true), integer("ShopID"), text("LNum"), text("Holder", 40)},
                  {QStringLiteral("ClerkID")},
                  {index("idxShopLock", {QStringLiteral("ShopID")}, true, "{LNum} = 'ABCDEF'")}};
    {
        TableDef ob{QStringLiteral("Oborot"),
                    {date("Date"), integer("IDshop")},
                    {QStringLiteral("Id")},
                    {index("idxDateShop", {QStringLiteral("Date"), QStringLiteral("IDshop")}, true)}};
        // Id is appended after the currency columns, so it is the last field, though the key list
        // above already names it.
        ob.fields << currencyColumns() << autoinc("Id");
        t << ob;
    }
    t << TableDef{QStringLiteral("Kasa"),
                  {autoinc("Id"), date("Date"), time("Time"), flt("InSum"), flt("OutSum"), flt("Nal"),
                   integer("ValID"), text("Note", 50), integer("UserID"), integer("ShopID")},
                  {QStringLiteral("Id")},
                  {index("idxShopVal", {QStringLiteral("ShopID"), QStringLiteral("ValID")}),
                   index("idxDate", {QStringLiteral("Date")})}};
    // idxModelData is the index step 12 brings to older databases, together with the one on
    // Dostavka.
    t << TableDef{QStringLiteral("Sales"),
                  {autoinc("IDSales"), integer("clientID"), integer("IDModel", true), flt("Price", true),
                   integer("ValuteID", true), integer("count", true), flt("Sum"), date("Data", true),
                   text("memo", 50), integer("ShopID", true), text("SerNo", 25), text("Sis", 18),
                   integer("Num"), integer("IdLclient"), text("Note", 35), integer("UserID"),
                   logical("Payed"), integer("IdCreditor"), text("LeasDog")},
                  {QStringLiteral("IDSales")},
                  {index("idxData", {QStringLiteral("Data")}), index("idxModel", {QStringLiteral("IDModel")}),
                   index("idxShop", {QStringLiteral("ShopID")}),
                   index("idxModelData", {QStringLiteral("IDModel"), QStringLiteral("Data")})}};
    // Pech has no key. The unique triple ShopID, ValID, Date allows one row per shop, currency and
    // date.
    t << TableDef{QStringLiteral("Pech"),
                  {integer("ShopID"), flt("Pech"), integer("ValID"), date("Date")},
                  {},
                  {index("idxShopValDate",
                         {QStringLiteral("ShopID"), QStringLiteral("ValID"), QStringLiteral("Date")}, true)}};
    return t;
}

// Step 2 creates these. Neither table has a key or an index.
QList<TableDef> exchangeTables() {
    QList<TableDef> t;
    t << TableDef{QStringLiteral("Moving"),
                  {date("Date"), integer("FromShopID"), integer("ToShopID"), integer("IDmodel"),
                   integer("Count"), text("SerNo", 25), flt("Price1"), flt("Price2"), flt("Price3"),
                   integer("ValID")},
                  {},
                  {}};
    t << TableDef{QStringLiteral("Imports"), {integer("IdShop"), integer("ImpNo")}, {}, {}};
    return t;
}

// Step 3 creates these tables. Dostavka's idxModelData is also added to older databases by step
// 12.
QList<TableDef> deliveryTables() {
    QList<TableDef> t;
    t << TableDef{QStringLiteral("Dostavka"),
                  {autoinc("No"), integer("DostID"), integer("IDmodel"), flt("Price"), integer("ValuteID"),
                   integer("count"), date("Data"), integer("ShopID", true), integer("UserID"),
                   logical("Payed")},
                  {QStringLiteral("No")},
                  {index("idxModel", {QStringLiteral("IDmodel")}),
                   index("idxDost", {QStringLiteral("DostID")}), index("idxData", {QStringLiteral("Data")}),
                   index("idxModelData", {QStringLiteral("IDmodel"), QStringLiteral("Data")})}};
    t << TableDef{
        QStringLiteral("HistSerials"),
        {integer("NoDost"), integer("IDmodel"), text("SerNo", 25), text("Sis", 18), integer("Num"),
         text("Note", 35)},
        {},
        {index("idxNoDost", {QStringLiteral("NoDost")}), index("idxSerNo", {QStringLiteral("SerNo")})}};
    // Payments has the same layout as PayDeal. idxDostVal ends with the key ID, so a supplier's
    // rows in one currency are ordered by ID.
    t << TableDef{
        QStringLiteral("Payments"),
        {autoinc("ID"), date("Date"), time("Time"), integer("DostID"), flt("Vzel"), flt("Dal"),
         integer("ValID"), flt("Natr"), text("Note", 50)},
        {QStringLiteral("ID")},
        {index("idxDostVal", {QStringLiteral("DostID"), QStringLiteral("ValID"), QStringLiteral("ID")})}};
    return t;
}

QList<TableDef> partnerTables() {
    QList<TableDef> t;
    // Leasing and card-payment companies.
    t << TableDef{QStringLiteral("creditors"),
                  {autoinc("Id"), text("Creditor", 30), logical("LeasDog"), flt("Percent")},
                  {QStringLiteral("Id")},
                  {}};
    return t;
}

// Single-use tokens that hand a logged-in clerk over between this program and the
// leasing program: only the token's SHA-256 is kept, with the time it was issued.
QList<TableDef> loginTables() {
    // Step 4 creates this. Sixty-four characters hold a SHA-256 written in hex. The hash itself is
    // the key, so each token can have one row only.
    return {TableDef{QStringLiteral("Handover"),
                     {text("TokenHash", 64, true), integer("ClerkID", true), flt("Issued", true)},
                     {QStringLiteral("TokenHash")},
                     {}}};
}

// The books of expenses and income and their user-defined types; the two pairs share one
// layout. A type's name is unique in its table.
QList<TableDef> bookTables() {
    QList<TableDef> t;
    // Each pair yields the book and then its type table, so the order is Expenses, TypeExpense,
    // Prihod, TypePrihod. The index names idxDate and idxType repeat across tables.
    for (const auto& [book, types] :
         {std::pair{"Expenses", "TypeExpense"}, std::pair{"Prihod", "TypePrihod"}}) {
        t << TableDef{
            QString::fromLatin1(book),
            {autoinc("Id"), date("Date"), integer("ShopID"), integer("TypeID"), integer("ClerkID"),
             flt("Sum"), text("Note", 50)},
            {QStringLiteral("Id")},
            {index("idxDate", {QStringLiteral("Date")}), index("idxType", {QStringLiteral("TypeID")})}};
        t << TableDef{QString::fromLatin1(types),
                      {autoinc("ID"), text("type", 50, true)},
                      {QStringLiteral("ID")},
                      {index("idxType", {QStringLiteral("type")}, true)}};
    }
    return t;
}

// The suppliers' invoices recorded for the own firms, their lines, and the goods counted by
// invoice per shop, article and description. An invoice number is unique per supplier,
// the supplier known by its BULSTAT.
QList<TableDef> inputInvoiceTables() {
    QList<TableDef> t;
    // The unique pair FactNo, Bulstat carries the per-supplier number rule. RecNo is the key that
    // OpisInpFact's IDfact can refer to.
    t << TableDef{QStringLiteral("InFact"),
                  {autoinc("RecNo"), text("FactNo", 10), text("Contragent", 60), text("Adres", 60, true),
                   text("MOL", 50, true), text("Bulstat", 13, true), text("DanNo", 10, true), logical("Type"),
                   text("Izvestie", 10), date("Date", true), integer("ShopID"), integer("FirmID", true),
                   flt("Stojost"), flt("DDS"), flt("NoDDS"), text("Paym", 10)},
                  {QStringLiteral("RecNo")},
                  {index("idxFact", {QStringLiteral("FactNo"), QStringLiteral("Bulstat")}, true),
                   index("idxDate", {QStringLiteral("Date")})}};
    t << TableDef{QStringLiteral("OpisInpFact"),
                  {integer("IDfact", true), integer("ArtID", true), text("Stoka", 60), flt("Cena", true),
                   integer("Count", true), flt("SumPrice", true), flt("NoDDS"), flt("DDS")},
                  {},
                  {index("idxFact", {QStringLiteral("IDfact")})}};
    t << TableDef{QStringLiteral("StocksFact"),
                  {autoinc("ID"), integer("IDShop"), integer("IDArt"), text("Stoka", 60), integer("Count"),
                   flt("Price")},
                  {QStringLiteral("ID")},
                  {index("idxArt", {QStringLiteral("IDArt")}),
                   index("idxShopArt", {QStringLiteral("IDShop"), QStringLiteral("IDArt")})}};
    return t;
}

// The invoices and notices issued by the own firms, and their lines. A number is unique per
// issuing firm; the lines keep the order they were typed in.
QList<TableDef> outputInvoiceTables() {
    QList<TableDef> t;
    // RecNo is the third field here, not the first. The unique pair FactNo, FirmID makes a number
    // unique per issuing firm.
    t << TableDef{QStringLiteral("OutFact"),
                  {text("FactNo", 10), text("Contragent", 60), autoinc("RecNo"), text("Adres", 60, true),
                   text("MOL", 50, true), text("Bulstat", 13, true), text("DanNo", 10, true), logical("Type"),
                   text("Izvestie", 10), text("Paym", 10), date("Date", true), integer("FirmID", true),
                   flt("Stojost"), flt("DDS"), flt("NoDDS")},
                  {QStringLiteral("RecNo")},
                  {index("idxFactFirm", {QStringLiteral("FactNo"), QStringLiteral("FirmID")}, true),
                   index("idxFirmDate", {QStringLiteral("FirmID"), QStringLiteral("Date")})}};
    // The auto-increment ID, last among the fields, numbers the lines in the order they are
    // inserted.
    t << TableDef{QStringLiteral("OpisOutFact"),
                  {integer("IDfact", true), text("Stoka", 60), flt("Cena", true), integer("Count", true),
                   flt("CenaDDS", true), flt("DDS"), flt("Sum"), integer("MemRec"), autoinc("ID")},
                  {QStringLiteral("ID")},
                  {index("idxFact", {QStringLiteral("IDfact")})}};
    return t;
}

// The account of each dealer per currency, kept like the supplier accounts.
QList<TableDef> dealerAccountTables() {
    return {TableDef{
        QStringLiteral("PayDeal"),
        {autoinc("ID"), date("Date"), time("Time"), integer("DostID"), flt("Vzel"), flt("Dal"),
         integer("ValID"), flt("Natr"), text("Note", 50)},
        {QStringLiteral("ID")},
        {index("idxDostVal", {QStringLiteral("DostID"), QStringLiteral("ValID"), QStringLiteral("ID")})}}};
}

// The accounts of the leasing companies: the financed sale lines (negative), the clients'
// down payments and the companies' payments (positive); a contract's rows are settled
// together.
QList<TableDef> leasingTables() {
    return {TableDef{QStringLiteral("PayCreditors"),
                     {autoinc("Id"), integer("IdCreditor", true), date("Data"), time("Chas"), flt("Suma"),
                      text("Notes", 80), integer("IdShop"), text("LeasDog", 20), logical("Closed")},
                     {QStringLiteral("Id")},
                     {index("idxCreditorDog", {QStringLiteral("IdCreditor"), QStringLiteral("LeasDog")}),
                      index("idxCreditorData", {QStringLiteral("IdCreditor"), QStringLiteral("Data")})}}};
}

// The warranty cards, one row per card line; a card's lines share its number within the shop.
QList<TableDef> warrantyTables() {
    return {
        TableDef{QStringLiteral("warranties"),
                 {autoinc("Id"), text("ClientNames", 50), text("ClientAddress", 50), text("ClientInfo", 50),
                  integer("WarNum"), text("Art", 50), integer("WarMonths"), date("WarDate"),
                  text("MoreInfo", 50), text("Serial", 25), integer("Amnt"), integer("IdShop")},
                 {QStringLiteral("Id")},
                 {index("idxWarDate", {QStringLiteral("WarDate")}),
                  index("idxWarNumShop", {QStringLiteral("WarNum"), QStringLiteral("IdShop")})}}};
}

// Second-hand devices on consignment; a contract number is unique within its shop.
QList<TableDef> secondHandTables() {
    // The unique pair IdShop, DogNo keeps a contract number unique within its shop.
    return {TableDef{QStringLiteral("snd_hand"),
                     {autoinc("Id"),           text("DlvNames", 35),    text("DlvAdres", 50),
                      text("DlvLK", 9),        text("DlvEGN", 10),      text("Art", 50),
                      text("ArtNote", 50),     text("Serial", 25),      integer("DogNo"),
                      logical("Payed"),        logical("Saled"),        date("DateGet"),
                      date("Datepay"),         date("Datesale"),        text("SaleInfo", 50),
                      text("ClientNames", 50), text("ClientAdres", 50), text("ClientInfo", 50),
                      flt("SalePrice"),        flt("DlvPrice"),         integer("IdShop")},
                     {QStringLiteral("Id")},
                     {index("idxShopDogNo", {QStringLiteral("IdShop"), QStringLiteral("DogNo")}, true),
                      index("idxDateGet", {QStringLiteral("DateGet")})}}};
}

// Holds the tables in schema order and the upgrade steps in ascending version order.
struct Registry {
    QList<TableDef> tables;
    QList<SchemaStep> steps;
};

// Passes each definition to Database::createTable, in list order.
void createAll(Database& db, const QList<TableDef>& defs) {
    for (const TableDef& def : defs)
        db.createTable(def);
}

const Registry& registry() {
    // The lambda runs once, on the first call, and C++ makes that initialization thread-safe. Each
    // group is built once. It is both appended to the table list and captured by value in its
    // step, so a step works on the same definitions Schema::tables() reports.
    static const Registry r = [] {
        Registry reg;
        const QList<TableDef> core = coreTables();
        const QList<TableDef> exchange = exchangeTables();
        const QList<TableDef> delivery = deliveryTables();
        const QList<TableDef> login = loginTables();
        const QList<TableDef> partners = partnerTables();
        const QList<TableDef> books = bookTables();
        const QList<TableDef> inputInvoices = inputInvoiceTables();
        const QList<TableDef> outputInvoices = outputInvoiceTables();
        const QList<TableDef> dealerAccounts = dealerAccountTables();
        const QList<TableDef> leasing = leasingTables();
        const QList<TableDef> warranty = warrantyTables();
        const QList<TableDef> secondHand = secondHandTables();
        // The order of concatenation is the schema order: the order of Schema::tables(), of the
        // byName hash's source and of the dump files.
        reg.tables << core << exchange << delivery << login << partners << books << inputInvoices
                   << outputInvoices << dealerAccounts << leasing << warranty << secondHand;
        reg.steps << SchemaStep{
            1, QStringLiteral("core tables"), [core](Database& db) {
                createAll(db, core);
                // The eight currencies with their fixed codes; leva is active.
                for (int c = 1; c <= 8; ++c) {
                    // Each seed row is inserted only when locate finds none, so running step 1
                    // again on a seeded database adds nothing. The ids 1 to 8 are written
                    // explicitly although IDcur is auto-increment.
                    if (db.locate(QStringLiteral("Currency"), {{QStringLiteral("IDcur"), c}})) continue;
                    db.insert(QStringLiteral("Currency"),
                              {{QStringLiteral("IDcur"), c},
                               {QStringLiteral("Currency"), core::currencyCode(c)},
                               {QStringLiteral("Active"), c == 1},
                               {QStringLiteral("Temp"), 0.0}});
                }
                // Shop 1 is the central warehouse.
                if (!db.locate(QStringLiteral("Shops"), {{QStringLiteral("ID"), 1}}))
                    db.insert(QStringLiteral("Shops"),
                              {{QStringLiteral("ID"), 1},
                               {QStringLiteral("Name"), QStringLiteral("Централен склад")},
                               {QStringLiteral("Active"), true},
                               {QStringLiteral("Away"), false}});
            }};
        reg.steps << SchemaStep{2, QStringLiteral("exchange tables"),
                                [exchange](Database& db) { createAll(db, exchange); }};
        reg.steps << SchemaStep{3, QStringLiteral("delivery register"),
                                [delivery](Database& db) { createAll(db, delivery); }};
        // Passwords are kept as salted hashes, wider than the old plain field.
        reg.steps << SchemaStep{4, QStringLiteral("hashed passwords and login hand-over"),
                                [login](Database& db) {
                                    // The widening comes before Handover is created. Both tables
                                    // exist by then: clerks since step 1.
                                    db.widenText(QStringLiteral("clerks"), QStringLiteral("Password"),
                                                 core::password::kStoredWidth);
                                    createAll(db, login);
                                }};
        reg.steps << SchemaStep{
            5, QStringLiteral("leasing companies, unique article and brand names"), [partners](Database& db) {
                createAll(db, partners);
                // Brings the supplier BULSTAT to the 13 characters its current definition
                // declares.
                db.widenText(QStringLiteral("Delivers"), QStringLiteral("BULSTAT"), 13);
                // Article and brand names are unique: the older plain indexes
                // give way to unique ones of the same name.
                for (const char* name : {"Art", "Marka"}) {
                    // Looking a table up works here because steps run only after registry() has
                    // been built. The same call made while the registry is being built would
                    // re-enter its unfinished initialization. Art and Marka are registered, so the
                    // pointer is not null.
                    const TableDef* def = Schema::table(QString::fromLatin1(name));
                    for (const IndexDef& idx : def->indexes)
                        db.exec(QStringLiteral("drop index if exists %1")
                                    .arg(db.quote(def->name + QLatin1Char('_') + idx.name)));
                    // The index dropped above is named "<table>_<index>", for example
                    // Art_idxArtikul. createTable is then handed the current definition, whose
                    // indexes on Artikul and Marka are unique.
                    db.createTable(*def);
                }
            }};
        reg.steps << SchemaStep{6, QStringLiteral("expenses and income with their types"),
                                [books](Database& db) { createAll(db, books); }};
        reg.steps << SchemaStep{7, QStringLiteral("input invoices and the goods by invoice"),
                                [inputInvoices](Database& db) { createAll(db, inputInvoices); }};
        reg.steps << SchemaStep{8, QStringLiteral("issued invoices and their lines"),
                                [outputInvoices](Database& db) { createAll(db, outputInvoices); }};
        reg.steps << SchemaStep{9, QStringLiteral("dealer accounts"),
                                [dealerAccounts](Database& db) { createAll(db, dealerAccounts); }};
        reg.steps << SchemaStep{10, QStringLiteral("leasing companies' accounts"),
                                [leasing](Database& db) { createAll(db, leasing); }};
        // A shop lock row names the workstation that holds it, so that another one can tell
        // a row left by a workstation that died.
        reg.steps << SchemaStep{
            11, QStringLiteral("holders of shop lock rows"), [](Database& db) {
                // The field added is the one the current Prefs definition declares: Holder, a text
                // of width 40.
                db.addField(QStringLiteral("Prefs"),
                            *Schema::table(QStringLiteral("Prefs"))->field(QStringLiteral("Holder")));
            }};
        // The latest sale and the latest delivery of a model are read from an index.
        reg.steps << SchemaStep{12, QStringLiteral("sales and deliveries by model and date"),
                                [](Database& db) {
                                    // createTable receives the full current definitions of Sales
                                    // and Dostavka, both of which declare idxModelData.
                                    for (const char* name : {"Sales", "Dostavka"})
                                        db.createTable(*Schema::table(QString::fromLatin1(name)));
                                }};
        reg.steps << SchemaStep{13, QStringLiteral("warranty cards"),
                                [warranty](Database& db) { createAll(db, warranty); }};
        reg.steps << SchemaStep{14, QStringLiteral("second-hand devices"),
                                [secondHand](Database& db) { createAll(db, secondHand); }};
        return reg;
    }();
    return r;
}

} // namespace

// Tries an exact match first, then ignores case. For example, "idmodel" in Stocks fails the first
// pass and finds IDmodel in the second. The result points into this definition's field list, or is
// nullptr when no field matches.
const FieldDef* TableDef::field(const QString& n) const {
    // Looked up for every value of every statement; most callers spell a name as the schema
    // does, and an exact comparison of names of other lengths costs next to nothing.
    for (const FieldDef& f : fields)
        if (f.name == n) return &f;
    for (const FieldDef& f : fields)
        if (f.name.compare(n, Qt::CaseInsensitive) == 0) return &f;
    return nullptr;
}

// Returns the first AutoInc field. Each table here has at most one, and some have none, for
// example Serials, ValCourse and the firm tables, which yield nullptr.
const FieldDef* TableDef::autoIncField() const {
    for (const FieldDef& f : fields)
        if (f.type == FieldType::AutoInc) return &f;
    return nullptr;
}

const QList<TableDef>& Schema::tables() {
    return registry().tables;
}

// Strips one ".db" suffix in any case: "Sales.DB" gives "Sales", "x.db.db" gives "x.db", and a
// name without the suffix is returned unchanged.
QString Schema::bareName(const QString& tableName) {
    if (tableName.endsWith(QLatin1String(".db"), Qt::CaseInsensitive))
        return tableName.left(tableName.size() - 3);
    return tableName;
}

// The hash is filled once with lower-case names, and its values point into the registry's list,
// which never changes. No two registered names differ only by case, so no entry overwrites
// another.
const TableDef* Schema::table(const QString& name) {
    // Looked up for every statement: one hash of the lower-case names.
    static const QHash<QString, const TableDef*> byName = [] {
        QHash<QString, const TableDef*> h;
        for (const TableDef& t : tables())
            h.insert(t.name.toLower(), &t);
        return h;
    }();
    // "SALES.db" becomes "sales" and finds Sales. An unregistered name yields nullptr.
    return byName.value(bareName(name).toLower(), nullptr);
}

const QList<SchemaStep>& Schema::steps() {
    return registry().steps;
}

// Returns 0 when there are no steps. With the steps above it is 14, the version of the last one.
int Schema::latestVersion() {
    return steps().isEmpty() ? 0 : steps().last().version;
}

// Gives the lower-case name without ".db", for example "Sales.db" becomes "sales".
QString Schema::sqlName(const QString& name) {
    return bareName(name).toLower();
}

} // namespace store
