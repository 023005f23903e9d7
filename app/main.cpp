// TESTZ60QB11_EN: the program starts on RS232MainForm.
#include "main/main_window.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    z60app::MainWindow window(z60app::rs232Profile());
    window.show();
    return app.exec();
}
