// The production editor launcher: the desktop's opener runs as a process of
// its own, and its failure (no start, a non-zero status, killed) reaches the
// caller from the event loop, while a success says nothing.
#include "platform/platform.h"
#include "qt_fakes.h"

#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace z60app;
using z60test::FakeOpener;

namespace {

// Opens `path` with the production launcher and waits until the opener
// has ended; the failure it reported, if any.
std::optional<OpenFailure> openAndWait(const QString& path) {
    QObject context;
    std::optional<OpenFailure> failure;
    int reports = 0;
    editorLauncher().openInEditor(path, &context, [&](const OpenFailure& f) {
        failure = f;
        ++reports;
    });
    EXPECT_TRUE(FakeOpener::waitUntilAllEnded());
    EXPECT_LE(reports, 1);
    return failure;
}

} // namespace

TEST(EditorLauncher, TheOpenersStatusDecides) {
    const struct {
        const char* script;
        std::optional<int> code;   // none: no failure reported
        QString reason;            // after the opener's name
    } cases[] = {
        {"exit 0", std::nullopt, {}},
        {"exit 4", 4, " ended with status 4: the action failed."},
        {"exit 3", 3, " ended with status 3: no text editor or other required tool was found."},
        {"exit 9", 9, " ended with status 9."},
        {"kill -9 $$", -1, " stopped before it ended by itself."},
    };
    for (const auto& c : cases) {
        FakeOpener opener(QString::fromLatin1(c.script));
        const std::optional<OpenFailure> failure = openAndWait("/some folder/AutoTest.txt");
        // The file's full path is the opener's one argument, blanks and all.
        EXPECT_EQ(opener.opened(), QStringList{"/some folder/AutoTest.txt"}) << c.script;
        ASSERT_EQ(failure.has_value(), c.code.has_value()) << c.script;
        if (!failure) continue;
        EXPECT_EQ(failure->code, *c.code) << c.script;
        EXPECT_EQ(failure->reason, "opener" + c.reason) << c.script;
    }
}

TEST(EditorLauncher, AnOpenerThatCannotStartIsAFailure) {
    FakeOpener opener(QStringLiteral("exit 0"));
    setOpenerProgram(opener.program() + "-missing");
    const std::optional<OpenFailure> failure = openAndWait("/tmp/x.txt");
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->code, -1);
    EXPECT_TRUE(failure->reason.startsWith("The opener opener-missing could not be started: ")) << failure->reason.toStdString();
}

// An opener that stays (as xdg-open does while some editors are open) does
// not hold the caller; once the caller is gone its report is dropped.
TEST(EditorLauncher, NothingWaitsForTheOpener) {
    // exec: the kill below ends the sleep itself, not only its shell.
    FakeOpener opener(QStringLiteral("exec sleep 30"));
    auto context = std::make_unique<QObject>();
    int reports = 0;
    // The call returns with the opener still running: it never waits for it.
    editorLauncher().openInEditor("/tmp/x.txt", context.get(), [&](const OpenFailure&) { ++reports; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return opener.opened().size() == 1; }, 10000));
    const QList<QProcess*> running = QCoreApplication::instance()->findChildren<QProcess*>();
    ASSERT_EQ(running.size(), 1);
    // The opener has run its first line; QProcess learns that it started
    // from the event loop, which the wait above may not have turned yet.
    EXPECT_TRUE(QTest::qWaitFor([&] { return running[0]->state() == QProcess::Running; }, 10000));
    context.reset();
    running[0]->kill();
    EXPECT_TRUE(FakeOpener::waitUntilAllEnded());
    EXPECT_EQ(reports, 0);
}
