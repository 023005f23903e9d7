// Fakes for the platform seams, installed by window tests.
#pragma once

#include "platform/platform.h"

#include <QStringList>
#include <deque>
#include <map>
#include <vector>

namespace z60test {

struct ShownBox {
    QString text;
    QString title;
    z60app::Icon icon;
    z60app::Buttons buttons;
};

// Records every box; answers from a queue (default: Ok / Yes).
class FakePrompter : public z60app::Prompter {
public:
    FakePrompter();
    ~FakePrompter() override;
    z60app::Answer show(const QString& text, const QString& title, z60app::Icon icon,
                        z60app::Buttons buttons) override;
    std::vector<ShownBox> boxes;
    std::deque<z60app::Answer> answers;
    void clear() { boxes.clear(); }
    const ShownBox& last() const { return boxes.back(); }
};

class FakeFileChooser : public z60app::FileChooser {
public:
    FakeFileChooser();
    ~FakeFileChooser() override;
    QString saveFileName(const QString& caption, const QString& startDir, const QString& filter) override;
    QString openFileName(const QString& caption, const QString& startDir, const QString& filter) override;
    std::deque<QString> answers;  // empty answer = cancelled
    QStringList startDirs;
};

class FakeEditorLauncher : public z60app::EditorLauncher {
public:
    FakeEditorLauncher();
    ~FakeEditorLauncher() override;
    bool openInEditor(const QString& fullPath) override;
    QStringList opened;
    bool result = true;
};

// Delays return at once after letting events run; the tick advances by the delay.
class FakeClock : public z60app::Clock {
public:
    FakeClock();
    ~FakeClock() override;
    uint32_t tickMs() override;
    void delayMs(int ms) override;
    void processEvents() override;
    QDateTime now() override { return dateTime; }
    uint32_t tick = 0;
    QDateTime dateTime{QDate(2017, 1, 9), QTime(14, 5, 6)};
    std::vector<int> delays;
};

class MemorySettings : public z60app::Settings {
public:
    MemorySettings();
    ~MemorySettings() override;
    QVariant value(const QString& key, const QVariant& defaultValue) override;
    void setValue(const QString& key, const QVariant& value) override;
    std::map<QString, QVariant> values;
};

// Closes what a test left open through the library and the own HID
// transport, and puts the program-wide variables back to their start values.
void resetProgramState();

} // namespace z60test
