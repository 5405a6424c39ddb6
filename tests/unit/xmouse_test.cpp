// The mouse module: driver start-up, the event handler, and the software cursor in video
// memory, checked against pictures built by hand from the cursor definition.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "modex/modex.h"
#include "modex/xmain.h"
#include "mouse/XMOUSE.h"
#include "platform/dos.h"
#include "platform/host/headless_host.h"
#include "platform/pc/machine.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/picture_difference.h"

namespace {

using picture::DescribeDifference;
using picture::Planes;

constexpr int WIDTH_BYTES = 80;  // the game's layout: 320 pixels, two pages of 280 lines
constexpr int PAGE0 = 0;
constexpr int PAGE1 = 22400;

void ResetMouseModule() {
  MouseX = MouseY = MouseButtonStatus = 0;
  MouseInstalled = MouseButtonCount = MouseHidden = 0;
  MouseFrozen = 0;
  InHandler = 0;
  MouseColor = 0;
  std::memset(MouseMask, 0, sizeof MouseMask);
  OldX = OldY = OldScrnOffs = BGSaveOffs = 0;
}

// The page scheme the game sets up: mode 1 (320 x 240) with two 280-line pages.
void SetGameLayout() {
  ASSERT_EQ(x_set_mode(1, 320), 0);
  ASSERT_EQ(x_set_doublebuffer(280), 0);
  ASSERT_EQ(VisiblePageOffs, PAGE0);
  ASSERT_EQ(HiddenPageOffs, PAGE1);
  ASSERT_EQ(NonVisual_Offs, 44800);
}

uint8_t& Pixel(Planes& planes, int page, int x, int y) {
  return planes[x & 3][static_cast<uint16_t>(page + y * WIDTH_BYTES + (x >> 2))];
}

// Expected cursor: the pixels whose definition bit is set, in the cursor's lines that fall on
// screen lines top..bottom-1.
void DrawReferenceCursor(Planes& planes, int page, int x, int y, int top, int bottom, const unsigned char* definition,
                         uint8_t color) {
  for (int line = 0; line < 14; ++line) {
    int screen_line = y + line;
    if (screen_line < top || screen_line >= bottom) continue;
    for (int k = 0; k < 8; ++k) {
      if (definition[line] >> k & 1) Pixel(planes, page, x + k, screen_line) = color;
    }
  }
}

// Video memory with the background store left out, for comparing screens.
Planes WithoutStore(Planes planes, const Planes& store_from) {
  for (int p = 0; p < 4; ++p) {
    for (int i = 0; i < 42; ++i) planes[p][BGSaveOffs + i] = store_from[p][BGSaveOffs + i];
  }
  return planes;
}

class XMouseTest : public testsupport::MachineTest {
 protected:
  void SetUp() override {
    ResetMouseModule();
    SetGameLayout();
  }

  // A background that shows any pixel moved or lost: every byte different along the line.
  void PaintBackground() {
    for (int p = 0; p < 4; ++p) {
      for (size_t o = 0; o < pc::PLANE_SIZE; ++o) vga_.planes[p][o] = static_cast<uint8_t>(o * 7 + p * 3 + 1);
    }
  }

  // Takes the driver's due events (any port read is an I/O point).
  void TakeInterrupts() { inp(INPUT_STATUS_1); }

