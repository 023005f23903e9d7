// The frame of a dialog that ends only through its own buttons, as the
// window manager is asked for it: a dialog with a title bar, the platform's
// default boxes turned off, and no control box (system menu), close,
// minimise, maximise or help box. `closeBox` allows the close box (and the
// system menu Qt gives with it), for a dialog that has no button of its own
// to leave it.
#pragma once

#include <QWidget>
#include <gtest/gtest.h>

namespace z60test {

inline void expectButtonsOnlyFrame(const QWidget& dialog, bool closeBox = false) {
    const std::string name = dialog.objectName().toStdString();
    const Qt::WindowFlags f = dialog.windowFlags();
    EXPECT_EQ(f & Qt::WindowType_Mask, Qt::Dialog) << name;
    EXPECT_TRUE(f.testFlag(Qt::CustomizeWindowHint)) << name;
    EXPECT_TRUE(f.testFlag(Qt::WindowTitleHint)) << name;
    EXPECT_EQ(f.testFlag(Qt::WindowCloseButtonHint), closeBox) << name;
    if (!closeBox) {
        EXPECT_FALSE(f.testFlag(Qt::WindowSystemMenuHint)) << name;
    }
    for (const Qt::WindowType box : {Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint,
                                     Qt::WindowContextHelpButtonHint})
        EXPECT_FALSE(f.testFlag(box)) << name << " has box " << std::hex << int(box);
}

} // namespace z60test
