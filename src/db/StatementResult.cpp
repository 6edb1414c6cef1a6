/*
 * Result stores every value as one Cell in a flat vector, in row-major order, and copies all text
 * bytes into one shared buffer. value() turns a cell into a QVariant only when it is read. The
 * fill calls must follow fields being set and must come row by row, column by column, because a
 * cell's index is row * columns + column.
 */
#include "db/StatementResult.h"

#include <QDate>
#include <QDateTime>

namespace db::prepared {


// With 3 fields, row 2 column 1 is cell 2*3+1 = 7, which needs at least 8 cells. A negative index
// or an index past the cells gives an invalid QVariant.
QVariant Result::value(int row, int column) const
{
    const int columns = int(fields.size());
    if (row < 0 || column < 0 || column >= columns || size_t(row) * columns + column >= m_cells.size())
        return QVariant();
    const Cell& c = m_cells[size_t(row) * columns + column];
    const auto text = [&] { return QByteArrayView(m_texts.data() + c.text.offset, c.text.size); };
    switch (c.kind) {
    case Cell::Null:
        // A null keeps its column's type id, so it comes back as a null QVariant of that type.
        return QVariant(QMetaType(c.nullType));
    case Cell::Integer:
        return c.integer;
    case Cell::Double:
        return c.real;
    case Cell::Bool:
        return c.integer != 0;
    case Cell::Text:
        return QString::fromUtf8(text());
    case Cell::Date:
        return QDate::fromString(QString::fromLatin1(text()), Qt::ISODate);
    case Cell::DateTime:
        // The server separates date and time with a space; swapping it for 'T' lets the
        // ISO-with-milliseconds parser accept it.
        return QDateTime::fromString(QString::fromLatin1(text()).replace(QLatin1Char(' '), QLatin1Char('T')), Qt::ISODateWithMs);
    case Cell::Bytes:
        return text().toByteArray();
    }
    return QVariant();
}

void Result::addNull(QMetaType type)
{
    // The {} starts the union at nullType 0; each add then sets the member that matches its kind.
    Cell c{Cell::Null, {}};
    c.nullType = type.id();
    m_cells.push_back(c);
}

void Result::addInteger(qlonglong v)
{
    Cell c{Cell::Integer, {}};
    c.integer = v;
    m_cells.push_back(c);
}

void Result::addDouble(double v)
{
    Cell c{Cell::Double, {}};
    c.real = v;
    m_cells.push_back(c);
}

void Result::addBool(bool v)
{
    Cell c{Cell::Bool, {}};
    c.integer = v;
    m_cells.push_back(c);
}

void Result::addText(const char* utf8, qsizetype size, TextKind kind)
{
    // Only plain texts lose trailing blanks, so "ab  " is stored as 2 bytes; dates and bytes keep
    // every byte.
    if (kind == TextKind::Text) {
        while (size > 0 && utf8[size - 1] == ' ')
            --size;
    }
    // The table follows the order of TextKind, so the enum's value picks the kind: DateTime (2)
    // gives Cell::DateTime.
    static constexpr Cell::Kind kinds[] = {Cell::Text, Cell::Date, Cell::DateTime, Cell::Bytes};
    Cell c{kinds[int(kind)], {}};
    // The offset is the buffer's size before the append, which is where this cell's bytes begin.
    c.text.offset = qint32(m_texts.size());
    c.text.size = qint32(size);
    m_texts.insert(m_texts.end(), utf8, utf8 + size);
    m_cells.push_back(c);
}

} // namespace db::prepared
