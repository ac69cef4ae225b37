/*
 * Builds the main window's menus, tabbed toolbar, clock and status bar, then opens the database in
 * a fixed order. On first opening it sizes the window, derives the connection from the settings,
 * opens it and creates the workstation presence object, checks MyInfo, clears stale shop locks,
 * restores grid layouts and probes each work table, emitting progressed along the way and
 * databaseOpened at the end. Any failure shows a message, closes the database and sets the
 * cancelled flag; showStep turns that flag into a queued close, and closeSteps reads it to skip
 * saving. Closing asks for confirmation, saves the panel width and window size, then either hands
 * the login to the leasing program or offers an archive.
 */
#include "shell/mainwindow.h"

#include "core/clock.h"
#include "core/formats.h"
#include "core/paths.h"
#include "core/settings.h"
#include "kit/dialogs.h"
#include "kit/help.h"
#include "kit/messages.h"
#include "masterdata/login.h"
#include "masterdata/ui/partnerswindows.h"
#include "shell/mainviews.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/locks.h"

#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace shell {

namespace {

const QString kDatabaseTitle = QStringLiteral("Базата данни не е активна");
// The '\r' characters break the message into lines.
const QString kDatabaseText = QStringLiteral("Не може да се отвори базата с данни. Проверете дали сървъра е "
                                             "включен\rАко сървърът е включен, обадете се на "
                                             "Вашия доставчик на програмата за\rкомпетентна помощ");

// The tables the main window opens, in order, with the line each adds to the error text
// when it cannot be read.
struct TableCheck {
    const char* table;
    // When true, readable looks only for a row whose Active field is true (kActive), not for any
    // row.
    bool activeOnly;
    // Appended to the error text followed by '\r', one line per table that failed.
    const char* problem;
};
// Every check runs, even after one fails, so the message lists all unreadable tables at once; a
// Currency failure also skips the Temp reset.
constexpr TableCheck kTableChecks[] = {
    {"Art", false, "Проблем при отваряне на артикулите!"},
    {"Marka", false, "Проблем при отваряне на марките!"},
    {"Model", true, "Проблем при отваряне на номенкатурата!"},
    {"Currency", true, "Проблем при отваряне на валутите!"},
    {"Shops", false, "Проблем при отваряне на магазините!"},
    {"Stocks", false, "Проблем при отваряне на наличността!"},
    {"clerks", false, "Проблем при отваряне на служителите!"},
    {"Kasa", false, "Проблем при отваряне на касата!"},
    {"Prefs", false, "Проблем при отваряне на преференциите!"},
    {"Dealers", false, "Проблем при отваряне на дилърите!"},
    {"Delivers", false, "Проблем при отваряне на доставчиците!"},
};

// Binds true to {Active}; used by the activeOnly checks and by the Currency Temp reset.
const store::Where kActive{QStringLiteral("{Active} = ?"), {true}};

// A table can be used when it exists and a row of it can be read.
bool readable(store::Database& db, const QString& table, const store::Where& where) {
    // The row that first returns is discarded: only whether the calls throw counts, and any
    // DbError from hasTable or first gives false.
    try {
        if (!db.hasTable(table)) return false;
        db.first(table, where);
        return true;
    } catch (const store::DbError&) {
        return false;
    }
}

bool sameConnection(const store::ConnectionSpec& a, const store::ConnectionSpec& b) {
    // When these three match, openDatabase reopens the existing Database object instead of
    // building a new one.
    return a.backend == b.backend && a.basesDir == b.basesDir && a.pgConnInfo == b.pgConnInfo;
}

} // namespace

