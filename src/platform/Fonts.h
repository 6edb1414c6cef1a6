#pragma once
// The forms name the font 굴림; a machine without it takes the installed Korean font.

#include <QFont>
#include <QStringList>

inline QFont formsFont(int pixelSize, bool bold = false)
{
    QFont f;
    f.setFamilies({QStringLiteral("굴림"), QStringLiteral("Gulim"), QStringLiteral("NanumGothic")});
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}
