/*
 * Tests the partner master-data functions: firms of three kinds, end clients and creditors. Each
 * test works on its own base from vt::TestBases, and initTestCase_data makes QtTest run every test
 * once per backend row. The helpers build filled-in records through newFirm and newEndClient,
 * which also offer the next number. Tests save them with saveFirm, saveEndClient or saveCreditor
 * and read them back with the load and list functions. A save result holds either a stored id or a
 * refusal with a field and a message. endClientChecks alone keeps one base per backend in
 * clientBases_, which cleanupTestCase releases.
 */
#include "masterdata/partners.h"
#include "support/testenv.h"

#include <QMutex>
#include <QThread>
#include <map>

using namespace masterdata;

namespace {

// Builds an unsaved firm whose required fields all pass validation: a 9-digit БУЛСТАТ, a 10-digit
// tax number, an МОЛ and an address. Only the name comes from the caller, so a test changes just
// the field it is about. The id is whatever newFirm offered.
Firm firm(store::Database& db, FirmKind kind, const QString& name) {
    Firm f = newFirm(db, kind);
    f.name = name;
    f.bulstat = QStringLiteral("123456789");
    f.dnum = QStringLiteral("1234567890");
    f.mol = QStringLiteral("Иван Петров");
    f.adres = QStringLiteral("София, ул. Шипка 1");
    return f;
}

// Aborts the whole run through qFatal on any refusal instead of failing one check, so callers can
// use the returned id as a valid number without testing it.
int addFirm(store::Database& db, FirmKind kind, const QString& name) {
    const FirmSaveResult r = saveFirm(db, kind, firm(db, kind, name));
    if (r.refusal) qFatal("firm refused: %s", qPrintable(r.refusal->text));
    return r.id;
}

// Fills name, address and phones with accepted values, so only the ЕГН and ЛК passed in decide
// whether the save is refused or is a duplicate.
EndClient client(store::Database& db, const QString& egn, const QString& lk) {
    EndClient c = newEndClient(db);
    c.name = QStringLiteral("Мария Иванова");
    c.egn = egn;
    c.lk = lk;
    c.adres = QStringLiteral("Пловдив");
    c.phones = QStringLiteral("0888 123 456");
    return c;
}

} // namespace

// clientBases_ maps a backend name to the test bases and the open connection that endClientChecks
// shares across its data rows. It is filled lazily, the first time that test runs for a backend.
class TestPartners : public QObject {
    Q_OBJECT
    std::map<QString, std::pair<std::unique_ptr<vt::TestBases>, std::unique_ptr<store::Database>>>
        clientBases_;

private Q_SLOTS:
    // Resets each connection before the TestBases it was opened from, which undoes them in the
    // reverse of their creation order.
    void cleanupTestCase() {
        for (auto& [backend, bases] : clientBases_) {
            bases.second.reset();
            bases.first.reset();
        }
    }
    // As global data, these rows make every test function below run once per backend, and
    // vt::currentBackend() returns the active row.
    void initTestCase_data() { vt::addBackendRows(); }

    // The rows pin the number rules. After trimming, a БУЛСТАТ must have 9 or 13 digits, so 8, 10,
    // 12 and 14 digits fail, while blanks around 9 digits pass. The tax number must have exactly
    // 10 digits: 9, 11 and empty all fail.
    void firmNumbers_data() {
        QTest::addColumn<QString>("bulstat");
        QTest::addColumn<QString>("dnum");
        QTest::addColumn<bool>("valid");
        QTest::newRow("9 digits") << "123456789"
                                  << "1234567890" << true;
        QTest::newRow("13 digits") << "1234567890123"
                                   << "1234567890" << true;
        QTest::newRow("9 digits with blanks") << " 123456789  "
                                              << "1234567890" << true;
        QTest::newRow("10 digits") << "1234567890"
                                   << "1234567890" << false;
        QTest::newRow("8 digits") << "12345678"
                                  << "1234567890" << false;
        QTest::newRow("12 digits") << "123456789012"
                                   << "1234567890" << false;
        QTest::newRow("14 digits") << "12345678901234"
                                   << "1234567890" << false;
        QTest::newRow("empty") << ""
                               << "1234567890" << false;
        QTest::newRow("tax number 9") << "123456789"
                                      << "123456789" << false;
        QTest::newRow("tax number 11") << "123456789"
                                       << "12345678901" << false;
        QTest::newRow("tax number empty") << "1234567890123"
                                          << "" << false;
    }
    // A pure check on the two strings that needs no base; the same rule is what saveFirm applies
    // before storing.
    void firmNumbers() {
        QFETCH(QString, bulstat);
        QFETCH(QString, dnum);
        QFETCH(bool, valid);
        QCOMPARE(firmNumbersValid(bulstat, dnum), valid);
    }

