// The archive the build draws: every member the game opens, in the exact size its format
// implies, and pictures that fit the places the game draws them. The expectations restate the
// game's drawing positions here, independently of the builder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "screens/PCX.h"
#include "screens/WAD.h"
#include "tests/support/process.h"
#include "tests/unit/archive_files.h"

#ifndef VELKARAN_DAT
#error "VELKARAN_DAT must name the archive the build makes"
#endif

namespace {

using testfiles::Bytes;
using testfiles::find_tool;
using testfiles::ppm_pixels;
using testfiles::read_file;

int get16(const Bytes& b, size_t at) { return static_cast<int16_t>(b[at] | b[at + 1] << 8); }
long get32(const Bytes& b, size_t at) {
  return static_cast<int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24);
}

// The archive split into its members: each runs from its offset to the next member's offset
// (or the end of the file).
std::map<std::string, Bytes> split_archive(const Bytes& file) {
  std::map<std::string, Bytes> members;
  int files = get16(file, 2);
  std::vector<std::pair<long, std::string>> starts;
  for (int k = 0; k < files; ++k) {
    const char* name = reinterpret_cast<const char*>(&file[4 + 20 * k]);
    starts.push_back({get32(file, 4 + 20 * k + 16), std::string(name, strnlen(name, 16))});
  }
  std::sort(starts.begin(), starts.end());
  for (size_t k = 0; k < starts.size(); ++k) {
    long end = k + 1 < starts.size() ? starts[k + 1].first : static_cast<long>(file.size());
    members[starts[k].second] = Bytes(file.begin() + starts[k].first, file.begin() + end);
  }
  return members;
}

struct Image {
  int w, h;
  const unsigned char* px;
  int at(int x, int y) const { return px[y * w + x]; }
};

class ArchiveContents : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    file_ = new Bytes(read_file(VELKARAN_DAT));
    members_ =
        new std::map<std::string, Bytes>(file_->size() > 4 ? split_archive(*file_) : std::map<std::string, Bytes>());
  }
  static void TearDownTestSuite() {
    delete members_;
    delete file_;
  }
  static const Bytes& member(const std::string& name) { return (*members_)[name]; }
  // Image k of a sprite member.
  static Image sprite(const std::string& name, int k, int side) {
    return {side, side, member(name).data() + 2 + static_cast<size_t>(k) * side * side};
  }
  // Brightness of a palette colour, 0-255.
  static double luminance(const std::string& palette, int index) {
    const Bytes& p = member(palette);
    return (0.30 * p[3 * index] + 0.59 * p[3 * index + 1] + 0.11 * p[3 * index + 2]) * 255 / 63;
  }
  static Bytes* file_;
  static std::map<std::string, Bytes>* members_;
};
Bytes* ArchiveContents::file_;
std::map<std::string, Bytes>* ArchiveContents::members_;

TEST_F(ArchiveContents, HoldsEveryMemberInTheSizeItsFormatImplies) {
  ASSERT_GT(file_->size(), 4u) << "no archive at " << VELKARAN_DAT;
  struct Expected {
    const char* name;
    long size;  // -1: a PCX picture, checked below
    int count;  // images in a sprite member
  };
  const Expected expected[] = {
      {"TITLE.PAL", 768, 0},
      {"CHESS.PAL", 768, 0},
      {"CHESS3D.PAL", 768, 0},
      {"TITLPICT.DAT", 2 + 48 * 1600, 48},
      {"TITLSTUF.DAT", 2 + 9 * 1600, 9},
      {"CHECKER4.DAT", 2 + 8 * 1600, 8},
      {"CHECK3D.DAT", 2 + 4 * 1600, 4},
      {"CHECKS.DAT", 2 + 4 * 400, 4},
      {"MOUSE.DAT", 2 + 3 * 400, 3},
      {"BOX.DAT", 2 + 1600, 1},
      {"FORGAME1.PCX", -1, 0},
      {"FORGAME6.PCX", -1, 0},
  };
  EXPECT_EQ(members_->size(), std::size(expected));
  for (const Expected& e : expected) {
    ASSERT_EQ(members_->count(e.name), 1u) << e.name << " is missing";
    if (e.size >= 0) {
      EXPECT_EQ(static_cast<long>(member(e.name).size()), e.size) << e.name;
    }
    if (e.count > 0) {
      EXPECT_EQ(get16(member(e.name), 0), e.count) << e.name;
    }
    // The game asks in lower case.
    std::string lower = e.name;
    for (char& c : lower) c = static_cast<char>(tolower(c));
    FILE* f = wopen(VELKARAN_DAT, lower.c_str());
    ASSERT_NE(f, nullptr) << lower;
    Bytes head(std::min<size_t>(16, member(e.name).size()));
    EXPECT_EQ(std::fread(head.data(), 1, head.size(), f), head.size());
    std::fclose(f);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), member(e.name).begin())) << lower;
  }
}

