#pragma once
// The login of the alias: user name and password. The password lives only in
// memory, long enough to open the connection.

#include <QString>

namespace db {

class LoginDialog {
public:
    // Shows the dialog with `user` filled in; false when cancelled.
    static bool ask(QString& user, QString& password);
};

} // namespace db
