/*
 * Sets the wait cursor program-wide for the object's lifetime, only when a GUI application exists,
 * and restores it when destroyed.
 */
#include "platform/busy_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace z60app {

BusyCursor::BusyCursor() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    shown_ = true;
}

BusyCursor::~BusyCursor() {
    if (shown_) QGuiApplication::restoreOverrideCursor();
}

} // namespace z60app
