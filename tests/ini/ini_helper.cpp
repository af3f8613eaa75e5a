// A second program for the tests of the INI classes: what they need done in another process (as
// another user, at the same time as the test, or killed in the middle).
//
//   ini_helper write-text <file> <section> <key> <value>   TIniFile::WriteText
//   ini_helper flush <file> <section> <key> <value>        TMemIniFile: load, WriteText, Flush
//   ini_helper merge <config> <answer>...                  the install-data merge; answers are
//                                                          keep, install, later or all
//   ini_helper churn-mem <file> <sections> [versions]      rewrites the whole file through
//                                                          TMemIniFile::Flush, version after
//                                                          version, until killed (or that many);
//                                                          prints "wrote N" after each
//   ini_helper init-ini <file>                             writes version 0 of a churn-ini file
//   ini_helper churn-ini <file>                            counts [Meta] seq up through
//                                                          TIniFile::WriteText until killed;
//                                                          prints "wrote N" after each
//   ini_helper check-mem <file> <sections>                 prints the version of a churn-mem
//                                                          file; fails unless it is complete
//   ini_helper check-ini <file>                            the same for a churn-ini file
//   ini_helper hold-lock <data file>                       takes the data file's lock, prints
//                                                          "held" and waits to be killed
//
// Prints what happened on standard output; an escaping exception is printed as
// "<kind>: <message>" and gives exit code 3, bad arguments 2.

#include "DataFileLock.h"
#include "TxIniFiles.h"
#include "TxMergeINI.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int KeysPerSection = 10;

std::string sectionName(int s)
{
    return "Section " + std::to_string(s);
}

std::string keyName(int k)
{
    return "Key" + std::to_string(k);
}

// The value of a key in version `seq` of a churn-mem file; long enough that a file of 10,000
// sections is about 5 MB.
std::string memValue(long seq, int s, int k)
{
    return std::to_string(seq) + "/" + std::to_string(s) + "/" + std::to_string(k)
           + " brick, common, outer leaf";
}

class ScriptedAnswers : public TSectionConfirmer
{
public:
    explicit ScriptedAnswers(std::deque<TMergeChoice> &answers) : m_answers(answers) {}
    TMergeChoice Confirm(const std::string &, const std::vector<std::string> &userLines,
                         const std::vector<std::string> &) override
    {
        std::cout << "asked " << (userLines.empty() ? std::string() : userLines.front())
                  << std::endl;
        if (m_answers.empty())
            return TMergeChoice::mcKeepUser;
        const TMergeChoice answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }

private:
    std::deque<TMergeChoice> &m_answers;
};

int merge(const std::string &config, const std::vector<std::string> &words)
{
    std::deque<TMergeChoice> answers;
    for (const std::string &w : words) {
        if (w == "keep")
            answers.push_back(TMergeChoice::mcKeepUser);
        else if (w == "install")
            answers.push_back(TMergeChoice::mcUseInstall);
        else if (w == "later")
            answers.push_back(TMergeChoice::mcDecideLater);
        else if (w == "all")
            answers.push_back(TMergeChoice::mcAcceptAll);
        else
            return 2;
    }
    TIniFileMerger merger(
        config, [&answers] { return std::make_unique<ScriptedAnswers>(answers); },
        [](const std::string &notice) { std::cout << "notice: " << notice << std::endl; });
    merger.ReadDataFiles();
    merger.MergeDataFiles();
    std::cout << "merged" << std::endl;
    return 0;
}

// Writes `versions` versions (for ever when 0).
void churnMem(const std::string &file, int sections, long versions)
{
    TMemIniFile ini(file);
    const long first = ini.ReadInt("Meta", "seq", 0) + 1;
    for (long seq = first; versions == 0 || seq < first + versions; ++seq) {
        ini.WriteInt("Meta", "seq", int32_t(seq));
        for (int s = 0; s < sections; ++s) {
            for (int k = 0; k < KeysPerSection; ++k)
                ini.WriteText(sectionName(s), keyName(k), memValue(seq, s, k));
        }
        ini.Flush();
        std::cout << "wrote " << seq << std::endl;
    }
}

