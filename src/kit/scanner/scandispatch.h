#pragma once
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace kit {
class GoodsCodeWindow;
}

namespace kit::scan {

// A goods code has at most 13 characters, a serial number at most 25.
inline constexpr int kMaxGoodsCode = 13;
inline constexpr int kMaxSerialNumber = 25;

// The windows that act on a scanned or confirmed code. Each window registers its context
// with the dispatch when it is created and the registration ends when the window (its owner
// object) is destroyed:
//
//   DeliveryReport      delivery report window: its search field          -> searchField()
//   PriceRevision       price revision window: a line of the revision list -> findRevisionLine()
//   NomenclatureEditor  nomenclature editor, while its model window is not shown -> selectModel()
//   ModelWindow         the editor's model window: fills the goods code    -> fillCode()
//   NewModelWindow      the main window's new-model window                 -> fillCode(.., enabled)
//   SalesBasket         sales basket (reads its own port)                  -> stockWindow()
//   Scrapping           scrapping window (reads its own port)              -> stockWindow()
//   SerialNumbers       serial-number window: adds a serial line            -> addSerial()
//   Delivery            delivery window: adds the model or offers a new one -> delivery()
//   MainWindow          the main window itself: selects the model          -> selectModel()
//
// The "shown" test of each registration says whether that window is the one the user works
// in (visible, and for the nomenclature editor: its model window is not visible). The first
// shown context in order() handles the code.
//
// A window of another area takes part without a change here: its area defines a context of
// its own, placed before one of the contexts above, and registers its handler for it:
//
//   static const auto kOffer = kit::scan::Dispatch::defineContext(
//       "Offer", kit::scan::Context::MainWindow, kit::scan::Context::MainWindow);
//   kit::scan::Dispatch::instance().add(kOffer, this, [this] { return isVisible(); },
//                                       [this](kit::scan::Event& e) { ...; e.clearAndClose(); });
enum class Context {
    DeliveryReport,
    PriceRevision,
    NomenclatureEditor,
    ModelWindow,
    NewModelWindow,
    SalesBasket,
    Scrapping,
    SerialNumbers,
    Delivery,
    MainWindow
};

// Port: a code completed by CR LF from a scanner port. Typed: confirmed with "Да".
enum class Origin { Port, Typed };

// One code on its way to a window, with what the handler does to the goods-code window.
struct Event {
    QString code;
    Origin origin = Origin::Port;
    Context context = Context::MainWindow;
    GoodsCodeWindow* window = nullptr;

    QWidget* parentWidget() const; // for message boxes
    void clear();                  // empties the goods-code field
    void close();                  // hides the goods-code window
    void clearAndClose();
};

using ShownFn = std::function<bool()>;
using Handler = std::function<void(Event&)>;

class Dispatch {
public:
    // The application's dispatch, shared by the goods-code window and every window.
    static Dispatch& instance();

    // Registers (or replaces) the handler of a context. When owner is given, the
    // registration goes away with it.
    void add(Context context, QObject* owner, ShownFn shown, Handler handler);
    void remove(Context context);
    bool has(Context context) const;

    // The order in which contexts are tried. For port codes: delivery report, price
    // revision, nomenclature editor, model window, new-model window, serial numbers,
    // delivery, then the two windows with their own ports (sales basket, scrapping), then
    // the main window. For typed codes the sales basket and scrapping come before the
    // serial numbers.
    static const QList<Context>& order(Origin origin);

    // A new context tried just before `beforePort` for port codes and before `beforeTyped`
    // for typed ones. Defining a name again returns the context it already has.
    static Context defineContext(const QString& name, Context beforePort, Context beforeTyped);
    // The name a context was defined with (empty for the contexts above).
    static QString contextName(Context context);

    // Hands the code to the first registered context that is shown and returns it. When
    // none is, the goods-code window is cleared and closed and nullopt returned.
    std::optional<Context> dispatch(const QString& code, Origin origin, GoodsCodeWindow* window);

private:
    struct Entry {
        QPointer<QObject> owner;
        bool owned = false;
        ShownFn shown;
        Handler handler;
    };
    QHash<int, Entry> entries_;
};

// The branches of the windows, with their messages. Each returns a handler to register.

// Main window and nomenclature editor: with at most 13 characters findAndSelect(code) selects
// the model; a code not found or too long gives "Не е намерен артикул с този код" (the editor
// adds "!" for port codes). The goods-code window is cleared and closed, then focus() runs.
Handler selectModel(std::function<bool(const QString& code)> findAndSelect, std::function<void()> focus);

// Model window (codeFieldEnabled empty) and new-model window: with at most 13 characters the
// code goes into the goods code with setCode(code); longer codes give "Кодът може да е с
// максимална дължина 13 символа!". With the code field disabled the goods-code window is only
// cleared and closed.
Handler fillCode(std::function<void(const QString& code)> setCode,
                 std::function<bool()> codeFieldEnabled = {});

// Price revision: selects the line with the code, or "Този код не е намерен"; too long: "Не е
// намерен артикул с този код!" (without "!" when typed). Then focus() (the revision grid).
Handler findRevisionLine(std::function<bool(const QString& code)> findAndSelect, std::function<void()> focus);

// Delivery report: put(code) replaces the search field's text; then focus() the field.
Handler searchField(std::function<void(const QString& code)> put, std::function<void()> focus);

// Serial-number window: cancelEditing() drops a line being entered; when roomForMore()
// insertAndSave(code) adds and saves a serial line.
Handler addSerial(std::function<void()> cancelEditing, std::function<bool()> roomForMore,
                  std::function<void(const QString& code)> insertAndSave);

// Delivery: a found model is added; an unknown code asks whether to create a model with it.
struct DeliveryHooks {
    std::function<bool(const QString& code)> findModel;   // selects it in the nomenclature
    std::function<void()> addSelectedModel;               // adds the selected model to the delivery
    std::function<void(const QString& code)> createModel; // new model with this code, code field locked
    std::function<void()> focusNomenclature;
};
Handler delivery(DeliveryHooks hooks);

// Sales basket and scrapping.
struct StockWindowHooks {
    std::function<bool()> linePanelShown;
    std::function<bool()> serialListShown;
    std::function<bool(const QString& code)> findStockRow; // model and its stock row, selected
    std::function<void()> take;                            // "Продажба" / "Брак"
    std::function<bool(const QString& serial)> findSerial; // selects it in the line's serials
    std::function<void()> focusStock;                      // after an unknown code
};
Handler stockWindow(StockWindowHooks hooks);

} // namespace kit::scan
