// What the resource tests share: a temporary folder of their own, running
// the resource compiler, and reading and patching the big-endian words of a
// resource file.
#pragma once

#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace rsrc_test {

// A folder that lives as long as the object.
class TempDir {
 public:
  TempDir() {
    std::string t = (std::filesystem::temp_directory_path() / "rsrc_test.XXXXXX").string();
    if (!mkdtemp(t.data())) std::abort();
    path_ = t;
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string file(const std::string &name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline void write_file(const std::string &path, const std::string &text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline void write_bytes(const std::string &path, const std::vector<uint8_t> &b) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(b.data()),
                                              static_cast<std::streamsize>(b.size()));
}

inline std::vector<uint8_t> read_bytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Outcome {
  int status;          // exit status, -1 when it did not exit normally
  std::string output;  // standard output and error
};

// Compiles source (the text of a .rsd) in dir into out; the compiler's
// output and exit status.
inline Outcome compile(const TempDir &dir, const std::string &source, const std::string &out) {
  const std::string src = dir.file("src.rsd");
  write_file(src, source);
  std::string cmd = std::string("'") + RSCC_PATH + "' '" + src + "' -o '" + out + "' 2>&1 </dev/null";
  Outcome r{-1, {}};
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// Big-endian words of a resource file image.
inline unsigned word(const std::vector<uint8_t> &b, size_t off) {
  return static_cast<unsigned>(b.at(off) << 8 | b.at(off + 1));
}
inline uint32_t lword(const std::vector<uint8_t> &b, size_t off) {
  return static_cast<uint32_t>(word(b, off)) << 16 | word(b, off + 2);
}
inline void put_word(std::vector<uint8_t> &b, size_t off, unsigned v) {
  b.at(off) = static_cast<uint8_t>(v >> 8);
  b.at(off + 1) = static_cast<uint8_t>(v);
}
inline void put_lword(std::vector<uint8_t> &b, size_t off, uint32_t v) {
  put_word(b, off, v >> 16);
  put_word(b, off + 2, v & 0xFFFF);
}

// Header word numbers.
enum {
  H_VRSN, H_OBJECT, H_TEDINFO, H_ICONBLK, H_BITBLK, H_FRSTR, H_STRING, H_IMDATA,
  H_FRIMG, H_TRINDEX, H_NOBS, H_NTREE, H_NTED, H_NIB, H_NBB, H_NSTRING, H_NIMAGES,
  H_RSSIZE
};
inline unsigned header(const std::vector<uint8_t> &b, int w) { return word(b, 2 * w); }
inline void set_header(std::vector<uint8_t> &b, int w, unsigned v) { put_word(b, 2 * w, v); }

// File offset of field f (0 ob_next ... 5 ob_state, 6 ob_spec, 8 ob_x ...)
// of object i of the whole object array.
inline size_t object_field(const std::vector<uint8_t> &b, size_t i, int f) {
  return header(b, H_OBJECT) + 24 * i + 2 * f;
}

}  // namespace rsrc_test
