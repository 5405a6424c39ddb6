// The input of a person at a real-time host, which the window and the browser share: where the
// picture lies, pointer positions as fractions of it, movements merged between retraces, keys
// by name, what is handed over and recorded at the retrace, and scripted events sharing the
// person's buttons and pointer.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "platform/host/live_input.h"
#include "platform/pc/machine.h"

namespace {

struct RectCase {
  int area_w, area_h, frame_w, frame_h;
  pc::PictureRect expected;
};
// Worked by hand: whole multiples of a 4:3 frame where they fit, else the largest 4:3 area;
// a 320 x 200 frame (mode 0x13) fills 4:3 with tall pixels, never a whole multiple.
const RectCase kRects[] = {
    {640, 480, 320, 240, {0, 0, 640, 480}},       // exactly twice
    {700, 500, 320, 240, {30, 10, 640, 480}},     // twice, centred
    {1000, 1000, 320, 240, {20, 140, 960, 720}},  // three times in a square area
    {300, 300, 320, 240, {0, 37, 300, 225}},      // smaller than the frame: the largest 4:3
    {640, 480, 320, 200, {0, 0, 640, 480}},       // mode 0x13 stretched to 4:3
    {800, 500, 320, 200, {67, 0, 666, 500}},      // ... letterboxed at the sides
};

TEST(PictureRect, WholeStepsWhereTheyFitElseTheLargestFourThree) {
  for (const RectCase& c : kRects) {
    pc::PictureRect r = pc::picture_rect(c.area_w, c.area_h, c.frame_w, c.frame_h);
    EXPECT_EQ(std::vector<int>({r.x, r.y, r.width, r.height}),
              std::vector<int>({c.expected.x, c.expected.y, c.expected.width, c.expected.height}))
        << c.area_w << " x " << c.area_h << " for " << c.frame_w << " x " << c.frame_h;
  }
}

TEST(LiveKey, NamesAndCharactersOfTheScriptsAndTheSpace) {
  EXPECT_EQ(pc::live_key(" ")->ascii, 32);
  EXPECT_EQ(pc::live_key("a")->ascii, 'a');
  EXPECT_EQ(pc::live_key("?")->ascii, '?');
  EXPECT_EQ(pc::live_key("Escape")->ascii, 27);
  EXPECT_EQ(pc::live_key("Up")->ascii, 0);
  EXPECT_EQ(pc::live_key("Up")->scan, 0x48);
  for (const char* host_only : {"Shift", "\xC3\xA9", "", "ArrowUp", "Unidentified"}) {
    EXPECT_FALSE(pc::live_key(host_only).has_value()) << host_only;
  }
}

class LiveInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    REGS r{};
    r.h.al = 0x13;  // 320 x 200; the driver's range is 0..639 x 0..199
    int86(0x10, &r, &r);
  }
  // Hands the input over at the next retrace, and returns the lines recorded.
  std::vector<std::string> HandOver() {
    machine_.advance_to_next_retrace();
    std::vector<std::string> lines;
    input_.hand_over(machine_, machine_.frame(), 320, 200,
                     [&](const pc::ScriptEvent& event) { lines.push_back(pc::format_event(event)); });
    EXPECT_TRUE(input_.empty());
    return lines;
  }

  pc::Machine machine_;
  pc::MachineScope scope_{machine_};
  pc::LiveInput input_;
  const pc::PictureRect picture_{100, 50, 640, 400};  // twice the 320 x 200 screen
};

TEST_F(LiveInputTest, PositionsAreFractionsOfThePictureClampedToIt) {
  input_.pointer_at(100 + 2 * 40 + 1, 50 + 2 * 30 + 1, picture_);
  EXPECT_EQ(HandOver(), std::vector<std::string>{"at 1 move 40 30"});
  input_.pointer_at(0, 0, picture_);  // in the border above and to the left
  EXPECT_EQ(HandOver(), std::vector<std::string>{"at 2 move 0 0"});
  input_.pointer_at(5000, 5000, picture_);  // far below and to the right: the far edges
  EXPECT_EQ(HandOver(), std::vector<std::string>{"at 3 move 320 200"});
}

