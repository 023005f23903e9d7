/*
 * Holds the two families' ContactProfile tables and the caption above the contact grid. cardDialog
 * fills the CPU and SAM dialog profiles, taking Chinese texts for the USB family and English texts
 * for RS232. The two dialogs differ in their slot presets, their 'I' parameter codes and their
 * command presets. contactProfile builds each family's table once, as a function-local static set
 * up with designated initializers. It hands out a reference that lives as long as the program,
 * which lets ContactPage and its panels keep references and pointers into it.
 */
#include "contact/contact_profile.h"

namespace z60app {

namespace {

// A run of n spaces, used to pad the range captions of the SLE4442 page.
QString blanks(int n) { return QString(n, QLatin1Char(' ')); }

// The CPU card dialog (sam false) or the SAM dialog of a family.
CardDialogProfile cardDialog(Family family, bool sam) {
    const bool usb = family == Family::Usb;
    // Picks the second text for the USB family and the first one otherwise; both are read as
    // UTF-8.
    auto s = [usb](const char* en, const char* zh) { return QString::fromUtf8(usb ? zh : en); };
    CardDialogProfile p;
    p.sam = sam;
    p.objectName = QString::fromLatin1(usb ? (sam ? "USBSimCard" : "USBCPUCARD") : (sam ? "RS232SimCard" : "RS232CPUCARD"));
    p.openerName = QString::fromLatin1(sam ? "SIMRUN" : "CPURUN");
    // The SAM caption is one fixed text in both families, while the CPU caption follows the
    // family.
    p.openerButton = sam ? s("Sam Card", "SAM 卡操作") : s("CPU Card", "CPU 卡操作");
    p.caption = sam ? QStringLiteral("SAM卡") : s("CPU CARD", "CPU 卡操作");
    // Only the SAM dialog has a choose button; the CPU dialog's text stays empty.
    p.chooseButton = sam ? s("Choose SAM", "选择卡座") : QString();
    p.coldResetButton = s("Cold Reset", "冷复位");
    p.warmResetButton = s("Warm Reset", "热复位");
    p.sendButton = s("Send", "发送");
    p.deactivateButton = s("Deactivate", "下电");
    p.cancelButton = s("Cancel", "退出");
    p.optionFrame = s("Cold Reset Option", "冷复位选项");
    // Two cold reset options, at index 0 and 1, matching the option bytes '0' and '3' noted on the
    // profile.
    p.options = {s("VCC=5V with the EMV2000 ver4.0", "VCC=5V 并且协议=EMV2000 V4.0"),
                 s("VCC=5V with the ISO/IEC7816-3", "VCC=5V 并且协议=ISO/IEC7816-3")};
    p.resetLabel = s("Reset Information", "复位信息");
    p.commandLabel = s("Send Command", "发送命令串");
    p.returnedLabel = s("Returned Value", "返回信息");
    p.commandPresets = {QStringLiteral("0084000008"), QStringLiteral("00A40000023F00"), QStringLiteral("00C0000018"),
                        QStringLiteral("00A404000E315041592E5359532E4444463031")};
    // Only the USB SAM dialog drops the third preset, which leaves it three commands; the other
    // three dialogs keep four.
    if (usb && sam) p.commandPresets.removeAll(QStringLiteral("00C0000018"));
    // Every dialog opens with the second preset in its command box.
    p.commandText = QStringLiteral("00A40000023F00");
    if (sam) {
        // Slots SAM 1 to SAM 8, with SAM 1 selected at opening.
        for (int n = 1; n <= 8; ++n) p.slotPresets << QStringLiteral("SAM %1").arg(n);
        p.slotText = QStringLiteral("SAM 1");
    }
    // Every 'I' parameter code differs between the two dialogs. The CPU dialog sends no choose
    // command, so its code stays 0.
    p.choosePm = sam ? 'P' : 0;
    p.coldResetPm = sam ? 0x40 : '0';
    p.warmResetPm = sam ? 'H' : '8';
    p.apduPm = sam ? 'I' : '9';
    p.deactivatePm = sam ? 'A' : '1';
    // Only the SAM dialog turns any cold reset failure into the data error box.
    p.coldResetTrapped = sam;
    const BoxText ok{QStringLiteral("Success"), QStringLiteral("OK")};
    // RS232 shows one shared Success/OK box for choose, reset and deactivate, while USB gives each
    // operation a box of its own.
    p.chooseSuccess = usb ? BoxText{QStringLiteral("选择卡座成功"), QStringLiteral("选择卡座")} : ok;
    p.resetSuccess = usb ? BoxText{QStringLiteral("复位成功"), QStringLiteral("卡复位")} : ok;
    p.deactivateSuccess = usb ? BoxText{QStringLiteral("下电成功"), QStringLiteral("下电")} : ok;
    // The C-APDU box keeps the same title in both families; only its text changes.
    p.apduSuccess = {s("Success", "成功"), QStringLiteral("C-APDU")};
    p.slotRefused = usb ? BoxText{QStringLiteral("请先选择SAM卡座号"), QStringLiteral("警告")}
                        : BoxText{QStringLiteral("Please Choose SAM Number First"), QStringLiteral("Caution")};
    return p;
}

} // namespace

QString gridColumnCaption() {
    // The leading and separating blanks place the column numbers over the cells.
    // alignCaptionOverCells sizes the row-number column from where "00" lands, so changing these
    // blanks also moves the grid's left edge.
    return QStringLiteral("             00    01    02    03    04    05    06    07    08    09   0A    0B   0C    0D    0E    0F");
}

const ContactProfile& contactProfile(Family family) {
    // RS232 opens on the 24CXX page 3 and reads column 0 of the type table. Its AT88SC1608 and
    // AT88SC102 panels share page 6, and the three chip panels are made hidden.
    static const ContactProfile rs232{
        .family = Family::Rs232,
        .engageButton = QStringLiteral("Move Card to ICC"),
        .typeTestButton = QStringLiteral("自动测IC卡型"),
        .releaseButton = QStringLiteral("Release ICC"),
        .engageOperation = QStringLiteral("走卡到IC卡位置"),
        .releaseOperation = QStringLiteral("释放触点"),
        .dataFrame = QStringLiteral("IC CARD DATA"),
        .tabCaptions = {QStringLiteral("CPU/SAM"), QStringLiteral("SLE4442"), QStringLiteral("SLE4428"),
                        QStringLiteral("24CXX"), QStringLiteral("No use"), QStringLiteral("No use"),
                        QStringLiteral("No use")},
        .startTab = 3,
        .contactPage = 1,
        .icTypeColumn = 0,
        .unknownTypeText = QStringLiteral("Unknow Type"),
        .power = {QStringLiteral("Activate"), QStringLiteral("Inquire Status"), QStringLiteral("Deactivate"),
                  QStringLiteral("复位(激活)"), QStringLiteral("下电")},
        .sle4442 = {QStringLiteral("Read Main Memory"), QStringLiteral("Read Protection Memory"),
                    QStringLiteral("Read Security Memory"), QStringLiteral("Verification Password"),
                    QStringLiteral("Change Password"), QStringLiteral("Write Main Memory"),
                    QStringLiteral("Write Protection Memory"), QStringLiteral("Address:"),
                    QStringLiteral("Length:"), QStringLiteral("Password:"),
                    QStringLiteral("Main Memory Add. Range : 0x00-0xFF") + blanks(8) +
                        QStringLiteral("Main Memory Longth Range :0x01--0x80") + blanks(4) +
                        QStringLiteral("Protection Memory Add. Range :0x00-0x1F") + blanks(3) +
                        QStringLiteral("Protection Memory Longth Range :0x01--0x20")},
        .sle4428 = {QStringLiteral("Read Main Memory"),
                    QStringLiteral("Read Protection Memory"),
                    QStringLiteral("Verification Password"),
                    QStringLiteral("Change Password"),
                    {QStringLiteral("Data writing to main-memory"),
                     QStringLiteral("Data writing to main-memory(with protecting it)"),
                     QStringLiteral("Protection-bit is written by the completion of the verification")},
                    {QStringLiteral("地址超出了范围"), QStringLiteral("地址超出了范围"),
                     QStringLiteral("Addr Out of range")},
                    QStringLiteral("Address(0x0000-0x03FF)"),
                    QStringLiteral("Length(0x01--0x80)"),
                    QStringLiteral("Password:"),
                    true},
        .cpuDialog = cardDialog(Family::Rs232, false),
        .samDialog = cardDialog(Family::Rs232, true),
        .samOpenerFirst = true,
        .chipPages = {.at24 = 3, .at88sc1608 = 6, .at45d041 = 5, .at88sc102 = 6, .hidden = true},
        .at24 = {QStringLiteral("1 Byte"), QStringLiteral("2 Bytes"), QStringLiteral("Activate"),
                 QStringLiteral("Deactivate"), QStringLiteral("Inquire Status"), QStringLiteral("Read Data"),
                 QStringLiteral("Write Data"), QStringLiteral("Address:"), QStringLiteral("ICLabel110_20"),
                 QStringLiteral("Length: 0x01--0x80"), QStringLiteral("复位命令"), QStringLiteral("下电命令"),
                 QStringLiteral("Success("), QStringLiteral("OK")},
        .at88sc1608 = {QStringLiteral("Unknow Error"), QStringLiteral("复位命令")},
        .at45d041 = {.resetHandler = true},
        .at88sc102 = {{QStringLiteral("ADD:Except 1 and 2 area"), QStringLiteral("ADD:0x16-0x55"),
                       QStringLiteral("ADD:0x5C-0x9B")},
                      false},
    };
    // USB opens on the CPU/SAM page and reads column 1 of the type table. The AT88SC1608 panel
    // gets page 3 of its own, and hidden is false.
    static const ContactProfile usb{
        .family = Family::Usb,
        .engageButton = QStringLiteral("走卡到IC卡位置"),
        .typeTestButton = QStringLiteral("自动测IC卡型"),
        .releaseButton = QStringLiteral("释放触点"),
        .engageOperation = QStringLiteral("走卡到IC卡位置"),
        .releaseOperation = QStringLiteral("释放触点"),
        .dataFrame = QStringLiteral("IC卡数据区"),
        .tabCaptions = {QStringLiteral("CPU/SAM"), QStringLiteral("SLE4442"), QStringLiteral("SLE4428"),
                        QStringLiteral("AT88SC1608"), QStringLiteral("24CXX"), QStringLiteral("AT45D041"),
                        QStringLiteral("AT88SC102")},
        .startTab = 0,
        .contactPage = 2,
        .icTypeColumn = 1,
        .unknownTypeText = QStringLiteral("末知卡类型"),
        .power = {QStringLiteral("激活"), QStringLiteral("查卡状态"), QStringLiteral("下电"),
                  QStringLiteral("复位(激活)"), QStringLiteral("下电")},
        .sle4442 = {QStringLiteral("读存储区"), QStringLiteral("读保护区"), QStringLiteral("读 PSC"),
                    QStringLiteral("校验密码"), QStringLiteral("更改密码"), QStringLiteral("写存储区"),
                    QStringLiteral("写保护区"), QStringLiteral("起始地址:"), QStringLiteral("长度:"),
                    QStringLiteral("密码 :"),
                    QStringLiteral("存储区地址范围 :0x00-0xFF") + blanks(2) +
                        QStringLiteral("存储区长度范围 :0x01--0x80") + blanks(57) +
                        QStringLiteral("保护区地址范围 :0x00-0x1F") + blanks(2) +
                        QStringLiteral("保护区长度范围 :0x01--0x20")},
        .sle4428 = {QStringLiteral("读存储区"),
                    QStringLiteral("读保护位"),
                    QStringLiteral("校验密码"),
                    QStringLiteral("更改密码"),
                    {QStringLiteral("不带保护位写数据"), QStringLiteral("带保护位写数据"),
                     QStringLiteral("带保护位写数据并校验")},
                    {QStringLiteral("地址超出了范围"), QStringLiteral("地址超出了范围"),
                     QStringLiteral("地址超出了范围")},
                    QStringLiteral("起始地址(0x0000-0x03FF)"),
                    QStringLiteral("长度(0x01--0x80)"),
                    QStringLiteral("密码"),
                    false},
        .cpuDialog = cardDialog(Family::Usb, false),
        .samDialog = cardDialog(Family::Usb, true),
        .samOpenerFirst = false,
        .chipPages = {.at24 = 4, .at88sc1608 = 3, .at45d041 = 5, .at88sc102 = 6, .hidden = false},
        .at24 = {QStringLiteral("1字节"), QStringLiteral("2字节"), QStringLiteral("卡复位"), QStringLiteral("下电"),
                 QStringLiteral("查卡状态"), QStringLiteral("读数据"), QStringLiteral("写数据"),
                 QStringLiteral("起始地址范围"), QStringLiteral("IC24XXADDVAID"),
                 QStringLiteral("长度范围： 0x01--0x80"), QStringLiteral("复位命令"), QStringLiteral("下电命令"),
                 QStringLiteral("查卡状态成功("), QStringLiteral("查卡状态")},
        .at88sc1608 = {QStringLiteral("unknown error"), QStringLiteral("复位命令")},
        .at45d041 = {.resetHandler = false},
        .at88sc102 = {{QStringLiteral("地址范围:一二区以外"), QStringLiteral("地址范围:0x16-0x55"),
                       QStringLiteral("地址范围:0x5C-0x9B")},
                      true},
    };
    // Any family other than Usb gets the RS232 table.
    return family == Family::Usb ? usb : rs232;
}

} // namespace z60app