TvelMain::TvelMain(QWidget* parent)
    : QMainWindow(parent),
      leasingProgram_(core::Settings::applicationFolder() + QString::fromLatin1(kLeasingProgram)) {
    setObjectName(QStringLiteral("velMain"));
    buildWindow();
    // Created after buildWindow because the views fill the central area, menus and toolbar pages
    // that buildWindow has just made.
    views_ = new MainViews(*this);
    ctx_.checkPath = [this] { return CheckPathClick(); };
    ctx_.notePosted = [this](const QString& text) { showPosted(text); };
    // Runs the picker modally: the chosen id when accepted, 0 when cancelled.
    ctx_.chooseEndClient = [this](QWidget* parent) {
        masterdata::EndClientPicker p(ctx_, parent);
        return kit::Dialogs::run(p) == QDialog::Accepted ? p.chosenId() : 0;
    };
    ctx_.version = core::paths::version();
    // Holds the designed width until showStep reads the stored PanelWidth.
    ctx_.panelWidth = kDesignedPanelWidth;
}

TvelMain::~TvelMain() {
    closeDatabase();
}

void TvelMain::buildWindow() {
    // Menu bar: "Система" and "Помощ"; the work menus go between them.
    mnSystem_ = menuBar()->addMenu(QStringLiteral("Система"));
    mnSystem_->setObjectName(QStringLiteral("mnSystem"));
    mnLeasing_ =
        mnSystem_->addAction(QStringLiteral("Старт на модул \"Лизинг\""), this, &TvelMain::mnLeasingClick);
    mnLeasing_->setObjectName(QStringLiteral("mnLeasing"));
    // The action and its separator stay hidden until readOptions finds the StartLeasing flag on.
    mnLeasing_->setVisible(false);
    leasingSeparator_ = mnSystem_->addSeparator();
    leasingSeparator_->setVisible(false);
    mnExit_ = mnSystem_->addAction(QStringLiteral("Изход"), this, &TvelMain::mnExitClick);
    mnExit_->setObjectName(QStringLiteral("mnExit"));

    N38_ = menuBar()->addMenu(QStringLiteral("Помощ"));
    N38_->setObjectName(QStringLiteral("N38"));
    QAction* n39 = N38_->addAction(QStringLiteral("Ръководство"), this, &TvelMain::N39Click);
    n39->setObjectName(QStringLiteral("N39"));
    QAction* n41 = N38_->addAction(QStringLiteral("За програмата"), this, &TvelMain::N41Click);
    n41->setObjectName(QStringLiteral("N41"));

    // The tabbed toolbar with today's date and a clock at its right, above the work area.
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    pages_ = new QTabWidget(body);
    pages_->setObjectName(QStringLiteral("toolbarPages"));
    pages_->setDocumentMode(true);
    for (const QString& caption :
         {QStringLiteral("Стоки и доставки"), QStringLiteral("Продажби, прехвърляне"),
          QStringLiteral("Финанси"), QStringLiteral("Справки")}) {
        auto* page = new QWidget(pages_);
        auto* row = new QHBoxLayout(page);
        row->setContentsMargins(4, 2, 4, 2);
        row->addStretch();
        pages_->addTab(page, caption);
    }
    auto* clock = new QWidget(pages_);
    auto* clockRow = new QHBoxLayout(clock);
    clockRow->setContentsMargins(8, 0, 8, 0);
    lblDate_ = new QLabel(clock);
    lblDate_->setObjectName(QStringLiteral("lblDate"));
    lblClock_ = new QLabel(clock);
    lblClock_->setObjectName(QStringLiteral("lblClock"));
    QFont bold = lblDate_->font();
    bold.setBold(true);
    lblDate_->setFont(bold);
    lblClock_->setFont(bold);
    clockRow->addWidget(lblDate_);
    clockRow->addSpacing(12);
    clockRow->addWidget(lblClock_);
    pages_->setCornerWidget(clock, Qt::TopRightCorner);
    // Fixed height: the tab bar plus 44 pixels for the page contents.
    pages_->setFixedHeight(pages_->tabBar()->sizeHint().height() + 44);
    layout->addWidget(pages_);
    central_ = new QWidget(body);
    central_->setObjectName(QStringLiteral("centralArea"));
    layout->addWidget(central_, 1);
    setCentralWidget(body);

    // Status bar: article, brand, and the logged-in clerk.
    const int widths[3] = {180, 180, 270};
    for (int i = 0; i < 3; ++i) {
        panels_[i] = new QLabel(this);
        panels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 1));
        panels_[i]->setFixedWidth(widths[i]);
        panels_[i]->setFrameShape(QFrame::StyledPanel);
        panels_[i]->setFrameShadow(QFrame::Sunken);
        statusBar()->addWidget(panels_[i]);
    }
    lblPosted_ = new QLabel(this);
    lblPosted_->setObjectName(QStringLiteral("StatusPosted"));
    statusBar()->addWidget(lblPosted_, 1);
    statusBar()->setSizeGripEnabled(true);

    // Started by openDatabase and stopped on close; each tick rewrites the date and clock labels.
    dateTimer_ = new QTimer(this);
    dateTimer_->setObjectName(QStringLiteral("DateTimer"));
    dateTimer_->setInterval(1000);
    connect(dateTimer_, &QTimer::timeout, this, &TvelMain::updateClock);

    // F1 asks helpTopic_ each time, so a work window can change the topic without rebinding.
    kit::Help::bindF1(this, [this] { return helpTopic_ ? helpTopic_() : QStringLiteral("function"); });
}

