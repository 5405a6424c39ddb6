// Support for the game's end-to-end tests: running the real program headless with a script,
// reading the archive the build made (and writing broken copies of it), and the pictures a
// frame should show, put together from the archive's own sprites, palettes and board pictures.
//
// Nothing here comes from the game's code: the archive and PCX formats are read again, the
// square geometry is written out from its tables, and a frame is composed on a linear model of
// one video page, 320 pixels a line, of which the screen shows x 5..324, y 5..244.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/png_file.h"
#include "tests/support/picture_difference.h"
#include "tests/support/process.h"

namespace game_e2e {

using Bytes = std::vector<uint8_t>;

// ---- The archive -----------------------------------------------------------------------------

struct Member {
  std::string name;  // as stored (upper case)
  Bytes data;        // from its offset to the next member's offset, or to the end of the file
};

// The members in table order. Records store no length; a member runs to the next one's start.
inline std::vector<Member> ReadArchive(const std::string& path) {
  std::string text = process::ReadAll(path);
  Bytes file(text.begin(), text.end());
  auto u16 = [&](size_t at) { return int(int16_t(file[at] | file[at + 1] << 8)); };
  auto u32 = [&](size_t at) {
    return long(int32_t(uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 | uint32_t(file[at + 2]) << 16 |
                        uint32_t(file[at + 3]) << 24));
  };
  std::vector<Member> members;
  if (file.size() < 4) return members;
  int files = u16(2);
  std::vector<std::pair<std::string, long>> records;
  for (int k = 0; k < files && 4 + 20 * size_t(k + 1) <= file.size(); ++k) {
    size_t at = 4 + 20 * size_t(k);
    std::string name(reinterpret_cast<const char*>(&file[at]), 16);
    name.resize(name.find('\0') == std::string::npos ? 16 : name.find('\0'));
    records.emplace_back(name, u32(at + 16));
  }
  std::vector<long> starts;
  for (auto& r : records) starts.push_back(r.second);
  std::sort(starts.begin(), starts.end());
  for (auto& [name, offset] : records) {
    long end = long(file.size());
    for (long s : starts) {
      if (s > offset) {
        end = s;
        break;
      }
    }
    Member m{name, {}};
    if (offset >= 0 && offset <= end) m.data.assign(file.begin() + offset, file.begin() + end);
    members.push_back(std::move(m));
  }
  return members;
}

inline const Bytes& MemberData(const std::vector<Member>& members, const std::string& name) {
  for (const Member& m : members) {
    if (m.name == name) return m.data;
  }
  static const Bytes none;
  ADD_FAILURE() << "the archive has no member " << name;
  return none;
}

// An archive file: 2-byte id, 2-byte count, 20-byte records (16-byte name, 4-byte offset),
// then the members' data in table order.
inline Bytes WriteArchive(const std::vector<Member>& members) {
  Bytes out;
  auto put16 = [&](int v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
  };
  put16(0);
  put16(int(members.size()));
  long offset = 4 + 20 * long(members.size());
  for (const Member& m : members) {
    for (size_t k = 0; k < 16; ++k) out.push_back(k < m.name.size() ? uint8_t(m.name[k]) : 0);
    for (int k = 0; k < 4; ++k) out.push_back(uint8_t(uint32_t(offset) >> (8 * k)));
    offset += long(m.data.size());
  }
  for (const Member& m : members) out.insert(out.end(), m.data.begin(), m.data.end());
  return out;
}

// ---- Pictures --------------------------------------------------------------------------------

// A linear picture: one palette index per pixel, row after row.
struct Picture {
  int width = 0, height = 0;
  Bytes pixels;
  uint8_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Every image stored in a sprite member (a 16-bit count, then count images of side x side
// bytes); images the data runs short of are left out.
inline std::vector<Picture> SpriteSet(const Bytes& member, int side) {
  std::vector<Picture> set;
  if (member.size() < 2) return set;
  int count = int16_t(member[0] | member[1] << 8);
  size_t size = size_t(side) * size_t(side);
  for (int k = 0; k < count && 2 + (size_t(k) + 1) * size <= member.size(); ++k) {
    Picture p{side, side, Bytes(member.begin() + 2 + long(k * size), member.begin() + 2 + long((k + 1) * size))};
    set.push_back(std::move(p));
  }
  return set;
}

// A 256-colour PCX picture: the size from the header, run-length scanlines of
// bytes_per_line x planes bytes each (a byte above 0xC0 repeats the next byte that many
// times less 0xC0), the bytes beyond the width dropped.
inline Picture DecodePcx(const Bytes& file) {
  Picture p;
  if (file.size() < 128) return p;
  auto s16 = [&](size_t at) { return int(int16_t(file[at] | file[at + 1] << 8)); };
  p.width = s16(8) - s16(4) + 1;
  p.height = s16(10) - s16(6) + 1;
  int line = s16(66) * file[65];
  p.pixels.assign(size_t(p.width) * size_t(p.height), 0);
  size_t at = 128;
  for (int y = 0; y < p.height; ++y) {
    int x = 0;
    while (x < line && at < file.size()) {
      int run = 1;
      uint8_t value = file[at++];
      if (value > 0xC0 && at < file.size()) {
        run = value - 0xC0;
        value = file[at++];
      }
      for (; run > 0 && x < line; --run, ++x) {
        if (x < p.width) p.pixels[size_t(y) * size_t(p.width) + size_t(x)] = value;
      }
    }
  }
  return p;
}

// ---- The game's assets, as the build wrote them ----------------------------------------------

// Image numbers of the sets.
enum PieceImage { RED_MAN = 0, RED_KING = 1, BLACK_MAN = 2, BLACK_KING = 3 };
enum FigureImage { RED_WON = 4, BLACK_WON = 5, NO_WINNER = 6, SHADOW = 7 };
enum PointerImage { POINTER_NORMAL = 0, POINTER_HOLDING = 1, POINTER_BUSY = 2 };
enum TitleImage { TITLE_FLAT = 0, TITLE_3D = 1, TITLE_PERSON = 2, TITLE_INCREASE = 7, TITLE_DECREASE = 8 };

struct Assets {
  Bytes titlepal, pal, pal3d;  // 768 bytes each
  std::vector<Picture> titleback, titlestuff, pieces, pieces3d, pointers, box;
  Picture board, board3d;
  std::vector<Member> members;  // the whole archive, for writing broken copies
};

inline Assets LoadAssets(const std::string& archive) {
  Assets a;
  a.members = ReadArchive(archive);
  auto data = [&](const char* name) { return MemberData(a.members, name); };
  a.titlepal = data("TITLE.PAL");
  a.pal = data("CHESS.PAL");
  a.pal3d = data("CHESS3D.PAL");
  a.titleback = SpriteSet(data("TITLPICT.DAT"), 40);
  a.titlestuff = SpriteSet(data("TITLSTUF.DAT"), 40);
  a.pieces = SpriteSet(data("CHECKER4.DAT"), 40);
  a.pieces3d = SpriteSet(data("CHECK3D.DAT"), 40);
  a.pointers = SpriteSet(data("MOUSE.DAT"), 20);
  a.box = SpriteSet(data("BOX.DAT"), 40);
  a.board = DecodePcx(data("FORGAME1.PCX"));
  a.board3d = DecodePcx(data("FORGAME6.PCX"));
  return a;
}

// ---- Positions and geometry ------------------------------------------------------------------

// A position as 32 characters, square 0 first: '.' empty, 'r' red man, 'R' red king, 'b' black
// man, 'B' black king. Square s = 4i + j is the j-th playable square of row i (row 0 at the top).
using Position = std::string;

inline Position OpeningPosition() { return std::string(12, 'r') + std::string(8, '.') + std::string(12, 'b'); }

inline int PieceImageOf(char c) {
  switch (c) {
    case 'r': return RED_MAN;
    case 'R': return RED_KING;
    case 'b': return BLACK_MAN;
    case 'B': return BLACK_KING;
  }
  return -1;
}

struct Point {
  int x, y;
};

// Where a man or king of square s is drawn on the page.
inline Point FlatPiecePlace(int s) {
  int i = s / 4, j = s % 4;
  return {47 + 58 * j + 29 * ((i + 1) % 2), 5 + 29 * i};
}
inline Point Piece3dPlace(int s) {
  int i = s / 4, j = s % 4;
  return {124 + 18 * ((i + 1) % 2) + (2 * i + 36) * (j - 2), 67 + 14 * i};
}
inline Point HighlightPlace(int s) {
  int i = s / 4, j = s % 4;
  return {58 * j + (i % 2 ? 51 : 80), 29 * i + 10};
}

// The square under a page point, from the table of x ranges per row (the strip left of a row's
// first playable square counts as that square); -1 for none.
inline int SquareUnder(int x, int y) {
  if (y < 5 || y > 236) return -1;
  int row = (y - 5) / 29;
  static const int even[4][2] = {{46, 102}, {132, 160}, {190, 218}, {248, 276}};
  static const int odd[4][2] = {{17, 73}, {103, 131}, {161, 189}, {219, 247}};
  const int(*ranges)[2] = row % 2 == 0 ? even : odd;
  for (int j = 0; j < 4; ++j) {
    if (x >= ranges[j][0] && x <= ranges[j][1]) return 4 * row + j;
  }
  return -1;
}

// A page point on square s, away from its edges (and so from its highlight's corner).
inline Point SquareCentre(int s) {
  int i = s / 4, j = s % 4;
  int left = (i % 2 == 0 ? 74 : 45) + 58 * j;
  return {left + 14, 5 + 29 * i + 14};
}

// ---- Composing the frames the game should show -----------------------------------------------

// One video page as a linear run of pixels, 320 a line: a point past the end of a line lands
// at the start of the next, as it does in video memory.
class Page {
 public:
  static constexpr int WIDTH = 320, LINES = 300;

  Page() : pixels_(size_t(WIDTH) * LINES, 0) {}

  void Put(int x, int y, const Picture& p, bool masked) {
    for (int row = 0; row < p.height; ++row) {
      for (int col = 0; col < p.width; ++col) {
        uint8_t v = p.at(col, row);
        if (masked && v == 0) continue;
        long at = long(y + row) * WIDTH + x + col;
        if (at >= 0 && at < long(pixels_.size())) pixels_[size_t(at)] = v;
      }
    }
  }

  // The screen: page x 5..324, y 5..244, with the palette in force.
  pc::IndexedFrame Screen(const Bytes& palette) const {
    pc::IndexedFrame f;
    f.width = 320;
    f.height = 240;
    f.pixels.resize(size_t(f.width) * size_t(f.height));
    for (int y = 0; y < 240; ++y) {
      for (int x = 0; x < 320; ++x)
        f.pixels[size_t(y) * 320 + size_t(x)] = pixels_[size_t(y + 5) * WIDTH + size_t(x + 5)];
    }
    SetPalette(f, palette);
    return f;
  }

  // The 6-bit DAC colours of a 768-byte palette file.
  static void SetPalette(pc::IndexedFrame& f, const Bytes& palette) {
    for (int i = 0; i < 256 && size_t(3 * i + 2) < palette.size(); ++i) {
      f.palette[size_t(i)] = {uint8_t(palette[size_t(3 * i)] & 0x3F), uint8_t(palette[size_t(3 * i + 1)] & 0x3F),
                              uint8_t(palette[size_t(3 * i + 2)] & 0x3F)};
    }
  }

 private:
  Bytes pixels_;
};

// The pointer is drawn with its corner at the mouse position, kept inside 5..310 x 5..232.
inline Point PointerPlace(Point mouse) { return {std::clamp(mouse.x, 5, 310), std::clamp(mouse.y, 5, 232)}; }

struct TitleView {
  int red = 1, board = 0, black = 0;  // the three choices
  Point mouse{160, 120};
};

inline pc::IndexedFrame TitleFrame(const Assets& a, const TitleView& v) {
  Page page;
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < 8; ++j) page.Put(5 + 40 * j, 5 + 40 * i, a.titleback.at(size_t(8 * i + j)), false);
  }
  const int rows[3] = {116, 158, 200};
  const int pictures[3] = {TITLE_PERSON + v.red, TITLE_FLAT + v.board, TITLE_PERSON + v.black};
  for (int r = 0; r < 3; ++r) {
    page.Put(98, rows[r], a.titlestuff.at(TITLE_DECREASE), true);
    page.Put(182, rows[r], a.titlestuff.at(TITLE_INCREASE), true);
    page.Put(140, rows[r], a.titlestuff.at(size_t(pictures[r])), true);
  }
  Point p = PointerPlace(v.mouse);
  page.Put(p.x, p.y, a.pointers.at(POINTER_NORMAL), true);
  return page.Screen(a.titlepal);
}

struct Figure {
  int image;  // RED_WON, BLACK_WON or NO_WINNER
  int x, y;   // the ground position (checkx, checky)
  int z;      // height above the ground
};

struct BoardView {
  Position position = OpeningPosition();
  int style = 0;  // 0 flat, 1 three-dimensional
  Point mouse{160, 120};
  int pointer = POINTER_NORMAL;
  std::optional<Figure> figure;
};

inline pc::IndexedFrame BoardFrame(const Assets& a, const BoardView& v) {
  Page page;
  if (v.style == 0) {
    page.Put(45, 5, a.board, false);
    for (int s = 0; s < 32; ++s) {
      int image = PieceImageOf(v.position[size_t(s)]);
      if (image < 0) continue;
      Point p = FlatPiecePlace(s);
      page.Put(p.x, p.y, a.pieces.at(size_t(image)), true);
    }
    Point p = PointerPlace(v.mouse);
    page.Put(p.x, p.y, a.pointers.at(size_t(v.pointer)), true);
    int s = SquareUnder(v.mouse.x, v.mouse.y);
    if (s >= 0) {
      Point h = HighlightPlace(s);
      page.Put(h.x, h.y, a.box.at(0), true);
    }
    if (v.figure) {
      page.Put(v.figure->x + 40, v.figure->y, a.pieces.at(SHADOW), true);
      page.Put(v.figure->x + 40, v.figure->y - v.figure->z, a.pieces.at(size_t(v.figure->image)), true);
    }
    return page.Screen(a.pal);
  }
  page.Put(5, 5, a.board3d, false);
  for (int s = 0; s < 32; ++s) {
    int image = PieceImageOf(v.position[size_t(s)]);
    if (image < 0) continue;
    Point p = Piece3dPlace(s);
    page.Put(p.x, p.y, a.pieces3d.at(size_t(image)), true);
  }
  return page.Screen(a.pal3d);
}

// A picture still on the screen when another palette is loaded: the same pixels, the colours of
// `palette`. A screen change loads the new palette during a retrace while the old page is still
// shown, so for one frame the old page appears in the new colours.
inline pc::IndexedFrame Repainted(pc::IndexedFrame shown, const Bytes& palette) {
  shown.palette = {};
  Page::SetPalette(shown, palette);
  return shown;
}

// ---- Looking at frames -----------------------------------------------------------------------

using picture::DescribeDifference;

// ---- Running the game ------------------------------------------------------------------------

// One headless run of the game: its console output, error output, exit status and frames.
class GameRun {
 public:
  GameRun() = default;
  GameRun(std::string dir, process::Outcome outcome) : dir_(std::move(dir)), outcome_(std::move(outcome)) {
    for (const auto& entry : std::filesystem::directory_iterator(dir_ + "/frames")) {
      const std::string name = entry.path().filename();
      if (name.rfind("frame-", 0) == 0) frames_.push_back(std::stoi(name.substr(6)));
    }
    std::sort(frames_.begin(), frames_.end());
  }