TEST_F(ArchiveContents, PalettesHoldSixBitValuesAndShareTheBackgroundAndPointerColours) {
  for (const char* name : {"TITLE.PAL", "CHESS.PAL", "CHESS3D.PAL"}) {
    const Bytes& p = member(name);
    ASSERT_EQ(p.size(), 768u) << name;
    EXPECT_EQ(*std::max_element(p.begin(), p.end()) <= 63, true) << name;
    // The pointer is drawn over the title and over the board in the same colour indices.
    for (int k = 0; k < 3 * 16; ++k) EXPECT_EQ(p[k], member("CHESS.PAL")[k]) << name << " byte " << k;
  }
}

// The PCX header and the length of the encoded data: height lines that each decode to
// bytes_per_line bytes, then the palette block and nothing else.
void check_pcx(const Bytes& pcx, int want_width, int want_height, const char* name) {
  ASSERT_GT(pcx.size(), 128u + 769u) << name;
  EXPECT_EQ(pcx[0], 10) << name;
  EXPECT_EQ(pcx[1], 5) << name;
  EXPECT_EQ(pcx[2], 1) << name;
  EXPECT_EQ(pcx[3], 8) << name;
  EXPECT_EQ(pcx[65], 1) << name;
  int width = get16(pcx, 8) - get16(pcx, 4) + 1, height = get16(pcx, 10) - get16(pcx, 6) + 1;
  int bpl = get16(pcx, 66);
  if (want_width > 0) {
    EXPECT_EQ(width, want_width) << name;
  }
  if (want_height > 0) {
    EXPECT_EQ(height, want_height) << name;
  }
  EXPECT_EQ(width % 4, 0) << name;
  EXPECT_LE(width, 252) << name;
  EXPECT_LE(height, 255) << name;
  EXPECT_EQ(bpl % 2, 0) << name;
  EXPECT_GE(bpl, width) << name;
  size_t at = 128;
  for (int y = 0; y < height; ++y) {
    int left = bpl;
    while (left > 0 && at < pcx.size()) {
      int b = pcx[at++];
      int n = 1;
      if (b >= 0xC0) {  // a run, as other readers see it: 0xC0 itself would be an empty one
        n = b - 0xC0;
        ASSERT_GT(n, 0) << name << ": a bare 0xC0 byte";
        ++at;
      }
      ASSERT_LE(n, left) << name << ": a run crosses the end of line " << y;
      left -= n;
    }
  }
  EXPECT_EQ(pcx.size() - at, 769u) << name;
  EXPECT_EQ(pcx[at], 0x0C) << name;
}

TEST_F(ArchiveContents, BoardPicturesArePcxFilesOfTheirPlaces) {
  // The flat board: 8 squares of 29 pixels.
  check_pcx(member("FORGAME1.PCX"), 232, 232, "FORGAME1.PCX");
  // The three-dimensional board lies at page (5, 5) and may reach at most the page's bottom.
  check_pcx(member("FORGAME6.PCX"), 0, 0, "FORGAME6.PCX");
  for (const char* name : {"forgame1.pcx", "forgame6.pcx"}) {
    unsigned char* pbm = PCXtoPBM(VELKARAN_DAT, name);
    EXPECT_NE(pbm, nullptr) << name;
    std::free(pbm);
  }
}

// ---- Sprites -----------------------------------------------------------------------------

