#pragma once
#include "store/database.h"

#include <QApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace vt {

// A fresh settings file for the whole run: XDG_CONFIG_HOME points into a temporary folder.
void prepareEnvironment();

// "sqlite" always; "postgresql" when VELORA_TEST_PG names a server
// ("host=127.0.0.1 port=... user=... dbname=postgres").
QStringList backends();
// Adds the column "backend" and one row per backend (for initTestCase_data()).
void addBackendRows();
QString currentBackend(); // inside a test function run by backend rows

// A fresh bases directory, and for PostgreSQL a fresh database dropped at the end.
class TestBases {
public:
    explicit TestBases(const QString& backend);
    // A copy of another's database as it stands (no connection to it may be open on
    // PostgreSQL, which copies through a template).
    struct CopyOf {
        const TestBases& source;
    };
    explicit TestBases(CopyOf copy);
    ~TestBases();
    const store::ConnectionSpec& spec() const { return spec_; }
    QString basesDir() const { return dir_.path() + QLatin1Char('/'); }
    // Arguments that hand this connection to a helper process.
    QStringList helperArgs() const;
    static store::ConnectionSpec specFromArgs(const QStringList& args, int at);
    std::unique_ptr<store::Database> open(int upToVersion = -1) const;

private:
    QTemporaryDir dir_;
    store::ConnectionSpec spec_;
    QString pgDatabase_;
};

// Path of a helper program built beside the tests.
QString helperPath(const QString& name);
// Path of one of the project's tools (velora-demo, velora-admin, ...) in the build.
QString toolPath(const QString& name);

// Fills the bases with a demo chain made by the generator built beside the tests (its
// --scale), on their backend. Empty when it worked, else what went wrong.
[[nodiscard]] QString makeDemoChain(const TestBases& bases, const QString& scale = QStringLiteral("0.004"),
                                    int timeoutMs = 240000);

// In a helper program: one line of its answer, on its way at once.
void say(const QString& line);
// In a helper program: waits for the agreed moment (msecs since the epoch) of a race.
void waitUntil(qint64 msecsSinceEpoch);

} // namespace vt

#define VELORA_TEST_MAIN(TestObject)                                                                         \
    int main(int argc, char** argv) {                                                                        \
        vt::prepareEnvironment();                                                                            \
        QApplication app(argc, argv);                                                                        \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                             \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }
