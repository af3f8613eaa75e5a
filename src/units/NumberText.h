#pragma once

// Number text: how many decimals to show, what a format produces, cleaning typed text for the
// number reader, reading one value or a "first/second" pair, and cutting delimited text into
// fields. Free functions without state. Positions are 1-based, 0 meaning "not found".
// Numbers are written and read with "." whatever the C locale.

#include "Format.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// How a real value is formatted by a numeric field.
enum TFormatType : std::uint8_t {
    ft_Auto = 0,         // fixed, with as many decimals as the field's significant digits need
    ft_Fixed = 1,        // always the field's format string
    ft_AutoOverride = 2, // the format string for large values, ft_Auto for small ones
    ft_Manual = 3,       // always the format string, which a change of units never replaces
};

// How often ch occurs in text.
int CountChar(char ch, std::string_view text);

// Position of the last ch in text, 0 if none.
int LastCharPos(char ch, std::string_view text);

// The text with every blank (code 32) removed; tabs stay.
std::string RemoveSpaces(std::string_view text);

// Number of decimals that show `value` with `sigDigs` significant digits, at most
// `maxDecimals`. The value is first written with `maxDecimals` decimals; when one character
// stands before the point (0.5, 7.25) the answer is the position of the first non-zero
// character from the third on (3 when there is none), regardless of `sigDigs`: 0.5 gives 3,
// 0.05 gives 4. Otherwise `sigDigs` less the characters before the point (a minus sign counts),
// at least 0: with sigDigs 5, 12.345678 gives 3 and -0.5 gives 3. A negative `maxDecimals`
// counts as 0.
int DecimalsForSigDigs(int sigDigs, int maxDecimals, long double value);

// "%0." + DecimalsForSigDigs(sigDigs, maxDecimals, value) + "f".
std::string SigDigsFormat(int sigDigs, int maxDecimals, long double value);

// The digit that follows the first "." of the format (the format's first character when it has
// no point), 0 when that is not a digit. "%0.3f" gives 3, "%0.12f" gives 1, "%s" gives 0.
int FormatDecimals(std::string_view format);

// Format kinds. Each looks at every character of the format, so "%0.1f kg/s" is a string, a
// float and a pair format at once; a numeric field tests string, pair, integer, float in turn.
bool IsStringFormat(std::string_view format);  // holds "s" or "S"
bool IsIntegerFormat(std::string_view format); // holds "d" or "D"
bool IsGeneralFormat(std::string_view format); // holds "g" or "G"
bool IsFloatFormat(std::string_view format);   // holds "f" or "F", or is a general format
bool IsPairFormat(std::string_view format);    // holds "/"

// Turns typed text into text for the number reader: blanks go; a pair is cleaned part by part
// around its first "/" (later ones go, an empty part becomes "0"); an empty text becomes "0";
// "e" becomes "E" and only the first "E" stays; a "-" stays only as the first character or
// directly after an "E" past the first character; a lone "-" becomes "0"; only the first "."
// stays; a leading "E" gets a "1" in front; a "." in the exponent goes and an exponent beyond
// +-300 is cut to the two characters after the "E" ("1E999" gives "1E99", "1E-500" "1E-5").
// Other stray characters stay, for the reader to reject.
// Raises EConvertError when the exponent is not a whole number ("1E-").
std::string CleanNumberText(std::string_view text);

// Reads a number: optional sign, digits with an optional point, optional exponent
// ("E" or "e", optional sign, digits); blanks and control characters around it are allowed. ".5"
// and "5." read. Raises EConvertError on empty or malformed text and on a value too large for a
// double.
double ParseNumber(std::string_view text);

// Reads "first/second" or a single value. Without a "/" the text is one number: `first` gets
// it, `second` is left as it was, and the result is false. Otherwise the text before the first
// "/" is `first`, the text after it `second`, and the result is true.
// Raises EConvertError (leaving both values untouched) when a part is not a number ("3/").
bool ParseValuePair(std::string_view text, double &first, double &second);

// The n-th field (n from 1) of delimited text, scanning from the start with blanks and control
// characters trimmed around the scan; n <= 0 gives the empty text. A field keeps blanks that
// stand just before its delimiter. Asking beyond the last field gives the empty text, except
// after a trailing delimiter: field 3 of "a,b," is "b", because the scan stops when nothing
// is left.
std::string NthField(int n, char delim, std::string_view text);

// The fields of delimited text: the text is trimmed (codes 0 to 32) at both ends and again
// after each delimiter; a field keeps blanks that stand before its delimiter; an empty last
// field is dropped. "a, b ,c," gives "a", "b ", "c"; "a,,b" gives "a", "", "b"; "" gives none.
std::vector<std::string> SplitFields(std::string_view text, char delim);
