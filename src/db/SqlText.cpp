#include "db/SqlText.h"

#include "db/Dialect.h"

namespace db {

namespace {

// Statements are fixed texts, so the tree stays small; a program that builds
// texts from values would grow it without end, so past this many texts it
// starts again.
constexpr int kMaxTexts = 20000;
int g_textCount = 0;

std::shared_ptr<SqlText>& root()
{
    static std::shared_ptr<SqlText> r = std::make_shared<SqlText>();
    return r;
}

} // namespace

struct SqlTextTree {
    static std::shared_ptr<const SqlText> make(const QString& text, int lines)
    {
        auto t = std::make_shared<SqlText>();
        t->m_text = text;
        t->m_lines = lines;
        return t;
    }
};

std::shared_ptr<const SqlText> SqlText::empty() { return root(); }

std::shared_ptr<const SqlText> SqlText::withLine(const QString& line) const
{
    if (m_lastNext && m_lastLine == line)
        return m_lastNext;
    const auto found = m_next.constFind(line);
    if (found != m_next.constEnd()) {
        m_lastLine = line;
        m_lastNext = found.value();
        return found.value();
    }
    const QString text = m_lines == 0 ? line : m_text + QLatin1Char('\n') + line;
    std::shared_ptr<const SqlText> t = SqlTextTree::make(text, m_lines + 1);
    if (++g_textCount > kMaxTexts) {
        g_textCount = 0;
        root() = std::make_shared<SqlText>();
        return t;
    }
    m_next.insert(line, t);
    m_lastLine = line;
    m_lastNext = t;
    return t;
}

void SqlText::findParameters() const
{
    m_parameters = parameterNames(m_text);
    for (int i = 0; i < m_parameters.size(); ++i)
        m_parameterIndex.insert(m_parameters.at(i), i);
    m_parametersFound = true;
}

const QStringList& SqlText::parameters() const
{
    if (!m_parametersFound)
        findParameters();
    return m_parameters;
}

int SqlText::parameterIndex(const QString& name) const
{
    if (!m_parametersFound)
        findParameters();
    return m_parameterIndex.value(name, -1);
}

const QString& SqlText::adapted(Dialect dialect) const
{
    // The servers differ (LIKE on PostgreSQL), and one process may talk to
    // both in turn: one adapted text per dialect.
    const int d = int(dialect);
    if (!m_isAdapted[d]) {
        m_adapted[d] = adaptSql(m_text, dialect);
        m_isAdapted[d] = true;
    }
    return m_adapted[d];
}

} // namespace db
