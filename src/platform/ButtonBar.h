#pragma once
// The bar Panel7 with its six buttons, shared by the entry form and the lookup
// dialogs: InsertBtn, CancelBtn, SaveBtn, DeleteBtn, PrintBtn, CloseBtn, 80 x 25
// each from left 9, in a lowered panel that takes no focus itself.

#include <QFrame>
#include <QPushButton>
#include <QRect>

struct ButtonBar {
    QFrame* Panel7;
    QPushButton* InsertBtn;
    QPushButton* CancelBtn;
    QPushButton* SaveBtn;
    QPushButton* DeleteBtn;
    QPushButton* PrintBtn;
    QPushButton* CloseBtn;
};

inline ButtonBar buildButtonBar(QWidget* parent, const QRect& geometry, int buttonTop)
{
    ButtonBar bar;
    bar.Panel7 = new QFrame(parent);
    bar.Panel7->setObjectName(QStringLiteral("Panel7"));
    bar.Panel7->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    bar.Panel7->setLineWidth(2);
    bar.Panel7->setFocusPolicy(Qt::NoFocus);
    bar.Panel7->setGeometry(geometry);
    int left = 9;
    auto make = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, bar.Panel7);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(left, buttonTop, 80, 25);
        left += 80;
        return b;
    };
    bar.InsertBtn = make("InsertBtn", QStringLiteral("&I 등록"));
    bar.CancelBtn = make("CancelBtn", QStringLiteral("&C 취소"));
    bar.SaveBtn = make("SaveBtn", QStringLiteral("&S 저장"));
    bar.DeleteBtn = make("DeleteBtn", QStringLiteral("D 삭제"));
    bar.PrintBtn = make("PrintBtn", QStringLiteral("P 출력"));
    bar.CloseBtn = make("CloseBtn", QStringLiteral("&X 종료"));
    return bar;
}
