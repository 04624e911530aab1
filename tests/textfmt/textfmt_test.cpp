// The resource's templates: valid ones come out as snprintf makes them,
// hostile ones come out as text and never reach past the buffer.
#include "app/textfmt.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using revazi::FmtArg;
using revazi::fmt_i64;
using revazi::fmt_int;
using revazi::fmt_template;

namespace {

std::string format(const char *tmpl, std::vector<FmtArg> args, size_t size = 256) {
  std::vector<char> buf(size + 16, '#');
  size_t n = fmt_template(buf.data(), size, tmpl, args.data(), int(args.size()));
  EXPECT_EQ(buf[n], '\0');
  EXPECT_EQ(std::strlen(buf.data()), n);
  EXPECT_LT(n, size);
  for (size_t i = size; i < buf.size(); ++i) EXPECT_EQ(buf[i], '#') << "written past the end at " << i;
  return std::string(buf.data(), n);
}

// The argument lists the program's templates are read with.
struct ValidCase {
  const char *tmpl;
  int64_t a, b;
  int c;
};

// One int: the title and the level-cleared line.
TEST(FmtTemplate, MatchesSnprintfForOneInt) {
  const ValidCase cases[] = {
      {"Revazi - Level %d", 0, 0, 7},     {"Level %i cleared!", 0, 0, 12},
      {"%d", 0, 0, 0},                    {"%d", 0, 0, INT_MIN},
      {"%d", 0, 0, INT_MAX},              {"[%5d]", 0, 0, 42},
      {"[%-5d]", 0, 0, 42},               {"[%05d]", 0, 0, -42},
      {"[%+d]", 0, 0, 3},                 {"[% d]", 0, 0, 3},
      {"[%+ d]", 0, 0, 3},                {"[%.3d]", 0, 0, 7},
      {"[%.0d]", 0, 0, 0},                {"[%.d]", 0, 0, 0},
      {"[%5.0d]", 0, 0, 0},               {"[%08.3d]", 0, 0, -5},
      {"[%-08d]", 0, 0, 5},               {"[%--+6.2i]", 0, 0, -1},
      {"100%% at %d%%", 0, 0, 9},         {"", 0, 0, 1},
      {"no conversion", 0, 0, 1},
  };
  for (const ValidCase &c : cases) {
    char want[256];
    std::snprintf(want, sizeof want, c.tmpl, c.c);
    EXPECT_EQ(format(c.tmpl, {fmt_int(c.c)}), want) << c.tmpl;
  }
}

// Score, best and pursuers left: the line while playing.
TEST(FmtTemplate, MatchesSnprintfForTwoI64AndInt) {
  const ValidCase cases[] = {
      {"Score: %ld  Best: %ld  Zyroks: %d", 120, 4500, 35},
      {"Score: %lld  Best: %lld  Zyroks: %i", -1, INT64_MAX, 150},
      {"%Ld/%Ld/%d", INT64_MIN, 0, -3},
      {"[%12ld|%-12lld|%3d]", 9876543210LL, -9876543210LL, 5},
      {"[%+020ld|%.15lld|%-+4d]", 1234567890123LL, 77, 0},
      {"%%%ld%%%ld%%%d%%", 1, 2, 3},
  };
  for (const ValidCase &c : cases) {
    char want[256];
    std::snprintf(want, sizeof want, c.tmpl, (long long)c.a, (long long)c.b, c.c);
    // %ld takes a long, which is 64 bits wide here, as wide as long long.
    static_assert(sizeof(long) == sizeof(long long));
    EXPECT_EQ(format(c.tmpl, {fmt_i64(c.a), fmt_i64(c.b), fmt_int(c.c)}), want) << c.tmpl;
  }
}

// Too small a buffer: the same prefix snprintf keeps, and always terminated.
TEST(FmtTemplate, TruncatesLikeSnprintf) {
  const char *tmpl = "Score: %lld  Best: %lld  Zyroks: %d";
  for (size_t size = 1; size < 48; ++size) {
    char want[64];
    std::snprintf(want, size, tmpl, 123456LL, -7LL, 99);
    EXPECT_EQ(format(tmpl, {fmt_i64(123456), fmt_i64(-7), fmt_int(99)}, size), want) << size;
  }
  char untouched = 'x';
  EXPECT_EQ(fmt_template(&untouched, 0, "abc", nullptr, 0), 0u);
  EXPECT_EQ(untouched, 'x');
}

struct HostileCase {
  const char *tmpl;
  const char *want;
};

// Templates that printf would read past its arguments with, or write with:
// each comes out as text and uses no argument.
TEST(FmtTemplate, HostileConversionsStayText) {
  const HostileCase cases[] = {
      {"%s", "%s"},
      {"%n", "%n"},
      {"%p", "%p"},
      {"%x %u %c %f", "%x %u %c %f"},
      {"%*d", "%*d"},
      {"%.*d", "%.*d"},
      {"%5s|%d", "%5s|7"},       // the int goes to the first %d that fits
      {"%ld", "%ld"},            // a 64-bit conversion for an int argument
      {"%hd %hhd %jd %zd", "%hd %hhd %jd %zd"},
      {"%#d", "%#d"},
      {"%d %d %d", "7 %d %d"},   // conversions beyond the arguments
      {"%1$d", "%1$d"},
      {"%", "%"},
      {"50%", "50%"},
      {"%5", "%5"},
      {"%-", "%-"},
      {"%5%", "%5%"},
      {"%lll", "%lll"},
  };
  for (const HostileCase &c : cases) EXPECT_EQ(format(c.tmpl, {fmt_int(7)}), c.want) << c.tmpl;
}

TEST(FmtTemplate, WrongKindsStayText) {
  // An int conversion for a 64-bit argument, and the int after it left over.
  EXPECT_EQ(format("%d of %lld", {fmt_i64(5), fmt_int(6)}), "%d of 5");
  EXPECT_EQ(format("%lLd %llld", {fmt_i64(5)}), "%lLd %llld");
  EXPECT_EQ(format("%d", {}), "%d");
  EXPECT_EQ(format("%d", {fmt_int(1)}, 1), "");
}

// Widths far beyond the buffer fill it and stop; nothing overflows.
TEST(FmtTemplate, HugeWidthsAreBounded) {
  EXPECT_EQ(format("%99999999999999999999d", {fmt_int(1)}, 16), std::string(15, ' '));
  EXPECT_EQ(format("%-2147483648dX", {fmt_int(1)}, 8), "1      ");
  EXPECT_EQ(format("%.4000000000lld", {fmt_i64(3)}, 10), std::string(9, '0'));
}

TEST(FmtTemplate, NullTemplateGivesEmptyText) {
  EXPECT_EQ(format(nullptr, {fmt_int(1)}), "");
}

}  // namespace
