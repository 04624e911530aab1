// The VDI's text: v_gtext in the system font (font.cpp), with the
// workstation's alignment, effects, colour and writing mode, cut to the
// drawing area.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host/machine/lower.h"
#include "host/machine/vdi_inner.h"
#include "platform/gem.h"

namespace host::vdi {
namespace {

struct TextMetrics {
  int ascent, half, base, descent;
};

TextMetrics metrics() {
  return font_height() == 16 ? TextMetrics{1, 7, 12, 14} : TextMetrics{0, 3, 6, 7};
}

// Row r of a glyph with the text effects applied; bit 15 the leftmost pixel,
// 12 pixels wide at most (italics lean to the right).
uint16_t glyph_row(unsigned char c, int r, int effects) {
  const TextMetrics m = metrics();
  uint16_t v = static_cast<uint16_t>(font_glyph(c)[r] << 8);
  if (effects & 1) v |= v >> 1;                             // bold
  if (effects & 2) v &= r & 1 ? 0x5555 : 0xAAAA;            // light
  if ((effects & 8) && r == m.base + 1) v = 0xFF00;         // underline
  if ((effects & 4) && r < m.base) v >>= (m.base - r) / 4;  // italic
  return v;
}

}  // namespace
}  // namespace host::vdi

using host::vdi::Box;
using host::vdi::Ws;
namespace vdi = host::vdi;

extern "C" {

void v_gtext(short handle, short x, short y, const char *str) {
  Ws *w = vdi::get(handle);
  if (!w || !str) return;
  Box a = vdi::area_of(*w);
  if (vdi::empty(a)) return;
  const int cw = host::font_width(), chh = host::font_height();
  const vdi::TextMetrics m = vdi::metrics();
  size_t len = std::strlen(str);
  long long width = static_cast<long long>(len) * cw;
  long long left = x - (w->text_hor == 1 ? width / 2 : w->text_hor == 2 ? width : 0);
  const int offsets[6] = {m.base, m.half, m.ascent, chh - 1, m.descent, 0};
  int top = y - offsets[w->text_vert];
  Box text{static_cast<int>(std::max<long long>(left, a.x0)), std::max(top, a.y0),
           static_cast<int>(std::min<long long>(left + width + 3, a.x1)), std::min(top + chh - 1, a.y1)};
  if (vdi::empty(text)) return;
  const uint8_t pen = static_cast<uint8_t>(w->text_color);
  size_t first = left < a.x0 - 3 * cw ? static_cast<size_t>((a.x0 - left) / cw - 2) : 0;
  for (size_t i = first; i < len; ++i) {
    long long cx = left + static_cast<long long>(i) * cw;
    if (cx > a.x1) break;
    for (int r = 0; r < chh; ++r) {
      int py = top + r;
      if (py < a.y0 || py > a.y1) continue;
      uint16_t bits = vdi::glyph_row(static_cast<unsigned char>(str[i]), r, w->effects);
      uint8_t *row = vdi::row_of(py);
      int span = w->mode == MD_TRANS || w->mode == MD_XOR ? 12 : cw;
      for (int k = 0; k < span; ++k) {
        long long px = cx + k;
        if (px < a.x0 || px > a.x1) continue;
        bool bit = bits >> (15 - k) & 1;
        uint8_t &p = row[px];
        switch (w->mode) {
          case MD_REPLACE: p = bit ? pen : 0; break;
          case MD_TRANS: if (bit) p = pen; break;
          case MD_XOR: if (bit) p = host::pen_inverse(p); break;
          default: if (!bit) p = pen; break;
        }
      }
    }
  }
  vdi::damage_box(text);
}

}  // extern "C"
