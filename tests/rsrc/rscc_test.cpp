// The resource compiler's reaction to sources: a sound one gives a file, each
// fault gives a message naming the line and leaves no file behind.
#include <gtest/gtest.h>

#include <filesystem>

#include "support.h"

using namespace rsrc_test;

namespace {

const char *const kGood =
    "tree\n"
    "  box w=10 h=4\n"
    "    string x=1 y=1 w=4 h=1 text=\"ok\"\n"
    "freestr \"hello\"\n";

TEST(Rscc, SoundSourceGivesAFile) {
  TempDir dir;
  const std::string out = dir.file("OUT.RSC");
  Outcome r = compile(dir, kGood, out);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "");
  std::vector<uint8_t> b = read_bytes(out);
  ASSERT_GE(b.size(), 36u);
  EXPECT_EQ(header(b, H_RSSIZE), b.size());
  EXPECT_EQ(header(b, H_NOBS), 2u);
  EXPECT_EQ(header(b, H_NTREE), 1u);
  EXPECT_EQ(header(b, H_NSTRING), 1u);
  EXPECT_FALSE(std::filesystem::exists(out + ".tmp"));
}

TEST(Rscc, LineEndsCommentsAndContinuationsDoNotChangeTheFile) {
  TempDir dir;
  const std::string plain = dir.file("PLAIN.RSC"), dressed = dir.file("DRESSED.RSC");
  ASSERT_EQ(compile(dir,
                    "tree\n  box w=10 h=4\n    string w=4 h=1 text=\"a # b\"\n"
                    "freestr \"one two\"\n",
                    plain).status,
            0);
  ASSERT_EQ(compile(dir,
                    "# a comment\r\ntree   # the first tree\r\n\r\n  box w=10 \\\r\n h=4\r\n"
                    "    string w=4 h=1 text=\"a # b\"  # not part of the text\r\n"
                    "freestr \"one\" \" two\"\r\n",
                    dressed).status,
            0);
  EXPECT_EQ(read_bytes(plain), read_bytes(dressed));
}

struct Bad {
  const char *what;
  const char *source;
  int line;             // the line the message names
  const char *message;  // a part of the message
};

const Bad kBad[] = {
    {"unknown type", "tree\n  box w=1 h=1\n    blob\n", 3, "'blob' is not an object type"},
    {"wrong object number", "tree\n  box\n    string @5 text=\"a\"\n", 3, "is number 1, not 5"},
    {"wrong tree number", "tree @1\n  box\n", 1, "this tree is number 0, not 1"},
    {"wrong free string number", "freestr \"a\"\nfreestr @3 \"b\"\n", 2, "number 1, not 3"},
    {"string not closed", "tree\n  box\n    string text=\"abc\n", 3, "not closed"},
    {"string without text", "tree\n  box\n    string x=1\n", 3, "needs text="},
    {"text on a box", "tree\n  box text=\"a\"\n", 2, "'text' does not apply to objects of type box"},
    {"spec on a string", "tree\n  box\n    string spec=1 text=\"a\"\n", 3, "'spec' does not apply"},
    {"unknown key", "tree\n  box colour=3\n", 2, "unknown key 'colour'"},
    {"unknown word", "tree\n  box shiny\n", 2, "unknown word 'shiny'"},
    {"characters out of range", "tree\n  box x=256\n", 2, "outside 0 to 255"},
    {"pixels out of range", "tree\n  box x=1+200\n", 2, "outside -128 to 127"},
    {"not a number", "tree\n  box w=ten\n", 2, "is not a number"},
    {"second root", "tree\n  box\n  box\n", 3, "one root"},
    {"indentation between levels", "tree\n  box\n      ibox\n    ibox\n", 4,
     "indentation matches no enclosing object"},
    {"object outside a tree", "  box\n", 1, "object outside a tree"},
    {"tree without objects", "# empty\ntree\ntree\n  box\n", 2, "tree without objects"},
    {"last tree without objects", "tree\n  box\ntree\n", 3, "tree without objects"},
    {"unknown statement", "menu\n", 1, "'menu' is not a statement"},
    {"tab in indentation", "tree\n\tbox\n", 2, "tab character"},
    {"character outside ASCII", "freestr \"caf\xC3\xA9\"\n", 1, "outside printable ASCII"},
    {"unknown escape", "freestr \"a\\n\"\n", 1, "unknown escape"},
    {"zero byte", "freestr \"a\\x00\"\n", 1, "\\x00 cannot be part"},
    {"image data too short", "tree\n  image wb=2 hl=2 data=\"FFFF\"\n", 2, "has 1 words, wb and hl ask for 2"},
    {"odd image width", "tree\n  image wb=3 hl=1 data=\"FFFF\"\n", 2, "wb= must be even"},
    {"icon mask too short", "tree\n  icon wicon=16 hicon=2 text=\"\" data=\"1 2\" mask=\"1\"\n", 2,
     "icon mask has 1 words, wicon and hicon ask for 2"},
    {"icon width not whole words", "tree\n  icon wicon=20 hicon=1 text=\"\"\n", 2, "a multiple of 16"},
    {"icon field on a box", "tree\n  box wicon=16\n", 2, "'wicon' does not apply to objects of type box"},
    {"mask on an image", "tree\n  image mask=\"1\"\n", 2, "'mask' does not apply to objects of type image"},
    {"bad hex word", "tree\n  image wb=2 hl=1 data=\"FFFFF\"\n", 2, "not a 16-bit hex word"},
    {"number for a string key", "tree\n  box\n    string text=5\n", 3, "takes a quoted string"},
    {"error after a continued line", "freestr \"a\"\\\n  \"b\"\nbogus\n", 3, "'bogus' is not a statement"},
    {"stray byte outside a string", "tree\n  box \xFE\n", 2, "unexpected character 0xFE"},
    {"stray printable character", "tree\n  box ;\n", 2, "unexpected character ';'"},
};

TEST(Rscc, FaultsNameTheLineAndLeaveNoFile) {
  for (const Bad &c : kBad) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string out = dir.file("OUT.RSC");
    write_file(out, "stale");  // a file from an earlier run must not survive
    Outcome r = compile(dir, c.source, out);
    EXPECT_EQ(r.status, 1);
    const std::string where = dir.file("src.rsd") + ":" + std::to_string(c.line) + ": ";
    EXPECT_EQ(r.output.rfind(where, 0), 0u) << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

TEST(Rscc, MissingSourceAndBadArguments) {
  TempDir dir;
  const std::string out = dir.file("OUT.RSC");
  std::string cmd = std::string("'") + RSCC_PATH + "' '" + dir.file("none.rsd") + "' -o '" + out +
                    "' 2>/dev/null";
  EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 1);
  EXPECT_FALSE(std::filesystem::exists(out));
  cmd = std::string("'") + RSCC_PATH + "' 2>/dev/null";
  EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 2);
}

TEST(Rscc, TooLargeForTheFormat) {
  TempDir dir;
  std::string src;
  const std::string big(200, 'x');
  for (int i = 0; i < 400; ++i) src += "freestr \"" + big + "\"\n";
  const std::string out = dir.file("OUT.RSC");
  Outcome r = compile(dir, src, out);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("the format holds 65535"), std::string::npos) << r.output;
  EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
