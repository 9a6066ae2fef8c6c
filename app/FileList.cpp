#include "FileList.h"

#include "AppError.h"

#include <QTreeWidget>

namespace glyphpress {

namespace {
// Screen rows above and below which a move scrolls the list by one row.
constexpr int kScrollUpAbove = 305;
constexpr int kScrollDownBelow = 364;
}

void AppendRow(QTreeWidget *list, const QString &path)
{
    auto *item = new QTreeWidgetItem(list);
    item->setText(0, path);
}

void AppendRows(QTreeWidget *list, const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    QList<QTreeWidgetItem *> items;
    items.reserve(paths.size());
    for (const QString &p : paths)
        items << new QTreeWidgetItem(QStringList{p});
    list->addTopLevelItems(items);
}

int RowCount(const QTreeWidget *list)
{
    return list->topLevelItemCount();
}

QString RowText(const QTreeWidget *list, int position)
{
    const QTreeWidgetItem *item = list->topLevelItem(position - 1);
    if (position < 1 || !item)
        raise(ErrInvalidArgument);
    return item->text(0);
}

ListReorder::ListReorder(QTreeWidget *list, std::function<int()> screenY)
    : m_list(list), m_screenY(std::move(screenY))
{
}

void ListReorder::itemClick(QTreeWidgetItem *item)
{
    const QModelIndex selected = m_list->selectionModel()->currentIndex();
    m_dragItem = item ? m_list->indexFromItem(item) : selected;
}

void ListReorder::mouseMove(QPoint position)
{
    if (!m_dragActive)
        return;
    QTreeWidgetItem *hover = m_list->itemAt(position);
    if (!hover || !m_dragItem.isValid())
        return;
    QTreeWidgetItem *drag = m_list->topLevelItem(m_dragItem.row());
    if (!drag || hover->text(0) == drag->text(0))
        return;
    const QString travelling = drag->text(0);
    drag->setText(0, hover->text(0));
    hover->setText(0, travelling);
    m_list->setCurrentItem(hover);
    hover->setSelected(true);
    m_dragItem = m_list->indexFromItem(hover);

    const int p = m_list->indexOfTopLevelItem(hover) + 1;  // 1-based position
    const int y = m_screenY();
    if (y < kScrollUpAbove && p >= 2)
        m_list->scrollToItem(m_list->topLevelItem(p - 2));
    else if (y > kScrollDownBelow && p + 1 <= RowCount(m_list))
        m_list->scrollToItem(m_list->topLevelItem(p));
}

} // namespace glyphpress
