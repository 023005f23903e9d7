/*
 * Builds a fixed-size about dialog with a large framed "Z60" label, two text lines and a row of
 * buttons, then centres it. Each button calls choose, which closes the dialog and then calls the
 * stored window opener with the chosen family.
 */
#include "main/about_dialog.h"

#include "main/main_window.h"
#include "platform/modal.h"
#include "widgets/tab_order.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace z60app {

AboutDialog::AboutDialog(QWidget* parent, std::function<void(Family)> openWindow)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      openWindow_(openWindow ? std::move(openWindow) : [](Family f) { openMainWindow(f); }) {
    setObjectName(QStringLiteral("AboutDialog"));
    keepTabOrderFromLayout(this);
    setWindowTitle(QStringLiteral("TESTZ60QB"));
    // The twip sizes divided by 15 give 486 by 366 pixels.
    setFixedSize(7290 / 15, 5490 / 15);

    auto* v = new QVBoxLayout(this);
    auto* picture = new QLabel;
    picture->setObjectName(QStringLiteral("Picture1"));
    picture->setFrameShape(QFrame::Box);
    picture->setAlignment(Qt::AlignCenter);
    picture->setText(QStringLiteral("Z60"));
    QFont big = picture->font();
    big.setPointSize(36);
    big.setBold(true);
    picture->setFont(big);
    v->addWidget(picture, 1);
    v->addWidget(new QLabel(QStringLiteral("Tel: 000-0000-0000")));
    v->addWidget(new QLabel(QStringLiteral("Fax: 000-0000-0000")));

    auto* row = new QHBoxLayout;
    auto* cont = new QPushButton(QStringLiteral("Continuation"));
    cont->setObjectName(QStringLiteral("Command1"));
    auto* usb = new QPushButton(QStringLiteral("USB 接口"));
    usb->setObjectName(QStringLiteral("Command2"));
    // Hidden, so only Continuation can reach choose by a click, although the USB button's connect
    // below is still made.
    usb->setVisible(false);
    row->addStretch(1);
    row->addWidget(usb);
    row->addWidget(cont);
    v->addLayout(row);

    centreOnScreen(*this);

    connect(cont, &QPushButton::clicked, this, [this] { choose(Family::Rs232); });
    connect(usb, &QPushButton::clicked, this, [this] { choose(Family::Usb); });
}

void AboutDialog::choose(Family family) {
    close();   // the about box goes first
    openWindow_(family);
}

} // namespace z60app
