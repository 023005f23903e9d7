/*
 * Runs every modal dialog through runModal, which sizes and centres it and then either exec()s it
 * or hands it to a test hook. The hook is kept in a function-local static that setModalHook
 * replaces. The hook's dialog result is returned just as exec()'s would be.
 */
#include "platform/modal.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>

namespace z60app {

namespace {
ModalHook& modalHook() {
    static ModalHook hook;
    return hook;
}
} // namespace

void setModalHook(ModalHook hook) { modalHook() = std::move(hook); }

void setButtonsOnlyFrame(QDialog& dialog) {
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

void setCloseOnlyFrame(QDialog& dialog) {
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

void centreOnScreen(QWidget& window) {
    window.adjustSize();
    QScreen* screen = window.parentWidget() ? window.parentWidget()->screen() : window.screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame(QPoint(), window.frameGeometry().size());
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());   // also keeps Qt from placing it over its parent
}

int runModal(QDialog& dialog) {
    centreOnScreen(dialog);
    if (modalHook()) {
        modalHook()(dialog);
        // Whatever the hook did to accept or reject the dialog decides the value returned here.
        return dialog.result();
    }
    return dialog.exec();
}

} // namespace z60app
