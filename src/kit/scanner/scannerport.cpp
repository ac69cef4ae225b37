/*
 * Stores, loads and applies the scanner's serial settings and reads the port. PortSettings moves
 * each field to and from text under the ComPort group; anything missing or unreadable falls back
 * to its default. ScannerPort opens a read-only QSerialPort with those settings and turns each
 * read into a received signal. PortPause and ScannerPort share pauseDepth_: while it is above zero
 * open() refuses, and the last pause to end reloads the settings when asked and opens the port.
 */
#include "kit/scanner/scannerport.h"

#include "core/settings.h"

#include <QSettings>

namespace kit {

namespace {
const QString kPort = QStringLiteral("Port");
const QString kBaudRate = QStringLiteral("BaudRate");
const QString kStopBits = QStringLiteral("StopBits");
const QString kDataBits = QStringLiteral("DataBits");
const QString kParity = QStringLiteral("Parity");
const QString kFlowControl = QStringLiteral("FlowControl");

// Enters the ComPort group and leaves it when the scope ends, on every return path.
struct GroupScope {
    QSettings& s;
    explicit GroupScope(QSettings& settings) : s(settings) {
        s.beginGroup(QLatin1String(core::keys::ComPort));
    }
    ~GroupScope() { s.endGroup(); }
};
} // namespace

QString PortSettings::parityText(QSerialPort::Parity p) {
    switch (p) {
    case QSerialPort::EvenParity:
        return QStringLiteral("Even");
    case QSerialPort::OddParity:
        return QStringLiteral("Odd");
    case QSerialPort::SpaceParity:
        return QStringLiteral("Space");
    case QSerialPort::MarkParity:
        return QStringLiteral("Mark");
    // Any other value is stored as "None"; the two functions below fall back the same way to "1"
    // and "None".
    default:
        return QStringLiteral("None");
    }
}

QString PortSettings::stopBitsText(QSerialPort::StopBits s) {
    switch (s) {
    case QSerialPort::OneAndHalfStop:
        return QStringLiteral("1.5");
    case QSerialPort::TwoStop:
        return QStringLiteral("2");
    default:
        return QStringLiteral("1");
    }
}

QString PortSettings::flowControlText(QSerialPort::FlowControl f) {
    switch (f) {
    case QSerialPort::HardwareControl:
        return QStringLiteral("Hardware");
    case QSerialPort::SoftwareControl:
        return QStringLiteral("Software");
    default:
        return QStringLiteral("None");
    }
}

PortSettings PortSettings::load(QSettings& settings) {
    PortSettings r;
    GroupScope g(settings);
    const QString port = settings.value(kPort).toString().trimmed();
    if (!port.isEmpty()) r.port = port;
    bool ok = false;
    // Read as text and parsed, so "abc", "0" or a negative number keep 9600.
    const int baud = settings.value(kBaudRate).toString().toInt(&ok);
    if (ok && baud > 0) r.baudRate = baud;
    const int bits = settings.value(kDataBits).toString().toInt(&ok);
    // Data5 to Data8 have the values 5 to 8, so the number casts straight to the enum: "7" gives
    // Data7, while "9" keeps Data8.
    if (ok && bits >= 5 && bits <= 8) r.dataBits = static_cast<QSerialPort::DataBits>(bits);
    const QString parity = settings.value(kParity).toString();
    // Compared case-insensitively, so "even" gives EvenParity; text that matches no value keeps
    // NoParity.
    for (auto p : {QSerialPort::NoParity, QSerialPort::EvenParity, QSerialPort::OddParity,
                   QSerialPort::SpaceParity, QSerialPort::MarkParity})
        if (parity.compare(parityText(p), Qt::CaseInsensitive) == 0) r.parity = p;
    const QString stop = settings.value(kStopBits).toString();
    // Compared exactly: "1.5" gives OneAndHalfStop, and anything unmatched keeps OneStop.
    for (auto s : {QSerialPort::OneStop, QSerialPort::OneAndHalfStop, QSerialPort::TwoStop})
        if (stop == stopBitsText(s)) r.stopBits = s;
    const QString flow = settings.value(kFlowControl).toString();
    for (auto f : {QSerialPort::NoFlowControl, QSerialPort::HardwareControl, QSerialPort::SoftwareControl})
        if (flow.compare(flowControlText(f), Qt::CaseInsensitive) == 0) r.flowControl = f;
    return r;
}

void PortSettings::save(QSettings& settings) const {
    GroupScope g(settings);
    settings.setValue(kPort, port);
    settings.setValue(kBaudRate, QString::number(baudRate));
    settings.setValue(kStopBits, stopBitsText(stopBits));
    settings.setValue(kDataBits, QString::number(static_cast<int>(dataBits)));
    settings.setValue(kParity, parityText(parity));
    settings.setValue(kFlowControl, flowControlText(flowControl));
}

bool PortSettings::writeDefaultsIfMissing(QSettings& settings) {
    // Checks only that the group exists, so a group with some keys missing is left alone and load
    // supplies defaults for those keys.
    if (settings.childGroups().contains(QLatin1String(core::keys::ComPort))) return false;
    PortSettings().save(settings);
    return true;
}

ScannerPort::ScannerPort(QObject* parent) : QObject(parent) {
    connect(&port_, &QSerialPort::readyRead, this, &ScannerPort::onReadyRead);
}

ScannerPort::~ScannerPort() {
    close();
}

void ScannerPort::loadSettings() {
    core::Settings s;
    // Only replaces settings_; an open port keeps its old line settings until it is closed and
    // opened again.
    settings_ = PortSettings::load(s.raw());
}

bool ScannerPort::open() {
    // Refused while paused, so nothing reopens the port behind a PortPause.
    if (pauseDepth_ > 0) return false;
    // An open port is left as it is, so new settings apply only after close().
    if (port_.isOpen()) return true;
    port_.setPortName(settings_.port);
    if (!port_.open(QIODevice::ReadOnly)) return false;
    // A port that refuses one of the line settings still reads: each setter's failure is
    // left alone, like the failure to open.
    port_.setBaudRate(settings_.baudRate);
    port_.setDataBits(settings_.dataBits);
    port_.setParity(settings_.parity);
    port_.setStopBits(settings_.stopBits);
    port_.setFlowControl(settings_.flowControl);
    // DTR is turned off, and so is RTS unless hardware flow control drives it.
    port_.setDataTerminalReady(false);
    if (settings_.flowControl != QSerialPort::HardwareControl) port_.setRequestToSend(false);
    // Drops any error a refused setter left, so the port starts without one.
    port_.clearError();
    return true;
}

void ScannerPort::close() {
    if (port_.isOpen()) port_.close();
}

bool ScannerPort::isOpen() const {
    return port_.isOpen();
}

void ScannerPort::onReadyRead() {
    const QByteArray bytes = port_.readAll();
    // A read event with no bytes sends no signal.
    if (bytes.isEmpty()) return;
    // Scanners send plain ASCII; anything else is shown as Latin-1 rather than dropped.
    Q_EMIT received(QString::fromLatin1(bytes));
}

PortPause::PortPause(ScannerPort* port, bool reloadSettings) : port_(port), reload_(reloadSettings) {
    if (!port_) return;
    // Counted before closing, so the port is already paused when it closes.
    ++port_->pauseDepth_;
    port_->close();
}

PortPause::~PortPause() {
    // The QPointer is null when the ScannerPort was destroyed during the pause.
    if (!port_) return;
    // With two nested pauses the depth goes from 0 to 1 to 2; the inner one ends at 1 and returns,
    // and the outer one reaches 0 and reopens.
    if (--port_->pauseDepth_ > 0) return;
    // Reloads before opening so the reopened port uses settings changed in the meantime. It opens
    // whether or not the port was open before the pause.
    if (reload_) port_->loadSettings();
    port_->open();
}

} // namespace kit
