// Shared pieces of the Tallisk tests: what a PRG slot of the bank map shows.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "debug/c_tallisk.h"
#include "platform/ui/canvas.h"

namespace tallisk_test {

// Whether the text of PRG slot s in the picture is exactly `text`: its row is compared with a
// row that holds only the rule line and that text.
inline ::testing::AssertionResult SlotShows(const ui::Picture& shown, int s,
                                            const std::string& text) {
    namespace map = tallisk_map;
    ui::Picture expected(map::kWidth, map::kHeight);
    const int top = map::kRow * s;
    expected.Line(map::kPrgLabelX, top + map::kLineOffset, map::kPrgLineEnd, top + map::kLineOffset,
                  ui::kBlack);
    expected.Text(map::kSlotTextX, top, text, ui::kBlack);
    for (int y = top; y < top + map::kRow; ++y)
        for (int x = map::kSlotTextX; x < map::kWidth; ++x)
            if (shown.At(x, y) != expected.At(x, y))
                return ::testing::AssertionFailure()
                       << "slot " << s << " differs from \"" << text << "\" at " << x << "," << y;
    return ::testing::AssertionSuccess();
}

}  // namespace tallisk_test