QLabel* TvelMain::statusPanel(int index) const {
    // An index outside 0..2 gives null instead of reading past the array.
    return (index >= 0 && index < 3) ? panels_[index] : nullptr;
}

void TvelMain::showPosted(const QString& text) {
    lblPosted_->setText(text);
    lblPosted_->setToolTip(text);
}

int TvelMain::screenWidth() const {
    // A test hook wins; otherwise the window's own screen, then the primary screen, and 0 when
    // there is none.
    if (screenWidth_) return screenWidth_();
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    return s ? s->geometry().width() : 0;
}

QRect TvelMain::screenArea() const {
    if (screenArea_) return screenArea_();
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    // An empty QRect when no screen is found; openDatabase treats it as invalid and only resizes.
    return s ? s->availableGeometry() : QRect();
}

void TvelMain::updateClock() {
    lblDate_->setText(core::fmt::date(core::Clock::today()));
    lblClock_->setText(core::Clock::now().time().toString(QStringLiteral("HH:mm:ss")));
}

void TvelMain::databaseMessage() {
    kit::Messages::show(this, kDatabaseTitle, kDatabaseText, kit::Icon::Error);
}

void TvelMain::closeDatabase() {
    // databaseClosing goes out only for an open connection; db_ itself is kept so a re-run can
    // reuse it.
    if (db_ && db_->isOpen()) Q_EMIT databaseClosing();
    workTableOpen_ = false;
    // The presence object was built on *db_, so it goes before the connection closes.
    presence_.reset();
    if (db_) db_->close();
    ctx_.db = nullptr;
}

