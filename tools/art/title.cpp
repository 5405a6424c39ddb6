// The title screen: the picture behind everything (name, row labels, how to start and quit)
// and the choice pictures and buttons drawn over it.
//
// The picture's top-left corner is the screen's (SCREEN_LEFT, SCREEN_TOP). Over the picture the
// game draws, for the rows of red, board style and black at CHOICE_ROW_Y, a decrease button at
// DECREASE_X, the choice picture at CHOICE_X and an increase button at INCREASE_X
// (screens/LAYOUT.h). Labels therefore go left of the decrease buttons, and the hint right of
// the increase buttons.
#include <algorithm>
#include <cmath>
#include <string>

#include "screens/LAYOUT.h"
#include "tools/art/art.h"
#include "tools/art/materials.h"
#include "tools/art/noise.h"
#include "tools/art/solid.h"
#include "tools/art/text.h"

namespace art {

namespace {

using namespace materials;
// The picture, cut into the title's tiles.
constexpr int kW = TITLE_TILES_ACROSS * SPRITE_SIDE, kH = TITLE_TILES_DOWN * SPRITE_SIDE;
// The panel the controls sit on, and the colour their soft edges blend into.
constexpr Rgb kPanel = rgb8(30, 26, 38);
constexpr double kPanelX0 = DECREASE_X - SCREEN_LEFT - 6, kPanelX1 = INCREASE_X + BUTTON_SIZE - SCREEN_LEFT + 6;
constexpr double kPanelY0 = CHOICE_ROW_Y[0] - SCREEN_TOP - 6;

double row_middle(int row) { return CHOICE_ROW_Y[row] - SCREEN_TOP + BUTTON_SIZE / 2; }

void paint_backdrop(Canvas& canvas) {
  // Night blue, lighter towards the middle, over a checkered floor that runs away into the dark.
  canvas.fill({0, 0, kW, kH}, rect(0, 0, kW, kH), [](double x, double y) {
    double dx = (x - 160) / 220, dy = (y - 70) / 170;
    double glow = std::clamp(1.0 - std::sqrt(dx * dx + dy * dy), 0.0, 1.0);
    Rgb c = mix(kBackground, rgb8(44, 40, 78), glow * glow);
    if (y > 96) {
      // Floor plane seen in perspective from above: depth grows towards the horizon at y 96.
      double depth = 60.0 / (y - 90);
      double across = (x - 160) * depth / 18;
      bool dark = (static_cast<int>(std::floor(across)) + static_cast<int>(std::floor(depth * 4))) % 2 != 0;
      double fade = std::clamp((y - 96) / 140, 0.0, 1.0);
      c = mix(c, dark ? rgb8(26, 18, 30) : rgb8(70, 50, 58), fade * 0.8);
    }
    return c;
  });
}

void paint_name(Canvas& canvas) {
  TextStyle big{font8x14(), 4.0, 3.6, true, 1.2};
  const std::string name = "VELKARAN";
  double width = text_width(name, big);
  double x = (kW - width) / 2, y = 12;
  double height = 14 * big.scale_y;
  paint_text(canvas, name, big, x, y, gold_letters(y, height), 2.0, 3.0);
  TextStyle small{font8x8(), 1.0, 1.0, false, 2.0};
  const std::string line = "ENGLISH  DRAUGHTS";
  paint_text(canvas, line, small, (kW - text_width(line, small)) / 2, y + height + 10, solid(rgb8(200, 196, 220)), 1.0,
             1.0);
}

// A king of each side standing on the floor beside the name, each in a pool of light.
void paint_kings(Canvas& canvas) {
  for (double cx : {62.0, kW - 62.0})
    canvas.fill_soft(
        {cx - 50, 60, cx + 50, 130},
        [=](double x, double y) {
          double u = (x - cx) / 44, v = (y - 100) / 20;
          return 0.35 * std::clamp(1.0 - std::sqrt(u * u + v * v), 0.0, 1.0);
        },
        rgb8(150, 140, 200));
  paint_piece3d(canvas, 62, 100, 2.2, Side::Red, true);
  paint_piece3d(canvas, kW - 62, 100, 2.2, Side::Black, true);
}

void paint_panel(Canvas& canvas) {
  Region panel = rounded_rect(kPanelX0, kPanelY0, kPanelX1, kH + 10, 8);
  Box box{kPanelX0 - 4, kPanelY0 - 4, kPanelX1 + 4, kH};
  canvas.fill(box, grow(panel, 2), kGoldDark);
  canvas.fill(box, grow(panel, 1), kGold * 0.8);
  canvas.fill(box, panel, kPanel);
}

void paint_labels(Canvas& canvas) {
  TextStyle label{font8x14(), 1.5, 1.5, true, 1.0};
  struct Label {
    const char* text;
    Rgb top, bottom;
  };
  const Label labels[3] = {{"RED", rgb8(255, 140, 120), rgb8(200, 24, 20)},
                           {"BOARD", kGoldLight, kGold},
                           {"BLACK", rgb8(236, 236, 244), rgb8(120, 124, 140)}};
  for (int row = 0; row < 3; ++row) {
    double width = text_width(labels[row].text, label);
    double x = kPanelX0 - 10 - width, y = row_middle(row) - 14 * label.scale_y / 2;
    paint_text(canvas, labels[row].text, label, x, y,
               vertical_gradient(y, labels[row].top, y + 14 * label.scale_y, labels[row].bottom));
  }
}

void paint_hint(Canvas& canvas) {
  TextStyle hint{font8x8(), 1.0, 1.0, false, 1.0};
  const char* lines[] = {"Click away", "from the", "buttons, or", "press a key,", "to play.", "", "Esc quits."};
  double x = kPanelX1 + 8, y = row_middle(0) - 16;
  for (const char* line : lines) {
    if (*line) paint_text(canvas, line, hint, x, y, solid(rgb8(210, 206, 228)), 1.0, 1.0);
    y += 11;
  }
}

// ---- Choice pictures ----------------------------------------------------------------------

Box whole() { return {0, 0, 40, 40}; }

// The card every choice picture is drawn on.
void paint_card(Canvas& canvas) {
  Region card = rounded_rect(1, 1, 39, 39, 5);
  canvas.fill(whole(), card, shared(kOutline));
  canvas.fill(whole(), rounded_rect(2, 2, 38, 38, 4), vertical_gradient(2, rgb8(96, 88, 120), 38, rgb8(40, 34, 56)));
  canvas.fill(whole(), rounded_rect(3, 3, 37, 37, 3), vertical_gradient(3, rgb8(58, 54, 82), 37, rgb8(26, 22, 38)));
}

void icon_flat_board(Canvas& canvas) {
  const double x0 = 6, y0 = 6, s = 3.5;
  canvas.fill(whole(), rect(x0 - 1, y0 - 1, x0 + 8 * s + 1, y0 + 8 * s + 1), kFrameWood);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c)
      canvas.fill(whole(), rect(x0 + c * s, y0 + r * s, x0 + (c + 1) * s, y0 + (r + 1) * s),
                  (r + c) % 2 ? kDarkWood : kLightWood);
  for (int r = 0; r < 8; ++r) {
    if (r == 3 || r == 4) continue;
    for (int c = 0; c < 8; ++c) {
      if ((r + c) % 2 == 0) continue;
      double cx = x0 + (c + 0.5) * s, cy = y0 + (r + 0.5) * s;
      Rgb body = r < 3 ? kRedPiece : rgb8(20, 20, 26);
      canvas.fill(box_around(cx, cy, 2), circle(cx, cy, 1.45), body);
      canvas.fill(box_around(cx, cy, 2), circle(cx - 0.4, cy - 0.4, 0.6), mix(body, rgb8(255, 255, 255), 0.4));
    }
  }
}

void icon_board3d(Canvas& canvas) {
  // A small board in the same slant as the game's, rows growing towards the viewer.
  const double top = 11, depth = 2.8, cx = 20;
  auto width_at = [&](double y) { return 3.0 + (y - top) * 0.09; };
  canvas.fill(whole(),
              polygon({{cx - 4 * width_at(top - 1) - 1.5, top - 1},
                       {cx + 4 * width_at(top - 1) + 1.5, top - 1},
                       {cx + 4 * width_at(top + 8 * depth + 1) + 1.5, top + 8 * depth + 1},
                       {cx - 4 * width_at(top + 8 * depth + 1) - 1.5, top + 8 * depth + 1}}),
              kFrameWood);
  canvas.fill(whole(),
              rect(cx - 4 * width_at(top + 8 * depth) - 2, top + 8 * depth + 1, cx + 4 * width_at(top + 8 * depth) + 2,
                   top + 8 * depth + 3.5),
              kFrameWood * 0.6);
  Region squares = [&](double x, double y) {
    return y >= top && y < top + 8 * depth && std::abs(x - cx) < 4 * width_at(y);
  };
  canvas.fill(whole(), squares, [&](double x, double y) {
    int r = static_cast<int>((y - top) / depth);
    int c = static_cast<int>((x - cx) / width_at(y) + 4);
    return ((r + c) % 2) ? kDarkWood : kLightWood;
  });
  // A few pieces standing on it.
  struct P {
    int r, c;
    bool red;
  };
  const P pieces[] = {{0, 1, true},  {0, 5, true},  {1, 2, true},  {2, 5, true},
                      {5, 2, false}, {6, 1, false}, {6, 5, false}, {7, 4, false}};
  for (const P& p : pieces) {
    double y = top + (p.r + 0.5) * depth, w = width_at(y);
    double x = cx + (p.c - 4 + 0.5) * w;
    Rgb body = p.red ? kRedPiece : rgb8(24, 24, 30);
    canvas.fill(box_around(x, y, 4),
                unite(ellipse(x, y - 0.6, w * 0.42, w * 0.22), rect(x - w * 0.42, y - 1.6, x + w * 0.42, y - 0.6)),
                body * 0.7);
    canvas.fill(box_around(x, y, 4), ellipse(x, y - 1.6, w * 0.42, w * 0.22), mix(body, rgb8(255, 255, 255), 0.15));
  }
}

void icon_person(Canvas& canvas) {
  // Head and shoulders.
  Rgb skin = rgb8(236, 182, 140), hair = rgb8(92, 56, 30), shirt = rgb8(60, 120, 200);
  Region shoulders = intersect(ellipse(20, 38, 13, 11), rect(0, 0, 40, 36));
  Region head = ellipse(20, 16, 6.6, 7.6);
  Region hair_cap = intersect(ellipse(20, 14, 7.4, 7.6), rect(0, 0, 40, 13.5));
  Box b = whole();
  canvas.fill(b, intersect(grow(unite(unite(shoulders, head), hair_cap), 1), rounded_rect(3, 3, 37, 37, 3)),
              shared(kOutline));
  canvas.fill(b, intersect(shoulders, rounded_rect(3, 3, 37, 37, 3)),
              [=](double x, double y) { return shirt * (1.05 - 0.3 * (x - 10) / 20 - 0.2 * (y - 28) / 10); });
  canvas.fill(b, polygon({{16, 27}, {24, 27}, {20, 32}}), skin * 0.9);
  canvas.fill(b, head, [=](double x, double y) {
    double u = (x - 20) / 6.6, v = (y - 16) / 7.6;
    return skin * (1.05 - 0.25 * u - 0.15 * v);
  });
  canvas.fill(b, hair_cap, hair);
  canvas.fill(b, unite(circle(17.6, 16.5, 0.8), circle(22.4, 16.5, 0.8)), rgb8(30, 20, 16));
  canvas.fill(b, segment(18, 20.5, 22, 20.5, 0.45), rgb8(150, 70, 60));
}

void icon_computer(Canvas& canvas, int level, int depth) {
  // A monitor with the search depth on its screen, and a row of four lamps, `level` of them lit.
  Box b = whole();
  Rgb case_light = rgb8(214, 206, 186), case_dark = rgb8(150, 142, 124);
  canvas.fill(b, rounded_rect(6, 5, 34, 29, 2.5), shared(kOutline));
  canvas.fill(b, rounded_rect(7, 6, 33, 28, 2), vertical_gradient(6, case_light, 28, case_dark));
  canvas.fill(b, rounded_rect(10, 8, 30, 21.5, 1.5), rgb8(16, 30, 20));
  canvas.fill(b, rounded_rect(11, 9, 29, 20.5, 1.2), vertical_gradient(9, rgb8(20, 60, 34), 20.5, rgb8(8, 30, 16)));
  TextStyle digit{font8x14(), 1.0, 0.85, false, 1};
  std::string text = std::to_string(depth);
  double w = text_width(text, digit);
  canvas.fill(b, text_region(text, digit, 20 - w / 2, 9.2), rgb8(120, 255, 150));
  // Stand and keyboard.
  canvas.fill(b, polygon({{16, 28}, {24, 28}, {26, 31}, {14, 31}}), case_dark * 0.9);
  canvas.fill(b, rounded_rect(5, 31, 35, 36, 1.5), shared(kOutline));
  canvas.fill(b, rounded_rect(6, 31.8, 34, 35.2, 1), vertical_gradient(31.8, case_light, 35.2, case_dark));
  // Level bars growing left to right, lit up to the level.
  for (int k = 0; k < 4; ++k) {
    double x = 19.5 + k * 3.3, h = 1.6 + k * 1.0;
    bool on = k < level;
    Region bar = rect(x, 26.8 - h, x + 2.3, 26.8);
    canvas.fill(b, bar, on ? rgb8(255, 80, 30) : rgb8(120, 112, 98));
  }
  canvas.fill(b, circle(11.5, 25, 1.0), rgb8(60, 220, 90));
}

void icon_button(Canvas& canvas, bool increase) {
  Box b = whole();
  const double cx = 20, cy = 20;
  canvas.fill(b, circle(cx, cy, 15.5), shared(kOutline));
  canvas.fill(b, circle(cx, cy, 14.6), vertical_gradient(6, kGoldLight, 34, kGoldDark));
  canvas.fill(b, circle(cx, cy, 12.2), shared(kOutline) * 0.5 + kGoldDark * 0.5);
  canvas.fill(b, circle(cx, cy, 11.6), vertical_gradient(9, rgb8(120, 40, 36), 31, rgb8(60, 14, 16)));
  double s = increase ? 1 : -1;
  Region arrow = polygon({{cx - 5 * s, cy - 7}, {cx + 7 * s, cy}, {cx - 5 * s, cy + 7}});
  canvas.fill(b, grow(arrow, 1.0), shared(kOutline));
  canvas.fill(b, arrow, vertical_gradient(cy - 7, rgb8(255, 250, 220), cy + 7, rgb8(230, 190, 90)));
}

}  // namespace

RgbaImage title_picture() {
  Canvas canvas(kW, kH);
  paint_backdrop(canvas);
  paint_kings(canvas);
  paint_name(canvas);
  paint_panel(canvas);
  paint_labels(canvas);
  paint_hint(canvas);
  return canvas.resolve();
}

RgbaImage title_choice(int image) {
  Canvas canvas(40, 40);
  static const int kDepth[5] = {0, 1, 2, 4, 6};
  if (image <= 6) paint_card(canvas);
  switch (image) {
    case 0: icon_flat_board(canvas); break;
    case 1: icon_board3d(canvas); break;
    case 2: icon_person(canvas); break;
    case 3:
    case 4:
    case 5:
    case 6: icon_computer(canvas, image - 2, kDepth[image - 2]); break;
    case 7: icon_button(canvas, true); break;
    case 8: icon_button(canvas, false); break;
  }
  return canvas.resolve();
}

Conversion title_choice_conversion() { return {Conversion::Sprite, kPanel, 0.5}; }

}  // namespace art
