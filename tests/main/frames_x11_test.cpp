// The frames of the dialogs as a window manager on X11 shows them: the
// functions each dialog window asks for (_MOTIF_WM_HINTS) and the actions
// the window manager offers on it (_NET_WM_ALLOWED_ACTIONS), read from the
// X server. A dialog that ends only through its own buttons offers
// no minimise, maximise or close; the auto-move window and the about box
// keep close. Runs on the xcb platform with a window manager that follows
// the Motif functions a window asks for (scripts/frames-x11.sh runs it on
// Xvfb with IceWM); skipped on any other platform and where no window manager
// runs; with Z60_WM_REQUIRED set, either fails it.
#include "window_fixture.h"

#include "main/about_dialog.h"
#include "platform/modal.h"

#include <QDialog>
#include <QGuiApplication>
#include <QTest>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

using namespace z60app;
using namespace z60test;

namespace {

// Properties of windows on the X server, read through the program's own
// connection.
class X11Properties {
public:
    X11Properties() {
        if (auto* x = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) c_ = x->connection();
    }
    bool ok() const { return c_ != nullptr; }

    // Whether a window manager runs (it names its check window on the root).
    bool windowManagerRuns() {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        return !values(root, atom("_NET_SUPPORTING_WM_CHECK")).empty();
    }

    // The actions the window manager offers on a window, without the
    // "_NET_WM_ACTION_" prefix ("MINIMIZE", "CLOSE", ...); empty until it
    // has published them.
    QStringList allowedActions(WId window) {
        QStringList names;
        for (uint32_t a : values(xcb_window_t(window), atom("_NET_WM_ALLOWED_ACTIONS")))
            names << atomName(a).remove(QStringLiteral("_NET_WM_ACTION_"));
        return names;
    }

    // The window functions a window asks the window manager for in its Motif
    // hints, as a set of the MWM_FUNC_* bits (ALL resolved); nullopt when
    // the window sets no function hint (every function then allowed).
    std::optional<uint32_t> motifFunctions(WId window) {
        const auto hints = values(xcb_window_t(window), atom("_MOTIF_WM_HINTS"));
        if (hints.size() < 2 || !(hints[0] & kMwmHintsFunctions)) return std::nullopt;
        const uint32_t f = hints[1];
        return (f & kMwmFuncAll) ? (kMwmEveryFunction & ~f) : f;
    }

    static constexpr uint32_t kMwmHintsFunctions = 1;
    static constexpr uint32_t kMwmFuncAll = 1, kMwmFuncResize = 2, kMwmFuncMove = 4, kMwmFuncMinimize = 8,
                              kMwmFuncMaximize = 16, kMwmFuncClose = 32;
    static constexpr uint32_t kMwmEveryFunction =
        kMwmFuncResize | kMwmFuncMove | kMwmFuncMinimize | kMwmFuncMaximize | kMwmFuncClose;

private:
    xcb_atom_t atom(const char* name) {
        auto cookie = xcb_intern_atom(c_, 0, uint16_t(std::strlen(name)), name);
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> r(xcb_intern_atom_reply(c_, cookie, nullptr),
                                                                          &std::free);
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    QString atomName(xcb_atom_t a) {
        std::unique_ptr<xcb_get_atom_name_reply_t, decltype(&std::free)> r(
            xcb_get_atom_name_reply(c_, xcb_get_atom_name(c_, a), nullptr), &std::free);
        if (!r) return {};
        return QString::fromLatin1(xcb_get_atom_name_name(r.get()), xcb_get_atom_name_name_length(r.get()));
    }
    // The 32-bit values of a property (atoms, windows), none when it is unset.
    std::vector<uint32_t> values(xcb_window_t window, xcb_atom_t property) {
        auto cookie = xcb_get_property(c_, 0, window, property, XCB_ATOM_ANY, 0, 256);
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> r(xcb_get_property_reply(c_, cookie, nullptr),
                                                                           &std::free);
        if (!r || r->format != 32) return {};
        const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r.get()));
        return std::vector<uint32_t>(v, v + xcb_get_property_value_length(r.get()) / 4);
    }

    xcb_connection_t* c_ = nullptr;
};

