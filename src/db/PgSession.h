#pragma once
// The PostgreSQL session under Qt's driver, through libpq on the driver's own
// connection: statements prepared on the server, pipelines, and every wait
// for the server's answer bounded.
//
// The session is non-blocking: nothing is sent or read but through the
// socket waits here, each within Database::answerSeconds(). When it passes,
// no more is read, however much is still coming: the session is dropped, the
// statement fails with AnswerLost, and the next one opens a new session.

#include "db/PreparedStatement.h"

#include <libpq-fe.h>

#include <QByteArray>
#include <QString>
#include <QVector>
#include <memory>
#include <vector>

namespace db::pg {

using prepared::Result;

// The server's reason for a failed result (the connection's when there is
// no result, as when the session is gone).
QString errorOf(PGconn* pg, const PGresult* res);

// Runs a statement that is not prepared and whose answer only ends it
// (DEALLOCATE, ROLLBACK); false when the server refused it, the session is
// lost or the server did not answer in time.
bool execBounded(PGconn* pg, const char* sql);

// Whether the session is inside a failed transaction, which refuses every
// statement (DEALLOCATE too) until its rollback.
bool inFailedTransaction(PGconn* pg);

// A statement prepared on the server under a name of its own.
class Statement : public prepared::Prepared {
public:
    // Prepared on the server by the first run, or sent ahead of it in a pipeline.
    Statement(PGconn* pg, const QString& text, const QStringList& parameters, int number);
    ~Statement() override;
    void sessionGone() override { m_pg = nullptr; }
    // Whether it writes: it may then wait for another program's write.
    bool writes() const { return m_writes; }

    // A libpq without pipelines: one command at a time, each answered before
    // the next goes out.
    Result run(const QVariantList& values) override;

    // Runs go in a pipeline: the server's preparation, once, ahead of the first run.
    bool needsPrepare() const { return !m_onServer && !m_prepareSent; }
    bool sendPrepare();
    void prepareAnswered(bool ok);
    bool sendRun(const QVariantList& values);

private:
    PGconn* m_pg;
    QByteArray m_name;
    bool m_writes;
    QByteArray m_sql;
    QVector<int> m_occurrences;
    bool m_onServer = false;
    bool m_prepareSent = false;
};

// Statements sent in one pipeline whose answers are not read yet.
class Pipeline {
public:
    bool isEmpty() const { return m_sent.empty(); }
    // Queues the statement's preparation (when it needs one) and its run,
    // entering pipeline mode with the first; false when libpq refused.
    bool add(PGconn* pg, const std::shared_ptr<Statement>& statement, const QVariantList& values);
    // Ends the pipeline: reads every answer sent, leaves pipeline mode, and
    // returns the last statement's result. A DbError with the first failure
    // the server reported (it skipped the statements after a failed one);
    // AnswerLost when the answers stopped short of the last one without such
    // a failure (the connection was lost, or the server did not answer in
    // time).
    Result finish(PGconn* pg);
    // Forgets what was sent; its session is gone.
    void clear() { m_sent.clear(); }

private:
    struct Sent {
        std::shared_ptr<Statement> statement;
        bool isPrepare;
    };
    std::vector<Sent> m_sent;
    // Whether any statement sent may wait for another program's write.
    bool m_mayWaitForWriters = false;
};

} // namespace db::pg
