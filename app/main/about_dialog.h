// The about box: a picture, the maker's telephone and fax lines,
// "Continuation" (opens RS232MainForm) and the hidden "USB 接口" (opens
// USBMainForm). Nothing in the program opens it.
#pragma once

#include "exchange/command_window.h"

#include <QDialog>
#include <functional>

namespace z60app {

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    // `openWindow` opens the chosen main window (default: openMainWindow).
    explicit AboutDialog(QWidget* parent = nullptr, std::function<void(Family)> openWindow = {});

private:
    void choose(Family family);
    std::function<void(Family)> openWindow_;
};

} // namespace z60app
