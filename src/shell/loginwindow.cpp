/*
 * The login dialog. On construction it lays out the name and password fields and, when no user is
 * stored yet, stores the administrator's name and opens the login help. Every show clears the
 * password, resets the height and centres the dialog. btnOKClick checks the pair with
 * masterdata::login::confirm against the open database, and on acceptance stores the name, hands
 * the session to the main window and accepts. btnCancelClick marks the main window's context as
 * cancelled before rejecting.
 */
#include "shell/loginwindow.h"

#include "core/settings.h"
#include "kit/help.h"
#include "kit/messages.h"
#include "masterdata/login.h"
#include "shell/mainwindow.h"
#include "store/database.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>

namespace shell {

namespace {
// The password shows as '*' whatever the style draws otherwise.
class StarStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* ret) const override {
        // This hint's value is the character drawn for each hidden character; every other hint is
        // left to the base style.
        if (hint == SH_LineEdit_PasswordCharacter) return '*';
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }
};
} // namespace

TfrmInput::TfrmInput(TvelMain& main, QWidget* parent) : QDialog(parent), main_(main) {
    setObjectName(QStringLiteral("frmInput"));
    setWindowTitle(QStringLiteral("Въведете име и парола"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(12, 8, 12, 8);
    grid->setVerticalSpacing(4);
    auto* lUser = new QLabel(QStringLiteral("Потребител"), this);
    auto* lPass = new QLabel(QStringLiteral("Парола"), this);
    eUser_ = new QLineEdit(this);
    eUser_->setObjectName(QStringLiteral("eUser"));
    ePass_ = new QLineEdit(this);
    ePass_->setObjectName(QStringLiteral("ePass"));
    ePass_->setEchoMode(QLineEdit::Password);
    auto* star = new StarStyle;
    // Parented to the field so that the style is deleted with it, because QWidget::setStyle does
    // not take ownership.
    star->setParent(ePass_);
    ePass_->setStyle(star);
    lUser->setBuddy(eUser_);
    lPass->setBuddy(ePass_);
    btnOK_ = new QPushButton(QStringLiteral("Вход"), this);
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    btnOK_->setDefault(true);
    btnCancel_ = new QPushButton(QStringLiteral("Отказ"), this);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    grid->addWidget(lUser, 0, 0);
    grid->addWidget(eUser_, 0, 1);
    grid->addWidget(lPass, 1, 0);
    grid->addWidget(ePass_, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK_);
    buttons->addWidget(btnCancel_);
    grid->addLayout(buttons, 2, 0, 1, 2);
    // The fixed height is applied again on every show.
    setFixedSize(300, kHeight);
    connect(btnOK_, &QPushButton::clicked, this, &TfrmInput::btnOKClick);
    connect(btnCancel_, &QPushButton::clicked, this, &TfrmInput::btnCancelClick);
    kit::Help::bindF1(this, QStringLiteral("Password"));

    core::Settings settings;
    // A missing user key marks the first run; the stored name also keeps this branch from running
    // again.
    if (!settings.contains(core::keys::User)) {
        // First run: the administrator's name, and the help on logging in.
        settings.set(core::keys::User, QString::fromLatin1(masterdata::login::kAdminNick));
        kit::Help::open(QStringLiteral("Password"));
    }
    eUser_->setText(settings.text(core::keys::User));
}

void TfrmInput::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    setFixedHeight(kHeight);
    ePass_->clear();
    eUser_->setEnabled(true);
    ePass_->setEnabled(true);
    // An empty stored name falls back to the administrator's name.
    if (eUser_->text().isEmpty()) eUser_->setText(QString::fromLatin1(masterdata::login::kAdminNick));
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    // The name is usually already there, so typing starts in the password field.
    ePass_->setFocus();
}

void TfrmInput::backToName() {
    ePass_->clear();
    eUser_->selectAll();
    eUser_->setFocus();
}

void TfrmInput::btnOKClick() {
    store::Database* db = main_.database();
    // Without an open database the click does nothing and the dialog stays.
    if (!db || !db->isOpen()) return;
    core::Settings settings;
    masterdata::login::Result r;
    try {
        r = masterdata::login::confirm(*db, eUser_->text(), ePass_->text(), settings.adminPassword());
    } catch (const store::DbError&) {
        main_.databaseMessage();
        backToName();
        return;
    }
    switch (r.outcome) {
    // An Empty outcome goes back to the name without a message.
    case masterdata::login::Outcome::Empty:
        backToName();
        return;
    case masterdata::login::Outcome::Refused:
        kit::Messages::show(this, QStringLiteral("Грешка"), QStringLiteral("Грешно име и/или парола!"),
                            kit::Icon::Error);
        backToName();
        return;
    case masterdata::login::Outcome::Accepted:
        break;
    }
    // The name is stored only after acceptance, so a refused name is not remembered.
    settings.set(core::keys::User, eUser_->text());
    // The session is handed over before accept, so it is in place when the dialog's exec returns.
    main_.applyLogin(r.session);
    accept();
}

void TfrmInput::btnCancelClick() {
    // Set before reject, so the flag is already visible when exec returns rejected.
    main_.context().cancelled = true;
    reject();
}

} // namespace shell
