// What one picture may make the renderer spend: paint, primitives, and the
// cells a cell array costs whether it is drawn or not. Each case uses a
// budget small enough to show where drawing stops.
#include "tests/support/render_testing.h"

namespace cgmtest {
namespace {

constexpr int kWidth = 200;

Data rectangle(int x1, int y1, int x2, int y2) { return Data().point(x1, y1).point(x2, y2); }

// Three solid red squares side by side on a 200 x 100 page.
Bytes threeSquares() {
    MetafileBuilder builder;
    builder.beginPicture(0, 0, 200, 100);
    builder.add(element::kInteriorStyle, Data().word(1));
    builder.add(element::kColourTable, Data().byte(2).rgb(255, 0, 0));
    builder.add(element::kFillColour, Data().byte(2));
    for (int x : {10, 80, 150}) builder.add(element::kRectangle, rectangle(x, 30, x + 40, 70));
    return builder.endPicture().finish();
}

struct BudgetCase {
    const char* name;
    cgmrender::RenderBudgets budgets;
    const char* warning;
};

class RenderBudget : public testing::TestWithParam<BudgetCase> {};

TEST_P(RenderBudget, DrawsUpToTheBudgetAndNamesWhatItLeftOut) {
    cgmrender::RenderOptions options;
    options.width = kWidth;
    options.budgets = GetParam().budgets;
    cgmrender::Raster raster;
    cgmrender::RenderReport report;
    ASSERT_TRUE(cgmrender::renderToRaster(threeSquares(), options, raster, report)) << report.error;
    EXPECT_EQ(pixel(raster, 30, 50), kRed);
    EXPECT_EQ(pixel(raster, 100, 50), kRed);
    EXPECT_EQ(pixel(raster, 170, 50), kWhite);
    EXPECT_EQ(joined(report.warnings), GetParam().warning);
}

cgmrender::RenderBudgets primitives(int64_t count) {
    cgmrender::RenderBudgets budgets;
    budgets.primitives = count;
    return budgets;
}

// Each square's box is 40 x 40 pixels, charged 1600 / 32 = 50.
cgmrender::RenderBudgets paint(int64_t pixels) {
    cgmrender::RenderBudgets budgets;
    budgets.paintPages = 0;
    budgets.leastPaint = pixels;
    return budgets;
}

const BudgetCase kBudgets[] = {
    {"Primitives", primitives(2),
     "offset 68: the picture's budget of 2 primitives is spent; 1 primitives from here on are not drawn\n"},
    {"Paint", paint(120),
     "offset 68: the picture's budget of 120 pixels of paint is spent; 1 strokes and fills from here on are not "
     "drawn\n"},
};

INSTANTIATE_TEST_SUITE_P(Budgets, RenderBudget, testing::ValuesIn(kBudgets),
                         [](const auto& info) { return std::string(info.param.name); });

// 32-bit VDC far beyond the page: a cell array there is not drawn, but the
// decoder has expanded its cells, so they count against the budget.
TEST(RenderBudget, CellArraysOffThePageSpendTheirCells) {
    auto farPoint = [](Data& data) {
        constexpr int kHigh = 0x7700;  // about 2e9
        data.word(kHigh).word(0).word(kHigh).word(0);
    };
    Data cells;
    for (int corner = 0; corner < 3; ++corner) farPoint(cells);
    cells.word(2).word(2).word(8).word(1).raw({2, 2, 2, 2});
    MetafileBuilder builder;
    builder.beginPicture(0, 0, 200, 100);
    builder.add(element::kVdcIntegerPrecision, Data().word(32));
    builder.add(element::kColourTable, Data().byte(2).rgb(255, 0, 0));
    builder.add(element::kCellArray, cells).add(element::kCellArray, cells);
    cgmrender::RenderOptions options;
    options.width = kWidth;
    options.budgets.cells = 6;
    cgmrender::Raster raster;
    cgmrender::RenderReport report;
    ASSERT_TRUE(cgmrender::renderToRaster(builder.endPicture().finish(), options, raster, report)) << report.error;
    const std::string warnings = joined(report.warnings);
    EXPECT_NE(warnings.find("CELL ARRAY: coordinates are not finite or lie far outside the picture; not drawn"),
              std::string::npos)
        << warnings;
    EXPECT_NE(warnings.find("CELL ARRAY: the picture's budget of 6 cells is spent; its 4 cells are not drawn"),
              std::string::npos)
        << warnings;
}

}  // namespace
}  // namespace cgmtest
