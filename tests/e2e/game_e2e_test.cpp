// The game run headless through its real main, from scripts: the title screen's choices and
// clicks, a person's moves, the computer's replies, the ways a game ends and its result
// display, the board styles, and the start-up failures of broken archives.
//
// Frames are checked against pictures put together from the archive the build wrote (its
// sprites, palettes and board pictures, game_frames.h): a checked frame must equal, pixel for
// pixel and colour for colour, the board or title that the scenario should show at that point.
// Positions after a person's moves are written out by hand; a computer's move is found among
// the moves the reference rules allow, as the one whose picture the frame shows.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "tests/e2e/game_frames.h"
#include "tests/support/reference_rules.h"

namespace game_e2e {
namespace {

const std::string kGame = GAME_PATH;
const std::string kGameDir = GAME_DIR;  // the build folder, where velkaran.dat is
const std::string kWork = WORK_DIR;
const std::string kSettings = "Red = 1\nBlack = 0\nDiff = 2\n";  // printed by a start without options

const Assets& TheAssets() {
  static const Assets assets = LoadAssets(kGameDir + "/velkaran.dat");
  return assets;
}

// ---- Scripts ---------------------------------------------------------------------------------

class ScriptText {
 public:
  explicit ScriptText(int seed = 1) { text_ << "seed " << seed << "\n"; }
  void Move(int frame, Point p) { text_ << "at " << frame << " move " << p.x << " " << p.y << "\n"; }
  // A click: the pointer moves at `frame`, the button goes down 2 frames later and up 2 after that.
  void Click(int frame, Point p, const char* button = "left") {
    Move(frame, p);
    text_ << "at " << frame + 2 << " press " << button << "\n";
    text_ << "at " << frame + 4 << " release " << button << "\n";
  }
  void Press(int frame, const char* button) { text_ << "at " << frame << " press " << button << "\n"; }
  void Release(int frame, const char* button) { text_ << "at " << frame << " release " << button << "\n"; }
  void Key(int frame, const char* name) { text_ << "at " << frame << " key " << name << "\n"; }
  std::string str() const { return text_.str(); }

