// The command-window convention: what every command handler of both window
// families does around one exchange (gate, error trap, record, frame image,
// reply, negative reply, closing). Written once; each window family is a
// FormContext that supplies its texts, gate, exchange and record sink.
#pragma once

#include "exchange/panel_lock.h"
#include "platform/platform.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class QTextDocument;
class QWidget;

namespace z60app {

// The reply body of one exchange, in a container that knows its size.
// len() is the convention's replyLen (body length + 2). Bytes past the
// body read as 0x00, so decoding never reads outside the reply.
struct Reply {
    std::vector<uint8_t> body;
    int len() const { return int(body.size()) + 2; }
    uint8_t at(size_t i) const { return i < body.size() ? body[i] : uint8_t(0); }
    bool positive() const { return !body.empty() && body[0] == 'P'; }
    bool negative() const { return !body.empty() && body[0] == 'N'; }
    // Data bytes 5 .. len()-3 (empty when the body has 5 bytes or fewer).
    std::vector<uint8_t> data() const {
        return body.size() > 5 ? std::vector<uint8_t>(body.begin() + 5, body.end()) : std::vector<uint8_t>{};
    }
};

// F2 00 LEN 'C' CM PM data 00 00 (LEN = data bytes + 3).
std::vector<uint8_t> buildFrameImage(uint8_t cm, uint8_t pm, const std::vector<uint8_t>& data = {});

enum class Family { Rs232, Usb };

// Thrown inside a handler's trapped section for bad typed data; the
// convention turns it into "Error:Please Check The Data Effective".
struct DataError {};

class FormContext {
public:
    virtual ~FormContext() = default;

    virtual Family family() const = 0;
    bool isUsb() const { return family() == Family::Usb; }
    virtual QWidget* window() const = 0;

    // --- supplied by the window family
    virtual bool connected() const = 0;                  // IsConnected / HidDeviceFound
    // ExecuteCommand or HidExecuteCommand: 0 or -1. Has its own gate inside.
    virtual int exchange(std::vector<uint8_t>& image, Reply& reply) = 0;
    virtual void clearRecordUnlessKept() = 0;            // record step 3 (no-op on Usb)
    virtual void closeRecord() = 0;                      // step 6: CR LF (no-op on Usb)
    // Puts the record's caret after its last character (no-op on Usb).
    virtual void moveRecordCaretToEnd() {}
    // The main record as text (empty on the Usb family, which keeps a trace list).
    virtual QString recordText() const { return QString(); }
    // The main record's document, for following its changes (nullptr on Usb).
    virtual QTextDocument* recordDocument() const { return nullptr; }
    // The window's panel lock (nullptr where there is no window).
    virtual PanelLock* panelLock() { return nullptr; }

    // --- the convention, shared by both families
    // Step 1: shows the family's gate box when not connected.
    bool gate();
    struct Steps {
        bool gate = true;        // leave out for dialogs relying on the exchange's own gate
        bool record = true;      // record step 3
        bool trap = false;       // error trap armed (DataError / std::exception -> data error box)
        bool close = true;       // step 6
        // Runs on an 'N' reply before its box (a reset shows the data after the code).
        std::function<void(const Reply&)> beforeNegative;
    };
    // Runs the whole convention for one command. `build` fills the data (it
    // may throw DataError inside the trap); onPositive runs on a 'P' reply.
    // Returns the exchange's result (or -1 when gated or trapped).
    int run(uint8_t cm, uint8_t pm, const std::function<std::vector<uint8_t>()>& build,
            const std::function<void(const Reply&)>& onPositive, Steps steps);
    int run(uint8_t cm, uint8_t pm, std::vector<uint8_t> data,
            const std::function<void(const Reply&)>& onPositive) {
        return run(cm, pm, [&] { return data; }, onPositive, Steps{});
    }

    // Messages in the family's language.
    // Rs232: "Success" titled "OK"; Usb: "<operationZh>成功" titled operationZh.
    void showSuccess(const QString& operationZh);
    void showDataError();   // "Error:Please Check The Data Effective", "Caution"
    void showNegative(const Reply& reply);  // ShowNegativeReply with bytes 3 and 4
};

} // namespace z60app
