/*
 * Relays loopback connections to the test server on one background thread and injects faults into
 * them. Each accepted connection becomes a Pair of program and server sockets. loop() polls these
 * with the listening socket and a self-pipe, copies bytes across, and checks each read against the
 * texts that cutAt and freezeAfter armed. The test's thread arms those texts under m_cutMutex or
 * flips atomic flags, then writes to the pipe so that the poll returns and sees the change. The
 * destructor stops and joins the thread before it closes the shared descriptors.
 */
#include "TcpRelay.h"

#include "TestSupport.h"

#include <algorithm>
#include <arpa/inet.h>
#include <climits>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace testsupport {
namespace {

// The server's socket: TCP, or the Unix socket of a host given as a folder.
int connectTo(const QByteArray& host, int port)
{
    // A host that starts with '/' is a socket folder, and the socket file inside it is named by
    // the PostgreSQL convention, such as ".s.PGSQL.5432".
    if (host.startsWith('/')) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const QByteArray path = host + "/.s.PGSQL." + QByteArray::number(port);
        // qstrncpy always terminates the copy, so a path longer than sun_path is cut short rather
        // than written past the array.
        qstrncpy(a.sun_path, path.constData(), sizeof a.sun_path);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.constData(), QByteArray::number(port).constData(), &hints, &found) != 0)
        return -1;
    int fd = -1;
    // Each address getaddrinfo found is tried in turn, and the loop stops at the first that
    // connects; -1 comes back when none does.
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    return fd;
}

bool writeAll(int fd, const char* data, ssize_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL makes a peer that has closed give an error here instead of a SIGPIPE that
        // would end the test process.
        const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        // A send that fails or writes nothing ends the write, and the caller then closes the whole
        // pair.
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

void closeSocket(int& fd)
{
    if (fd >= 0) {
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
        // Setting the descriptor to -1 makes a second call a no-op, so Pair::close works on a pair
        // that is already half closed.
        fd = -1;
    }
}

// A cancel request: its length (16) and its code, 1234 5678, in network order.
bool isCancelRequest(const char* data, ssize_t size)
{
    static const char start[] = {0, 0, 0, 16, 0x04, char(0xd2), 0x16, 0x2e};
    // Only the first bytes of a read are compared, and loop() calls this only for a connection's
    // first read, while its tail is still empty.
    return size >= ssize_t(sizeof start) && std::equal(start, start + sizeof start, data);
}

// A pair whose program is -1 is finished, and loop() erases it at the end of the round.
struct Pair {
    int program = -1;
    int server = -1;
    // The last bytes seen each way, so that a text split between two reads is still found.
    QByteArray tail[2];
    // The server's bytes that came after a freezeAfter text, passed on at the thaw.
    QByteArray held;
    void close()
    {
        closeSocket(server);
        closeSocket(program);
    }
};

} // namespace

TcpRelay::TcpRelay(const QString& host, int port) : m_targetHost(host.toLocal8Bit()), m_targetPort(port)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    // Binding to port 0 lets the kernel choose the port, and getsockname reads that port back into
    // a. The wake pipe is non-blocking, so neither wake() nor the drain in loop() can block.
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), size) != 0 || ::listen(m_listen, 16) != 0 ||
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &size) != 0 || ::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("the relay cannot listen");
    m_port = ntohs(a.sin_port);
    // The thread starts last, after every descriptor it uses exists.
    m_thread = std::thread([this] { loop(); });
}