 private:
  std::ostringstream text_;
};

// Every click of a scenario takes this many frames; its effect has settled well before the next.
constexpr int kStep = 12;
// The frame before the next step: what a step left on the screen.
int Settled(int step_frame) { return step_frame + kStep - 1; }

// ---- Runs, started together and shared by the tests -----------------------------------------

class Runs {
 public:
  static Runs& Get() {
    static Runs runs;
    return runs;
  }
  // Starts the run in the background unless it has been started already.
  void Start(const RunSpec& plan) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (runs_.count(plan.name)) return;
    runs_[plan.name] = std::async(std::launch::async, [plan] { return RunGame(kGame, kWork, plan); }).share();
  }
  const GameRun& Wait(const RunSpec& plan) {
    Start(plan);
    std::shared_future<GameRun> run;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      run = runs_[plan.name];
    }
    return run.get();
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::shared_future<GameRun>> runs_;
};

// ---- Looking at runs -------------------------------------------------------------------------

void ExpectFrame(const GameRun& run, int n, const pc::IndexedFrame& want, const std::string& what) {
  if (!run.has_frame(n)) {
    ADD_FAILURE() << what << ": the run wrote no frame " << n << " (last " << run.last_frame() << ")";
    return;
  }
  std::string difference = DescribeDifference(run.frame(n), want);
  EXPECT_EQ(difference, "") << what << ", frame " << n << " of " << run.dir();
}

// The pictures a run showed in frames first..last, each once: consecutive equal frames merged.
struct Shown {
  int frame;  // the first frame that showed it
  pc::IndexedFrame picture;
};
std::vector<Shown> DistinctPictures(const GameRun& run, int first, int last) {
  std::vector<Shown> shown;
  std::string previous_file;
  for (int n : run.frames()) {
    if (n < first || n > last) continue;
    std::string file = run.frame_file(n);
    if (file == previous_file) continue;  // the same bytes: the same picture, not decoded again
    previous_file = std::move(file);
    pc::IndexedFrame f = run.frame(n);
    if (!shown.empty() && shown.back().picture == f) continue;
    shown.push_back({n, std::move(f)});
  }
  return shown;
}

// `shown` without the pictures at its front that equal `picture`.
std::vector<Shown> DropLeading(std::vector<Shown> shown, const pc::IndexedFrame& picture) {
  size_t k = 0;
  while (k < shown.size() && shown[k].picture == picture) ++k;
  shown.erase(shown.begin(), shown.begin() + long(k));
  return shown;
}

std::string Describe(const Position& p) {
  std::string rows;
  for (int i = 0; i < 8; ++i) rows += (i ? "|" : "") + p.substr(size_t(4 * i), 4);
  return rows;
}

// The moves of `side` (1 red, 0 black) from `position`, by the reference rules.
std::vector<Position> Successors(const Position& position, int side) {
  reference::MoveList list;
  reference::Generate(reference::FromText(position.c_str()), side, list);
  std::vector<Position> out;
  for (int i = 0; i < list.count; ++i) {
    Position after(32, '.');
    for (int s = 0; s < 32; ++s)
      after[size_t(s)] = list.move[i].after.cell[reference::RowOf(s)][reference::ColumnOf(s)];
    out.push_back(after);
  }
  return out;
}

// The move of `side` whose picture `frame` shows, given everything else about the view; or
// nothing, with a note of why, when none or several do.
std::optional<Position> MoveShown(const pc::IndexedFrame& frame, BoardView view, int side, std::string& why) {
  std::optional<Position> found;
  for (const Position& after : Successors(view.position, side)) {
    BoardView v = view;
    v.position = after;
    if (!(BoardFrame(TheAssets(), v) == frame)) continue;
    if (found) {
      why = "two moves look the same";
      return std::nullopt;
    }
    found = after;
  }
  if (!found)
    why = "the frame shows none of the " + std::to_string(Successors(view.position, side).size()) + " moves of " +
          (side ? "red" : "black") + " from " + Describe(view.position);
  return found;
}

// The bouncing result figure, frame by frame, as the animation should move it from the values
// the main loop sets before every title screen. Where the figure picks new directions the
// frame decides which: every state the frame allows is followed.
struct FigureState {
  int x = 50, y = 50, z = 0, up = 1, dirx = 0, diry = 0;
  bool operator<(const FigureState& o) const {
    return std::tie(x, y, z, up, dirx, diry) < std::tie(o.x, o.y, o.z, o.up, o.dirx, o.diry);
  }
};

FigureState Step(FigureState s, int dirx, int diry) {
  s.dirx = dirx;
  s.diry = diry;
  auto ground = [](int& at, int& dir) {
    at += dir;
    if (at > 170)
      at = 170, dir = -dir;
    else if (at < 5)
      at = 5, dir = -dir;
  };
  ground(s.x, s.dirx);
  ground(s.y, s.diry);
  if (s.up == 1) {
    if (++s.z == 10) s.up = 0;
  } else if (--s.z <= 0) {
    s.up = 1;
  }
  return s;
}

// Checks that `shown` is a result display of `figure` over `view`, one animation step per
// picture. Where the figure picks new directions, `choose` gives them, or without it any the
// frame shows is taken. Returns the number of steps matched (all of them when nothing failed);
// `bounced` tells whether the figure met an edge of its field.
size_t ExpectResultDisplay(const std::vector<Shown>& shown, BoardView view, int figure, const std::string& what,
                           std::function<std::pair<int, int>()> choose = nullptr, bool* bounced = nullptr) {
  std::set<FigureState> states = {FigureState{}};
  for (size_t k = 0; k < shown.size(); ++k) {
    std::vector<std::pair<int, int>> chosen;
    if (choose && states.begin()->z == 0) chosen.push_back(choose());
    std::set<FigureState> next;
    for (const FigureState& s : states) {
      std::vector<std::pair<int, int>> directions = {{s.dirx, s.diry}};
      if (s.z == 0 && choose) {
        directions = chosen;
      } else if (s.z == 0) {
        directions.clear();
        for (int dx = -2; dx <= 2; ++dx)
          for (int dy = -2; dy <= 2; ++dy) directions.push_back({dx, dy});
      }
      for (auto [dx, dy] : directions) {
        FigureState t = Step(s, dx, dy);
        view.figure = Figure{figure, t.x, t.y, t.z};
        if (!(BoardFrame(TheAssets(), view) == shown[k].picture)) continue;
        next.insert(t);
        if (bounced && (t.x != s.x + dx || t.y != s.y + dy)) *bounced = true;
      }
    }
    if (next.empty()) {
      BoardView plain = view;
      plain.figure.reset();
      ADD_FAILURE() << what << ": frame " << shown[k].frame << " is not the next step of the result figure " << figure
                    << " (step " << k << "); against the board without a figure: "
                    << DescribeDifference(shown[k].picture, BoardFrame(TheAssets(), plain));
      return k;
    }
    states = std::move(next);
  }
  return shown.size();
}

// ---- Start without options, and the title screen's buttons ----------------------------------

// The first title screen, then every button stepped both ways with wrap-around (some with the
// right button, some on the edges of their areas), clicks between the bands, and Escape.
struct TitleClick {
  Point at;
  const char* button;
  int red, board, black;  // the choices after it
};
const TitleClick kTitleClicks[] = {
    {{118, 136}, "left", 0, 0, 0},   // red decrease: computer 1 -> person
    {{98, 116}, "left", 4, 0, 0},    // red decrease at the corner of its area: 0 wraps to 4
    {{202, 136}, "left", 0, 0, 0},   // red increase: 4 wraps to 0
    {{222, 156}, "right", 1, 0, 0},  // the right button, the far corner of the area
    {{202, 136}, "left", 2, 0, 0},   // every level in turn
    {{202, 136}, "left", 3, 0, 0},  {{202, 136}, "left", 4, 0, 0},
    {{138, 136}, "left", 3, 0, 0},   // decrease, the right edge of its area
    {{118, 178}, "left", 3, 1, 0},   // board decrease: flat wraps to 3-D
    {{138, 198}, "right", 3, 0, 0},  // board decrease: 3-D to flat
    {{202, 178}, "left", 3, 1, 0},   // board increase: flat to 3-D
    {{182, 158}, "left", 3, 0, 0},   // board increase: 3-D wraps to flat
    {{118, 220}, "left", 3, 0, 4},   // black decrease: person wraps to 4
    {{118, 240}, "right", 3, 0, 3},  // the bottom edge of the black band
    {{202, 220}, "left", 3, 0, 4},   // black increase
    {{222, 240}, "left", 3, 0, 0},   // black increase: 4 wraps to 0
    {{202, 200}, "left", 3, 0, 1},   // the top edge of the black band
    {{182, 220}, "left", 3, 0, 2},   // the left edge of the increase column
    {{120, 157}, "left", 3, 0, 2},   // between the red and board bands: nothing
    {{200, 199}, "right", 3, 0, 2},  // between the board and black bands: nothing
    {{98, 115}, "left", 3, 0, 2},    // above the red band: nothing
    {{118, 136}, "left", 2, 0, 2},   // red decrease
};
constexpr int kTitleStart = 10;

RunSpec TitleClicksSpec() {
  ScriptText script;
  int frame = kTitleStart;
  for (const TitleClick& click : kTitleClicks) {
    script.Click(frame, click.at, click.button);
    frame += kStep;
  }
  script.Key(frame, "Escape");
  return {"title-clicks", {}, script.str(), kGameDir, {}};
}

TEST(GameTitle, StartsWithRedComputerLevelOneAndBlackPerson) {
  const GameRun& run = Runs::Get().Wait(TitleClicksSpec());
  EXPECT_EQ(run.out(), kSettings);
  EXPECT_EQ(run.err(), "");
  EXPECT_EQ(run.status(), 0);
  // Pointer in the middle, red computer 1, flat board, black person, in the title palette.
  ExpectFrame(run, kTitleStart, TitleFrame(TheAssets(), TitleView{}), "the first title screen");
}

TEST(GameTitle, EveryButtonStepsItsChoiceOnTheNextFrame) {
  const GameRun& run = Runs::Get().Wait(TitleClicksSpec());
  ASSERT_EQ(run.status(), 0) << run.err();
  // What each frame from the first click on should show: a move shows on the frame after it,
  // and so does the step a press makes.
  TitleView view;
  int frame = kTitleStart;
  for (const TitleClick& click : kTitleClicks) {
    std::ostringstream what;
    what << "click at (" << click.at.x << "," << click.at.y << ") with the " << click.button << " button";
    for (int n = frame + 1; n < frame + kStep; ++n) {
      if (n == frame + 1) view.mouse = click.at;
      if (n == frame + 3) view.red = click.red, view.board = click.board, view.black = click.black;
      ExpectFrame(run, n, TitleFrame(TheAssets(), view), what.str());
    }
    frame += kStep;
  }
}

TEST(GameTitle, EscapeLeavesTheProgramAtOnce) {
  const GameRun& run = Runs::Get().Wait(TitleClicksSpec());
  const int escape = kTitleStart + kStep * int(std::size(kTitleClicks));
  EXPECT_EQ(run.status(), 0);
  EXPECT_EQ(run.err(), "");
  // The program reads the key in the blanking of the frame it came at and ends before the beam
  // draws that frame: the last picture is the frame before, the title with no game in between.
  EXPECT_EQ(run.last_frame(), escape - 1);
  const TitleClick& last = kTitleClicks[std::size(kTitleClicks) - 1];
  ExpectFrame(run, escape - 1, TitleFrame(TheAssets(), {last.red, last.board, last.black, last.at}),
              "the title screen when Escape came");
}

// Everything but the buttons starts a game: a click elsewhere (either button, on the choice
// pictures too), any key but Escape. The board's palette is loaded while the title page is
// still shown, so for one frame the title appears in the board's colours; the frame after it
// shows the opening position on the chosen board, with the pointer where it is and the
// highlight of the square under it. The button that started the game is still down when
// black's turn begins; black's man under it is not picked up.
struct StartCase {
  const char* name;
  Point at;            // where the pointer is
  const char* button;  // the button clicked, or null for a key
  const char* key;
};
const StartCase kStartCases[] = {
    {"start-red-picture", {160, 136}, "left", nullptr},
    {"start-picture-left-edge", {139, 178}, "left", nullptr},
    {"start-picture-right-edge", {181, 220}, "left", nullptr},  // over black's man on 30
    {"start-right-button", {0, 0}, "right", nullptr},           // the pointer drawn at (5, 5)
    {"start-below-buttons", {300, 239}, "left", nullptr},
    {"start-key-a", {50, 10}, nullptr, "a"},            // left of square 0: its highlight
    {"start-key-space", {30, 40}, nullptr, "Space"},    // left of square 4, off the board
    {"start-key-enter", {100, 239}, nullptr, "Enter"},  // below the last row: no square
};
constexpr int kStartFrame = 20;

RunSpec StartSpec(const StartCase& c) {
  ScriptText script;
  script.Move(kStartFrame - 2, c.at);
  if (c.button) {
    // Held for a while: the game takes the click that started it for no move of its own.
    script.Press(kStartFrame, c.button);
    script.Release(kStartFrame + 8, c.button);
  } else {
    script.Key(kStartFrame, c.key);
  }
  // End the game at the key check after black's (person's) turn, the result display, leave.
  script.Key(kStartFrame + 20, "q");
  script.Key(kStartFrame + 40, "q");
  script.Key(kStartFrame + 60, "Escape");
  return {c.name, {}, script.str(), kGameDir, {}};
}

TEST(GameTitle, AnythingButTheButtonsStartsTheGame) {
  for (const StartCase& c : kStartCases) {
    SCOPED_TRACE(c.name);
    const GameRun& run = Runs::Get().Wait(StartSpec(c));
    EXPECT_EQ(run.status(), 0) << run.err();
    TitleView title;
    title.mouse = c.at;
    ExpectFrame(run, kStartFrame, TitleFrame(TheAssets(), title), "the title before the click or key");
    BoardView board;
    board.mouse = c.at;
    std::vector<Shown> shown = DistinctPictures(run, kStartFrame, kStartFrame + 10);
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(DescribeDifference(shown[1].picture, Repainted(TitleFrame(TheAssets(), title), TheAssets().pal)), "")
        << "the first picture after the title: the title page in the board's palette, frame " << shown[1].frame;
    EXPECT_LE(shown[1].frame, kStartFrame + 2);
    EXPECT_EQ(DescribeDifference(shown[2].picture, BoardFrame(TheAssets(), board)), "")
        << "the picture after the palette change, frame " << shown[2].frame;
    EXPECT_EQ(shown[2].frame, shown[1].frame + 1) << "the title in the board's palette stayed more than a frame";
    EXPECT_EQ(shown.size(), 3u) << "the board changed before the person did anything, frame " << shown.back().frame;
  }
}

// An extended key gives two codes: the title screen reads the first and starts the game, the
// turn driver finds the second waiting before the first move and ends the game at once, and
// the result display, finding it too, shows nothing. Back on the title screen, nothing is
// left for it: it stays until Escape. Each change of screen shows the old page for one frame
// in the new screen's palette.
RunSpec ExtendedKeySpec() {
  ScriptText script;
  script.Move(10, {300, 30});
  script.Key(20, "F1");
  script.Key(60, "Escape");
  return {"title-f1", {}, script.str(), kGameDir, {}};
}

TEST(GameTitle, ExtendedKeyStartsAGameThatEndsAtOnce) {
  const GameRun& run = Runs::Get().Wait(ExtendedKeySpec());
  EXPECT_EQ(run.status(), 0) << run.err();
  EXPECT_EQ(run.last_frame(), 59);  // Escape at 60 ends the program before that frame is drawn
  TitleView title;
  title.mouse = {300, 30};
  BoardView board;
  board.mouse = {300, 30};
  std::vector<Shown> shown = DistinctPictures(run, 20, 60);
  std::vector<std::string> got;
  for (size_t k = 0; k < shown.size(); ++k) {
    const Shown& s = shown[k];
    // A page in the other screen's palette is shown for one frame only.
    int frames = k + 1 < shown.size() ? shown[k + 1].frame - s.frame : 1;
    std::string stayed = frames == 1 ? "" : " for " + std::to_string(frames) + " frames";
    if (s.picture == TitleFrame(TheAssets(), title))
      got.push_back("title");
    else if (s.picture == Repainted(TitleFrame(TheAssets(), title), TheAssets().pal))
      got.push_back("title in the board palette" + stayed);
    else if (s.picture == BoardFrame(TheAssets(), board))
      got.push_back("opening");
    else if (s.picture == Repainted(BoardFrame(TheAssets(), board), TheAssets().titlepal))
      got.push_back("opening in the title palette" + stayed);
    else
      got.push_back("frame " + std::to_string(s.frame) + ": " +
                    DescribeDifference(s.picture, BoardFrame(TheAssets(), board)));
  }
  EXPECT_EQ(got, std::vector<std::string>(
                     {"title", "title in the board palette", "opening", "opening in the title palette", "title"}));
}

// ---- Two people --------------------------------------------------------------------------

// One click of a person's game and what the board shows afterwards.
struct PlayClick {
  int square;
  const char* position;  // the position after the click
  int pointer;           // the pointer image after it
  const char* note;
  const char* button = "left";
};
const char kOpening[] = "rrrrrrrrrrrr........bbbbbbbbbbbb";
// A game from the opening with both sides played with the mouse, black first: every kind of
// click a person can make, a refused step while a capture is due, the capture, and a crowning.
const PlayClick kTwoPeople[] = {
    {9, kOpening, POINTER_NORMAL, "black to move clicks a red man: nothing"},
    {21, kOpening, POINTER_NORMAL, "the right button on an own man: nothing", "right"},
    {16, kOpening, POINTER_NORMAL, "an empty square with nothing held: nothing"},
    {21, kOpening, POINTER_HOLDING, "picks up the man on 21"},
    {21, kOpening, POINTER_NORMAL, "clicks it again: puts it back"},
    {22, kOpening, POINTER_HOLDING, "picks up 22"},
    {17, kOpening, POINTER_HOLDING, "the right button on a square 22 can reach: nothing", "right"},
    {21, kOpening, POINTER_HOLDING, "another own man while one is held: nothing"},
    {13, kOpening, POINTER_NORMAL, "an empty square it cannot reach: the man is dropped"},
    {17, kOpening, POINTER_NORMAL, "a square 22 could reach: nothing, 22 is no longer held"},
    {20, kOpening, POINTER_HOLDING, "picks up 20"},
    {16, "rrrrrrrrrrrr....b....bbbbbbbbbbb", POINTER_NORMAL, "black 20-16"},
    {16, "rrrrrrrrrrrr....b....bbbbbbbbbbb", POINTER_NORMAL, "red to move clicks a black man: nothing"},
    {8, "rrrrrrrrrrrr....b....bbbbbbbbbbb", POINTER_HOLDING, "red picks up 8"},
    {12, "rrrrrrrr.rrrr...b....bbbbbbbbbbb", POINTER_NORMAL, "red 8-12"},
    {22, "rrrrrrrr.rrrr...b....bbbbbbbbbbb", POINTER_HOLDING, ""},
    {17, "rrrrrrrr.rrrr...bb...b.bbbbbbbbb", POINTER_NORMAL, "black 22-17"},
    {9, "rrrrrrrr.rrrr...bb...b.bbbbbbbbb", POINTER_HOLDING, ""},
    {14, "rrrrrrrr..rrr.r.bb...b.bbbbbbbbb", POINTER_NORMAL, "red 9-14"},
    {16, "rrrrrrrr..rrr.r.bb...b.bbbbbbbbb", POINTER_HOLDING, ""},
    {13, "rrrrrrrr..rrrbr..b...b.bbbbbbbbb", POINTER_NORMAL, "black 16-13"},
    {4, "rrrrrrrr..rrrbr..b...b.bbbbbbbbb", POINTER_HOLDING, ""},
    {8, "rrrr.rrrr.rrrbr..b...b.bbbbbbbbb", POINTER_NORMAL, "red 4-8: black must now take it"},
    {23, "rrrr.rrrr.rrrbr..b...b.bbbbbbbbb", POINTER_HOLDING, "black picks up 23"},
    {19, "rrrr.rrrr.rrrbr..b...b.bbbbbbbbb", POINTER_NORMAL, "the step 23-19 is refused while a capture is due"},
    {13, "rrrr.rrrr.rrrbr..b...b.bbbbbbbbb", POINTER_HOLDING, ""},
    {4, "rrrrbrrr..rrr.r..b...b.bbbbbbbbb", POINTER_NORMAL, "black 13x4 takes the man on 8"},
    {5, "rrrrbrrr..rrr.r..b...b.bbbbbbbbb", POINTER_HOLDING, ""},
    {9, "rrrrb.rr.rrrr.r..b...b.bbbbbbbbb", POINTER_NORMAL, "red 5-9"},
    {23, "rrrrb.rr.rrrr.r..b...b.bbbbbbbbb", POINTER_HOLDING, ""},
    {19, "rrrrb.rr.rrrr.r..b.b.b..bbbbbbbb", POINTER_NORMAL, "black 23-19"},
    {0, "rrrrb.rr.rrrr.r..b.b.b..bbbbbbbb", POINTER_HOLDING, ""},
    {5, ".rrrbrrr.rrrr.r..b.b.b..bbbbbbbb", POINTER_NORMAL, "red 0-5"},
    {4, ".rrrbrrr.rrrr.r..b.b.b..bbbbbbbb", POINTER_HOLDING, ""},
    {0, "Brrr.rrr.rrrr.r..b.b.b..bbbbbbbb", POINTER_NORMAL, "black 4-0 is crowned"},
    {1, "Brrr.rrr.rrrr.r..b.b.b..bbbbbbbb", POINTER_HOLDING, "red picks up 1; then a key"},
};
constexpr int kPlayStart = 30;

RunSpec TwoPeopleSpec() {
  ScriptText script;
  script.Key(10, "Enter");
  int frame = kPlayStart;
  for (const PlayClick& click : kTwoPeople) {
    script.Click(frame, SquareCentre(click.square), click.button);
    frame += kStep;
  }
  script.Key(frame, "q");            // during red's turn: found at the start of the next cycle
  script.Key(frame + 40, "Escape");  // the title screen, which the first key did not reach
  return {"two-people", {"/rH"}, script.str(), kGameDir, {}};
}

TEST(GamePeople, EveryClickOfATwoPersonGame) {
  const GameRun& run = Runs::Get().Wait(TwoPeopleSpec());
  EXPECT_EQ(run.out(), "Red = 0\nBlack = 0\nDiff = 2\n");
  EXPECT_EQ(run.status(), 0) << run.err();
  BoardView view;
  view.mouse = {160, 120};
  ExpectFrame(run, kPlayStart, BoardFrame(TheAssets(), view), "the opening position");
  int frame = kPlayStart;
  for (const PlayClick& click : kTwoPeople) {
    view.mouse = SquareCentre(click.square);
    view.position = click.position;
    view.pointer = click.pointer;
    std::ostringstream what;
    what << click.button << " click on square " << click.square << " (" << click.note << ")";
    ExpectFrame(run, Settled(frame), BoardFrame(TheAssets(), view), what.str());
    frame += kStep;
  }
}

// A key during red's turn ends the game at the start of the next cycle: the result display
// finds the key still waiting, shows nothing and discards it, so the title screen comes back
// at once, with the normal pointer although a piece was held, both sides still people, and no
// key left to start another game. The title's palette is loaded while the board is still
// shown: for one frame the board appears in the title's colours.
TEST(GamePeople, KeyDuringRedsTurnEndsTheGameWithoutAResult) {
  const GameRun& run = Runs::Get().Wait(TwoPeopleSpec());
  const int key = kPlayStart + kStep * int(std::size(kTwoPeople));
  const PlayClick& last = kTwoPeople[std::size(kTwoPeople) - 1];
  BoardView board;
  board.position = last.position;
  board.mouse = SquareCentre(last.square);
  board.pointer = POINTER_HOLDING;
  TitleView title{0, 0, 0, board.mouse};
  // The board as it was, no figure; for one frame the same board in the title's palette; then
  // the title for good.
  std::vector<Shown> shown = DropLeading(DistinctPictures(run, key, key + 40), BoardFrame(TheAssets(), board));
  ASSERT_GE(shown.size(), 2u);
  EXPECT_LE(shown[0].frame, key + 4) << "the title came back late";
  EXPECT_EQ(DescribeDifference(shown[0].picture, Repainted(BoardFrame(TheAssets(), board), TheAssets().titlepal)), "")
      << "the board in the title's palette, frame " << shown[0].frame;
  EXPECT_EQ(shown[1].frame, shown[0].frame + 1) << "the board in the title's palette stayed more than a frame";
  for (size_t k = 1; k < shown.size(); ++k) {
    EXPECT_EQ(DescribeDifference(shown[k].picture, TitleFrame(TheAssets(), title)), "") << "frame " << shown[k].frame;
  }
  // Escape at key + 40 ends the program before the beam draws that frame.
  EXPECT_EQ(run.last_frame(), key + 39);
}

// ---- A person against the computer --------------------------------------------------------

// Red is set to computer level 3 on the title screen, the game started with a click on black's
// picture; black (a person) moves twice and the computer replies each time. Black's second
// move depends on the reply: the first run shows it, and the checked run plays a move that the
// reference rules allow after it. Then an extended key while black holds a piece ends the game
// at the check after black's turn, which reads both its codes: the no-winner figure bounces,
// with the normal pointer, until the next key, and the title screen shows the same choices
// again.
constexpr int kReplyStart = 40;
const int kFirstMove[2] = {21, 17};

RunSpec ComputerReplySpec(const std::optional<std::pair<int, int>>& second) {
  ScriptText script(7);
  script.Click(10, {202, 136});  // red increase: 1 -> 2
  script.Click(20, {202, 136});  // 2 -> 3
  script.Click(30, {160, 220});  // on black's picture: play
  int frame = kReplyStart;
  script.Click(frame, SquareCentre(kFirstMove[0]));
  script.Click(frame += kStep, SquareCentre(kFirstMove[1]));
  if (second) {
    script.Click(frame += kStep, SquareCentre(second->first));
    script.Click(frame += kStep, SquareCentre(second->second));
  }
  script.Click(frame += kStep, SquareCentre(28));  // holds the man on 28
  script.Key(frame += kStep, "F1");                // two codes, both read at the check
  script.Key(frame += 80, "x");
  script.Key(frame += 20, "Escape");
  return {second ? "computer-reply" : "computer-reply-first", {}, script.str(), kGameDir, {}};
}

// The squares a move of black's empties and fills.
std::pair<int, int> BlackMoveSquares(const Position& before, const Position& after) {
  int from = -1, to = -1;
  for (int s = 0; s < 32; ++s) {
    bool black = before[size_t(s)] == 'b' || before[size_t(s)] == 'B';
    if (black && after[size_t(s)] == '.') from = s;
    if (before[size_t(s)] == '.' && after[size_t(s)] != '.') to = s;
  }
  return {from, to};
}

// The pictures after a person's move (settled at `frame` - 1 + kStep at the latest): the move,
// the busy pointer over the same position, the computer's reply. Returns the position after the
// reply.
std::optional<Position> ExpectReply(const GameRun& run, int frame, BoardView view, const std::string& what) {
  std::vector<Shown> shown = DistinctPictures(run, frame, Settled(frame));
  size_t k = 0;
  auto next_is = [&](const BoardView& v, const std::string& step) {
    while (k < shown.size() && !(shown[k].picture == BoardFrame(TheAssets(), v))) {
      if (shown[k].frame > frame + 2) {
        ADD_FAILURE() << what << ": expected " << step << " next, frame " << shown[k].frame << ": "
                      << DescribeDifference(shown[k].picture, BoardFrame(TheAssets(), v));
        return false;
      }
      ++k;  // the frames before the click took effect
    }
    if (k == shown.size()) {
      ADD_FAILURE() << what << ": no frame shows " << step;
      return false;
    }
    ++k;
    return true;
  };
  if (!next_is(view, "the person's move")) return std::nullopt;
  view.pointer = POINTER_BUSY;
  if (!next_is(view, "the busy pointer")) return std::nullopt;
  if (k >= shown.size()) {
    ADD_FAILURE() << what << ": no reply after the busy pointer";
    return std::nullopt;
  }
  view.pointer = POINTER_NORMAL;
  std::string why;
  std::optional<Position> reply = MoveShown(shown[k].picture, view, 1, why);
  EXPECT_TRUE(reply) << what << ", frame " << shown[k].frame << ": " << why;
  EXPECT_EQ(k + 1, shown.size()) << what << ": the board changed again after the reply, frame " << shown.back().frame;
  return reply;
}

TEST(GameComputer, RepliesAfterEachMoveWithTheBusyPointerBefore) {
  const GameRun& first = Runs::Get().Wait(ComputerReplySpec(std::nullopt));
  ASSERT_EQ(first.status(), 0) << first.err();
  BoardView view;
  view.position = kOpening;
  view.mouse = SquareCentre(kFirstMove[1]);
  view.position[size_t(kFirstMove[0])] = '.';
  view.position[size_t(kFirstMove[1])] = 'b';
  std::optional<Position> reply = ExpectReply(first, kReplyStart + kStep, view, "black 21-17");
  ASSERT_TRUE(reply);
  // Black's second move: the first the rules allow after the reply.
  std::vector<Position> moves = Successors(*reply, 0);
  ASSERT_FALSE(moves.empty());
  std::pair<int, int> second = BlackMoveSquares(*reply, moves[0]);
  ASSERT_GE(second.first, 0);

  const GameRun& run = Runs::Get().Wait(ComputerReplySpec(second));
  EXPECT_EQ(run.status(), 0) << run.err();
  EXPECT_EQ(ExpectReply(run, kReplyStart + kStep, view, "black 21-17"), reply) << "the same seed, another reply";
  view.position = moves[0];
  view.mouse = SquareCentre(second.second);
  std::ostringstream what;
  what << "black " << second.first << "-" << second.second;
  std::optional<Position> reply2 = ExpectReply(run, kReplyStart + 3 * kStep, view, what.str());
  ASSERT_TRUE(reply2);

  // Black picks up the man on 28, then the key.
  int frame = kReplyStart + 4 * kStep;
  view.position = *reply2;
  view.mouse = SquareCentre(28);
  view.pointer = POINTER_HOLDING;
  ExpectFrame(run, Settled(frame), BoardFrame(TheAssets(), view), "black holds the man on 28");
  int key = frame + kStep;
  view.pointer = POINTER_NORMAL;
  std::vector<Shown> shown = DistinctPictures(run, key, key + 79);
  ASSERT_GE(shown.size(), 30u);
  // The turn's last frame with the piece held, then the result display.
  size_t k = 0;
  BoardView holding = view;
  holding.pointer = POINTER_HOLDING;
  while (k < shown.size() && shown[k].picture == BoardFrame(TheAssets(), holding)) ++k;
  ASSERT_LT(k, shown.size()) << "no result display";
  EXPECT_LE(shown[k].frame, key + 4);
  std::vector<Shown> result(shown.begin() + long(k), shown.end());
  EXPECT_EQ(ExpectResultDisplay(result, view, NO_WINNER, "the result display after a key at the check"), result.size());
  // Every frame up to the next key is part of the display (a new step every second frame).
  EXPECT_GE(result.size(), 35u);

  // The next key ends the display; the title shows red level 3 and black person again.
  int next_key = key + 80;
  TitleView title{3, 0, 0, view.mouse};
  std::vector<Shown> after = DistinctPictures(run, next_key + 4, next_key + 20);
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(DescribeDifference(after.back().picture, TitleFrame(TheAssets(), title)), "");
  EXPECT_EQ(after.size(), 1u);
  EXPECT_EQ(run.last_frame(), next_key + 19);  // Escape at next_key + 20 ends it before that frame
}

// ---- Computer against computer ------------------------------------------------------------

// Whole games between two computer players, seeded so that they end within a few hundred
// frames (checked beforehand with the reference rules and search). Every move is checked to be
// legal, black first, each shown after one frame with the busy pointer; the game ends when the
// side to move has none, with the figure the final position calls for. A key then brings the
// title screen back with the same choices; black is made a person there, and the next game
// starts from the opening.
struct ComputerGame {
  const char* name;
  int seed;
  std::vector<std::string> args;
  std::vector<Point> title_clicks;  // before the game
  int red, black;                   // the title choices for the game
  int figure;                       // the result the seed leads to
  int frames;                       // the game's frames and some of the result display
};
// 41 and 46 moves of 4 frames each.
const ComputerGame kComputerGames[] = {
    {"computers-black-wins", 9, {"/rC", "/bC"}, {}, 1, 1, BLACK_WON, 220},
    {"computers-red-wins", 10, {}, {{202, 136}, {202, 220}}, 2, 1, RED_WON, 240},
};
const Point kAway = {319, 239};  // the pointer off the board, no square under it
constexpr int kGameStart = 60;

RunSpec ComputerGameSpec(const ComputerGame& g) {
  ScriptText script(g.seed);
  int frame = 10;
  for (Point p : g.title_clicks) {
    script.Click(frame, p);
    frame += kStep;
  }
  script.Move(frame, kAway);
  script.Key(kGameStart, "Enter");
  int end = kGameStart + g.frames;
  script.Key(end, "x");                // ends the result display
  script.Click(end + 20, {118, 220});  // black decrease: to a person
  script.Move(end + 32, kAway);
  script.Key(end + 40, "Enter");  // the next game
  script.Key(end + 60, "x");      // during black's turn: the check after it
  script.Key(end + 80, "x");
  script.Key(end + 100, "Escape");
  return {g.name, g.args, script.str(), kGameDir, {}};
}

TEST(GameComputer, ComputersPlayAGameToItsEnd) {
  for (const ComputerGame& g : kComputerGames) Runs::Get().Start(ComputerGameSpec(g));
  for (const ComputerGame& g : kComputerGames) {
    SCOPED_TRACE(g.name);
    const GameRun& run = Runs::Get().Wait(ComputerGameSpec(g));
    EXPECT_EQ(run.status(), 0) << run.err();
    ExpectFrame(run, kGameStart, TitleFrame(TheAssets(), {g.red, 0, g.black, kAway}), "the title before the game");

    std::vector<Shown> shown = DropLeading(DistinctPictures(run, kGameStart, kGameStart + g.frames - 1),
                                           TitleFrame(TheAssets(), {g.red, 0, g.black, kAway}));
    BoardView view;
    view.mouse = kAway;
    size_t k = 0;
    auto expect = [&](const BoardView& v, const std::string& what) {
      if (k >= shown.size()) {
        ADD_FAILURE() << "the game stopped before " << what;
        return false;
      }
      std::string d = DescribeDifference(shown[k].picture, BoardFrame(TheAssets(), v));
      EXPECT_EQ(d, "") << what << ", frame " << shown[k].frame;
      ++k;
      return d.empty();
    };
    // For one frame the title page in the board's palette, loaded while the title is still shown.
    ASSERT_FALSE(shown.empty()) << "no game after the title";
    pc::IndexedFrame flash = Repainted(TitleFrame(TheAssets(), {g.red, 0, g.black, kAway}), TheAssets().pal);
    EXPECT_EQ(DescribeDifference(shown[0].picture, flash), "")
        << "the title in the board's palette, frame " << shown[0].frame;
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[1].frame, shown[0].frame + 1) << "the title in the board's palette stayed more than a frame";
    ++k;
    ASSERT_TRUE(expect(view, "the opening"));
    int side = 0, plies = 0;
    for (;;) {
      view.pointer = POINTER_BUSY;
      ASSERT_TRUE(expect(view, std::string(side ? "red" : "black") + "'s busy pointer"));
      if (Successors(view.position, side).empty()) break;
      view.pointer = POINTER_NORMAL;
      ASSERT_LT(k, shown.size()) << "the game stopped after " << plies << " moves";
      std::string why;
      std::optional<Position> after = MoveShown(shown[k].picture, view, side, why);
      ASSERT_TRUE(after) << "move " << plies + 1 << ", frame " << shown[k].frame << ": " << why;
      view.position = *after;
      ++k, ++plies, side = 1 - side;
    }
    // The side to move has none: the other side has won if it can move.
    bool other_moves = !Successors(view.position, 1 - side).empty();
    int figure = !other_moves ? NO_WINNER : side == 0 ? RED_WON : BLACK_WON;
    EXPECT_EQ(figure, g.figure) << "after " << plies << " moves: " << Describe(view.position);
    view.pointer = POINTER_NORMAL;
    std::vector<Shown> result(shown.begin() + long(k), shown.end());
    EXPECT_GE(result.size(), 20u) << "the game ended too late for this script";
    EXPECT_EQ(ExpectResultDisplay(result, view, figure, "the result display"), result.size());

    // The title screen again, with the same choices; after black is made a person there, the
    // next game starts from the opening and waits for black.
    int end = kGameStart + g.frames;
    ExpectFrame(run, end + 19, TitleFrame(TheAssets(), {g.red, 0, g.black, kAway}), "the title after the game");
    ExpectFrame(run, end + 39, TitleFrame(TheAssets(), {g.red, 0, 0, kAway}), "black made a person");
    BoardView next;
    next.mouse = kAway;
    ExpectFrame(run, end + 59, BoardFrame(TheAssets(), next), "the next game");
    // The key at the check after black's turn: the no-winner figure.
    std::vector<Shown> display = DropLeading(DistinctPictures(run, end + 60, end + 79), BoardFrame(TheAssets(), next));
    EXPECT_GE(display.size(), 7u);
    EXPECT_EQ(ExpectResultDisplay(display, next, NO_WINNER, "the next game's result"), display.size());
    ExpectFrame(run, end + 99, TitleFrame(TheAssets(), {g.red, 0, 0, kAway}), "the title after the next game");
    EXPECT_EQ(run.last_frame(), end + 99);  // Escape at end + 100 ends the program before that frame
  }
}

