/*
 * Runs one strativo-calc invocation from its arguments to an exit status, writing results to out
 * and diagnostics to err. RunCalc parses the options, fills in default database paths, and refuses
 * an output that is one of the databases or temperatures out of range before reading anything;
 * with --refresh it also rewrites the composites database while a TCompositesLock exists. Each
 * composite becomes a Composite whose problems are reported and folded into the status, and the
 * report or EnergyPlus export is built in memory. With --output that text replaces the file in one
 * write at the end, so a run that stops early leaves the file untouched.
 */
#include "CalcProgram.h"

#include "CalcOptions.h"
#include "CalcReports.h"
#include "CompositeData.h"
#include "FileIO.h"
#include "Format.h"
#include "IdfExport.h"
#include "IniText.h"
#include "InputRanges.h"
#include "LayerChecks.h"
#include "NumberText.h"
#include "SurfaceFilms.h"
#include "TemperatureProfile.h"
#include "ThermalDynamics.h"
#include "TxAppPaths.h"
#include "TxVerInfo.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

using namespace CalcCli;

namespace {

// Notes come out as warnings; the designer's error header and one indented line per missing
// material follow only when some are missing.
void reportReading(const TCompositeReading &reading, std::ostream &err)
{
    for (const std::string &note : reading.Notes)
        err << CalcName << ": warning: " << note << '\n';
    if (!reading.Missing.empty()) {
        err << CalcName << ": Materials Database Error in composite \"" << reading.Name
            << "\": The following materials are missing, use the Materials Editor to correct:\n";
        for (const std::string &name : reading.Missing)
            err << "  " << name << '\n';
    }
}

} // namespace

// The program file's folder, ended with a separator, is resolved by MakerFolderOf against the
// program files folder, and "Common Files/" is appended to that.
std::string SharedDataFolderFor(const std::string &programFile)
{
    const std::string folder
        = WithTrailingSeparator(std::filesystem::path(programFile).parent_path().string());
    return MakerFolderOf(folder, ProgramFilesFolderOf()) + "Common Files/";
}

