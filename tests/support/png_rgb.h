// A PNG file read as 8-bit RGB, for tests that compare a screenshot with
// what they expect.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

struct RgbPicture {
  unsigned w = 0, h = 0;
  uint32_t format = 0;       // the PNG_FORMAT_FLAG_ bits of the file as stored
  std::vector<uint8_t> rgb;  // w x h x 3, row by row
};

// Reads the PNG at path into *out. False if the file cannot be opened as a
// PNG (*out is then left as it was) or its picture cannot be read (w, h and
// format are then set and rgb has the picture's size).
bool read_png_rgb(const std::string &path, RgbPicture *out);

}  // namespace test_support