// Every non-zero pixel inside [x0, x1] x [y0, y1].
::testing::AssertionResult painted_only_within(const Image& im, int x0, int y0, int x1, int y1) {
  for (int y = 0; y < im.h; ++y)
    for (int x = 0; x < im.w; ++x)
      if (im.at(x, y) != 0 && (x < x0 || x > x1 || y < y0 || y > y1))
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is painted";
  return ::testing::AssertionSuccess();
}

// Every pixel whose centre lies within the ellipse is painted (colour 0 would be a hole).
::testing::AssertionResult solid_ellipse(const Image& im, double cx, double cy, double rx, double ry) {
  for (int y = 0; y < im.h; ++y)
    for (int x = 0; x < im.w; ++x) {
      double u = (x + 0.5 - cx) / rx, v = (y + 0.5 - cy) / ry;
      if (u * u + v * v <= 1 && im.at(x, y) == 0)
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is transparent";
    }
  return ::testing::AssertionSuccess();
}

TEST_F(ArchiveContents, FlatPiecesSitCentredOnTheirSquare) {
  // Drawn 2 pixels right of the square's corner, on its top edge: the 29 x 29 square covers
  // sprite pixels x -2..26, y 0..28, centre (12.5, 14.5).
  for (int k = 0; k < 4; ++k) {
    Image im = sprite("CHECKER4.DAT", k, 40);
    EXPECT_TRUE(painted_only_within(im, 0, 0, 26, 28)) << "piece " << k;
    EXPECT_TRUE(solid_ellipse(im, 12.5, 14.5, 10, 10)) << "piece " << k;
    // The disc reaches as far left and up from the centre as right and down (the shadow
    // falling to the lower right may add a little there).
    int left = 40, top = 40, right = -1, bottom = -1;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x)
        if (im.at(x, y)) {
          left = std::min(left, x), top = std::min(top, y);
          right = std::max(right, x), bottom = std::max(bottom, y);
        }
    EXPECT_NEAR(12.5 - left, right + 1 - 12.5, 3.0) << "piece " << k;
    EXPECT_NEAR(14.5 - top, bottom + 1 - 14.5, 3.0) << "piece " << k;
  }
}

TEST_F(ArchiveContents, ThreeDimensionalPiecesStandWithinTheNarrowestSquare) {
  // The sprite is drawn at x = 124 + 18((i + 1) mod 2) + (2i + 36)(j - 2), so the playable
  // squares of row i lie 2i + 36 apart and are i + 18 wide: 18 on the far row. The piece stands
  // on the sprite's centre line.
  for (int k = 0; k < 4; ++k) {
    Image im = sprite("CHECK3D.DAT", k, 40);
    EXPECT_TRUE(painted_only_within(im, 11, 0, 28, 39)) << "piece " << k;
    int left = 40, right = -1;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x)
        if (im.at(x, y)) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
    EXPECT_NEAR(20 - left, right + 1 - 20, 2.0) << "piece " << k;
  }
}

TEST_F(ArchiveContents, TheThreeDimensionalBoardHasADarkSquareUnderEveryPiece) {
  // Square centres from the piece positions: a playable square's centre lies 20 right of the
  // sprite's x; the light squares lie halfway between two playable ones in the same row.
  unsigned char* pbm = PCXtoPBM(VELKARAN_DAT, "forgame6.pcx");
  ASSERT_NE(pbm, nullptr);
  int quarter = pbm[0], height = pbm[1];
  auto pixel = [&](int px, int py) {  // page coordinates; the picture lies at (5, 5)
    int x = px - 5, y = py - 5;
    return pbm[2 + (x % 4) * quarter * height + y * quarter + x / 4];
  };
  // The lowest painted row of a man is the front edge of its square (its shadow ends there);
  // the square's middle lies half a row, 7 pixels, above.
  int foot = 40;
  Image man = sprite("CHECK3D.DAT", 0, 40);
  for (int y = 39; y >= 0 && foot == 40; --y)
    for (int x = 0; x < 40; ++x)
      if (man.at(x, y)) foot = y;
  for (int i = 0; i < 8; ++i) {
    int y = 67 + 14 * i + foot - 7;
    for (int j = 0; j < 4; ++j) {
      int x = 124 + 18 * ((i + 1) % 2) + (2 * i + 36) * (j - 2) + 20;
      double dark = luminance("CHESS3D.PAL", pixel(x, y));
      // Odd rows start with a playable square, even rows end with one: no light square there.
      if (i % 2 == 0 || j > 0) {
        EXPECT_LT(dark + 40, luminance("CHESS3D.PAL", pixel(x - (i + 18), y)))
            << "row " << i << " square " << j << ", left";
      }
      if (i % 2 == 1 || j < 3) {
        EXPECT_LT(dark + 40, luminance("CHESS3D.PAL", pixel(x + (i + 18), y)))
            << "row " << i << " square " << j << ", right";
      }
    }
  }
  std::free(pbm);
}

