/*
 * Builds and drives the main window's central views: the nomenclature grid on the left of a
 * splitter, and on the right the stock of the selected model by shop, its description and the
 * serials of the selected stock row, with a hidden service strip below. The constructor wires
 * MainCommands (guards, after-command step, settings and archive hooks, scanner port hooks), and
 * registerWindows gives each command the opener of its window. A selection flows from the
 * nomenclature row to modelStep (stock, status panels, history, deferred description) and from
 * there to stockRowStep (shopId_, serials). Code that fills or selects rows itself sets loading_
 * around it so the grids' currentRowChanged handlers don't run those steps again, then calls the
 * step once. The database signals and a tables watch reload the nomenclature, or only the stock,
 * after writes; modelStep does nothing until onShownFirst sets active_.
 */
#include "shell/mainviews.h"

#include "core/clock.h"
#include "core/formats.h"
#include "finance/ui/kasawindow.h"
#include "finance/ui/nonpayedwindow.h"
#include "finance/ui/paycreditwindow.h"
#include "finance/ui/razhform.h"
#include "invoices/ui/outfactwindows.h"
#include "invoices/ui/registerwindows.h"
#include "kit/dberror.h"
#include "kit/dialogs.h"
#include "kit/grid/grid.h"
#include "kit/grid/gridfind.h"
#include "kit/grid/gridmodel.h"
#include "kit/messages.h"
#include "kit/scanner/goodscodewindow.h"
#include "kit/scanner/scannerport.h"
#include "kit/scanner/typedcodes.h"
#include "kit/tableswatch.h"
#include "masterdata/login.h"
#include "masterdata/nomenclature.h"
#include "masterdata/ui/articleswindow.h"
#include "masterdata/ui/clerkswindow.h"
#include "masterdata/ui/modelswindow.h"
#include "masterdata/ui/nomenclatureeditor.h"
#include "masterdata/ui/partnerswindows.h"
#include "printing/ui/nastrlabels.h"
#include "printing/ui/nastrprint.h"
#include "receipt/ui/inpfactwindows.h"
#include "reports/ui/balanceswindows.h"
#include "reports/ui/deliveryreportwindow.h"
#include "reports/ui/factstockswindow.h"
#include "reports/ui/profitwindow.h"
#include "reports/ui/salesreportwindow.h"
#include "reports/ui/stalegoodswindow.h"
#include "reports/ui/stockswindow.h"
#include "reports/ui/summarywindow.h"
#include "reports/ui/turnoverwindows.h"
#include "sales/ui/saleswindow.h"
#include "secondhand/ui/sndhandwindow.h"
#include "shell/deliverymode.h"
#include "shell/directsalemode.h"
#include "shell/historywindow.h"
#include "shell/mainwindow.h"
#include "shell/offermode.h"
#include "stockops/browse.h"
#include "stockops/serialedit.h"
#include "stockops/ui/brakwindow.h"
#include "stockops/ui/revisionwindow.h"
#include "stockops/ui/stockwindows.h"
#include "stockops/ui/transactwindow.h"
#include "store/database.h"
#include "store/locks.h"
#include "system/ui/archivewindows.h"
#include "system/ui/settingswindow.h"
#include "warranty/ui/sprwarwindow.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace shell {

namespace {

// The text of the label laid over the stock grid when the selected model has no stock row in any
// shop.
const QString kNoStock = QStringLiteral("Няма наличности");

// A bold label heading one of the panels; the object name lets it be found by name like the other
// widgets here.
QLabel* panelTitle(const QString& text, QWidget* parent, const QString& name) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

// setAutoDefault(false) keeps the button from becoming a default button when it takes focus inside
// a dialog, so Enter there does not click it.
QPushButton* button(const QString& text, QWidget* parent, const QString& name) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

} // namespace

// The order matters: the panels must exist before they go into the splitter, before commands_
// attaches btnChangePrice_ and governs btnEditSN_ and the deactivate item, and before
// registerWindows, which runs last because its openers use nomGrid_, pDost_, port_ and
// codeWindow_.
MainViews::MainViews(TvelMain& main) : QObject(&main), main_(main) {
    setObjectName(QStringLiteral("mainViews"));
    // commands_ is created first because the panel builders and registerWindows attach buttons and
    // openers to it.
    commands_ = new MainCommands(main);

    auto* central = main_.centralArea();
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(2, 2, 2, 0);
    layout->setSpacing(2);
    split_ = new QSplitter(Qt::Horizontal, central);
    split_->setObjectName(QStringLiteral("Splitter1"));
    // With collapsing off, dragging the splitter can never shrink either side to nothing.
    split_->setChildrenCollapsible(false);
    layout->addWidget(split_, 1);
    buildNomenclature();
    buildDetails();
    buildService();
    // The service strip sits below the splitter, outside it, and stays hidden until Ctrl+Shift+F11
    // shows it.
    layout->addWidget(service_);
    split_->addWidget(nomPanel_);
    split_->addWidget(details_);
    // Only the details side takes extra width when the window grows; the nomenclature keeps the
    // width it was given.
    split_->setStretchFactor(0, 0);
    split_->setStretchFactor(1, 1);
    // kMinPanelWidth is also the floor of clampPanelWidth, so the two limits never cross.
    nomPanel_->setMinimumWidth(kMinPanelWidth);
    // The width dragged to is kept in the shared context, from where onShownFirst restores it at
    // the next start.
    connect(split_, &QSplitter::splitterMoved, this, [this] { state().panelWidth = nomPanel_->width(); });
    // Resize events of the main window clamp the panel width, and those of the stock area
    // re-center the no-stock label (see eventFilter).
    main_.installEventFilter(this);
    stockArea_->installEventFilter(this);
    // A single-shot timer with a zero interval: modelStep restarts it on each selection, so
    // showOpis runs once the event queue is drained, for the last model of a burst only.
    opisTimer_ = new QTimer(this);
    opisTimer_->setSingleShot(true);
    opisTimer_->setInterval(0);
    connect(opisTimer_, &QTimer::timeout, this, &MainViews::showOpis);

    // F10 goes through saleNowKey, which runs the direct sale only while its toolbar button is
    // enabled and shown.
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), &main_);
    f10->setObjectName(QStringLiteral("keySaleNow"));
    connect(f10, &QShortcut::activated, this, &MainViews::saleNowKey);
    auto* f11 = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F11), &main_);
    f11->setObjectName(QStringLiteral("keyService"));
    connect(f11, &QShortcut::activated, this, &MainViews::toggleServicePanel);

    // btnChangePrice_ runs command N13, is enabled along with it and is shown by the right at
    // position 34 of the rights string.
    commands_->attach(QStringLiteral("N13"), btnChangePrice_, 34);
    // The serial edit button and the deactivate item of the context menu follow the rights at
    // positions 29 and 27; the item is found by the object name buildNomenclature gave it.
    commands_->govern(29, [this](bool on) { btnEditSN_->setVisible(on); });
    commands_->govern(27, [this](bool on) {
        popup_->findChild<QAction*>(QStringLiteral("pmnDeactivate"))->setVisible(on);
    });
    // Each guard reports true when its data is missing: the nomenclature grid has no rows, or
    // there is no database object or the first lookup in MyInfo or Delivers finds nothing.
    commands_->setGuards({
        .nomenclatureEmpty = [this] { return nomenclatureEmpty(); },
        .ownFirmsEmpty =
            [this] {
                store::Database* db = main_.database();
                return !db || !db->first(QStringLiteral("MyInfo"), {});
            },
        .suppliersEmpty =
            [this] {
                store::Database* db = main_.database();
                return !db || !db->first(QStringLiteral("Delivers"), {});
            },
    });
    // After a command only the focus is restored; its writes have already refreshed the views
    // through the tables watch.
    commands_->setAfterCommand([this](const QString& command) { afterCommand(command); });
    // Nothing runs before the settings window; afterwards the database is opened again and, only
    // when that succeeds, the options are reread and applied to columns and panels.
    commands_->setAroundSettings({}, [this] {
        if (!main_.openDatabase()) return;
        main_.readOptions();
        applyOptions();
    });
    // The history window reads the database, so it is closed before an archive is made or
    // restored.
    commands_->setBeforeArchive([this] {
        if (history_) history_->close();
    });

    // Falls back to the default column layout when no stored one can be restored; the result tells
    // the main window which of the two is in use.
    main_.setLayoutRestore([this] {
        const bool ok = nomGrid_->restoreLayout();
        if (!ok) nomGrid_->applyDefaultLayout();
        return ok;
    });
    // The help topic follows what the window shows: a delivery first, then an offer, otherwise the
    // general topic.
    main_.setHelpTopic([this] {
        if (delivery_.shown && delivery_.shown()) return QStringLiteral("begin_dost");
        if (offer_.shown && offer_.shown()) return QStringLiteral("oferta");
        return QStringLiteral("function");
    });
    // Opening loads the nomenclature and starts the tables watch, closing stores the description
    // and the layout, and the first show starts the model step.
    connect(&main_, &TvelMain::databaseOpened, this, &MainViews::onDatabaseOpened);
    connect(&main_, &TvelMain::databaseClosing, this, &MainViews::onDatabaseClosing);
    connect(&main_, &TvelMain::shownFirst, this, &MainViews::onShownFirst);
    // The scanner: a code read in the main window selects its model.
    port_ = new kit::ScannerPort(this);
    // The goods code window is attached to the same port; registerWindows later hands both to the
    // defect window.
    codeWindow_ = new kit::GoodsCodeWindow(nullptr, &main_);
    codeWindow_->attach(port_);
    // The main window's scan context counts only while the window is visible; a code is looked up
    // with selectModelByCode, and focusNomenclature is given as the second callback.
    kit::scan::Dispatch::instance().add(
        kit::scan::Context::MainWindow, this, [this] { return main_.isVisible(); },
        kit::scan::selectModel([this](const QString& code) { return selectModelByCode(code); },
                               [this] { focusNomenclature(); }));
    // MainCommands calls these around commands that close the port: close before the window, and
    // afterwards open again, reloading the port settings first when asked to.
    commands_->setScannerHooks({.close = [this] { port_->close(); },
                                .reopen =
                                    [this](bool reload) {
                                        if (reload) port_->loadSettings();
                                        port_->open();
                                    }});

    registerWindows();
}

