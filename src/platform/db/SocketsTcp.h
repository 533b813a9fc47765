#pragma once

#include <set>

namespace db {

// The TCP sockets this process has open, by descriptor: what a database client opened during one
// call is told by the sockets open after it and not before. The watchdog shuts such sockets down
// when an attach outlives its limit: the client's call, blocked on one of them, then returns.
class SocketsTcp {
public:
    static SocketsTcp abertos();
    SocketsTcp semOsDe(const SocketsTcp& outros) const;
    // Shuts down reading and writing on each (the descriptors stay open, for their owner to close).
    void encerra() const;
    const std::set<int>& descritores() const { return fds_; }

private:
    std::set<int> fds_;
};

} // namespace db
