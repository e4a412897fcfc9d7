// A network namespace of the process's own whose only interface is loopback: Dire Wolf 1.6 binds
// its KISS port to every interface, and a test must not open a port to the network.
#pragma once

#include <string>

namespace okris::direwolf_test {

// Moves this process (and the children it starts from now on) into a new network namespace and
// brings its loopback up. Empty on success, else why it could not (no privilege to create a
// network namespace and no user namespaces either). Call it while the process has one thread:
// the unprivileged way through a user namespace needs that.
std::string EnterPrivateNetwork();

}  // namespace okris::direwolf_test