// Options, session, remembered sizes and the service filter are all read and written through the
// main window's context.
kit::AppContext& MainViews::state() const {
    return main_.context();
}

// Null when no history window exists: N1Click creates it on demand and it deletes itself on close,
// which clears history_.
TfrmHistory* MainViews::historyWindow() const {
    return history_.data();
}

// A history window still open at this point is deleted along with the views.
MainViews::~MainViews() {
    if (history_) delete history_.data();
}

// ------------------------------------------------------------------ building

void MainViews::buildNomenclature() {
    // The left panel, top to bottom: title, find box, grid, and the picker row that stays hidden
    // until a mode shows it.
    nomPanel_ = new QWidget(split_);
    nomPanel_->setObjectName(QStringLiteral("pNom"));
    auto* layout = new QVBoxLayout(nomPanel_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(panelTitle(QStringLiteral("Номенклатура"), nomPanel_, QStringLiteral("lblNom")));

    nomGrid_ = new kit::Grid(nomPanel_);
    nomGrid_->setObjectName(QStringLiteral("dxDBGrid1"));
    // The ID, average price and currency columns are hidden; the code reads them for the key, the
    // history window and the status panels.
    nomGrid_->setColumns({
        {.field = QStringLiteral("Barkod"), .caption = QStringLiteral("Код на стока"), .width = 155},
        {.field = QStringLiteral("Art"), .caption = QStringLiteral("Артикул"), .width = 120},
        {.field = QStringLiteral("Marka"), .caption = QStringLiteral("Марка"), .width = 90},
        {.field = QStringLiteral("Model"), .caption = QStringLiteral("Модел"), .width = 140},
        {.field = QStringLiteral("Note"), .caption = QStringLiteral("Информация"), .width = 110},
        {.field = QStringLiteral("IDmodel"),
         .caption = QStringLiteral("ID"),
         .type = kit::ColumnType::Int,
         .visible = false},
        {.field = QStringLiteral("MidPrice"),
         .caption = QStringLiteral("Усреднена цена"),
         .type = kit::ColumnType::Money,
         .visible = false},
        {.field = QStringLiteral("Valute"), .caption = QStringLiteral("Валута"), .visible = false},
    });
    // IDmodel is the key: findRow({id}), selectModel and reloadNomenclature look a model up by it.
    nomGrid_->setKeyFields({QStringLiteral("IDmodel")});
    // Models are grouped under their article and sorted by brand, then model, inside each group.
    nomGrid_->groupBy(QStringLiteral("Art"));
    nomGrid_->setSort({{QStringLiteral("Marka")}, {QStringLiteral("Model")}});
    // "Nom" is the nomenclature editor's layout; this grid has columns of its own.
    nomGrid_->setLayoutName(QStringLiteral("MainNom"));
    // The find box searches the code, article, brand and model columns of this grid.
    nomFind_ = new kit::GridFind(
        nomGrid_,
        {QStringLiteral("Barkod"), QStringLiteral("Art"), QStringLiteral("Marka"), QStringLiteral("Model")},
        &main_, nomPanel_);
    layout->addWidget(nomFind_);
    layout->addWidget(nomGrid_, 1);
    // Codes typed by a scanner on USB go where port codes go (after the find box, which takes
    // the list's typing: the reader sees the keys first).
    auto* typed = new kit::scan::TypedCodeReader(this);
    typed->watch(nomGrid_->view(), nomFind_);
    typed->watch(nomFind_);
    // A row change made by the user runs modelStep; code that selects a row itself sets loading_
    // and calls modelStep once afterwards.
    connect(nomGrid_, &kit::Grid::currentRowChanged, this, [this] {
        if (!loading_) modelStep();
    });
    // Activating a row works like the add button: it adds the model to a shown delivery or offer,
    // or opens the models editor when the nomenclature is empty.
    connect(nomGrid_, &kit::Grid::rowActivated, this, [this] { btnAddClick(); });

    // The grid's own menu becomes the nomenclature's context menu: its expand and collapse
    // commands under their names here, the history and the deactivation around them.
    popup_ = nomGrid_->contextMenu();
    struct Named {
        kit::GridAction which;
        const char* name;
        const char* caption;
    };
    // The four grid actions that stay, renamed to the names and captions this window uses for
    // them.
    const Named named[] = {{kit::GridAction::ExpandSelection, "N3", "Разгъване на селекцията"},
                           {kit::GridAction::CollapseSelection, "N4", "Свиване на селекцията"},
                           {kit::GridAction::ExpandAll, "N6", "Пълно разгъване"},
                           {kit::GridAction::CollapseAll, "N7", "Пълно свиване"}};
    QList<QAction*> kept;
    for (const Named& n : named) {
        QAction* a = nomGrid_->action(n.which);
        a->setObjectName(QString::fromLatin1(n.name));
        a->setText(QString::fromUtf8(n.caption));
        kept << a;
    }
    // Every other action of the grid's menu is removed, then the kept ones are added again in the
    // table's order.
    for (QAction* a : popup_->actions())
        if (!kept.contains(a)) popup_->removeAction(a);
    for (QAction* a : kept)
        popup_->addAction(a);
    // The history item is inserted before the first action (appended if there is none) and a
    // separator is placed right after it.
    auto* n1 = new QAction(QStringLiteral("Справка продажби и доставки"), popup_);
    n1->setObjectName(QStringLiteral("N1"));
    connect(n1, &QAction::triggered, this, &MainViews::N1Click);
    popup_->insertAction(popup_->actions().value(0), n1);
    popup_->insertSeparator(popup_->actions().value(1));
    popup_->addSeparator();
    // The deactivate item comes last, after a separator; the right at position 27 shows or hides
    // it.
    auto* deactivate =
        popup_->addAction(QStringLiteral("Деактивиране"), this, &MainViews::pmnDeactivateClick);
    deactivate->setObjectName(QStringLiteral("pmnDeactivate"));

    // The picker buttons, shown while a delivery or an offer uses the nomenclature.
    pDost_ = new QWidget(nomPanel_);
    pDost_->setObjectName(QStringLiteral("pDost"));
    auto* row = new QHBoxLayout(pDost_);
    row->setContentsMargins(0, 2, 0, 2);
    auto* btnAdd = button(QStringLiteral("Добавяне в списъка"), pDost_, QStringLiteral("btnAdd"));
    auto* btnNewArt = button(QStringLiteral("Нов артикул"), pDost_, QStringLiteral("btnNewArt"));
    auto* btnEditArt = button(QStringLiteral("Редакция"), pDost_, QStringLiteral("btnEditArt"));
    connect(btnAdd, &QPushButton::clicked, this, &MainViews::btnAddClick);
    connect(btnNewArt, &QPushButton::clicked, this, &MainViews::btnNewArtClick);
    connect(btnEditArt, &QPushButton::clicked, this, &MainViews::btnEditArtClick);
    row->addWidget(btnAdd);
    row->addWidget(btnNewArt);
    row->addWidget(btnEditArt);
    // Both article buttons stay disabled until setModelWindow receives a function, which
    // registerWindows gives it.
    btnNewArt->setEnabled(false);
    btnEditArt->setEnabled(false);
    pDost_->hide();
    layout->addWidget(pDost_);
}

void MainViews::buildDetails() {
    // The right side holds the stock panel, which takes the extra height, and the fixed-height
    // description and serials panels below it.
    details_ = new QWidget(split_);
    details_->setObjectName(QStringLiteral("pRight"));
    auto* layout = new QVBoxLayout(details_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    // Stock of the selected model by shop.
    stockArea_ = new QWidget(details_);
    stockArea_->setObjectName(QStringLiteral("pStocks"));
    auto* stockLayout = new QVBoxLayout(stockArea_);
    stockLayout->setContentsMargins(0, 0, 0, 0);
    stockLayout->setSpacing(2);
    auto* head = new QHBoxLayout;
    head->addWidget(panelTitle(QStringLiteral("Наличности"), stockArea_, QStringLiteral("lblStocks")));
    head->addStretch();
    // The button's object name is the command name, and clicking it runs the command through
    // commands_, so the path check, the port handling and the guards apply as for the menu item.
    btnChangePrice_ = button(QStringLiteral("Промяна цени"), stockArea_, QStringLiteral("N13"));
    connect(btnChangePrice_, &QPushButton::clicked, this, [this] { commands_->run(QStringLiteral("N13")); });
    head->addWidget(btnChangePrice_);
    stockLayout->addLayout(head);
    stockGrid_ = new kit::Grid(stockArea_);
    stockGrid_->setObjectName(QStringLiteral("grStocks"));
    // Price columns 1 and 2 are hidden or shown by the morePrices option in applyOptions; Id and
    // IDshop stay hidden and are read by the code.
    stockGrid_->setColumns({
        {.field = QStringLiteral("Shop"), .caption = QStringLiteral("Магазин"), .width = 160},
        {.field = QStringLiteral("Count"),
         .caption = QStringLiteral("Брой"),
         .type = kit::ColumnType::Int,
         .width = 75},
        {.field = QStringLiteral("Price3"),
         .caption = QStringLiteral("Прод. цена"),
         .type = kit::ColumnType::Money,
         .width = 85},
        {.field = QStringLiteral("Price1"),
         .caption = QStringLiteral("Цена 1"),
         .type = kit::ColumnType::Money,
         .width = 85},
        {.field = QStringLiteral("Price2"),
         .caption = QStringLiteral("Цена 2"),
         .type = kit::ColumnType::Money,
         .width = 85},
        {.field = QStringLiteral("Val"), .caption = QStringLiteral("Валута"), .width = 55},
        {.field = QStringLiteral("LastSale"),
         .caption = QStringLiteral("Посл. продажба"),
         .type = kit::ColumnType::Date,
         .width = 95},
        {.field = QStringLiteral("Id"),
         .caption = QStringLiteral("Id"),
         .type = kit::ColumnType::Int,
         .visible = false},
        {.field = QStringLiteral("IDshop"),
         .caption = QStringLiteral("IDshop"),
         .type = kit::ColumnType::Int,
         .visible = false},
    });
    // Rows are keyed by Id, grouped by shop, and the footer sums the Count column over all rows.
    stockGrid_->setKeyFields({QStringLiteral("Id")});
    stockGrid_->groupBy(QStringLiteral("Shop"));
    stockGrid_->setFooterSummaries({{.field = QStringLiteral("Count")}});
    stockGrid_->setFooterVisible(true);
    stockLayout->addWidget(stockGrid_, 1);
    // A row change by the user runs stockRowStep; a click always runs it too, so clicking the row
    // that is already current still rereads its serials.
    connect(stockGrid_, &kit::Grid::currentRowChanged, this, [this] {
        if (!loading_) stockRowStep();
    });
    connect(stockGrid_, &kit::Grid::lineClicked, this, [this] { stockRowStep(); });
    // noStock_ is a child of the stock area but not in its layout: placeNoStock centres it over
    // the grid, and the fixed 220 by 48 size keeps that arithmetic stable.
    noStock_ = new QLabel(kNoStock, stockArea_);
    noStock_->setObjectName(QStringLiteral("pNoStock"));
    noStock_->setAlignment(Qt::AlignCenter);
    noStock_->setFrameShape(QFrame::Panel);
    noStock_->setFrameShadow(QFrame::Raised);
    noStock_->setAutoFillBackground(true);
    QFont big = noStock_->font();
    big.setBold(true);
    // The label's font is bold and 1.3 times the default size, e.g. 9 points become 11.7.
    big.setPointSizeF(big.pointSizeF() * 1.3);
    noStock_->setFont(big);
    noStock_->setFixedSize(220, 48);
    noStock_->hide();
    layout->addWidget(stockArea_, 1);

    // The description of the model.
    opisPanel_ = new QWidget(details_);
    opisPanel_->setObjectName(QStringLiteral("pOpis"));
    auto* opisLayout = new QVBoxLayout(opisPanel_);
    opisLayout->setContentsMargins(0, 0, 0, 0);
    opisLayout->setSpacing(2);
    auto* opisHead = new QHBoxLayout;
    opisHead->addWidget(panelTitle(QStringLiteral("Описание "), opisPanel_, QStringLiteral("lblOpis")));
    opisHead->addStretch();
    auto* hide = new QToolButton(opisPanel_);
    hide->setObjectName(QStringLiteral("btnHideOpis"));
    hide->setText(QStringLiteral("X"));
    hide->setAutoRaise(true);
    connect(hide, &QToolButton::clicked, this, &MainViews::btnHideOpisClick);
    opisHead->addWidget(hide);
    opisLayout->addLayout(opisHead);
    // Typing here edits the model's description; it is stored when another model is selected.
    opis_ = new QTextEdit(opisPanel_);
    opis_->setObjectName(QStringLiteral("reOpis"));
    // Only typing marks the text edited: showOpis sets showingOpis_ while it fills the box, and
    // with no model shown (opisModel_ 0) nothing can be stored.
    connect(opis_, &QTextEdit::textChanged, this, [this] {
        if (!showingOpis_ && opisModel_ > 0) opisEdited_ = true;
    });
    opisLayout->addWidget(opis_, 1);
    opisPanel_->setFixedHeight(130);
    layout->addWidget(opisPanel_);

    // The serial numbers of the selected stock row.
    serialsPanel_ = new QWidget(details_);
    serialsPanel_->setObjectName(QStringLiteral("pSerials"));
    auto* snLayout = new QVBoxLayout(serialsPanel_);
    snLayout->setContentsMargins(0, 0, 0, 0);
    snLayout->setSpacing(2);
    auto* snHead = new QHBoxLayout;
    snHead->addWidget(
        panelTitle(QStringLiteral("Серийни номера"), serialsPanel_, QStringLiteral("lblSerials")));
    snHead->addStretch();
    btnEditSN_ = button(QStringLiteral("Редакция / въвеждане"), serialsPanel_, QStringLiteral("btnEditSN"));
    // Disabled until setSerialWindow receives a function; the right at position 29 decides whether
    // it is shown at all.
    btnEditSN_->setEnabled(false);
    connect(btnEditSN_, &QPushButton::clicked, this, &MainViews::btnEditSNClick);
    snHead->addWidget(btnEditSN_);
    snLayout->addLayout(snHead);
    serialsGrid_ = new kit::Grid(serialsPanel_);
    serialsGrid_->setObjectName(QStringLiteral("grSerials"));
    serialsGrid_->setColumns(
        {{.field = QStringLiteral("SerNo"), .caption = QStringLiteral("Сериен №"), .width = 200}});
    serialsGrid_->setSort({{QStringLiteral("SerNo")}});
    snLayout->addWidget(serialsGrid_, 1);
    serialsPanel_->setFixedHeight(190);
    layout->addWidget(serialsPanel_);
}

void MainViews::buildService() {
    // The service strip shows a line of the session state, a shop number field and a button that
    // unlocks that shop; service_ is kept as a plain widget, hence the cast to set the frame.
    service_ = new QFrame(main_.centralArea());
    service_->setObjectName(QStringLiteral("pService"));
    static_cast<QFrame*>(service_)->setFrameShape(QFrame::StyledPanel);
    auto* row = new QHBoxLayout(service_);
    row->setContentsMargins(4, 2, 4, 2);
    serviceState_ = new QLabel(service_);
    serviceState_->setObjectName(QStringLiteral("lblState"));
    serviceState_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    serviceState_->setWordWrap(true);
    row->addWidget(serviceState_, 1);
    prFilter_ = new QLineEdit(service_);
    prFilter_->setObjectName(QStringLiteral("prFilter"));
    prFilter_->setMaximumWidth(80);
    // The field writes to state().prFilter as it is typed; refreshService copies the stored value
    // back when the strip is shown.
    connect(prFilter_, &QLineEdit::textChanged, this, [this](const QString& t) { state().prFilter = t; });
    row->addWidget(prFilter_);
    // The button's caption is its internal name; it acts on the shop number typed in prFilter_.
    auto* del = button(QStringLiteral("delAfterDost"), service_, QStringLiteral("btnDelAfterDost"));
    connect(del, &QPushButton::clicked, this, &MainViews::btnDelAfterDostClick);
    row->addWidget(del);
    service_->hide();
}

void MainViews::registerWindows() {
    // The windows of the commands, one line each; a command without a line stays disabled.
    kit::AppContext& ctx = main_.context();
    QWidget* parent = &main_;
    // A lambda with a template parameter: modal.operator()<Window>(name) makes the opener build
    // that window on the stack with the context and parent, and run it through kit::Dialogs.
    auto modal = [this, &ctx, parent]<class Window>(const char* command) {
        commands_->setOpener(QString::fromLatin1(command), [&ctx, parent] {
            Window w(ctx, parent);
            kit::Dialogs::run(w);
        });
    };
    modal.operator()<masterdata::TlistClerks>("mnClerks");
    modal.operator()<masterdata::EndClientListWindow>("mnClients");
    modal.operator()<masterdata::LeasingCompaniesWindow>("mnLeasingComp");
    modal.operator()<masterdata::ArticlesWindow>("mnArticles");
    modal.operator()<masterdata::BrandsWindow>("mnMarki");
    modal.operator()<finance::TfrmKasa>("mnKasa");
    modal.operator()<reports::TsprSales>("mnSprSales");
    modal.operator()<reports::TsprDost>("mnSprDost");
    modal.operator()<reports::TStocksForm>("mnNalichno");
    modal.operator()<reports::TFStocksForm>("mnNalichnoFact");
    modal.operator()<reports::TsprOborot>("mnOborot");
    modal.operator()<reports::TsprCourse>("mnVCourse");
    modal.operator()<reports::TsprSalda>("mnSaldoP3");
    modal.operator()<reports::TsprSaldaDost>("mnSaldoDost");
    modal.operator()<reports::TsprDylg>("mnSprDylg");
    modal.operator()<reports::TsprPech>("mnPechalba");
    modal.operator()<reports::TfrmSummary>("mnFSpravka");
    modal.operator()<invoices::TsprOutF>("mnSprIzdFact");
    modal.operator()<invoices::TsprInpFact>("mnSprInpFact");
    modal.operator()<sys::ui::TfrmNastr>("mnNastr");
    // The stale goods: while the goods history is shown it follows the row selected.
    commands_->setOpener(QStringLiteral("N34"), [this, &ctx, parent] {
        reports::TfrmZal w(ctx, parent);
        w.setFollowModel([this](int model) {
            if (historyWindow() && historyWindow()->isVisible()) selectModel(model);
        });
        kit::Dialogs::run(w);
    });
    modal.operator()<stockops::TTransactForm>("mnPayDelivers");
    // Unpaid deliveries open through the window's own menu entry point rather than the plain modal
    // helper.
    commands_->setOpener(QStringLiteral("mnNonPayedDelivers"),
                         [&ctx, parent] { finance::TfmNonPayed::openFromMenu(ctx, parent); });
    modal.operator()<finance::TfrmPayCredit>("mnPayLeas");
    modal.operator()<warranty::ui::TfrmSprWar>("mnWarrCard");
    modal.operator()<secondhand::TfrmSndHand>("mnSndHand");
    // The direct sale is set up by DirectSaleMode, given the main window and these views.
    new DirectSaleMode(main_, *this); // "Пряка продажба   F10"
    // One opener per book: expenses and income share the window, and each lambda captures its own
    // book by value.
    for (const auto& mode :
         {std::pair{"mnRazh", finance::Book::Expenses}, std::pair{"mnPrihod", finance::Book::Income}})
        commands_->setOpener(QString::fromLatin1(mode.first), [&ctx, parent, book = mode.second] {
            finance::TRazhForm w(ctx, book, parent);
            kit::Dialogs::run(w);
        });
    commands_->setOpener(QStringLiteral("mnDelivers"),
                         [&ctx, parent] { masterdata::PartnerListWindow::openSuppliers(ctx, parent); });
    commands_->setOpener(QStringLiteral("mnMyFirms"),
                         [&ctx, parent] { masterdata::PartnerListWindow::openOwnFirms(ctx, parent); });
    commands_->setOpener(QStringLiteral("mnModels"), [this, &ctx, parent] {
        // The editor reports its last model and whether it is active through closedOnModel; the
        // locals last and active live through the modal run, and the connection ends with the
        // editor.
        masterdata::NomenclatureEditor editor(ctx, parent);
        int last = 0;
        bool active = false;
        connect(&editor, &masterdata::NomenclatureEditor::closedOnModel, this, [&](int id, bool isActive) {
            last = id;
            active = isActive;
        });
        kit::Dialogs::run(editor);
        // The nomenclature again, collapsed, on the editor's last model when it is active.
        loadNomenclature();
        nomGrid_->collapseAll();
        // The editor's last model is selected only when it is active and still in the grid;
        // otherwise the first row is selected under loading_ and modelStep runs once.
        if (!(active && selectModel(last))) {
            loading_ = true;
            nomGrid_->selectFirst();
            loading_ = false;
            modelStep();
        }
    });
    // "Продажба": the sales window, modal; the stock browser shows what it sold.
    commands_->setOpener(QStringLiteral("mnSales"), [this, &ctx, parent] {
        // The sales function returns true when something was sold; only then is the stock reread.
        if (sales::TfrmSales::btnSalesClick(ctx, parent, main_.screenWidth())) refreshStock();
    });
    // "Въвеждане на фактури": shop 1, today, no supplier and no lines yet.
    commands_->setOpener(QStringLiteral("mnInpFact"), [&ctx, parent] {
        // The invoice input starts preset to shop 1, today's date, no supplier (0) and no lines.
        receipt::TInpFact::run(
            ctx,
            receipt::InvoicePreset{.shopId = 1, .date = core::Clock::today(), .supplierId = 0, .lines = {}},
            parent);
    });
    // "Издаване на фактури": modal, no lines yet.
    commands_->setOpener(QStringLiteral("mnIzdFact"),
                         [&ctx, parent] { invoices::TOutFact::open(ctx, parent); });
    // The price change of the selected stock row and the return of one of its units.
    // The views refresh from the tables-changed notice; the stock row of the shop stays selected.
    commands_->setOpener(QStringLiteral("N13"), [this, &ctx, parent] {
        // Needs a stock row, a shop and a model. The shop is put back before refreshStock because
        // a tables-changed refresh during the window may have moved shopId_ to the first row; e.g.
        // shop 3 selected, modelStep picks shop 1, refreshStock then finds the row of shop 3
        // again.
        if (stockRows_ == 0 || shopId_ <= 0 || modelId_ <= 0) return;
        const int shop = shopId_;
        stockops::TfrmChangePrice::open(ctx, shop, modelId_, parent);
        shopId_ = shop;
        refreshStock();
        stockGrid_->setFocus();
    });
    commands_->setOpener(QStringLiteral("mnBackToDlv"), [this, &ctx, parent] {
        // Same rule as N13: the return to the supplier needs a selected stock row and goes back to
        // the same shop's row afterwards.
        if (stockRows_ == 0 || shopId_ <= 0 || modelId_ <= 0) return;
        const int shop = shopId_;
        stockops::TfrmBackToDeliver::open(ctx, shop, modelId_, parent);
        shopId_ = shop;
        refreshStock();
    });
    commands_->setOpener(QStringLiteral("mnRevision"), [this, &ctx, parent] {
        // The revision window is told whether the nomenclature is empty; afterwards the
        // nomenclature is reloaded, keeping the selected model when it still exists.
        stockops::TfrmRevision::open(ctx, nomenclatureEmpty(), parent);
        reloadNomenclature();
        focusNomenclature();
    });
    commands_->setOpener(QStringLiteral("mnBrak"), [this, &ctx, parent] {
        // The defect window gets the main port and the goods code window so it can read codes
        // itself.
        stockops::TfrmBrak::open(ctx, nomenclatureEmpty(), parent, {.mainPort = port_, .codes = codeWindow_});
        reloadNomenclature();
        nomGrid_->collapseAll();
        focusNomenclature();
    });
    commands_->setOpener(QStringLiteral("mnLabels"), [this] {
        // The label settings take the barcode option from the context.
        printing::ui::TfrmNastrLabels dlg(state().options.barcode, &main_);
        kit::Dialogs::run(dlg);
    });
    commands_->setOpener(QStringLiteral("N41"), [this] {
        // The about window is created by the main window and owned here by the unique_ptr, so it
        // is deleted after the modal run.
        std::unique_ptr<QDialog> about(main_.createAboutWindow());
        kit::Dialogs::run(*about);
    });
    commands_->setOpener(QStringLiteral("mnNastrPrint"), [this] {
        // One for the whole run: its settings last until the end.
        if (!nastrPrint_) nastrPrint_ = new printing::ui::TfrmNastrPrint(&main_);
        kit::Dialogs::run(*nastrPrint_);
    });
    // "Архивиране" and "Възстановяване" with the connection closed meanwhile, and the archive
    // offered at close (the connection is closed by then and stays so).
    const auto archiveHost = [this] {
        return archive::ui::ArchiveHost{
            .window = &main_,
            .database = [this] { return main_.isDatabaseOpen() ? main_.database() : nullptr; },
            .closeDatabase = [this] { main_.closeDatabase(); },
            .reopenDatabase = [this] { main_.openDatabase(); }};
    };
    commands_->setOpener(QStringLiteral("mnCreateAr"),
                         [archiveHost] { archive::ui::createArchive(archiveHost()); });
    commands_->setOpener(QStringLiteral("mnRestoreAr"),
                         [archiveHost] { archive::ui::restoreArchive(archiveHost()); });
    main_.setArchiveOffer([archiveHost] { archive::ui::createArchive(archiveHost(), false); });
    // "Доставка на стоки", the nomenclature as the delivery's picker and the serials of a
    // stock row.
    deliveryMode_ = new DeliveryMode(main_, *this);
    new OfferMode(main_, *this); // "Оферта": the nomenclature as the offer's picker
    // The model window for new (id 0, empty data) and edited models; a failed read or a missing
    // model opens nothing.
    setModelWindow([this](int modelId) {
        store::Database* db = main_.database();
        if (!db) return;
        masterdata::ModelData model;
        if (modelId > 0) {
            std::optional<masterdata::ModelData> stored;
            if (!guarded([&] { stored = masterdata::loadModel(*db, modelId); }) || !stored) return;
            model = *stored;
        }
        // Not modal: it blocks the main window until it closes.
        auto* w = masterdata::NewModelWindow::start(main_.context(), &main_, model);
        // When the window finishes, the nomenclature is reloaded and the saved model selected,
        // when savedId() reports one above 0.
        connect(w, &QDialog::finished, this, [this, w] {
            const int saved = w->savedId();
            reloadNomenclature();
            if (saved > 0) selectModel(saved);
            focusNomenclature();
        });
    });
}

// The serial edit button is enabled exactly while a window function is set; an empty function
// disables it again.
void MainViews::setSerialWindow(std::function<void(const SerialEdit&)> open) {
    serialWindow_ = std::move(open);
    btnEditSN_->setEnabled(bool(serialWindow_));
}

// The two article buttons of the picker row are enabled exactly while a model window function is
// set.
void MainViews::setModelWindow(std::function<void(int)> open) {
    modelWindow_ = std::move(open);
    pDost_->findChild<QPushButton*>(QStringLiteral("btnNewArt"))->setEnabled(bool(modelWindow_));
    pDost_->findChild<QPushButton*>(QStringLiteral("btnEditArt"))->setEnabled(bool(modelWindow_));
}

// ------------------------------------------------------------------ database and show step

bool MainViews::guarded(const std::function<void()>& read) {
    return kit::guarded(&main_, read, kit::DbAction::Write);
}

void MainViews::onDatabaseOpened() {
    // The previous watch is disconnected first, so opening the database again does not leave two
    // watchers calling onTablesChanged.
    QObject::disconnect(tablesWatch_);
    tablesWatch_ =
        kit::watchTables(this, main_.database(), {}, [this](const QStringList& t) { onTablesChanged(t); });
    loadNomenclature();
    // Before the first show only the rows are loaded; onShownFirst does the first selection.
    if (!active_) return;
    // Opened again while running (after the settings): the first model is selected again.
    applyOptions();
    nomGrid_->collapseAll();
    loading_ = true;
    nomGrid_->selectFirst();
    loading_ = false;
    modelStep();
}

void MainViews::onDatabaseClosing() {
    // The description typed for the current model is stored while the connection is still open,
    // and the history window, which reads it, is closed.
    storeOpis();
    if (history_) history_->close();
    // A closing that saves nothing (cancelled, bases gone) keeps the stored layout too.
    if (!state().cancelled && state().basesDir != QLatin1String("error")) nomGrid_->saveLayout();
}

void MainViews::onShownFirst() {
    // The order matters: active_ must be set before applyOptions and modelStep, and the port is
    // opened only once the views are ready for codes.
    port_->loadSettings();
    active_ = true;
    applyOptions();
    // The remembered width goes to the nomenclature and the rest to the details, at least 1; e.g.
    // splitter 1000 and width 380 give sizes 380 and 620.
    split_->setSizes({state().panelWidth, qMax(1, split_->width() - state().panelWidth)});
    clampPanelWidth();
    // Menu items, buttons and governed widgets are shown or hidden from the session's rights
    // string.
    commands_->applyRights(state().session.rights);
    const bool empty = nomenclatureEmpty();
    // The toolbar starts on page 0 when no model exists yet, otherwise on page 1.
    main_.toolbarPages()->setCurrentIndex(empty ? 0 : 1);
    nomGrid_->collapseAll();
    focusNomenclature();
    loading_ = true;
    nomGrid_->selectFirst();
    loading_ = false;
    modelStep();
    port_->open(); // a port that cannot be opened leaves the scanner idle
}

void MainViews::applyOptions() {
    // The code column follows the barcode option; the two extra price columns follow the
    // morePrices option.
    nomGrid_->setColumnVisible(QStringLiteral("Barkod"), state().options.barcode);
    stockGrid_->setColumnVisible(QStringLiteral("Price1"), state().options.morePrices);
    stockGrid_->setColumnVisible(QStringLiteral("Price2"), state().options.morePrices);
    arrangePanels();
}

void MainViews::arrangePanels() {
    // The description is loaded only once the views are active, so no database read happens before
    // the first show.
    opisPanel_->setVisible(state().options.opis);
    serialsPanel_->setVisible(state().options.serials);
    if (active_ && state().options.opis) showOpis();
}

void MainViews::setPickerVisible(bool visible) {
    pDost_->setVisible(visible);
}

void MainViews::setDetailsVisible(bool visible) {
    details_->setVisible(visible);
}

// A document widget takes the details' place in the splitter; a null document shows the details
// again.
void MainViews::setDocument(QWidget* document) {
    if (document) {
        details_->hide();
        split_->addWidget(document);
        document->show();
    } else {
        details_->show();
    }
}

// ------------------------------------------------------------------ nomenclature

bool MainViews::nomenclatureEmpty() const {
    // Counts the loaded rows, so before the first load, or without a database, the nomenclature
    // counts as empty.
    return nomGrid_->rowCount() == 0;
}

void MainViews::loadNomenclature() {
    store::Database* db = main_.database();
    if (!db) return;
    // loading_ keeps row changes during setRows from running modelStep for each intermediate
    // selection.
    loading_ = true;
    guarded([&] {
        // Plain value rows: 50,000 models are read without records.
        store::Database::ValueRows read = stockops::activeNomenclatureValues(*db);
        nomGrid_->setRows(read.fields, std::move(read.rows));
    });
    nomGrid_->findRow({0}); // builds the grid's key index now rather than at the first lookup
    loading_ = false;
}

void MainViews::reloadNomenclature() {
    // The selected model is kept across the reload when it still exists; e.g. model 120
    // deactivated elsewhere is gone, so the first row is selected instead.
    const int before = modelId_;
    loadNomenclature();
    if (!active_) return;
    if (before > 0 && nomGrid_->findRow({before}) >= 0) {
        selectModel(before);
    } else {
        loading_ = true;
        nomGrid_->selectFirst();
        loading_ = false;
        modelStep();
    }
}

bool MainViews::selectModel(int modelId) {
    // Returns false and changes nothing when the model is not among the loaded rows; otherwise it
    // is revealed through the find box, selected, and modelStep runs once.
    const int row = nomGrid_->findRow({modelId});
    if (row < 0) return false;
    nomFind_->reveal({modelId});
    loading_ = true;
    nomGrid_->selectRow(row);
    loading_ = false;
    modelStep();
    return true;
}

bool MainViews::selectModelByCode(const QString& code) {
    // A linear scan of the code column, first match wins; an empty code never selects anything.
    if (code.isEmpty()) return false;
    for (int r = 0; r < nomGrid_->rowCount(); ++r)
        if (nomGrid_->value(r, QStringLiteral("Barkod")).toString() == code)
            return selectModel(nomGrid_->value(r, QStringLiteral("IDmodel")).toInt());
    return false;
}

void MainViews::focusNomenclature() {
    // Focus is only moved while both the window and the grid are visible.
    if (main_.isVisible() && nomGrid_->isVisible()) nomGrid_->setFocus();
}

int MainViews::modelAtCurrent() const {
    // 0 stands for "no model" here and in every step that reads modelId_.
    const int row = nomGrid_->rowAtCurrent();
    return row < 0 ? 0 : nomGrid_->value(row, QStringLiteral("IDmodel")).toInt();
}

// A null QVariant when no row is current, which the status panels show as empty text.
QVariant MainViews::nomValue(const QString& field) const {
    const int row = nomGrid_->rowAtCurrent();
    return row < 0 ? QVariant() : nomGrid_->value(row, field);
}

// Selecting a model: the stock of the model by shop (or the "Няма наличности" panel), its
// description, and the serials of its first stock row.
void MainViews::modelStep() {
    store::Database* db = main_.database();
    // Nothing runs before the first show or without an open database.
    if (!active_ || !db || !db->isOpen()) return;
    const int previous = modelId_;
    modelId_ = modelAtCurrent();
    // The description typed for the model left behind is stored now.
    if (previous != modelId_) storeOpis();
    QList<QSqlRecord> stock;
    // A failed stock read is handled as no stock.
    if (modelId_ > 0 && !guarded([&] { stock = stockops::stockOfModel(*db, modelId_); })) stock.clear();
    stockRows_ = int(stock.size());
    // The direct sale button is allowed only when the model has at least one stock row.
    commands_->setAllowed(QStringLiteral("btnSaleNow"), stockRows_ > 0);

    if (!nomenclatureEmpty()) {
        if (history_ && history_->isVisible()) fillHistory();
        // Status panels 0 and 1 show the article and the brand of the current row, and are cleared
        // when the nomenclature is empty.
        main_.statusPanel(0)->setText(nomValue(QStringLiteral("Art")).toString());
        main_.statusPanel(1)->setText(nomValue(QStringLiteral("Marka")).toString());
    } else {
        main_.statusPanel(0)->clear();
        main_.statusPanel(1)->clear();
    }

    // Without stock both grids are cleared, no shop is selected (0) and the label is centred and
    // raised above the empty grid.
    if (stock.isEmpty()) {
        loading_ = true;
        stockGrid_->clearRows();
        serialsGrid_->clearRows();
        loading_ = false;
        shopId_ = 0;
        placeNoStock();
        noStock_->show();
        noStock_->raise();
    } else {
        noStock_->hide();
        loading_ = true;
        // With stock the grid is filled, its groups opened, the first row selected under loading_,
        // and stockRowStep reads the shop and serials.
        stockGrid_->setRecords(stock);
        // The grid keeps its groups open across fillings; after a model without stock they
        // are opened here.
        if (!stockGrid_->isAllExpanded()) stockGrid_->expandAll();
        stockGrid_->selectFirstRow();
        loading_ = false;
        stockRowStep();
    }
    // The description follows once the selection settles (holding an arrow key down runs
    // through many models; only the last one is laid out).
    if (state().options.opis) opisTimer_->start();
    // Emitted on every step, also when the same model is stepped again after a refresh.
    Q_EMIT modelSelected(modelId_);
}

void MainViews::flushDescription() {
    // Runs a pending description load at once; with nothing pending it does nothing.
    if (!opisTimer_->isActive()) return;
    opisTimer_->stop();
    showOpis();
}

void MainViews::showOpis() {
    // Edits of the model shown so far are stored before its text is replaced.
    storeOpis();
    store::Database* db = main_.database();
    QString text;
    if (modelId_ > 0 && db && db->isOpen()) guarded([&] { text = stockops::modelOpis(*db, modelId_); });
    // showingOpis_ keeps the textChanged handler from marking the freshly loaded text as edited.
    showingOpis_ = true;
    // Whether the text looks like rich text decides how it is shown and how storeOpis writes it
    // back, so plain text stays plain.
    opisRich_ = Qt::mightBeRichText(text);
    if (opisRich_)
        opis_->setHtml(text);
    else
        opis_->setPlainText(text);
    opisModel_ = modelId_;
    opisEdited_ = false;
    showingOpis_ = false;
}

void MainViews::storeOpis() {
    // Stores only typed changes of a real model; the flag is cleared before the save, so each edit
    // is written at most once.
    if (!opisEdited_ || opisModel_ <= 0) return;
    opisEdited_ = false;
    store::Database* db = main_.database();
    if (!db || !db->isOpen()) return;
    const QString text = opisRich_ ? opis_->toHtml() : opis_->toPlainText();
    const int id = opisModel_;
    // A database error is shown rather than thrown, since this runs from selection changes and
    // from closing.
    try {
        masterdata::saveModelOpis(*db, id, text);
    } catch (const store::DbError& e) {
        kit::showDbError(&main_, e);
    }
}

// Selecting a stock row: the serials of (shop, model), only while serial numbers are in use.
void MainViews::stockRowStep() {
    const int row = stockGrid_->rowAtCurrent();
    // shopId_ is updated even when serials are not shown, because the price change, the return and
    // the serial edit read it.
    shopId_ = row < 0 ? 0 : stockGrid_->value(row, QStringLiteral("IDshop")).toInt();
    if (!state().options.serials) return;
    store::Database* db = main_.database();
    if (!db || !db->isOpen()) return;
    QList<QSqlRecord> serials;
    // Without a shop and a model no read is made and the serials grid is emptied.
    if (shopId_ > 0 && modelId_ > 0) guarded([&] { serials = stockops::serialsOf(*db, shopId_, modelId_); });
    loading_ = true;
    serialsGrid_->setRecords(serials);
    loading_ = false;
}

void MainViews::refreshStock() {
    if (!active_) return;
    // The shop selected before is kept: modelStep reselects the first stock row, and the loop goes
    // back to the old shop's row when it still exists.
    const int shop = shopId_;
    modelStep();
    // Back on the stock row that was selected, when it is still there.
    if (shop > 0 && shop != shopId_)
        for (int r = 0; r < stockGrid_->rowCount(); ++r)
            if (stockGrid_->value(r, QStringLiteral("IDshop")).toInt() == shop) {
                loading_ = true;
                stockGrid_->selectRow(r);
                loading_ = false;
                stockRowStep();
                break;
            }
}

void MainViews::afterCommand(const QString&) {
    // What the command's window wrote has refreshed the views already (tablesChanged).
    if (!main_.isDatabaseOpen()) return;
    focusNomenclature();
}

void MainViews::onTablesChanged(const QStringList& tables) {
    // Nothing is done while the database is closed; table names are compared without regard to
    // case.
    if (!main_.isDatabaseOpen()) return;
    auto wrote = [&](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (tables.contains(QString::fromLatin1(n), Qt::CaseInsensitive)) return true;
        return false;
    };
    // The names and models the nomenclature shows; else the stock and serials of the model.
    if (wrote({"Model", "Art", "Marka", "Currency"}))
        reloadNomenclature();
    else if (wrote({"Stocks", "Serials", "Shops"}))
        refreshStock();
    // The history window is refilled, in addition, after sales or deliveries were written.
    if (history_ && history_->isVisible() && wrote({"Sales", "Dostavka"})) fillHistory();
}

// ------------------------------------------------------------------ panels and sizes

void MainViews::placeNoStock() {
    // Centred in the stock area and moved down by kNoStockDrop; e.g. area 600 by 400 gives x 190
    // and y 176 plus that drop.
    const QSize area = stockArea_->size();
    noStock_->move((area.width() - noStock_->width()) / 2,
                   (area.height() - noStock_->height()) / 2 + kNoStockDrop);
}

void MainViews::clampPanelWidth() {
    // The nomenclature may take at most three fifths of the window, never less than its minimum;
    // e.g. window 1000 gives 600.
    const int most = qMax(kMinPanelWidth, main_.width() * 3 / 5);
    nomPanel_->setMaximumWidth(most);
    if (nomPanel_->width() > most) {
        split_->setSizes({most, qMax(1, split_->width() - most)});
        // The remembered width is updated only once active, so sizes of the unshown window do not
        // overwrite it.
        if (active_) state().panelWidth = most;
    }
}

bool MainViews::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        if (watched == &main_) clampPanelWidth();
        if (watched == stockArea_) placeNoStock();
    }
    // Events are only observed here and are always passed on.
    return QObject::eventFilter(watched, event);
}

