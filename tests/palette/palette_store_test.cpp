// The palette tables.
#include <gtest/gtest.h>

#include "palette/palette_store.h"

TEST(SlotMap, IsItsOwnInverseWithBitsOneAndTwoSwapped) {
    for (int n = 0; n < PALETTE_SIZE; n++) {
        EXPECT_EQ(slot_map[slot_map[n]], n);
        int swapped = (n & 9) | ((n & 2) << 1) | ((n & 4) >> 1);
        EXPECT_EQ(slot_map[n], swapped) << n;
    }
}

TEST(HexDigit, UpperCaseDigits) {
    EXPECT_STREQ(hex_digit[10], "A");
    EXPECT_STREQ(hex_digit[15], "F");
    EXPECT_EQ(level_char(20), 'F');
}