    // With name, МОЛ and address all blank, the refusal concerns МОЛ first, then the address, then
    // the name. So saveFirm reports one field per call in that order, and whitespace-only text
    // counts as missing.
    void firmRequiredFieldsInOrder() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        Firm f = firm(*db, FirmKind::Dealers, QStringLiteral("  "));
        f.mol = QStringLiteral("   ");
        f.adres.clear();
        QCOMPARE(saveFirm(*db, FirmKind::Dealers, f).refusal->text,
                 QStringLiteral("Не сте въведели материално отговорно лице!"));
        f.mol = QStringLiteral(" Петър ");
        QCOMPARE(saveFirm(*db, FirmKind::Dealers, f).refusal->text,
                 QStringLiteral("Не сте въведели адреса на фирмата!"));
        f.adres = QStringLiteral("Варна ");
        const FirmSaveResult noName = saveFirm(*db, FirmKind::Dealers, f);
        QCOMPARE(noName.refusal->text, QStringLiteral("Не сте въведели име на фирмата!"));
        QCOMPARE(noName.refusal->field, FirmField::Name);
        f.name = QStringLiteral("Бета ООД  ");
        // The accepted save stores trimmed text. Because the helper never sets dds or active, a
        // new firm stored this way comes back with both true.
        const FirmSaveResult ok = saveFirm(*db, FirmKind::Dealers, f);
        QVERIFY(!ok.refusal);
        const Firm stored = *loadFirm(*db, FirmKind::Dealers, ok.id);
        QCOMPARE(stored.name, QStringLiteral("Бета ООД"));
        QCOMPARE(stored.mol, QStringLiteral("Петър"));
        QCOMPARE(stored.adres, QStringLiteral("Варна"));
        QVERIFY(stored.dds && stored.active);
    }

    // A text too long for its field is refused on that field, saying so; never as a duplicate.
    void tooLongTextsNameTheirField() {
        // Lengths sit one past each limit. A 31-character name is refused on Name with the
        // 30-character message, and 81 characters of info are refused with the 80-character one.
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        Firm f = firm(*db, FirmKind::Suppliers, QString(31, QLatin1Char('N')));
        FirmSaveResult r = saveFirm(*db, FirmKind::Suppliers, f);
        QCOMPARE(r.refusal->field, FirmField::Name);
        QCOMPARE(r.refusal->text,
                 QStringLiteral("Текстът е твърде дълъг: полето приема най-много 30 знака!"));
        f.name = QStringLiteral("Алфа");
        f.info = QString(81, QLatin1Char('i'));
        r = saveFirm(*db, FirmKind::Suppliers, f);
        QCOMPARE(r.refusal->field, FirmField::Info);
        QCOMPARE(r.refusal->text,
                 QStringLiteral("Текстът е твърде дълъг: полето приема най-много 80 знака!"));
        // Neither refused save wrote a row, so a length refusal leaves the table untouched.
        QCOMPARE(countFirms(*db, FirmKind::Suppliers), 0);
    }

    // On an empty table the first firm gets number 1. "Гама   " trims to the stored name, so it is
    // refused with the combined no-name-or-duplicate text rather than stored as a second row.
    void firmNamesAreUniqueAfterTrimming() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        const int first = addFirm(*db, FirmKind::Suppliers, QStringLiteral("Гама"));
        QCOMPARE(first, 1);
        const FirmSaveResult dup =
            saveFirm(*db, FirmKind::Suppliers, firm(*db, FirmKind::Suppliers, QStringLiteral("Гама   ")));
        QVERIFY(dup.refusal);
        QCOMPARE(dup.refusal->text,
                 QStringLiteral("Не сте въведели име на фирмата или такава фирма вече е въведена!"));
        QCOMPARE(countFirms(*db, FirmKind::Suppliers), 1);
        // Renaming another firm to a taken name is refused the same way; its own name is fine.
        const int second = addFirm(*db, FirmKind::Suppliers, QStringLiteral("Делта"));
        // Renaming a loaded row onto another firm's name is refused. Saving the row under its own
        // name updates it in place under the same id, so the duplicate check ignores the row being
        // edited.
        Firm edited = *loadFirm(*db, FirmKind::Suppliers, second);
        edited.name = QStringLiteral("Гама");
        QVERIFY(saveFirm(*db, FirmKind::Suppliers, edited).refusal);
        edited.name = QStringLiteral("Делта");
        edited.info = QStringLiteral("нова информация");
        QCOMPARE(saveFirm(*db, FirmKind::Suppliers, edited).id, second);
        QCOMPARE(loadFirm(*db, FirmKind::Suppliers, second)->info, QStringLiteral("нова информация"));
        // The same name in another firm table is another firm.
        QVERIFY(addFirm(*db, FirmKind::OwnFirms, QStringLiteral("Гама")) > 0);
    }

    // Ten digits is neither 9 nor 13, so the save is refused on the Bulstat field and no row is
    // written. The padded 13-digit value is then stored trimmed.
    void supplierBulstatHolds13Digits() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        Firm f = firm(*db, FirmKind::Suppliers, QStringLiteral("Тринадесет"));
        f.bulstat = QStringLiteral("1234567890");
        const FirmSaveResult refused = saveFirm(*db, FirmKind::Suppliers, f);
        QVERIFY(refused.refusal);
        QCOMPARE(refused.refusal->text, QStringLiteral("Грешно въведен БУЛСТАТ или данъчен номер"));
        QCOMPARE(refused.refusal->field, FirmField::Bulstat);
        QCOMPARE(countFirms(*db, FirmKind::Suppliers), 0);
        f.bulstat = QStringLiteral(" 1234567890123 ");
        const int id = saveFirm(*db, FirmKind::Suppliers, f).id;
        QCOMPARE(loadFirm(*db, FirmKind::Suppliers, id)->bulstat, QStringLiteral("1234567890123"));
    }

    // The inner scope closes the older-state connection from open(3) before the default open runs.
    // The raw insert shows that suppliers live in the "Delivers" table, with the row stored as
    // supplier 7.
    void supplierBulstatWidenedOnAnOlderBase() {
        vt::TestBases bases(vt::currentBackend());
        {
            auto old = bases.open(3);
            old->insert("Delivers", {{"ID", 7}, {"Name", "Стар"}, {"BULSTAT", "123456789"}});
        }
        // The reopened base reports a schema version of at least 5. Its supplier row then holds a
        // 13-digit БУЛСТАТ, and the creditors table now exists.
        auto db = bases.open();
        QVERIFY(db->schemaVersion() >= 5);
        Firm f = *loadFirm(*db, FirmKind::Suppliers, 7);
        // The raw row had no tax number, МОЛ or address. They are filled in so that the only thing
        // under test is whether the wider БУЛСТАТ fits.
        f.dnum = QStringLiteral("1234567890");
        f.mol = QStringLiteral("М");
        f.adres = QStringLiteral("А");
        f.bulstat = QStringLiteral("9876543210123");
        QVERIFY(!saveFirm(*db, FirmKind::Suppliers, f).refusal);
        QCOMPARE(loadFirm(*db, FirmKind::Suppliers, 7)->bulstat, QStringLiteral("9876543210123"));
        QVERIFY(db->hasTable("creditors"));
    }

    // Both connections read the next number before either stores a row. With one supplier present,
    // each is offered 2.
    void twoWorkstationsAddASupplierAtOnce() {
        vt::TestBases bases(vt::currentBackend());
        auto one = bases.open();
        auto two = bases.open();
        addFirm(*one, FirmKind::Suppliers, QStringLiteral("Първи"));
        // Both start a new record before either stores it: both are offered number 2.
        Firm a = firm(*one, FirmKind::Suppliers, QStringLiteral("Омега"));
        Firm b = firm(*two, FirmKind::Suppliers, QStringLiteral("Сигма"));
        QCOMPARE(a.id, 2);
        QCOMPARE(b.id, 2);
        // The first save takes 2. The second is not refused but lands under 3, so saveFirm moves a
        // new record to a free number when its offered one was taken meanwhile.
        QCOMPARE(saveFirm(*one, FirmKind::Suppliers, a).id, 2);
        const FirmSaveResult second = saveFirm(*two, FirmKind::Suppliers, b);
        QVERIFY(!second.refusal);
        QCOMPARE(second.id, 3);
        QCOMPARE(loadFirm(*one, FirmKind::Suppliers, 3)->name, QStringLiteral("Сигма"));
        // A clash of names is not retried under another number.
        Firm c = firm(*one, FirmKind::Suppliers, QStringLiteral("Делта"));
        Firm d = firm(*two, FirmKind::Suppliers, QStringLiteral("Делта"));
        // The second "Делта" is refused instead of renumbered. The final count of 4 is Първи,
        // Омега, Сигма and the first Делта.
        QVERIFY(!saveFirm(*one, FirmKind::Suppliers, c).refusal);
        QVERIFY(saveFirm(*two, FirmKind::Suppliers, d).refusal);
        QCOMPARE(countFirms(*one, FirmKind::Suppliers), 4);
    }

    void workstationsRacingForNumbers() {
        // Two connections in two threads add suppliers as fast as they can: every row lands
        // under its own number.
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        constexpr int perThread = 15;
        QStringList failures;
        QMutex failuresLock;
        // Each thread opens its own store::Database from the same spec, because a Qt SQL
        // connection may only be used in the thread that created it. Both refusals and DbError
        // messages are collected under the mutex, and an empty list is what the test requires.
        auto work = [&](const QString& prefix) {
            try {
                store::Database conn(bases.spec());
                conn.open();
                for (int i = 0; i < perThread; ++i) {
                    const FirmSaveResult r =
                        saveFirm(conn, FirmKind::Suppliers,
                                 firm(conn, FirmKind::Suppliers, prefix + QString::number(i)));
                    if (r.refusal) {
                        QMutexLocker l(&failuresLock);
                        failures << r.refusal->text;
                    }
                }
            } catch (const store::DbError& e) {
                QMutexLocker l(&failuresLock);
                failures << e.message();
            }
        };
        QThread* t1 = QThread::create(work, QStringLiteral("А"));
        QThread* t2 = QThread::create(work, QStringLiteral("Б"));
        t1->start();
        t2->start();
        // Each thread gets up to 60 seconds. The threads are deleted only after both have
        // finished, and the pass condition is then read from the shared list.
        QVERIFY(t1->wait(60000) && t2->wait(60000));
        delete t1;
        delete t2;
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
        // Two threads of 15 saves give 30 rows. The last listed row carrying number 30 shows that
        // the numbers were handed out without loss.
        const QList<Firm> all = listFirms(*db, FirmKind::Suppliers);
        QCOMPARE(all.size(), 2 * perThread);
        QCOMPARE(all.last().id, 2 * perThread);
    }

    void deletingFirms() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        const int only = addFirm(*db, FirmKind::Suppliers, QStringLiteral("Единствен"));
        // Deleting the sole supplier is refused with OnlyRow, so the table is never left empty.
        // Once two more suppliers exist, the same row is deleted at the end.
        QCOMPARE(deleteFirm(*db, FirmKind::Suppliers, only), FirmDelete::OnlyRow);
        const int delivered = addFirm(*db, FirmKind::Suppliers, QStringLiteral("С доставки"));
        const int paid = addFirm(*db, FirmKind::Suppliers, QStringLiteral("С плащания"));
        // A delivery row and a payment row each refer to a supplier through DostID, and either one
        // alone makes deleteFirm answer InUse.
        db->insert("Dostavka", {{"DostID", delivered}, {"IDmodel", 1}, {"ShopID", 1}, {"count", 1}});
        db->insert("Payments", {{"DostID", paid}, {"Dal", 10.0}});
        QCOMPARE(deleteFirm(*db, FirmKind::Suppliers, delivered), FirmDelete::InUse);
        QCOMPARE(deleteFirm(*db, FirmKind::Suppliers, paid), FirmDelete::InUse);
        QCOMPARE(deleteFirm(*db, FirmKind::Suppliers, only), FirmDelete::Deleted);
        QCOMPARE(countFirms(*db, FirmKind::Suppliers), 2);
        // The message uses "\r" as its line break.
        QCOMPARE(
            firmInUseText(FirmKind::Suppliers),
            QStringLiteral("Не можете да изтриете този доставчик,\rзащото има данни за него в справките"));

        // Dealers and own firms: their document tables may not exist yet; then nothing refers
        // to them. Once the tables exist, their rows keep the firm.
        const int d1 = addFirm(*db, FirmKind::Dealers, QStringLiteral("Дилър 1"));
        const int d2 = addFirm(*db, FirmKind::Dealers, QStringLiteral("Дилър 2"));
        const int d3 = addFirm(*db, FirmKind::Dealers, QStringLiteral("Дилър 3"));
        const int d4 = addFirm(*db, FirmKind::Dealers, QStringLiteral("Дилър 4"));
        // No document row names dealer 3 when it is deleted, so it goes.
        QCOMPARE(deleteFirm(*db, FirmKind::Dealers, d3), FirmDelete::Deleted);
        db->insert("Sales", {{"IDModel", 1},
                             {"Price", 1.0},
                             {"ValuteID", 1},
                             {"count", 1},
                             {"Data", QDate(2026, 3, 1)},
                             {"ShopID", 1},
                             {"clientID", d4}});
        // A sale whose clientID is the dealer blocks deletion. A PayDeal row whose DostID is the
        // dealer blocks it as well.
        QCOMPARE(deleteFirm(*db, FirmKind::Dealers, d4), FirmDelete::InUse);
        db->insert("PayDeal", {{"DostID", d1}, {"ValID", 1}, {"Vzel", 5.0}, {"Natr", 5.0}});
        QCOMPARE(deleteFirm(*db, FirmKind::Dealers, d1), FirmDelete::InUse);
        QCOMPARE(firmInUseText(FirmKind::Dealers),
                 QStringLiteral("Не можете да изтриете този дилър,\rзащото има данни за него в справките"));
        // Dealer 2 has no rows in Sales or PayDeal, so it is deleted while its neighbours stay.
        QCOMPARE(deleteFirm(*db, FirmKind::Dealers, d2), FirmDelete::Deleted);

        const int f1 = addFirm(*db, FirmKind::OwnFirms, QStringLiteral("Фирма 1"));
        const int f2 = addFirm(*db, FirmKind::OwnFirms, QStringLiteral("Фирма 2"));
        const int f3 = addFirm(*db, FirmKind::OwnFirms, QStringLiteral("Фирма 3"));
        db->insert("InFact", {{"FactNo", "0000000001"},
                              {"Adres", "София"},
                              {"MOL", "МОЛ"},
                              {"Bulstat", "123456789"},
                              {"DanNo", "1234567890"},
                              {"Date", QDate(2026, 1, 5)},
                              {"FirmID", f1}});
        db->insert("OutFact", {{"FactNo", "0000000001"},
                               {"Adres", "София"},
                               {"MOL", "МОЛ"},
                               {"Bulstat", "123456789"},
                               {"DanNo", "1234567890"},
                               {"Date", QDate(2026, 1, 6)},
                               {"FirmID", f2}});
        // An incoming invoice and an outgoing one each hold their own firm through FirmID, while
        // firm 3, named by neither, is deleted. Only this message uses "нея".
        QCOMPARE(deleteFirm(*db, FirmKind::OwnFirms, f1), FirmDelete::InUse);
        QCOMPARE(deleteFirm(*db, FirmKind::OwnFirms, f2), FirmDelete::InUse);
        QCOMPARE(deleteFirm(*db, FirmKind::OwnFirms, f3), FirmDelete::Deleted);
        QCOMPARE(firmInUseText(FirmKind::OwnFirms),
                 QStringLiteral("Не можете да изтриете този фирма,\rзащото има данни за нея в справките"));
    }

    // Dealers are added as Яне, Бойко and Асен, so getting Асен first shows the list is sorted by
    // name, not by number. Бойко is dropped because it was saved with active cleared.
    void activeDealersInNameOrder() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        addFirm(*db, FirmKind::Dealers, QStringLiteral("Яне"));
        const int hidden = addFirm(*db, FirmKind::Dealers, QStringLiteral("Бойко"));
        const int a = addFirm(*db, FirmKind::Dealers, QStringLiteral("Асен"));
        Firm h = *loadFirm(*db, FirmKind::Dealers, hidden);
        h.active = false;
        QVERIFY(!saveFirm(*db, FirmKind::Dealers, h).refusal);
        const QList<NamedRow> rows = activeDealers(*db);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].name, QStringLiteral("Асен"));
        QCOMPARE(rows[0].id, a);
        QCOMPARE(rows[1].name, QStringLiteral("Яне"));
    }

    // A field of -1 marks the one row that must save. The ЛК must have 9 digits and the ЕГН 10.
    // The duplicate rows reuse the ЛК and ЕГН of the client seeded in endClientChecks.
    void endClientChecks_data() {
        QTest::addColumn<QString>("lk");
        QTest::addColumn<QString>("egn");
        QTest::addColumn<QString>("adres");
        QTest::addColumn<QString>("phones");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("message");
        const QString okLk = QStringLiteral("123456789"), okEgn = QStringLiteral("8001011234");
        QTest::newRow("short ЛК") << "12345678" << okEgn << "a"
                                  << "p"
                                  << "n" << int(ClientField::Lk) << "Грешен номер на лична карта!";
        QTest::newRow("long ЛК") << "1234567890" << okEgn << "a"
                                 << "p"
                                 << "n" << int(ClientField::Lk) << "Грешен номер на лична карта!";
        QTest::newRow("ЛК taken") << "111111111" << okEgn << "a"
                                  << "p"
                                  << "n" << int(ClientField::Lk)
                                  << "Такъв номер на лична карта вече е въведен!";
        // With address, phones and name all blank, the answer is still the ЕГН duplicate. So that
        // check runs before the checks for missing address, phones and name.
        QTest::newRow("ЕГН taken before its length")
            << okLk << "7001011234"
            << ""
            << ""
            << "" << int(ClientField::Egn) << "Този ЕГН вече е въведен!";
        QTest::newRow("short ЕГН") << okLk << "800101123"
                                   << "a"
                                   << "p"
                                   << "n" << int(ClientField::Egn) << "Грешeн единен граждански номер!";
        QTest::newRow("no address") << okLk << okEgn << "  "
                                    << "p"
                                    << "n" << int(ClientField::Adres) << "Не сте въвели адрес на клиента!";
        QTest::newRow("no phones") << okLk << okEgn << "a"
                                   << " "
                                   << "n" << int(ClientField::Phones) << "Не сте въвели телефони за контакт!";
        QTest::newRow("no name") << okLk << okEgn << "a"
                                 << "p"
                                 << "   " << int(ClientField::Name) << "Не сте въвели името на клиента!";
        QTest::newRow("all good") << okLk << okEgn << "a"
                                  << "p"
                                  << "n" << -1 << "";
    }
    // The first row for a backend opens the shared base and seeds client 1. Every row must leave
    // only that client behind: a refused save writes nothing, and the good row deletes what it
    // stored.
    void endClientChecks() {
        QFETCH(QString, lk);
        QFETCH(QString, egn);
        QFETCH(QString, adres);
        QFETCH(QString, phones);
        QFETCH(QString, name);
        QFETCH(int, field);
        QFETCH(QString, message);
        // One base per backend for all rows: each row leaves it as it found it.
        auto& shared = clientBases_[vt::currentBackend()];
        if (!shared.first) {
            shared.first = std::make_unique<vt::TestBases>(vt::currentBackend());
            shared.second = shared.first->open();
            QVERIFY(!saveEndClient(*shared.second, client(*shared.second, QStringLiteral("7001011234"),
                                                          QStringLiteral("111111111")))
                         .refusal);
        }
        store::Database* db = shared.second.get();
        EndClient c = newEndClient(*db);
        c.lk = lk;
        c.egn = egn;
        c.adres = adres;
        c.phones = phones;
        c.name = name;
        const ClientSaveResult r = saveEndClient(*db, c);
        // The good row is stored as number 2, right after the seeded client, and is removed at
        // once so later rows still see one client.
        if (field < 0) {
            QVERIFY(!r.refusal);
            QCOMPARE(r.id, 2);
            QVERIFY(deleteEndClient(*db, r.id));
            return;
        }
        QVERIFY(r.refusal);
        QCOMPARE(int(r.refusal->field), field);
        QCOMPARE(r.refusal->text, message);
        QCOMPARE(listEndClients(*db).size(), 1);
    }

    void egnMessageKeepsItsLatinLetter() {
        // "Грешeн": the fifth letter is the Latin e (U+0065), not the Cyrillic one.
        QCOMPARE(clienttext::kBadEgn.at(4), QChar(0x65));
        // Pins the whole UTF-8 encoding as well, so any change to the message fails here, not only
        // a change to its fifth letter.
        QCOMPARE(clienttext::kBadEgn.toUtf8(), QByteArray("\xd0\x93\xd1\x80\xd0\xb5\xd1\x88"
                                                          "e"
                                                          "\xd0\xbd") +
                                                   QStringLiteral(" единен граждански номер!").toUtf8());
    }

    void endClientOwnRowIsNoDuplicate() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        const int id =
            saveEndClient(*db, client(*db, QStringLiteral("8001011234"), QStringLiteral("123456789"))).id;
        // Re-saving the stored client with its own ЕГН and ЛК updates the phones, so the duplicate
        // checks ignore the row being edited.
        EndClient edited = *loadEndClient(*db, id);
        edited.phones = QStringLiteral("02 987 654");
        const ClientSaveResult r = saveEndClient(*db, edited);
        QVERIFY(!r.refusal);
        QCOMPARE(loadEndClient(*db, id)->phones, QStringLiteral("02 987 654"));
        // The same ЕГН under another name is still the same person.
        EndClient other = client(*db, QStringLiteral("8001011234"), QStringLiteral("987654321"));
        other.name = QStringLiteral("Съвсем друго име");
        QCOMPARE(saveEndClient(*db, other).refusal->text, QStringLiteral("Този ЕГН вече е въведен!"));
        // A new client offered the number of a row stored meanwhile does not take it for its own.
        EndClient late = client(*db, QStringLiteral("8001011234"), QStringLiteral("555555555"));
        // If the check skipped every row with the same id, this save would overwrite the stored
        // client with another ЛК.
        late.id = id;
        QCOMPARE(saveEndClient(*db, late).refusal->text, QStringLiteral("Този ЕГН вече е въведен!"));
    }

    void endClientValuesAreOnlyValues() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        // Quotes in a pasted number are compared as text; they never change the query.
        const QString egn = QStringLiteral("' or ''='x"), lk = QStringLiteral("1' or '1'");
        // The quoted ЛК reads back unchanged. The unrelated client saved next is not taken as a
        // duplicate, which it would be if the quoted text matched every row.
        const ClientSaveResult first = saveEndClient(*db, client(*db, egn, lk));
        QVERIFY(!first.refusal);
        QCOMPARE(loadEndClient(*db, first.id)->lk, lk);
        QVERIFY(!saveEndClient(*db, client(*db, QStringLiteral("8001011234"), QStringLiteral("123456789")))
                     .refusal);
        // Reusing the quoted ЛК or the quoted ЕГН is still caught by exact text, and each refusal
        // names the field that clashed. Two rows remain.
        QCOMPARE(saveEndClient(*db, client(*db, QStringLiteral("8101011234"), lk)).refusal->text,
                 QStringLiteral("Такъв номер на лична карта вече е въведен!"));
        QCOMPARE(saveEndClient(*db, client(*db, egn, QStringLiteral("987654321"))).refusal->text,
                 QStringLiteral("Този ЕГН вече е въведен!"));
        QCOMPARE(listEndClients(*db).size(), 2);
    }

    void twoWorkstationsAddAnEndClientAtOnce() {
        vt::TestBases bases(vt::currentBackend());
        auto one = bases.open();
        auto two = bases.open();
        EndClient a = client(*one, QStringLiteral("8001011234"), QStringLiteral("123456789"));
        EndClient b = client(*two, QStringLiteral("9001011234"), QStringLiteral("223456789"));
        // On an empty table both connections are offered the same number. The second save lands on
        // 2, the same move to a free number that firms get.
        QCOMPARE(a.id, b.id);
        QCOMPARE(saveEndClient(*one, a).id, 1);
        QCOMPARE(saveEndClient(*two, b).id, 2);
    }

    void deletingEndClients() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        const int sold =
            saveEndClient(*db, client(*db, QStringLiteral("8001011234"), QStringLiteral("123456789"))).id;
        const int leased =
            saveEndClient(*db, client(*db, QStringLiteral("8101011234"), QStringLiteral("223456789"))).id;
        const int free =
            saveEndClient(*db, client(*db, QStringLiteral("8201011234"), QStringLiteral("323456789"))).id;
        // The sale's IdLclient refers to the first client, which is what later blocks its
        // deletion.
        db->insert("Sales", {{"IDModel", 1},
                             {"Price", 1.0},
                             {"ValuteID", 1},
                             {"count", 1},
                             {"Data", QDate(2026, 3, 1)},
                             {"ShopID", 1},
                             {"IdLclient", sold}});
        // Without the leasing module's table, leasing sales keep nobody.
        QVERIFY(!endClientInUse(*db, leased));
        // The leasing table is created by hand here. One row naming the second client through
        // IDclient then keeps that client from being deleted.
        db->exec(QStringLiteral("create table {LSales} ({IDclient} integer)"));
        db->exec(QStringLiteral("insert into {LSales} ({IDclient}) values (?)"), {leased});
        QVERIFY(!deleteEndClient(*db, sold));
        QVERIFY(!deleteEndClient(*db, leased));
        // Only the client with no sale or leasing row is deleted, so two clients remain.
        QVERIFY(deleteEndClient(*db, free));
        QCOMPARE(listEndClients(*db).size(), 2);
    }

    void leasingCompanies() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        // A default Creditor has leasDog set and a percent of 0.
        Creditor c;
        QVERIFY(c.leasDog);
        QCOMPARE(c.percent, 0.0);
        c.name = QStringLiteral("Лизинг Банк");
        // A negative percent is not refused: the row is stored and reads back with 0.
        c.percent = -2.5;
        const int id = saveCreditor(*db, c);
        QVERIFY(id > 0);
        QCOMPARE(listCreditors(*db).first().percent, 0.0);
        QVERIFY(listCreditors(*db).first().leasDog);

        // The fields in brace order are id, name, leasDog and percent, and id 0 marks a new row.
        Creditor card{0, QStringLiteral("TransCard"), false, 1.5};
        const int cardId = saveCreditor(*db, card);
        QCOMPARE(listCreditors(*db).last().percent, 1.5);

        // A row left with an empty name disappears when stored, new or old.
        QCOMPARE(saveCreditor(*db, Creditor{0, QStringLiteral("   "), true, 0}), 0);
        QCOMPARE(listCreditors(*db).size(), 2);
        // Saving the existing card row with an empty name deletes it and also returns 0. Only the
        // first creditor is left.
        QCOMPARE(saveCreditor(*db, Creditor{cardId, QString(), false, 1.5}), 0);
        const QList<Creditor> left = listCreditors(*db);
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.first().id, id);
    }
};

// The moc include that follows supplies the meta-object code for TestPartners, because this
// Q_OBJECT class is declared in this file.
VELORA_TEST_MAIN(TestPartners)
#include "tst_partners.moc"
