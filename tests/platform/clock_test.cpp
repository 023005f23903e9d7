// Clock seam: one-shot timers, cancel and pause, on the test fake and on
// the production clock (short real times; only lower bounds on time).
#include "platform/platform.h"
#include "qt_fakes.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <gtest/gtest.h>
#include <memory>
#include <sys/resource.h>

using namespace z60app;

namespace {

// Runs fn on the next pass of the event loop.
void post(QObject* context, std::function<void()> fn) {
    QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}

double cpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

} // namespace

TEST(FakeClock, AdvanceFiresDueTimersInOrderAtTheirTimes) {
    z60test::FakeClock clock;
    QObject context;
    clock.tick = 1000;
    std::vector<std::pair<char, uint32_t>> fired;
    auto note = [&](char name) { return [&, name] { fired.emplace_back(name, clock.tickMs()); }; };
    clock.singleShot(300, &context, note('c'));
    clock.singleShot(100, &context, note('a'));
    clock.singleShot(300, &context, note('d'));  // same time: arming order
    clock.singleShot(200, &context, [&] {
        fired.emplace_back('b', clock.tickMs());
        clock.singleShot(50, &context, note('x'));  // armed by a timer, due within the advance
    });
    clock.singleShot(301, &context, note('l'));
    EXPECT_EQ(clock.armedTimers(), 5);

    clock.advance(300);
    EXPECT_EQ(fired, (std::vector<std::pair<char, uint32_t>>{
                         {'a', 1100}, {'b', 1200}, {'x', 1250}, {'c', 1300}, {'d', 1300}}));
    EXPECT_EQ(clock.tick, 1300u);
    EXPECT_EQ(clock.armedTimers(), 1);
    clock.advance(1);
    EXPECT_EQ(fired.size(), 6u);
    EXPECT_EQ(clock.armedTimers(), 0);
    EXPECT_TRUE(clock.pauses.empty());
}

TEST(FakeClock, DelayRunsNeitherTimersNorEvents) {
    z60test::FakeClock clock;
    QObject context;
    int timers = 0, events = 0;
    clock.singleShot(50, &context, [&] { ++timers; });
    post(&context, [&] { ++events; });
    clock.delayMs(200);
    EXPECT_EQ(clock.tick, 200u);
    EXPECT_EQ(clock.delays, std::vector<int>{200});
    EXPECT_EQ(timers, 0);
    EXPECT_EQ(events, 0);
    // An overdue timer fires on the next advance, at the present time.
    clock.advance(0);
    EXPECT_EQ(timers, 1);
    EXPECT_EQ(clock.tick, 200u);
    QCoreApplication::processEvents();
    EXPECT_EQ(events, 1);
}

TEST(FakeClock, CancelAndDestroyedContextDisarm) {
    z60test::FakeClock clock;
    auto context = std::make_unique<QObject>();
    QObject other;
    std::vector<int> fired;
    const TimerId a = clock.singleShot(10, context.get(), [&] { fired.push_back(1); });
    const TimerId b = clock.singleShot(10, &other, [&] { fired.push_back(2); });
    const TimerId c = clock.singleShot(10, &other, [&] { fired.push_back(3); });
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    clock.cancelTimer(b);
    context.reset();
    EXPECT_EQ(clock.armedTimers(), 1);
    clock.advance(10);
    EXPECT_EQ(fired, std::vector<int>{3});
    // Fired, cancelled, unknown and 0 ids are ignored; a new timer gets a new id.
    for (TimerId stale : {a, b, c, TimerId(0), TimerId(999)}) clock.cancelTimer(stale);
    const TimerId d = clock.singleShot(5, &other, [&] { fired.push_back(4); });
    EXPECT_GT(d, c);
    clock.cancelTimer(c);  // stale id of the same context does not hit the new timer
    clock.advance(5);
    EXPECT_EQ(fired, (std::vector<int>{3, 4}));
}

