// The magnetic read panel of one main window: the frame "Mag-Track
// Read/Write" (Read, Clear Buffer), the ASCII/BIN options beside it and
// "Track Data" (track check boxes, track boxes, per-track statistics). Built once for both window
// families; the family's MagneticReadProfile carries what differs.
#pragma once

#include "exchange/command_window.h"
#include "magnetic/magnetic_profile.h"
#include "magnetic/track_reply.h"
#include "magnetic/track_statistics.h"
#include "platform/platform.h"

#include <QPlainTextEdit>
#include <QWidget>
#include <array>
#include <map>
#include <memory>

class QBoxLayout;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace z60app {

// A multi-line track box whose text keeps CR LF line ends.
class TrackTextBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TrackTextBox(QWidget* parent = nullptr);
    QString text() const;               // lines joined by CR LF
    void setText(const QString& text);  // CR LF or LF ends a line
    void setFontSize(int points);
    int fontSize() const;

protected:
    void changeEvent(QEvent* event) override;
};

class MagneticReadPanel : public QWidget {
    Q_OBJECT
public:
    MagneticReadPanel(FormContext& ctx, QWidget* parent = nullptr);
    ~MagneticReadPanel() override;

    const MagneticReadProfile& profile() const { return profile_; }
    TrackStatistics& statistics() { return stats_; }

    // Controls (tracks 1..3).
    QCheckBox* trackCheck(int track) const;
    TrackTextBox* trackBox(int track) const;
    QRadioButton* asciiOption() const { return asciiOption_; }    // MreadOption1
    QRadioButton* binOption() const { return binOption_; }        // MreadOption2
    QPushButton* readButton() const { return readButton_; }       // ReadMagCard
    QPushButton* clearBufferButton() const { return clearBufferButton_; }  // IRMAGREADCLEARBUFFER
    QLabel* errorNumLabel(int index) const;   // MCErrorNumS (0..8)
    QLabel* kindLabel(int index) const;       // MCErrorNumS11 (10t + k)
    QLabel* lengthLabel(int track) const;     // TrackLen (1..3)
    QGroupBox* readWriteFrame() const { return readWriteFrame_; }  // FRAMEOTHER(3)
    QGroupBox* trackDataFrame() const { return trackDataFrame_; }
    // Room for the write side: the button row inside FRAMEOTHER(3), a row
    // beside that frame (outside the lock), and a row above "Track Data".
    QBoxLayout* readWriteButtons() const { return readWriteButtons_; }
    QBoxLayout* besideReadWrite() const { return besideReadWrite_; }
    void addBelowReadWrite(QWidget* w);
    // The display timers of a read, one-shots on the clock: Timer1 shows a
    // character read, Timer2 a binary read, a short delay after the read.
    void stopCharacterDisplay();                 // Timer1
    void stopDisplayTimers();                    // Timer1 and Timer2
    bool displayPending() const { return timer1_ != 0 || timer2_ != 0; }
    QString trackBinHex(int track) const;        // Track1BinHex..Track3BinHex

    // Handlers.
    void readMagCard();          // click of ReadMagCard
    void clearBuffer();          // click of IRMAGREADCLEARBUFFER
    // Magnetic commands whose replies are not used; no control calls them.
    void sendMagCommandIgnoringReply(uint8_t pm);
    void sendMagCmd69() { sendMagCommandIgnoringReply('9'); }
    void sendMagCmd6Colon() { sendMagCommandIgnoringReply(':'); }
    void sendMagCmd6Semicolon() { sendMagCommandIgnoringReply(';'); }
    void sendMagCmd65() { sendMagCommandIgnoringReply('5'); }
    void selectAsciiMode();      // MreadOption1 selected: MagReadBinary = 0
    void selectBinaryMode();     // MreadOption2 selected: MagReadBinary = -1
    void readTracksAscii();
    void readTracksBin();
    void readTrackBin(int track);
    void resetTrackStatistics() { stats_.reset(); }
    // The display of the stored character read for the tracks ticked now
    // (the tick of Timer1; the auto test calls it after its own reads).
    void showAsciiRead();

private:
    void timer2Tick();
    // cancelDisplay disarms the display timer `id` holds, if any;
    // armDisplay arms it anew (a pending one starts over) to call `tick`.
    static void cancelDisplay(TimerId& id);
    void armDisplay(TimerId& id, void (MagneticReadPanel::*tick)());
    void refreshLabels();
    // What both read starters do first: the gate, the record, empty digit
    // fields and track boxes, no track read yet. False when gated.
    bool beginTrackRead();
    bool ticked(int track) const;
    void buildUi();

    FormContext& ctx_;
    const MagneticReadProfile& profile_;
    TrackStatistics stats_;
    class Boxes;
    std::unique_ptr<Boxes> boxes_;

    std::array<QCheckBox*, 3> checks_{};
    std::array<TrackTextBox*, 3> texts_{};
    std::array<QLabel*, 9> errorNum_{};
    std::map<int, QLabel*> kinds_;
    std::array<QLabel*, 3> lengths_{};
    std::array<QString, 3> binHex_;
    QRadioButton* asciiOption_ = nullptr;
    QRadioButton* binOption_ = nullptr;
    QPushButton* readButton_ = nullptr;
    QPushButton* clearBufferButton_ = nullptr;
    QGroupBox* readWriteFrame_ = nullptr;
    QGroupBox* trackDataFrame_ = nullptr;
    QBoxLayout* readWriteButtons_ = nullptr;
    QBoxLayout* besideReadWrite_ = nullptr;
    TimerId timer1_ = 0;
    TimerId timer2_ = 0;
};

} // namespace z60app
