#pragma once
// The client libraries under Qt's SQLite and PostgreSQL drivers, reached
// through the very copy the driver loaded: statements run on the driver's
// own connection handle. The programs do not link them; a program that never
// talks to PostgreSQL never loads libpq and its dependencies at start-up.

#include <libpq-fe.h>
#include <sqlite3.h>

#define ZOV_PQ_FUNCTIONS(X)                                                                        \
    X(PQtransactionStatus) X(PQgetResult) X(PQclear) X(PQstatus) X(PQprepare) X(PQresultStatus)    \
    X(PQresultErrorMessage) X(PQerrorMessage) X(PQexec) X(PQexecPrepared) X(PQnfields) X(PQfname) \
    X(PQftype) X(PQntuples) X(PQgetisnull) X(PQgetvalue) X(PQgetlength) X(PQcmdTuples) X(PQresultErrorField)  \
    X(PQcmdStatus) X(PQsendPrepare) X(PQsendQueryPrepared) X(PQenterPipelineMode) X(PQexitPipelineMode)  \
    X(PQpipelineSync) X(PQsocket) X(PQconsumeInput) X(PQisBusy) X(PQflush) X(PQsetnonblocking) \
    X(PQgetCancel) X(PQcancel) X(PQfreeCancel) X(PQsendQueryParams)

#define ZOV_SQLITE_FUNCTIONS(X)                                                                          \
    X(sqlite3_prepare16_v2) X(sqlite3_errmsg) X(sqlite3_finalize) X(sqlite3_bind_parameter_index)        \
    X(sqlite3_column_count) X(sqlite3_column_name) X(sqlite3_bind_double) X(sqlite3_bind_null)           \
    X(sqlite3_bind_text16) X(sqlite3_bind_text) X(sqlite3_step) X(sqlite3_column_type)                   \
    X(sqlite3_column_int64) X(sqlite3_column_double) X(sqlite3_column_blob) X(sqlite3_column_bytes)      \
    X(sqlite3_column_text) X(sqlite3_changes) X(sqlite3_reset) X(sqlite3_clear_bindings) X(sqlite3_errcode)

namespace db::client {

#define ZOV_CLIENT_MEMBER(f) decltype(&::f) f = nullptr;
struct Pq {
    ZOV_PQ_FUNCTIONS(ZOV_CLIENT_MEMBER)
};
struct Sqlite {
    ZOV_SQLITE_FUNCTIONS(ZOV_CLIENT_MEMBER)
};
#undef ZOV_CLIENT_MEMBER

// The functions of the library the driver loaded; a DbError when it is not
// loaded (no connection of that driver was ever opened).
const Pq& pq();
const Sqlite& sqlite();

} // namespace db::client
