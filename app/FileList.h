#pragma once

#include <QPersistentModelIndex>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

namespace glyphpress {

// The rows of the file list: one full path per row, appended at the end,
// read by position from 1 to the row count.
void AppendRow(QTreeWidget *list, const QString &path);
// Appends many rows in one insertion.
void AppendRows(QTreeWidget *list, const QStringList &paths);
int RowCount(const QTreeWidget *list);
// Raises invalid argument (5) for a position outside 1 .. row count.
QString RowText(const QTreeWidget *list, int position);

// Reordering rows by pressing on a row and moving the pointer over others:
// the file name travels with the pointer by swapping texts with the row
// under it, one swap per pointer move.
class ListReorder {
public:
    // screenY gives the pointer's vertical screen position for the scroll rule.
    explicit ListReorder(QTreeWidget *list, std::function<int()> screenY);

    bool dragActive() const { return m_dragActive; }

    void mouseDown() { m_dragActive = true; }
    void mouseUp() { m_dragActive = false; }
    // A row was clicked: it becomes the travelling row.
    void itemClick(QTreeWidgetItem *item);
    // A pointer move at list (viewport) coordinates.
    void mouseMove(QPoint position);

private:
    QTreeWidget *m_list;
    std::function<int()> m_screenY;
    bool m_dragActive = false;
    // A row removed from the list no longer counts as the travelling row.
    QPersistentModelIndex m_dragItem;
};

} // namespace glyphpress
