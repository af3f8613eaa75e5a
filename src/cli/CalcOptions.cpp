/*
 * Turns strativo-calc's arguments into an Options record and checks the files a run will read.
 * parseOptions walks the arguments once, sorting them into options, option values and composite
 * names, then refuses combinations a run cannot serve; help and version are returned before those
 * checks. numberArgument recasts a bad number as a UsageError naming its option, so every
 * command-line fault reaches the caller as one exception type. requireReadable is meant to run on
 * each database before it is opened, so that a file that is absent, a folder or unreadable stops
 * the run instead of reading as empty.
 */
#include "CalcOptions.h"

#include "NumberText.h"

#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace CalcCli {

// Printed as it stands by --help; every option it lists is one that parseOptions accepts, so the
// two change together.
const char *const UsageText = R"(Usage: strativo-calc [OPTION]... [NAME]...
Recalculates wall composites exactly as the Strativo composite designer does on reading them
and prints their results: overall heat transfer coefficient Uo, mean heat capacity Cw,
resistance fraction e (Ri/Rt), overall thickness Lo and the number of layers. Without a NAME,
every composite of the composites database, in sorted order.

Files:
  --materials FILE     the materials database (default: materials.dat in the shared data
                       folder of the installation, "<maker folder>/Common Files/")
  --composites FILE    the composites database (default: composition.dat there)

Output:
  --imperial           show every value in imperial units (default: metric)
  --json               print JSON with every layer's values (shape: see the README)
  --csv                print CSV, one row per layer
  --idf                write the composites as EnergyPlus input (Material, Material:NoMass and
                       Construction objects, SI units, surface films left out); a composite
                       that cannot be exported whole is reported and left out (exit status 5)
  --output FILE        write the output to FILE (replaced atomically) instead of standard
                       output
  --check              report layer stacks that a load calculation cannot work with; the exit
                       status is 1 when any is found
  --dynamic            add the periodic thermal properties (EN ISO 13786) of each composite
  --period H           their period in hours (default 24); implies --dynamic
  --profile            add the steady-state temperature profile; needs --inside and --outside
  --inside T           inside air temperature (degrees C, or F with --imperial)
  --outside T          outside air temperature
  --rh PERCENT         relative humidity of the inside air, for its dew point; surface
                       condensation is judged with EN ISO 13788's inside surface resistance
                       0.25 m²K/W
  --no-surface-films   for --profile and --dynamic: add no surface resistance at a face that
                       has no surface layer (default: EN ISO 6946's Rse 0.04 and Rsi 0.13
                       m²K/W, and the output says so)

Changing the composites database:
  --refresh            recalculate every composite with the current materials and write the
                       composites database back as the designer's Refresh does (sorted, in
                       the program's own format); a composite that cannot be read or lacks
                       a material is reported on standard error and left as stored (exit
                       status 6). Nothing is written when a value is out of range.

  --help               show this text and exit
  --version            show the version and exit

A composite that lacks a material, or (when not named) has a layer line that cannot be read,
is marked incomplete in every output and its results are not given; the others are
calculated as ever. Values outside the physical bounds (k 0 or 0.0001 to 1000 W/mK, ro 0 to
25000 kg/m3, cp 0 to 20 kJ/kgK, R 0 to 100 m2K/W per layer, temperatures above -273.15 and up
to 500 C) are refused.

Exit status: 0 done; 1 --check found problems; 2 the command line is wrong; 3 an input file,
a named composite or a value out of range cannot be used (nothing is written); 4 the
composites database or the output file cannot be written; 5 --idf left out a composite it
cannot export; 6 a composite is incomplete (a missing material, a line that cannot be read).
Where several apply, the highest of 1, 5 and 6.
)";

namespace {

// RunCalc catches only UsageError around parseOptions, so a raw EConvertError would escape it;
// recast here with the option and the text, e.g. "--period: 'abc' is not a number".
double numberArgument(const std::string &option, const std::string &text)
{
    try {
        return ParseNumber(text);
    } catch (const EConvertError &) {
        throw UsageError(option + ": '" + text + "' is not a number");
    }
}

} // namespace

