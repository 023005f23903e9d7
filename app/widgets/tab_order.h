// Tab follows the layout. The focus chain of a window or dialog is set from
// where its controls stand, not from the order they were made in: frame by
// frame (a frame is a group box or any panel widget that holds controls),
// and inside a frame in reading order.
//
// Reading order, for controls and for frames alike: the items of a frame
// part into rows where a gap runs across the whole frame, a row into
// columns where a gap runs down the whole row, and so on inside each part;
// rows run top to bottom, columns left to right. A column of buttons beside
// a tall box is read down before the box; a grid of buttons row by row.
// Items that no gap parts follow by their top-left corners, those side by
// side (heights overlapping by more than half of the lower one) left to
// right. A frame is walked whole before the next item of its parent, so Tab
// leaves a page or a group box only after its last control; a tab widget
// stands right before its bar, and the bar before its page.
#pragma once

class QWidget;

namespace z60app {

// Orders the focus chain of `container`'s visible controls once, now; their
// layouts must be in place (the container shown). A tab bar that Qt left
// with its internal name takes its tab widget's, "SSTab1" -> "SSTab1Bar",
// so that every stop is named.
void setTabOrderFromLayout(QWidget* container);

// Keeps `container`'s focus chain in layout order: it is set when the
// container is shown and again whenever a part of it is shown or laid out
// anew (another page, a panel that appears), once the events of the moment
// have run. Call once, when the container is built.
void keepTabOrderFromLayout(QWidget* container);

} // namespace z60app
