#include <gtest/gtest.h>

#include "frame/dialog_units.h"
#include "frame/file_folder.h"
#include "frame/line_ends.h"
#include "frame/scroll_rules.h"

namespace kovra {
namespace {

// A file dialog opens where the user chose a file last, else in the
// documents folder, never in the program's working folder.
TEST(FileDialogs, StartInTheLastFolderElseTheDocuments) {
  struct Case {
    const char* initial;
    const char* last;
    const char* expected;
  } cases[] = {
      {"", "", "/home/u/Documents"},
      {"", "/data/runs", "/data/runs"},
      {"report.txt", "", "/home/u/Documents/report.txt"},
      {"report.txt", "/data/runs/", "/data/runs/report.txt"},
      {"/tmp/x.txt", "/data/runs", "/tmp/x.txt"},  // a full path stays
  };
  for (const Case& c : cases)
    EXPECT_EQ(DialogStartPath(c.initial, c.last, "/home/u/Documents"), c.expected) << c.initial << " " << c.last;
  struct Folder {
    const char* path;
    const char* folder;
  } folders[] = {{"/data/runs/r.txt", "/data/runs"}, {"/r.txt", "/"}, {"r.txt", ""}, {"", ""}};
  for (const Folder& f : folders) EXPECT_EQ(ChosenFolder(f.path), f.folder) << f.path;
}

// Dialog units round as the system's multiply-then-divide does, half away
// from zero; truncating would lose a pixel on every odd edge.
TEST(DialogUnits, RoundNotTruncate) {
  struct Case {
    int32_t a, b, c, expected;
  } cases[] = {
      {7, 6, 4, 11},    // 10.5 rounds up
      {5, 6, 4, 8},     // 7.5
      {3, 5, 4, 4},     // 3.75
      {1, 5, 4, 1},     // 1.25
      {50, 15, 8, 94},  // 93.75
      {13, 15, 8, 24},  // 24.375
      {0, 7, 4, 0},
      {-7, 6, 4, -11},  // away from zero
      {7, -6, 4, -11},
      {-7, -6, -4, -11},
      {2147483647, 2, 2, 2147483647},  // 64-bit product
      {5, 5, 0, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

TEST(DialogUnits, RectanglesMapEdgeByEdge) {
  // Base units 6 x 15: a control at x 7, width 5 ends where x 12 maps.
  const PixelEdges e = DialogRectToPixels(7, 13, 5, 14, 6, 15);
  // Both edges are mapped and the size follows from them. Scaling the width alone would give 5 * 6
  // / 4 = 7.5, rounded to 8, and a right edge of 19 instead of 18.
  EXPECT_EQ(e.left, 11);    // 10.5
  EXPECT_EQ(e.top, 24);     // 24.375
  EXPECT_EQ(e.right, 18);   // 12 * 6 / 4
  EXPECT_EQ(e.bottom, 51);  // 27 * 15 / 8 = 50.625
  EXPECT_EQ(AverageCharWidth(311), 6);  // 311 / 52 = 5.98
  EXPECT_EQ(AverageCharWidth(285), 5);  // 5.48
}

TEST(LineEnds, OneRuleBothWays) {
  // CR LF, a lone CR and a lone LF each become one LF, and each LF goes back as CR LF, so lone
  // ends do not survive a round trip. The \x01 literals are split because the hex escape would
  // otherwise absorb the next letters.
  struct Case {
    const char* stored;
    const char* widget;
    const char* storedAgain;
  } cases[] = {
      {"a\r\nb", "a\nb", "a\r\nb"},
      {"a\nb", "a\nb", "a\r\nb"},
      {"a\rb", "a\nb", "a\r\nb"},
      {"\r\n\r\n", "\n\n", "\r\n\r\n"},
      {"a\r\r\nb", "a\n\nb", "a\r\n\r\nb"},
      {"", "", ""},
      {"\x01" "card", "\x01" "card", "\x01" "card"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StoredToWidgetLines(c.stored), c.widget);
    EXPECT_EQ(WidgetToStoredLines(StoredToWidgetLines(c.stored)), c.storedAgain);
  }
}

TEST(ScrollRules, LinePageEndsAndThumb) {
  // Lines move by 1, pages by 10, Top and Bottom by 5 from the current position. Results are held
  // within 0 to 189, so 185 + 10 stops at 189.
  struct Case {
    int current;
    ScrollAction action;
    int thumb, expected;
  } cases[] = {
      {5, ScrollAction::LineDown, 0, 6},  {5, ScrollAction::LineUp, 0, 4},    {0, ScrollAction::LineUp, 0, 0},
      {5, ScrollAction::PageDown, 0, 15}, {185, ScrollAction::PageDown, 0, 189}, {5, ScrollAction::PageUp, 0, 0},
      {50, ScrollAction::Top, 0, 45},     {50, ScrollAction::Bottom, 0, 55},  {7, ScrollAction::Thumb, 120, 120},
      {7, ScrollAction::Thumb, 500, 189}, {7, ScrollAction::Thumb, -3, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(NextScrollPosition(c.current, c.action, c.thumb, 0, 189), c.expected);
}

}  // namespace
}  // namespace kovra
