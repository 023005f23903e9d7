// One script line to the reader and its trace in the command-line window.
// Two exchanges share this interface: the main window's, through the
// driver library (ExecuteScriptCommand), and the second window's, through
// the program's own HID transport (HidExecuteScriptCommand).
//
// Results, for the run control: 0 the line is done (positive or negative
// reply), go on; -1 and -2 end the run (see each exchange).
// No exchange lets window events run: the run control hands over one line
// per turn of the event loop, so a Stop or Cancel clicked between lines is
// already in ScriptRunState when the next line's exchange looks at it.
#pragma once

#include "exchange/command_window.h"
#include "exchange/hid_transport.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

namespace z60app {

// The command-line window as an exchange sees it. As a HidTraceSink it is
// the window's monitor list lstResults, its ReaderLabel (second window) and
// its hidden txtBytesSended / txtBytesReceived.
class ScriptWindowSink : public HidTraceSink {
public:
    // CmdStrBackList: the Command/Reply trace.
    virtual void addBackLines(const QStringList& lines) = 0;   // appends, shows the last
    virtual int backLineCount() const = 0;
    virtual void clearBackList() = 0;
    // Removes the run's highlight from the script box (stop and cancel).
    virtual void clearHighlight() = 0;
    // Title of the question after a bare negative reply ("Caution" / "警告").
    virtual QString questionTitle() const = 0;
};

class ScriptExchange {
public:
    virtual ~ScriptExchange() = default;
    // `image` is ParseCommandText's image (F2 L L bytes 00 00). On 0 `reply`
    // holds the reply body; on a stop or cancel path its body is emptied.
    virtual int execute(std::vector<uint8_t>& image, Reply& reply) = 0;
};

// ExecuteScriptCommand: by ScriptRunState: 0 exchanges through
// ctx.exchange (ExecuteCommand, which also records into the main window),
// traces "SD:"/"RD:" and the Command/Reply block, asks about a bare 'N'
// reply (No sets ScriptRunState 2) and returns 0, or on a failed exchange
// writes the time-out part, shows "Communication Error" and returns -1;
// 1 writes the "User Stop" part, resets ScriptLineIndex and the highlight,
// shows "Stop communication process" and returns -2; 2 returns -1 with
// nothing sent and nothing shown. Lists above 500 lines are emptied first.
int ExecuteScriptCommand(FormContext& ctx, ScriptWindowSink& window,
                         std::vector<uint8_t>& image, Reply& reply);

// HidExecuteScriptCommand: finds the reader anew (labels of both windows,
// discovery traced into `mainTrace`, USBMainForm), gate "请先连接读写器"
// (-1); then by ScriptRunState: 0 sends the frame through
// HidTransport::transferFrame (command part written once the frame is
// sent), traces the reply part and asks about a bare 'N' reply (0); no
// acknowledgement drops the reader ("ORV-Z60 己经断开", "Infomation" box,
// -2); a failed or damaged reply shows the USB "Communication Error" box
// (-1). 1 is the stop path (-2); 2 sends the cancel report, shows "Cancel
// communication process" (-2).
int HidExecuteScriptCommand(ScriptWindowSink& window, HidTraceSink* mainTrace,
                            std::vector<uint8_t>& image, Reply& reply);

// The two as ScriptExchange, for the run control.
std::unique_ptr<ScriptExchange> libraryScriptExchange(FormContext& ctx, ScriptWindowSink& window);
std::unique_ptr<ScriptExchange> hidScriptExchange(ScriptWindowSink& window, HidTraceSink* mainTrace);

} // namespace z60app
