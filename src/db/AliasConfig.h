#pragma once
// The database alias "Account": configuration of the database layer, shared by
// the three programs. A settings file (INI) in the user's configuration folder,
// or the file named by ZOV_ACCOUNT_CONFIG:
//
//   [Account]
//   Driver=QPSQL          ; or QSQLITE
//   Database=zov          ; SQLite: the file's path
//   Host=db.example.local
//   Port=5432
//   User=clerk
//   Login=true            ; ask user name and password at the first statement
//   StatementTimeout=30   ; seconds to wait for the server's answer (PostgreSQL)
//
// No file at all means the embedded default: a SQLite file in the user's data
// folder. A password is never part of the configuration.

#include <QString>

namespace db {

// A day: the longest wait the setting takes.
constexpr int kMaxStatementTimeout = 86400;

struct AliasConfig {
    QString driver = QStringLiteral("QSQLITE");
    QString database;
    QString host;
    int port = 0;
    QString user;
    bool loginPrompt = false;
    // How long a statement may wait for the server's answer before the
    // program gives up on the session; also how long the server keeps a
    // session that stays idle inside a transaction.
    int statementTimeout = 30;

    static QString configPath();
    static QString defaultSqlitePath();
    static AliasConfig load();
};

} // namespace db
