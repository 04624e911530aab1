// Resource files: mt_rsrc_load, mt_rsrc_gaddr, mt_rsrc_free, and the file
// search (shel_find) that finds them.
//
// A resource file is in the standard GEM format: a header of 18 big-endian
// words, then arrays of objects (24 bytes), TEDINFOs (28), ICONBLKs (34) and
// BITBLKs (14), 32-bit offset tables of the trees, free strings and free
// images, strings and image data; every reference is a byte offset from the
// start of the file. Coordinates are in characters with a pixel offset in the
// high byte; an object's width and height come out at zero or more, or the
// file is refused (its position may lie anywhere).
//
// This module owns the loaded resource. Invariants: a file is validated
// completely before anything of it is kept, so that a resource is either
// loaded whole or not at all, and a failed load leaves the previous resource
// as it was; a load over a loaded resource keeps the earlier one in memory
// until mt_rsrc_free, as the AES does, so that trees and texts a program
// still holds stay valid; no offset is ever followed before it has been checked against
// the bytes read; every tree's links form one tree that reaches each of its
// objects exactly once. The loaded copy holds native records (pointer-wide
// ob_spec, screen coordinates from the system font's cell) whose text
// pointers lead into the module's own copy of the file, and image data
// converted to native 16-bit words.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/aes/aes.h"
#include "host/machine/host.h"
#include "platform/gem.h"
#include "platform/hostsys.h"

namespace {

constexpr size_t kHeader = 36, kObj = 24, kTed = 28, kIcon = 34, kBit = 14;
// Header words.
enum {
  H_VRSN, H_OBJECT, H_TEDINFO, H_ICONBLK, H_BITBLK, H_FRSTR, H_STRING, H_IMDATA,
  H_FRIMG, H_TRINDEX, H_NOBS, H_NTREE, H_NTED, H_NIB, H_NBB, H_NSTRING, H_NIMAGES,
  H_RSSIZE
};

struct Resource {
  std::unique_ptr<char[]> file;   // the bytes read; strings point into it
  std::vector<OBJECT> objects;
  std::vector<TEDINFO> teds;
  std::vector<ICONBLK> icons;
  std::vector<BITBLK> bits;
  std::vector<short> image;       // native image words of BITBLKs and ICONBLKs
  std::vector<OBJECT *> trees;
  std::vector<char *> strings;    // the free string table
};

std::unique_ptr<Resource> loaded;
std::vector<std::unique_ptr<Resource>> earlier;  // replaced by later loads

// The bytes of a file and checked reading of them. Every accessor answers
// false for anything that does not lie inside the file.
struct Bytes {
  const uint8_t *p;
  size_t n;

