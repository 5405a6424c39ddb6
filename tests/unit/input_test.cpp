// The input side of the machine: the mouse driver's events and their delivery at I/O points,
// the keyboard buffer, and polls that wait for input instead of spinning.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/pc/machine.h"
#include "tests/support/machine_fixture.h"

namespace {

struct Call {
  int events, vertical, buttons, horizontal;
  bool operator==(const Call& o) const {
    return events == o.events && vertical == o.vertical && buttons == o.buttons && horizontal == o.horizontal;
  }
};
std::ostream& operator<<(std::ostream& out, const Call& c) {
  return out << "{events " << c.events << ", y " << c.vertical << ", buttons " << c.buttons << ", x " << c.horizontal
             << "}";
}

std::vector<Call> calls;
volatile int button_status;  // what a program's handler keeps, read through VolatileShortRef

void RecordingHandler(int events, int vertical, int buttons, int horizontal) {
  calls.push_back({events, vertical, buttons, horizontal});
  button_status = buttons;
}

class InputTest : public testsupport::MachineTest {
 protected:
  void SetUp() override {
    calls.clear();
    button_status = 0;
    bios_mode(0x13);
  }

  void Install(int mask) {
    REGS r{};
    r.x.eax = 0x00;
    int86(0x33, &r, &r);
    r.x.eax = 0x07;
    r.x.ecx = 0;
    r.x.edx = 640;
    int86(0x33, &r, &r);
    r.x.eax = 0x08;
    r.x.ecx = 0;
    r.x.edx = 200;
    int86(0x33, &r, &r);
    r.x.eax = 0x0C;
    r.x.ecx = static_cast<unsigned>(mask);
    r.x.es_edx = RecordingHandler;
    int86(0x33, &r, &r);
  }
};

// ---- Mouse driver ----------------------------------------------------------------------------

TEST_F(InputTest, ResetReportsTwoButtonsAndAbsentDriverAnswersNothing) {
  REGS r{};
  r.x.eax = 0x00;
  EXPECT_EQ(int86(0x33, &r, &r), 0xFFFF);
  EXPECT_EQ(r.x.ebx, 2u);

  machine_.mouse().set_present(false);
  REGS in{}, out{};
  in.x.eax = 0x00;
  in.x.ebx = 0x1234;
  EXPECT_EQ(int86(0x33, &in, &out), 0);
  EXPECT_EQ(out.x.ebx, 0x1234u);
}

TEST_F(InputTest, PositionsMapOntoTheRangesAndStatusReportsThem) {
  Install(0x1F);
  struct PositionCase {
    int x, y, width, height;
    int driver_x, driver_y;
  };
  const PositionCase cases[] = {
      {0, 0, 320, 240, 0, 0},
      {320, 240, 320, 240, 640, 200},  // the far corner: the top of both ranges
      {160, 120, 320, 240, 320, 100},
      {999, -5, 320, 240, 640, 0},  // outside the screen: clamped
  };
  for (const PositionCase& c : cases) {
    machine_.mouse().queue_position(machine_.now(), c.x, c.y, c.width, c.height);
    inp(0x3DA);
    REGS r{};
    r.x.eax = 0x03;
    int86(0x33, &r, &r);
    EXPECT_EQ(int(r.x.ecx), c.driver_x) << "screen " << c.x << ", " << c.y;
    EXPECT_EQ(int(r.x.edx), c.driver_y) << "screen " << c.x << ", " << c.y;
  }
}

// The handler sees only the events of its mask, never an empty mask, with the state after the
// event.
TEST_F(InputTest, HandlerGetsTheMaskedEventsInOrder) {
  Install(0x02 | 0x04);  // left press and release only
  pc::Nanos t = machine_.now();
  machine_.mouse().queue_position(t, 10, 10, 320, 200);
  machine_.mouse().queue_buttons(t, 1);
  machine_.mouse().queue_position(t, 20, 10, 320, 200);
  machine_.mouse().queue_buttons(t, 3);  // right press: not in the mask
  inp(0x3DA);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], (Call{0x02, 10, 1, 20}));

  Install(0x1F);
  calls.clear();
  machine_.mouse().queue_position(machine_.now(), 21, 11, 320, 200);
  machine_.mouse().queue_position(machine_.now(), 21, 11, 320, 200);  // no change: no event
  inp(0x3DA);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], (Call{0x01, 11, 3, 42}));  // the buttons are still held
}

TEST_F(InputTest, EventsWaitForTheirTime) {
  Install(0x1F);
  pc::Nanos later = machine_.now() + 5'000'000;
  machine_.mouse().queue_buttons(later, 1);
  inp(0x3DA);
  EXPECT_TRUE(calls.empty());
  machine_.advance_to(later);
  inp(0x3DA);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].events, 0x02);
}