bool TvelMain::openDatabase() {
    dateTimer_->start();
    updateClock();
    // Closing first lets a re-run start from a closed state, with the views told through
    // databaseClosing.
    closeDatabase();
    setWindowTitle(QStringLiteral("Тарвон (%1) версия ").arg(QString::fromLatin1(kEdition)) + ctx_.version);

    core::Settings settings;
    // Sizing happens only before the window has ever been shown; re-runs keep the size the user
    // has.
    if (!isVisible() && !shownOnce_) {
        if (screenWidth() >= 1024) {
            QSize size(settings.integer(core::keys::MainWidth, core::kDefaultMainWidth),
                       settings.integer(core::keys::MainHeight, core::kDefaultMainHeight));
            const QRect area = screenArea();
            if (area.isValid()) {
                // The whole window, its frame and title bar too, opens inside the area: a size
                // stored on a larger screen shrinks to it, and the window is centred in it.
                const QSize frame(16, 48);
                size = size.boundedTo(area.size() - frame);
                resize(size);
                move(area.left() + std::max(0, (area.width() - size.width() - frame.width()) / 2),
                     area.top() + std::max(0, (area.height() - size.height() - frame.height()) / 2));
            } else {
                resize(size);
            }
        } else {
            // Screens narrower than 1024 pixels get a maximised window instead of the stored size.
            setWindowState(windowState() | Qt::WindowMaximized);
        }
    }

    // The bases directory: a first start writes the default and creates the folder, which a
    // new installation fills with its sample templates.
    const bool firstStart = !settings.hasBasePath();
    const store::ConnectionSpec spec = store::connectionFromSettings(settings);
    if (firstStart) {
        QDir().mkpath(spec.basesDir);
        core::paths::seedNewInstallation(spec.basesDir);
    }
    ctx_.basesDir = spec.basesDir;

    try {
        // A changed backend, directory or connection string gets a new Database; otherwise the old
        // one is reopened.
        if (!db_ || !sameConnection(db_->spec(), spec)) db_ = std::make_unique<store::Database>(spec);
        db_->open();
        presence_ = std::make_unique<store::WorkstationPresence>(*db_);
    } catch (const store::DbError& e) {
        // A database of a newer program says so; any other failure is the general message.
        if (e.kind() == store::ErrorKind::TooNew)
            kit::Messages::show(this, kDatabaseTitle, e.message(), kit::Icon::Error);
        else
            databaseMessage();
        closeDatabase();
        // The cancelled flag makes showStep close the window and closeSteps save nothing.
        ctx_.cancelled = true;
        return false;
    }
    // ctx_.db is set only after a successful open; closeDatabase clears it again.
    ctx_.db = db_.get();

    try {
        // A missing MyInfo table is thrown as a DbError so the outer catch shows the general
        // database message.
        if (!db_->hasTable(QStringLiteral("MyInfo")))
            throw store::DbError(store::ErrorKind::Open, QStringLiteral("MyInfo"));
        db_->first(QStringLiteral("MyInfo"), {});
        Q_EMIT progressed();

        // Lock rows left by workstations that died: only when no other workstation is live.
        store::clearStaleShopLocks(*db_);

        // An exception of any type from the restore counts as a failure; the stored grid layouts
        // are then removed.
        if (layoutRestore_) {
            bool restored = false;
            try {
                restored = layoutRestore_();
            } catch (...) {
                restored = false;
            }
            if (!restored) settings.raw().remove(QString::fromLatin1(core::keys::Grids));
        }

        QString errors;
        bool currenciesOpen = true;
        // If Model and Currency both fail, errors holds their two lines, currenciesOpen turns
        // false and the Temp reset is skipped.
        for (const TableCheck& check : kTableChecks) {
            const QString table = QString::fromLatin1(check.table);
            if (readable(*db_, table, check.activeOnly ? kActive : store::Where{})) {
                Q_EMIT progressed();
            } else {
                errors += QString::fromUtf8(check.problem) + QLatin1Char('\r');
                if (table == QLatin1String("Currency")) currenciesOpen = false;
            }
        }

        // The per-currency scratch sums start at zero.
        if (currenciesOpen) db_->update(QStringLiteral("Currency"), {{QStringLiteral("Temp"), 0.0}}, kActive);

        // Reset to false by closeDatabase on the error path, so isDatabaseOpen is true only after
        // every table was read.
        workTableOpen_ = true;
        if (!errors.isEmpty()) {
            kit::Messages::show(this, QStringLiteral("Грешка"), errors, kit::Icon::Error);
            closeDatabase();
            ctx_.cancelled = true;
            return false;
        }
    } catch (const store::DbError&) {
        databaseMessage();
        closeDatabase();
        ctx_.cancelled = true;
        return false;
    }
    // Emitted only when all checks passed.
    Q_EMIT databaseOpened();
    return true;
}

void TvelMain::applyLogin(const core::Session& session) {
    ctx_.session = session;
    panels_[2]->setText(QStringLiteral("Потребител: ") + session.userName);
    // A login clears the flag, so closing now asks first and saves the settings.
    ctx_.cancelled = false;
}

void TvelMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // showStep runs only on the first show; later shows, after a hide, skip it.
    if (shownOnce_) return;
    shownOnce_ = true;
    showStep();
}

