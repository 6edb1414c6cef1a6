#pragma once
// The whole result of one statement run, whichever way it ran.

#include <QByteArray>
#include <QMetaType>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace db::prepared {

// The whole result of one run: the rows of a reading statement, or the number
// of rows a writing statement touched. Values stay as the server sent them
// (texts in UTF-8, without trailing blanks) until a field is read, so a list
// costs one buffer and no string per value.
class Result {
public:
    QStringList fields;
    int affected = 0;
    // The server's command tag ("COMMIT", "ROLLBACK", ...); PostgreSQL only.
    QByteArray command;

    int rowCount() const { return fields.isEmpty() ? 0 : int(m_cells.size() / size_t(fields.size())); }
    QVariant value(int row, int column) const;

    // Filling, row by row, column by column.
    void reserveRows(int rows) { m_cells.reserve(size_t(rows) * size_t(fields.size())); }
    void reserveTexts(qsizetype bytes) { m_texts.reserve(size_t(bytes)); }
    qsizetype textBytes() const { return qsizetype(m_texts.size()); }
    void addNull(QMetaType type);
    void addInteger(qlonglong v);
    void addDouble(double v);
    void addBool(bool v);
    enum class TextKind : quint8 { Text, Date, DateTime, Bytes };
    // Trailing blanks of a text are dropped here.
    void addText(const char* utf8, qsizetype size, TextKind kind = TextKind::Text);

private:
    struct Cell {
        enum Kind : quint8 { Null, Integer, Double, Bool, Text, Date, DateTime, Bytes } kind;
        union {
            int nullType;
            qlonglong integer;
            double real;
            struct {
                qint32 offset;
                qint32 size;
            } text;
        };
    };
    // Plain vectors: filling them is most of what a small result costs.
    std::vector<Cell> m_cells;
    std::vector<char> m_texts;
};

} // namespace db::prepared
