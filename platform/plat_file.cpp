// POSIX file access for the engine.
#include "plat_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

bool PlatFileExists(const std::string& path)
{
    // stat follows symbolic links, so a link to a regular file counts as one here; PlatDeleteFile
    // uses lstat and refuses such a link.
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool PlatFolderExists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creating, renaming or deleting entries in a folder takes both write and search permission, hence
// the two bits.
bool PlatFolderWritable(const std::string& path) { return ::access(path.c_str(), W_OK | X_OK) == 0; }

namespace {

// Reads n bytes from offset on into dst; returns how many it got.
size_t ReadSpan(int fd, u8* dst, size_t n, u64 offset)
{
    size_t got = 0;
    while (got < n) {
        // pread may return fewer bytes than asked, so each pass resumes after those already read:
        // with n = 10 and a first read of 6, the next asks for 4 bytes at offset + 6.
        ssize_t r = ::pread(fd, dst + got, n - got, static_cast<off_t>(offset + got));
        if (r < 0 && errno == EINTR) continue;
        // Zero is the end of the file and a negative result an error; both end the loop with the
        // shorter count.
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    return got;
}

} // namespace

bool PlatReadFile(const std::string& path, std::vector<u8>& out, size_t maxBytes)
{
    out.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    // A folder can be opened read-only too, so the type is checked on the open descriptor.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    size_t want = static_cast<size_t>(st.st_size);
    if (want > maxBytes) want = maxBytes;
    out.resize(want);
    // Trims the buffer to what was read, since the file may have shrunk after fstat.
    out.resize(ReadSpan(fd, out.data(), want, 0));
    ::close(fd);
    return true;
}

bool PlatReadFileAt(const std::string& path, u64 offset, size_t size, std::vector<u8>& out)
{
    out.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // The whole size is allocated before the read, whatever the file's length; an offset at or
    // past the end leaves out empty and still returns true.
    out.resize(size);
    out.resize(ReadSpan(fd, out.data(), size, offset));
    ::close(fd);
    return true;
}

namespace {

// Opens a regular file (never a folder or a device).
bool OpenRegular(const std::string& path, int flags, PlatFileHandle& out)
{
    // The old Fd is overwritten without being closed, so the handle passed in must not be open.
    // The 0644 mode matters only when flags hold O_CREAT.
    out.Fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (out.Fd < 0) return false;
    struct stat st;
    if (::fstat(out.Fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        PlatClose(out);
        return false;
    }
    return true;
}

} // namespace

bool PlatOpenRead(const std::string& path, PlatFileHandle& out) { return OpenRegular(path, O_RDONLY, out); }

void PlatClose(PlatFileHandle& file)
{
    if (file.Fd >= 0) ::close(file.Fd);
    // Resetting to -1 makes a second close do nothing; otherwise it could close a descriptor
    // number the system has since reused.
    file.Fd = -1;
}

bool PlatFileSize(const PlatFileHandle& file, u64& size)
{
    struct stat st;
    if (file.Fd < 0 || ::fstat(file.Fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    size = static_cast<u64>(st.st_size);
    return true;
}

bool PlatReadAt(const PlatFileHandle& file, u64 offset, void* out, size_t size)
{
    if (file.Fd < 0) return false;
    u8* p = static_cast<u8*>(out);
    while (size > 0) {
        // pread takes its own offset and leaves the descriptor's file position alone, so reads
        // need no order. After a false return, out may already hold part of the data.
        ssize_t r = ::pread(file.Fd, p, size, static_cast<off_t>(offset));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        offset += static_cast<u64>(r);
        size -= static_cast<size_t>(r);
    }
    return true;
}

namespace {

bool WriteAll(int fd, const u8* p, size_t n)
{
    while (n > 0) {
        // write may take only part of the bytes; the loop goes on with the rest, and n = 0
        // succeeds without a call.
        ssize_t r = ::write(fd, p, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

void SyncFolder(const std::string& folder)
{
    // A bare file name has an empty parent path, which means the current folder.
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

bool PlatCreateAppend(const std::string& path, PlatFileHandle& out)
{
    // With O_APPEND the system puts each write at the file's current end.
    return OpenRegular(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, out);
}

bool PlatAppend(const PlatFileHandle& file, const void* data, size_t size)
{
    return file.Fd >= 0 && WriteAll(file.Fd, static_cast<const u8*>(data), size);
}

bool PlatCopyFile(const std::string& from, const std::string& to)
{
    if (!PlatFileExists(from)) return false;
    std::error_code ec;
    // The error_code overload reports failure through ec instead of throwing.
    return fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec) && !ec;
}

void (*PlatBeforeReplaceHook)(const std::string& target) = nullptr;

namespace {
// The ending of the safe writer's temporary files; no file the engine or a
// game names otherwise ends in it.
constexpr char kSafeWriteSuffix[] = ".tmp~";
} // namespace

bool PlatWriteFileSafe(const std::string& path, const void* data, size_t size, bool sync)
{
    std::string folder = fs::path(path).parent_path().string();
    // "save/a.dat" is written as "save/a.dat.tmp~". Being in the same folder keeps both names on
    // one file system, which rename needs to replace the target in one step.
    std::string temp = path + kSafeWriteSuffix;
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // The data must reach the disk before the rename, or a crash could leave the new name on
    // incomplete contents.
    bool ok = WriteAll(fd, static_cast<const u8*>(data), size) && (!sync || ::fsync(fd) == 0);
    // close stands first so that it runs even after a failed write; its own error also stops the
    // replacement.
    ok = (::close(fd) == 0) && ok;
    if (ok && PlatBeforeReplaceHook) PlatBeforeReplaceHook(path);
    if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // The rename is an entry in the folder, so the folder is synced after it. The target is
    // already replaced by then, and a failure here doesn't change the result.
    if (sync) SyncFolder(folder);
    return true;
}

void PlatRemoveSafeWriteLeftovers(const std::string& folder)
{
    std::error_code ec;
    const std::string suffix = kSafeWriteSuffix;
    // A folder that can't be opened sets ec, and the loop body never runs.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // The name must be longer than the suffix: "a.dat.tmp~" matches from position 5, a file
        // named just ".tmp~" stays.
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            PlatDeleteFile(it->path().string());
    }
}

bool PlatDeleteFile(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return ::unlink(path.c_str()) == 0;
}

bool PlatCreateFolders(const std::string& path)
{
    std::error_code ec;
    fs::create_directories(path, ec);
    // create_directories returns false for a folder that already exists, so the result comes from
    // looking at the folder itself.
    return PlatFolderExists(path);
}
