#include "db/BoundedOpen.h"

#include "db/Database.h"
#include "db/StatementCache.h"

#include <QDeadlineTimer>
#include <QSqlDriver>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace db {
namespace {

// One open under way on its thread. The connection belongs to that thread
// until `finished`; after that to whoever waits for it, or, once the waiter
// has gone (`leftBehind`), to nobody, and the thread lets it go.
struct Opening {
    std::mutex mutex;
    std::condition_variable finishedChanged;
    QSqlDatabase connection;
    bool finished = false;
    bool leftBehind = false;

    // Whether it finished before `deadline`.
    bool waitUntil(const QDeadlineTimer& deadline)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return finishedChanged.wait_until(lock, deadline.deadline<std::chrono::steady_clock>(), [this] { return finished; });
    }
};

// The open left behind last, while its thread may still wait for the server.
std::shared_ptr<Opening>& openLeftBehind()
{
    static std::shared_ptr<Opening> opening;
    return opening;
}

} // namespace

QSqlDatabase openWithin(QSqlDatabase&& unopened, int seconds)
{
    const QDeadlineTimer deadline(qint64(seconds) * 1000);
    std::shared_ptr<Opening>& behind = openLeftBehind();
    if (behind) {
        if (!behind->waitUntil(deadline))
            throw AnswerLost(noAnswerText(seconds));
        behind.reset();
    }

    auto opening = std::make_shared<Opening>();
    // The driver object belongs to no thread while the open runs, so that
    // the thread that ends up with it can take it.
    unopened.driver()->moveToThread(nullptr);
    opening->connection = unopened;
    unopened = QSqlDatabase();
    std::thread opener([opening] {
        opening->connection.open();
        QSqlDatabase unclaimed;
        {
            std::lock_guard<std::mutex> lock(opening->mutex);
            opening->finished = true;
            if (opening->leftBehind)
                std::swap(unclaimed, opening->connection);
        }
        opening->finishedChanged.notify_all();
        // Closed here, outside the lock: nobody waits for it any more.
        unclaimed.close();
    });

    opening->waitUntil(deadline);
    QSqlDatabase opened;
    {
        std::lock_guard<std::mutex> lock(opening->mutex);
        if (!opening->finished) {
            opening->leftBehind = true;
            behind = opening;
            opener.detach();
            throw AnswerLost(noAnswerText(seconds));
        }
        std::swap(opened, opening->connection);
    }
    // Ended here, so that no thread of an open that finished outlives it
    // (and none runs on while the program ends).
    opener.join();
    opened.driver()->moveToThread(QThread::currentThread());
    return opened;
}

} // namespace db