  pc::MouseDriver& driver() { return machine_.mouse(); }
};

// ---- Start-up and removal --------------------------------------------------------------------

TEST_F(XMouseTest, InitWithTheGameLayoutTakesTheStoreAndSetsTheRanges) {
  x_mouse_init();
  EXPECT_EQ(MouseInstalled, 1);
  EXPECT_EQ(MouseButtonCount, 2);
  EXPECT_EQ(BGSaveOffs, 44800);
  EXPECT_EQ(NonVisual_Offs, 44842);
  EXPECT_EQ(driver().min_x(), 0);
  EXPECT_EQ(driver().max_x(), 640);
  EXPECT_EQ(driver().min_y(), 0);
  EXPECT_EQ(driver().max_y(), 240);
  EXPECT_EQ(driver().event_mask(), 0x1F);
  EXPECT_EQ(driver().handler(), &MouseHandler);
  EXPECT_EQ(MouseHidden, 1);
  EXPECT_EQ(MouseColor, 15);
  // The position comes from the driver: half its x, its y.
  EXPECT_EQ(MouseX, driver().x() / 2);
  EXPECT_EQ(MouseY, driver().y());
}

TEST_F(XMouseTest, MasksArePreShiftedForEachPlaneOffset) {
  x_mouse_init();
  struct MaskCase {
    int shift, line;
    std::array<unsigned char, 3> masks;
  };
  const MaskCase cases[] = {
      {0, 0, {0x01, 0x00, 0x00}},   // 0x01
      {1, 7, {0x0E, 0x0F, 0x01}},   // 0xFF shifted by one: 0x1FE
      {3, 7, {0x08, 0x0F, 0x07}},   // 0x7F8
      {2, 9, {0x0C, 0x06, 0x00}},   // 0x1B shifted by two: 0x6C
      {3, 12, {0x00, 0x00, 0x03}},  // 0x60 shifted by three: 0x300
      {0, 13, {0x00, 0x06, 0x00}},  // 0x60
  };
  for (const MaskCase& c : cases) {
    std::array<unsigned char, 3> got = {MouseMask[c.shift][c.line][0], MouseMask[c.shift][c.line][1],
                                        MouseMask[c.shift][c.line][2]};
    EXPECT_EQ(got, c.masks) << "shift " << c.shift << " line " << c.line;
  }
}

TEST_F(XMouseTest, RemoveStopsTheHandlerAndKeepsTheState) {
  x_mouse_init();
  x_mouse_remove();
  EXPECT_EQ(driver().event_mask(), 0);
  EXPECT_EQ(MouseInstalled, 1);
  int x = MouseX;
  driver().queue_position(machine_.now(), 10, 10, 320, 240);
  TakeInterrupts();
  EXPECT_EQ(MouseX, x);  // no callback any more
  EXPECT_EQ(driver().x(), 20);
}

// A second start-up skips the driver reset and goes on with the driver found the first time:
// it takes a new background store behind the pages and installs the handler again.
TEST_F(XMouseTest, SecondInitSkipsTheResetAndKeepsTheDriver) {
  x_mouse_init();
  x_mouse_remove();
  REGS r{};
  r.x.eax = 0x07;
  r.x.ecx = 0;
  r.x.edx = 100;  // a range the reset would put back to 0..639
  int86(0x33, &r, &r);
  NonVisual_Offs = 50000;
  x_mouse_init();
  EXPECT_EQ(MouseInstalled, 1);
  EXPECT_EQ(MouseButtonCount, 2);
  EXPECT_EQ(BGSaveOffs, 50000);
  EXPECT_EQ(NonVisual_Offs, 50042);
  EXPECT_EQ(driver().event_mask(), 0x1F);
  EXPECT_EQ(driver().max_x(), 640);
}

// Without a driver nothing is installed and every public operation returns at once.
TEST_F(XMouseTest, WithoutADriverEveryOperationDoesNothing) {
  driver().set_present(false);
  PaintBackground();
  Planes before = vga_.planes;
  x_mouse_init();
  EXPECT_EQ(MouseInstalled, 0);
  EXPECT_EQ(MouseButtonCount, 0);
  EXPECT_EQ(NonVisual_Offs, 44800);
  EXPECT_EQ(MouseHidden, 0);

  MouseX = 33;
  MouseY = 44;
  MouseButtonStatus = 5;
  const unsigned char solid[14] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  x_define_mouse_cursor(solid, 9);
  x_show_mouse();
  x_update_mouse();
  MouseHidden = 0;
  x_hide_mouse();
  x_mouse_remove();
  driver().queue_position(machine_.now(), 1, 1, 320, 240);
  driver().queue_buttons(machine_.now(), 1);
  TakeInterrupts();

  EXPECT_EQ(MouseColor, 0);
  EXPECT_EQ(MouseMask[0][0][0], 0);
  EXPECT_EQ(MouseHidden, 0);
  EXPECT_EQ(MouseX, 33);
  EXPECT_EQ(MouseY, 44);
  EXPECT_EQ(MouseButtonStatus, 5);
  EXPECT_EQ(DescribeDifference(vga_.planes, before), "");
}

// ---- The handler -----------------------------------------------------------------------------

TEST_F(XMouseTest, DriverTopOfRangeGivesOnePastTheLastColumnAndLine) {
  x_mouse_init();
  driver().queue_position(machine_.now(), 320, 240, 320, 240);
  TakeInterrupts();
  EXPECT_EQ(driver().x(), 640);
  EXPECT_EQ(driver().y(), 240);
  EXPECT_EQ(MouseX, 320);
  EXPECT_EQ(MouseY, 240);
}

TEST_F(XMouseTest, ButtonEventsChangeOnlyTheButtonState) {
  x_mouse_init();
  MouseX = 7;
  MouseY = 8;
  driver().queue_buttons(machine_.now(), 1);
  TakeInterrupts();
  EXPECT_EQ(MouseButtonStatus, 1);
  EXPECT_EQ(MouseX, 7);
  EXPECT_EQ(MouseY, 8);

  driver().queue_buttons(machine_.now(), 3);
  TakeInterrupts();
  EXPECT_EQ(MouseButtonStatus, 3);

  // Releases wait until the press has been on show for two retraces.
  driver().queue_buttons(machine_.now(), 0);
  wait_for_retrace();
  wait_for_retrace();
  TakeInterrupts();
  EXPECT_EQ(MouseButtonStatus, 0);
  EXPECT_EQ(MouseX, 7);
  EXPECT_EQ(MouseY, 8);
}

TEST_F(XMouseTest, HandlerIsNotEnteredWhileItRuns) {
  x_mouse_init();
  MouseX = 1;
  MouseY = 2;
  InHandler = 1;
  MouseHandler(0x03, 100, 1, 200);
  EXPECT_EQ(MouseX, 1);
  EXPECT_EQ(MouseY, 2);
  EXPECT_EQ(MouseButtonStatus, 0);
  EXPECT_EQ(InHandler, 1);
  InHandler = 0;
  MouseHandler(0x03, 100, 1, 200);
  EXPECT_EQ(MouseX, 100);
  EXPECT_EQ(MouseY, 100);
  EXPECT_EQ(MouseButtonStatus, 1);
  EXPECT_EQ(InHandler, 0);
}

TEST_F(XMouseTest, EventsWaitWhileInterruptsAreOff) {
  x_mouse_init();
  _disable();
  driver().queue_position(machine_.now(), 100, 50, 320, 240);
  driver().queue_buttons(machine_.now(), 2);
  TakeInterrupts();
  outp(SC_INDEX, SC_MAP_MASK);
  EXPECT_EQ(MouseButtonStatus, 0);
  EXPECT_NE(MouseX, 100);
  _enable();
  EXPECT_EQ(MouseX, 100);
  EXPECT_EQ(MouseY, 50);
  EXPECT_EQ(MouseButtonStatus, 2);
}

// ---- Drawing the cursor ----------------------------------------------------------------------

struct PutCase {
  int x, y, top, bottom;
  const char* what;
};

// Each case draws the built-in cursor onto a patterned page and compares all of video memory
// with the pattern plus the pixels the definition covers inside top..bottom-1.
TEST_F(XMouseTest, PutCursorDrawsTheCoveredPixelsOfTheLinesInsideTheClip) {
  const PutCase cases[] = {
      {100, 50, 0, 240, "whole cursor"},
      {101, 50, 0, 240, "x mod 4 = 1"},
      {102, 50, 0, 240, "x mod 4 = 2"},
      {103, 50, 0, 240, "x mod 4 = 3"},
      {100, -5, 0, 240, "cursor lines 5-13 at screen lines 0-8"},
      {100, 230, 0, 240, "cursor lines 0-9"},
      {100, -20, 0, 240, "wholly above: nothing"},
      {100, -14, 0, 240, "last line just above: nothing"},
      {100, 240, 0, 240, "at the bottom: nothing"},
      {317, 100, 0, 240, "right edge runs into the next line"},
      {40, 45, 50, 55, "clip on both sides: cursor lines 5-9"},
  };
  x_mouse_init();
  x_define_mouse_cursor(InitMouseDef, 0xC5);
  for (const PutCase& c : cases) {
    PaintBackground();
    Planes want = vga_.planes;
    DrawReferenceCursor(want, PAGE1, c.x, c.y, c.top, c.bottom, InitMouseDef, 0xC5);
    x_put_cursor(c.x, c.y, c.top, c.bottom, PAGE1);
    EXPECT_EQ(DescribeDifference(vga_.planes, want), "") << c.what;
  }
}

TEST_F(XMouseTest, AnotherShapeAndColourTakeEffectAtTheNextDraw) {
  x_mouse_init();
  const unsigned char box[14] = {0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF};
  PaintBackground();
  Planes before = vga_.planes;
  x_define_mouse_cursor(box, 3);
  EXPECT_EQ(DescribeDifference(vga_.planes, before), "");
  Planes want = before;
  DrawReferenceCursor(want, PAGE0, 202, 17, 0, 240, box, 3);
  x_put_cursor(202, 17, 0, 240, PAGE0);
  EXPECT_EQ(DescribeDifference(vga_.planes, want), "");
}

TEST_F(XMouseTest, BackgroundStoreHoldsTheTwelveByFourteenPixelsUnderTheCursor) {
  x_mouse_init();
  PaintBackground();
  Planes before = vga_.planes;
  GetBg(PAGE0, 53, 20);
  for (int line = 0; line < 14; ++line) {
    for (int column = 0; column < 12; ++column) {
      int x = 52 + column;  // from the start of the byte column of x = 53
      uint8_t want = Pixel(before, PAGE0, x, 20 + line);
      uint8_t got = vga_.planes[x & 3][BGSaveOffs + line * 3 + column / 4];
      ASSERT_EQ(got, want) << "line " << line << " column " << column;
    }
  }
  EXPECT_EQ(vga_.graphics[pc::reg::GC_BIT_MASK], 0xFF);

  // Drawn over and restored, the screen is as before.
  Pixel(vga_.planes, PAGE0, 60, 25) = 0;
  Pixel(vga_.planes, PAGE0, 52, 33) = 0;
  RestoreBg(PAGE0, 53, 20);
  EXPECT_EQ(DescribeDifference(WithoutStore(vga_.planes, before), before), "");
  EXPECT_EQ(vga_.graphics[pc::reg::GC_BIT_MASK], 0xFF);
}

TEST_F(XMouseTest, ShowDrawsOnceAndHideRestoresOnce) {
  x_mouse_init();
  PaintBackground();
  Planes original = vga_.planes;
  MouseX = 150;
  MouseY = 100;

  x_hide_mouse();  // hidden from the start: nothing to restore
  EXPECT_EQ(DescribeDifference(vga_.planes, original), "");

  x_show_mouse();
  EXPECT_EQ(MouseHidden, 0);
  Planes want = original;
  DrawReferenceCursor(want, PAGE0, 150, 100, 0, 280, InitMouseDef, 15);
  EXPECT_EQ(DescribeDifference(WithoutStore(vga_.planes, original), want), "");

  Planes shown = vga_.planes;
  MouseX = 10;  // a second show would draw a second cursor here
  x_show_mouse();
  EXPECT_EQ(DescribeDifference(vga_.planes, shown), "");

  x_hide_mouse();
  EXPECT_EQ(MouseHidden, 1);
  EXPECT_EQ(DescribeDifference(WithoutStore(vga_.planes, original), original), "");

  // Hiding again restores nothing: a pixel drawn under the old place stays.
  Pixel(vga_.planes, PAGE0, 151, 101) = 0xEE;
  x_hide_mouse();
  EXPECT_EQ(Pixel(vga_.planes, PAGE0, 151, 101), 0xEE);
}

TEST_F(XMouseTest, MovementMovesAShownCursorUnlessFrozen) {
  x_mouse_init();
  PaintBackground();
  Planes original = vga_.planes;
  driver().queue_position(machine_.now(), 60, 70, 320, 240);
  TakeInterrupts();
  x_show_mouse();

  driver().queue_position(machine_.now(), 200, 120, 320, 240);
  TakeInterrupts();
  EXPECT_EQ(MouseX, 200);
  EXPECT_EQ(MouseY, 120);
  Planes want = original;
  DrawReferenceCursor(want, PAGE0, 200, 120, 0, 240, InitMouseDef, 15);
  EXPECT_EQ(DescribeDifference(WithoutStore(vga_.planes, original), want), "");

  MouseFrozen = 1;
  driver().queue_position(machine_.now(), 30, 40, 320, 240);
  TakeInterrupts();
  EXPECT_EQ(MouseX, 30);
  EXPECT_EQ(MouseY, 40);
  EXPECT_EQ(DescribeDifference(WithoutStore(vga_.planes, original), want), "");
  MouseFrozen = 0;

  x_hide_mouse();
  EXPECT_EQ(DescribeDifference(WithoutStore(vga_.planes, original), original), "");
}

// The cursor follows the page on display: after a flip, a movement restores the old place on
// the page it was drawn on and draws on the new visible page.
TEST_F(XMouseTest, MovementAfterAPageFlipRestoresTheOldPage) {
  x_mouse_init();
  PaintBackground();
  Planes original = vga_.planes;
  driver().queue_position(machine_.now(), 60, 70, 320, 240);
  TakeInterrupts();
  x_show_mouse();
  std::swap(VisiblePageOffs, HiddenPageOffs);
  driver().queue_position(machine_.now(), 61, 70, 320, 240);
  TakeInterrupts();
  Planes want = original;
  DrawReferenceCursor(want, PAGE1, 61, 70, 0, 240, InitMouseDef, 15);
  EXPECT_EQ(DescribeDifference(WithoutStore(vga_.planes, original), want), "");
}

// A movement that comes while the cursor is being shown is taken once it is drawn, so exactly
// one cursor ends up on the screen, at the new place, and hiding it leaves the page as it was.
TEST_F(XMouseTest, MovementDuringShowLeavesOneCursor) {
  x_mouse_init();
  PaintBackground();
  Planes original = vga_.planes;
  driver().queue_position(machine_.now(), 60, 70, 320, 240);
  TakeInterrupts();
  driver().queue_position(machine_.now(), 90, 30, 320, 240);  // due at the next I/O point
  x_show_mouse();
  EXPECT_EQ(MouseX, 90);
  Planes want = original;
  DrawReferenceCursor(want, PAGE0, 90, 30, 0, 240, InitMouseDef, 15);
  EXPECT_EQ(DescribeDifference(WithoutStore(vga_.planes, original), want), "");
  x_hide_mouse();
  EXPECT_EQ(DescribeDifference(WithoutStore(vga_.planes, original), original), "");
}

// With one page the background store lies right below the screen, at the start of line 240.
// A cursor near the bottom must stop at the screen's last line: a cursor line drawn on line 240
// lands in the store, and hiding or moving the cursor would then paint it back onto the screen.
// Each case brings the cursor to (40, 232) another way, then moves it away and hides it; the
// arrow's line 8 would fall on line 240, over store bytes that hold screen lines 235 and 236.
TEST_F(XMouseTest, CursorNearTheBottomOfASinglePageLeavesNothingBehind) {
  enum class Way { Shown, Moved, Polled };
  const struct {
    Way way;
    const char* what;
  } cases[] = {
      {Way::Shown, "shown there"},
      {Way::Moved, "moved there by the handler"},
      {Way::Polled, "moved there by x_update_mouse"},
  };
  const int bottom_x = 40, bottom_y = 232, away_x = 200, away_y = 50;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetMouseModule();
    ASSERT_EQ(x_set_mode(1, 320), 0);
    x_mouse_init();
    ASSERT_EQ(BGSaveOffs, 240 * WIDTH_BYTES) << "the store starts on the line below the screen";
    if (c.way == Way::Polled) x_mouse_remove();  // only the poll brings movements
    PaintBackground();
    const Planes original = vga_.planes;

    auto move_to = [&](int x, int y) {
      driver().queue_position(machine_.now(), x, y, 320, 240);
      TakeInterrupts();
      if (c.way == Way::Polled) x_update_mouse();
    };
    auto expect_cursor_at = [&](int x, int y, const char* when) {
      Planes want = original;
      DrawReferenceCursor(want, PAGE0, x, y, 0, 240, InitMouseDef, 15);
      EXPECT_EQ(DescribeDifference(WithoutStore(vga_.planes, original), want), "") << when;
    };

    if (c.way == Way::Shown) {
      move_to(bottom_x, bottom_y);
      x_show_mouse();
    } else {
      x_show_mouse();
      move_to(bottom_x, bottom_y);
    }
    ASSERT_EQ(MouseX, bottom_x);
    ASSERT_EQ(MouseY, bottom_y);
    expect_cursor_at(bottom_x, bottom_y, "at the bottom");
    move_to(away_x, away_y);
    expect_cursor_at(away_x, away_y, "moved away from the bottom");
    x_hide_mouse();
    EXPECT_EQ(DescribeDifference(WithoutStore(vga_.planes, original), original), "") << "hidden";
  }
}

