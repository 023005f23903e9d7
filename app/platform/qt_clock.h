// The program's clock: the monotonic tick, blocking waits, one-shot timers
// on the window thread and pauses that sleep in the event dispatcher. The
// benchmarks derive their clocks from it.
#pragma once

#include "platform/platform.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <map>

namespace z60app {

class QtClock : public Clock {
public:
    QtClock();
    uint32_t tickMs() override;
    void delayMs(int ms) override;
    void processEvents() override;
    QDateTime now() override;
    TimerId singleShot(int ms, QObject* context, std::function<void()> fn) override;
    void cancelTimer(TimerId id) override;
    void pause(int ms, const bool* stop) override;

    // Timers armed and not yet fired, cancelled or gone with their context.
    int armedTimers() const;

private:
    QElapsedTimer timer_;
    TimerId lastId_ = 0;
    std::map<TimerId, QPointer<QTimer>> timers_;
};

} // namespace z60app
