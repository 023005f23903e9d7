/*
 * Creates the read panel inside the given page, first giving the page a vertical layout if it has
 * none, and appends the panel to that layout.
 */
#include "magnetic/magnetic_read.h"

#include "magnetic/magnetic_read_panel.h"

#include <QLayout>
#include <QVBoxLayout>

namespace z60app {

MagneticReadPanel* installMagneticRead(FormContext& ctx, QWidget* page) {
    auto* panel = new MagneticReadPanel(ctx, page);
    QLayout* layout = page->layout();
    if (!layout) layout = new QVBoxLayout(page);
    layout->addWidget(panel);
    return panel;
}

} // namespace z60app
