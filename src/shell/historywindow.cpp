/*
 * Builds the "Справка" tool window: two grids with the same columns, sales above deliveries, and
 * an average-price label below them. showModel fills both grids from the stock queries for one
 * model and remembers its id; clear empties the grids and label and sets the id back to 0.
 * placeTopRight is a separate step that puts the window at its screen's corner.
 */
#include "shell/historywindow.h"

#include "core/formats.h"
#include "kit/grid/grid.h"
#include "stockops/browse.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace shell {

namespace {

// Both grids get these five columns and differ only in object name.
kit::Grid* historyGrid(QWidget* parent, const QString& name) {
    auto* grid = new kit::Grid(parent);
    grid->setObjectName(name);
    grid->setColumns({
        {.field = QStringLiteral("Data"),
         .caption = QStringLiteral("Дата"),
         .type = kit::ColumnType::Date,
         .width = 80},
        {.field = QStringLiteral("Price"),
         .caption = QStringLiteral("Цена"),
         .type = kit::ColumnType::Money,
         .width = 80},
        {.field = QStringLiteral("Val"), .caption = QStringLiteral("Вал."), .width = 40},
        {.field = QStringLiteral("Count"),
         .caption = QStringLiteral("Брой"),
         .type = kit::ColumnType::Int,
         .width = 45},
        {.field = QStringLiteral("Shop"), .caption = QStringLiteral("Магазин"), .width = 140},
    });
    // The rows come newest first; header clicks may sort them otherwise.
    return grid;
}

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

} // namespace

// A tool window that stays on top; WA_ShowWithoutActivating lets it appear without taking focus
// from the main window.
TfrmHistory::TfrmHistory(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmHistory"));
    setWindowTitle(QStringLiteral("Справка"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(caption(QStringLiteral("Продажби"), this));
    sales_ = historyGrid(this, QStringLiteral("grSales"));
    // Stretch 1 on each grid makes them share the extra height equally.
    layout->addWidget(sales_, 1);
    layout->addWidget(caption(QStringLiteral("Доставки"), this));
    deliveries_ = historyGrid(this, QStringLiteral("grDost"));
    layout->addWidget(deliveries_, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Усреднена цена:"), this));
    midPrice_ = new QLabel(this);
    midPrice_->setObjectName(QStringLiteral("lblMidPrice"));
    row->addWidget(midPrice_);
    row->addStretch();
    layout->addLayout(row);
    resize(420, 480);
}

void TfrmHistory::showModel(store::Database& db, int modelId, const QVariant& midPrice,
                            const QString& currency) {
    modelId_ = modelId;
    // A model id of 0 or below clears the window instead of running the queries.
    if (modelId <= 0) {
        clear();
        return;
    }
    sales_->setRecords(stockops::salesHistory(db, modelId));
    deliveries_->setRecords(stockops::deliveryHistory(db, modelId));
    // A null midPrice leaves the label empty; otherwise the label shows the formatted amount, a
    // space and the currency text.
    midPrice_->setText(
        midPrice.isNull() ? QString() : core::fmt::money(midPrice.toDouble()) + QLatin1Char(' ') + currency);
}

void TfrmHistory::clear() {
    modelId_ = 0;
    sales_->clearRows();
    deliveries_->clearRows();
    midPrice_->clear();
}

void TfrmHistory::placeTopRight() {
    // Falls back to the primary screen; with no screen at all the window is not moved.
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s) return;
    const QRect area = s->availableGeometry();
    const QRect frame = frameGeometry();
    // area.right() is the last pixel, hence the +1. For example, with the right edge at 1919 and a
    // frame 420 wide, x is 1500 and the frame spans 1500 to 1919.
    move(area.right() - frame.width() + 1, area.top());
}

} // namespace shell