// ---- The result display ------------------------------------------------------------------

// The result display of a game that drew no random number before it: the figure's directions
// are the C library generator's first numbers after it was seeded with the calendar time,
// which the script fixes. Seed 15 sends the figure into an edge of its field on the 23rd step.
constexpr int kBounceSeed = 15;

RunSpec BounceSpec() {
  ScriptText script(kBounceSeed);
  script.Move(10, {300, 30});
  script.Key(20, "Enter");
  script.Key(40, "q");  // black's turn: read at the check after it
  script.Key(200, "x");
  script.Key(220, "Escape");
  return {"result-bounce", {}, script.str(), kGameDir, {}};
}

TEST(GameResult, FigureBouncesAsTheRandomNumbersSay) {
  const GameRun& run = Runs::Get().Wait(BounceSpec());
  EXPECT_EQ(run.status(), 0) << run.err();
  BoardView view;
  view.mouse = {300, 30};
  std::vector<Shown> display = DropLeading(DistinctPictures(run, 40, 199), BoardFrame(TheAssets(), view));
  EXPECT_GE(display.size(), 75u);
  std::srand(kBounceSeed);
  auto choose = [] {
    int dx = std::rand() % 5 - 2;
    int dy = std::rand() % 5 - 2;
    return std::make_pair(dx, dy);
  };
  bool bounced = false;
  EXPECT_EQ(ExpectResultDisplay(display, view, NO_WINNER, "the result display", choose, &bounced), display.size());
  EXPECT_TRUE(bounced) << "the seed no longer sends the figure into an edge";
  ExpectFrame(run, 219, TitleFrame(TheAssets(), {1, 0, 0, {300, 30}}), "the title after the display");
}

