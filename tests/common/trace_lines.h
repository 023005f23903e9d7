// A HID trace sink that keeps what the transport shows, as plain strings:
// the lines of lstResults, the reader label and the hidden byte boxes.
// TraceLines<> stands for a window's trace; a fake of a richer window
// interface derives from TraceLines<ThatInterface>.
#pragma once

#include "exchange/hid_transport.h"

#include <QString>
#include <QStringList>

namespace z60test {

template <class Base = z60app::HidTraceSink>
struct TraceLines : Base {
    QStringList lines;
    QString limit = QStringLiteral("3");
    QString label, sent, received;
    int repaints = 0;
    void addTraceLine(const QString& line) override { lines << line; }
    void clearTrace() override { lines.clear(); }
    int traceLineCount() const override { return int(lines.size()); }
    QString recordLimitText() const override { return limit; }
    void setReaderLabel(const QString& text) override { label = text; }
    void setBytesSent(const QString& text) override { sent = text; }
    void setBytesReceived(const QString& text) override { received = text; }
    void repaintNow() override { ++repaints; }
    // Lines equal to `line`.
    int count(const QString& line) const { return int(lines.count(line)); }
};

} // namespace z60test
