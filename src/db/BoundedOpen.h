#pragma once
// Opening a PostgreSQL session within a bound. Qt's driver opens with
// statements of its own after the login (client encoding, date style,
// version), each waiting for the server without a limit; a server that stops
// answering right after the login would hold the program for ever. So the
// session is opened on a thread of its own, and when it has not opened in
// time the program goes on without it: the open is left behind, and its
// thread closes the session once the server answers, or when the connection
// ends. At most one open is under way at any time: while one left behind
// still waits, a new open waits for it (within its own bound) instead of
// starting another.

#include <QSqlDatabase>

namespace db {

// Opens `unopened` (configured, not open; its only copy, handed over) within
// `seconds`. Returns it, open or with the driver's error when the server
// refused; throws AnswerLost, with the text of a server that did not answer,
// when the bound passed first.
QSqlDatabase openWithin(QSqlDatabase&& unopened, int seconds);

} // namespace db
