#pragma once

#include <QTcpServer>

namespace test_support {

// A TCP port held open on 127.0.0.1 for as long as the object lives, so the
// tool's port check reports it occupied. The system picks it, from its range
// of automatic ports.
class HeldPort
{
public:
    HeldPort();
    bool isValid() const { return m_server.isListening(); }
    int port() const { return static_cast<int>(m_server.serverPort()); }

private:
    QTcpServer m_server;
};

// A TCP port of 127.0.0.1 that nothing listens on, for a test to name as
// free, to find refused, or to hand to a server it starts later. Tests run in
// parallel, so each port is handed out once per machine while this process
// lives: it is kept by a UDP socket of the same number (which leaves TCP
// alone), and it lies below the system's range of automatic ports, so no
// socket bound to port 0 (a HeldPort, a server started with "--port 0") is
// given it. 0 when none can be found.
int freeLocalPort();

} // namespace test_support
