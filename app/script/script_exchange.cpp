// The two script exchanges: one script line to the reader and its trace in
// the command-line window, through the driver library (the main window's
// ExecuteCommand) or through the program's own HID transport.
#include "script/script_exchange.h"

#include "exchange/app_state.h"
#include "exchange/exchange.h"
#include "platform/platform.h"
#include "script/script_state.h"
#include "script/script_trace.h"

#include <exception>

namespace z60app {

namespace {

using namespace z60app::script;

const QString kCaution = QStringLiteral("Caution");

void dataErrorBox() {
    messageBox(QStringLiteral("Error:Please Check The Data Effective"), kCaution, Icon::Exclamation);
}

// A lines list above the cap is emptied before the next exchange adds to it.
void capTrace(HidTraceSink* list) {
    if (list && list->traceLineCount() > kTraceListCap) list->clearTrace();
}
void capBackList(ScriptWindowSink& window) {
    if (window.backLineCount() > kTraceListCap) window.clearBackList();
}

void closeMonitor(ScriptWindowSink& window) {
    window.addTraceLine(QString());
    window.selectLastTraceLine();
}

// After a bare negative reply (no data): asks whether to go on; anything
// but Yes asks the run control to cancel at the next line. The line number
// stands as a number with a blank for its sign.
void askAboutBareNegative(ScriptWindowSink& window, const Reply& reply) {
    if (reply.len() != 7 || reply.at(0) != 'N') return;
    ScriptState& st = scriptState();
    const int32_t line = st.ScriptLineIndex;
    const QString number = (line < 0 ? QString() : QStringLiteral(" ")) + QString::number(line);
    const Answer answer = messageBox(
        QStringLiteral("A positive reply was not received for the command at the line ") + number +
            QStringLiteral("\r\n\r\n\r\nDo you continue?"),
        window.questionTitle(), Icon::None, Buttons::YesNo);
    if (answer != Answer::Yes) st.ScriptRunState = 2;
}

// A stop asked for: the "User Stop" part, the run back to its first line,
// the highlight gone. Returns -2.
int stopPath(ScriptWindowSink& window, Reply& reply) {
    window.addBackLines(userStopPart(clock().now()));
    scriptState().ScriptLineIndex = 0;
    window.clearHighlight();
    messageBox(QStringLiteral("Stop communication process"), kCaution, Icon::Exclamation);
    reply.body.clear();
    return -2;
}

class LibraryScriptExchange : public ScriptExchange {
public:
    LibraryScriptExchange(FormContext& ctx, ScriptWindowSink& window) : ctx_(ctx), window_(window) {}
    int execute(std::vector<uint8_t>& image, Reply& reply) override {
        return ExecuteScriptCommand(ctx_, window_, image, reply);
    }

private:
    FormContext& ctx_;
    ScriptWindowSink& window_;
};

class HidScriptExchange : public ScriptExchange {
public:
    HidScriptExchange(ScriptWindowSink& window, HidTraceSink* mainTrace) : window_(window), mainTrace_(mainTrace) {}
    int execute(std::vector<uint8_t>& image, Reply& reply) override {
        return HidExecuteScriptCommand(window_, mainTrace_, image, reply);
    }

private:
    ScriptWindowSink& window_;
    HidTraceSink* mainTrace_;
};

// The exchange path through the library: exchange first, then the monitor
// lines and the Command/Reply block.
int libraryExchange(FormContext& ctx, ScriptWindowSink& window, std::vector<uint8_t>& image, Reply& reply) {
    bool failed = true;
    try {
        failed = ctx.exchange(image, reply) != 0;
    } catch (const DataError&) {
    } catch (const std::exception&) {
    }
    window.addTraceLine(sendLine(image));
    // A failed exchange has no reply to show, whatever the buffer still holds.
    window.addTraceLine(receiveLine(failed ? Reply{} : reply));
    window.addTraceLine(separatorLine());
    window.selectLastTraceLine();
    window.addBackLines(commandPart(image, clock().now()));
    if (failed) {
        window.addBackLines(timeoutPart(clock().now(), 2));
        ShowCommunicationError(Family::Rs232);
        closeMonitor(window);
        return -1;
    }
    window.addBackLines(replyPart(reply, clock().now()));
    askAboutBareNegative(window, reply);
    closeMonitor(window);
    return 0;
}

// The exchange path through the own HID transport: the command part once
// the frame is out, then by the transfer's outcome.
int hidExchange(ScriptWindowSink& window, std::vector<uint8_t>& image, Reply& reply) {
    HidTransport& hid = hidTransport();
    window.addTraceLine(QStringLiteral("HID Test Report"));
    hid.GetHidCapabilities(&window);
    const HidTransferOutcome outcome = hid.transferFrame(
        image, reply, &window, [&] { window.addBackLines(commandPart(image, clock().now())); });
    switch (outcome) {
    case HidTransferOutcome::NoAck:
        HidDropReader(&window);
        window.addBackLines(timeoutPart(clock().now(), 1));
        messageBox(QStringLiteral("通讯错误, ORV-Z60 己经断开\r\n请重新运行'连接读写器'"), QStringLiteral("Infomation"),
                   Icon::Information);
        closeMonitor(window);
        return -2;
    case HidTransferOutcome::ReplyFailed:
        window.addBackLines(timeoutPart(clock().now(), 2));
        ShowCommunicationError(Family::Usb);
        return -1;
    case HidTransferOutcome::Replied:
        break;
    }
    window.addBackLines(replyPart(reply, clock().now()));
    closeMonitor(window);
    askAboutBareNegative(window, reply);
    return 0;
}

} // namespace

int ExecuteScriptCommand(FormContext& ctx, ScriptWindowSink& window, std::vector<uint8_t>& image, Reply& reply) {
    capBackList(window);
    capTrace(&window);
    try {
        switch (scriptState().ScriptRunState) {
        case 0:
            return libraryExchange(ctx, window, image, reply);
        case 1: {
            const int rc = stopPath(window, reply);
            closeMonitor(window);
            return rc;
        }
        default:
            // A cancel: nothing is under way between lines, so nothing is sent.
            reply.body.clear();
            closeMonitor(window);
            return -1;
        }
    } catch (const DataError&) {
    } catch (const std::exception&) {
    }
    dataErrorBox();
    closeMonitor(window);
    return -1;
}

int HidExecuteScriptCommand(ScriptWindowSink& window, HidTraceSink* mainTrace, std::vector<uint8_t>& image,
                            Reply& reply) {
    const AppState& st = appState();
    ScriptState& run = scriptState();
    HidRediscover(mainTrace, QStringLiteral("没有找到ORV-Z60"), &window);
    window.repaintNow();
    if (st.HidDeviceFound == 0) {
        messageBox(QStringLiteral("请先连接读写器"), QStringLiteral("警告"), Icon::Exclamation);
        return -1;
    }
    capTrace(mainTrace);
    capTrace(&window);
    capBackList(window);
    try {
        switch (run.ScriptRunState) {
        case 0:
            return hidExchange(window, image, reply);
        case 1:
            return stopPath(window, reply);
        case 2:
            hidTransport().sendCancel(&window);
            run.ScriptLineIndex = 0;
            window.clearHighlight();
            messageBox(QStringLiteral("Cancel communication process"), kCaution, Icon::Exclamation);
            reply.body.clear();
            return -2;
        default:
            return -1;
        }
    } catch (const DataError&) {
    } catch (const std::exception&) {
    }
    dataErrorBox();
    return -1;
}

std::unique_ptr<ScriptExchange> libraryScriptExchange(FormContext& ctx, ScriptWindowSink& window) {
    return std::make_unique<LibraryScriptExchange>(ctx, window);
}

std::unique_ptr<ScriptExchange> hidScriptExchange(ScriptWindowSink& window, HidTraceSink* mainTrace) {
    return std::make_unique<HidScriptExchange>(window, mainTrace);
}

} // namespace z60app