void MainViews::btnHideOpisClick() {
    // For this run only: the stored option stays.
    state().options.opis = false;
    // With the option off, arrangePanels hides the panel and modelStep stops starting the
    // description timer.
    arrangePanels();
}

void MainViews::toggleServicePanel() {
    // The state line is refreshed each time the strip is shown, not while it stays open.
    const bool show = service_->isHidden();
    if (show) refreshService();
    service_->setVisible(show);
}

void MainViews::refreshService() {
    const kit::AppContext& s = state();
    auto flag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    // Fourteen placeholders: the first arg call fills %1 to %9, the second fills %10 to %14.
    serviceState_->setText(
        QStringLiteral("PathBases=%1  chkCancel=%2  chkLeasing=%3  UserID=%4  ePrefs=%5  ShopFilter=%6  "
                       "chkViewSN=%7  chkViewOpis=%8  chkMorePrices=%9  chkBarcode=%10  chkLeas=%11  "
                       "chkExport=%12  chkAdmin=%13  eVer=%14")
            .arg(s.basesDir, flag(s.cancelled), flag(s.leasingHandover), QString::number(s.session.userId),
                 s.session.rights, masterdata::login::shopFilterText(s.session.shopFilter),
                 flag(s.options.serials), flag(s.options.opis), flag(s.options.morePrices))
            .arg(flag(s.options.barcode), flag(s.options.leasing), flag(s.options.importExport),
                 flag(s.session.admin), s.version));
    // The field is set only when it differs, so its textChanged handler does not run for an equal
    // value.
    if (prFilter_->text() != state().prFilter) prFilter_->setText(state().prFilter);
}