TEST_F(LiveInputTest, MovesBetweenRetracesMergeAndAStillPointerIsNotRepeated) {
  input_.pointer_at(100, 50, picture_);
  input_.pointer_at(300, 250, picture_);
  input_.button(0, true);
  input_.pointer_at(302, 252, picture_);
  input_.pointer_at(304, 254, picture_);
  input_.key(*pc::live_key("Escape"));
  EXPECT_EQ(HandOver(),
            (std::vector<std::string>{"at 1 move 100 100", "at 1 press left", "at 1 move 102 102", "at 1 key Escape"}));
  input_.pointer_at(305, 255, picture_);  // the same screen pixel as before
  input_.button(0, false);
  EXPECT_EQ(HandOver(), std::vector<std::string>{"at 2 release left"});
}

TEST_F(LiveInputTest, HandedOverInputReachesTheDriverAndTheKeyboard) {
  input_.pointer_at(100 + 320, 50 + 200, picture_);  // the middle of the screen
  input_.button(0, true);
  input_.key(*pc::live_key("a"));
  HandOver();
  REGS r{};
  r.x.eax = 0x03;
  int86(0x33, &r, &r);
  // Screen pixel (160, 100), in the driver's ranges: 160 * 639 / 320 and 100 * 199 / 200.
  EXPECT_EQ(r.x.ecx, 319u);
  EXPECT_EQ(r.x.edx, 99u);
  EXPECT_EQ(r.x.ebx, 1u);
  EXPECT_EQ(getch(), 'a');
}

struct ButtonStep {
  bool replayed;  // a scripted event (LiveInput::replay), else the person's, handed over
  int button;     // 0 left, 1 right
  bool down;
  unsigned buttons;  // what the driver then reports: 1 left, 2 right
};
// Worked by hand: one set of buttons, whoever presses or releases them.
const ButtonStep kButtonSteps[] = {
    {true, 0, true, 1},    // the script holds left
    {false, 1, true, 3},   // the person adds right
    {false, 1, false, 1},  // and lets it go: the script's left stays held
    {false, 0, true, 1},   // left is held already
    {false, 0, false, 0},  // the person's release lets go of the script's left
    {true, 0, false, 0},   // the script's release then changes nothing
    {true, 1, true, 2},    // the script holds right
    {false, 1, false, 0},  // the person lets it go
};

TEST_F(LiveInputTest, ScriptedAndPersonsButtonsAreOneState) {
  for (size_t i = 0; i < std::size(kButtonSteps); ++i) {
    const ButtonStep& step = kButtonSteps[i];
    std::vector<std::string> recorded;
    if (step.replayed) {
      machine_.advance_to_next_retrace();
      pc::ScriptEvent event;
      event.frame = machine_.frame();
      event.action = step.down ? pc::ScriptAction::Press : pc::ScriptAction::Release;
      event.button = step.button;
      input_.replay(machine_, event, 320, 200);
    } else {
      input_.button(step.button, step.down);
      recorded = HandOver();
    }
    // The driver keeps a press visible for two retraces before a release may follow it.
    machine_.advance_to_next_retrace();
    machine_.advance_to_next_retrace();
    REGS r{};
    r.x.eax = 0x03;
    int86(0x33, &r, &r);
    EXPECT_EQ(r.x.ebx, step.buttons) << "step " << i;
    EXPECT_EQ(input_.buttons(), static_cast<int>(step.buttons)) << "step " << i;
    EXPECT_EQ(recorded.size(), step.replayed ? 0u : 1u) << "step " << i;  // only the person's input is recorded here
  }
}

TEST_F(LiveInputTest, AScriptedMoveIsWhereThePointerLastWas) {
  machine_.advance_to_next_retrace();
  pc::ScriptEvent event;
  event.frame = machine_.frame();
  event.action = pc::ScriptAction::Move;
  event.x = 40;
  event.y = 30;
  input_.replay(machine_, event, 320, 200);
  input_.pointer_at(100 + 2 * 40 + 1, 50 + 2 * 30 + 1, picture_);  // the same screen pixel
  EXPECT_EQ(HandOver(), std::vector<std::string>{});
  input_.pointer_at(100 + 2 * 41, 50 + 2 * 30, picture_);
  EXPECT_EQ(HandOver(), std::vector<std::string>{"at 3 move 41 30"});
}

}  // namespace