TEST_F(XMouseTest, UpdateMousePollsTheDriverAndRedraws) {
  x_mouse_init();
  x_mouse_remove();  // no handler: only the poll brings the new state
  PaintBackground();
  Planes original = vga_.planes;
  x_show_mouse();
  driver().queue_position(machine_.now(), 250, 199, 320, 240);
  driver().queue_buttons(machine_.now(), 2);
  TakeInterrupts();
  EXPECT_NE(MouseX, 250);
  x_update_mouse();
  EXPECT_EQ(MouseX, 250);
  EXPECT_EQ(MouseY, 199);
  EXPECT_EQ(MouseButtonStatus, 2);
  Planes want = original;
  DrawReferenceCursor(want, PAGE0, 250, 199, 0, 240, InitMouseDef, 15);
  EXPECT_EQ(DescribeDifference(WithoutStore(vga_.planes, original), want), "");
}

// The game's way of waiting for a click, with the input from a script through the headless
// host: a busy loop on the button state through its 16-bit reference, which ends when the
// scripted release arrives, at its frame.
TEST(XMouseScripted, BusyLoopOnTheButtonRefEndsWithTheScriptedRelease) {
  ResetMouseModule();
  std::string error;
  auto script = pc::parse_script("at 5 move 100 60\nat 20 press left\nat 31 release left\n", "s", error);
  ASSERT_TRUE(script) << error;
  pc::HostOptions options;
  options.headless = true;
  pc::HeadlessHost host(options, *script, "test");
  pc::Machine machine(&host);
  pc::MachineScope scope(machine);
  host.attach(machine);
  SetGameLayout();
  x_mouse_init();

  VolatileShortRef MouseButtonRef(MouseButtonStatus);
  int reads = 0;
  while (MouseButtonRef == 0) ++reads;
  EXPECT_EQ(machine.frame(), 20u);
  EXPECT_EQ(MouseX, 100);
  EXPECT_EQ(MouseY, 60);
  while (MouseButtonRef != 0) ++reads;
  EXPECT_EQ(machine.frame(), 31u);
  EXPECT_LT(reads, 50) << "the loop waited by jumping, not by spinning";
}

}  // namespace