int checkMem(const std::string &file, int sections)
{
    TMemIniFile ini(file);
    std::vector<std::string> names;
    ini.ListSections(names);
    const long seq = ini.ReadInt("Meta", "seq", -1);
    if (names.size() != size_t(sections) + 1 || seq < 1) {
        std::cout << "incomplete: " << names.size() << " sections, seq " << seq << std::endl;
        return 1;
    }
    for (int s = 0; s < sections; ++s) {
        for (int k = 0; k < KeysPerSection; ++k) {
            if (ini.ReadText(sectionName(s), keyName(k), "") != memValue(seq, s, k)) {
                std::cout << "mixed: " << sectionName(s) << "/" << keyName(k) << " is not of "
                          << seq << std::endl;
                return 1;
            }
        }
    }
    std::cout << seq << std::endl;
    return 0;
}

// A churn-ini file: [Meta] seq=N, then a fixed body the writes must leave alone.
const char *const IniBody = "[Body]\r\n";
constexpr int IniBodyLines = 5000;

std::string iniBodyLine(int i)
{
    return "Line" + std::to_string(i) + "=Brick, common, " + std::to_string(i % 300) + ".5";
}

void initIni(const std::string &file)
{
    std::string text = "[Meta]\r\nseq=0\r\n\r\n";
    text += IniBody;
    for (int i = 0; i < IniBodyLines; ++i)
        text += iniBodyLine(i) + "\r\n";
    FILE *f = std::fopen(file.c_str(), "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size())
        throw EFileError("cannot write " + file);
    std::fclose(f);
}

[[noreturn]] void churnIni(const std::string &file)
{
    TIniFile ini(file);
    for (long seq = ini.ReadInt("Meta", "seq", 0) + 1;; ++seq) {
        ini.WriteInt("Meta", "seq", int32_t(seq));
        std::cout << "wrote " << seq << std::endl;
    }
}

int checkIni(const std::string &file)
{
    TMemIniFile ini(file);
    std::vector<std::string> lines;
    ini.ListLines("Body", lines);
    const long seq = ini.ReadInt("Meta", "seq", -1);
    if (lines.size() != size_t(IniBodyLines) || seq < 0) {
        std::cout << "incomplete: " << lines.size() << " body lines, seq " << seq << std::endl;
        return 1;
    }
    for (int i = 0; i < IniBodyLines; ++i) {
        if (lines[size_t(i)] != iniBodyLine(i)) {
            std::cout << "body line " << i << " changed" << std::endl;
            return 1;
        }
    }
    std::cout << seq << std::endl;
    return 0;
}

int holdLock(const std::string &dataFile)
{
    DataFileLock lock(dataFile);
    if (lock.TryAcquire() != DataFileLock::Result::Acquired) {
        std::cout << "not acquired" << std::endl;
        return 1;
    }
    std::cout << "held" << std::endl;
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

int run(const std::vector<std::string> &args)
{
    if (args.empty())
        return 2;
    const std::string &command = args[0];
    if (command == "write-text" && args.size() == 5) {
        TIniFile ini(args[1]);
        ini.WriteText(args[2], args[3], args[4]);
        std::cout << "written" << std::endl;
        return 0;
    }
    if (command == "flush" && args.size() == 5) {
        TMemIniFile ini(args[1]);
        ini.WriteText(args[2], args[3], args[4]);
        ini.Flush();
        std::cout << "written" << std::endl;
        return 0;
    }
    if (command == "merge" && args.size() >= 2)
        return merge(args[1], std::vector<std::string>(args.begin() + 2, args.end()));
    if (command == "churn-mem" && (args.size() == 3 || args.size() == 4)) {
        churnMem(args[1], std::atoi(args[2].c_str()),
                 args.size() == 4 ? std::atol(args[3].c_str()) : 0);
        return 0;
    }
    if (command == "init-ini" && args.size() == 2) {
        initIni(args[1]);
        return 0;
    }
    if (command == "churn-ini" && args.size() == 2)
        churnIni(args[1]);
    if (command == "check-mem" && args.size() == 3)
        return checkMem(args[1], std::atoi(args[2].c_str()));
    if (command == "check-ini" && args.size() == 2)
        return checkIni(args[1]);
    if (command == "hold-lock" && args.size() == 2)
        return holdLock(args[1]);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const EIniFileException &e) {
        std::cout << "EIniFileException: " << e.what() << std::endl;
    } catch (const EFileError &e) {
        std::cout << "EFileError: " << e.what() << std::endl;
    } catch (const std::exception &e) {
        std::cout << "exception: " << e.what() << std::endl;
    }
    return 3;
}