// ---- The three-dimensional board ----------------------------------------------------------

// The 3-D style chosen on the title screen: pieces at their 3-D places with the 3-D palette, no
// pointer and no highlight, even while a piece is held or the computer thinks; squares are
// clicked where they are on the flat board. The result display is the board alone, and the
// title screen shows the 3-D style again.
constexpr int k3dPlay = 40;

RunSpec ThreeDSpec() {
  ScriptText script(3);
  script.Click(10, {202, 178});  // board increase: 3-D
  script.Click(22, {160, 178});  // on the board picture: play
  int frame = k3dPlay;
  script.Click(frame, SquareCentre(22));
  script.Click(frame + kStep, SquareCentre(18));
  script.Click(frame + 2 * kStep, SquareCentre(24));  // holds 24
  script.Key(frame + 3 * kStep, "q");
  script.Key(frame + 3 * kStep + 40, "x");
  script.Key(frame + 3 * kStep + 60, "Escape");
  return {"three-d", {}, script.str(), kGameDir, {}};
}

TEST(GameBoard, ThreeDimensionalStyle) {
  const GameRun& run = Runs::Get().Wait(ThreeDSpec());
  EXPECT_EQ(run.status(), 0) << run.err();
  const int frame = k3dPlay;

  ExpectFrame(run, 21, TitleFrame(TheAssets(), {1, 1, 0, {202, 178}}), "the 3-D style chosen");
  BoardView view;
  view.style = 1;
  // The click on the board picture: the title with the pointer there, for one frame the same
  // page in the 3-D palette, then the opening on the 3-D board.
  TitleView clicked{1, 1, 0, {160, 178}};
  std::vector<Shown> start = DistinctPictures(run, 23, Settled(22));
  ASSERT_EQ(start.size(), 3u);
  EXPECT_EQ(DescribeDifference(start[0].picture, TitleFrame(TheAssets(), clicked)), "")
      << "the title, frame " << start[0].frame;
  EXPECT_EQ(DescribeDifference(start[1].picture, Repainted(TitleFrame(TheAssets(), clicked), TheAssets().pal3d)), "")
      << "the title in the 3-D palette, frame " << start[1].frame;
  EXPECT_EQ(start[2].frame, start[1].frame + 1) << "the title in the 3-D palette stayed more than a frame";
  ExpectFrame(run, Settled(22), BoardFrame(TheAssets(), view), "the opening on the 3-D board");
  ExpectFrame(run, Settled(frame), BoardFrame(TheAssets(), view), "black holds 22: no pointer");
  // The put-down: black's move, then red's reply; the frame before the reply, with the computer
  // thinking, shows black's move as it is.
  std::vector<Shown> shown = DistinctPictures(run, frame + kStep, Settled(frame + kStep));
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(DescribeDifference(shown[0].picture, BoardFrame(TheAssets(), view)), "") << "before the put-down";
  view.position = "rrrrrrrrrrrr......b.bb.bbbbbbbbb";
  EXPECT_EQ(DescribeDifference(shown[1].picture, BoardFrame(TheAssets(), view)), "") << "black 22-18";
  std::string why;
  std::optional<Position> reply = MoveShown(shown[2].picture, view, 1, why);
  ASSERT_TRUE(reply) << "red's reply: " << why;
  view.position = *reply;
  ExpectFrame(run, Settled(frame + 2 * kStep), BoardFrame(TheAssets(), view), "black holds 24");
  // The key ends the game at the check after black's turn; the result display shows the board
  // and nothing else until the next key.
  int key = frame + 3 * kStep;
  for (int n = key; n < key + 40; ++n) ExpectFrame(run, n, BoardFrame(TheAssets(), view), "the 3-D result display");
  ExpectFrame(run, key + 59, TitleFrame(TheAssets(), {1, 1, 0, SquareCentre(24)}), "the title again, 3-D chosen");
}

