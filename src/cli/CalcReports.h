#pragma once

// strativo-calc's reports: the composites of a run and how each output format prints them.

#include "CalcOptions.h"
#include "CompositeData.h"
#include "Format.h"
#include "LayerChecks.h"
#include "TxConv.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace CalcCli {

struct Composite
{
    TCompositeReading reading;
    TCompositeView view;
    std::vector<LayerFinding> findings;
    // Each layer's material's source text, for --json; none for a missing material.
    std::vector<std::optional<std::string>> sources;
    // Why a layer line cannot be read; empty when the composite was read. Such a composite has
    // no layers and no results.
    std::string unreadable;

    // A composite that cannot be read, or whose layers lack a material, has no results that
    // could be trusted: they are not given.
    bool incomplete() const { return !unreadable.empty() || !reading.Missing.empty(); }
    // Why the results are not given, for the places they would go.
    std::string whyIncomplete() const
    {
        if (!unreadable.empty())
            return "the composite cannot be read";
        std::string missing;
        for (const std::string &name : reading.Missing)
            missing += (missing.empty() ? "" : ", ") + name;
        return "the composite is incomplete (missing: " + missing + ")";
    }
};

struct DisplayUnit
{
    std::string label;
    std::string format;
    double offset = 0;
    double factor = 1;

    DisplayUnit(TUnitsType kind, bool imperial, int base = 0)
    {
        GetUnitsInfo(kind, imperial ? ImperialUnits(kind) : MetricUnits(kind), base, label, offset,
                     factor, format);
    }
    double shown(double value) const { return double(ToDisplay(offset, factor, value)); }
    double held(double value) const { return double(FromDisplay(offset, factor, value)); }
    std::string text(double value) const { return Format(format, {shown(value)}); }
};

// A composite whose layer line cannot be read: its name and why, nothing else.
Composite unreadableComposite(const std::string &name, const ECompositeLineError &error);

// The values of the composite's layers outside the physical bounds, each named with its file,
// composite, layer and value.
std::vector<std::string> rangeProblems(const TCompositeReading &reading,
                                       const std::string &materialsFile);

// Prints the composites in the format the options choose (table, --check, --csv, --json,
// --profile, --dynamic).
void PrintReport(const Options &options, const TDesignerUnits &units, std::ostream &out,
                 const std::vector<Composite> &composites);

} // namespace CalcCli
