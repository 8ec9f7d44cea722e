// Lock files with flock: the first holder takes the lock exclusively to learn
// that nobody else holds it, then every holder keeps a shared lock, so that
// the name exists for as long as any process keeps it.
#include "plat_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

#include "plat_path.h"

struct PlatNamedMutex {
    int Fd;
};

PlatNamedMutex* PlatCreateNamedMutex(std::string_view name, bool* existed)
{
    static const char kHex[] = "0123456789abcdef";
    std::string file = "vanu-mutex-";
    for (unsigned char c : name) {
        file.push_back(kHex[c >> 4]);
        file.push_back(kHex[c & 15]);
    }
    std::string path = JoinPath(PlatRuntimeDir(), file);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (existed) *existed = false;
        return nullptr;
    }
    bool first = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::flock(fd, LOCK_SH);
    if (existed) *existed = !first;
    return new PlatNamedMutex{fd};
}

void PlatCloseNamedMutex(PlatNamedMutex* mutex)
{
    if (!mutex) return;
    ::close(mutex->Fd);
    delete mutex;
}
