#pragma once

// The text form of a grid's persisted layout lists, the widths, format strings and heights it
// keeps per column and row. One list per line, in this order, each only when the grid has it:
//
//   ColWidths = (32 153 47 54 53 53 45)
//   ColFormatStr = ('%S' '%0.1f' 'it''s' 'tab'#9'stop')
//   RowHeights = (16 16 24)
//
// Sizes are decimal integers, at most MaxCellSize in magnitude. A text is quoted with ' (a
// quote inside doubled); characters below 32 and 127 stand outside the quotes as # and their
// code; the text is UTF-8. Reading accepts any spacing and line breaks between the tokens.
// Anything else (an unknown or repeated list, a missing bracket, a number out of range, a
// broken text) raises EStreamError naming the list.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class EStreamError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct GridLayoutLists
{
    std::optional<std::vector<int32_t>> ColWidths;
    std::optional<std::vector<std::string>> ColFormatStr;
    std::optional<std::vector<int32_t>> RowHeights;
};

std::string writeLayoutLists(const GridLayoutLists &lists);
GridLayoutLists readLayoutLists(std::string_view text);
