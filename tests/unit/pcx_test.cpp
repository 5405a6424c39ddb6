// PCX decoding: the run-length rules, line padding, the planar layout of the result, the size
// limits, damaged pictures, and a cross-check against the PCX files of standard image tools.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "screens/PCX.h"
#include "tests/support/process.h"
#include "tests/unit/archive_files.h"
#include "tests/unit/modex_fixture.h"

namespace {

using namespace testfiles;
using Rows = std::vector<std::vector<int>>;

// Aggregate order is xmin, ymin, xmax, ymax, bytes_per_line, planes, with inclusive bounds, so {0,
// 0, 7, 0, 8} is an 8 x 1 picture with 8 bytes a line; xmax and ymax have no default and must be
// given.
struct PcxSpec {
  int xmin = 0, ymin = 0, xmax, ymax;
  int bytes_per_line;
  int planes = 1;
};

Bytes pcx_bytes(const PcxSpec& s, const Bytes& encoded) {
  // A PCX header starts with manufacturer 10, version 5, encoding 1 (run-length) and 8 bits per
  // pixel; the window bounds follow at offsets 4 to 11.
  Bytes b = {10, 5, 1, 8};
  put16(b, s.xmin);
  put16(b, s.ymin);
  put16(b, s.xmax);
  put16(b, s.ymax);
  // Zero padding up to offset 65 puts the plane count where the PCX header keeps it, with bytes
  // per line right after it at 66.
  b.resize(65, 0);
  b.push_back(static_cast<unsigned char>(s.planes));
  put16(b, s.bytes_per_line);
  // The header is always 128 bytes, and the encoded data starts right after it.
  b.resize(128, 0);
  b.insert(b.end(), encoded.begin(), encoded.end());
  return b;
}

// The planar bitmap that a picture of these rows must give: each row's column x goes to plane
// block x mod 4, at row * (width / 4) + x / 4 within the block.
Bytes planar(const Rows& rows) {
  // All rows are taken to have the width of rows[0], so rows must not be empty, and the width
  // should be a multiple of 4.
  int height = static_cast<int>(rows.size()), width = static_cast<int>(rows[0].size());
  int quarter = width / 4;
  Bytes b(2 + width * height);
  b[0] = static_cast<unsigned char>(quarter);
  b[1] = static_cast<unsigned char>(height);
  // For example, in an 8 x 2 picture, pixel x = 5 of row 1 lands at 2 + 1 * 2 * 2 + 1 * 2 + 1 = 9:
  // plane block 1, row 1, second byte.
  for (int plane = 0; plane < 4; ++plane)
    for (int y = 0; y < height; ++y)
      for (int k = 0; k < quarter; ++k) b[2 + plane * quarter * height + y * quarter + k] = rows[y][4 * k + plane];
  return b;
}

std::string show(const Bytes& b) {
  std::ostringstream s;
  // Bytes are printed as space-separated decimals so a failed comparison shows both bitmaps in a
  // readable form.
  for (size_t k = 0; k < b.size(); ++k) s << (k ? " " : "") << int(b[k]);
  return s.str();
}

class PcxTest : public ArchiveTest {
 protected:
  // Stores the picture as "FORGAME1.PCX" and decodes it; empty if PCXtoPBM refused it.
  Bytes decode(const Bytes& pcx) {
    // The member is stored in capitals and looked up as "forgame1.pcx"; the tests rely on that
    // lookup finding it.
    write(single_member("FORGAME1.PCX", pcx));
    unsigned char* pbm = PCXtoPBM(path_.c_str(), "forgame1.pcx");
    if (pbm == nullptr) return {};
    // The length comes from the result's own header, 2 + 4 * quarter * height bytes, and the
    // buffer is released with std::free, as the caller must do.
    Bytes out(pbm, pbm + 2 + 4 * pbm[0] * pbm[1]);
    std::free(pbm);
    return out;
  }
};

struct DecodeCase {
  const char* what;
  PcxSpec picture;
  Bytes encoded;
  Rows rows;
};

TEST_F(PcxTest, DecodesRunsLiteralsAndPadding) {
  // A byte of 0xC1 or above is a run count in its low six bits followed by its value, while other
  // bytes are single pixels; each spec gives the header bounds and bytes per line for its rows.
  const DecodeCase cases[] = {
      {"0xC1 0x05 is one pixel of 5, 0xC3 a run of three; 0xC0 is a pixel; colour 0xC8 goes as a run",
       {0, 0, 7, 0, 8},
       {0xC1, 0x05, 0xC3, 0x07, 0xC0, 0xC1, 0xC8, 0x09, 0x0A},
       {{5, 7, 7, 7, 0xC0, 0xC8, 9, 10}}},
      {"0xFF 0x05 is 63 pixels", {0, 0, 63, 0, 64}, {0xFF, 0x05, 0x06}, {[] {
         // A run of 63 pixels of 5 plus one literal 6 fills the 64-pixel line set by xmax = 63.
         std::vector<int> r(63, 5);
         r.push_back(6);
         return r;
       }()}},
      {"a run crossing the line end is cut there; the next line starts with the next byte",
       {0, 0, 3, 1, 4},
       {0x01, 0xC6, 0x02, 0x03, 0x04, 0x05, 0x06},
       {{1, 2, 2, 2}, {3, 4, 5, 6}}},
      {"a padding byte at the end of each line is dropped",
       {0, 0, 3, 1, 5},
       {0x01, 0x02, 0x03, 0x04, 0x2E, 0xC5, 0x09},
       {{1, 2, 3, 4}, {9, 9, 9, 9}}},
      {"the size comes from xmax - xmin and ymax - ymin, not a position",
       {10, 20, 13, 21, 4},
       {0xC4, 0x01, 0xC4, 0x02},
       {{1, 1, 1, 1}, {2, 2, 2, 2}}},
      {"several planes only lengthen the line",
       {0, 0, 3, 0, 3, 2},
       {0x01, 0x02, 0x03, 0x04, 0xC2, 0x09},
       {{1, 2, 3, 4}}},
  };
  for (const DecodeCase& c : cases)
    EXPECT_EQ(show(decode(pcx_bytes(c.picture, c.encoded))), show(planar(c.rows))) << c.what;
}

TEST_F(PcxTest, LaysTheResultOutInPlaneBlocks) {
  // 8 x 2 pixels numbered 0..15: plane block 0 holds columns 0 and 4 of both rows, and so on.
  Bytes encoded;
  // Values 0 to 15 are all below 0xC0, so each byte is one literal pixel.
  for (int v = 0; v < 16; ++v) encoded.push_back(static_cast<unsigned char>(v));
  // Quarter 2 and height 2, then four blocks of four bytes; block 0 holds columns 0 and 4 of row 0
  // and then of row 1, so 0, 4, 8, 12.
  Bytes expected = {2, 2, 0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
  EXPECT_EQ(show(decode(pcx_bytes({0, 0, 7, 1, 8}, encoded))), show(expected));
}

TEST_F(PcxTest, APaletteBlockAtTheEndChangesNothing) {
  // Row 0 is two 0x10 pixels, 0x11 and 0x12; row 1 is a run of four 0xC9.
  Bytes encoded = {0xC2, 0x10, 0x11, 0x12, 0xC4, 0xC9};
  Bytes plain = decode(pcx_bytes({0, 0, 3, 1, 4}, encoded));
  Bytes with_palette = pcx_bytes({0, 0, 3, 1, 4}, encoded);
  with_palette.push_back(0x0C);
  // The 0x0C marker and palette bytes of 0xC0 and above would read as run bytes if taken as
  // picture data, so an unchanged result shows decoding stops after the last line.
  for (int k = 0; k < 768; ++k) with_palette.push_back(static_cast<unsigned char>(0xC0 + k % 64));
  EXPECT_EQ(show(decode(with_palette)), show(plain));
  EXPECT_EQ(show(plain), show(planar({{0x10, 0x10, 0x11, 0x12}, {0xC9, 0xC9, 0xC9, 0xC9}})));
}

// A picture of one colour, every line one run after another.
Bytes solid_picture(int width, int height, int bytes_per_line) {
  Bytes encoded;
  for (int y = 0; y < height; ++y)
    for (int left = bytes_per_line; left > 0; left -= 63) {
      encoded.push_back(static_cast<unsigned char>(0xC0 + std::min(63, left)));
      encoded.push_back(7);
    }
  return pcx_bytes({0, 0, width - 1, height - 1, bytes_per_line}, encoded);
}

TEST_F(PcxTest, ConvertsUpTo252By255AndRefusesLarger) {
  struct SizeCase {
    int width, height;
    bool converts;
  };
  // The cases pin the limits: the width must be a multiple of 4 and no more than 252 (so 254 and 6
  // fail), and the height, kept in one byte of the result, must be no more than 255.
  const SizeCase cases[] = {{252, 255, true}, {4, 1, true},    {256, 1, false},  {254, 1, false},
                            {6, 1, false},    {4, 256, false}, {252, 256, false}};
  for (const SizeCase& c : cases) {
    Bytes pbm = decode(solid_picture(c.width, c.height, c.width));
    EXPECT_EQ(!pbm.empty(), c.converts) << c.width << " x " << c.height;
    // Checking the result is not empty as well keeps a failed expectation from leading to indexing
    // an empty vector.
    if (c.converts && !pbm.empty()) {
      EXPECT_EQ(pbm[0], c.width / 4);
      EXPECT_EQ(pbm[1], c.height);
      // The last byte being 7 shows the picture was filled all the way to its end.
      EXPECT_EQ(pbm.back(), 7);
    }
  }
}

TEST_F(PcxTest, RefusesPicturesWithoutPixelsOrWithLinesShorterThanARow) {
  const struct {
    const char* what;
    PcxSpec picture;
  } cases[] = {
      {"xmax below xmin", {5, 0, 4, 0, 4}}, {"xmax far below xmin", {0, 0, -8, 0, 4}},
      {"ymax below ymin", {0, 3, 3, 2, 4}}, {"4 wide with 2 bytes a line", {0, 0, 3, 0, 2}},
      {"no planes", {0, 0, 3, 0, 4, 0}},    {"negative bytes per line", {0, 0, 3, 0, -4}},
  };
  // Sixty-four single-pixel runs are enough data for every spec, so each refusal has to come from
  // the header alone.
  for (const auto& c : cases) EXPECT_TRUE(decode(pcx_bytes(c.picture, Bytes(64, 0xC1))).empty()) << c.what;
}

TEST_F(PcxTest, ATruncatedPictureFailsAndLeavesNothingOpen) {
  // A 4 x 2 picture whose six data bytes sit at offsets 128 to 133: row 0 is 1, 2, 3, 3 and row 1
  // is a run of four 5s.
  Bytes whole = pcx_bytes({0, 0, 3, 1, 4}, {0x01, 0x02, 0xC2, 0x03, 0xC4, 0x05});
  ASSERT_FALSE(decode(whole).empty());
  // The descriptor count is taken before the failures and compared after them, so every refusing
  // path must close the file it opened.
  int before = open_descriptors();
  // Cut inside the header, before the data, inside a line, and between a run byte and its value.
  for (size_t length : {size_t(0), size_t(60), size_t(127), size_t(128), size_t(131), size_t(132), whole.size() - 1}) {
    Bytes cut(whole.begin(), whole.begin() + static_cast<long>(length));
    EXPECT_TRUE(decode(cut).empty()) << length << " bytes";
  }
  EXPECT_TRUE(decode(Bytes()).empty());
  // The archive is valid but has no member by the requested name.
  write(single_member("OTHER.PCX", whole));
  EXPECT_EQ(PCXtoPBM(path_.c_str(), "forgame1.pcx"), nullptr);
  EXPECT_EQ(PCXtoPBM((dir_ + "/missing.dat").c_str(), "forgame1.pcx"), nullptr);
  EXPECT_EQ(open_descriptors(), before);
}

// ---- Cross-check with the PCX files of standard image tools -------------------------------

class PcxToolTest : public PcxTest {
 protected:
  // A 36 x 20 picture of up to 200 colours with runs, single pixels and repeats.
  Bytes test_ppm(int width, int height) {
    Bytes ppm;
    std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    ppm.assign(header.begin(), header.end());
    unsigned seed = 12345;
    // A fixed-seed linear congruential generator returning 15 bits, so every run builds the same
    // picture.
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    std::vector<std::array<unsigned char, 3>> colours(200);
    for (auto& c : colours)
      for (auto& v : c) v = static_cast<unsigned char>(next() & 0xFF);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // Where x + y is not a multiple of 3, the colour depends on x / 5 and y, making short
        // runs; the other pixels are random, giving single pixels and repeats.
        const auto& c = (x + y) % 3 ? colours[(x / 5 + 7 * y) % 200] : colours[next() % 200];
        ppm.insert(ppm.end(), c.begin(), c.end());
      }
    return ppm;
  }

  // Writes a PPM picture, has the tool's command `to_pcx` (given the PPM file's path) write it
  // as PCX to standard output, decodes that with PCXtoPBM and compares every pixel, through the
  // palette block of the PCX file, with what `to_ppm` (given the PCX file's path) writes of the
  // same file as PPM.
  using ToolCommand = std::function<std::vector<std::string>(const std::string& input)>;
  void cross_check(const ToolCommand& to_pcx, const ToolCommand& to_ppm) {
    // The width of 36 is a multiple of 4, as the decoder needs.
    const int width = 36, height = 20;
    std::string ppm_path = dir_ + "/in.ppm", pcx_path = dir_ + "/out.pcx", back_path = dir_ + "/back.ppm";
    {
      Bytes ppm = test_ppm(width, height);
      std::ofstream(ppm_path, std::ios::binary).write(reinterpret_cast<const char*>(ppm.data()), ppm.size());
    }
    // The PCX file is written first, then converted back to PPM; each tool's standard output goes
    // to a file and must end with status 0.
    for (const auto& [args, out] : {std::pair(to_pcx(ppm_path), pcx_path), std::pair(to_ppm(pcx_path), back_path)}) {
      process::Command command;
      command.args = args;
      command.out = out;
      pid_t pid = process::Start(command);
      ASSERT_GT(pid, 0) << args[0];
      ASSERT_EQ(process::Wait(pid).status, 0) << args[0];
    }
    Bytes pcx = read_file(pcx_path), tool = ppm_pixels(read_file(back_path));
    std::remove(ppm_path.c_str());
    std::remove(pcx_path.c_str());
    std::remove(back_path.c_str());
    // The file must hold more than the 128-byte header plus a 769-byte palette block (the marker
    // and 768 bytes).
    ASSERT_GT(pcx.size(), 128u + 769u);
    ASSERT_EQ(pcx[pcx.size() - 769], 0x0C) << "no 256-colour palette block";
    const unsigned char* palette = &pcx[pcx.size() - 768];
    Bytes pbm = decode(pcx);
    ASSERT_EQ(pbm.size(), 2u + width * height);
    ASSERT_EQ(tool.size(), 3u * width * height);
    int quarter = width / 4, wrong = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // This is the same plane-block position as in planar(): block x % 4 of quarter * height
        // bytes.
        int index = pbm[2 + (x % 4) * quarter * height + y * quarter + x / 4];
        for (int c = 0; c < 3; ++c)
          if (palette[3 * index + c] != tool[3 * (y * width + x) + c] && wrong++ < 5)
            ADD_FAILURE() << "pixel (" << x << ", " << y << ") colour " << index << " component " << c << ": "
                          << int(palette[3 * index + c]) << " here, " << int(tool[3 * (y * width + x) + c])
                          << " in the tool";
      }
    EXPECT_EQ(wrong, 0);
  }
};