Options parseOptions(const std::vector<std::string> &args)
{
    Options o;
    bool namesOnly = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        // A name is any argument after "--", an empty one, a lone "-" or one not starting with
        // '-'; so "-x" is an unknown option, and a composite whose name begins with '-' must
        // follow "--".
        if (namesOnly || arg.empty() || arg[0] != '-' || arg == "-") {
            o.names.push_back(arg);
            continue;
        }
        if (arg == "--") {
            // The "--" itself is dropped, not kept as a name.
            namesOnly = true;
            continue;
        }
        // "--option value" or "--option=value".
        std::string option = arg;
        std::optional<std::string> attached;
        // Only the first '=' splits, so "--output=a=b.csv" names the file "a=b.csv"; "--json="
        // still counts as an attached value and is refused by flag.
        if (const size_t eq = arg.find('='); eq != std::string::npos) {
            option = arg.substr(0, eq);
            attached = arg.substr(eq + 1);
        }
        // Takes the attached text, even an empty one, or else consumes the next argument whatever
        // it looks like: "--materials --json" reads "--json" as the file. Advancing i here keeps
        // the loop from taking that argument as a name.
        const auto value = [&]() -> std::string {
            if (attached)
                return *attached;
            if (i + 1 >= args.size())
                throw UsageError(option + " needs a value");
            return args[++i];
        };
        const auto flag = [&](bool &target) {
            if (attached)
                throw UsageError(option + " takes no value");
            target = true;
        };
        if (option == "--materials")
            o.materials = value();
        else if (option == "--composites")
            o.composites = value();
        else if (option == "--output") {
            o.output = value();
            // Refused because RunCalc reads an empty output as "write to standard output".
            if (o.output.empty())
                throw UsageError("--output needs a file name");
        } else if (option == "--idf")
            flag(o.idf);
        else if (option == "--period") {
            // --period turns --dynamic on, which is why the --idf check below names both; its
            // value is validated only after the loop.
            o.period = numberArgument(option, value());
            o.dynamic = true;
        } else if (option == "--inside")
            o.inside = numberArgument(option, value());
        else if (option == "--outside")
            o.outside = numberArgument(option, value());
        else if (option == "--rh")
            o.rh = numberArgument(option, value());
        else if (option == "--imperial")
            flag(o.imperial);
        else if (option == "--json")
            flag(o.json);
        else if (option == "--csv")
            flag(o.csv);
        else if (option == "--check")
            flag(o.check);
        else if (option == "--dynamic")
            flag(o.dynamic);
        else if (option == "--profile")
            flag(o.profile);
        else if (option == "--refresh")
            flag(o.refresh);
        else if (option == "--no-surface-films")
            flag(o.noSurfaceFilms);
        else if (option == "--help")
            flag(o.help);
        else if (option == "--version")
            flag(o.version);
        else
            throw UsageError("unknown option " + option);
    }
    // Help and version skip every combination check, so "--help --json --csv" still prints the
    // usage.
    if (o.help || o.version)
        return o;
    if (o.json && o.csv)
        throw UsageError("--json and --csv cannot both be given");
    if (o.idf) {
        // The export is SI and carries no results of its own to add to.
        for (const auto &[given, name] : {std::pair{o.json, "--json"},
                                          {o.csv, "--csv"},
                                          {o.check, "--check"},
                                          {o.dynamic, "--dynamic or --period"},
                                          {o.profile, "--profile"},
                                          {o.refresh, "--refresh"},
                                          {o.imperial, "--imperial"}}) {
            if (given)
                throw UsageError(std::string("--idf cannot be combined with ") + name);
        }
    }
    if (o.refresh && !o.names.empty())
        throw UsageError("--refresh rewrites every composite; it takes no composite names");
    // Written negated so that NaN, which fails every comparison, is refused along with zero and
    // negative periods; isfinite then refuses infinity. Without --period the value stays 24 and
    // passes.
    if (!(o.period > 0) || !std::isfinite(o.period))
        throw UsageError("--period must be a positive number of hours");
    // The optionals are tested for presence, not value: "--inside 0" counts as given.
    if (o.profile && (!o.inside || !o.outside))
        throw UsageError("--profile needs --inside and --outside");
    if (!o.profile && (o.inside || o.outside || o.rh))
        throw UsageError("--inside, --outside and --rh belong to --profile");
    if (o.noSurfaceFilms && !o.profile && !o.dynamic)
        throw UsageError("--no-surface-films belongs to --profile and --dynamic");
    // A NaN percentage fails both comparisons and is refused too; 100 is taken, 0 is not.
    if (o.rh && !(*o.rh > 0 && *o.rh <= 100))
        throw UsageError("--rh must be above 0 and at most 100 (percent)");
    return o;
}

void requireReadable(const std::string &file, const char *what)
{
    struct stat st;
    // stat first, so a missing file and a folder each get their own message; opening a folder
    // read-only can succeed, so the open below alone would let one through.
    if (::stat(file.c_str(), &st) != 0)
        throw InputError(file + ": the " + what + " database does not exist");
    if (S_ISDIR(st.st_mode))
        throw InputError(file + ": the " + what + " database is a folder, not a file");
    // The descriptor only proves the file opens for reading and is closed at once.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw InputError(file + ": the " + what + " database cannot be read");
    ::close(fd);
}

} // namespace CalcCli
