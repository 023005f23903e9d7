// The RF page built into a bare host around a scripted exchange: the context
// records every frame sent and answers from a queue of reply bodies.
#pragma once

#include "controls.h"
#include "hex_bytes.h"
#include "qt_fakes.h"

#include "rf/rf_page.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>

namespace z60test {

using namespace z60app;

// Stands in for the page's connection. Each exchange() appends the outgoing image to sent and
// "exchange" to events, then answers with the front of replies. Once the queue is empty it answers
// with a fixed body instead. It returns 0 on every call, so no shown case makes the exchange
// itself fail.
class ScriptedContext : public FormContext {
public:
    explicit ScriptedContext(Family f) : family_(f) {}
    Family family() const override { return family_; }
    QWidget* window() const override { return nullptr; }
    // online is read on each call, so a test can take the reader offline after open() and every
    // later click sees it.
    bool connected() const override { return online; }
    int exchange(std::vector<uint8_t>& image, Reply& reply) override {
        sent.push_back(image);
        events << QStringLiteral("exchange");
        if (!replies.empty()) {
            reply.body = replies.front();
            replies.pop_front();
        } else {
            reply.body = hex("50 5A 33 30 30 00");
        }
        return 0;
    }
    // The record calls only log their names, which lets tests compare the exact order of clear,
    // exchange and close around a click.
    void clearRecordUnlessKept() override { events << QStringLiteral("clear"); }
    void closeRecord() override { events << QStringLiteral("close"); }

    Family family_;
    bool online = true;
    std::deque<Bytes> replies;
    std::vector<Bytes> sent;
    QStringList events;
};

const QString kTrailerQuestion =
    QStringLiteral("Are you sure to modify\r\nthe password of present sector and control key memory area?");

class RfPageTest : public ::testing::Test, protected Controls {
protected:
    // Builds a fresh host on each call: a group box plus a tab widget of six placeholder pages.
    // The RF page is tab 1 for Usb and tab 2 otherwise. The prompter is cleared last, so boxes
    // raised while installing are not counted. Calling again replaces ctx and host, which destroys
    // the earlier widgets, so child pointers taken before stay stale.
    RfPage& open(Family family) {
        ctx = std::make_unique<ScriptedContext>(family);
        host = std::make_unique<QWidget>();
        auto* v = new QVBoxLayout(host.get());
        rfFrame = new QGroupBox;
        mainTabs = new QTabWidget;
        for (int i = 0; i < 6; ++i) mainTabs->addTab(new QWidget, QString::number(i));
        v->addWidget(rfFrame);
        v->addWidget(mainTabs);
        RfCardHosts hosts;
        hosts.rfFrame = rfFrame;
        hosts.rfPageIndex = family == Family::Usb ? 1 : 2;
        hosts.rfPage = mainTabs->widget(hosts.rfPageIndex);
        hosts.mainTabs = mainTabs;
        page = installRfCard(*ctx, hosts);
        prompter.clear();
        return *page;
    }
    // Lookups made through the Controls base start from the host most recently built by open().
    QWidget* controlsRoot() const override { return host.get(); }
    // Names the cells array+index from 0. For example, "SULTextLIST" with three texts fills
    // SULTextLIST0..2 and leaves cell 3 as it was.
    void cells(const char* array, const QStringList& texts) {
        for (int i = 0; i < texts.size(); ++i) set(QStringLiteral("%1%2").arg(QLatin1String(array)).arg(i), texts[i]);
    }
    QStringList cellTexts(const char* array, int n) {
        QStringList t;
        for (int i = 0; i < n; ++i)
            t << text(QStringLiteral("%1%2").arg(QLatin1String(array)).arg(i));
        return t;
    }
    // A refusal: one Caution box with `text`, nothing sent.
    void expectRefused(const QString& text, const std::string& tag) {
        EXPECT_TRUE(ctx->sent.empty()) << tag;
        // An ASSERT inside a helper only returns from the helper, so callers wrap this call in
        // ASSERT_NO_FATAL_FAILURE to stop their loop.
        ASSERT_EQ(prompter.boxes.size(), 1u) << tag;
        EXPECT_EQ(prompter.last().text, text) << tag;
        EXPECT_EQ(prompter.last().title, "Caution") << tag;
        EXPECT_EQ(prompter.last().icon, Icon::Exclamation) << tag;
    }
    // The first box shown is the trailer question.
    void expectTrailerQuestion(const std::string& tag) {
        ASSERT_FALSE(prompter.boxes.empty()) << tag;
        EXPECT_EQ(prompter.boxes[0].text, kTrailerQuestion) << tag;
        EXPECT_EQ(prompter.boxes[0].title, "Caution") << tag;
        EXPECT_EQ(prompter.boxes[0].icon, Icon::Question) << tag;
        EXPECT_EQ(prompter.boxes[0].buttons, Buttons::OkCancel) << tag;
    }
    void expectOnlyBox(const QString& text, const QString& title, Icon icon) {
        ASSERT_EQ(prompter.boxes.size(), 1u) << text.toStdString();
        EXPECT_EQ(prompter.last().text, text);
        EXPECT_EQ(prompter.last().title, title);
        EXPECT_EQ(prompter.last().icon, icon);
    }

    // Records each box shown and answers questions from its answers list. open() clears it, and so
    // do tests before each click they count.
    FakePrompter prompter;
    MemorySettings settings;
    std::unique_ptr<ScriptedContext> ctx;
    std::unique_ptr<QWidget> host;
    QGroupBox* rfFrame = nullptr;
    QTabWidget* mainTabs = nullptr;
    RfPage* page = nullptr;
};

} // namespace z60test
