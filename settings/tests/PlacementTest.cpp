// Window placement: which keys a save writes or removes, and how a saved
// entry is applied when a window opens.

#include "settings/Placement.h"

#include <optional>

#include "settings/tests/TempDirectory.h"

namespace zorv::settings {
namespace {

constexpr std::string_view kSection = kCalculatorSection;
constexpr std::array<std::string_view, 6> kKeys = {"Maximize", "Minimize", "XPos",
                                                   "YPos",     "Width",    "Height"};

class PlacementTest : public testing::TempDirectoryTest {
 protected:
  void SetUp() override {
    TempDirectoryTest::SetUp();
    ini_.emplace(pathOf("Zorv.ini"));
  }

  // The six keys as saved; "-" for a missing key.
  std::array<std::string, 6> savedKeys() const {
    std::array<std::string, 6> values;
    for (std::size_t i = 0; i < kKeys.size(); ++i)
      values[i] = ini_->Read(kSection, kKeys[i], "-");
    return values;
  }

  std::optional<platform::IniFile> ini_;
};

TEST_F(PlacementTest, SaveWritesAndRemovesKeysByWindowState) {
  struct Case {
    const char* name;
    WindowState state;
    std::array<std::string, 6> keys;  // Maximize, Minimize, XPos, YPos, Width, Height
  };
  const Case cases[] = {
      {"normal, resizable",
       {10, 20, 300, 200, false, false, true},
       {"No", "No", "10", "20", "300", "200"}},
      {"normal, fixed size",
       {-5, 7, 300, 200, false, false, false},
       {"No", "No", "-5", "7", "-", "-"}},
      {"maximised", {10, 20, 300, 200, true, false, true}, {"Yes", "No", "-", "-", "-", "-"}},
      {"minimised", {10, 20, 300, 200, false, true, true}, {"No", "Yes", "-", "-", "-", "-"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Start from a full entry so that removals show.
    ASSERT_TRUE(SavePlacement(*ini_, kSection, {1, 2, 3, 4, false, false, true}));
    ASSERT_TRUE(SavePlacement(*ini_, kSection, c.state));
    EXPECT_EQ(savedKeys(), c.keys);
  }
}

TEST_F(PlacementTest, RestoreAppliesTheSavedEntry) {
  // The window as its definition opens it.
  const WindowState defined{50, 60, 400, 300, false, false, true};
  struct Case {
    const char* name;
    const char* entry;  // the section's lines
    WindowState opened;
    bool restored;
    WindowState expected;
  };
  const Case cases[] = {
      {"normal entry",
       "Maximize=No\nMinimize=No\nXPos=5\nYPos=6\nWidth=700\nHeight=500\n",
       defined,
       true,
       {5, 6, 700, 500, false, false, true}},
      {"size ignored for a fixed-size window",
       "Maximize=No\nXPos=5\nYPos=6\nWidth=700\n",
       {50, 60, 400, 300, false, false, false},
       true,
       {5, 6, 400, 300, false, false, false}},
      {"missing keys keep the definition",
       "Maximize=No\nXPos=5\n",
       defined,
       true,
       {5, 60, 400, 300, false, false, true}},
      {"maximised",
       "Maximize=Yes\nMinimize=No\n",
       defined,
       true,
       {50, 60, 400, 300, true, false, true}},
      {"No un-maximises",
       "Maximize=No\nXPos=1\nYPos=2\n",
       {50, 60, 400, 300, true, false, true},
       true,
       {1, 2, 400, 300, false, false, true}},
      {"never reopens minimised", "Maximize=No\nMinimize=Yes\n", defined, true, defined},
      {"Maximize neither Yes nor No", "Maximize=yes\nXPos=5\n", defined, false, defined},
      {"no Maximize", "XPos=5\nYPos=6\n", defined, false, defined},
      {"numbers that are not",
       "Maximize=No\nXPos=left\nYPos=6\n",
       defined,
       true,
       {0, 6, 400, 300, false, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(ini_->Path(), "[Win:Zorvik]\n" + std::string(c.entry));
    WindowState state = c.opened;
    EXPECT_EQ(RestorePlacement(*ini_, kSection, state), c.restored);
    EXPECT_EQ(state, c.expected);
  }
}

TEST_F(PlacementTest, SavedStatesReopenAsExpected) {
  const WindowState defined{50, 60, 400, 300, false, false, true};

  // Closed maximised: reopens maximised; un-maximising gives the definition.
  SavePlacement(*ini_, kSection, {10, 20, 900, 700, true, false, true});
  WindowState state = defined;
  ASSERT_TRUE(RestorePlacement(*ini_, kSection, state));
  EXPECT_TRUE(state.maximized);
  EXPECT_EQ((WindowState{state.x, state.y, state.width, state.height}),
            (WindowState{50, 60, 400, 300}));

  // Closed minimised: reopens normal.
  SavePlacement(*ini_, kSection, {10, 20, 900, 700, false, true, true});
  state = defined;
  ASSERT_TRUE(RestorePlacement(*ini_, kSection, state));
  EXPECT_EQ(state, defined);
}

TEST_F(PlacementTest, SavedPositionDecidesCentring) {
  EXPECT_FALSE(HasSavedPosition(*ini_, kSection)) << "no file yet";
  WindowState state{1, 2, 3, 4, false, false, true};
  EXPECT_FALSE(RestorePlacement(*ini_, kSection, state));
  EXPECT_EQ(state, (WindowState{1, 2, 3, 4, false, false, true}));

  SavePlacement(*ini_, kSection, {10, 20, 300, 200, true, false, true});
  EXPECT_TRUE(HasSavedPosition(*ini_, kSection)) << "Maximize alone counts";
  EXPECT_FALSE(HasSavedPosition(*ini_, kTokenFormSection));
  writeFile(ini_->Path(), "[Frm:CalcTokens]\nXPos=4\n");
  EXPECT_TRUE(HasSavedPosition(*ini_, kTokenFormSection)) << "XPos alone counts";

  ASSERT_TRUE(SavePlacement(*ini_, kSection, {10, 20, 300, 200, false, false, true}));
  ASSERT_TRUE(ini_->RemoveSection(kSection));
  EXPECT_FALSE(HasSavedPosition(*ini_, kSection));
  EXPECT_TRUE(HasSavedPosition(*ini_, kTokenFormSection));
}

TEST_F(PlacementTest, FirstRunFileAfterProgramEnd) {
  SavePlacement(*ini_, kSection, {10, 20, 300, 200, false, false, false});
  SaveSplitterPosition(*ini_, kTokenBrowserSection, 140);
  ASSERT_TRUE(ClosePlacementFile(*ini_));
  EXPECT_EQ(readFile(ini_->Path()),
            "[Win:Zorvik]\nMaximize=No\nMinimize=No\nXPos=10\nYPos=20\n\n"
            "[Brw:CalcTokens]\nmhSplit SplitRegion=140\n\n"
            "[__Dont_Touch_Me__]\nSectors=0\n");
  EXPECT_EQ(ReadSplitterPosition(*ini_, kTokenBrowserSection, -1), 140);
  EXPECT_EQ(ReadSplitterPosition(*ini_, kPromptSection, -1), -1);
}

}  // namespace
// A damaged or foreign entry never opens a window larger than the screen or
// off it: the size shrinks (resizable windows only), then the frame moves in.
TEST(FitIntoAreaTest, ReducesTheSizeAndMovesTheFrameIntoTheArea) {
  const ScreenArea area{0, 0, 1024, 740};
  struct Case {
    WindowState in;
    WindowState out;
    bool changed;
  };
  const Case cases[] = {
      // Width=99999: as wide as the area less the frame, at its left edge.
      {{120, 90, 99999, 360, false, false, true}, {0, 90, 1020, 360, false, false, true}, true},
      {{0, 0, 5000, 5000, false, false, true}, {0, 0, 1020, 720, false, false, true}, true},
      // Off the area to the right and below: moved back, size kept.
      {{900, 700, 400, 300, false, false, true}, {620, 420, 400, 300, false, false, true}, true},
      {{-50, -20, 400, 300, false, false, false}, {0, 0, 400, 300, false, false, false}, true},
      // A fixed-size window keeps its size; its top left stays visible.
      {{10, 10, 2000, 300, false, false, false}, {0, 10, 2000, 300, false, false, false}, true},
      // Inside already, or maximised: nothing changes.
      {{100, 100, 400, 300, false, false, true}, {100, 100, 400, 300, false, false, true}, false},
      {{0, 0, 99999, 99999, true, false, true}, {0, 0, 99999, 99999, true, false, true}, false},
  };
  for (const Case& c : cases) {
    WindowState state = c.in;
    EXPECT_EQ(FitIntoArea(state, area, 4, 20), c.changed) << c.in.x << "," << c.in.width;
    EXPECT_EQ(state, c.out) << c.in.x << "," << c.in.width;
  }
}

}  // namespace zorv::settings