  int status() const { return outcome_.status; }
  const std::string& out() const { return outcome_.out; }
  const std::string& err() const { return outcome_.err; }
  const std::string& dir() const { return dir_; }
  // The numbers of the frames written (graphics modes only), ascending.
  const std::vector<int>& frames() const { return frames_; }
  int last_frame() const { return frames_.empty() ? 0 : frames_.back(); }
  bool has_frame(int n) const { return std::binary_search(frames_.begin(), frames_.end(), n); }

  std::string frame_path(int n) const {
    char name[32];
    std::snprintf(name, sizeof name, "/frames/frame-%06d.png", n);
    return dir_ + name;
  }
  // The PNG file as it is: two frames with the same bytes show the same picture.
  std::string frame_file(int n) const { return process::ReadAll(frame_path(n)); }

  pc::IndexedFrame frame(int n) const {
    std::string error;
    auto f = pc::read_png(frame_path(n), error);
    if (!f) {
      ADD_FAILURE() << "frame " << n << " of " << dir_ << ": " << error;
      return {};
    }
    return *f;
  }

 private:
  std::string dir_;
  process::Outcome outcome_;
  std::vector<int> frames_;
};

struct RunSpec {
  std::string name;               // the work folder's name
  std::vector<std::string> args;  // the game's own arguments
  std::string script;             // the script's text
  std::string cwd;                // where the program starts (and finds velkaran.dat)...
  // ...or, when set, the run's own folder, holding this archive as velkaran.dat (an empty
  // archive: none at all).
  std::optional<Bytes> archive;
};

// The frame of a script's last line.
inline int LastScriptFrame(const std::string& script) {
  int last = 0;
  std::istringstream lines(script);
  std::string word;
  while (lines >> word) {
    if (word == "at" && lines >> word) last = std::max(last, std::stoi(word));
  }
  return last;
}

// Runs the game headless in `work`/`plan.name`. A game that goes wrong may wait for input the
// script never gives, or keep drawing a result: the run is cut off a little after the script
// ends (--frame-limit, exit status 4) rather than after the host's long default.
inline GameRun RunGame(const std::string& program, const std::string& work, const RunSpec& plan) {
  std::string dir = work + "/" + plan.name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir + "/frames");
  process::WriteAll(dir + "/script.txt", plan.script);
  std::string cwd = plan.cwd;
  if (plan.archive) {
    cwd = dir;
    if (!plan.archive->empty())
      process::WriteAll(dir + "/velkaran.dat", std::string(plan.archive->begin(), plan.archive->end()));
  }
  std::vector<std::string> args = {program, "--headless", "--script=" + dir + "/script.txt",
                                   "--frames=" + dir + "/frames",
                                   "--frame-limit=" + std::to_string(LastScriptFrame(plan.script) + 300)};
  args.insert(args.end(), plan.args.begin(), plan.args.end());
  return GameRun(dir, process::Run(args, dir, 60, cwd));
}

}  // namespace game_e2e
