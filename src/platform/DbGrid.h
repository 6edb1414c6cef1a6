#pragma once
// A read-only data grid over an open statement (the voucher list and the
// dialogs' lists). The grid's current row is the statement's current row, both
// ways. Its events: a click on a data cell, a key going down (before the grid
// acts on it), a key going up (after) and a double click, wherever on the
// grid it lands.

#include <QAbstractTableModel>
#include <QTableView>
#include <QVector>

namespace db {
class Query;
}

struct GridColumn {
    QString field;                 // result column, found ignoring letter case
    QString title;                 // empty: the field's own name
    int width = -1;                // pixels; -1: the grid's default
    QString format;                // number pattern such as "#,##0", or empty
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    Qt::Alignment titleAlignment = Qt::AlignCenter;
};

class QueryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit QueryModel(QObject* parent = nullptr);
    void setQuery(db::Query* query);
    // No columns: every field of the result, titled with its own name.
    void setColumns(const QVector<GridColumn>& columns);
    const QVector<GridColumn>& columns() const { return m_columns; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void refresh();
    QVector<GridColumn> effectiveColumns() const;

    db::Query* m_query = nullptr;
    QVector<GridColumn> m_columns;
    QVector<GridColumn> m_shown;
    QVector<int> m_fieldIndex;
};

class DbGrid : public QTableView {
    Q_OBJECT
public:
    explicit DbGrid(QWidget* parent = nullptr);
    void setQuery(db::Query* query);
    void setColumns(const QVector<GridColumn>& columns);
    db::Query* query() const { return m_query; }
    // Pixel width of a column `chars` characters wide in the grid's font.
    int charsToPixels(int chars) const;

signals:
    void cellClick();
    void keyDown(int key);
    void keyUp(int key);
    void dblClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // Double clicks on the title row, the row indicator and their corner.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void followQuery(int row);
    void applyColumnLayout();

    QueryModel* m_model;
    db::Query* m_query = nullptr;
    bool m_syncing = false;
};