class DialogFramesX11 : public SimProgramFixture {
protected:
    void SetUp() override {
        // Where the frames must be seen (scripts/frames-x11.sh sets
        // Z60_WM_REQUIRED), a run that cannot see them fails, not skips.
        const bool required = std::getenv("Z60_WM_REQUIRED") != nullptr;
        if (QGuiApplication::platformName() != QLatin1String("xcb") || !x11.ok()) {
            const std::string why = "not on X11 (platform " + QGuiApplication::platformName().toStdString() + ")";
            if (required) FAIL() << why;
            GTEST_SKIP() << why;
        }
        // The window manager may still be starting.
        for (int i = 0; i < 50 && !x11.windowManagerRuns(); ++i) QTest::qWait(100);
        if (!x11.windowManagerRuns()) {
            if (required) FAIL() << "no window manager runs on the X server";
            GTEST_SKIP() << "no window manager runs on the X server";
        }
        SimProgramFixture::SetUp();
        if (HasFatalFailure()) return;
        MainWindow::setExitHandler([] {});
    }
    void TearDown() override {
        setModalHook({});
        MainWindow::setExitHandler({});
        if (reader) SimProgramFixture::TearDown();
    }

    // Shows the dialog and checks the functions it asks for and the actions
    // the window manager offers on it.
    void expectFrame(QDialog& d, bool closeBox) {
        const std::string name = d.objectName().toStdString();
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d)) << name;
        // What the program asks of any window manager, whether or not it
        // follows the request (openbox, for one, keeps minimise and close).
        const std::optional<uint32_t> asked = x11.motifFunctions(d.winId());
        ASSERT_TRUE(asked.has_value()) << name << " sets no Motif function hint";
        EXPECT_TRUE(*asked & X11Properties::kMwmFuncMove) << name << " functions " << *asked;
        EXPECT_FALSE(*asked & (X11Properties::kMwmFuncMinimize | X11Properties::kMwmFuncMaximize))
            << name << " functions " << *asked;
        EXPECT_EQ(bool(*asked & X11Properties::kMwmFuncClose), closeBox) << name << " functions " << *asked;
        QStringList actions;
        for (int i = 0; i < 50 && (actions = x11.allowedActions(d.winId())).isEmpty(); ++i) QTest::qWait(100);
        const std::string offered = actions.join(' ').toStdString();
        EXPECT_TRUE(actions.contains("MOVE")) << name << " offers " << offered;
        for (const char* excluded : {"MINIMIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT"})
            EXPECT_FALSE(actions.contains(excluded)) << name << " offers " << offered;
        EXPECT_EQ(actions.contains("CLOSE"), closeBox) << name << " offers " << offered;
        d.hide();
    }

    X11Properties x11;
};

TEST_F(DialogFramesX11, DialogsOfferNoBoxTheirFrameLeavesOut) {
    // Each dialog by its opener on the main window; the reader dialogs come
    // first, the auto-move window (main window only) last.
    const char* const openers[] = {"IRRESET",   "IRExtPOP", "IRLEDCONTROLCMD", "TypeReadsn", "TypeWritesn",
                                   "GetFireWareVerBtn", "IRCONFIGCMD", "CPURUN", "SIMRUN", "EECmd",
                                   "OpenCmdForm", "Command1_0"};
    const QStringList names[] = {
        {"ResetOptionForm", "RS232PopOptionForm", "LEDCMD1FORM", "ReadSn", "WriteSn", "Rs232GetVerForm", "ConfigForm",
         "RS232CPUCARD", "RS232SimCard", "Rs232EEMAIN", "RS232CMDExuteForm", "AutoMove"},
        {"ResetOptionForm", "USBPopOptionForm", "LEDCMD1FORM", "ReadSn", "WriteSn", "USBGetVerForm", "ConfigForm",
         "USBCPUCARD", "USBSimCard", "USBEEMAIN", "USBCMDExuteForm"},
    };
    QStringList opened;
    setModalHook([&](QDialog& d) {
        opened << d.objectName();
        expectFrame(d, d.objectName() == QLatin1String("AutoMove"));
    });
    for (Family f : {Family::Rs232, Family::Usb}) {
        closeWindow();
        window = std::make_unique<MainWindow>(profileFor(f));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        click("IROpencom");
        ASSERT_TRUE(window->connected());
        opened.clear();
        for (const char* opener : openers)
            if (f == Family::Rs232 || std::string(opener) != "Command1_0") click(opener);
        EXPECT_EQ(opened, names[f == Family::Usb]);
    }
}

TEST_F(DialogFramesX11, AboutBoxKeepsItsCloseBox) {
    AboutDialog about(nullptr, [](Family) {});
    expectFrame(about, true);
}

} // namespace
