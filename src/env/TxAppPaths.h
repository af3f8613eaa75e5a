#pragma once

// The program's folders, settings roots and company record. The start-up works them out once,
// before any window exists; they stay fixed for the rest of the run. Every folder ends with "/".

#include <functional>
#include <stdexcept>
#include <string>

// Settings key roots: names in the settings store, not paths, so they keep their backslashes.
inline constexpr const char *ProgramSettingsRoot = "Software\\Quorvane\\";
inline constexpr const char *SharedSettingsKey = "Software\\Quorvane\\Common\\";
// The maker's folder name below the documents folder.
inline constexpr const char *MakerFolderName = "Quorvane/";

// Raised when the user's documents folder cannot be found.
class EDocumentsFolderError : public std::runtime_error
{
public:
    EDocumentsFolderError() : std::runtime_error("Could not find My Documents folder location.") {}
};

// The path followed by "/" unless it already ends with one; an empty path stays empty.
std::string WithTrailingSeparator(const std::string &path);

// The file's name without its folder and without its extension.
std::string ProgramNameOf(const std::string &file);

// ProgramSettingsRoot followed by ProgramNameOf(file); the running program's file when empty.
std::string ProgramSettingsKey(const std::string &file = {});

// The system's program files folder ("/opt/") and common files folder ("/usr/local/share/").
std::string ProgramFilesFolderOf();
std::string CommonFilesFolderOf();

// The user's documents folder (XDG), without a trailing separator and without creating it.
// Throws EDocumentsFolderError when the desktop gives none, or one that is not inside a usable
// home folder (HOME unset, empty, "/" or not a folder).
std::string DocumentsFolderOf();

// The maker's installation folder for a program folder: the part before the last folder named
// "Quorvane" (any case, the whole name) followed by "Quorvane/", else the part before the last
// folder named "7qv" (any case) followed by "7qv/", else programFilesFolder + "Quorvane/". The leading part keeps its own letters,
// since on a case-sensitive file system an upper-cased path names a folder that does not exist.
std::string MakerFolderOf(const std::string &programFolder, const std::string &programFilesFolder);

// The same for the running program's stored ProgramFolder and ProgramFilesFolder.
std::string MakerFolderOf();

// The folder values, in the order they are worked out.
struct TAppFolders
{
    std::string ProgramFilesFolder;
    std::string CommonFilesFolder;
    std::string ProgramName; // not a folder
    std::string ProgramFolder;
    std::string DocumentsFolder;
    std::string UserDataFolder;
    std::string MakerFolder;
    std::string SharedDataFolder;
};

// Where the system folders come from; the defaults ask the system.
struct TFolderLookups
{
    std::function<std::string()> programFilesFolder = ProgramFilesFolderOf;
    std::function<std::string()> commonFilesFolder = CommonFilesFolderOf;
    std::function<std::string()> documentsFolder = DocumentsFolderOf;
};

// Works out every folder for the given program file, in order, creating the user data folder
// with its parents (ProgramFolder when it can be neither found nor made). Throws what the
// documents folder lookup throws.
TAppFolders WorkOutFolders(const std::string &programFile, const TFolderLookups &lookups = {});

// The company information record.
struct TCompanyInfo
{
    std::string company;
    std::string description;
    std::string logo;
    std::string addr1;
    std::string addr2;
    std::string code;
    std::string country;
    std::string email;
    std::string web;
    std::string tel;
    std::string fax;
    std::string user;
};

// The record's defaults: the maker's own details, the logo below the common files folder and an
// empty user name.
TCompanyInfo DefaultCompanyInfo();

// Reads the record from the settings store (key "Software\", section "Quorvane"), every value
// falling back to its default.
TCompanyInfo ReadCompanyInfo();

// Start-up, in this order: reads the company record and keeps it for the run; then works out
// the folders for the running program and keeps them (throws EDocumentsFolderError).
void InitCompanyInfo();
void InitFolders(const TFolderLookups &lookups = {});

// The values kept by InitCompanyInfo and InitFolders (empty before they ran).
const TAppFolders &AppFolders();
const TCompanyInfo &CompanyInfo();
const std::string &ProgramFilesFolder();
const std::string &CommonFilesFolder();
const std::string &ProgramName();
const std::string &ProgramFolder();
const std::string &DocumentsFolder();
const std::string &UserDataFolder();
const std::string &MakerFolder();
const std::string &SharedDataFolder();
