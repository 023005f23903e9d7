// The reader model's command dispatch: a handler per (code, parameter) pair,
// a whole-code handler for the parameters nobody else answers, and the
// negative replies for what nobody answers at all.
#include "reader_model.h"

#include <gtest/gtest.h>

using namespace z60sim;

namespace {

using Bytes = std::vector<uint8_t>;

// A handler that answers positively with its own name as data.
ReaderModel::Handler named(const std::string& name) {
    return [name](ReaderModel&, const CommandBody& c) { return ReplyBody::ok(c, Bytes(name.begin(), name.end())); };
}

std::string answer(ReaderModel& m, uint8_t cm, uint8_t pm) {
    const Bytes r = m.process(Bytes{'C', cm, pm});
    return r.at(0) == 'P' ? std::string(r.begin() + 5, r.end()) : std::string("N") + char(r.at(3)) + char(r.at(4));
}

} // namespace

TEST(SimDispatch, CodeAndParameterChooseTheHandler) {
    ReaderModel m;
    m.registerCommand(0x90, '0', named("contact type"));
    m.registerCommand(0x90, '2', named("rf type"));
    m.registerCommand('@', '0', named("contact move"));  // beside the reader's own '@' '8'
    m.registerCommand(0x91, named("whole 91"));
    m.registerCommand(0x91, '5', named("91 five"));
    m.state.position = CardPosition::Inside;

    const struct {
        uint8_t cm, pm;
        const char* answer;
    } cases[] = {
        {0x90, '0', "contact type"},
        {0x90, '2', "rf type"},
        {0x90, '1', "N01"},          // a known code, a parameter nobody answers
        {'@', '0', "contact move"},
        {'@', '5', "N01"},
        {0x91, '5', "91 five"},      // the pair before the whole code
        {0x91, '7', "whole 91"},     // the whole code for the rest
        {0x92, '0', "N00"},          // nobody knows the code
    };
    for (const auto& c : cases)
        EXPECT_EQ(answer(m, c.cm, c.pm), c.answer) << std::hex << int(c.cm) << " " << int(c.pm);

    // The reader's own '@' '8' still moves the card to the RF station.
    EXPECT_EQ(answer(m, '@', '8'), "");
    EXPECT_EQ(m.state.position, CardPosition::RfStation);

    // Registering again replaces.
    m.registerCommand(0x90, '2', named("rf type B"));
    m.registerCommand(0x91, named("whole 91 B"));
    EXPECT_EQ(answer(m, 0x90, '2'), "rf type B");
    EXPECT_EQ(answer(m, 0x91, '7'), "whole 91 B");
    EXPECT_EQ(answer(m, 0x91, '5'), "91 five");
}

TEST(SimDispatch, HandlerSeesCodeParameterAndData) {
    ReaderModel m;
    CommandBody seen;
    m.registerCommand(0x90, '0', [&](ReaderModel&, const CommandBody& c) {
        seen = c;
        return ReplyBody::ok(c);
    });
    EXPECT_EQ(m.process(Bytes{'C', 0x90, '0', 1, 2, 3}), (Bytes{'P', 0x90, '0', '0', '0'}));
    EXPECT_EQ(seen.cm, 0x90);
    EXPECT_EQ(seen.pm, '0');
    EXPECT_EQ(seen.data, (Bytes{1, 2, 3}));
    // Not a command body at all.
    EXPECT_EQ(m.process(Bytes{'X', 0x90, '0'}), (Bytes{'N', 0x90, '0', '0', '0'}));
    EXPECT_EQ(m.process(Bytes{'C', 0x90}), (Bytes{'N', 0x90, 0, '0', '0'}));
}
