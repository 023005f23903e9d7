/*
 * Builds the contact IC area from the family's ContactProfile: three contact buttons in the host's
 * frame, a data frame with a 128-cell hex grid under a column caption beside row numbers, and a
 * tab strip whose pages hold the CPU/SAM dialog openers and the memory card panels. The grid is
 * built before the tabs because the SLE4442, SLE4428, 24Cxx and AT88SC1608 panels take it by
 * reference. Each button sends its command through FormContext::run, and the type test's reply
 * picks a tab page through icType.
 */
#include "contact/contact_page.h"

#include "contact/card_dialog.h"
#include "contact/at24_panel.h"
#include "contact/at88sc1608_panel.h"
#include "contact/ic_type.h"
#include "contact/other_panels.h"
#include "contact/panel_parts.h"
#include "contact/sle_panels.h"
#include "platform/platform.h"
#include "widgets/hex_cell_grid.h"
#include "widgets/text_fit.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace z60app {

namespace {

// 128 cells in rows of 16 give eight rows, numbered 00 to 07 by buildDataFrame.
constexpr int kGridCells = 128;
constexpr int kGridColumns = 16;

// The caption's column numbers stand over the cells, and the row numbers'
// column is as wide as the caption's indent before "00".
void alignCaptionOverCells(QLabel& caption, const HexCellGrid& grid, QGridLayout& frame) {
    // Measures from cell 0 and the grid's own QGridLayout; with either missing, the frame keeps
    // its default column widths.
    const QLineEdit* first = grid.cell(0);
    const auto* cells = qobject_cast<const QGridLayout*>(grid.layout());
    if (!first || !cells) return;
    // One column's pitch is a cell plus the grid's spacing, with a negative spacing counted as
    // zero: cells 24 wide with spacing 2 give a pitch of 26.
    const double pitch = first->width() + std::max(0, cells->horizontalSpacing());
    const double centre00 = spreadColumnCaption(caption, kGridColumns, pitch);
    if (centre00 < 0) return;
    // The row numbers' column ends half a cell before the centre of "00", less the frame's own
    // spacing: centre 70, cell 24 and spacing 4 give 70 - 12 - 4 = 54.
    const int rowNumbersWidth = int(std::lround(centre00 - first->width() / 2.0)) - frame.horizontalSpacing();
    if (rowNumbersWidth > 0) frame.setColumnMinimumWidth(0, rowNumbersWidth);
}

} // namespace

ContactPage::ContactPage(FormContext& ctx, const ContactCardHosts& hosts, QWidget* parent)
    : QWidget(parent), ctx_(ctx), profile_(contactProfile(ctx.family())), hosts_(hosts) {
    setObjectName(QStringLiteral("ContactPage"));

    engage_ = named(new QPushButton(profile_.engageButton), QStringLiteral("IRICCONTACT"));
    typeTest_ = named(new QPushButton(profile_.typeTestButton), QStringLiteral("IRICTestTypeCmd"));
    release_ = named(new QPushButton(profile_.releaseButton), QStringLiteral("IRICCONTACTRELEASE"));
    if (hosts.icFrame) {
        QLayout* l = hosts.icFrame->layout();
        if (!l) l = new QVBoxLayout(hosts.icFrame);
        l->addWidget(engage_);
        l->addWidget(typeTest_);
        l->addWidget(release_);
    }
    connect(typeTest_, &QPushButton::clicked, this, [this] { testType(); });
    connect(engage_, &QPushButton::clicked, this, [this] { engage(); });
    connect(release_, &QPushButton::clicked, this, [this] { release(); });

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    // The data frame must come first: it creates grid_, which the panels built in the tab loop
    // dereference.
    dataFrame_ = buildDataFrame();
    v->addWidget(dataFrame_);

    cardTabs_ = named(new QTabWidget, QStringLiteral("SSTab2"));
    // Page 0 gets the dialog openers and pages 1 and 2 the SLE panels; every other index gets an
    // empty page that place fills below.
    for (int i = 0; i < profile_.tabCaptions.size(); ++i) {
        QWidget* page = nullptr;
        if (i == 1) page = sle4442_ = new Sle4442Panel(ctx, profile_, *grid_);
        else if (i == 2) page = sle4428_ = new Sle4428Panel(ctx, profile_, *grid_);
        else if (i == 0) page = buildDialogOpeners();
        else page = new QWidget;   // filled by the panels of the other card families
        page->setObjectName(QStringLiteral("SSTab2Page%1").arg(i));
        cardTabs_->addTab(page, profile_.tabCaptions[i]);
    }
    // The other card families' panels, on the family's pages.
    const ChipPanelPages& pages = profile_.chipPages;
    // Adds a panel to the page at index and gives the page a vertical layout when it has none. Two
    // panels sent to one index stack on that page, as the AT88SC1608 and AT88SC102 panels do on
    // page 6 of the RS232 profile.
    const auto place = [this](QWidget* panel, int index) {
        QWidget* page = cardTabs_->widget(index);
        QLayout* l = page->layout();
        if (!l) l = new QVBoxLayout(page);
        l->addWidget(panel);
        return panel;
    };
    place(at24_ = new At24Panel(ctx, profile_, *grid_), pages.at24);
    place(at88sc102_ = new At88sc102Panel(profile_), pages.at88sc102);
    place(at88sc1608_ = new At88sc1608Panel(ctx, profile_, *grid_), pages.at88sc1608);
    place(at45d041_ = new At45d041Panel(ctx, profile_), pages.at45d041);
    // Nothing makes these usable later.
    for (QWidget* panel : std::initializer_list<QWidget*>{at88sc1608_, at45d041_, at88sc102_})
        makeUnusable(panel, pages.hidden);
    cardTabs_->setCurrentIndex(profile_.startTab);
    v->addWidget(cardTabs_, 1);
}

