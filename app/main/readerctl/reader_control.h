// Reader control (status, initialize, card movement, entry modes, shutter and
// pin, LEDs, counters, serial number, versions, configuration, voltages) on
// one main window. The window hands over the frames that hold these buttons;
// each host already has a layout, and the buttons are appended to it.
#pragma once

#include "exchange/command_window.h"

#include <functional>

class QWidget;

namespace z60app {

struct ReaderControlHosts {
    QWidget* commonFrame = nullptr;         // "COMMON" / "公共命令"
    QWidget* eShutterPage = nullptr;        // "E SHUTTER" / "抖动进卡/防盗钩 "
    QWidget* captureCounterFrame = nullptr; // "Capture Card Counter"
    QWidget* lifeCounterFrame = nullptr;    // "卡机操作记录次数"
    QWidget* extendFrame = nullptr;         // "EXTEND FUNCTION" / "扩展功能"
    // RS232MainForm: where Command1(0) "IC Auto Move Test" stands, outside
    // the frames, and what it opens once the connection gate has passed.
    QWidget* autoMoveHost = nullptr;
    std::function<void()> openAutoMove;
};

// The frames reader control builds on the shutter page, handed back so the
// window can number them among its frames.
struct ReaderControlFrames {
    QWidget* jitterFrame = nullptr;     // "Jitter Function" / "抖动进卡"
    QWidget* pinFrame = nullptr;        // "防盗钩"
    QWidget* pinConfigFrame = nullptr;  // "防盗钩配置"
};

ReaderControlFrames installReaderControl(FormContext& ctx, const ReaderControlHosts& hosts);

// The two voltage queries (behind the hidden "Sensor analog signal" and
// "VCC analog signal" buttons). showNegative: show the text of a negative
// reply. Result 1 when a reply arrived whose first byte is not 'P', else 0.
int ReadSensorVoltages(FormContext& ctx, bool showNegative);
int ReadSupplyVoltage(FormContext& ctx, bool showNegative);

} // namespace z60app
