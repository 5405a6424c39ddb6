// The machine's clock, beam timing and interrupt delivery.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/pc/machine.h"
#include "tests/support/machine_fixture.h"

namespace {

using testsupport::MachineTest;

// The period between retrace starts follows from the registers: (CRTC 0x00 + 5) characters of
// 8 dots a line, vertical total + 2 lines a frame, at the dot clock Miscellaneous Output picks.
TEST_F(MachineTest, Mode13RefreshesAtSeventyHertzFromItsRegisters) {
  bios_mode(0x13);
  pc::VgaAdapter::Timing t = vga_.timing();
  EXPECT_EQ(t.dots_per_line(), 800);
  EXPECT_EQ(t.v_total_lines, 449);
  EXPECT_NEAR(t.refresh_hz(), 70.086, 0.001);

  machine_.advance_to_next_retrace();
  pc::Nanos first = machine_.now();
  machine_.advance_to_next_retrace();
  EXPECT_NEAR(double(machine_.now() - first), 1e9 / t.refresh_hz(), 1.0);
}

TEST_F(MachineTest, PollingTheRetraceBitWaitsWithoutSpinningForever) {
  bios_mode(0x13);
  uint64_t frame = machine_.frame();
  int reads = 0;
  while (inp(0x3DA) & 0x08) ++reads;
  while (!(inp(0x3DA) & 0x08)) ++reads;
  EXPECT_EQ(machine_.frame(), frame + 1);
  // A handful of reads per beam edge (two edges a line, 449 lines), not a spin over time.
  EXPECT_LT(reads, 4 * 2 * 449 + 16);
}

// How many identical reads of the status it takes before the beam moves on: four for a poll
// that starts, two once the same poll has been found waiting, four again after other I/O.
TEST_F(MachineTest, APollFoundWaitingMovesTheBeamOnAtItsSecondIdenticalRead) {
  bios_mode(0x13);
  // The lengths of the runs of equal answers in `count` reads of Input Status 1 (the last run
  // may be cut short).
  auto runs = [](int count) {
    std::vector<int> lengths;
    int last = -1;
    for (int i = 0; i < count; ++i) {
      int value = inp(0x3DA);
      if (value == last) {
        ++lengths.back();
      } else {
        lengths.push_back(1);
      }
      last = value;
    }
    return lengths;
  };
  std::vector<int> waiting = runs(41);
  EXPECT_EQ(waiting, (std::vector<int>{4, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1}));
  outp(0x3C8, 0);  // other I/O: the poll that follows starts afresh
  std::vector<int> again = runs(7);
  EXPECT_EQ(again, (std::vector<int>{4, 2, 1}));
}

TEST_F(MachineTest, KeyboardGivesExtendedKeysAsTwoCodes) {
  machine_.keyboard().queue(0, pc::Keystroke{0, 0x48});
  machine_.keyboard().queue(0, pc::Keystroke{27, 0x01});
  ASSERT_TRUE(kbhit());
  EXPECT_EQ(getch(), 0);
  EXPECT_TRUE(kbhit());
  EXPECT_EQ(getch(), 0x48);
  EXPECT_EQ(getch(), 27);
  EXPECT_FALSE(kbhit());
}

// A host that notes, for every beam event it is told of, the frame, the model time, the
// status the beam shows then and colour 1 of the picture scanned out at that moment.
class BeamNotingHost : public pc::Host {
 public:
  struct Event {
    char kind;  // 'r' retrace, 'd' display
    uint64_t frame;
    pc::Nanos when;
    uint8_t status;
    pc::Rgb6 colour1;
  };
  bool real_time() const override { return false; }
  void on_retrace(pc::Machine& m, uint64_t frame) override { Note(m, 'r', frame); }
  void on_display(pc::Machine& m, uint64_t frame) override { Note(m, 'd', frame); }
  void on_video_mode(pc::Machine&, bool) override { events.clear(); }
  std::vector<Event> events;

 private:
  void Note(pc::Machine& m, char kind, uint64_t frame) {
    pc::IndexedFrame picture;
    m.vga().scan_out(picture);
    events.push_back({kind, frame, m.now(), m.vga().input_status(m.now()), picture.palette[1]});
  }
};

// A frame is shown when the beam reaches the top line after its retrace: in mode 0x13 the
// retrace starts at line 412 of 449, so 37 lines of 800 dots at 25.175 MHz later. Colours the
// program writes in the blanking after the retrace are part of that frame's picture.
TEST(MachineBeam, EachFrameIsShownWhenTheBeamReachesItsTopLine) {
  BeamNotingHost host;
  pc::Machine machine(&host);
  pc::MachineScope scope(machine);
  REGS r{};
  r.h.al = 0x13;
  int86(0x10, &r, &r);
  for (int k = 1; k <= 3; ++k) {
    while (inp(0x3DA) & 0x08) {
    }
    while (!(inp(0x3DA) & 0x08)) {
    }
    outp(0x3C8, 1);
    outp(0x3C9, 10 * k);
    outp(0x3C9, 0);
    outp(0x3C9, 63 - k);
  }
  while (inp(0x3DA) & 0x08) {  // to the end of the last retrace, past its frame's top
  }
  while (inp(0x3DA) & 0x01) {
  }

  const double top_after_retrace = 37.0 * 800 / 25.175e6 * 1e9;  // nanoseconds
  std::vector<BeamNotingHost::Event>& e = host.events;
  ASSERT_EQ(e.size(), 6u);
  for (int k = 0; k < 3; ++k) {
    const BeamNotingHost::Event& retrace = e[size_t(2 * k)];
    const BeamNotingHost::Event& display = e[size_t(2 * k + 1)];
    SCOPED_TRACE("frame " + std::to_string(retrace.frame));
    EXPECT_EQ(retrace.kind, 'r');
    EXPECT_EQ(display.kind, 'd');
    EXPECT_EQ(display.frame, retrace.frame);
    if (k > 0) {
      EXPECT_EQ(retrace.frame, e[size_t(2 * k - 2)].frame + 1);
    }
    EXPECT_NEAR(double(display.when - retrace.when), top_after_retrace, 1.0);
    EXPECT_EQ(retrace.status & 0x09, 0x09) << "in vertical retrace";
    EXPECT_EQ(display.status & 0x09, 0x00) << "drawing the top line";
    // At the retrace the colour is still the last frame's; at the top it is the new one.
    pc::Rgb6 before = k == 0 ? pc::Rgb6{0, 0, 42} : pc::Rgb6{uint8_t(10 * k), 0, uint8_t(63 - k)};
    pc::Rgb6 written{uint8_t(10 * (k + 1)), 0, uint8_t(62 - k)};
    EXPECT_EQ(retrace.colour1, before);
    EXPECT_EQ(display.colour1, written);
  }
}

}  // namespace
