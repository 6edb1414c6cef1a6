#pragma once
// Hint: text stored on a control that is never shown (codes of lookup fields,
// the entry mode, re-find keys, target lines). Kept in a dynamic property,
// never in the tooltip.

#include <QObject>
#include <QString>
#include <QVariant>

inline QString hintOf(const QObject* o)
{
    return o->property("Hint").toString();
}

inline void setHint(QObject* o, const QString& text)
{
    o->setProperty("Hint", text);
}
