#pragma once

// The program's own printf-style formatter. Formats come from data (unit catalogue, field
// definitions), so they are never handed to the C library: only the conversions below are
// understood, arguments are typed, and anything that does not fit raises EConvertError.

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

// A text that is not a number, or a format that does not fit its arguments.
class EConvertError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One typed argument of Format: a real, a whole number or a text. A text argument refers to
// the caller's characters, so an argument list lives only for the call it is made for.
class FormatArg
{
public:
    enum class Kind { Real, Integer, Text };

    template<std::floating_point T>
    FormatArg(T value) : m_kind(Kind::Real), m_real(value)
    {}
    template<std::integral T>
    requires(!std::same_as<T, bool>) FormatArg(T value)
        : m_kind(Kind::Integer), m_integer(static_cast<std::int64_t>(value))
    {}
    FormatArg(std::string_view text) : m_kind(Kind::Text), m_text(text) {}
    FormatArg(const char *text) : m_kind(Kind::Text), m_text(text) {}
    FormatArg(const std::string &text) : m_kind(Kind::Text), m_text(text) {}

    Kind kind() const { return m_kind; }
    long double real() const { return m_real; }
    std::int64_t integer() const { return m_integer; }
    std::string_view text() const { return m_text; }

private:
    Kind m_kind;
    long double m_real = 0;
    std::int64_t m_integer = 0;
    std::string_view m_text;
};

// Applies a printf-style format to typed arguments and gives the text.
//
// Literal text is copied, "%%" gives "%", and each conversion
//   % [flags: - + blank 0 #] [width] [. precision] letter
// takes the next argument. Letters, in either case:
//   f  a real in fixed notation (default precision 6)       "%0.3f" of 2.5 gives "2.500"
//   g  a real with at most `precision` significant digits   "%0.5g" of 1234567 gives "1.2346e+06"
//   d  a whole number (a precision gives the minimum digits)
//   s  a text (a precision cuts it)
// Upper-case F and G write INF/NAN and the exponent letter in capitals; D and S are as d and s.
// The decimal separator is always "."; halfway cases round to even on the exact binary value.
//
// Raises EConvertError when a conversion letter is unknown, the format ends inside a
// conversion, an argument is missing, or an argument is of the wrong kind (a real for "%d", a
// whole number for "%f", a number for "%s", a text for a numeric conversion). Arguments left
// over after the last conversion are ignored.
std::string Format(std::string_view format, std::initializer_list<FormatArg> args);

// Format with an argument list built at run time.
std::string FormatList(std::string_view format, std::span<const FormatArg> args);
