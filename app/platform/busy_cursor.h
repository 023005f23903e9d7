// The wait cursor while the program blocks on the reader.
#pragma once

namespace z60app {

// Shows the wait cursor over every window of the program for as long as the
// object lives (an exchange waiting for the reader's answer), and puts back
// what was shown before on every way out. Nested ones stack. Without a GUI
// application (plain tests) it does nothing.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    bool shown_ = false;
};

} // namespace z60app