  bool has(size_t off, size_t len) const { return off <= n && len <= n - off; }
  uint16_t word(size_t off) const { return static_cast<uint16_t>(p[off] << 8 | p[off + 1]); }
  uint32_t lword(size_t off) const { return static_cast<uint32_t>(word(off)) << 16 | word(off + 2); }
  // A zero-terminated string that starts at off and ends inside the file.
  bool string_at(uint32_t off) const {
    return off < n && std::memchr(p + off, 0, n - off) != nullptr;
  }
  // Index of an element of an array that starts at base with count elements
  // of size bytes, when off is exactly one of them; -1 otherwise.
  static long element(uint32_t off, size_t base, size_t count, size_t size) {
    if (off < base || (off - base) % size) return -1;
    size_t i = (off - base) / size;
    return i < count ? static_cast<long>(i) : -1;
  }
};

// Screen coordinate from a stored one: characters in the low byte, a signed
// pixel offset in the high byte.
short fix_coord(uint16_t v, int cell) {
  return static_cast<short>((v & 0xFF) * cell + static_cast<int8_t>(v >> 8));
}

// Checks the links of the tree whose root is object first of the object
// array, and gives its object count: the tree runs to the first object with
// OF_LASTOB; every ob_next, ob_head and ob_tail is -1 or an object of the
// tree; each parent's children, followed by ob_next from ob_head, run to
// ob_tail and then back to the parent; and the walk from the root reaches
// every object once. 0 when anything fails.
size_t check_tree(const Bytes &b, size_t obj_base, size_t nobs, size_t first) {
  auto at = [&](size_t i, int field) { return obj_base + i * kObj + field * 2; };
  size_t count = 0;
  for (size_t i = first; i < nobs; ++i) {
    ++count;
    if (b.word(at(i, 4)) & OF_LASTOB) break;
    if (i + 1 == nobs) return 0;  // no last object inside the array
  }
  if (count == 0 || count > 0x7FFF) return 0;
  auto link = [&](size_t i, int field) { return static_cast<int16_t>(b.word(at(first + i, field))); };
  for (size_t i = 0; i < count; ++i)
    for (int f = 0; f < 3; ++f)
      if (link(i, f) < -1 || link(i, f) >= static_cast<long>(count)) return 0;
  if (link(0, 0) != -1) return 0;

  std::vector<uint8_t> seen(count, 0);
  std::vector<int16_t> stack{0};
  seen[0] = 1;
  size_t reached = 1;
  while (!stack.empty()) {
    int16_t parent = stack.back();
    stack.pop_back();
    int16_t head = link(parent, 1), tail = link(parent, 2);
    if ((head < 0) != (tail < 0)) return 0;
    if (head < 0) continue;
    for (int16_t c = head;; c = link(c, 0)) {
      if (c < 0 || seen[c]) return 0;  // a broken chain, a loop or a shared child
      seen[c] = 1;
      ++reached;
      stack.push_back(c);
      if (c == tail) {
        if (link(c, 0) != parent) return 0;
        break;
      }
    }
  }
  return reached == count ? count : 0;
}

// The header's words, and the counts of the arrays it gives.
struct Header {
  uint16_t h[18];
  size_t nobs, nted, nib, nbb, ntree, nstring, nimages;
};

// The header, with every array it names inside the resource's own size
// (b.n is cut to that size); false when it is not the classic format.
bool read_header(Bytes *b, size_t size, Header *out) {
  if (!b->has(0, kHeader)) return false;
  uint16_t *h = out->h;
  for (int i = 0; i < 18; ++i) h[i] = b->word(2 * i);
  if (h[H_VRSN] > 1) return false;  // only the classic format
  if (h[H_RSSIZE] < kHeader || h[H_RSSIZE] > size) return false;
  b->n = h[H_RSSIZE];  // nothing beyond the resource's own size is used

  out->nobs = h[H_NOBS], out->nted = h[H_NTED], out->nib = h[H_NIB], out->nbb = h[H_NBB];
  out->ntree = h[H_NTREE], out->nstring = h[H_NSTRING], out->nimages = h[H_NIMAGES];
  // The string and image areas are never followed, yet lie inside.
  return b->has(h[H_OBJECT], out->nobs * kObj) && b->has(h[H_TEDINFO], out->nted * kTed) &&
         b->has(h[H_ICONBLK], out->nib * kIcon) && b->has(h[H_BITBLK], out->nbb * kBit) &&
         b->has(h[H_TRINDEX], out->ntree * 4) && b->has(h[H_FRSTR], out->nstring * 4) &&
         b->has(h[H_FRIMG], out->nimages * 4) && h[H_STRING] <= b->n && h[H_IMDATA] <= b->n;
}

// BITBLKs and ICONBLKs, with their rasters checked against the file; the
// raster words are converted to native ones once all sizes are known, so
// that the pointers into the converted words stay put.
bool read_images(const Bytes &b, const Header &hd, char *base, Resource *res) {
  const uint16_t *h = hd.h;
  auto raster_ok = [&](uint32_t off, long bytes) {
    return bytes >= 0 && b.has(off, static_cast<size_t>(bytes));
  };
  size_t words = 0;
  res->bits.resize(hd.nbb);
  std::vector<uint32_t> bit_data(hd.nbb);
  for (size_t i = 0; i < hd.nbb; ++i) {
    size_t at = h[H_BITBLK] + i * kBit;
    BITBLK &bb = res->bits[i];
    bit_data[i] = b.lword(at);
    short *fields[] = {&bb.bi_wb, &bb.bi_hl, &bb.bi_x, &bb.bi_y, &bb.bi_color};
    for (int k = 0; k < 5; ++k) *fields[k] = static_cast<short>(b.word(at + 4 + 2 * k));
    if (bb.bi_wb < 0 || bb.bi_hl < 0 || bb.bi_wb % 2) return false;
    if (!raster_ok(bit_data[i], static_cast<long>(bb.bi_wb) * bb.bi_hl)) return false;
    words += static_cast<size_t>(bb.bi_wb / 2) * bb.bi_hl;
  }
  res->icons.resize(hd.nib);
  std::vector<uint32_t> icon_mask(hd.nib), icon_data(hd.nib);
  for (size_t i = 0; i < hd.nib; ++i) {
    size_t at = h[H_ICONBLK] + i * kIcon;
    ICONBLK &ib = res->icons[i];
    icon_mask[i] = b.lword(at);
    icon_data[i] = b.lword(at + 4);
    uint32_t text = b.lword(at + 8);
    short *fields[] = {&ib.ib_char, &ib.ib_xchar, &ib.ib_ychar, &ib.ib_xicon, &ib.ib_yicon,
                       &ib.ib_wicon, &ib.ib_hicon, &ib.ib_xtext, &ib.ib_ytext, &ib.ib_wtext,
                       &ib.ib_htext};
    for (int k = 0; k < 11; ++k) *fields[k] = static_cast<short>(b.word(at + 12 + 2 * k));
    if (ib.ib_wicon < 0 || ib.ib_hicon < 0 || ib.ib_wicon % 16) return false;
    long bytes = static_cast<long>(ib.ib_wicon / 8) * ib.ib_hicon;
    if (!raster_ok(icon_mask[i], bytes) || !raster_ok(icon_data[i], bytes)) return false;
    if (!b.string_at(text)) return false;
    ib.ib_ptext = base + text;
    words += 2 * static_cast<size_t>(bytes / 2);
  }
  res->image.resize(words);
  size_t used = 0;
  auto convert = [&](uint32_t off, size_t bytes) {
    short *out = res->image.data() + used;
    for (size_t k = 0; k < bytes / 2; ++k) out[k] = static_cast<short>(b.word(off + 2 * k));
    used += bytes / 2;
    return out;
  };
  for (size_t i = 0; i < hd.nbb; ++i) {
    BITBLK &bb = res->bits[i];
    bb.bi_pdata = convert(bit_data[i], static_cast<size_t>(bb.bi_wb) * bb.bi_hl);
  }
  for (size_t i = 0; i < hd.nib; ++i) {
    ICONBLK &ib = res->icons[i];
    size_t bytes = static_cast<size_t>(ib.ib_wicon / 8) * ib.ib_hicon;
    ib.ib_pmask = convert(icon_mask[i], bytes);
    ib.ib_pdata = convert(icon_data[i], bytes);
  }
  return true;
}

// TEDINFOs, their three strings inside the file.
bool read_teds(const Bytes &b, const Header &hd, char *base, Resource *res) {
  res->teds.resize(hd.nted);
  for (size_t i = 0; i < hd.nted; ++i) {
    size_t at = hd.h[H_TEDINFO] + i * kTed;
    uint32_t text = b.lword(at), tmplt = b.lword(at + 4), valid = b.lword(at + 8);
    if (!b.string_at(text) || !b.string_at(tmplt) || !b.string_at(valid)) return false;
    TEDINFO &t = res->teds[i];
    t.te_ptext = base + text;
    t.te_ptmplt = base + tmplt;
    t.te_pvalid = base + valid;
    short *fields[] = {&t.te_font, &t.te_fontid, &t.te_just, &t.te_color,
                       &t.te_fontsize, &t.te_thickness, &t.te_txtlen, &t.te_tmplen};
    for (int k = 0; k < 8; ++k) *fields[k] = static_cast<short>(b.word(at + 12 + 2 * k));
  }
  return true;
}

// Objects: the ob_spec by type (pointing into the arrays read before), and
// the coordinates in pixels of the system font.
bool read_objects(const Bytes &b, const Header &hd, char *base, Resource *res) {
  const uint16_t *h = hd.h;
  const int cw = host::font_width(), ch = host::font_height();
  res->objects.resize(hd.nobs);
  for (size_t i = 0; i < hd.nobs; ++i) {
    size_t at = h[H_OBJECT] + i * kObj;
    OBJECT &o = res->objects[i];
    o.ob_next = static_cast<short>(b.word(at));
    o.ob_head = static_cast<short>(b.word(at + 2));
    o.ob_tail = static_cast<short>(b.word(at + 4));
    o.ob_type = b.word(at + 6);
    o.ob_flags = b.word(at + 8);
    o.ob_state = b.word(at + 10);
    // An indirect ob_spec would be a pointer the file cannot hold.
    if (o.ob_flags & OF_INDIRECT) return false;
    uint32_t spec = b.lword(at + 12);
    long k;
    switch (o.ob_type & 0xFF) {
      case G_BOX: case G_IBOX: case G_BOXCHAR:
        o.ob_spec.index = static_cast<long>(spec);
        break;
      case G_STRING: case G_BUTTON: case G_TITLE:
        if (!b.string_at(spec)) return false;
        o.ob_spec.free_string = base + spec;
        break;
      case G_TEXT: case G_BOXTEXT: case G_FTEXT: case G_FBOXTEXT:
        if ((k = Bytes::element(spec, h[H_TEDINFO], hd.nted, kTed)) < 0) return false;
        o.ob_spec.tedinfo = &res->teds[k];
        break;
      case G_IMAGE:
        if ((k = Bytes::element(spec, h[H_BITBLK], hd.nbb, kBit)) < 0) return false;
        o.ob_spec.bitblk = &res->bits[k];
        break;
      case G_ICON:
        if ((k = Bytes::element(spec, h[H_ICONBLK], hd.nib, kIcon)) < 0) return false;
        o.ob_spec.iconblk = &res->icons[k];
        break;
      default:
        // G_USERDEF needs a drawing routine that only a program can give;
        // other types are unknown.
        return false;
    }
    o.ob_x = fix_coord(b.word(at + 16), cw);
    o.ob_y = fix_coord(b.word(at + 18), ch);
    o.ob_width = fix_coord(b.word(at + 20), cw);
    o.ob_height = fix_coord(b.word(at + 22), ch);
    // A size below zero is no object's (a negative pixel offset larger than
    // the characters): every consumer may take sizes as they stand.
    if (o.ob_width < 0 || o.ob_height < 0) return false;
  }
  return true;
}

// The tree index (every tree sound), the free string table, and the free
// images (not handed out, but a sound file's are sound).
bool read_tables(const Bytes &b, const Header &hd, char *base, Resource *res) {
  const uint16_t *h = hd.h;
  res->trees.resize(hd.ntree);
  for (size_t i = 0; i < hd.ntree; ++i) {
    long k = Bytes::element(b.lword(h[H_TRINDEX] + 4 * i), h[H_OBJECT], hd.nobs, kObj);
    if (k < 0 || check_tree(b, h[H_OBJECT], hd.nobs, static_cast<size_t>(k)) == 0) return false;
    res->trees[i] = &res->objects[k];
  }
  res->strings.resize(hd.nstring);
  for (size_t i = 0; i < hd.nstring; ++i) {
    uint32_t off = b.lword(h[H_FRSTR] + 4 * i);
    if (!b.string_at(off)) return false;
    res->strings[i] = base + off;
  }
  for (size_t i = 0; i < hd.nimages; ++i)
    if (Bytes::element(b.lword(h[H_FRIMG] + 4 * i), h[H_BITBLK], hd.nbb, kBit) < 0) return false;
  return true;
}

// Validates the whole file and builds the loaded copy, stage by stage; null
// when the file is not a sound resource.
std::unique_ptr<Resource> build(std::unique_ptr<char[]> data, size_t size) {
  Bytes b{reinterpret_cast<const uint8_t *>(data.get()), size};
  Header hd;
  if (!read_header(&b, size, &hd)) return nullptr;
  auto res = std::make_unique<Resource>();
  char *base = data.get();
  if (!read_images(b, hd, base, res.get()) || !read_teds(b, hd, base, res.get()) ||
      !read_objects(b, hd, base, res.get()) || !read_tables(b, hd, base, res.get()))
    return nullptr;
  res->file = std::move(data);
  return res;
}

// Reads a whole file of at most the format's 65535 bytes into a buffer of
// exactly its size; false when it cannot be opened or read.
bool read_file(const std::string &path, std::unique_ptr<char[]> *out, size_t *size) {
  FILE *f = sys_open_regular(path.c_str());  // never waits on a FIFO put in its place
  if (!f) return false;
  std::vector<char> buf(0x10000);
  size_t n = std::fread(buf.data(), 1, buf.size(), f);
  bool ok = !std::ferror(f);
  std::fclose(f);
  if (!ok) return false;
  out->reset(new char[n ? n : 1]);
  std::memcpy(out->get(), buf.data(), n);
  *size = n;
  return true;
}

bool is_file(const std::string &path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string host::shel_find(const std::string &name) {
  if (name.empty()) return "";
  if (name.find('/') != std::string::npos) return is_file(name) ? name : "";
  if (!host::booted()) return "";
  for (const std::string *dir : {&host::config().appdir, &host::config().datadir})
    if (!dir->empty() && is_file(*dir + name)) return *dir + name;
  return "";
}

extern "C" {

short mt_rsrc_load(const char *name, short * /*global*/) {
  if (!name || !*name) return 0;
  std::unique_ptr<char[]> data;
  size_t size = 0;
  // As GEM's rsrc_load: the file is found by shel_find.
  const std::string path = host::shel_find(name);
  if (path.empty() || !read_file(path, &data, &size)) return 0;
  std::unique_ptr<Resource> res = build(std::move(data), size);
  if (!res) return 0;
  if (loaded) earlier.push_back(std::move(loaded));
  loaded = std::move(res);
  return 1;
}

short mt_rsrc_free(short * /*global*/) {
  if (!loaded) return 0;
  loaded.reset();
  earlier.clear();
  return 1;
}

// As the AES answers: for a tree the address of its root object; for an
// object, TEDINFO, ICONBLK or BITBLK (numbered across the whole file) the
// record's address; for a free string the address of its entry in the
// file's table of free strings, the pointer to the text. Free images and the
// addresses of single fields are not handed out.
short mt_rsrc_gaddr(short type, short index, void *addr, short * /*global*/) {
  if (!addr) return 0;
  void *found = nullptr;
  if (loaded && index >= 0) {
    const size_t i = static_cast<size_t>(index);
    Resource &r = *loaded;
    switch (type) {
      case R_TREE: if (i < r.trees.size()) found = r.trees[i]; break;
      case R_OBJECT: if (i < r.objects.size()) found = &r.objects[i]; break;
      case R_TEDINFO: if (i < r.teds.size()) found = &r.teds[i]; break;
      case R_ICONBLK: if (i < r.icons.size()) found = &r.icons[i]; break;
      case R_BITBLK: if (i < r.bits.size()) found = &r.bits[i]; break;
      case R_FRSTR: if (i < r.strings.size()) found = &r.strings[i]; break;
      default: break;
    }
  }
  std::memcpy(addr, &found, sizeof found);
  return found ? 1 : 0;
}

}  // extern "C"
