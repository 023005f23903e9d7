// The magnetic write side of one main window, on the read panel's track
// boxes and statistics: the key rule of the track boxes and their check
// boxes, the frame "Setting Write Mode" (FRAMEOTHER 11), "Mag-Track Write"
// with its per-track writes and the write result query, "Clear Data" and
// "Save Data". Built once for both window families; the family's
// MagneticWriteProfile carries what differs.
#pragma once

#include "exchange/command_window.h"
#include "magnetic/magnetic_profile.h"
#include "magnetic/track_entry.h"
#include "magnetic/write_result.h"

#include <QString>
#include <QWidget>
#include <array>
#include <optional>
#include <vector>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace z60app {

class MagneticReadPanel;

// The saved magnetic track data: "Track1=", "Track2=", "Track3=", each with
// its box text stripped of leading and trailing spaces (only spaces), joined
// by CR LF, no line end after the last.
QString savedTrackData(const std::array<QString, 3>& texts);

class MagneticWritePanel : public QWidget {
    Q_OBJECT
public:
    // Builds the write side into `read` (its hosts) and registers
    // FRAMEOTHER(11) with the window's panel lock.
    MagneticWritePanel(FormContext& ctx, MagneticReadPanel& read);
    ~MagneticWritePanel() override;

    const MagneticWriteProfile& profile() const { return profile_; }
    MagneticReadPanel& readPanel() const { return read_; }

    // Controls.
    QGroupBox* writeModeFrame() const { return writeModeFrame_; }        // FRAMEOTHER(11)
    QRadioButton* writeModeOption(int index) const;                      // WriteMagModeOption (0..2)
    QPushButton* writeModeButton() const { return writeModeButton_; }    // WriteMagModeBtn
    QPushButton* writeButton() const { return writeButton_; }            // WriteMagAllFromBuffer
    QLabel* returnLabel(int track) const;                                // MCReadLabel (track + 2)
    QPushButton* clearDataButton() const { return clearDataButton_; }    // MCleartrack
    QPushButton* saveDataButton() const { return saveDataButton_; }      // MCARDSave

    // Handlers.
    void writeMode();               // click of WriteMagModeBtn
    void writeMagAllFromBuffer();   // click of WriteMagAllFromBuffer
    void clearData();               // click of MCleartrack
    void saveData();                // click of MCARDSave

    // The panel as the write paths see it (also the auto test's pieces).
    TrackMode mode() const;          // MreadOption1 selected: Ascii
    bool ticked(int track) const;
    TrackEntries trackEntries() const;
    void clearTrackBoxes();          // ClearTrackBoxes
    void clearReturnLabels();        // MCReadLabel (3..5) emptied
    // One track write from its box (WriteTrackNAscii / WriteTrackNBin):
    // nullopt when the data cannot be framed, and then nothing is sent; else
    // what the write brought back. A bit write shows its reply's two status
    // characters in the track's return label.
    std::optional<TrackWriteReply> writeTrackAscii(int track);
    std::optional<TrackWriteReply> writeTrackBin(int track);
    // QueryWriteResult: C 7 9, then showWriteResult of what the reader
    // reported, with the ticked tracks whose own character write the reader
    // did not acknowledge shown and counted as failed writes (withOwnWrites).
    void queryWriteResult(const TrackWriteReplies& ownWrites = {});
    // Labels, text colours (red for 'N') and counting of a decoded write
    // result; a reply without data changes nothing.
    void showWriteResult(const WriteResult& result);
    // The three data boxes back to the window-text colour.
    void resetTrackColours();

private:
    void buildUi();
    void onTrackCheck(int track, bool ticked);
    std::optional<QChar> trackKey(int track, QChar typed);
    std::optional<TrackWriteReply> writeTrack(int track, TrackMode mode);
    void setTrackColour(int track, const QColor& colour);
    void writeDataError();

    FormContext& ctx_;
    MagneticReadPanel& read_;
    const MagneticWriteProfile& profile_;

    QGroupBox* writeModeFrame_ = nullptr;
    std::array<QRadioButton*, 3> modeOptions_{};
    QPushButton* writeModeButton_ = nullptr;
    QPushButton* writeButton_ = nullptr;
    std::array<QLabel*, 3> returnLabels_{};
    QPushButton* clearDataButton_ = nullptr;
    QPushButton* saveDataButton_ = nullptr;
};

// Creates the write side of `read`'s window (owned by the read panel).
MagneticWritePanel* installMagneticWrite(FormContext& ctx, MagneticReadPanel* read);

} // namespace z60app