// ---- Start-up failures -------------------------------------------------------------------

// Archives with one member removed or replaced; the member written last, so that a short
// member really ends where the file does.
struct BrokenArchive {
  const char* name;
  const char* member;
  std::function<std::optional<Bytes>(const Bytes&)> change;  // nothing: the member is left out
  std::string message;                                       // printed after the settings
  bool before_graphics;                                      // fails before the mode changes
};

Bytes SpriteMember(int count, int images, int side, const Bytes& from) {
  Bytes out = {uint8_t(count), uint8_t(count >> 8)};
  size_t size = size_t(side) * size_t(side);
  out.insert(out.end(), from.begin() + 2, from.begin() + 2 + long(size_t(images) * size));
  return out;
}

Bytes Truncated(const Bytes& b, size_t size) { return Bytes(b.begin(), b.begin() + long(std::min(size, b.size()))); }

const BrokenArchive kBrokenArchives[] = {
    {"no-3d-palette", "CHESS3D.PAL", nullptr, "t", true},
    {"short-palette", "CHESS.PAL", [](const Bytes& b) { return Truncated(b, 767); }, "Error reading palette file.\n",
     true},
    {"no-count", "BOX.DAT", [](const Bytes&) { return Bytes{1}; }, "reading objects\n", false},
    {"no-box", "BOX.DAT", nullptr, "t", false},
    {"checker4-seven", "CHECKER4.DAT", [](const Bytes& b) { return SpriteMember(8, 7, 40, b); },
     "fread error in DRAW on line 99", false},
    {"titlstuf-short", "TITLSTUF.DAT", [](const Bytes& b) { return Truncated(b, 2 + 5 * 1600 + 100); },
     "fread error in DRAW on line 88", false},
    {"mouse-short", "MOUSE.DAT", [](const Bytes& b) { return Truncated(b, 2 + 2 * 400 + 399); },
     "fread error in DRAW on line 132", false},
    {"titlpict-47", "TITLPICT.DAT", [](const Bytes& b) { return SpriteMember(47, 47, 40, b); },
     "titlpict.dat holds 47 images, 48 needed.\n", false},
    {"mouse-2", "MOUSE.DAT", [](const Bytes& b) { return SpriteMember(2, 2, 20, b); },
     "mouse.dat holds 2 images, 3 needed.\n", false},
    {"board-header-only", "FORGAME6.PCX", [](const Bytes& b) { return Truncated(b, 100); },
     "Error reading picture forgame6.pcx.\n", false},
    {"board-width-253", "FORGAME1.PCX",
     [](const Bytes& b) {
       Bytes c = b;
       c[8] = 252, c[9] = 0;  // xmax: 253 pixels wide
       return c;
     },
     "Error reading picture forgame1.pcx.\n", false},
};

