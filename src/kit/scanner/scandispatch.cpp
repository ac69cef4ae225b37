/*
 * Routes a finished goods code to one screen. dispatch() walks a priority list of contexts, which
 * differs for scanned and typed codes, and hands the code to the first registered context whose
 * shown() test is true. Screens register a Handler with add(), mostly built by the factories
 * below. These check the code's length, look it up through callbacks, warn with the goods-code
 * window as parent, then clear and close that window. defineContext() adds further contexts to
 * both lists at run time.
 */
#include "kit/scanner/scandispatch.h"

#include "kit/messages.h"
#include "kit/scanner/goodscodewindow.h"

namespace kit::scan {

namespace {
const QString kError = QStringLiteral("Грешка");
const QString kMessage = QStringLiteral("Съобщение");
const QString kNotFound = QStringLiteral("Не е намерен артикул с този код");
const QString kTooLong = QStringLiteral("Кодът може да е с максимална дължина 13 символа!");
const QString kLineNotFound = QStringLiteral("Този код не е намерен");
const QString kAskNewModel =
    QStringLiteral("Не е намерен артикул с такъв код!\rЖелаете ли да въведете нов артикул с този код?");
const QString kSerialNotFound = QStringLiteral("Не е намерен такъв сериен номер");

// The nomenclature editor and the price revision end the text with "!" for port codes.
QString notFoundText(const Event& e, bool bangForPort) {
    return bangForPort && e.origin == Origin::Port ? kNotFound + QLatin1Char('!') : kNotFound;
}

// Every warning has the title kError; only the icon varies, Warning unless given.
void warn(const Event& e, const QString& text, Icon icon = Icon::Warning) {
    Messages::show(e.parentWidget(), kError, text, icon);
}

void run(const std::function<void()>& f) {
    if (f) f();
}
} // namespace

QWidget* Event::parentWidget() const {
    return window;
}
void Event::clear() {
    if (window) window->clear();
}
void Event::close() {
    if (window) window->close();
}
void Event::clearAndClose() {
    clear();
    close();
}

Dispatch& Dispatch::instance() {
    // One shared instance, built on first use; GoodsCodeWindow uses it when given no dispatch.
    static Dispatch d;
    return d;
}

void Dispatch::add(Context context, QObject* owner, ShownFn shown, Handler handler) {
    // A second add() for the same context replaces the first; `owned` makes an entry given an
    // owner lapse once that owner reads null, while one added with nullptr never lapses.
    entries_.insert(static_cast<int>(context),
                    Entry{owner, owner != nullptr, std::move(shown), std::move(handler)});
}

void Dispatch::remove(Context context) {
    entries_.remove(static_cast<int>(context));
}

bool Dispatch::has(Context context) const {
    const auto it = entries_.constFind(static_cast<int>(context));
    return it != entries_.constEnd() && (!it->owned || it->owner);
}

namespace {
QList<Context>& orderList(Origin origin) {
    // For a scanned code SerialNumbers and Delivery are asked before SalesBasket and Scrapping,
    // for a typed one after them; MainWindow is last in both. The lists stay mutable for
    // defineContext().
    static QList<Context> port{Context::DeliveryReport, Context::PriceRevision,  Context::NomenclatureEditor,
                               Context::ModelWindow,    Context::NewModelWindow, Context::SerialNumbers,
                               Context::Delivery,       Context::SalesBasket,    Context::Scrapping,
                               Context::MainWindow};
    static QList<Context> typed{Context::DeliveryReport, Context::PriceRevision,  Context::NomenclatureEditor,
                                Context::ModelWindow,    Context::NewModelWindow, Context::SalesBasket,
                                Context::Scrapping,      Context::SerialNumbers,  Context::Delivery,
                                Context::MainWindow};
    return origin == Origin::Port ? port : typed;
}

QHash<QString, Context>& definedContexts() {
    static QHash<QString, Context> defined;
    return defined;
}
} // namespace

const QList<Context>& Dispatch::order(Origin origin) {
    return orderList(origin);
}

Context Dispatch::defineContext(const QString& name, Context beforePort, Context beforeTyped) {
    QHash<QString, Context>& defined = definedContexts();
    // Defining a name again returns its first context and leaves both lists untouched, whatever
    // positions are asked for.
    if (const auto it = defined.constFind(name); it != defined.constEnd()) return *it;
    // New contexts are numbered past MainWindow in the order defined: the first gets MainWindow +
    // 1, the second MainWindow + 2.
    const Context c = Context(int(Context::MainWindow) + 1 + int(defined.size()));
    defined.insert(name, c);
    for (auto [origin, before] :
         {std::pair{Origin::Port, beforePort}, std::pair{Origin::Typed, beforeTyped}}) {
        QList<Context>& list = orderList(origin);
        const qsizetype at = list.indexOf(before);
        // A `before` absent from the list puts the new context at the end, after MainWindow.
        list.insert(at < 0 ? list.size() : at, c);
    }
    return c;
}

QString Dispatch::contextName(Context context) {
    // A built-in context has no entry here, so its name comes back as an empty string.
    return definedContexts().key(context);
}

std::optional<Context> Dispatch::dispatch(const QString& code, Origin origin, GoodsCodeWindow* window) {
    for (Context c : order(origin)) {
        auto it = entries_.find(static_cast<int>(c));
        if (it == entries_.end()) continue;
        if (it->owned && !it->owner) { // its window is gone
            entries_.erase(it);
            continue;
        }
        // A registered context that is not shown, or lacks a shown test or a handler, passes the
        // code on; only the first that takes it is asked.
        if (!it->shown || !it->shown() || !it->handler) continue;
        // A copy: the handler may register or remove contexts while it runs.
        const Handler handler = it->handler;
        Event e{code, origin, c, window};
        handler(e);
        return c;
    }
    // When no screen takes the code it is dropped: the window is still cleared and closed, and the
    // caller gets no context.
    Event e{code, origin, Context::MainWindow, window};
    e.clearAndClose();
    return std::nullopt;
}

Handler selectModel(std::function<bool(const QString&)> findAndSelect, std::function<void()> focus) {
    return [findAndSelect, focus](Event& e) {
        // An over-long code is never looked up; only the nomenclature editor adds "!" to a scanned
        // code's warning. The window closes before focus runs.
        const bool found = e.code.size() <= kMaxGoodsCode && findAndSelect && findAndSelect(e.code);
        if (!found) warn(e, notFoundText(e, e.context == Context::NomenclatureEditor));
        e.clearAndClose();
        run(focus);
    };
}

Handler fillCode(std::function<void(const QString&)> setCode, std::function<bool()> codeFieldEnabled) {
    return [setCode, codeFieldEnabled](Event& e) {
        if (codeFieldEnabled && !codeFieldEnabled()) {
            e.clearAndClose();
            return;
        }
        if (e.code.size() <= kMaxGoodsCode) {
            if (setCode) setCode(e.code);
        } else {
            // A typed code that is too long gets the error icon, a scanned one the warning icon.
            warn(e, kTooLong, e.origin == Origin::Typed ? Icon::Error : Icon::Warning);
        }
        e.clearAndClose();
    };
}

Handler findRevisionLine(std::function<bool(const QString&)> findAndSelect, std::function<void()> focus) {
    return [findAndSelect, focus](Event& e) {
        if (e.code.size() > kMaxGoodsCode) {
            // An over-long code gets the not-found text, with "!" when scanned, and focus is not
            // moved.
            warn(e, notFoundText(e, true));
            e.clearAndClose();
            return;
        }
        if (!findAndSelect || !findAndSelect(e.code)) warn(e, kLineNotFound);
        e.clearAndClose();
        run(focus);
    };
}

Handler searchField(std::function<void(const QString&)> put, std::function<void()> focus) {
    return [put, focus](Event& e) {
        if (put && e.code.size() <= kMaxSerialNumber) put(e.code);
        e.clearAndClose();
        run(focus);
    };
}

Handler addSerial(std::function<void()> cancelEditing, std::function<bool()> roomForMore,
                  std::function<void(const QString&)> insertAndSave) {
    return [cancelEditing, roomForMore, insertAndSave](Event& e) {
        // Editing is cancelled for every code, also one then dropped for its length or for lack of
        // room.
        run(cancelEditing);
        if (e.code.size() <= kMaxSerialNumber && roomForMore && roomForMore() && insertAndSave)
            insertAndSave(e.code);
        e.clearAndClose();
    };
}

Handler delivery(DeliveryHooks hooks) {
    return [hooks](Event& e) {
        if (e.code.size() > kMaxGoodsCode) {
            // Here the plain not-found text, without "!", and focus returns to the nomenclature.
            warn(e, kNotFound);
            e.clearAndClose();
            run(hooks.focusNomenclature);
            return;
        }
        if (hooks.findModel && hooks.findModel(e.code)) {
            e.clearAndClose();
            run(hooks.addSelectedModel);
            return;
        }
        // On yes the code is copied, the window closed before createModel runs and cleared only
        // after it.
        if (Messages::ask(e.parentWidget(), kMessage, kAskNewModel, kit::Button::Yes)) {
            const QString code = e.code;
            e.close();
            if (hooks.createModel) hooks.createModel(code);
            e.clear();
        } else {
            e.clearAndClose();
        }
    };
}

Handler stockWindow(StockWindowHooks hooks) {
    return [hooks](Event& e) {
        // Without the line panel the code is a goods code looked up in the stock; with it, a
        // serial number, checked only while the serial list is shown.
        const bool line = hooks.linePanelShown && hooks.linePanelShown();
        if (!line) {
            const bool shortCode = e.code.size() <= kMaxGoodsCode;
            if (shortCode && hooks.findStockRow && hooks.findStockRow(e.code)) {
                e.clearAndClose();
                run(hooks.take);
            } else {
                // An unknown code is an error; one too long for a goods code only a warning.
                warn(e, kNotFound, shortCode ? Icon::Error : Icon::Warning);
                e.clearAndClose();
                run(hooks.focusStock);
            }
            return;
        }
        // With the line panel but no serial list the code is ignored; a serial that is found gets
        // no message.
        if (hooks.serialListShown && hooks.serialListShown()) {
            if (e.code.size() > kMaxSerialNumber || !hooks.findSerial || !hooks.findSerial(e.code))
                warn(e, kSerialNotFound, Icon::Error);
        }
        e.clearAndClose();
    };
}

} // namespace kit::scan