TEST_F(ArchiveContents, TheFlatBoardIsDarkOnThePlayableSquares) {
  unsigned char* pbm = PCXtoPBM(VELKARAN_DAT, "forgame1.pcx");
  ASSERT_NE(pbm, nullptr);
  int quarter = pbm[0], height = pbm[1];
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < 8; ++col) {
      // Row 0 plays on its 2nd, 4th, 6th and 8th squares.
      bool playable = (row % 2 == 0) == (col % 2 == 1);
      int x = 29 * col + 14, y = 29 * row + 14;
      double lum = luminance("CHESS.PAL", pbm[2 + (x % 4) * quarter * height + y * quarter + x / 4]);
      EXPECT_EQ(lum < 110, playable) << "row " << row << " column " << col << " luminance " << lum;
    }
  std::free(pbm);
}

TEST_F(ArchiveContents, TheHighlightStaysInsideItsSquareAndCentredOnIt) {
  // Drawn 6 right of and 5 below the square's corner: sprite pixels x 0..22, y 0..23 lie on the
  // square, whose centre is sprite point (8.5, 9.5).
  Image im = sprite("BOX.DAT", 0, 40);
  EXPECT_TRUE(painted_only_within(im, 0, 0, 22, 23));
  int painted = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      if (!im.at(x, y)) continue;
      ++painted;
      int mx = 16 - x, my = 18 - y;  // mirrored about (8.5, 9.5)
      EXPECT_TRUE(mx >= 0 && my >= 0 && im.at(mx, my)) << "(" << x << ", " << y << ") has no mirror image";
    }
  EXPECT_GT(painted, 20);
}

TEST_F(ArchiveContents, ThePointersHotSpotIsTheirTopLeftPixel) {
  for (int k = 0; k < 2; ++k) EXPECT_NE(sprite("MOUSE.DAT", k, 20).at(0, 0), 0) << "pointer " << k;
  // The pointer is drawn in the title palette too: it keeps to the colours all palettes share.
  for (int k = 0; k < 3; ++k) {
    Image im = sprite("MOUSE.DAT", k, 20);
    for (int p = 0; p < 400; ++p) EXPECT_LT(im.px[p], 16) << "pointer " << k << " pixel " << p;
  }
}

TEST_F(ArchiveContents, ResultFiguresStandOnTheirShadow) {
  // The shadow (image 7) and the figures (4-6) are drawn at the same x, the figure up to 10
  // pixels higher; a figure on the ground stands on the middle of its shadow and nothing of it
  // goes above the sprite when it hops.
  Image shadow = sprite("CHECKER4.DAT", 7, 40);
  int shadow_top = 40, shadow_bottom = -1;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      if (shadow.at(x, y)) {
        shadow_top = std::min(shadow_top, y);
        shadow_bottom = std::max(shadow_bottom, y);
      }
  ASSERT_LE(shadow_top, shadow_bottom);
  for (int k = 4; k <= 6; ++k) {
    Image im = sprite("CHECKER4.DAT", k, 40);
    int bottom = -1, painted = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x)
        if (im.at(x, y)) {
          bottom = std::max(bottom, y);
          ++painted;
        }
    EXPECT_GT(painted, 300) << "figure " << k;
    EXPECT_GE(bottom, shadow_top) << "figure " << k;
    EXPECT_LE(bottom, shadow_bottom) << "figure " << k;
  }
}

