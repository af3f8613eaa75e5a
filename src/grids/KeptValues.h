#pragma once

// The exact held values an edit grid keeps beside the cells it wrote: for each cell whose text
// alone would not give its value back (a rounded display), what the field wrote there
// (TWrittenValue: the text and the exact held value). They serve a change of units only, so
// that switching units back and forth changes no value; the entries follow the rows and columns
// when these move. Plain C++, no widget.

#include "TxFields.h"

#include <cstdint>
#include <map>

class TKeptValues
{
public:
    // The entry of a cell, null when none.
    const TWrittenValue *Get(int32_t col, int32_t row) const;
    void Put(int32_t col, int32_t row, TWrittenValue value);
    void Forget(int32_t col, int32_t row);
    void ForgetColumn(int32_t col);
    void Clear() { m_rows.clear(); }
    // Number of entries.
    std::size_t Count() const;

    // As the grid moves a row or column: the one at `from` goes to `to`, those between shift by
    // one towards `from`.
    void MoveRow(int32_t from, int32_t to);
    void MoveColumn(int32_t from, int32_t to);

private:
    using Row = std::map<int32_t, TWrittenValue>; // by column
    template<class Map>
    static void Move(Map &map, int32_t from, int32_t to);

    std::map<int32_t, Row> m_rows; // by row
};
