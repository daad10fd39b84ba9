// What the C++20 code of the format library uses and the C++ library of
// Debian's emscripten (libc++ of LLVM 13) does not have yet: std::bit_cast
// and std::from_chars for floating point. The web build includes this header
// before every C++ file; where the library has them, it adds nothing.
#pragma once

#ifdef __cplusplus
#include <version>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>
#include <system_error>
#include <type_traits>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
  requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>)
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif

#if !defined(__cpp_lib_to_chars)
namespace std {
// Decimal text only, as from_chars reads it: no leading blanks or '+', no
// hexadecimal prefix; out of range leaves value as it was. The module runs
// in the "C" locale, so strtod's decimal point is '.'.
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
  if (first == last || !(*first == '-' || *first == '.' || (*first >= '0' && *first <= '9') ||
                         *first == 'i' || *first == 'I' || *first == 'n' || *first == 'N'))
    return {first, errc::invalid_argument};
  const string text(first, last);
  if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    value = 0;
    return {first + 1, errc()};
  }
  char* end = nullptr;
  errno = 0;
  const double parsed = strtod(text.c_str(), &end);
  if (end == text.c_str()) return {first, errc::invalid_argument};
  const char* stop = first + (end - text.c_str());
  if (errno == ERANGE) return {stop, errc::result_out_of_range};
  value = parsed;
  return {stop, errc()};
}
}  // namespace std
#endif
#endif
