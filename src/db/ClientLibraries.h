#pragma once
// The client libraries under Qt's SQLite and PostgreSQL drivers, reached
// through the very copy the driver's own calls bind to: statements run on the
// driver's own connection handle, and a handle made by one copy of a library
// must never reach the functions of another (another component may have
// loaded a second copy). The programs do not link them; a program that never
// talks to PostgreSQL never loads libpq and its dependencies at start-up.

#include <libpq-fe.h>
#include <sqlite3.h>

#define ZOV_PQ_FUNCTIONS(X)                                                                        \
    X(PQtransactionStatus) X(PQgetResult) X(PQclear) X(PQstatus) X(PQresultStatus)                 \
    X(PQresultErrorMessage) X(PQerrorMessage) X(PQnfields) X(PQfname)                             \
    X(PQftype) X(PQntuples) X(PQgetisnull) X(PQgetvalue) X(PQgetlength) X(PQcmdTuples) X(PQresultErrorField)  \
    X(PQcmdStatus) X(PQsendPrepare) X(PQsendQueryPrepared) X(PQenterPipelineMode) X(PQexitPipelineMode)  \
    X(PQpipelineSync) X(PQsocket) X(PQconsumeInput) X(PQisBusy) X(PQflush) X(PQsetnonblocking) \
    X(PQsendQueryParams) X(PQbackendPID)

#define ZOV_SQLITE_FUNCTIONS(X)                                                                          \
    X(sqlite3_prepare16_v2) X(sqlite3_errmsg) X(sqlite3_finalize) X(sqlite3_bind_parameter_index)        \
    X(sqlite3_column_count) X(sqlite3_column_name) X(sqlite3_bind_double) X(sqlite3_bind_null)           \
    X(sqlite3_bind_text16) X(sqlite3_bind_text) X(sqlite3_step) X(sqlite3_column_type)                   \
    X(sqlite3_column_int64) X(sqlite3_column_double) X(sqlite3_column_blob) X(sqlite3_column_bytes)      \
    X(sqlite3_column_text) X(sqlite3_changes) X(sqlite3_reset) X(sqlite3_clear_bindings) X(sqlite3_errcode)

class QSqlDriver;
class QString;

namespace db::client {

#define ZOV_CLIENT_MEMBER(f) decltype(&::f) f = nullptr;
struct Pq {
    ZOV_PQ_FUNCTIONS(ZOV_CLIENT_MEMBER)
    // Only libpq 14 and later can send statements in a pipeline; without
    // these the pipeline functions stay null.
    bool hasPipeline() const { return PQenterPipelineMode && PQexitPipelineMode && PQpipelineSync; }
};
struct Sqlite {
    ZOV_SQLITE_FUNCTIONS(ZOV_CLIENT_MEMBER)
};
#undef ZOV_CLIENT_MEMBER

// Finds the functions that `driver`'s own calls bind to, from the driver
// plugin's file, and makes them the ones pq() (sqlite()) returns. Returns an
// empty text when that is sure; otherwise what is missing or ambiguous, in
// words for the operator, and pq() (sqlite()) then refuses to be used. The
// functions found are written once for each driver file: a connection of the
// same driver finds them as they are, and leaves them so.
QString bindPq(const QSqlDriver& driver);
QString bindSqlite(const QSqlDriver& driver);

// The functions bound last; a DbError when none are.
const Pq& pq();
const Sqlite& sqlite();

} // namespace db::client
