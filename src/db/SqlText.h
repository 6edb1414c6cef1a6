#pragma once
// Statement texts. The programs rebuild every statement line by line from
// fixed texts before each use. A text's parameter names and its adapted form
// are worked out once per distinct text and kept in a tree of lines, so
// adding a line costs one lookup of that line.

#include "db/Database.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>

namespace db {

// One statement text up to a line, with what running it needs.
class SqlText {
public:
    const QString& text() const { return m_text; }
    // The parameter names (":name" without the colon), each once, in order.
    const QStringList& parameters() const;
    // The position of `name` in parameters(), or -1.
    int parameterIndex(const QString& name) const;
    // The text as the server of `dialect` takes it.
    const QString& adapted(Dialect dialect) const;

    // The text of no line.
    static std::shared_ptr<const SqlText> empty();
    // This text with one more line.
    std::shared_ptr<const SqlText> withLine(const QString& line) const;

private:
    friend struct SqlTextTree;
    QString m_text;
    int m_lines = 0;
    // Found at the first use of the whole text, not for each of its first lines.
    void findParameters() const;
    mutable bool m_parametersFound = false;
    mutable QStringList m_parameters;
    mutable QHash<QString, int> m_parameterIndex;
    mutable QString m_adapted[2];       // by Dialect
    mutable bool m_isAdapted[2] = {};
    mutable QHash<QString, std::shared_ptr<const SqlText>> m_next;
    // The line last added after this text: texts are rebuilt in the same
    // order every time, and comparing a line is cheaper than hashing it.
    mutable QString m_lastLine;
    mutable std::shared_ptr<const SqlText> m_lastNext;
};

} // namespace db
