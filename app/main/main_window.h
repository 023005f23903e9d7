// The two main windows, RS232MainForm and USBMainForm, as one class built
// from the family profile. The window is the FormContext of its family: it
// supplies the gate, the exchange and the record (the record box SDTDText on
// the RS232 family, the HID trace list lstResults on the USB family).
#pragma once

#include "exchange/command_window.h"
#include "exchange/exchange.h"
#include "exchange/hid_transport.h"
#include "main/connection.h"
#include "main/family_profile.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QVBoxLayout;

namespace z60app {

class MagneticAutoTest;
class RecordBox;

class MainWindow : public QWidget,
                   public FormContext,
                   public RecordSink,
                   public HidTraceSink,
                   public PanelLock {
    Q_OBJECT
public:
    explicit MainWindow(const FamilyProfile& profile, QWidget* parent = nullptr);
    ~MainWindow() override;

    const FamilyProfile& profile() const { return profile_; }

    // FormContext
    Family family() const override { return profile_.family; }
    QWidget* window() const override { return const_cast<MainWindow*>(this); }
    bool connected() const override;
    int exchange(std::vector<uint8_t>& image, Reply& reply) override;
    void clearRecordUnlessKept() override;
    void closeRecord() override;
    void moveRecordCaretToEnd() override;

    // RecordSink (RS232 family): SDTDText, and the record log while ticked.
    void appendRecord(const QString& text) override;
    void usbConnectionLost() override;
    QString recordText() const override;
    QTextDocument* recordDocument() const override;
    PanelLock* panelLock() override { return this; }

    // PanelLock
    void registerFrame(int index, QWidget* frame) override;
    QWidget* frame(int index) const override;
    void registerLockable(QWidget* widget) override;
    void CloseButtnFun() override;
    void OpenButtnFun() override;

    // HidTraceSink (USB family)
    void addTraceLine(const QString& line) override;
    void clearTrace() override;
    int traceLineCount() const override;
    void selectLastTraceLine() override;
    QString recordLimitText() const override;
    void setReaderLabel(const QString& text) override;
    void setBytesSent(const QString& text) override;
    void setBytesReceived(const QString& text) override;
    void repaintNow() override;

    // Frames and pages that later areas fill (each has a layout).
    QTabWidget* tabs() const { return tabs_; }
    QWidget* page(int index) const;
    QGroupBox* icFrame() const { return icFrame_; }
    QGroupBox* rfFrame() const { return rfFrame_; }
    QGroupBox* commandLineFrame() const { return commandLineFrame_; }
    QGroupBox* autoTestFrame() const { return autoTestFrame_; }

    // How "Exit" and the close box end the program. The default ends the
    // application's event loop; tests install their own.
    static void setExitHandler(std::function<void()> handler);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildRs232Side(QVBoxLayout* left);
    void buildUsbSide(QVBoxLayout* left);
    void buildPages();
    void buildRs232Monitor(QWidget* page);
    void buildUsbMonitor(QWidget* page);
    void showLabel(const LabelChange& change);

    // Handlers
    void onOpen();
    void onClose();
    void onAuto();
    void onInterfaceOption();
    void onRecordToFile(bool ticked);
    void onRecordFileFailed(const QString& path, const QString& errorText);
    void onOpenRecordFile();
    void onOpenAutoTestLog();
    void onCancelCommand();
    void onSaveRecord();
    void onHidConnect();
    void onHidDisconnect();
    void onClearTrace();
    void onSaveTrace();
    void onExit();

    const FamilyProfile& profile_;
    QTabWidget* tabs_ = nullptr;
    QGroupBox* commonFrame_ = nullptr;
    QGroupBox* icFrame_ = nullptr;
    QGroupBox* rfFrame_ = nullptr;
    QGroupBox* commandLineFrame_ = nullptr;
    QGroupBox* autoTestFrame_ = nullptr;
    QPushButton* exitBtn_ = nullptr;

    // RS232 family
    QRadioButton* usbOption_ = nullptr;
    QRadioButton* rs232Option_ = nullptr;
    QComboBox* portCombo_ = nullptr;
    QComboBox* baudCombo_ = nullptr;
    QPushButton* openBtn_ = nullptr;
    QPushButton* closeBtn_ = nullptr;
    QPushButton* autoBtn_ = nullptr;
    QLabel* portLabel_ = nullptr;
    QCheckBox* checkRecord_ = nullptr;
    RecordBox* record_ = nullptr;
    QCheckBox* recordToFile_ = nullptr;
    QLabel* recordFileLabel_ = nullptr;
    QWidget* autoMoveHost_ = nullptr;   // Command1(0), outside the frames

    // USB family
    QLabel* readerLabel_ = nullptr;
    QListWidget* traceList_ = nullptr;
    QLineEdit* recordNumbers_ = nullptr;
    QLineEdit* bytesSent_ = nullptr;
    QLineEdit* bytesReceived_ = nullptr;
    bool exiting_ = false;
    QPointer<MagneticAutoTest> autoTest_;

    std::array<QPointer<QWidget>, PanelLock::kFrameCount> frames_;
    std::vector<QPointer<QWidget>> lockables_;
};

// Opens a main window of the family (the about box's buttons); the window
// lives until the application ends.
MainWindow* openMainWindow(Family family);

} // namespace z60app
