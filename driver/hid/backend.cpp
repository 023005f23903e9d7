// HID backend selection.