TEST(FakeClock, PauseRunsEventsAndTimersUntilItsEndOrTheStopFlag) {
    z60test::FakeClock clock;
    QObject context;
    bool stop = false;
    std::vector<int> order;

    // No stop: events and timers run, the tick reaches the pause's end.
    post(&context, [&] { order.push_back(0); });
    clock.singleShot(40, &context, [&] {
        order.push_back(40);
        post(&context, [&] { order.push_back(41); });  // runs right after the timer
    });
    clock.singleShot(90, &context, [&] { order.push_back(90); });
    clock.pause(100, &stop);
    EXPECT_EQ(order, (std::vector<int>{0, 40, 41, 90}));
    EXPECT_EQ(clock.tick, 100u);

    // A timer sets the flag: the pause returns at that timer's time, later timers stay armed.
    order.clear();
    clock.singleShot(30, &context, [&] { stop = true; });
    clock.singleShot(60, &context, [&] { order.push_back(60); });
    clock.pause(1000, &stop);
    EXPECT_EQ(clock.tick, 130u);
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(clock.armedTimers(), 1);

    // A flag already set: nothing runs, no time passes.
    post(&context, [&] { order.push_back(-1); });
    clock.pause(1000, &stop);
    EXPECT_EQ(clock.tick, 130u);
    EXPECT_TRUE(order.empty());

    // An event sets the flag: the pause returns before its first timer.
    stop = false;
    QCoreApplication::processEvents();
    order.clear();
    post(&context, [&] { stop = true; });
    clock.pause(1000, &stop);
    EXPECT_EQ(clock.tick, 130u);
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(clock.pauses, (std::vector<int>{100, 1000, 1000, 1000}));

    // Without a flag; the timer left from above is due within it.
    clock.pause(30);
    EXPECT_EQ(order, std::vector<int>{60});
    EXPECT_EQ(clock.tick, 160u);
}

TEST(ProductionClock, OneShotTimersCancelAndContext) {
    Clock& clock = z60app::clock();
    ASSERT_EQ(dynamic_cast<z60test::FakeClock*>(&clock), nullptr);
    QObject context;
    auto doomed = std::make_unique<QObject>();
    bool stop = false;
    int cancelled = 0, orphaned = 0, fired = 0;
    uint32_t firedAfter = 0;
    const uint32_t start = clock.tickMs();
    const TimerId c = clock.singleShot(2, &context, [&] { ++cancelled; });
    clock.singleShot(2, doomed.get(), [&] { ++orphaned; });
    clock.singleShot(8, &context, [&] {
        ++fired;
        firedAfter = clock.tickMs() - start;
        stop = true;
    });
    clock.cancelTimer(c);
    clock.cancelTimer(c);
    doomed.reset();
    clock.pause(10000, &stop);
    EXPECT_TRUE(stop);
    EXPECT_EQ(fired, 1);
    EXPECT_GE(firedAfter, 8u);
    EXPECT_LT(clock.tickMs() - start, 5000u);  // the flag ended the pause, not its length
    clock.pause(10);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(orphaned, 0);

    // The callback may destroy the timer's own context.
    auto owner = std::make_unique<QObject>();
    bool done = false;
    clock.singleShot(1, owner.get(), [&] {
        owner.reset();
        done = true;
    });
    clock.pause(5000, &done);
    EXPECT_TRUE(done);
    EXPECT_EQ(owner, nullptr);
}

TEST(ProductionClock, PauseWaitsWithoutSpinningAndDelayRunsNoEvents) {
    Clock& clock = z60app::clock();
    QObject context;
    int events = 0;
    post(&context, [&] { ++events; });
    clock.delayMs(3);
    EXPECT_EQ(events, 0);

    const double cpuBefore = cpuMs();
    const uint32_t start = clock.tickMs();
    clock.pause(300);
    EXPECT_GE(clock.tickMs() - start, 300u);
    EXPECT_EQ(events, 1);
    EXPECT_LT(cpuMs() - cpuBefore, 150.0);  // a busy loop would burn the whole 300 ms

    bool stop = true;
    post(&context, [&] { ++events; });
    clock.pause(1000, &stop);  // the flag is already set: returns without running events
    EXPECT_EQ(events, 1);
    clock.pause(0);  // runs the pending events once
    EXPECT_EQ(events, 2);
}
