#pragma once
// The forms name the font 굴림; a machine without it takes the installed Korean font.

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

// The named families with the first installed one in front, looked up once:
// a missing family in front would be looked up again for every control. One
// list of the installed families answers for all three names; asking for each
// would resolve every missing name through the font configuration.
inline const QStringList& formsFontFamilies()
{
    static const QStringList families = [] {
        QStringList f{QStringLiteral("굴림"), QStringLiteral("Gulim"), QStringLiteral("NanumGothic")};
        const QStringList installed = QFontDatabase::families();
        for (int i = 0; i < f.size(); ++i) {
            if (installed.contains(f.at(i), Qt::CaseInsensitive)) {
                f.move(i, 0);
                break;
            }
        }
        return f;
    }();
    return families;
}

inline QFont formsFont(int pixelSize, bool bold = false)
{
    QFont f;
    f.setFamilies(formsFontFamilies());
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}
