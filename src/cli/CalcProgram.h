#pragma once

// strativo-calc: the composite designer's reading, calculation and writing on the command line.
//
//   strativo-calc [--materials FILE] [--composites FILE] [--imperial] [--json | --csv]
//                 [--check] [--dynamic] [--period H] [--no-surface-films]
//                 [--profile --inside T --outside T [--rh PERCENT]] [NAME...]
//   strativo-calc --refresh [--materials FILE] [--composites FILE] [--imperial] [--json | --csv]
//   strativo-calc --idf [--materials FILE] [--composites FILE] [NAME...]
//   strativo-calc --help | --version
//
// Every named composite (all when none is named, in sorted order) is read and recalculated as
// the designer does on reading it, and printed as a table, as JSON or as CSV. The files default
// to the installed shared data folder's materials.dat and composition.dat. --idf writes them as
// EnergyPlus input instead (IdfExport.h); --output FILE replaces FILE atomically with what would
// go to standard output.
//
// Exit status: 0 done; 1 --check found problems; 2 the command line is wrong; 3 an input
// file, a composite named on the command line or a value out of range (InputRanges.h) cannot
// be used (nothing is written); 4 the composites database or the output file cannot be
// written; 5 --idf left out a composite it cannot export whole; 6 a composite is incomplete:
// a material is missing or (among all composites) a layer line cannot be read; it is marked
// in the output without results, and --refresh leaves it as stored. Where several of 1, 5 and
// 6 apply, the highest.

#include <iosfwd>
#include <string>
#include <vector>

enum TCalcExit : int {
    ceOk = 0,
    ceCheckFailed = 1,
    ceUsage = 2,
    ceBadInput = 3,
    ceWriteFailed = 4,
    ceNotExported = 5,
    ceIncomplete = 6,
};

// Runs the program on its arguments (without the program's own name), writing its output to
// `out` and its messages to `err`. `programFile` is the program file's path: the default files
// lie in the shared data folder worked out from its folder, and --version reads its version
// record.
int RunCalc(const std::vector<std::string> &args, std::ostream &out, std::ostream &err,
            const std::string &programFile);

// The default shared data folder for a program file (ending with "/"): the maker's folder that
// its folder lies in, followed by "Common Files/".
std::string SharedDataFolderFor(const std::string &programFile);