TEST_F(PcxToolTest, DecodesWhatNetpbmWritesAsNetpbmDoes) {
  std::string ppmtopcx = find_tool({"/usr/bin/ppmtopcx"}), pcxtoppm = find_tool({"/usr/bin/pcxtoppm"});
  // An empty path from find_tool means none of the candidates exists, and the test is skipped
  // rather than failed.
  if (ppmtopcx.empty() || pcxtoppm.empty()) GTEST_SKIP() << "netpbm is not installed";
  cross_check(
      [&](const std::string& in) {
        // -8bit asks for a single 8-bit plane with a palette block, the only kind PCXtoPBM
        // decodes.
        return std::vector<std::string>{ppmtopcx, "-8bit", in};
      },
      [&](const std::string& in) {
        return std::vector<std::string>{pcxtoppm, in};
      });
}

TEST_F(PcxToolTest, DecodesWhatImageMagickWritesAsImageMagickDoes) {
  std::string convert = find_tool({"/usr/bin/convert-im6.q16", "/usr/bin/convert"});
  if (convert.empty()) GTEST_SKIP() << "ImageMagick is not installed";
  cross_check(
      [&](const std::string& in) {
        // "-type Palette" forces indexed colour, and "PCX:-" writes PCX to standard output.
        return std::vector<std::string>{convert, in, "-type", "Palette", "PCX:-"};
      },
      [&](const std::string& in) {
        return std::vector<std::string>{convert, in, "PPM:-"};
      });
}

}  // namespace