RunSpec BrokenSpec(const std::string& name, const std::vector<Member>& members) {
  ScriptText script;
  script.Key(20, "Escape");
  return {name, {}, script.str(), "", WriteArchive(members)};
}

std::vector<Member> Changed(const BrokenArchive& c) {
  std::vector<Member> members;
  std::optional<Member> last;
  for (const Member& m : TheAssets().members) {
    if (m.name != c.member) {
      members.push_back(m);
      continue;
    }
    if (!c.change) continue;
    std::optional<Bytes> data = c.change(m.data);
    if (data) last = Member{m.name, *data};
  }
  if (last) members.push_back(*last);
  return members;
}

TEST(GameStartup, BrokenArchivesEndTheProgramWithAMessage) {
  for (const BrokenArchive& c : kBrokenArchives) Runs::Get().Start(BrokenSpec(c.name, Changed(c)));
  for (const BrokenArchive& c : kBrokenArchives) {
    SCOPED_TRACE(c.name);
    const GameRun& run = Runs::Get().Wait(BrokenSpec(c.name, Changed(c)));
    EXPECT_EQ(run.status(), 255);
    EXPECT_EQ(run.out(), kSettings + c.message);
    EXPECT_EQ(run.err(), "");
    // A failure before the mode change shows no frame at all; one after it, nothing but the
    // cleared screen.
    if (c.before_graphics) {
      EXPECT_TRUE(run.frames().empty()) << run.frames().size() << " frames";
    }
    for (int n : run.frames()) {
      pc::IndexedFrame f = run.frame(n);
      EXPECT_EQ(std::count(f.pixels.begin(), f.pixels.end(), 0), long(f.pixels.size())) << "frame " << n;
    }
  }
}

