#include "platform/modal.h"

#include <QDialog>

namespace z60app {

namespace {
ModalHook& modalHook() {
    static ModalHook hook;
    return hook;
}
} // namespace

void setModalHook(ModalHook hook) { modalHook() = std::move(hook); }

int runModal(QDialog& dialog) {
    if (modalHook()) {
        modalHook()(dialog);
        return dialog.result();
    }
    return dialog.exec();
}

} // namespace z60app
