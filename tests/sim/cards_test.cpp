// Card models on their own: what a read of each track of a magnetic stripe
// gives, and that a copied card carries chips of its own.
#include "cards/card.h"
#include "cards/magnetic_encoding.h"

#include <gtest/gtest.h>

using namespace z60sim;

TEST(MagneticStripe, WhatAReadOfEachTrackGives) {
    const struct {
        const char* name;
        std::string chars;
        std::string injected;
        int track;
        const char* error;  // "" when the track reads
    } cases[] = {
        {"track 1 set", "B1234^NAME ^99", "", 1, ""},
        {"track 2 set", "1234=5678", "", 2, ""},
        {"injected error on a good track", "1234", "28", 3, "28"},
        {"injected error wins over a blank track", "", "27", 2, "27"},
        {"blank track", "", "", 1, "24"},
        {"letters are not in the track 2 set", "12A", "", 2, "21"},
        {"lower case is not in the track 1 set", "abc", "", 1, "21"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MagneticStripe s;
        s.tracks[size_t(c.track - 1)] = c.chars;
        s.injectedErrors[size_t(c.track - 1)] = c.injected;
        EXPECT_EQ(s.readError(c.track), c.error);
        if (*c.error) {
            EXPECT_EQ(s.read(c.track), std::nullopt);
            EXPECT_EQ(s.bitImage(c.track), std::nullopt);
        } else {
            EXPECT_EQ(s.read(c.track), c.chars);
            EXPECT_EQ(s.bitImage(c.track), trackHexDigits(c.track, c.chars));
        }
    }
    const MagneticStripe s({"A", "1", "2"});
    EXPECT_EQ(s.bitImage(2), "D43F5");  // ';' 1 '?' and the check character, with odd parity
    for (int t : {0, 4}) {
        EXPECT_EQ(s.readError(t), "24") << t;  // no such track: nothing to read
        EXPECT_EQ(s.read(t), std::nullopt) << t;
    }
}

namespace {

struct TestChip : ContactChip {
    explicit TestChip(int v) : value(v) {}
    std::unique_ptr<ContactChip> clone() const override { return std::make_unique<TestChip>(*this); }
    int value;
};

int chipValue(const Card& c) { return static_cast<TestChip&>(*c.contact).value; }

} // namespace

TEST(Card, CopyCarriesChipsOfItsOwn) {
    Card a;
    a.stripe = MagneticStripe({"A", "1", "2"});
    a.contact.reset(std::make_unique<TestChip>(1));
    Card b = a;
    ASSERT_TRUE(b.contact);
    EXPECT_NE(b.contact.get(), a.contact.get());
    static_cast<TestChip&>(*b.contact).value = 2;
    b.stripe->injectedErrors[0] = "28";
    EXPECT_EQ(chipValue(a), 1);
    EXPECT_EQ(a.stripe->readError(1), "");

    a = b;
    EXPECT_EQ(chipValue(a), 2);
    EXPECT_NE(a.contact.get(), b.contact.get());
    a = Card{};
    EXPECT_FALSE(a.contact);
    EXPECT_FALSE(a.rf);
    EXPECT_FALSE(a.stripe);
    EXPECT_EQ(chipValue(b), 2);
}
