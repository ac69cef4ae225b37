#pragma once
// Shared steps of the shell suites: settings pointing at a test bases directory, clerks,
// and login windows answered without a person.
#include "core/password.h"
#include "core/settings.h"
#include "shell/application.h"
#include "shell/loginwindow.h"
#include "shell/mainwindow.h"
#include "support/testenv.h"

#include <QLineEdit>
#include <QPushButton>

namespace st {

// Fresh settings naming the bases directory (and the server) of a test.
inline void useBases(const vt::TestBases& bases, const QString& basePath = {}) {
    core::Settings s;
    s.raw().clear();
    s.set(core::keys::BasePath, basePath.isEmpty() ? bases.basesDir() : basePath);
    if (bases.spec().backend == store::Backend::PostgreSQL)
        s.set(core::keys::PostgreSQL, bases.spec().pgConnInfo);
    s.sync();
}

// The administrator with every right, as a login hands him over.
inline core::Session admin() {
    core::Session s;
    s.userId = 1;
    s.userName = QStringLiteral("Администратор");
    s.rights = QString(66, QLatin1Char('1'));
    return s;
}

inline void addClerk(store::Database& db, int id, const QString& nick, const QString& password, int role,
                     int shop = 0) {
    db.insert("clerks", {{"ID", id},
                         {"Name", QStringLiteral("Служител %1").arg(id)},
                         {"Nick", nick},
                         {"Password", core::password::hash(password)},
                         {"Active", true},
                         {"Prefs", role},
                         {"ShopID", shop}});
}

// A login window that types the name and the password and presses "Вход" once.
inline std::function<bool(shell::TfrmInput&)> loginAs(const QString& nick, const QString& password,
                                                      int* calls = nullptr) {
    return [=](shell::TfrmInput& w) {
        if (calls) ++*calls;
        w.show();
        w.userEdit()->setText(nick);
        w.passEdit()->setText(password);
        w.okButton()->click();
        w.hide();
        return w.result() == QDialog::Accepted;
    };
}

inline std::function<bool(shell::TfrmInput&)> cancelLogin(int* calls = nullptr) {
    return [=](shell::TfrmInput& w) {
        if (calls) ++*calls;
        w.show();
        w.cancelButton()->click();
        return w.result() == QDialog::Accepted;
    };
}

// Options for a start in a private runtime folder.
inline shell::StartOptions startOptions(const QString& runtimeDir,
                                        std::function<bool(shell::TfrmInput&)> login) {
    shell::StartOptions o;
    o.runtimeDir = runtimeDir;
    o.runLogin = std::move(login);
    return o;
}

} // namespace st
