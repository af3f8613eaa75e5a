#pragma once

// Whole files as bytes: reading one, replacing one atomically, locking a folder for a
// read-modify-write, and the text of an error.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace FileIO {

// A whole file's bytes.
struct FileBytes
{
    std::shared_ptr<char> data;
    size_t size = 0;
    std::string_view view() const { return {data.get(), size}; }
};

// `size` bytes of uninitialised memory. Large blocks are mapped in large pages where the system
// allows: what a loaded file holds stays in memory and is looked into at random, so fewer, larger
// pages make both loading (fewer page faults) and lookups faster.
std::shared_ptr<char> allocateLarge(size_t size);

// Reads a whole file. Returns 0 on success, otherwise the errno value (ENOENT for a missing
// file, EISDIR for a folder).
int readFile(const std::string &path, FileBytes &out);

// What tells one state of a file from another without reading it: which file it is (device and
// inode), its size and its times of last change. A replaced file is another file; one changed in
// place has other times (to the file system's clock tick) or another size.
struct FileIdentity
{
    bool exists = false;
    uint64_t device = 0, inode = 0;
    int64_t size = 0;
    int64_t modified = 0, changed = 0; // nanoseconds

    bool operator==(const FileIdentity &) const = default;
};

// readFile that also tells the identity of the file it read, taken from the file it read.
int readFile(const std::string &path, FileBytes &out, FileIdentity &identity);
// The identity of the file at the path now (a symbolic link followed); not `exists` when there is
// none or it cannot be looked at.
FileIdentity identityOf(const std::string &path);

// Replaces the file with `bytes` atomically: the new content is written and synced in the same
// folder and renamed over the target, so the target is always either the old or the new file. A
// symbolic link is followed and its target replaced. An existing file keeps its permissions and,
// where the caller may set them, its owner and group. A file the caller may not write is refused
// (EACCES), also where the folder would allow replacing it. Returns 0 on success, otherwise the
// errno value; on failure the target is untouched and no temporary file is left.
//
// The new content has no name while it is written (an unnamed temporary file), and a name of the
// form ".<file>.strativo-tmp-XXXXXX" only for the moment between completing it and the rename. A
// writer killed in that moment leaves such a file behind; the next write to the same folder
// removes it. A name whose writer is still at work is never touched: the writer holds a lock on
// it until it is renamed.
int writeFileAtomic(const std::string &path, std::string_view bytes);

// An exclusive lock on a folder, held for the object's lifetime. A program that changes a file by
// reading it and writing it back holds the lock of the file's folder from the reading to the
// writing, so that another program's change made in between is not lost under its own. It is
// flock(2) on the folder itself: it leaves nothing behind and goes with a killed holder. A folder
// that cannot be opened or locked is not locked; the write that follows reports what is wrong.
class FolderLock
{
public:
    explicit FolderLock(const std::string &folder);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

private:
    int m_fd = -1;
};

// The folder that writeFileAtomic(path, ...) writes into: the folder of the path, or of its
// target when the path is a symbolic link.
std::string folderOfFile(const std::string &path);

// Removes the temporary files that killed writers left in the folder (see writeFileAtomic);
// writeFileAtomic calls it. Returns how many it removed.
int removeStaleTemporaryFiles(const std::string &folder);

// The text of an errno value.
std::string errorText(int err);

} // namespace FileIO