TcpRelay::~TcpRelay()
{
    // m_stop is set before the wake, so the loop's next check of it ends the thread.
    m_stop = true;
    wake();
    m_thread.join();
    ::close(m_listen);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

void TcpRelay::wake()
{
    const char c = 0;
    // Any byte makes the read end ready and ends the relay's poll. If the pipe is full the poll is
    // woken anyway, so a failed write is ignored.
    [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &c, 1);
}

void TcpRelay::freeze(int thawAfterMs)
{
    // A negative value never thaws by itself; any other deadline counts from this call.
    m_thawAt = thawAfterMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(thawAfterMs);
    m_frozen = true;
    wake();
}

void TcpRelay::thaw()
{
    m_frozen = false;
    wake();
}

void TcpRelay::cutAt(const QByteArray& bytes, Cut how, bool refuseAfter)
{
    std::lock_guard<std::mutex> lock(m_cutMutex);
    m_cutAt = bytes;
    m_cutHow = how;
    m_refuseAfterCut = refuseAfter;
    // Arming a new cut clears hasCut, so each test waits for its own cut.
    m_cut = false;
}

void TcpRelay::freezeAfter(const QByteArray& serverBytes, int thawAfterMs)
{
    std::lock_guard<std::mutex> lock(m_cutMutex);
    m_freezeAt = serverBytes;
    m_freezeThawAfterMs = thawAfterMs;
}

void TcpRelay::loop()
{
    std::vector<Pair> pairs;
    // The server's sides that a HalfOpen cut left open, and the programs'
    // sides of swallowed cancel requests: never watched, closed only when the
    // relay goes.
    std::vector<int> halfOpen;
    std::vector<char> buffer(1 << 16);
    while (!m_stop) {
        // Frozen, only the wake-up is watched: the kernel keeps what arrives.
        std::vector<pollfd> watched{{m_wake[0], POLLIN, 0}};
        // m_frozen is read once per round, so the watch list and the drain below agree even if
        // another thread thaws the relay meanwhile.
        const bool frozen = m_frozen;
        if (!frozen) {
            // What a freezeAfter held back comes before anything newer.
            for (Pair& p : pairs) {
                // Held server bytes are written before any new read, so the program receives the
                // server's bytes in their order.
                if (!p.held.isEmpty() && !writeAll(p.program, p.held.constData(), p.held.size()))
                    p.close();
                p.held.clear();
            }
            // The order of watched is fixed: the wake pipe, the listener, then the program and
            // server sockets of each pair. The indexes below rely on it.
            watched.push_back({m_listen, POLLIN, 0});
            for (const Pair& p : pairs) {
                watched.push_back({p.program, POLLIN, 0});
                watched.push_back({p.server, POLLIN, 0});
            }
        }
        // While frozen, the poll sleeps until the thaw deadline (-1 when it is Forever), clamped
        // to INT_MAX; otherwise it waits for a socket or a wake.
        const qint64 thawIn = frozen ? m_thawAt.remainingTime() : -1;
        // A failed poll, on EINTR for instance, only starts a new round.
        if (::poll(watched.data(), watched.size(), int(std::min<qint64>(thawIn, INT_MAX))) < 0)
            continue;
        // A deadline that has passed thaws the relay here, but this round still only drains the
        // pipe; held bytes go out at the top of the next round.
        if (frozen && m_thawAt.hasExpired())
            m_frozen = false;
        // A frozen round always ends here even when nothing woke it, so no socket is read while
        // the relay is frozen.
        if (watched[0].revents || frozen) {
            char drain[64];
            [[maybe_unused]] const ssize_t n = ::read(m_wake[0], drain, sizeof drain);
            continue;
        }
        if (watched[1].revents & POLLIN) {
            const int program = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (program >= 0) {
                // While the relay refuses, or when the server cannot be reached, the program's
                // connection is accepted and closed at once, so the client sees a closed
                // connection and not a timeout.
                Pair p{program, m_refuse ? -1 : connectTo(m_targetHost, m_targetPort)};
                if (p.server < 0)
                    p.close();
                else
                    pairs.push_back(p);
            }
        }
        bool cutNow = false;
        bool frozeNow = false;
        Cut cutHow = Cut::AfterProgramBytes;
        // The pairs watched in this round; one accepted just now waits for the next.
        const size_t watchedPairs = (watched.size() - 2) / 2;
        for (size_t i = 0; i < watchedPairs; ++i) {
            Pair& p = pairs[i];
            for (const bool fromProgram : {true, false}) {
                const short revents = watched[2 + 2 * i + (fromProgram ? 0 : 1)].revents;
                // A pair closed earlier in this round, by its program side's read for instance, is
                // skipped for its server side.
                if (p.program < 0 || !(revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const int from = fromProgram ? p.program : p.server;
                const int to = fromProgram ? p.server : p.program;
                const ssize_t n = ::recv(from, buffer.data(), buffer.size(), 0);
                // End of stream or an error on either side closes both sides.
                if (n <= 0) {
                    p.close();
                    continue;
                }
                // The program's socket is kept open but never watched again. The server
                // connection, which has not been sent anything yet, is closed.
                if (fromProgram && p.tail[0].isEmpty() && m_swallowCancels && isCancelRequest(buffer.data(), n)) {
                    halfOpen.push_back(std::exchange(p.program, -1));
                    p.close();
                    continue;
                }
                ssize_t pass = n;
                {
                    std::lock_guard<std::mutex> lock(m_cutMutex);
                    QByteArray& tail = p.tail[fromProgram ? 0 : 1];
                    // Up to 64 earlier bytes are put before this read, so a text split across
                    // reads is still found, as long as the text fits in the tail plus this read.
                    const QByteArray seen = tail + QByteArray::fromRawData(buffer.data(), int(n));
                    // Where `text` ends in this read, or -1; one that ended in
                    // an earlier read (still in the tail) is not found again.
                    const auto endOf = [&](const QByteArray& text) -> ssize_t {
                        // The search starts at the first position where a match could end inside
                        // the new bytes. Example: with a 64-byte tail and a 5-byte text it starts
                        // at 60, so a match at 59, which ended inside the tail, is skipped.
                        const qsizetype from = std::max<qsizetype>(0, tail.size() - text.size() + 1);
                        const qsizetype at = text.isEmpty() ? -1 : seen.indexOf(text, from);
                        // The end is counted within the new bytes: a 5-byte text found at 60 after
                        // a 64-byte tail ends at 1.
                        return at < 0 ? -1 : ssize_t(at + text.size() - tail.size());
                    };
                    // AfterServerBytes looks for its text in the server's bytes; every other kind
                    // looks in the program's bytes.
                    const bool watchedSide = fromProgram == (m_cutHow != Cut::AfterServerBytes);
                    const ssize_t cutEnd = watchedSide ? endOf(m_cutAt) : -1;
                    const ssize_t freezeEnd = fromProgram ? -1 : endOf(m_freezeAt);
                    tail = seen.right(64);
                    if (cutEnd >= 0) {
                        cutHow = m_cutHow;
                        pass = cutHow == Cut::AfterProgramBytes  ? n
                               : cutHow == Cut::AfterServerBytes ? cutEnd
                                                                 : 0;
                        cutNow = true;
                        // Cleared so that the cut fires once; an empty text never matches, so
                        // nothing is armed until the next cutAt.
                        m_cutAt.clear();
                        if (m_refuseAfterCut)
                            m_refuse = true;
                    } else if (freezeEnd >= 0) {
                        // Frozen before the bytes go: the program may answer them at once.
                        pass = freezeEnd;
                        p.held = QByteArray(buffer.data() + freezeEnd, n - freezeEnd);
                        frozeNow = true;
                        m_freezeAt.clear();
                        // freeze() sets m_frozen from this thread, so the next round's poll
                        // watches only the wake pipe.
                        freeze(m_freezeThawAfterMs);
                    }
                }
                if (pass > 0 && !writeAll(to, buffer.data(), pass))
                    p.close();
                // After a cut or a freeze, no further side or pair is read this round, so no bytes
                // pass the chosen point.
                if (cutNow || frozeNow)
                    break;
            }
            if (cutNow || frozeNow)
                break;
        }
        if (cutNow) {
            // Told before the sockets close: the program's thread may see the
            // closed connection and ask at once.
            m_cut = true;
            // Every pair is cut, not only the one that carried the text.
            for (Pair& p : pairs) {
                // Taken out of the pair, the server's side is neither watched nor closed.
                if (cutHow == Cut::HalfOpen && p.server >= 0)
                    halfOpen.push_back(std::exchange(p.server, -1));
                p.close();
            }
        }
        // Drops pairs whose program side is closed, whether by a failed read, a swallowed cancel,
        // a cut or a failed connect.
        std::erase_if(pairs, [](const Pair& p) { return p.program < 0; });
    }
    for (Pair& p : pairs)
        p.close();
    for (int& fd : halfOpen)
        closeSocket(fd);
}

std::unique_ptr<TcpRelay> relayTheAlias(TestDatabase& database, int statementTimeout)
{
    // A fixture without a port falls back to 5432, the PostgreSQL default.
    const int serverPort = database.fixture().port() > 0 ? database.fixture().port() : 5432;
    auto relay = std::make_unique<TcpRelay>(database.fixture().hostName(), serverPort);
    // Each setAlias resets the program's database, so the next statement opens its session through
    // the relay.
    database.setAlias(QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
    database.setAlias(QStringLiteral("Port"), relay->port());
    database.setAlias(QStringLiteral("StatementTimeout"), statementTimeout);
    return relay;
}

} // namespace testsupport
