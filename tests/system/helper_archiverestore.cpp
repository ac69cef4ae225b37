// A restore that is killed on its way: restores the archive over the bases named on the
// command line and, once its progress reaches the given percentage, prints "writing" and
// waits to be killed.
//   helper_archiverestore <backend> <bases> <conninfo|-> <archive> <percent>
#include "support/testenv.h"
#include "system/archiving.h"

#include <QCoreApplication>
#include <QThread>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const store::ConnectionSpec spec = vt::TestBases::specFromArgs(args, 1);
    const QString file = args.value(4);
    const int pauseAt = args.value(5).toInt();
    try {
        archive::restoreBases(spec, file, [&](int percent) {
            if (percent < pauseAt) return;
            vt::say(QStringLiteral("writing"));
            QThread::sleep(60);
        });
        vt::say(QStringLiteral("restored"));
    } catch (const archive::Error& e) {
        vt::say(QStringLiteral("failed ") + e.reason());
        return 1;
    }
    return 0;
}