void TvelMain::showStep() {
    if (ctx_.cancelled) {
        // Queued so the show event finishes before the window closes.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    updateClock();
    core::Settings settings;
    // The option defaults are written before PanelWidth and the flags are read, so a new settings
    // store gets them too.
    settings.writeOptionDefaults(kDesignedPanelWidth);
    ctx_.panelWidth = settings.integer(core::keys::PanelWidth, kDesignedPanelWidth);
    readOptions();
    // Emitted after readOptions, so the views see the current flags.
    Q_EMIT shownFirst();
}

void TvelMain::readOptions() {
    core::Settings settings;
    ctx_.options.serials = settings.flag(core::keys::Serials, true);
    ctx_.options.opis = settings.flag(core::keys::Opis, true);
    ctx_.options.morePrices = settings.flag(core::keys::MorePrices, true);
    ctx_.options.barcode = settings.flag(core::keys::ViewArtcodes, true);
    ctx_.options.leasing = settings.flag(core::keys::StartLeasing, false);
    ctx_.options.importExport = settings.flag(core::keys::ImportExport, false);
    mnLeasing_->setVisible(ctx_.options.leasing);
    leasingSeparator_->setVisible(ctx_.options.leasing);
    ctx_.options.autoArchive = settings.flag(core::keys::AutoArchive, false);
}

bool TvelMain::CheckPathClick() {
    // The listing of a reachable directory always holds its "." entry.
    const QDir dir(ctx_.basesDir);
    // An empty listing, an empty path or the "error" marker set below all count as unreachable.
    const bool reachable = !ctx_.basesDir.isEmpty() && ctx_.basesDir != QLatin1String("error") &&
                           dir.exists() &&
                           !dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System).isEmpty();
    if (reachable) return true;
    kit::Messages::show(
        this, QStringLiteral("Няма връзка с базата данни"),
        QStringLiteral(
            "Няма връзка з базата данни. Проверете дали сървърът не е спрян.\r\rПрепоръчваме Ви да "
            "рестартирате сървъра и всички локални компютри\r\rАко след рестартирането проблемът отново "
            "съществува, обърнете се\rкъм Вашия доставчик на програмата за компетентна помощ"),
        kit::Icon::Error);
    ctx_.cancelled = true;
    // The "error" marker makes later checks fail without touching the disk and makes closeSteps
    // skip saving.
    ctx_.basesDir = QStringLiteral("error");
    // close runs closeQuery, which returns true without asking because cancelled is now set.
    close();
    return false;
}

bool TvelMain::closeQuery() {
    // No question during the leasing hand-over or after a cancellation.
    if (ctx_.leasingHandover || ctx_.cancelled) return true;
    return kit::Messages::ask(this, QStringLiteral("Изход"),
                              QStringLiteral("Желаете ли да излезете от програмата?"), kit::Button::Yes);
}

void TvelMain::closeEvent(QCloseEvent* event) {
    if (!closeQuery()) {
        // The window stays open; the clock timer keeps running.
        event->ignore();
        return;
    }
    event->accept();
    dateTimer_->stop();
    closeSteps();
    // Emitted after closeSteps, when the settings are written and the database is closed.
    Q_EMIT closed();
}

void TvelMain::closeSteps() {
    // After a failed path check, or while nobody is logged in, nothing is saved.
    if (ctx_.basesDir == QLatin1String("error") || ctx_.cancelled) {
        closeDatabase();
        return;
    }
    core::Settings settings;
    settings.set(core::keys::PanelWidth, ctx_.panelWidth);
    // The hand-over needs the open database to issue the token, so it runs before closeDatabase.
    if (ctx_.leasingHandover) handOverLogin();
    closeDatabase();
    settings.set(core::keys::MainWidth, width());
    settings.set(core::keys::MainHeight, height());
    settings.sync();
    if (ctx_.leasingHandover) {
        // Started after sync, so the leasing program finds TmpUser and TmpPass in the settings
        // store.
        startLeasing();
    } else if (archiveOffer_ && settings.flag(core::keys::AutoArchive, false)) {
        if (kit::Messages::ask(this, QStringLiteral("Архивиране"),
                               QStringLiteral("Желаете ли да направите архив на базите данни?"),
                               kit::Button::Yes))
            archiveOffer_();
    }
}