RunSpec NoArchiveSpec() { return {"no-archive", {}, "at 20 key Escape\n", "", Bytes{}}; }

// The game's own failure, and after it the host's line naming where the archive was looked for:
// the folder the game started in alone, since a program in a build folder is not installed.
TEST(GameStartup, NoArchiveAtAll) {
  const GameRun& run = Runs::Get().Wait(NoArchiveSpec());
  EXPECT_EQ(run.status(), 255);
  EXPECT_EQ(run.out(), kSettings + "t");
  EXPECT_EQ(run.err(), "velkaran: velkaran.dat not found in " + std::filesystem::canonical(run.dir()).string() +
                           " (the current folder); VELKARAN_DATA can name its folder\n");
  EXPECT_TRUE(run.frames().empty());
}

RunSpec PieceCountSpec() {
  BrokenArchive c{"checker4-count-2", "CHECKER4.DAT",
                  [](const Bytes& b) {
                    Bytes d = b;
                    d[0] = 2, d[1] = 0;
                    return d;
                  },
                  "", false};
  ScriptText script;
  script.Move(10, {300, 30});
  script.Key(20, "Enter");
  script.Key(40, "q");
  script.Key(80, "x");
  script.Key(100, "Escape");
  RunSpec plan = BrokenSpec(c.name, Changed(c));
  plan.script = script.str();
  return plan;
}