// ------------------------------------------------------------------ commands of the window

void MainViews::saleNowKey() {
    // F10 obeys the same enabled and hidden state as the direct sale button before running its
    // command.
    QToolButton* b = commands_->button(QStringLiteral("btnSaleNow"));
    if (b && b->isEnabled() && !b->isHidden()) commands_->run(QStringLiteral("btnSaleNow"));
}

void MainViews::N1Click() {
    // Created once and deleted on close, which clears history_, so the next click creates it
    // again.
    if (!history_) {
        history_ = new TfrmHistory(&main_);
        history_->setAttribute(Qt::WA_DeleteOnClose);
    }
    // A window already visible is only refocused away from; a new one is filled before it is shown
    // and placed at the top right.
    if (!history_->isVisible()) {
        fillHistory();
        history_->show();
        history_->placeTopRight();
    }
    focusNomenclature();
}

void MainViews::fillHistory() {
    store::Database* db = main_.database();
    if (!history_ || !db || !db->isOpen()) return;
    guarded([&] {
        // The history gets the current model with its average price and currency from the hidden
        // columns.
        history_->showModel(*db, modelId_, nomValue(QStringLiteral("MidPrice")),
                            nomValue(QStringLiteral("Valute")).toString());
    });
}

// N3, N4, N6 and N7 act on the current group or on all groups of the nomenclature.
void MainViews::N3Click() {
    nomGrid_->expandCurrent();
}
void MainViews::N4Click() {
    nomGrid_->collapseCurrent();
}
void MainViews::N6Click() {
    nomGrid_->expandAll();
}
void MainViews::N7Click() {
    nomGrid_->collapseAll();
}

