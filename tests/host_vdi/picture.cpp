#include "picture.h"

#include <cstdio>

#include "platform/gem.h"

namespace {

short out[57];

void box(short vh, int x0, int y0, int x1, int y1) {
  short p[4] = {static_cast<short>(x0), static_cast<short>(y0), static_cast<short>(x1),
                static_cast<short>(y1)};
  v_bar(vh, p);
}

void line(short vh, int x0, int y0, int x1, int y1) {
  short p[4] = {static_cast<short>(x0), static_cast<short>(y0), static_cast<short>(x1),
                static_cast<short>(y1)};
  v_pline(vh, 2, p);
}

// A 16 x 16 face.
const uint16_t kFace[16] = {0x07E0, 0x1818, 0x2004, 0x4002, 0x4C32, 0x8C31, 0x8001, 0x8001,
                            0x8001, 0x9009, 0x8811, 0x47E2, 0x4002, 0x2004, 0x1818, 0x07E0};

}  // namespace

void draw_test_picture(short vh) {
  vq_extnd(vh, 0, out);
  const int w = out[0] + 1, h = out[1] + 1, pens = out[13];
  short ext[57];
  vq_extnd(vh, 1, ext);
  short ch_h = out[52] > 0 ? out[52] : 8;
  short dummy;
  vs_clip(vh, 0, nullptr);
  vswr_mode(vh, MD_REPLACE);
  vsf_perimeter(vh, 0);
  vsf_interior(vh, FIS_SOLID);
  vsf_color(vh, 0);
  box(vh, 0, 0, w - 1, h - 1);

  // Title, then a rule.
  char title[64];
  std::snprintf(title, sizeof title, "VDI %dx%dx%d, %d pens", w, h, ext[4], pens);
  vst_color(vh, 1);
  vst_alignment(vh, 0, 5, &dummy, &dummy);
  v_gtext(vh, 4, 2, title);
  vsl_color(vh, 1);
  vsl_type(vh, SOLID);
  int y = ch_h + 4;
  line(vh, 0, y, w - 1, y);
  y += 3;

  // Pens: the first 16 (or all of a small palette) as framed swatches.
  const int unit = w / 40;        // swatch width
  const int row = h / 14;         // band height
  vsf_perimeter(vh, 1);
  int n = pens < 16 ? pens : 16;
  for (int i = 0; i < n; ++i) {
    vsf_color(vh, static_cast<short>(i));
    box(vh, 4 + i * 2 * unit, y, 4 + i * 2 * unit + 2 * unit - 2, y + row - 2);
    vsl_color(vh, 1);
    short p[10] = {static_cast<short>(4 + i * 2 * unit), static_cast<short>(y),
                   static_cast<short>(4 + i * 2 * unit + 2 * unit - 2), static_cast<short>(y),
                   static_cast<short>(4 + i * 2 * unit + 2 * unit - 2), static_cast<short>(y + row - 2),
                   static_cast<short>(4 + i * 2 * unit), static_cast<short>(y + row - 2),
                   static_cast<short>(4 + i * 2 * unit), static_cast<short>(y)};
    v_pline(vh, 5, p);
  }
  y += row;
  if (pens > 16) {  // the rest of the palette in one strip
    vsf_perimeter(vh, 0);
    int cell = (w - 8) / (pens - 16);
    if (cell < 1) cell = 1;
    for (int i = 16; i < pens; ++i) {
      vsf_color(vh, static_cast<short>(i));
      box(vh, 4 + (i - 16) * cell, y, 4 + (i - 16) * cell + cell - 1, y + row / 2);
    }
    y += row / 2 + 3;
  }

  // Fill patterns 1 to 24, then hatches 1 to 12, framed in the fill colour.
  vsf_perimeter(vh, 1);
  vsf_color(vh, 1);
  const int pw = (w - 8) / 24;
  vsf_interior(vh, FIS_PATTERN);
  for (int i = 1; i <= 24; ++i) {
    vsf_style(vh, static_cast<short>(i));
    box(vh, 4 + (i - 1) * pw, y, 4 + i * pw - 3, y + row - 2);
  }
  y += row;
  vsf_interior(vh, FIS_HATCH);
  for (int i = 1; i <= 12; ++i) {
    vsf_color(vh, static_cast<short>(pens > 4 ? 4 : 1));
    vsf_style(vh, static_cast<short>(i));
    box(vh, 4 + (i - 1) * 2 * pw, y, 4 + i * 2 * pw - 3, y + row - 2);
  }
  y += row;

  // Line types 1 to 6 on the left; polygons on the right.
  const int band = 2 * row;
  for (int t = 1; t <= 6; ++t) {
    vsl_type(vh, static_cast<short>(t));
    vsl_color(vh, static_cast<short>(t == 1 || pens < 4 ? 1 : t % pens));
    int ly = y + (t - 1) * band / 6;
    line(vh, 4, ly, w / 3, ly);
  }
  vsl_type(vh, SOLID);
  vsl_color(vh, 1);
  // A diagonal fan.
  for (int k = 0; k <= 8; ++k) line(vh, w / 3 + 8, y + band - 1, w / 3 + 8 + k * (w / 48), y);
  // A five-pointed star: the even-odd rule leaves its centre empty.
  int cx = w * 2 / 3, cy = y + band / 2, r = band / 2 - 1;
  const int star[10][2] = {{0, -100}, {59, 81}, {-95, -31}, {95, -31}, {-59, 81},
                           {0, -100}, {0, 0},   {0, 0},     {0, 0},    {0, 0}};
  short sp[10];
  for (int i = 0; i < 5; ++i) {
    sp[2 * i] = static_cast<short>(cx + star[i][0] * r * out[4] / out[3] / 100);
    sp[2 * i + 1] = static_cast<short>(cy + star[i][1] * r / 100);
  }
  vsf_interior(vh, FIS_SOLID);
  vsf_color(vh, static_cast<short>(pens > 2 ? 2 : 1));
  vsf_perimeter(vh, 1);
  v_fillarea(vh, 5, sp);
  // An arrow head drawn with the fill then its outline.
  int ax = w * 5 / 6, ay = y + 2;
  short tri[6] = {static_cast<short>(ax), static_cast<short>(ay), static_cast<short>(ax + r / 2),
                  static_cast<short>(ay + r), static_cast<short>(ax - r / 2), static_cast<short>(ay + r)};
  vsf_color(vh, 1);
  vsf_perimeter(vh, 0);
  v_fillarea(vh, 3, tri);
  y += band + 3;

  // Raster copies of a face: replace with a colour pair, transparent, XOR
  // over a black bar (it shows white), XOR twice (nothing shows), and one
  // cut by a clip rectangle.
  MFDB src{const_cast<uint16_t *>(kFace), 16, 16, 1, 0, 1, 0, 0, 0};
  MFDB screen{};
  vsf_interior(vh, FIS_SOLID);
  vsf_color(vh, 1);
  box(vh, 4 + 3 * 24, y, 4 + 5 * 24 - 4, y + 17);
  short pair[2] = {static_cast<short>(pens > 4 ? 4 : pens > 2 ? 2 : 1), static_cast<short>(pens > 6 ? 6 : 0)};
  short modes[5] = {MD_REPLACE, MD_TRANS, MD_ERASE, MD_XOR, MD_XOR};
  for (int i = 0; i < 5; ++i) {
    short pxy[8] = {0, 0, 15, 15, static_cast<short>(4 + i * 24), static_cast<short>(y + 1),
                    static_cast<short>(4 + i * 24 + 15), static_cast<short>(y + 16)};
    vrt_cpyfm(vh, modes[i], pxy, &src, &screen, pair);
    if (i == 4) vrt_cpyfm(vh, modes[i], pxy, &src, &screen, pair);
  }
  short clip[4] = {static_cast<short>(4 + 5 * 24), static_cast<short>(y + 1),
                   static_cast<short>(4 + 5 * 24 + 7), static_cast<short>(y + 9)};
  vs_clip(vh, 1, clip);
  short cp[8] = {0, 0, 15, 15, static_cast<short>(4 + 5 * 24), static_cast<short>(y + 1),
                 static_cast<short>(4 + 5 * 24 + 15), static_cast<short>(y + 16)};
  vrt_cpyfm(vh, MD_REPLACE, cp, &src, &screen, pair);
  vs_clip(vh, 0, nullptr);

  // XOR rectangles overlapping: the overlap returns to white.
  vswr_mode(vh, MD_XOR);
  vsf_perimeter(vh, 0);
  box(vh, w / 2, y, w / 2 + 40, y + 17);
  box(vh, w / 2 + 20, y + 6, w / 2 + 60, y + 23);
  vswr_mode(vh, MD_REPLACE);
  y += 26;

  // Text: the writing modes and effects, and centred text in a clip.
  const struct {
    short effects;
    const char *text;
  } texts[] = {{0, "Normal"}, {1, "Bold"}, {2, "Light"}, {4, "Italic"}, {8, "Underline"}};
  int tx = 4;
  for (const auto &t : texts) {
    vst_effects(vh, t.effects);
    v_gtext(vh, static_cast<short>(tx), static_cast<short>(y), t.text);
    tx += (static_cast<int>(sizeof "Underline") + 1) * 8;
    if (tx > w - 80) break;
  }
  vst_effects(vh, 0);
  y += ch_h + 2;
  vsf_color(vh, static_cast<short>(pens > 2 ? 3 : 1));
  vsf_interior(vh, FIS_PATTERN);
  vsf_style(vh, 4);
  box(vh, 4, y, w / 2, y + ch_h + 3);
  vst_color(vh, static_cast<short>(pens > 4 ? 4 : 1));
  vswr_mode(vh, MD_TRANS);
  v_gtext(vh, 8, static_cast<short>(y + 2), "transparent \x01 \x07 \x08");
  vswr_mode(vh, MD_REPLACE);
  v_gtext(vh, static_cast<short>(w / 2 + 8), static_cast<short>(y + 2), "replace \x01\x07\x08");
  short tclip[4] = {static_cast<short>(w / 2 - 30), 0, static_cast<short>(w - 1), static_cast<short>(h - 1)};
  vs_clip(vh, 1, tclip);
  vst_alignment(vh, 1, 5, &dummy, &dummy);
  vst_color(vh, 1);
  v_gtext(vh, static_cast<short>(w / 2), static_cast<short>(y + ch_h + 6), "centred, clipped on the left");
  vs_clip(vh, 0, nullptr);
  vst_alignment(vh, 0, 5, &dummy, &dummy);
}
