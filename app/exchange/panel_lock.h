// The panel lock: while the magnetic auto test runs, the window disables its
// other panels and enables them again when the test stops. The window keeps
// the numbered frames (FRAMEOTHER 0 to 11); each area registers the frames it
// builds and any other widget the lock must reach (tab strips, buttons).
#pragma once

class QWidget;

namespace z60app {

class PanelLock {
public:
    static constexpr int kFrameCount = 12;   // FRAMEOTHER(0) .. FRAMEOTHER(11)

    virtual ~PanelLock() = default;
    // Registers the frame FRAMEOTHER(index); an index outside 0..11 is ignored.
    virtual void registerFrame(int index, QWidget* frame) = 0;
    virtual QWidget* frame(int index) const = 0;
    // Registers another widget that the lock disables with the frames.
    virtual void registerLockable(QWidget* widget) = 0;
    // Disables every registered widget.
    virtual void CloseButtnFun() = 0;
    // Enables every registered widget again.
    virtual void OpenButtnFun() = 0;
};

} // namespace z60app
