#pragma once

// strativo-calc's command line: its usage text, the options a run takes, and the errors that
// stop a run before anything is written.

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace CalcCli {

inline constexpr const char *CalcName = "strativo-calc";

// What --help prints.
extern const char *const UsageText;

class UsageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// An input that cannot be used: the run stops before anything is written.
class InputError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Values outside the physical bounds were found: the run stops before anything is written.
struct OutOfRange
{};

struct Options
{
    std::string materials;
    std::string composites;
    bool imperial = false;
    bool json = false;
    bool csv = false;
    bool check = false;
    bool dynamic = false;
    bool profile = false;
    bool refresh = false;
    bool idf = false;
    bool noSurfaceFilms = false;
    std::string output;
    bool help = false;
    bool version = false;
    double period = 24;
    std::optional<double> inside;
    std::optional<double> outside;
    std::optional<double> rh;
    std::vector<std::string> names;
};

// The options of a run, from its arguments; raises UsageError for arguments it cannot take.
Options parseOptions(const std::vector<std::string> &args);

// A file the run reads must be there: a missing or unreadable database would read as empty.
// Raises InputError otherwise.
void requireReadable(const std::string &file, const char *what);

} // namespace CalcCli
