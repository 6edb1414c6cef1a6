/*
 * Asks for the alias's login in a modal dialog, parented to the active window and built on the
 * stack, so its widgets go when ask() returns. The user field starts with the caller's `user`; the
 * password field is masked and starts empty. Both values are written back through the references
 * only when the dialog is accepted.
 */
#include "db/LoginDialog.h"

#include "platform/Fonts.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace db {

bool LoginDialog::ask(QString& user, QString& password)
{
    QDialog dialog(QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("LoginDialog"));
    dialog.setWindowTitle(QStringLiteral("데이터베이스 로그인: Account"));
    dialog.setFont(formsFont(12));
    auto* layout = new QFormLayout(&dialog);
    auto* userEdit = new QLineEdit(user, &dialog);
    userEdit->setObjectName(QStringLiteral("edUserName"));
    auto* passwordEdit = new QLineEdit(&dialog);
    passwordEdit->setObjectName(QStringLiteral("edPassword"));
    passwordEdit->setEchoMode(QLineEdit::Password);
    layout->addRow(QStringLiteral("사용자 이름"), userEdit);
    layout->addRow(QStringLiteral("암호"), passwordEdit);
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* ok = buttons->addButton(QStringLiteral("확인"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("취소"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("CancelBtn"));
    layout->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // The window manager draws the caption beside its icon and buttons in the
    // title bar: leave room for all of them.
    const QFontMetrics title(QApplication::font());
    // Room for the caption plus six line heights and 40 pixels, e.g. 300 + 6 × 16 + 40 = 436.
    const int captionWidth = title.horizontalAdvance(dialog.windowTitle()) + 6 * title.height() + 40;
    dialog.resize(qMax(dialog.sizeHint().width(), captionWidth), dialog.sizeHint().height());
    if (user.isEmpty())
        userEdit->setFocus();
    else
        passwordEdit->setFocus();
    // On cancel or close, `user` and `password` keep their old values.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    user = userEdit->text();
    password = passwordEdit->text();
    // Empties the edit's own copy; the text stays only in `password`.
    passwordEdit->clear();
    return true;
}

} // namespace db
