// The command-window convention, shared by both window families.
#include "exchange/command_window.h"

#include "exchange/exchange.h"
#include "platform/platform.h"

#include <exception>

namespace z60app {

std::vector<uint8_t> buildFrameImage(uint8_t cm, uint8_t pm, const std::vector<uint8_t>& data) {
    // LEN occupies two bytes, so the data plus 3 must fit in FFFFh; larger data throws DataError
    // before anything is built.
    if (data.size() > 0xFFFF - 3) throw DataError{};
    std::vector<uint8_t> image;
    image.reserve(data.size() + 8);
    const size_t len = data.size() + 3;
    image.push_back(0xF2);
    // For example, two data bytes give LEN 5: F2 00 05 'C' CM PM d0 d1 00 00.
    image.push_back(uint8_t(len >> 8));
    image.push_back(uint8_t(len & 0xFF));
    image.push_back('C');
    image.push_back(cm);
    image.push_back(pm);
    image.insert(image.end(), data.begin(), data.end());
    // These two zeros complete the 8 framing bytes that ExecuteCommand subtracts from the image
    // size to find the data length.
    image.push_back(0x00);
    image.push_back(0x00);
    return image;
}

bool FormContext::gate() {
    if (connected()) return true;
    if (isUsb())
        messageBox(QStringLiteral("请先连接读写器"), QStringLiteral("警告"), Icon::Exclamation);
    else
        messageBox(QStringLiteral("Comm. Port Setup First"), QStringLiteral("Caution"), Icon::Exclamation);
    return false;
}

int FormContext::run(uint8_t cm, uint8_t pm, const std::function<std::vector<uint8_t>()>& build,
                     const std::function<void(const Reply&)>& onPositive, Steps steps) {
    // A gated call returns -1 without clearing or closing the record.
    if (steps.gate && !gate()) return -1;

    int result = -1;
    bool trapped = false;
    auto body = [&] {
        if (steps.record) clearRecordUnlessKept();
        // build() runs inside body, so a DataError it throws is caught only when steps.trap is
        // set; otherwise it leaves run() and the record is not closed.
        std::vector<uint8_t> image = buildFrameImage(cm, pm, build());
        Reply reply;
        result = exchange(image, reply);
        if (result == 0 && reply.len() != 0) {
            // Only a completed exchange is decoded, and a body starting with neither 'P' nor 'N'
            // shows nothing.
            if (reply.positive()) {
                if (onPositive) onPositive(reply);
            } else if (reply.negative()) {
                if (steps.beforeNegative) steps.beforeNegative(reply);
                showNegative(reply);
            }
        }
    };
    if (steps.trap) {
        try {
            body();
        } catch (const DataError&) {
            trapped = true;
        } catch (const std::exception&) {
            trapped = true;
        }
    } else {
        body();
    }
    // A trapped error replaces any result with -1 and shows the data-error box; the record is
    // still closed afterwards.
    if (trapped) {
        showDataError();
        result = -1;
    }
    if (steps.close) closeRecord();
    return result;
}

void FormContext::showSuccess(const QString& operationZh) {
    if (isUsb())
        messageBox(operationZh + QStringLiteral("成功"), operationZh, Icon::Information);
    else
        messageBox(QStringLiteral("Success"), QStringLiteral("OK"), Icon::Information);
}

void FormContext::showDataError() {
    messageBox(QStringLiteral("Error:Please Check The Data Effective"), QStringLiteral("Caution"),
               Icon::Exclamation);
}

// Body bytes 3 and 4 follow 'P'/'N', CM and PM, and are passed on as the error code.
void FormContext::showNegative(const Reply& reply) { ShowNegativeReply(reply.at(3), reply.at(4)); }

} // namespace z60app
