/*
 * QueryModel shows a db::Query as a read-only table. Its columns are the configured GridColumns,
 * or, when none are set, every field of the result. It rebuilds its column list and field indices
 * whenever the query opens or closes or the columns change. DbGrid shows that model and keeps the
 * view's current row and the query's current row in step both ways. m_syncing stops each side's
 * change from echoing back. After every model reset the grid applies column widths again and
 * selects the query's row again, and it passes on key, click and double-click events as signals.
 */
#include "platform/DbGrid.h"

#include "db/Query.h"
#include "platform/Conv.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QKeyEvent>

QueryModel::QueryModel(QObject* parent) : QAbstractTableModel(parent) {}

void QueryModel::setQuery(db::Query* query)
{
    // Disconnecting first means a replaced query can no longer reset this model.
    if (m_query)
        disconnect(m_query, nullptr, this, nullptr);
    m_query = query;
    if (m_query) {
        // Opening or closing changes both the fields and the row count, so the model resets fully.
        connect(m_query, &db::Query::opened, this, &QueryModel::refresh);
        connect(m_query, &db::Query::closed, this, &QueryModel::refresh);
    }
    refresh();
}

void QueryModel::setColumns(const QVector<GridColumn>& columns)
{
    m_columns = columns;
    refresh();
}

QVector<GridColumn> QueryModel::effectiveColumns() const
{
    if (!m_columns.isEmpty() || !m_query)
        return m_columns;
    QVector<GridColumn> all;
    for (const QString& f : m_query->fieldNames()) {
        GridColumn c;
        c.field = f;
        // Default columns take left-aligned titles, unlike GridColumn's centred default.
        c.titleAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        all.push_back(c);
    }
    return all;
}

void QueryModel::refresh()
{
    beginResetModel();
    m_shown = effectiveColumns();
    m_fieldIndex.clear();
    for (const GridColumn& c : m_shown)
        m_fieldIndex.push_back(m_query ? m_query->fieldIndex(c.field) : -1);
    endResetModel();
}

int QueryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_query ? 0 : m_query->recordCount();
}

int QueryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant QueryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !m_query)
        return QVariant();
    const GridColumn& c = m_shown[index.column()];
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(c.alignment);
    if (role != Qt::DisplayRole)
        return QVariant();
    const QVariant v = m_query->value(index.row(), m_fieldIndex[index.column()]);
    if (!c.format.isEmpty() && !v.isNull())
        return conv::formatFloat(c.format, v.toDouble());
    return db::Query::asString(v);
}

QVariant QueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    if (section < 0 || section >= m_shown.size())
        return QVariant();
    const GridColumn& c = m_shown[section];
    if (role == Qt::DisplayRole)
        return c.title.isEmpty() ? c.field : c.title;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(c.titleAlignment);
    return QVariant();
}

DbGrid::DbGrid(QWidget* parent) : QTableView(parent), m_model(new QueryModel(this))
{
    setModel(m_model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(true);
    setFocusPolicy(Qt::StrongFocus);
    verticalHeader()->setFixedWidth(12);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    // clicked fires only for a press and release on an item, so header clicks never emit
    // cellClick.
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex&) { emit cellClick(); });
    // The title row, the row indicator and the corner between them are widgets of their own.
    horizontalHeader()->viewport()->installEventFilter(this);
    verticalHeader()->viewport()->installEventFilter(this);
    // The corner button is the table view's direct child button.
    if (auto* corner = findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly))
        corner->installEventFilter(this);
    // A model reset throws away column widths and the current index, so applyColumnLayout restores
    // both.
    connect(m_model, &QAbstractItemModel::modelReset, this, &DbGrid::applyColumnLayout);
}

void DbGrid::setQuery(db::Query* query)
{
    if (m_query)
        disconnect(m_query, nullptr, this, nullptr);
    m_query = query;
    m_model->setQuery(query);
    if (m_query)
        connect(m_query, &db::Query::currentRowChanged, this, &DbGrid::followQuery);
}

void DbGrid::setColumns(const QVector<GridColumn>& columns)
{
    m_model->setColumns(columns);
}

int DbGrid::charsToPixels(int chars) const
{
    // A display width counts bytes of the Korean code page: a digit is one, a
    // Hangul syllable two, so the width of "0" is the unit.
    return chars * fontMetrics().horizontalAdvance(QLatin1Char('0')) + 8;
}

void DbGrid::applyColumnLayout()
{
    const QVector<GridColumn>& cols = m_model->columns();
    // Reads the configured columns, so with no columns set nothing is sized. A width of -1 leaves
    // the default.
    for (int i = 0; i < cols.size() && i < m_model->columnCount(); ++i) {
        if (cols[i].width >= 0)
            setColumnWidth(i, cols[i].width);
    }
    if (m_query && m_query->recordCount() > 0)
        followQuery(m_query->recNo());
}

void DbGrid::followQuery(int row)
{
    // m_syncing stops the loop in which setCurrentIndex calls currentChanged, which would in turn
    // set the query's row again.
    if (m_syncing || row < 0 || row >= m_model->rowCount())
        return;
    m_syncing = true;
    // The current column is kept, so following the query to another row does not jump back to the
    // first column.
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    setCurrentIndex(m_model->index(row, column));
    m_syncing = false;
}

void DbGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // The base class moves the view first; then the query's current row is set to match, unless
    // the query itself started the change.
    QTableView::currentChanged(current, previous);
    if (m_syncing || !m_query || !current.isValid())
        return;
    m_syncing = true;
    m_query->setRecNo(current.row());
    m_syncing = false;
}

void DbGrid::keyPressEvent(QKeyEvent* event)
{
    // Emitted before the grid moves, so a handler sees the grid as it was. The signal cannot
    // cancel the key.
    emit keyDown(event->key());
    QTableView::keyPressEvent(event);
}

void DbGrid::keyReleaseEvent(QKeyEvent* event)
{
    QTableView::keyReleaseEvent(event);
    // Auto-repeat releases are skipped, so holding a key emits keyUp once, when it is really let
    // go.
    if (!event->isAutoRepeat())
        emit keyUp(event->key());
}

void DbGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    emit dblClick();
}

bool DbGrid::eventFilter(QObject* watched, QEvent* event)
{
    // The data area's double clicks already arrive through mouseDoubleClickEvent, so it is left
    // out to avoid a second dblClick. The base filter still gets the event.
    if (event->type() == QEvent::MouseButtonDblClick && watched != viewport())
        emit dblClick();
    return QTableView::eventFilter(watched, event);
}
