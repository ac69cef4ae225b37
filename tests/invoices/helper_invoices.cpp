// A second workstation for the invoice tests: opens the bases named on the command line and,
// from an agreed moment on, issues invoices of own firm 1 to one client.
//   helper_invoices <backend> <bases> <conninfo|-> same <number> <start at msecs>
//       one invoice with the given number; prints "saved" or "duplicate <proposed number>"
//   helper_invoices <backend> <bases> <conninfo|-> issue <count> <start at msecs>
//       <count> invoices, each with the firm's next number, taking the proposed number again
//       after a clash; prints "done <clashes>"
//   helper_invoices <backend> <bases> <conninfo|-> delete <RecNo> <start at msecs>
//       deletes an issued invoice with its lines; prints "deleted", or "gone" when it was
//       deleted already
// Failures print "error ...".
#include "invoices/outfact.h"
#include "invoices/registers.h"
#include "support/testenv.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const store::ConnectionSpec spec = vt::TestBases::specFromArgs(args, 1);
    using vt::say;
    const QString command = args.value(4);
    invoices::OutInvoice doc;
    doc.firmId = 1;
    doc.vatIssuer = true;
    doc.date = QDate(2026, 12, 10);
    doc.client = {QStringLiteral("Клиент ООД"), QStringLiteral("София"), QStringLiteral("Иван Иванов"),
                  QStringLiteral("123456789"), QStringLiteral("1234567890")};
    invoices::FactLine line;
    line.stoka = QStringLiteral("Услуга");
    line.count = 1;
    line.price = 10;
    try {
        store::Database db(spec);
        db.open();
        if (command == QLatin1String("same")) {
            doc.factNo = args.value(5);
            vt::waitUntil(args.value(6).toLongLong());
            try {
                invoices::saveInvoice(db, doc, {line});
                say(QStringLiteral("saved"));
            } catch (const store::Refusal& r) {
                say(r.field() == invoices::outtext::kFactNoField
                        ? QStringLiteral("duplicate ") + invoices::nextNumber(db, 1)
                        : QStringLiteral("error refused"));
            }
            return 0;
        }
        if (command == QLatin1String("issue")) {
            const int count = args.value(5).toInt();
            vt::waitUntil(args.value(6).toLongLong());
            int clashes = 0;
            for (int i = 0; i < count; ++i) {
                doc.factNo = invoices::nextNumber(db, 1);
                for (;;) {
                    try {
                        invoices::saveInvoice(db, doc, {line});
                        break;
                    } catch (const store::Refusal& r) {
                        if (r.field() != invoices::outtext::kFactNoField) {
                            say(QStringLiteral("error refused"));
                            return 1;
                        }
                    }
                    ++clashes;
                    doc.factNo = invoices::nextNumber(db, 1);
                }
            }
            say(QStringLiteral("done %1").arg(clashes));
            return 0;
        }
        if (command == QLatin1String("delete")) {
            const int recNo = args.value(5).toInt();
            vt::waitUntil(args.value(6).toLongLong());
            try {
                invoices::deleteIssued(db, recNo);
                say(QStringLiteral("deleted"));
            } catch (const store::Refusal& r) {
                say(r.text() == invoices::regtext::kAlreadyDeleted ? QStringLiteral("gone")
                                                                   : QStringLiteral("error refused"));
            }
            return 0;
        }
        say(QStringLiteral("error unknown command"));
        return 2;
    } catch (const store::DbError& e) {
        say(QStringLiteral("error ") + e.message());
        return 1;
    }
}
