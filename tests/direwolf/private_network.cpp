/*
 * EnterPrivateNetwork moves the process into a new network namespace, directly when that is
 * allowed and otherwise inside a new user namespace with the caller's own ids mapped. It then
 * brings up that namespace's loopback. Each step returns an error text, empty on success, and the
 * first failure stops the rest.
 */
#include "private_network.h"

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace okris::direwolf_test {
namespace {

bool WriteProcFile(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // It counts as written only when a single write takes the whole text.
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

// As `unshare --net` does as root, else as `unshare --map-current-user --net` does.
std::string Unshare() {
    if (::unshare(CLONE_NEWNET) == 0) return {};
    // The first attempt's error is kept for the message, as the second call overwrites errno.
    const int as_root_error = errno;
    // The ids are read before the second unshare: inside the new user namespace they are not the
    // outer ones until mapped. setgroups must be denied before an unprivileged process may write
    // gid_map.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
        return std::string("unshare of the network namespace: ") + std::strerror(as_root_error) +
               "; through a user namespace: " + std::strerror(errno);
    // The same user and group inside, so files made keep their owner.
    if (!WriteProcFile("/proc/self/setgroups", "deny") ||
        !WriteProcFile("/proc/self/uid_map",
                       std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
        !WriteProcFile("/proc/self/gid_map",
                       std::to_string(gid) + " " + std::to_string(gid) + " 1"))
        return std::string("mapping the user into the new user namespace: ") + std::strerror(errno);
    return {};
}

std::string BringLoopbackUp() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::string("socket: ") + std::strerror(errno);
    // Zero-initialised, so copying at most IFNAMSIZ - 1 bytes leaves the name terminated.
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    std::string error;
    // A new namespace's loopback starts down; its flags are read first so that adding UP and
    // RUNNING keeps the others.
    if (::ioctl(fd, SIOCGIFFLAGS, &request) != 0) {
        error = std::string("reading the flags of lo: ") + std::strerror(errno);
    } else {
        request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP | IFF_RUNNING);
        if (::ioctl(fd, SIOCSIFFLAGS, &request) != 0)
            error = std::string("bringing lo up: ") + std::strerror(errno);
    }
    ::close(fd);
    return error;
}

}  // namespace

std::string EnterPrivateNetwork() {
    // The loopback is brought up only after the move, so it is the new namespace's own.
    if (std::string error = Unshare(); !error.empty()) return error;
    return BringLoopbackUp();
}

}  // namespace okris::direwolf_test
