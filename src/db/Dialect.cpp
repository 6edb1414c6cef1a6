#include "db/Dialect.h"

#include <QVector>

namespace db {
namespace {

enum class Tok { Space, Word, Literal, Param, Punct };

struct Token {
    Tok kind;
    QString text;
};

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('#') || c == QLatin1Char('@'); }

QVector<Token> tokenize(const QString& s)
{
    QVector<Token> out;
    int i = 0;
    const int n = s.size();
    while (i < n) {
        const QChar c = s.at(i);
        int j = i + 1;
        Tok kind;
        if (c.isSpace()) {
            while (j < n && s.at(j).isSpace())
                ++j;
            kind = Tok::Space;
        } else if (c == QLatin1Char('\'')) {
            // 'it''s' is one literal.
            while (j < n) {
                if (s.at(j) == QLatin1Char('\'')) {
                    if (j + 1 < n && s.at(j + 1) == QLatin1Char('\'')) {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
            kind = Tok::Literal;
        } else if (c == QLatin1Char(':') && j < n && isWordChar(s.at(j)) && !s.at(j).isDigit()) {
            while (j < n && isWordChar(s.at(j)))
                ++j;
            kind = Tok::Param;
        } else if (isWordChar(c)) {
            while (j < n && isWordChar(s.at(j)))
                ++j;
            kind = Tok::Word;
        } else {
            // Two-character operators stay one token so "<=" is never taken for "=".
            static const QStringList twoChar = {QStringLiteral("<="), QStringLiteral(">="), QStringLiteral("<>"),
                                                QStringLiteral("!="), QStringLiteral("::"), QStringLiteral("||")};
            if (j < n && twoChar.contains(s.mid(i, 2)))
                ++j;
            kind = Tok::Punct;
        }
        out.push_back({kind, s.mid(i, j - i)});
        i = j;
    }
    return out;
}

bool isKeyword(const Token& t, const char* word)
{
    return t.kind == Tok::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// Rewrites one select item [begin, end) of tokens when it reads "name = expression".
void rewriteItem(QVector<Token>& tokens, int begin, int end)
{
    int i = begin;
    while (i < end && tokens[i].kind == Tok::Space)
        ++i;
    if (i >= end || tokens[i].kind != Tok::Word)
        return;
    const int nameAt = i++;
    while (i < end && tokens[i].kind == Tok::Space)
        ++i;
    if (i >= end || tokens[i].kind != Tok::Punct || tokens[i].text != QLatin1String("="))
        return;
    int exprBegin = i + 1;
    while (exprBegin < end && tokens[exprBegin].kind == Tok::Space)
        ++exprBegin;
    int exprEnd = end;
    while (exprEnd > exprBegin && tokens[exprEnd - 1].kind == Tok::Space)
        --exprEnd;
    if (exprBegin >= exprEnd)
        return;
    const QString name = tokens[nameAt].text;
    for (int k = nameAt; k < exprBegin; ++k)
        tokens[k].text.clear();
    tokens[exprEnd - 1].text += QStringLiteral(" AS ") + name;
}

// The index just past the spaces after (or, going back, before) `i`; -1 or
// tokens.size() when there is none.
int nextSolid(const QVector<Token>& tokens, int i)
{
    ++i;
    while (i < tokens.size() && tokens[i].kind == Tok::Space)
        ++i;
    return i;
}

int previousSolid(const QVector<Token>& tokens, int i)
{
    --i;
    while (i >= 0 && tokens[i].kind == Tok::Space)
        --i;
    return i;
}

bool isPunct(const QVector<Token>& tokens, int i, const char* text)
{
    return i >= 0 && i < tokens.size() && tokens[i].kind == Tok::Punct && tokens[i].text == QLatin1String(text);
}

// The last token of the parenthesised group that opens at `open`.
int groupEnd(const QVector<Token>& tokens, int open)
{
    int depth = 0;
    for (int i = open; i < tokens.size(); ++i) {
        if (isPunct(tokens, i, "("))
            ++depth;
        else if (isPunct(tokens, i, ")") && --depth == 0)
            return i;
    }
    return int(tokens.size()) - 1;
}

// The last token of the operand that begins at `i`: a group, a literal, a
// parameter, a (qualified) name or a call, joined by "||" to further ones.
int operandEnd(const QVector<Token>& tokens, int i)
{
    for (;;) {
        if (i >= tokens.size())
            return int(tokens.size()) - 1;
        int end = i;
        if (isPunct(tokens, i, "(")) {
            end = groupEnd(tokens, i);
        } else if (tokens[i].kind == Tok::Word) {
            while (isPunct(tokens, end + 1, ".") && end + 2 < tokens.size() && tokens[end + 2].kind == Tok::Word)
                end += 2;
            const int call = nextSolid(tokens, end);
            if (isPunct(tokens, call, "("))
                end = groupEnd(tokens, call);
        }
        const int after = nextSolid(tokens, end);
        if (!isPunct(tokens, after, "||"))
            return end;
        i = nextSolid(tokens, after);
    }
}

// A column that stands alone before [NOT] LIKE is compared without the
// blanks that pad it; on PostgreSQL "a LIKE p" becomes
// "a ILIKE p COLLATE "C" ESCAPE ''".
void adaptLike(QVector<Token>& tokens, Dialect dialect)
{
    const bool postgres = dialect == Dialect::PostgreSQL;
    for (int i = 0; i < tokens.size(); ++i) {
        if (!isKeyword(tokens[i], "like"))
            continue;

        int column = previousSolid(tokens, i);
        if (column >= 0 && isKeyword(tokens[column], "not"))
            column = previousSolid(tokens, column);
        if (column >= 0 && tokens[column].kind == Tok::Word) {
            int first = column;
            while (isPunct(tokens, first - 1, ".") && first >= 2 && tokens[first - 2].kind == Tok::Word)
                first -= 2;
            const int before = previousSolid(tokens, first);
            if (before < 0 || tokens[before].kind == Tok::Word || isPunct(tokens, before, "(")) {
                // PostgreSQL's cast to text drops the padding of a char column.
                if (postgres) {
                    tokens[column].text += QStringLiteral("::text");
                } else {
                    tokens[first].text.prepend(QStringLiteral("rtrim("));
                    tokens[column].text += QLatin1Char(')');
                }
            }
        }
        if (!postgres)
            continue;
        tokens[i].text = QStringLiteral("ILIKE");
        const int patternEnd = operandEnd(tokens, nextSolid(tokens, i));
        if (patternEnd >= 0)
            tokens[patternEnd].text += QStringLiteral(" COLLATE \"C\" ESCAPE ''");
    }
}

} // namespace

QString adaptSql(const QString& tsql, Dialect dialect)
{
    QVector<Token> tokens = tokenize(tsql);

    // Per parenthesis depth: are we inside a select list, and where does the
    // current item begin.
    struct Level {
        bool inSelect = false;
        int itemBegin = 0;
    };
    QVector<Level> levels(1);
    for (int i = 0; i < tokens.size(); ++i) {
        Token& t = tokens[i];
        Level& level = levels.last();
        if (t.kind == Tok::Punct && t.text == QLatin1String("+")) {
            t.text = QStringLiteral("||");
        } else if (isKeyword(t, "select")) {
            level.inSelect = true;
            level.itemBegin = i + 1;
            // DISTINCT and ALL belong to the select, not to the first item.
            int k = i + 1;
            while (k < tokens.size() && tokens[k].kind == Tok::Space)
                ++k;
            if (k < tokens.size() && (isKeyword(tokens[k], "distinct") || isKeyword(tokens[k], "all")))
                level.itemBegin = k + 1;
        } else if (level.inSelect && isKeyword(t, "from")) {
            rewriteItem(tokens, level.itemBegin, i);
            level.inSelect = false;
        } else if (level.inSelect && t.kind == Tok::Punct && t.text == QLatin1String(",")) {
            rewriteItem(tokens, level.itemBegin, i);
            level.itemBegin = i + 1;
        } else if (t.kind == Tok::Punct && t.text == QLatin1String("(")) {
            levels.push_back(Level());
        } else if (t.kind == Tok::Punct && t.text == QLatin1String(")")) {
            if (levels.size() > 1) {
                Level closing = levels.takeLast();
                if (closing.inSelect)
                    rewriteItem(tokens, closing.itemBegin, i);
            }
        }
    }
    if (levels.last().inSelect)
        rewriteItem(tokens, levels.last().itemBegin, tokens.size());
    adaptLike(tokens, dialect);

    QString out;
    out.reserve(tsql.size() + 32);
    for (const Token& t : tokens)
        out += t.text;
    return out;
}

QStringList parameterNames(const QString& sql)
{
    QStringList names;
    for (const Token& t : tokenize(sql)) {
        if (t.kind == Tok::Param) {
            const QString name = t.text.mid(1);
            if (!names.contains(name))
                names.push_back(name);
        }
    }
    return names;
}

QString numberedParameters(const QString& sql, QVector<int>& occurrences)
{
    const QStringList names = parameterNames(sql);
    occurrences.clear();
    QString out;
    out.reserve(sql.size() + 16);
    for (const Token& t : tokenize(sql)) {
        if (t.kind != Tok::Param) {
            out += t.text;
            continue;
        }
        occurrences.push_back(int(names.indexOf(t.text.mid(1))));
        out += QLatin1Char('$') + QString::number(occurrences.size());
    }
    return out;
}

} // namespace db
