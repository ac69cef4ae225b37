/*
 * Builds the main window's menus, actions and toolbar buttons from three static tables and sends
 * every click through run. A command is enabled only when an opener is registered for it, it is
 * allowed, and it is not suspended; updateEnabled recomputes this for the command's action,
 * attached buttons and table buttons whenever one of the three changes. run adds a path check,
 * guards for empty own firms, nomenclature and suppliers, closing and reopening the scanner port,
 * and hooks before archiving, around the settings and after each command. applyRights later shows
 * or hides everything by a rights string.
 */
#include "shell/maincommands.h"

#include "core/rights.h"
#include "kit/messages.h"
#include "shell/mainwindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QToolButton>

namespace shell {

namespace {

// One-letter aliases keep the port column of the command table short; run acts only on Close,
// which closes the scanner port around the command.
constexpr PortUse O = PortUse::Open;
constexpr PortUse C = PortUse::Close;
constexpr PortUse S = PortUse::Scan;
constexpr PortUse T = PortUse::Own;

const QString kOwnFirmsMissing = QStringLiteral("Няма въведени собствени фирми!");

// Exact, case-sensitive match against each listed name.
bool isOneOf(const QString& name, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (name == QLatin1String(n)) return true;
    return false;
}

} // namespace

// Columns: name, caption, parent menu (empty means the menu bar), right, and a flag that makes
// applyRights use groupShown instead of allowed. A parent must appear before its submenus, because
// build looks it up while walking the table.
const QList<MenuDef>& menuTable() {
    static const QList<MenuDef> menus = {
        {"mnArchives", "Архиви", "mnSystem", 5, true},
        {"mnKartoteka", "Картотеки", "", 19, true},
        {"mnNom", "Номенклатура", "", 27, false},
        {"mnOperations", "Операции", "", 28, true},
        {"mnDocuments", "Документи", "", 37, true},
        {"mnSpravki", "Справки", "", 44, true},
        {"mnNonPayed", "Неплатени стоки", "mnSpravki", 53, false},
        {"mnFinansi", "Финанси", "", 56, true},
    };
    return menus;
}

// Columns: name, caption, menu, path check, port use, right. Within a menu, items appear in table
// order. A right of 0 leaves visibility to nobody. An empty menu gives no action: such commands
// are reached only through buttons or direct run calls.
const QList<CommandDef>& commandTable() {
    static const QList<CommandDef> commands = {
        // "Система" (before "Старт на модул \"Лизинг\"" and "Изход" of the shell)
        {"mnNastr", "Настройки", "mnSystem", true, C, 2},
        {"mnLabels", "Настройка етикети", "mnSystem", false, C, 3},
        {"mnNastrPrint", "Настройки печат", "mnSystem", false, C, 3},
        {"mnCreateAr", "Архивиране", "mnArchives", true, C, 6},
        {"mnRestoreAr", "Възстановяване", "mnArchives", true, C, 7},
        // "Картотеки"
        {"mnDelivers", "Доставчици", "mnKartoteka", false, C, 20},
        {"mnClients", "Клиенти", "mnKartoteka", true, C, 21},
        {"mnClerks", "Служители", "mnKartoteka", false, C, 24},
        {"mnLeasingComp", "Лизингови компании", "mnKartoteka", false, O, 23},
        {"mnMyFirms", "Собствени фирми", "mnKartoteka", false, C, 26},
        // "Номенклатура"
        {"mnArticles", "Артикули", "mnNom", false, C, 0},
        {"mnMarki", "Марки", "mnNom", false, C, 0},
        {"mnModels", "Модели", "mnNom", true, S, 0},
        // "Операции"
        {"mnDostavka", "Доставка на стоки", "mnOperations", true, S, 29},
        {"mnSales", "Продажба", "mnOperations", true, T, 30},
        {"mnRevision", "Промяна на цени", "mnOperations", true, S, 34},
        {"mnBrak", "Бракуване на стоки", "mnOperations", true, T, 35},
        {"mnBackToDlv", "Връщане на стока към доставчик", "mnOperations", false, O, 36},
        // "Документи"
        {"mnIzdFact", "Издаване на фактури", "mnDocuments", true, C, 38},
        {"mnInpFact", "Въвеждане на фактури", "mnDocuments", true, C, 39},
        {"mnSprIzdFact", "Справка издадени фактури", "mnDocuments", true, C, 40},
        {"mnSprInpFact", "Справка входни фактури", "mnDocuments", true, C, 41},
        {"mnOferta", "Оферта", "mnDocuments", true, S, 42},
        // "Справки"
        {"mnSprSales", "Продажби", "mnSpravki", true, C, 45},
        {"mnSprDost", "Доставки", "mnSpravki", true, S, 46},
        {"mnWarrCard", "Издадени гаранции", "mnSpravki", false, O, 48},
        {"mnOborot", "Дневни обороти", "mnSpravki", true, C, 50},
        {"mnNalichno", "Наличности в магазините", "mnSpravki", true, C, 51},
        {"mnNalichnoFact", "Наличности по фактури", "mnSpravki", true, C, 52},
        {"mnNonPayedDelivers", "Към доставчици", "mnNonPayed", false, C, 0},
        {"N34", "Справка залежали стоки", "mnSpravki", false, C, 0},
        // "Финанси"
        {"mnKasa", "Наличности в касата", "mnFinansi", false, O, 57},
        {"mnPayLeas", "Плашания от лизингови компании", "mnFinansi", false, O, 59},
        {"mnPayDelivers", "Плащания към доставчици", "mnFinansi", true, C, 60},
        {"mnSprDylg", "Справка общи задължения", "mnFinansi", false, C, 61},
        {"mnPechalba", "Печалба от продажби", "mnFinansi", true, C, 62},
        {"mnFSpravka", "Обща финансова справка", "mnFinansi", false, C, 63},
        {"mnSaldoP3", "Салда по продажни цени", "mnFinansi", true, C, 65},
        {"mnSaldoDost", "Салда по доставни цени", "mnFinansi", true, C, 66},
        {"mnPrihod", "Приходи", "mnFinansi", true, C, 64},
        {"mnRazh", "Разходи", "mnFinansi", true, C, 64},
        {"mnVCourse", "Справка валутни курсове", "mnFinansi", true, C, 0},
        // Without a menu item: the direct sale and the second-hand goods leave the port
        // open and run no path check; the price change of one stock row.
        {"btnSaleNow", "", "", false, O, 0},
        {"mnSndHand", "", "", false, O, 0},
        {"N13", "", "", true, C, 0},
        // "За програмата" of the shell's "Помощ" menu.
        {"N41", "", "", true, C, 0},
    };
    return commands;
}

// Columns: name, caption, toolbar page, command run on click, right. A button's enabled state
// follows its command, but its suspension is keyed by its own name.
const QList<ButtonDef>& buttonTable() {
    static const QList<ButtonDef> buttons = {
        {"btnArt", "Стоки", 0, "mnModels", 27},
        {"tbDelivers", "Доставчици", 0, "mnDelivers", 20},
        {"btnDostavki", "Доставка на стоки", 0, "mnDostavka", 29},
        {"TBItem5", "Крайни клиенти", 1, "mnClients", 21},
        {"btnSaleNow", "Пряка продажба   F10", 1, "btnSaleNow", 30},
        {"btnSales", "Опис на продажби", 1, "mnSales", 30},
        {"mnSndHand", "Стоки Втора употреба", 1, "mnSndHand", 49},
        {"tbKasa", "Наличност в каса", 2, "mnKasa", 57},
        {"tbPrihod", "Приходи", 2, "mnPrihod", 64},
        {"tbRazhod", "Разходи", 2, "mnRazh", 64},
        {"tbPayDost", "Плащания към доставчици", 2, "mnPayDelivers", 60},
        {"TBItem1", "Наличност стоки", 3, "mnNalichno", 51},
        {"tbSprDost", "Доставки", 3, "mnSprDost", 46},
        {"tbSprSales", "Продажби", 3, "mnSprSales", 45},
        {"tbFinNal", "Финансова наличност", 3, "mnSaldoP3", 66},
    };
    return buttons;
}

MainCommands::MainCommands(TvelMain& main) : QObject(&main), main_(main) {
    setObjectName(QStringLiteral("mainCommands"));
    build();
}

void MainCommands::build() {
    QMenuBar* bar = main_.menuBar();
    QAction* helpMenu = main_.helpMenu()->menuAction();
    // The shell's system menu is registered under "mnSystem" so that table entries can name it as
    // a parent.
    menus_.insert(QStringLiteral("mnSystem"), main_.systemMenu());
    for (const MenuDef& m : menuTable()) {
        const QString parent = QString::fromLatin1(m.parent);
        // Top-level menus hang on the bar; a submenu takes its parent from menus_, so that parent
        // must already be built.
        auto* menu = new QMenu(QString::fromUtf8(m.caption),
                               parent.isEmpty() ? static_cast<QWidget*>(bar) : menus_.value(parent));
        menu->setObjectName(QString::fromLatin1(m.name));
        menu->menuAction()->setObjectName(QString::fromLatin1(m.name) + QStringLiteral("Item"));
        menus_.insert(menu->objectName(), menu);
        // Inserted before the help menu, which stays last on the bar.
        if (parent.isEmpty()) bar->insertMenu(helpMenu, menu);
        // Submenus are placed with the commands below, in the order of the table.
    }

    // The shell's "Система" ends with the leasing command and "Изход": ours go before them.
    QMenu* system = main_.systemMenu();
    QAction* systemTail = main_.leasingAction();
    for (const CommandDef& c : commandTable()) {
        const QString name = QString::fromLatin1(c.name);
        const QString menuName = QString::fromLatin1(c.menu);
        if (menuName.isEmpty()) continue;
        QMenu* menu = menus_.value(menuName);
        // Reaching the first archive command puts the archives submenu into the system menu, after
        // the settings commands already inserted there.
        if (name == QLatin1String("mnCreateAr")) system->insertMenu(systemTail, menu);
        // The unpaid submenu, already holding its own command, is appended to "Справки" just
        // before the stale-goods report.
        if (name == QLatin1String("N34")) menu->addMenu(menus_.value(QStringLiteral("mnNonPayed")));
        auto* action = new QAction(QString::fromUtf8(c.caption), menu);
        action->setObjectName(name);
        // System entries go before the shell's leasing and exit items; other menus append in table
        // order.
        if (menu == system)
            system->insertAction(systemTail, action);
        else
            menu->addAction(action);
        connect(action, &QAction::triggered, this, [this, name] { run(name); });
        actions_.insert(name, action);
    }
    // Separates the table's system entries from the shell's tail.
    system->insertSeparator(systemTail);

    // Toolbar buttons, left to right on their pages.
    QTabWidget* pages = main_.toolbarPages();
    for (const ButtonDef& b : buttonTable()) {
        QWidget* page = pages->widget(b.page);
        // Each page's layout is treated as a box layout whose last item is a stretch; inserting
        // before it keeps the buttons in table order from left to right.
        auto* row = static_cast<QBoxLayout*>(page->layout());
        auto* button = new QToolButton(page);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setText(QString::fromUtf8(b.caption));
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setAutoRaise(true);
        button->setMinimumHeight(36);
        row->insertWidget(row->count() - 1, button); // before the closing stretch
        const QString command = QString::fromLatin1(b.command);
        connect(button, &QToolButton::clicked, this, [this, command] { run(command); });
        buttons_.insert(button->objectName(), button);
    }
    // No opener exists yet at this point, so every command starts disabled until its mode or
    // window registers one.
    for (const CommandDef& c : commandTable())
        updateEnabled(QString::fromLatin1(c.name));
}

void MainCommands::setOpener(const QString& command, std::function<void()> open) {
    // An empty function removes the opener, which disables the command.
    if (open)
        openers_.insert(command, std::move(open));
    else
        openers_.remove(command);
    updateEnabled(command);
}

bool MainCommands::hasOpener(const QString& command) const {
    return openers_.contains(command);
}

// Commands never passed here count as allowed.
void MainCommands::setAllowed(const QString& command, bool allowed) {
    allowed_.insert(command, allowed);
    updateEnabled(command);
}

// Registers a button from outside the tables; it follows the command's enabled and suspended
// state, and its visibility follows the right when that is above 0.
void MainCommands::attach(const QString& command, QAbstractButton* button, int right) {
    attached_ << Attached{command, button, right};
    updateEnabled(command);
}

// Each applyRights calls setShown with whether this right is allowed, whatever its value.
void MainCommands::govern(int right, std::function<void(bool)> setShown) {
    governed_ << std::pair{right, std::move(setShown)};
}

// The names may be menus, table actions, toolbar buttons or any other QAction child of the main
// window; each name is matched in that order, and the first kind that matches decides how it is
// switched.
void MainCommands::setSuspended(const QStringList& names, bool suspended) {
    for (const QString& name : names) {
        if (suspended)
            suspended_.insert(name);
        else
            suspended_.remove(name);
        if (QMenu* m = menus_.value(name)) {
            // The whole menu is disabled through its menu action; its items keep their own states.
            m->menuAction()->setEnabled(!suspended);
        } else if (actions_.contains(name)) {
            updateEnabled(name);
        } else if (QToolButton* b = buttons_.value(name)) {
            // For a button, its command is recomputed, and the button's own name decides its
            // suspension; for example, suspending "btnSales" greys that button but not the
            // "mnSales" action.
            for (const ButtonDef& d : buttonTable())
                if (name == QLatin1String(d.name)) updateEnabled(QString::fromLatin1(d.command));
            Q_UNUSED(b);
        } else if (auto* a = main_.findChild<QAction*>(name)) {
            a->setEnabled(!suspended);
        }
    }
}

void MainCommands::updateEnabled(const QString& command) {
    // For example, "mnSales" with an opener, never disallowed and not suspended is enabled;
    // removing its opener greys both its action and the "btnSales" button.
    const bool enabled = openers_.contains(command) && allowed_.value(command, true);
    if (QAction* a = actions_.value(command)) a->setEnabled(enabled && !suspended_.contains(command));
    // Attached buttons are suspended by the command's name.
    for (const Attached& a : attached_)
        if (a.command == command) a.button->setEnabled(enabled && !suspended_.contains(command));
    // Table buttons are suspended by the button's name, not the command's.
    for (const ButtonDef& b : buttonTable())
        if (command == QLatin1String(b.command))
            buttons_.value(QString::fromLatin1(b.name))
                ->setEnabled(enabled && !suspended_.contains(QString::fromLatin1(b.name)));
}

bool MainCommands::run(const QString& command) {
    // An unknown name leaves def null and the command is refused.
    const CommandDef* def = nullptr;
    for (const CommandDef& c : commandTable())
        if (command == QLatin1String(c.name)) def = &c;
    // The same three conditions as updateEnabled are checked again, because run is also called
    // directly, for example by the own-firms redirect below.
    if (!def || !openers_.contains(command) || !allowed_.value(command, true) || suspended_.contains(command))
        return false;
    // A failed path check stops the command. Each guard below is an optional callback: an unset
    // guard skips its check, and a guard that fires shows a message and returns false.
    if (def->pathCheck && !main_.CheckPathClick()) return false;

    // Commands that need own firms: the invoices and the offer may go to the own-firms
    // editor instead; the registers stop.
    if (isOneOf(command, {"mnIzdFact", "mnInpFact", "mnOferta"}) && guards_.ownFirmsEmpty &&
        guards_.ownFirmsEmpty()) {
        // A Yes answer opens the own-firms editor through run, so its own checks apply; the
        // original command still returns false.
        if (kit::Messages::ask(&main_, QStringLiteral("Внимание"),
                               kOwnFirmsMissing + QStringLiteral("\rЖелаете ли да въведете фирми?"),
                               kit::Button::Yes))
            run(QStringLiteral("mnMyFirms"));
        return false;
    }
    if (isOneOf(command, {"mnSprIzdFact", "mnSprInpFact"}) && guards_.ownFirmsEmpty &&
        guards_.ownFirmsEmpty()) {
        kit::Messages::show(&main_, QStringLiteral("Внимание"), kOwnFirmsMissing, kit::Icon::Warning);
        return false;
    }
    if (isOneOf(command, {"mnSales", "mnOferta"}) && guards_.nomenclatureEmpty &&
        guards_.nomenclatureEmpty()) {
        kit::Messages::show(&main_, QStringLiteral("Внимание"),
                            QStringLiteral("Няма въведени стоки в номенклатурата!"), kit::Icon::Warning);
        return false;
    }
    if (command == QLatin1String("mnPayDelivers") && guards_.suppliersEmpty && guards_.suppliersEmpty()) {
        kit::Messages::show(&main_, QStringLiteral("Съобщение"), QStringLiteral("Няма въведени доставчици!"),
                            kit::Icon::Warning);
        return false;
    }
    // Runs before either archive command, when a hook is set.
    if (isOneOf(command, {"mnCreateAr", "mnRestoreAr"}) && beforeArchive_) beforeArchive_();

    const bool settings = command == QLatin1String("mnNastr");
    const bool closesPort = def->port == PortUse::Close;
    // A Close command closes the scanner port before its opener runs, and the port is reopened
    // afterwards with a flag that says whether it was the settings command.
    if (closesPort && scanner_.close) scanner_.close();
    if (settings && beforeSettings_) beforeSettings_();
    // Copied: the window may replace the opener while it runs.
    const std::function<void()> open = openers_.value(command);
    open();
    if (settings && afterSettings_) afterSettings_();
    if (closesPort && scanner_.reopen) {
        // Any exception from reopening is swallowed, so the after hook still runs and run returns
        // true.
        try {
            scanner_.reopen(settings);
        } catch (...) {
            // A port that cannot be reopened leaves the scanner idle.
        }
    }
    // Called with the command name after each command that got past the checks.
    if (after_) after_(command);
    return true;
}

void MainCommands::applyRights(const QString& rights) {
    using core::rights::allowed;
    using core::rights::groupShown;
    for (const MenuDef& m : menuTable()) {
        QMenu* menu = menus_.value(QString::fromLatin1(m.name));
        // The group flag decides whether the menu follows groupShown or allowed for its right.
        menu->menuAction()->setVisible(m.groupRule ? groupShown(rights, m.right) : allowed(rights, m.right));
    }
    // Actions and buttons with right 0 keep whatever visibility they had.
    for (const CommandDef& c : commandTable())
        if (c.right > 0)
            if (QAction* a = actions_.value(QString::fromLatin1(c.name)))
                a->setVisible(allowed(rights, c.right));
    for (const ButtonDef& b : buttonTable())
        if (b.right > 0) buttons_.value(QString::fromLatin1(b.name))->setVisible(allowed(rights, b.right));
    for (const Attached& a : attached_)
        if (a.right > 0) a.button->setVisible(allowed(rights, a.right));
    // Every governed callback runs on each call, with the allowed state of its right.
    for (const auto& [right, setShown] : governed_)
        setShown(allowed(rights, right));
}

} // namespace shell