void MainViews::pmnDeactivateClick() {
    store::Database* db = main_.database();
    // Nothing to do without a model, a database or rows.
    if (nomenclatureEmpty() || !db || modelId_ <= 0) return;
    const QString refused =
        QStringLiteral("Не можете да деактивирате артикул, \rот който има наличности в магазините!");
    bool stock = false;
    // A model with stock in any shop is refused before asking.
    if (!guarded([&] { stock = stockops::hasStock(*db, modelId_); })) return;
    if (stock) {
        kit::Messages::show(&main_, QStringLiteral("Съобщение"), refused, kit::Icon::Warning);
    } else if (kit::Messages::ask(
                   &main_, QStringLiteral("Деактивиране"),
                   QStringLiteral("Избраният артикул ще бъде деактивиран!\rЖелаете ли да продължите?"),
                   kit::Button::Yes)) {
        const int id = modelId_;
        auto result = stockops::DeactivateResult::NotFound;
        // The stock is checked again by deactivateModel, since goods may have been delivered on
        // another workstation since the first check.
        if (guarded([&] { result = stockops::deactivateModel(*db, id); })) {
            // Goods delivered meanwhile on another workstation keep the model active.
            if (result == stockops::DeactivateResult::HasStock)
                kit::Messages::show(&main_, QStringLiteral("Съобщение"), refused, kit::Icon::Warning);
            const int row = nomGrid_->findRow({id});
            // For any result other than HasStock the row is removed, when it is still there, and
            // modelStep moves to whatever row is current next.
            if (result != stockops::DeactivateResult::HasStock && row >= 0) {
                loading_ = true;
                nomGrid_->removeRows({row});
                loading_ = false;
                modelStep();
            }
        }
    }
    focusNomenclature();
}

