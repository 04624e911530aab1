// Bounded, checked formatting of the text templates read from the resource
// file. A template comes from a file and is not trusted: only the conversions
// that fit the argument list the caller expects are filled in, everything
// else comes out as written.
#pragma once

#include <cstddef>
#include <cstdint>

namespace revazi {

// One argument of a template: an int (taken by %d or %i) or a signed 64-bit
// value (taken by %ld, %lld or %Ld).
struct FmtArg {
  enum Kind : unsigned char { Int, Int64 } kind;
  int64_t value;
};
inline FmtArg fmt_int(int v) { return {FmtArg::Int, v}; }
inline FmtArg fmt_i64(int64_t v) { return {FmtArg::Int64, v}; }

// Writes tmpl into buf, at most size - 1 characters and a terminating zero
// (nothing when size is 0). A conversion of flags ("-+ 0"), a decimal width,
// a decimal precision and a length and type that match the next unused
// argument is replaced as snprintf would replace it and uses that argument;
// "%%" is one percent sign. Every other conversion (another type, a width of
// '*', a length that does not match, one beyond the arguments) is copied as
// plain text and uses no argument. Returns the number of characters written.
size_t fmt_template(char *buf, size_t size, const char *tmpl, const FmtArg *args, int nargs);

}  // namespace revazi