TEST_F(InputTest, InterruptsAreHeldWhileDisabledAndTakenOnEnable) {
  Install(0x1F);
  _disable();
  machine_.mouse().queue_buttons(machine_.now(), 1);
  machine_.keyboard().queue(machine_.now(), pc::Keystroke{'x', 0x2D});
  inp(0x3DA);
  outp(0x3C4, 2);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(machine_.keyboard().buffered(), 0u);
  _enable();
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_EQ(machine_.keyboard().buffered(), 1u);
}

// A program's busy loop on the button state through VolatileShortRef ends when the release
// arrives, and the model gets there by jumping, not by spinning through every read.
TEST_F(InputTest, BusyLoopOnTheButtonRefEndsWhenTheReleaseArrives) {
  Install(0x1F);
  VolatileShortRef buttons(button_status);
  pc::Nanos press = machine_.now() + 1'000'000;
  pc::Nanos release = machine_.now() + 200'000'000;
  machine_.mouse().queue_buttons(press, 1);
  machine_.mouse().queue_buttons(release, 0);
  int reads = 0;
  while (buttons == 0) ++reads;
  EXPECT_GE(machine_.now(), press);
  while (buttons != 0) ++reads;
  EXPECT_GE(machine_.now(), release);
  EXPECT_LT(reads, 100);
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(InputTest, WritingThroughTheRefKeepsTheHighHalf) {
  button_status = 0x12340001;
  VolatileShortRef buttons(button_status);
  buttons = 0;
  EXPECT_EQ(button_status, 0x12340000);
  buttons = -1;
  EXPECT_EQ(button_status, 0x1234FFFF);
  EXPECT_EQ(short(buttons), -1);
}

// A click whose press and release arrive together is still seen pressed by a program that
// looks once a frame: the release waits until the press has been visible for two retraces.
TEST_F(InputTest, QuickClickStaysPressedForTwoRetraces) {
  Install(0x1F);
  VolatileShortRef buttons(button_status);
  machine_.mouse().queue_buttons(machine_.now(), 1);
  machine_.mouse().queue_buttons(machine_.now(), 0);
  std::vector<int> seen;
  for (int frame = 0; frame < 4; ++frame) {
    seen.push_back(buttons);
    wait_for_retrace();
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 1, 0, 0}));
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].events, 0x04);
}

// ---- Keyboard --------------------------------------------------------------------------------

TEST_F(InputTest, KeyboardBufferKeepsSixteenKeystrokesAndDropsTheRest) {
  for (int i = 0; i < 20; ++i) machine_.keyboard().queue(machine_.now(), pc::Keystroke{uint8_t('a' + i), 0});
  std::string got;
  while (kbhit()) got += char(getch());
  EXPECT_EQ(got, "abcdefghijklmnop");
}

TEST_F(InputTest, WaitingForAKeyJumpsToIt) {
  pc::Nanos when = machine_.now() + 3'000'000'000LL;
  machine_.keyboard().queue(when, pc::Keystroke{27, 1});
  int polls = 0;
  while (!kbhit()) ++polls;
  EXPECT_GE(machine_.now(), when);
  EXPECT_LT(polls, 10);
  EXPECT_EQ(getch(), 27);

  machine_.keyboard().queue(machine_.now() + 1'000'000'000LL, pc::Keystroke{'q', 0});
  EXPECT_EQ(getch(), 'q');
}

// Two different polls taking turns never repeat one poll back to back; time still moves on, so
// such a loop cannot hold a virtual-time run at one moment for ever.
TEST_F(InputTest, AlternatingPollsStillLetTimeMove) {
  VolatileShortRef buttons(button_status);
  uint64_t frame = machine_.frame();
  while (machine_.frame() == frame) {
    (void)kbhit();
    (void)short(buttons);
  }
  EXPECT_EQ(machine_.frame(), frame + 1);
}

TEST_F(InputTest, FrameStartIsTheTimeOfTheLastRetrace) {
  machine_.advance_to_next_retrace();
  pc::Nanos first = machine_.frame_start();
  EXPECT_EQ(first, machine_.now());
  machine_.advance_to(machine_.now() + 5'000'000);
  EXPECT_EQ(machine_.frame_start(), first);
  pc::Nanos predicted = machine_.time_of_frame(machine_.frame() + 2);
  machine_.advance_to_next_retrace();
  machine_.advance_to_next_retrace();
  EXPECT_EQ(machine_.frame_start(), predicted);
}

}  // namespace