void MainViews::btnAddClick() {
    // Does nothing when the path check fails; an empty nomenclature opens the models editor
    // through its command instead.
    if (!main_.CheckPathClick()) return;
    if (nomenclatureEmpty()) {
        commands_->run(QStringLiteral("mnModels"));
        return;
    }
    if (delivery_.shown && delivery_.shown()) {
        // A model already in the delivery is refused with a warning; an added model returns at
        // once, leaving the focus to the delivery.
        if (delivery_.contains && delivery_.contains(modelId_)) {
            kit::Messages::show(&main_, QStringLiteral("Съобщение"),
                                QStringLiteral("Този артикул вече е въведен в доставката"),
                                kit::Icon::Warning);
        } else if (delivery_.add) {
            delivery_.add(modelId_);
            return;
        }
    } else if (offer_.shown && offer_.shown() && offer_.add) {
        offer_.add(modelId_);
    }
    focusNomenclature();
}

void MainViews::btnNewArtClick() {
    // 0 opens the window for a new model.
    if (modelWindow_) modelWindow_(0);
}

void MainViews::btnEditArtClick() {
    // Editing needs a selected model.
    if (modelWindow_ && modelId_ > 0) modelWindow_(modelId_);
}

void MainViews::btnEditSNClick() {
    store::Database* db = main_.database();
    // Needs a serial window, a database, a stock row, a shop and a model; shop and model are
    // copied because the dialogs may change the selection.
    if (!serialWindow_ || !db || stockRows_ == 0 || shopId_ <= 0 || modelId_ <= 0) return;
    const int shop = shopId_;
    const int model = modelId_;
    bool away = false;
    // For a remote shop the user must confirm; the default answer is No, and anything but Yes
    // stops here.
    if (!guarded([&] { away = stockops::shopIsRemote(*db, shop); })) return;
    if (away &&
        kit::Messages::choose(
            &main_, QStringLiteral("Внимание"),
            QStringLiteral("След редакция на серийните номера в отдалечен магазин, задължително\rтрябва да "
                           "направите пълен експорт на наличността към този магазин.\rПреди това е "
                           "необходимо да изискате отчет за продажбите до момента\rот отдалечения магазин и "
                           "да ги импортирате\r\rЖелаете ли да продължите с редакцията?"),
            kit::Icon::Question, {kit::Button::Yes, kit::Button::No}, kit::Button::No) != kit::Button::Yes)
        return;

    stockops::SerialEditSession session;
    if (!guarded([&] { session = stockops::beginSerialEdit(*db, shop, model); })) return;
    // A shop locked by another session is refused with the shared lock text.
    if (session.locked()) {
        kit::Messages::show(&main_, QStringLiteral("Внимание"), store::kShopLockedText, kit::Icon::Warning);
        return;
    }
    serialWindow_(
        {.shopId = shop, .modelId = model, .stockCount = session.stockCount, .existing = session.existing});
    // The edit session is finished after the window closes, whatever the window did.
    guarded([&] { session.finish(); });
    // The shop is put back and its serials reread, since a refresh during the window may have
    // moved the selection.
    shopId_ = shop;
    stockRowStep();
    stockGrid_->setFocus();
}

void MainViews::btnDelAfterDostClick() {
    store::Database* db = main_.database();
    // The shop number comes from the service strip's field; a text that is not an integer does
    // nothing.
    const std::optional<qlonglong> shop = core::fmt::parseInteger(prFilter_->text());
    if (!db || !shop) return;
    guarded([&] {
        // The shop is unlocked only when it is locked.
        if (store::isShopLocked(*db, int(*shop))) store::unlockShop(*db, int(*shop));
    });
}

} // namespace shell
