#pragma once
// For tests only: reports through Qt Test.
#include "kit/dialogs.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <functional>
#include <typeinfo>

namespace kit {

// A dialog script for tests. Each dialog a window opens through kit::Dialogs goes to the step
// written for its class or its objectName: the dialog is shown (not modal), the step works it
// (types, clicks, accepts or rejects; a dialog it opens goes through the script in turn) and
// its result comes back; a dialog the step left open is hidden with the result it has. A
// dialog with no step is a test failure and comes back rejected at once, so a forgotten step
// never waits for a person. A window shown without waiting (Dialogs::show) goes to its step,
// if it has one, and stays open. Installed for its lifetime; the script before it comes back
// afterwards.
class ScriptedDialogs : public DialogScript {
public:
    ScriptedDialogs() : previous_(Dialogs::script()) { Dialogs::setScript(this); }
    ~ScriptedDialogs() override { Dialogs::setScript(previous_); }
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    // Every dialog of class W (or named `name`) opened from now on goes to `step`, until off()
    // or another on() for it.
    template <class W> void on(std::function<void(W&)> step) {
        add(typeKey<W>(), classMatch<W>(), cast(std::move(step)), false);
    }
    void on(const QString& name, std::function<void(QDialog&)> step) {
        add(name, nameMatch(name), std::move(step), false);
    }
    // The next such dialog only; queued steps answer before the standing ones, in their order.
    template <class W> void once(std::function<void(W&)> step) {
        add(typeKey<W>(), classMatch<W>(), cast(std::move(step)), true);
    }
    void once(const QString& name, std::function<void(QDialog&)> step) {
        add(name, nameMatch(name), std::move(step), true);
    }
    template <class W> void off() { drop(typeKey<W>()); }
    void off(const QString& name) { drop(name); }
    void clear() {
        steps_.clear();
        seen_.clear();
        missed_.clear();
    }

    // The dialogs opened, in order, by objectName (the class name when it has none).
    const QStringList& seen() const { return seen_; }
    // Those of them that had no step.
    const QStringList& missed() const { return missed_; }

    static QString nameOf(const QDialog& dialog) {
        return dialog.objectName().isEmpty() ? QString::fromLatin1(dialog.metaObject()->className())
                                             : dialog.objectName();
    }

    bool takes(const QDialog& dialog) const override { return find(dialog) >= 0; }

    int run(QDialog& dialog) override {
        const QString name = nameOf(dialog);
        seen_ << name;
        const qsizetype at = find(dialog);
        if (at < 0) {
            missed_ << name;
            QTest::qFail(qPrintable(QStringLiteral("a dialog was opened with no step for it: %1").arg(name)),
                         __FILE__, __LINE__);
            return QDialog::Rejected;
        }
        // A copy: the step may change the script while it works.
        const std::function<void(QDialog&)> work = steps_.at(at).work;
        if (steps_.at(at).once) steps_.removeAt(at);
        QPointer<QDialog> guard(&dialog);
        dialog.setResult(QDialog::Rejected);
        dialog.show();
        work(dialog);
        if (!guard) return QDialog::Rejected;
        if (dialog.isVisible()) dialog.hide();
        return dialog.result();
    }

    void opened(QDialog& dialog) override {
        const qsizetype at = find(dialog);
        if (at < 0) return;
        seen_ << nameOf(dialog);
        const std::function<void(QDialog&)> work = steps_.at(at).work;
        if (steps_.at(at).once) steps_.removeAt(at);
        work(dialog);
    }

private:
    struct Step {
        QString key;
        std::function<bool(const QDialog&)> matches;
        std::function<void(QDialog&)> work;
        bool once = false;
    };

    template <class W> static QString typeKey() { return QString::fromLatin1(typeid(W).name()); }
    template <class W> static std::function<bool(const QDialog&)> classMatch() {
        return [](const QDialog& d) { return dynamic_cast<const W*>(&d) != nullptr; };
    }
    static std::function<bool(const QDialog&)> nameMatch(const QString& name) {
        return [name](const QDialog& d) { return d.objectName() == name; };
    }
    template <class W> static std::function<void(QDialog&)> cast(std::function<void(W&)> step) {
        return [step = std::move(step)](QDialog& d) { step(dynamic_cast<W&>(d)); };
    }

    void add(const QString& key, std::function<bool(const QDialog&)> matches,
             std::function<void(QDialog&)> work, bool once) {
        if (!once) drop(key, false);
        steps_.append({key, std::move(matches), std::move(work), once});
    }
    void drop(const QString& key, bool queued = true) {
        steps_.removeIf([&](const Step& s) { return s.key == key && (queued || !s.once); });
    }
    // The first queued step for the dialog, else the newest standing one.
    qsizetype find(const QDialog& dialog) const {
        for (qsizetype i = 0; i < steps_.size(); ++i)
            if (steps_.at(i).once && steps_.at(i).matches(dialog)) return i;
        for (qsizetype i = steps_.size() - 1; i >= 0; --i)
            if (!steps_.at(i).once && steps_.at(i).matches(dialog)) return i;
        return -1;
    }

    QList<Step> steps_;
    QStringList seen_;
    QStringList missed_;
    DialogScript* previous_;
};

} // namespace kit
