/*
 * Works out the program's folders and company record once at start-up and keeps them in two
 * file-scope globals, which the accessors return by reference. InitFolders runs WorkOutFolders on
 * the running program's file, with replaceable lookups for the system folders. Each folder is made
 * to end in "/", and later ones are built from earlier ones: user data below documents, shared
 * data below the maker folder. The company record starts from built-in defaults and takes each
 * field from the settings store where one is present.
 */
#include "TxAppPaths.h"

#include "IniText.h"
#include "TxSettingsStore.h"
#include "TxVerInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

namespace {

// Both stay default-constructed, with every string empty, until InitFolders and InitCompanyInfo
// assign them.
TAppFolders g_folders;
TCompanyInfo g_company;

// Any filesystem error, such as a missing or unreachable path, gives false rather than throwing.
bool isFolder(const std::string &path)
{
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

} // namespace

std::string WithTrailingSeparator(const std::string &path)
{
    // An empty path is returned as is, so it does not become "/", the root.
    if (path.empty() || path.back() == '/')
        return path;
    return path + '/';
}

std::string ProgramNameOf(const std::string &file)
{
    // stem drops the folder and only the last extension: "/opt/x/app.bin" gives "app", and "a.b.c"
    // gives "a.b".
    return std::filesystem::path(file).stem().string();
}

std::string ProgramSettingsKey(const std::string &file)
{
    return ProgramSettingsRoot + ProgramNameOf(file.empty() ? ProgramFileName() : file);
}

std::string ProgramFilesFolderOf()
{
    return "/opt/";
}

std::string CommonFilesFolderOf()
{
    return "/usr/local/share/";
}

std::string DocumentsFolderOf()
{
    // Without a home of the user's own, Qt answers with a folder below the root of the file
    // system ("/Documents"), which the start-up would then create there.
    const char *home = std::getenv("HOME");
    if (!home || !isFolder(home))
        throw EDocumentsFolderError();
    // The canonical path resolves symbolic links, so the prefix test below compares real paths; it
    // is empty when resolution fails.
    const QString homeFolder = QDir(QString::fromLocal8Bit(home)).canonicalPath();
    if (homeFolder.isEmpty() || QDir(homeFolder).isRoot())
        throw EDocumentsFolderError();
    const QString location = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (location.isEmpty())
        throw EDocumentsFolderError();
    // The folder need not exist yet; what exists of its path must lie inside the home.
    QString existing = QDir::cleanPath(location);
    // Walks up to the nearest ancestor that exists. If "/home/u/Documents" is not yet made, this
    // gives "/home/u", whose canonical path equals the home, so the location is accepted.
    while (!QFileInfo::exists(existing) && !QDir(existing).isRoot())
        existing = QFileInfo(existing).path();
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    // Comparing against home plus "/" keeps a sibling such as "/home/ux" from passing as inside
    // "/home/u".
    if (canonical != homeFolder && !canonical.startsWith(homeFolder + '/'))
        throw EDocumentsFolderError();
    return location.toStdString();
}

namespace {

// Where the last folder of the path whose whole name is `name` (already upper case) starts;
// npos when none is. A folder whose name merely contains it ("quorvane-x") does not count.
std::size_t lastFolderNamed(const std::string &folded, std::string_view name)
{
    // Searches backwards, so the last whole-name match wins; p == 0 ends the loop because rfind
    // from p - 1 would wrap. Example: for "AB" in "/A/XAB/", the only match starts at 4, after
    // "X", so it is rejected and npos is returned.
    for (std::size_t p = folded.rfind(name); p != std::string::npos;
         p = p == 0 ? std::string::npos : folded.rfind(name, p - 1)) {
        const std::size_t end = p + name.size();
        if ((p == 0 || folded[p - 1] == '/') && (end == folded.size() || folded[end] == '/'))
            return p;
    }
    return std::string::npos;
}

} // namespace

std::string MakerFolderOf(const std::string &programFolder, const std::string &programFilesFolder)
{
    // The maker folder nearest the program: an installed tree (<prefix>/Quorvane/Strativo/) uses
    // its own, whatever folders further up are called. Folding keeps byte positions, so the
    // leading part is cut from the original letters.
    const std::string folded = IniText::upper(programFolder);
    if (const std::size_t p = lastFolderNamed(folded, "QUORVANE"); p != std::string::npos)
        return programFolder.substr(0, p) + "Quorvane/";
    if (const std::size_t p = lastFolderNamed(folded, "7QV"); p != std::string::npos)
        return programFolder.substr(0, p) + "7qv/";
    // Neither name appears as a whole folder in the program's path, so the maker folder below the
    // system program files folder is used.
    return programFilesFolder + "Quorvane/";
}

std::string MakerFolderOf()
{
    return MakerFolderOf(g_folders.ProgramFolder, g_folders.ProgramFilesFolder);
}

TAppFolders WorkOutFolders(const std::string &programFile, const TFolderLookups &lookups)
{
    TAppFolders f;
    // Each folder gets its trailing "/" here, so the concatenations below can append names
    // directly.
    f.ProgramFilesFolder = WithTrailingSeparator(lookups.programFilesFolder());
    f.CommonFilesFolder = WithTrailingSeparator(lookups.commonFilesFolder());
    f.ProgramName = ProgramNameOf(programFile);
    f.ProgramFolder
        = WithTrailingSeparator(std::filesystem::path(programFile).parent_path().string());
    f.DocumentsFolder = WithTrailingSeparator(lookups.documentsFolder());

    // Built from DocumentsFolder, so it must come after it. Creation errors are ignored and judged
    // by checking the folder again; ProgramFolder is used when the folder still does not exist.
    f.UserDataFolder = f.DocumentsFolder + MakerFolderName + f.ProgramName + "/";
    if (!isFolder(f.UserDataFolder)) {
        std::error_code error;
        std::filesystem::create_directories(f.UserDataFolder, error);
        if (!isFolder(f.UserDataFolder))
            f.UserDataFolder = f.ProgramFolder;
    }

    f.MakerFolder = MakerFolderOf(f.ProgramFolder, f.ProgramFilesFolder);
    f.SharedDataFolder = f.MakerFolder + "Common Files/";
    return f;
}

TCompanyInfo DefaultCompanyInfo()
{
    TCompanyInfo c;
    c.company = "Quorvane Software";
    c.description = "Software for building-services engineers";
    c.logo = CommonFilesFolderOf() + "Quorvane/ReportLogo.gif";
    c.addr1 = "Unit 4, Foundry Yard";
    c.addr2 = "Leeds";
    c.code = "LS1 4AB";
    c.country = "United Kingdom";
    c.email = "support@quorvane.example";
    c.web = "https://www.quorvane.example/";
    c.tel = "+44 113 496 0000";
    c.fax = "+44 113 496 0001";
    c.user = "";
    return c;
}

TCompanyInfo ReadCompanyInfo()
{
    // Pairs each settings key name with the record field it fills, so one loop reads them all.
    static constexpr std::pair<const char *, std::string TCompanyInfo::*> Values[] = {
        {"company", &TCompanyInfo::company}, {"description", &TCompanyInfo::description},
        {"logo", &TCompanyInfo::logo},       {"addr1", &TCompanyInfo::addr1},
        {"addr2", &TCompanyInfo::addr2},     {"code", &TCompanyInfo::code},
        {"country", &TCompanyInfo::country}, {"email", &TCompanyInfo::email},
        {"web", &TCompanyInfo::web},         {"tel", &TCompanyInfo::tel},
        {"fax", &TCompanyInfo::fax},         {"user", &TCompanyInfo::user},
    };
    TCompanyInfo c = DefaultCompanyInfo();
    // Only read from; with no changes recorded, its destructor leaves the file alone.
    const TSettingsStore store("Software\\");
    for (const auto &[key, value] : Values)
        c.*value = store.ReadText("Quorvane", key, c.*value);
    return c;
}

void InitCompanyInfo()
{
    g_company = ReadCompanyInfo();
}

void InitFolders(const TFolderLookups &lookups)
{
    // If the documents folder lookup throws, the exception passes on and g_folders keeps its
    // previous value.
    g_folders = WorkOutFolders(ProgramFileName(), lookups);
}

const TAppFolders &AppFolders()
{
    return g_folders;
}

const TCompanyInfo &CompanyInfo()
{
    return g_company;
}

const std::string &ProgramFilesFolder()
{
    return g_folders.ProgramFilesFolder;
}

const std::string &CommonFilesFolder()
{
    return g_folders.CommonFilesFolder;
}

const std::string &ProgramName()
{
    return g_folders.ProgramName;
}

const std::string &ProgramFolder()
{
    return g_folders.ProgramFolder;
}

const std::string &DocumentsFolder()
{
    return g_folders.DocumentsFolder;
}

const std::string &UserDataFolder()
{
    return g_folders.UserDataFolder;
}

const std::string &MakerFolder()
{
    return g_folders.MakerFolder;
}

const std::string &SharedDataFolder()
{
    return g_folders.SharedDataFolder;
}
