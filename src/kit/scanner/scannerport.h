#pragma once
#include <QObject>
#include <QPointer>
#include <QSerialPort>
#include <QString>

class QSettings;

namespace kit {

// The serial settings of the barcode scanner, kept as text values under the settings group
// "ComPort": "Port", "BaudRate", "StopBits", "DataBits", "Parity", "FlowControl".
struct PortSettings {
    // The first serial port of the machine stands where the old default named COM1.
    QString port = QStringLiteral("/dev/ttyS0");
    qint32 baudRate = 9600;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    QSerialPort::FlowControl flowControl = QSerialPort::NoFlowControl;

    bool operator==(const PortSettings&) const = default;

    // Reads the group "ComPort"; a missing or unreadable value keeps its default.
    static PortSettings load(QSettings& settings);
    void save(QSettings& settings) const;
    // Writes the defaults when the group "ComPort" does not exist yet; true when it wrote.
    static bool writeDefaultsIfMissing(QSettings& settings);

    // The stored texts ("9600", "8", "None", "1", "1.5", "Hardware" ...).
    static QString parityText(QSerialPort::Parity p);
    static QString stopBitsText(QSerialPort::StopBits s);
    static QString flowControlText(QSerialPort::FlowControl f);
};

// The scanner's serial port: open, close, and the received characters as text. Failures to
// open are not errors anywhere: the scanner then simply does nothing.
class ScannerPort : public QObject {
    Q_OBJECT
public:
    explicit ScannerPort(QObject* parent = nullptr);
    ~ScannerPort() override;

    // Reads the settings of the group "ComPort" from the application's settings store.
    void loadSettings();
    void setSettings(const PortSettings& s) { settings_ = s; }
    const PortSettings& settings() const { return settings_; }

    // Opens the port with the current settings, the DTR and RTS lines off. Returns whether
    // it is open; callers ignore a failure.
    bool open();
    void close();
    bool isOpen() const;
    // While a PortPause is alive the port stays closed and open() does nothing.
    bool isPaused() const { return pauseDepth_ > 0; }

Q_SIGNALS:
    // The characters of one read event, as text.
    void received(const QString& text);

private:
    friend class PortPause;
    void onReadyRead();
    QSerialPort port_;
    PortSettings settings_;
    int pauseDepth_ = 0;
};

// Closes the port for the life of a window opened over the scanner's owner and opens it again
// afterwards, failures ignored:
//     { kit::PortPause pause(port); dialog.exec(); }
// Pauses nest: the port opens again only when the outermost pause ends. A null port is allowed
// (no scanner) and does nothing.
// With reloadSettings the port settings are read again before reopening (after the program
// settings window, where they may have changed).
class PortPause {
public:
    explicit PortPause(ScannerPort* port, bool reloadSettings = false);
    ~PortPause();
    PortPause(const PortPause&) = delete;
    PortPause& operator=(const PortPause&) = delete;

private:
    QPointer<ScannerPort> port_;
    bool reload_;
};

} // namespace kit