// The flat pieces' stored count is not what the loader reads: it always takes eight images, so
// the black men (image 2), the no-winner figure and its shadow (images 6 and 7) are there
// although the count says 2.
TEST(GameStartup, PieceCountInTheArchiveIsIgnored) {
  const GameRun& run = Runs::Get().Wait(PieceCountSpec());
  EXPECT_EQ(run.status(), 0) << run.err();
  EXPECT_EQ(run.out(), kSettings);
  BoardView view;
  view.mouse = {300, 30};
  ExpectFrame(run, 39, BoardFrame(TheAssets(), view), "the opening, red and black men");
  std::vector<Shown> display = DropLeading(DistinctPictures(run, 40, 79), BoardFrame(TheAssets(), view));
  EXPECT_GE(display.size(), 15u);
  EXPECT_EQ(ExpectResultDisplay(display, view, NO_WINNER, "figure and shadow, images 6 and 7"), display.size());
}

// Every run but the one that depends on another starts at once, in the background.
class StartRuns : public ::testing::Environment {
 public:
  void SetUp() override {
    std::vector<RunSpec> specs = {
        TitleClicksSpec(), ExtendedKeySpec(), TwoPeopleSpec(), BounceSpec(), ComputerReplySpec(std::nullopt),
        ThreeDSpec(),      NoArchiveSpec(),   PieceCountSpec()};
    for (const ComputerGame& g : kComputerGames) specs.push_back(ComputerGameSpec(g));
    for (const StartCase& c : kStartCases) specs.push_back(StartSpec(c));
    for (const BrokenArchive& c : kBrokenArchives) specs.push_back(BrokenSpec(c.name, Changed(c)));
    for (const RunSpec& plan : specs) Runs::Get().Start(plan);
  }
};
::testing::Environment* const start_runs = ::testing::AddGlobalTestEnvironment(new StartRuns);

}  // namespace
}  // namespace game_e2e
