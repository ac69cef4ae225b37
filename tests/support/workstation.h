#pragma once
#include "support/testenv.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace vt {

// A second workstation: a helper program of the tests (tests/<area>/helper_*.cpp) started on
// the same bases with a command; killed, as a crash would, when it goes out of scope.
class Workstation {
public:
    Workstation(const QString& helper, const TestBases& bases, const QStringList& command) {
        proc_.setProgram(helperPath(helper));
        proc_.setArguments(bases.helperArgs() + command);
        proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc_.start();
    }
    ~Workstation() { kill(); }
    Workstation(const Workstation&) = delete;
    Workstation& operator=(const Workstation&) = delete;

    // The first line the helper printed (kept), waiting up to `msecs` for it.
    QString answer(int msecs = 30000) {
        if (answer_.isEmpty()) answer_ = nextLine(msecs);
        return answer_;
    }
    QString nextLine(int msecs = 30000) {
        for (int i = 0; i < msecs / 100 && !proc_.canReadLine(); ++i)
            proc_.waitForReadyRead(100);
        return QString::fromUtf8(proc_.readLine()).trimmed();
    }
    void kill() {
        if (proc_.state() == QProcess::NotRunning) return;
        proc_.kill();
        proc_.waitForFinished(5000);
    }

private:
    QProcess proc_;
    QString answer_;
};

} // namespace vt
