// Statements through the SQLite C API on the driver's own handle.

#include "db/ClientLibraries.h"
#include "db/Database.h"
#include "db/PreparedStatement.h"
#include "platform/Errors.h"

#include <QVector>
#include <vector>

namespace db::prepared {
namespace {

class SqlitePrepared : public Prepared {
public:
    SqlitePrepared(sqlite3* db, const QString& text, const QStringList& parameters)
        : m_db(db), m_reading(isReading(text))
    {
        // The length is in bytes: UTF-16 units times two.
        if (client::sqlite().sqlite3_prepare16_v2(db, text.utf16(), int(text.size() * sizeof(QChar)), &m_stmt, nullptr) != SQLITE_OK) {
            // The reason is taken before the handle is finalized and cleared, so the throw leaves
            // no statement behind.
            const QString reason = error();
            client::sqlite().sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
            throw DbError(reason);
        }
        for (const QString& p : parameters)
            m_indexes.push_back(client::sqlite().sqlite3_bind_parameter_index(m_stmt, (QLatin1Char(':') + p).toUtf8().constData()));
        // The column names are known once the statement is prepared, so each run copies them; a
        // writing statement has none.
        for (int i = 0; i < client::sqlite().sqlite3_column_count(m_stmt); ++i)
            m_fields.push_back(QString::fromUtf8(client::sqlite().sqlite3_column_name(m_stmt, i)));
    }
    ~SqlitePrepared() override { client::sqlite().sqlite3_finalize(m_stmt); }

    Result run(const QVariantList& values) override
    {
        const auto& api = client::sqlite();
        // Texts are bound without a copy; `values` outlives the run.
        std::vector<QString> texts(values.size());
        for (int i = 0; i < values.size(); ++i) {
            const QVariant& v = values.at(i);
            const int at = m_indexes.at(i);
            bool isNull;
            int rc;
            // Doubles are bound as numbers and strings as UTF-16 text; any other value goes
            // through parameterText as UTF-8, which SQLite copies.
            if (v.typeId() == QMetaType::Double) {
                rc = api.sqlite3_bind_double(m_stmt, at, v.toDouble());
            } else if (v.typeId() == QMetaType::QString) {
                texts[i] = v.toString();
                // A null QString is bound as NULL and an empty one as ''.
                rc = texts[i].isNull() ? api.sqlite3_bind_null(m_stmt, at)
                                       : api.sqlite3_bind_text16(m_stmt, at, texts[i].utf16(), int(texts[i].size() * sizeof(QChar)), SQLITE_STATIC);
            } else {
                const QByteArray text = parameterText(v, isNull);
                rc = isNull ? api.sqlite3_bind_null(m_stmt, at) : api.sqlite3_bind_text(m_stmt, at, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            }
            if (rc != SQLITE_OK)
                fail();
        }
        Result r;
        r.fields = m_fields;
        // Room for as much as the last run gave, in one allocation each.
        r.reserveRows(m_lastRows);
        r.reserveTexts(m_lastTextBytes);
        const int columns = int(m_fields.size());
        int rc;
        while ((rc = api.sqlite3_step(m_stmt)) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                switch (api.sqlite3_column_type(m_stmt, c)) {
                case SQLITE_INTEGER:
                    r.addInteger(api.sqlite3_column_int64(m_stmt, c));
                    break;
                case SQLITE_FLOAT:
                    r.addDouble(api.sqlite3_column_double(m_stmt, c));
                    break;
                case SQLITE_NULL:
                    // A NULL is kept with a string type.
                    r.addNull(QMetaType::fromType<QString>());
                    break;
                case SQLITE_BLOB:
                    // A blob is kept as bytes, not decoded as text.
                    r.addText(static_cast<const char*>(api.sqlite3_column_blob(m_stmt, c)), api.sqlite3_column_bytes(m_stmt, c),
                              Result::TextKind::Bytes);
                    break;
                default:
                    // Stored as UTF-8: kept as it is until read.
                    r.addText(reinterpret_cast<const char*>(api.sqlite3_column_text(m_stmt, c)), api.sqlite3_column_bytes(m_stmt, c));
                }
            }
        }
        if (rc != SQLITE_DONE)
            fail();
        // The change count is read only for statements without result columns, so a reading
        // statement reports 0.
        r.affected = columns ? 0 : api.sqlite3_changes(m_db);
        // Kept as sizes to reserve on the next run.
        m_lastRows = r.rowCount();
        m_lastTextBytes = r.textBytes();
        // Reset and cleared so that the next run starts at the first row with no old values bound.
        api.sqlite3_reset(m_stmt);
        api.sqlite3_clear_bindings(m_stmt);
        return r;
    }

private:
    QString error() const
    {
        const auto& api = client::sqlite();
        // Only the primary result code, the low byte, is passed on, together with m_reading so
        // that errorText can word a read that had to wait.
        return errorText(QString::number(api.sqlite3_errcode(m_db) & 0xff), QString::fromUtf8(api.sqlite3_errmsg(m_db)),
                         m_reading);
    }
    [[noreturn]] void fail()
    {
        const QString reason = error();
        // Reset even on failure, so that the same statement can run again.
        client::sqlite().sqlite3_reset(m_stmt);
        client::sqlite().sqlite3_clear_bindings(m_stmt);
        throw DbError(reason);
    }

    sqlite3* m_db;
    // A wait for another program's write ends a read with a message of its own.
    bool m_reading;
    sqlite3_stmt* m_stmt = nullptr;
    int m_lastRows = 0;
    qsizetype m_lastTextBytes = 0;
    QVector<int> m_indexes;
    QStringList m_fields;
};

} // namespace

std::shared_ptr<Prepared> prepareSqlite(sqlite3* db, const QString& text, const QStringList& parameters)
{
    // The caller owns the statement, and its destructor finalizes it.
    return std::make_shared<SqlitePrepared>(db, text, parameters);
}

} // namespace db::prepared
