#pragma once

// A lock beside a data file that serialises read-modify-write of the file across programs: the
// install-data merge at start-up holds it while it merges a file (and while its notice dialog
// waits for the user), and any other change of a shared database that reads the file first and
// writes it back later should hold it from the reading to the writing.
//
// The lock is the file's name followed by ".lock" (for "composition.dat" the file
// "composition.dat.lock" in the same folder), locked with flock(2). It exists only while it is
// held: releasing it removes it. A program that dies holding the lock (a crash, kill -9) loses
// its lock with its process; the file it leaves is stale, is taken like a free one by the next
// program that asks, and is removed when that one releases it. The lock file holds the holder's
// process id and program name, for messages.
//
// Each object is one holder, also within one process: two objects on the same data file exclude
// each other. The lock is advisory: programs that do not ask for it are not kept out.
//
//     DataFileLock lock(sharedDataFolder + "composition.dat");
//     switch (lock.Acquire(std::chrono::seconds(5))) {
//     case DataFileLock::Result::Acquired: ... read, change, write ...; lock.Release(); break;
//     case DataFileLock::Result::Busy:     ... another program has it: say so, try later
//     case DataFileLock::Result::Failed:   ... lock.Error(): the folder is read-only, missing, ...
//     }

#include <chrono>
#include <functional>
#include <string>

class DataFileLock
{
public:
    enum class Result {
        Acquired, // held by this object now (or already)
        Busy,     // another holder has it
        Failed,   // the lock file cannot be made or locked; Error() tells why
    };

    explicit DataFileLock(std::string dataFile);
    // Releases the lock if held.
    ~DataFileLock();
    DataFileLock(const DataFileLock &) = delete;
    DataFileLock &operator=(const DataFileLock &) = delete;

    // Takes the lock if it is free, without waiting.
    Result TryAcquire();
    // Takes the lock, waiting at most `timeout` for another holder to release it. While it
    // waits it tells the thread's wait hook, if one is set.
    Result Acquire(std::chrono::milliseconds timeout);

    // Told while Acquire finds the lock busy and waits: at each new try (some 50 times a
    // second) with the time waited so far and `done` false, and once more with `done` true when
    // the wait ends, taken or not. Not called at all when the lock is free at once. A window
    // sets one to show that it waits and for what; the hook must not ask for this lock.
    using WaitHook = std::function<void(const DataFileLock &lock, std::chrono::milliseconds waited,
                                        bool done)>;
    // Sets the calling thread's hook (an empty function for none) and gives the one it had.
    static WaitHook SetWaitHook(WaitHook hook);
    // Removes the lock file and gives the lock up; nothing when not held.
    void Release();

    bool IsHeld() const { return m_fd >= 0; }
    const std::string &DataFile() const { return m_dataFile; }
    const std::string &LockFile() const { return m_lockFile; }
    // The errno value of the last Failed.
    int Error() const { return m_error; }
    // What the lock file says about its holder ("process 1234 (strativo)"), or an empty text.
    std::string Holder() const;

private:
    std::string m_dataFile;
    std::string m_lockFile;
    int m_fd = -1;
    int m_error = 0;
};