void TvelMain::handOverLogin() {
    // The leasing program gets the login name and a single-use token, never a password.
    if (!db_ || !db_->isOpen()) return;
    try {
        const auto clerk =
            db_->locate(QStringLiteral("clerks"), {{QStringLiteral("ID"), ctx_.session.userId}});
        // An unknown clerk writes nothing, so the leasing program asks for the login.
        if (!clerk) return;
        const QString token = masterdata::login::issueHandover(*db_, ctx_.session.userId);
        core::Settings settings;
        settings.set(core::keys::TmpUser, clerk->value(QStringLiteral("Nick")).toString());
        settings.set(core::keys::TmpPass, token);
        settings.sync();
    } catch (const store::DbError&) {
        // The leasing program then asks for the login itself.
    }
}

void TvelMain::startLeasing() {
    // On failure the stored hand-over values are removed so they do not stay in the settings
    // store.
    if (QProcess::startDetached(leasingProgram_, {}, core::Settings::applicationFolder())) return;
    core::Settings settings;
    settings.remove(core::keys::TmpUser);
    settings.remove(core::keys::TmpPass);
    settings.sync();
    kit::Messages::show(this, QStringLiteral("Грешка"),
                        QStringLiteral("Програмата за лизингови продажби не може да бъде стартирана:\r") +
                            QDir::toNativeSeparators(leasingProgram_),
                        kit::Icon::Error);
}

void TvelMain::mnExitClick() {
    close();
}

void TvelMain::mnLeasingClick() {
    const QFileInfo program(leasingProgram_);
    // Checked before closing, so a missing program leaves the window open.
    if (!program.isFile() || !program.isExecutable()) {
        kit::Messages::show(this, QStringLiteral("Внимание"),
                            QStringLiteral("Програмата за лизингови продажби не е намерена:\r") +
                                QDir::toNativeSeparators(leasingProgram_),
                            kit::Icon::Warning);
        return;
    }
    ctx_.leasingHandover = true;
    // close runs closeQuery, which does not ask while leasingHandover is set; if the window stays
    // open anyway, the flag is cleared.
    if (!close()) ctx_.leasingHandover = false;
}

void TvelMain::helpClick() {
    kit::Help::open(helpTopic_ ? helpTopic_() : QStringLiteral("function"), this);
}

void TvelMain::N39Click() {
    // An empty topic opens the manual itself rather than a topic.
    kit::Help::open(QString(), this);
}

QDialog* TvelMain::createAboutWindow() {
    // Parented to the main window, so it is deleted with it; the Exit button rejects the dialog.
    auto* about = new QDialog(this);
    about->setObjectName(QStringLiteral("frmAbout"));
    about->setWindowTitle(QStringLiteral("За програмата"));
    auto* layout = new QVBoxLayout(about);
    layout->setContentsMargins(32, 24, 32, 16);
    auto* edition = new QLabel(QString::fromLatin1(kEdition), about);
    edition->setObjectName(QStringLiteral("lblEdition"));
    QFont big = edition->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 2.2);
    edition->setFont(big);
    edition->setAlignment(Qt::AlignCenter);
    auto* version = new QLabel(QStringLiteral("версия ") + ctx_.version, about);
    version->setObjectName(QStringLiteral("lblVersion"));
    version->setAlignment(Qt::AlignCenter);
    auto* exit = new QPushButton(QStringLiteral("Изход  (Esc)"), about);
    exit->setObjectName(QStringLiteral("btnExit"));
    connect(exit, &QPushButton::clicked, about, &QDialog::reject);
    layout->addWidget(edition);
    layout->addWidget(version);
    layout->addSpacing(12);
    layout->addWidget(exit, 0, Qt::AlignCenter);
    return about;
}

void TvelMain::N41Click() {
    // A command like the others: the path check, the scanner port closed meanwhile.
    views_->commands().run(QStringLiteral("N41"));
}

} // namespace shell
