#pragma once
// X servers (Xvfb) for tests that need a real window. The server picks its
// display itself, the first free one, so that tests running side by side in
// other processes never share a server, nor stop another's.
#include <string>

#include <sys/types.h>

namespace testgames {

// Shell text that starts an X server with this screen (e.g. "640x480x24")
// from the script's folder, where it keeps the number in xdisplay.txt: sets
// $n to the display's number and $x to the server's process. Where the
// server ends without one, it prints "no X server" and ends the script with 0.
std::string StartXServer(const std::string& screen = "640x480x24");

// An X server of this process's for as long as the object lives; Name() is
// its display (":<number>"), empty when the server ended without one.
class XServer {
public:
    explicit XServer(const std::string& screen = "640x480x24");
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    const std::string& Name() const { return m_name; }

private:
    pid_t m_pid = -1;
    std::string m_name;
};

}  // namespace testgames
