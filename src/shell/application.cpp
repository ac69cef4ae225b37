#include "shell/application.h"

#include "core/settings.h"
#include "store/connection.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>

namespace shell {

int runApplication(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Orvani"));
    QApplication::setApplicationName(QStringLiteral("Velora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Магазин"));

    core::Settings settings;
    const bool firstStart = !settings.hasBasePath();
    store::ConnectionSpec spec = store::connectionFromSettings(settings);
    if (firstStart) QDir().mkpath(spec.basesDir);
    store::Database db(spec);
    try {
        db.open();
    } catch (const store::DbError& e) {
        QMessageBox::critical(nullptr, QStringLiteral("Базата данни не е активна"), e.message());
        return 1;
    }
    QLabel label(QStringLiteral("Velora: %1").arg(spec.basesDir));
    label.resize(600, 200);
    label.show();
    return app.exec();
}

} // namespace shell