// ---- Drawing straight onto a page ---------------------------------------------------------

namespace {

class DrawPcxTest : public modex_test::ModeXTest {
 protected:
  // Stores the picture, fills video memory with noise, draws it on `page` and returns
  // draw_pcx's result; `before` keeps the memory as it was.
  int draw(const Bytes& pcx, unsigned page) {
    // The member is stored as FORGAME6.PCX and drawn as "forgame6.pcx"; the noise fill makes any
    // stray write visible against before_.
    archive_.write(single_member("FORGAME6.PCX", pcx));
    fill_noise();
    before_ = planes();
    return draw_pcx(archive_.path().c_str(), "forgame6.pcx", page);
  }
  // Gives an empty string when video memory equals before_, otherwise a description of the
  // difference.
  std::string unchanged() { return modex_test::DescribeDifference(planes(), before_); }
  TempArchive archive_;
  modex_test::Planes before_;
};

TEST_F(DrawPcxTest, DrawsThePictureAtTheTopLeftOfThePage) {
  // 5 x 2 pixels with a padding byte a line, placed in the header at (30, 40): the position is
  // ignored, and the width need not be a multiple of 4 here.
  Bytes pcx = pcx_bytes({30, 40, 34, 41, 6}, {0x01, 0xC3, 0xC8, 0x02, 0x2F, 0xC1, 0xC9, 0xC5, 0x0A});
  // The palette bytes of 0xC5 would read as run bytes if drawn, so the expected picture also shows
  // drawing stops at the last line.
  pcx.push_back(0x0C);
  pcx.insert(pcx.end(), 768, 0xC5);
  // 0x4B00 is 19,200 = 240 lines * 80 bytes, the page just below the first 240-line page.
  const unsigned page = 0x4B00;
  ASSERT_EQ(draw(pcx, page), 1);
  modex_test::Planes expected = before_;
  // Row 0 drops its padding byte 0x2F; row 1's six bytes are one 0xC9 and five 0x0A, the last of
  // which is padding.
  const int rows[2][5] = {{0x01, 0xC8, 0xC8, 0xC8, 0x02}, {0xC9, 0x0A, 0x0A, 0x0A, 0x0A}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x) pixel_in(expected, x, y, page) = static_cast<uint8_t>(rows[y][x]);
  EXPECT_EQ(modex_test::DescribeDifference(planes(), expected), "");
}

TEST_F(DrawPcxTest, DrawsAPictureThatJustFitsTheWindow) {
  // 320 wide, 2 lines, ending at the last byte of video memory.
  Bytes encoded;
  // Each line is five runs of 63 plus one single-pixel run, 5 * 64 = 320 pixels.
  for (int y = 0; y < 2; ++y)
    for (int k = 0; k < 5; ++k)
      encoded.insert(encoded.end(),
                     {0xC0 + 64 - 1, static_cast<unsigned char>(3 + y), 0xC1, static_cast<unsigned char>(3 + y)});
  // 0x10000 - 160 puts the two 80-byte lines so they end at the last byte of each 64 KB plane.
  const unsigned page = 0x10000 - 2 * modex_test::PITCH;
  ASSERT_EQ(draw(pcx_bytes({0, 0, 319, 1, 320}, encoded), page), 1);
  EXPECT_EQ(pixel(0, 0, page), 3);
  EXPECT_EQ(pixel(319, 0, page), 3);
  EXPECT_EQ(pixel(0, 1, page), 4);
  EXPECT_EQ(pixel(319, 1, page), 4);
}

TEST_F(DrawPcxTest, RefusesWhatItCannotDrawWholeAndDrawsNothing) {
  Bytes two_lines = {0xC4, 0x01, 0xC4, 0x02};
  const struct {
    const char* what;
    Bytes pcx;
    unsigned page;
  } cases[] = {
      {"data ends inside the second line", pcx_bytes({0, 0, 3, 1, 4}, {0xC4, 0x01, 0xC2, 0x02}), 0},
      {"data ends between a run byte and its value", pcx_bytes({0, 0, 3, 1, 4}, {0xC4, 0x01, 0xC4}), 0},
      {"wider than the logical line", pcx_bytes({0, 0, 320, 0, 322}, Bytes(12, 0xC1)), 0},
      {"reaches past the end of video memory", pcx_bytes({0, 0, 3, 1, 4}, two_lines), 0x10000 - modex_test::PITCH},
      {"a page far past video memory", pcx_bytes({0, 0, 3, 1, 4}, two_lines), 0x20000},
      {"no width", pcx_bytes({4, 0, 3, 1, 4}, two_lines), 0},
      {"no height", pcx_bytes({0, 2, 3, 1, 4}, two_lines), 0},
      {"lines shorter than a row", pcx_bytes({0, 0, 3, 1, 2}, two_lines), 0},
      {"header cut short", Bytes(100, 0), 0},
  };
  // The count of open descriptors is compared at the end, so each refusal must close the archive.
  int descriptors = open_descriptors();
  for (const auto& c : cases) {
    EXPECT_EQ(draw(c.pcx, c.page), 0) << c.what;
    EXPECT_EQ(unchanged(), "") << c.what;
  }
  EXPECT_EQ(draw_pcx((archive_.dir() + "/missing.dat").c_str(), "forgame6.pcx", 0), 0);
  // The archive holds FORGAME6.PCX, so asking for forgame1.pcx finds no member.
  EXPECT_EQ(draw_pcx(archive_.path().c_str(), "forgame1.pcx", 0), 0);
  EXPECT_EQ(open_descriptors(), descriptors);
}

}  // namespace