int RunCalc(const std::vector<std::string> &args, std::ostream &out, std::ostream &err,
            const std::string &programFile)
{
    Options o;
    try {
        o = parseOptions(args);
    } catch (const UsageError &e) {
        err << CalcName << ": " << e.what() << "\nTry 'strativo-calc --help'.\n";
        return ceUsage;
    }
    if (o.help) {
        out << UsageText;
        return ceOk;
    }
    if (o.version) {
        try {
            // A program file without a version record throws; this is reported as bad input rather
            // than ending the program.
            const TVerInfoRes info(programFile);
            out << CalcName << " (" << info.ProductNameText() << ") " << info.FileVersionText()
                << '\n';
            return ceOk;
        } catch (const std::exception &e) {
            err << CalcName << ": " << e.what() << '\n';
            return ceBadInput;
        }
    }

    const std::string folder = SharedDataFolderFor(programFile);
    if (o.materials.empty())
        o.materials = folder + "materials.dat";
    if (o.composites.empty())
        o.composites = folder + "composition.dat";

    // The output must not take the place of a database it was made from.
    for (const auto &[file, what] :
         {std::pair{o.materials, "materials"}, {o.composites, "composites"}}) {
        std::error_code error;
        // The non-throwing overload gives false when the paths cannot be compared, as when the
        // output does not exist yet, so a new file passes; comparing file identity rather than
        // text also catches another spelling of a database's path or a link to it.
        if (!o.output.empty() && std::filesystem::equivalent(o.output, file, error)) {
            err << CalcName << ": --output " << o.output << " is the " << what
                << " database; give another file\n";
            return ceUsage;
        }
    }

    // Temperatures beyond the physical bounds are refused as input, before any file is read.
    if (o.profile) {
        const DisplayUnit temperature(utTemperature, o.imperial);
        // Ten digits: -459.67 °F rather than the conversion's -459.66999999999996.
        const auto bound = [&](double celsius) {
            char buffer[32];
            const auto result = std::to_chars(buffer, buffer + sizeof buffer,
                                              temperature.shown(celsius),
                                              std::chars_format::general, 10);
            return std::string(buffer, result.ptr);
        };
        for (const auto &[option, value] :
             {std::pair{"--inside", *o.inside}, {"--outside", *o.outside}}) {
            // Both values are present, since parseOptions refuses --profile without them; each is
            // converted from the display unit to held units for the test, while the message
            // repeats it as given.
            if (!TemperatureRange.Contains(temperature.held(value))) {
                err << CalcName << ": " << option << ": " << RangeNumber(value) << ' '
                    << temperature.label << " is outside the temperatures taken: above "
                    << bound(TemperatureRange.lo) << ' ' << temperature.label << ", up to "
                    << bound(TemperatureRange.hi) << ' ' << temperature.label << '\n';
                return ceBadInput;
            }
        }
    }

    TDesignerUnits units;
    if (o.imperial)
        units.SetUnitSystem(TUnitSystem::Imperial);
    std::vector<std::string> outOfRange;

    std::vector<Composite> composites;
    std::optional<TMaterialsDatabase> materials;
    try {
        // Both files are checked before either is opened, so a missing composites database stops
        // the run instead of reading as an empty list.
        requireReadable(o.materials, "materials");
        requireReadable(o.composites, "composites");
        materials.emplace(o.materials);
        if (o.refresh) {
            // The designer's Refresh, except that a composite that cannot be read or lacks a
            // material keeps what is stored: results calculated without the material would
            // take the place of results calculated with it.
            TCompositesLock lock(o.composites);
            // The lock is made before the file is read and destroyed when this block ends, so it
            // spans reading and WriteAll, and any throw, OutOfRange included, destroys it.
            const TCompositesFile file(o.composites);
            const TNameIndex materialNames(materials->ReadNames());
            std::vector<TCompositeRecord> records;
            const std::vector<std::string> all = file.ReadNames();
            composites.reserve(all.size());
            records.reserve(all.size());
            for (const std::string &name : all) {
                TCompositeReading reading = file.Read(name, *materials, materialNames,
                                                      units.Columns.Field(lcThickness));
                // An unreadable composite is kept for the report but gives no record and no range
                // check.
                if (reading.Error) {
                    composites.push_back(unreadableComposite(name, *reading.Error));
                    continue;
                }
                // Problems of every composite are gathered before the throw below, so one run
                // lists them all.
                for (std::string &problem : rangeProblems(reading, o.materials))
                    outOfRange.push_back(std::move(problem));
                TCompositeView view = ShowComposite(reading, units);
                // Only a composite with every material found gives a record; one lacking a
                // material still reaches the report.
                if (reading.Missing.empty())
                    records.push_back(RecordOf(view));
                composites.push_back({std::move(reading), std::move(view), {}, {}, {}});
            }
            // Nothing is written when a value is out of range.
            if (!outOfRange.empty())
                throw OutOfRange();
            lock.WriteAll(records, file);
        } else {
            const TCompositesFile file(o.composites);
            const std::vector<std::string> all = file.ReadNames();
            std::vector<std::string> names;
            for (const std::string &name : o.names) {
                // Names are resolved against the stored list before any composite is read, so a
                // wrong name stops the run at once; the stored entry all[index], not the given
                // text, is kept.
                const int index = IndexOfName(all, name);
                if (index < 0)
                    throw InputError(o.composites + ": there is no composite named \"" + name
                                     + "\"");
                // A name given twice is one composite.
                if (IndexOfName(names, all[size_t(index)]) < 0)
                    names.push_back(all[size_t(index)]);
            }
            // Without names every stored composite is read, in the order ReadNames gives.
            if (o.names.empty())
                names = all;
            const TNameIndex materialNames(materials->ReadNames());
            composites.reserve(names.size());
            for (const std::string &name : names) {
                TCompositeReading reading = file.Read(name, *materials, materialNames,
                                                      units.Columns.Field(lcThickness));
                if (reading.Error) {
                    // A composite asked for by name is refused as a name that is not there;
                    // among all the others it is marked and the rest go on.
                    if (!o.names.empty())
                        throw *reading.Error;
                    composites.push_back(unreadableComposite(name, *reading.Error));
                    continue;
                }
                for (std::string &problem : rangeProblems(reading, o.materials))
                    outOfRange.push_back(std::move(problem));
                TCompositeView view = ShowComposite(reading, units);
                composites.push_back({std::move(reading), std::move(view), {}, {}, {}});
            }
        }
    } catch (const OutOfRange &) {
        // Reported below with the rest.
    } catch (const InputError &e) {
        err << CalcName << ": " << e.what() << '\n';
        return ceBadInput;
    } catch (const EConvertError &e) {
        err << CalcName << ": " << e.what() << '\n';
        return ceBadInput;
    } catch (const EIniFileException &e) {
        err << CalcName << ": " << e.what() << '\n';
        return ceWriteFailed;
    }

    // Reached both after the refresh's throw and after a plain read, which gathers problems
    // without throwing; either way the run stops before any output is made.
    if (!outOfRange.empty()) {
        for (const std::string &problem : outOfRange)
            err << CalcName << ": " << problem << '\n';
        err << CalcName << ": values outside the physical bounds are not calculated with; "
                           "nothing is written\n";
        return ceBadInput;
    }

    // Statuses are combined with std::max so that the highest found is returned, as the usage text
    // describes.
    int code = ceOk;
    for (Composite &c : composites) {
        if (!c.unreadable.empty()) {
            err << CalcName << ": " << c.unreadable << '\n';
            if (o.refresh)
                err << CalcName << ": composite \"" << c.view.Name << "\" is left as stored\n";
            // Under --idf ceIncomplete is never raised; the export loop decides the status
            // instead.
            if (!o.idf)
                code = std::max<int>(code, ceIncomplete);
            continue;
        }
        reportReading(c.reading, err);
        if (c.incomplete() && !o.idf) {
            if (o.refresh)
                err << CalcName << ": composite \"" << c.view.Name << "\" is left as stored\n";
            code = std::max<int>(code, ceIncomplete);
        }
        if (o.check) {
            c.findings = CheckLayerStack(LayerStackOf(c.reading));
            if (!c.findings.empty())
                code = std::max<int>(code, ceCheckFailed);
        }
        if (o.json) {
            // sources stays parallel to Layers: a layer whose material was not found gets nullopt
            // rather than being skipped, so indexes line up.
            for (const TReadLayer &layer : c.reading.Layers) {
                c.sources.push_back(layer.MaterialFound
                                        ? std::optional(materials->ReadSource(layer.Material))
                                        : std::nullopt);
            }
        }
    }

    std::ostringstream buffer;
    // With --output everything goes to a buffer first, so the file is written whole or not at all,
    // and only after every check has passed.
    std::ostream &target = o.output.empty() ? out : buffer;
    if (o.idf) {
        TIdfExport idf;
        for (const Composite &c : composites) {
            if (!c.unreadable.empty()) {
                err << CalcName << ": composite \"" << c.view.Name
                    << "\" is not exported, as it cannot be read\n";
                // Plain assignment is enough: --idf excludes --check and raises no ceIncomplete,
                // so code here is ceOk or already ceNotExported.
                code = ceNotExported;
                continue;
            }
            const std::vector<std::string> reasons
                = idf.Add(IdfInputOf(c.reading, c.view, *materials));
            if (reasons.empty())
                continue;
            err << CalcName << ": composite \"" << c.view.Name
                << "\" is not exported, as EnergyPlus input cannot carry it whole:\n";
            for (const std::string &reason : reasons)
                err << "  " << reason << '\n';
            code = ceNotExported;
        }
        // When every composite was left out, nothing is written, not even to standard output.
        if (idf.Constructions().empty()) {
            err << CalcName << ": no composite to export; nothing is written\n";
            return ceNotExported;
        }
        std::string version;
        try {
            version = TVerInfoRes(programFile).FileVersionText();
        } catch (const std::exception &) {
            // The program file carries no version record: the comment goes without it.
        }
        target << idf.Text({CalcName, version, o.materials, o.composites});
    } else {
        PrintReport(o, units, target, composites);
    }

    if (!o.output.empty()) {
        // A nonzero result is an error code, which errorText turns into words.
        if (const int error = FileIO::writeFileAtomic(o.output, buffer.view())) {
            err << CalcName << ": Unable to write to " << o.output << ": "
                << FileIO::errorText(error) << '\n';
            return ceWriteFailed;
        }
    }
    // Flushed so that standard output is complete before the status is handed back.
    out.flush();
    return code;
}
