// Screenshots: the whole framebuffer as an RGB PNG, 8 bits a channel,
// written with libpng; and the reading of a small RGBA picture (the
// window's icon).
#include <png.h>

#include <vector>

#include "host/machine/lower.h"

namespace host {

bool read_png_rgba(const std::string &path, int *w, int *h, std::vector<uint8_t> *rgba) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGBA;
  // An icon, not a poster: nothing larger than 1024 x 1024 is taken.
  if (image.width == 0 || image.height == 0 || image.width > 1024 || image.height > 1024) {
    png_image_free(&image);
    return false;
  }
  rgba->assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, rgba->data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  *w = static_cast<int>(image.width);
  *h = static_cast<int>(image.height);
  return true;
}

bool screenshot(const std::string &path) {
  const Framebuffer &fb = framebuffer();
  if (!fb.pixels) return false;
  std::vector<uint8_t> rgb(static_cast<size_t>(fb.width) * fb.height * 3);
  uint32_t pens[256];
  for (int p = 0; p < 256; ++p) pens[p] = pen_rgb(p);
  for (size_t i = 0, n = static_cast<size_t>(fb.width) * fb.height; i < n; ++i) {
    uint32_t c = pens[fb.pixels[i]];
    rgb[3 * i] = static_cast<uint8_t>(c >> 16);
    rgb[3 * i + 1] = static_cast<uint8_t>(c >> 8);
    rgb[3 * i + 2] = static_cast<uint8_t>(c);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(fb.width);
  image.height = static_cast<png_uint_32>(fb.height);
  image.format = PNG_FORMAT_RGB;
  int ok = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr);
  png_image_free(&image);
  return ok != 0;
}

}  // namespace host
