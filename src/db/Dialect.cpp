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

QString joinedText(const QVector<Token>& tokens, int first, int last)
{
    QString text;
    for (int k = first; k <= last; ++k)
        text += tokens[k].text;
    return text;
}

// The first token of the (qualified) column name that ends at `last`, or -1.
int columnStart(const QVector<Token>& tokens, int last)
{
    if (last < 0 || tokens[last].kind != Tok::Word)
        return -1;
    int first = last;
    while (isPunct(tokens, first - 1, ".") && first >= 2 && tokens[first - 2].kind == Tok::Word)
        first -= 2;
    return first;
}

// What stands before [NOT] LIKE when it is a column the search can read as
// stored: the column alone, or rtrim(column).
struct SearchedColumn {
    int first = -1;  // first token of the operand; -1 when it is neither
    QString column;
    bool trimmed = false;
};

SearchedColumn searchedColumn(const QVector<Token>& tokens, int operandLast)
{
    SearchedColumn found;
    int first = columnStart(tokens, operandLast);
    if (first >= 0) {
        found.column = joinedText(tokens, first, operandLast);
    } else if (isPunct(tokens, operandLast, ")")) {
        const int columnLast = previousSolid(tokens, operandLast);
        const int columnFirst = columnStart(tokens, columnLast);
        const int open = previousSolid(tokens, columnFirst);
        const int call = previousSolid(tokens, open);
        if (columnFirst < 0 || !isPunct(tokens, open, "(") || call < 0 || !isKeyword(tokens[call], "rtrim"))
            return found;
        found.column = joinedText(tokens, columnFirst, columnLast);
        found.trimmed = true;
        first = call;
    } else {
        return found;
    }
    // "a + b LIKE p" compares the joined text, not b.
    const int before = previousSolid(tokens, first);
    if (before < 0 || tokens[before].kind == Tok::Word || isPunct(tokens, before, "("))
        found.first = first;
    return found;
}

// PostgreSQL's form of "column LIKE (p)" or "rtrim(column) LIKE (p)": the
// rows of "trimmed ILIKE (p) COLLATE "C" ESCAPE ''", trimmed being the value
// without its trailing blanks (column::text drops a char column's padding,
// rtrim(column) as written), found with as little work per row as the pattern
// allows. Each run is planned for its values, so the planner keeps one branch
// of the CASE, the one for the pattern at hand:
//  - when the last character of p other than "%" is neither "_" nor a blank
//    and p ends in "%", p matches the value with blanks after it exactly when
//    it matches the value without them: the column is read as stored, with no
//    trimming per row; and when p holds no letter A-Z or a-z, LIKE finds what
//    ILIKE finds, with no lower-casing per row;
//  - when p also holds three characters in a row that are no wildcard, the
//    trimmed ILIKE stands beside that as well: it is what the trigram index is
//    built on, and the planner weighs the index against reading the table;
//    a shorter pattern gives the index nothing to narrow the search with;
//  - any other pattern ("…_%", "… %", or one not ending in "%") is matched on
//    the trimmed value.
// How PostgreSQL matches a pattern as SQLite does: bytewise, with "%" and "_"
// the only wildcards.
const QString kLikeRule = QStringLiteral(" COLLATE \"C\" ESCAPE ''");

QString postgresSearch(const SearchedColumn& c, const QString& p, bool negated)
{
    const QString trimmed = c.trimmed ? QStringLiteral("rtrim(%1)").arg(c.column) : c.column + QStringLiteral("::text");
    const QString exact = trimmed + QStringLiteral(" ILIKE ") + p + kLikeRule;
    const QString byIndex = QStringLiteral("(%1 !~ '[^%_]{3}' COLLATE \"C\" OR %2)").arg(p, exact);
    return QStringLiteral("%1(CASE WHEN %2 !~ '(^|[^_ %])%+$' COLLATE \"C\" THEN %3"
                          " WHEN %2 ~ '[A-Za-z]' COLLATE \"C\" THEN %4 ILIKE %2%5 AND %6"
                          " ELSE %4 LIKE %2%5 AND %6 END)")
        .arg(negated ? QStringLiteral("NOT ") : QString(), p, exact, c.column, kLikeRule, byIndex);
}

// A column that stands alone before [NOT] LIKE is compared without the
// blanks that pad it; on PostgreSQL "a LIKE p" becomes
// "a ILIKE p COLLATE "C" ESCAPE ''", and a searched column the form above.
void adaptLike(QVector<Token>& tokens, Dialect dialect)
{
    const bool postgres = dialect == Dialect::PostgreSQL;
    for (int i = 0; i < tokens.size(); ++i) {
        if (!isKeyword(tokens[i], "like"))
            continue;

        int operandLast = previousSolid(tokens, i);
        const int notAt = operandLast >= 0 && isKeyword(tokens[operandLast], "not") ? operandLast : -1;
        if (notAt >= 0)
            operandLast = previousSolid(tokens, notAt);
        const SearchedColumn searched = searchedColumn(tokens, operandLast);
        const int patternEnd = postgres ? operandEnd(tokens, nextSolid(tokens, i)) : -1;
        if (postgres && searched.first >= 0 && patternEnd >= 0) {
            // A pattern in parentheses is sent as it stands, any other in a pair of its own.
            const int patternFirst = nextSolid(tokens, i);
            QString pattern = joinedText(tokens, patternFirst, patternEnd);
            if (groupEnd(tokens, patternFirst) != patternEnd || !isPunct(tokens, patternFirst, "("))
                pattern = QLatin1Char('(') + pattern + QLatin1Char(')');
            for (int k = searched.first; k <= patternEnd; ++k)
                tokens[k].text.clear();
            tokens[searched.first].text = postgresSearch(searched, pattern, notAt >= 0);
            i = patternEnd;
            continue;
        }
        if (!postgres && searched.first >= 0 && !searched.trimmed) {
            // SQLite keeps a text's trailing blanks as stored.
            tokens[searched.first].text.prepend(QStringLiteral("rtrim("));
            tokens[operandLast].text += QLatin1Char(')');
        }
        if (!postgres)
            continue;
        tokens[i].text = QStringLiteral("ILIKE");
        if (patternEnd >= 0)
            tokens[patternEnd].text += kLikeRule;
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

QString numberedParameters(const QString& sql, const QStringList& names, QVector<int>& occurrences)
{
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