TEST_F(ArchiveContents, ChoicePicturesAreSolidAndTheButtonsPointTheirWay) {
  for (int k = 0; k <= 6; ++k)
    EXPECT_TRUE(solid_ellipse(sprite("TITLSTUF.DAT", k, 40), 20, 20, 16, 16)) << "picture " << k;
  for (int k = 7; k <= 8; ++k)
    EXPECT_TRUE(solid_ellipse(sprite("TITLSTUF.DAT", k, 40), 20, 20, 13, 13)) << "button " << k;
  // Increase (7) and decrease (8) are mirror images of each other in shape.
  Image inc = sprite("TITLSTUF.DAT", 7, 40), dec = sprite("TITLSTUF.DAT", 8, 40);
  int differ = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) differ += (inc.at(x, y) != 0) != (dec.at(39 - x, y) != 0);
  EXPECT_LT(differ, 20);
}

TEST_F(ArchiveContents, PictureImagesDifferFromEachOther) {
  // Seven choice pictures, four computer levels among them: none may repeat another.
  for (int a = 0; a < 9; ++a)
    for (int b = a + 1; b < 9; ++b) {
      Image ia = sprite("TITLSTUF.DAT", a, 40), ib = sprite("TITLSTUF.DAT", b, 40);
      EXPECT_FALSE(std::equal(ia.px, ia.px + 1600, ib.px)) << a << " and " << b;
    }
}

// ---- The board pictures in standard image tools -------------------------------------------

TEST_F(ArchiveContents, ImageToolsSeeTheBoardPicturesAsTheGameDoes) {
  std::string pcxtoppm = find_tool({"/usr/bin/pcxtoppm"});
  std::string convert = find_tool({"/usr/bin/convert-im6.q16", "/usr/bin/convert"});
  if (pcxtoppm.empty() && convert.empty()) GTEST_SKIP() << "neither netpbm nor ImageMagick is installed";
  struct Board {
    const char *member, *request, *palette;
  };
  for (const Board& b :
       {Board{"FORGAME1.PCX", "forgame1.pcx", "CHESS.PAL"}, Board{"FORGAME6.PCX", "forgame6.pcx", "CHESS3D.PAL"}}) {
    char path[] = "/tmp/velkaran_pcx_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const Bytes& pcx = member(b.member);
    ASSERT_EQ(write(fd, pcx.data(), pcx.size()), static_cast<ssize_t>(pcx.size()));
    close(fd);
    unsigned char* pbm = PCXtoPBM(VELKARAN_DAT, b.request);
    ASSERT_NE(pbm, nullptr);
    int quarter = pbm[0], height = pbm[1], width = 4 * quarter;
    const Bytes& palette = member(b.palette);
    const std::string ppm_path = std::string(path) + ".ppm";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{pcxtoppm, path}, std::vector<std::string>{convert, path, "PPM:-"}}) {
      if (args[0].empty()) continue;
      const std::string command = args[0];
      process::Command run;
      run.args = args;
      run.out = ppm_path;
      pid_t pid = process::Start(run);
      ASSERT_GT(pid, 0) << command;
      EXPECT_EQ(process::Wait(pid).status, 0) << command;
      Bytes rgb = ppm_pixels(read_file(ppm_path));
      ASSERT_EQ(rgb.size(), 3u * width * height) << command;
      int wrong = 0;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          int index = pbm[2 + (x % 4) * quarter * height + y * quarter + x / 4];
          for (int k = 0; k < 3; ++k) {
            // The game's palette member, widened from 6 to 8 bits.
            int want = (palette[3 * index + k] * 255 + 31) / 63;
            if (rgb[3 * (y * width + x) + k] != want && wrong++ < 3)
              ADD_FAILURE() << b.member << " via " << command << ": pixel (" << x << ", " << y << ") component " << k
                            << " is " << int(rgb[3 * (y * width + x) + k]) << ", the game shows " << want;
          }
        }
      EXPECT_EQ(wrong, 0) << command;
    }
    std::free(pbm);
    std::remove(path);
    std::remove(ppm_path.c_str());
  }
}

}  // namespace
