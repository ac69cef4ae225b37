#pragma once
#include "kit/scanner/scannerport.h"

#include <QDialog>
#include <QWidget>

class QComboBox;
class QPlainTextEdit;
class QPushButton;

namespace kit {

// The port setup dialog: port, speed, data bits, parity, stop bits and flow control.
class ScannerSetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit ScannerSetupDialog(const PortSettings& current, QWidget* parent = nullptr);
    PortSettings settings() const;
    void setSettings(const PortSettings& s);

private:
    QComboBox* cbPort_;
    QComboBox* cbBaud_;
    QComboBox* cbDataBits_;
    QComboBox* cbParity_;
    QComboBox* cbStopBits_;
    QComboBox* cbFlow_;
};

// The scanner's test page of the program settings window: every character received on its
// own port is shown in the test box; "Настройка на четеца" sets the port up and stores the
// settings under "ComPort". The port is open while the page is shown.
class ScannerTestPage : public QWidget {
    Q_OBJECT
public:
    // Writes the default port settings when the group "ComPort" is missing, then loads them.
    explicit ScannerTestPage(QWidget* parent = nullptr);

    ScannerPort* port() { return &port_; }
    QString testText() const;
    // What "Настройка на четеца" does after its dialog: store, reopen, clear the test box.
    void applySetup(const PortSettings& s);

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void btnSetupClick();

    ScannerPort port_;
    QPlainTextEdit* memTest_;
    QPushButton* btnSetup_;
};

} // namespace kit