QGroupBox* ContactPage::buildDataFrame() {
    auto* frame = named(new QGroupBox(profile_.dataFrame), QStringLiteral("ICframeComm"));
    auto* g = new QGridLayout(frame);
    // alignCaptionOverCells reads this spacing back, so it has to be set before that call.
    g->setHorizontalSpacing(4);
    g->setVerticalSpacing(0);
    // The caption's own blanks carry the column numbers past the row numbers.
    auto* caption = named(new QLabel(gridColumnCaption()), QStringLiteral("ICLabel110_43"));
    g->addWidget(caption, 0, 0, 1, 3);
    grid_ = named(new HexCellGrid(kGridCells, kGridColumns), QStringLiteral("ICText"));
    for (int i = 0; i < grid_->count(); ++i)
        if (QLineEdit* cell = grid_->cell(i)) cell->setObjectName(QStringLiteral("ICText%1").arg(i));
    // The row numbers beside the rows, spread over the grid's height.
    auto* rows = new QVBoxLayout;
    rows->setContentsMargins(0, 0, 0, 0);
    // One label per grid row, two decimal digits with a leading zero, named from ICLabel110_22
    // upward.
    for (int r = 0; r < kGridCells / kGridColumns; ++r)
        rows->addWidget(named(new QLabel(QStringLiteral("%1").arg(r, 2, 10, QLatin1Char('0'))),
                              QStringLiteral("ICLabel110_%1").arg(22 + r)));
    g->addLayout(rows, 1, 0);
    g->addWidget(grid_, 1, 1);
    g->setColumnStretch(2, 1);
    // Runs last, once the caption, the row numbers and the grid are all in the layout.
    alignCaptionOverCells(*caption, *grid_, *g);
    return frame;
}

// Page 0 "CPU/SAM": CPURUN and SIMRUN open the dialogs after the gate.
QWidget* ContactPage::buildDialogOpeners() {
    auto* page = new QWidget;
    auto* lay = new QHBoxLayout(page);
    // The CPU opener comes first unless the profile puts the SAM opener first, as RS232 does.
    const CardDialogProfile* order[2] = {&profile_.cpuDialog, &profile_.samDialog};
    if (profile_.samOpenerFirst) std::swap(order[0], order[1]);
    for (const CardDialogProfile* dialog : order) {
        auto* b = named(new QPushButton(dialog->openerButton), dialog->openerName);
        lay->addWidget(b, 0, Qt::AlignTop);
        // The lambda keeps a pointer into profile_, which refers to one of contactProfile's
        // function-local statics, so the pointer stays valid for every click.
        connect(b, &QPushButton::clicked, this, [this, dialog] { openCardDialog(ctx_, *dialog); });
    }
    lay->addStretch(1);
    return page;
}

QWidget* ContactPage::cardPage(int index) const { return cardTabs_->widget(index); }

void ContactPage::testType() {
    // Bytes 5 and 6 of the reply carry the type code. Code "00" or a code outside the table leaves
    // the pages as they are, but the message box is still shown.
    ctx_.run(0x90, '0', {}, [this](const Reply& reply) {
        const IcType type = icType(icTypeCode(reply.at(5), reply.at(6)), profile_);
        if (type.page >= 0) {
            // When the window handed over SSTab1, its contact page is brought forward first so
            // that the chosen card page can be seen.
            if (hosts_.mainTabs) hosts_.mainTabs->setCurrentIndex(hosts_.contactPageIndex);
            cardTabs_->setCurrentIndex(type.page);
        }
        messageBox(QStringLiteral("Test IC Type Complete\r\n") + type.text, QStringLiteral("Test IC Type"),
                   Icon::Information);
    });
}

void ContactPage::engage() {
    ctx_.run('@', '0', {}, [this](const Reply&) { ctx_.showSuccess(profile_.engageOperation); });
}

void ContactPage::release() {
    ctx_.run('@', '2', {}, [this](const Reply&) { ctx_.showSuccess(profile_.releaseOperation); });
}

ContactPage* installContactCard(FormContext& ctx, const ContactCardHosts& hosts) {
    // The page becomes a child of the host page; with no host, it is built but placed nowhere.
    auto* page = new ContactPage(ctx, hosts, hosts.contactPage);
    if (hosts.contactPage) {
        QLayout* l = hosts.contactPage->layout();
        if (!l) l = new QVBoxLayout(hosts.contactPage);
        l->addWidget(page);
    }
    if (PanelLock* lock = ctx.panelLock()) lock->registerLockable(page->cardTabs());
    return page;
}

} // namespace z60app
