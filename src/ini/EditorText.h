#pragma once

// Text rules of the INI text editor that need no window: which encoding a file's bytes are shown
// in, which line end new lines get, where a smart tab stops and where a line's trailing blanks
// begin. Files are bytes; the editor keeps them unchanged except where the user edits.

#include "FileIO.h"
#include "IniText.h"

#include <string>
#include <string_view>

namespace EditorText {

// What reading a file for the editor gave.
struct FileRead
{
    enum class Outcome { Read, Missing, Unreadable };
    Outcome Result = Outcome::Read;
    FileIO::FileBytes Bytes;
    // Why the file could not be read, a sentence for the user ("It is a folder, not a file.");
    // empty when it was read.
    std::string Problem;
};

// Reads a whole file for editing. Only a regular file is read: a folder, pipe, socket or device
// is refused without reading from it or waiting on it, since a pipe waits for a writer, a device
// may have no end, and neither holds a text that could be saved back.
FileRead ReadFile(const std::string &path);

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF). Other files are shown one byte per character.
bool IsValidUtf8(std::string_view bytes);

enum class LineEnd { CrLf, Lf, Cr };

// The line end of the first line that has one; `fallback` for text without line ends. New lines
// typed into a file get it, so a file keeps its convention.
LineEnd FirstLineEnd(std::string_view bytes, LineEnd fallback = LineEnd::CrLf);

// The column a Tab typed at `column` moves to: the start of the next word of `above` (the
// nearest line above that reaches past `column`) after `column`; -1 when that line has none.
// Columns count bytes.
int SmartTabColumn(std::string_view above, int column);

// The position where the line's trailing spaces and tabs begin (the line's length when there
// are none).
std::size_t TrailingBlankStart(std::string_view line);

} // namespace EditorText
