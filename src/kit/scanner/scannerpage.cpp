/*
 * Builds the scanner's settings page and its port setup dialog. When created, the page loads the
 * stored port settings into its own ScannerPort. It keeps that port open while the page is shown
 * and appends each received text to a read-only test box. The setup button opens
 * ScannerSetupDialog prefilled from the port's current settings; only an accepted dialog goes
 * through applySetup, which stores the settings, closes and reopens the port so the new values
 * take effect, and empties the test box. Each serial combo box keeps the int of its QSerialPort
 * enum as item data, which setSettings and settings() convert both ways.
 */
#include "kit/scanner/scannerpage.h"

#include "core/settings.h"
#include "kit/dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QVBoxLayout>

namespace kit {

namespace {
// Selects the item whose data is the enum's int. When no item has it, the current choice stays,
// which after construction is the first item of the list.
template <typename T> void selectData(QComboBox* box, T value) {
    const int i = box->findData(QVariant::fromValue(static_cast<int>(value)));
    if (i >= 0) box->setCurrentIndex(i);
}
// Reads the selected item's data back into the enum, relying on every item of these boxes carrying
// the enum's int as data.
template <typename T> T dataOf(const QComboBox* box) {
    return static_cast<T>(box->currentData().toInt());
}
} // namespace

ScannerSetupDialog::ScannerSetupDialog(const PortSettings& current, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgPortSetup"));
    setWindowTitle(QStringLiteral("Настройка на четеца"));
    cbPort_ = new QComboBox(this);
    cbPort_->setObjectName(QStringLiteral("cbPort"));
    // Editable so that a port that is not listed, for instance one not plugged in, can still be
    // typed in.
    cbPort_->setEditable(true);
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        cbPort_->addItem(info.systemLocation());
    cbBaud_ = new QComboBox(this);
    cbBaud_->setObjectName(QStringLiteral("cbBaud"));
    for (int b : {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200})
        cbBaud_->addItem(QString::number(b), b);
    cbDataBits_ = new QComboBox(this);
    cbDataBits_->setObjectName(QStringLiteral("cbDataBits"));
    for (int b : {5, 6, 7, 8})
        cbDataBits_->addItem(QString::number(b), b);
    cbParity_ = new QComboBox(this);
    cbParity_->setObjectName(QStringLiteral("cbParity"));
    for (auto p : {QSerialPort::NoParity, QSerialPort::EvenParity, QSerialPort::OddParity,
                   QSerialPort::SpaceParity, QSerialPort::MarkParity})
        cbParity_->addItem(PortSettings::parityText(p), static_cast<int>(p));
    cbStopBits_ = new QComboBox(this);
    cbStopBits_->setObjectName(QStringLiteral("cbStopBits"));
    for (auto s : {QSerialPort::OneStop, QSerialPort::OneAndHalfStop, QSerialPort::TwoStop})
        cbStopBits_->addItem(PortSettings::stopBitsText(s), static_cast<int>(s));
    cbFlow_ = new QComboBox(this);
    cbFlow_->setObjectName(QStringLiteral("cbFlowControl"));
    for (auto f : {QSerialPort::NoFlowControl, QSerialPort::HardwareControl, QSerialPort::SoftwareControl})
        cbFlow_->addItem(PortSettings::flowControlText(f), static_cast<int>(f));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Порт"), cbPort_);
    form->addRow(QStringLiteral("Скорост"), cbBaud_);
    form->addRow(QStringLiteral("Битове данни"), cbDataBits_);
    form->addRow(QStringLiteral("Четност"), cbParity_);
    form->addRow(QStringLiteral("Стоп битове"), cbStopBits_);
    form->addRow(QStringLiteral("Управление на потока"), cbFlow_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Runs last because setSettings needs every combo box already filled.
    setSettings(current);
}

void ScannerSetupDialog::setSettings(const PortSettings& s) {
    // A stored port that is not among the available ones is added, so it stays shown and selected
    // instead of falling back to the first listed port.
    if (cbPort_->findText(s.port) < 0) cbPort_->addItem(s.port);
    cbPort_->setCurrentText(s.port);
    // The same for a rate outside the list: a stored 14400 becomes an extra item "14400", which
    // findData then finds.
    if (cbBaud_->findData(s.baudRate) < 0) cbBaud_->addItem(QString::number(s.baudRate), s.baudRate);
    cbBaud_->setCurrentIndex(cbBaud_->findData(s.baudRate));
    selectData(cbDataBits_, s.dataBits);
    selectData(cbParity_, s.parity);
    selectData(cbStopBits_, s.stopBits);
    selectData(cbFlow_, s.flowControl);
}

PortSettings ScannerSetupDialog::settings() const {
    PortSettings s;
    // Starts from the defaults, so an empty or blank port text keeps the default port name.
    const QString port = cbPort_->currentText().trimmed();
    if (!port.isEmpty()) s.port = port;
    s.baudRate = cbBaud_->currentData().toInt();
    s.dataBits = dataOf<QSerialPort::DataBits>(cbDataBits_);
    s.parity = dataOf<QSerialPort::Parity>(cbParity_);
    s.stopBits = dataOf<QSerialPort::StopBits>(cbStopBits_);
    s.flowControl = dataOf<QSerialPort::FlowControl>(cbFlow_);
    return s;
}

ScannerTestPage::ScannerTestPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tsScanner"));
    {
        // Scoped so this store ends before loadSettings opens a store of its own.
        core::Settings s;
        PortSettings::writeDefaultsIfMissing(s.raw());
    }
    port_.loadSettings();

    auto* heading = new QLabel(QStringLiteral("Тестов прозорец на баркод-четеца"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    auto* notes =
        new QLabel(QStringList{QStringLiteral("УКАЗАНИЯ"),
                               QStringLiteral("Погледнете в книжката на баркод-четеца как да направите "
                                              "настройките, "),
                               QStringLiteral("за да работи коректно Вашия четец"),
                               QStringLiteral("След това изберете COM порта, към който сте свързали Вашия "),
                               QStringLiteral("баркод-четец. "),
                               QStringLiteral("Нактая тествайте четеца, като сканирате произволен баркод")}
                       .join(QLatin1Char('\n')),
                   this);
    notes->setObjectName(QStringLiteral("lblNotes"));
    memTest_ = new QPlainTextEdit(this);
    memTest_->setObjectName(QStringLiteral("memTest"));
    memTest_->setReadOnly(true);
    btnSetup_ = new QPushButton(QStringLiteral("Настройка на четеца"), this);
    btnSetup_->setObjectName(QStringLiteral("btnSetup"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(notes);
    layout->addWidget(memTest_, 1);
    layout->addWidget(btnSetup_, 0, Qt::AlignLeft);

    connect(&port_, &ScannerPort::received, this, [this](const QString& text) {
        // Moves to the end first, so a click or selection inside the box never makes received text
        // land in the middle.
        memTest_->moveCursor(QTextCursor::End);
        memTest_->insertPlainText(text);
    });
    connect(btnSetup_, &QPushButton::clicked, this, &ScannerTestPage::btnSetupClick);
}

QString ScannerTestPage::testText() const {
    return memTest_->toPlainText();
}

void ScannerTestPage::btnSetupClick() {
    // Prefilled from the settings the port uses now, not from the store.
    ScannerSetupDialog dlg(port_.settings(), this);
    if (kit::Dialogs::accepted(dlg)) applySetup(dlg.settings());
}

void ScannerTestPage::applySetup(const PortSettings& s) {
    {
        // Written to the store, in its own scope, before the port is touched.
        core::Settings store;
        s.save(store.raw());
    }
    // Captured before close() because close() changes it. open() returns at once on an open port,
    // so closing is what makes the new settings apply. The port reopens when it was open or the
    // page is visible; while a PortPause holds the port, open() does nothing.
    const bool wasOpen = port_.isOpen();
    port_.close();
    port_.setSettings(s);
    if (wasOpen || isVisible()) port_.open();
    // Drops text that was received under the old settings.
    memTest_->clear();
}

void ScannerTestPage::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The open may fail, in which case the test box simply stays empty.
    port_.open();
}

void ScannerTestPage::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    // The page reads the port only while it is shown.
    port_.close();
}

} // namespace kit
