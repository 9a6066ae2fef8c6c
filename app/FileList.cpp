#include "app/FileList.h"

#include "intake/IntakeCommands.h"
#include "util/AppError.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QTreeWidget>

namespace glyphpress {

namespace {
// Where a row keeps the reason it gave no PNG.
constexpr int kFailureRole = Qt::UserRole + 1;
// Screen rows above and below which a move scrolls the list by one row.
constexpr int kScrollUpAbove = 305;
constexpr int kScrollDownBelow = 364;
}

FileList::FileList(QTreeWidget *view, std::function<int()> screenY) : m_view(view), m_screenY(std::move(screenY))
{
    m_view->viewport()->installEventFilter(this);
    m_view->installEventFilter(this);
    // A press on a row makes it the travelling one.
    connect(m_view, &QTreeWidget::itemPressed, this, &FileList::pickUp);
}

int FileList::rowCount() const
{
    return m_view->topLevelItemCount();
}

QString FileList::rowText(int position) const
{
    const QTreeWidgetItem *item = m_view->topLevelItem(position - 1);
    if (position < 1 || !item)
        raise(ErrInvalidArgument);
    return item->text(0);
}

void FileList::appendRow(const QString &path)
{
    auto *item = new QTreeWidgetItem(m_view);
    item->setText(0, path);
}

void FileList::appendRows(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    QList<QTreeWidgetItem *> items;
    items.reserve(paths.size());
    for (const QString &p : paths)
        items << new QTreeWidgetItem(QStringList{p});
    m_view->addTopLevelItems(items);
}

void FileList::markFailure(int position, const QString &source, const QString &reason)
{
    QTreeWidgetItem *item = m_view->topLevelItem(position - 1);
    if (!item || item->text(0) != source) {
        const QList<QTreeWidgetItem *> found = m_view->findItems(source, Qt::MatchExactly);
        item = found.isEmpty() ? nullptr : found.first();
    }
    if (!item)
        return;  // removed while it was converted
    item->setIcon(0, m_view->style()->standardIcon(QStyle::SP_MessageBoxWarning));
    item->setToolTip(0, QStringLiteral("No PNG: ") + reason);
    item->setData(0, kFailureRole, reason);
}

void FileList::clearMarks()
{
    for (int i = 0; i < m_view->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_view->topLevelItem(i);
        if (item->data(0, kFailureRole).isNull())
            continue;
        item->setIcon(0, QIcon());
        item->setToolTip(0, QString());
        item->setData(0, kFailureRole, QVariant());
    }
}

QString FileList::failureOf(int position) const
{
    const QTreeWidgetItem *item = m_view->topLevelItem(position - 1);
    return item ? item->data(0, kFailureRole).toString() : QString();
}

void FileList::removeSelectedRow()
{
    const QList<QTreeWidgetItem *> selected = m_view->selectedItems();
    if (!selected.isEmpty())
        delete selected.first();
}

void FileList::clear()
{
    m_view->clear();
}

void FileList::pickUp(QTreeWidgetItem *item)
{
    const QModelIndex selected = m_view->selectionModel()->currentIndex();
    m_travelling = item ? m_view->indexFromItem(item) : selected;
    emit rowPickedUp();
}

void FileList::moveTravellingRow(QPoint position)
{
    if (!m_reorderArmed)
        return;
    QTreeWidgetItem *hover = m_view->itemAt(position);
    if (!hover || !m_travelling.isValid())
        return;
    QTreeWidgetItem *drag = m_view->topLevelItem(m_travelling.row());
    if (!drag || hover->text(0) == drag->text(0))
        return;
    // The text travels, and a failure mark with it.
    for (int role : {int(Qt::DisplayRole), int(Qt::DecorationRole), int(Qt::ToolTipRole), kFailureRole}) {
        const QVariant travelling = drag->data(0, role);
        drag->setData(0, role, hover->data(0, role));
        hover->setData(0, role, travelling);
    }
    m_view->setCurrentItem(hover);
    hover->setSelected(true);
    const int from = m_travelling.row() + 1;
    m_travelling = m_view->indexFromItem(hover);

    const int p = m_view->indexOfTopLevelItem(hover) + 1;  // 1-based position
    emit rowMoved(from, p);
    const int y = m_screenY();
    if (y < kScrollUpAbove && p >= 2)
        m_view->scrollToItem(m_view->topLevelItem(p - 2));
    else if (y > kScrollDownBelow && p + 1 <= rowCount())
        m_view->scrollToItem(m_view->topLevelItem(p));
}

bool FileList::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_reorderArmed = true;
        // A press on no row keeps the selected row: Delete and a
        // double-click still act on it.
        return !m_view->itemAt(static_cast<QMouseEvent *>(event)->position().toPoint());
    case QEvent::MouseButtonDblClick:
        m_reorderArmed = true;
        emit removeRequested();
        return true;
    case QEvent::MouseMove:
        emit pointerMoved();
        moveTravellingRow(static_cast<QMouseEvent *>(event)->position().toPoint());
        // While armed the reorder, not the view's own drag-selection, follows the pointer.
        return m_reorderArmed;
    case QEvent::MouseButtonRelease:
        m_reorderArmed = false;
        emit reorderEnded();
        return false;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        // Taken as a copy (or a link), never as a move: after a move the
        // drag source may delete its originals.
        const Qt::DropActions offered = drop->possibleActions();
        const Qt::DropAction action = offered.testFlag(Qt::CopyAction)   ? Qt::CopyAction
                                      : offered.testFlag(Qt::LinkAction) ? Qt::LinkAction
                                                                         : Qt::IgnoreAction;
        if (action == Qt::IgnoreAction || !OffersFileList(drop->mimeData())) {
            drop->ignore();  // shows that nothing can be dropped here
            return true;
        }
        drop->setDropAction(action);
        drop->accept();
        if (event->type() == QEvent::Drop)
            emit pathsDropped(DroppedPaths(drop->mimeData()));
        return true;
    }
    default:
        return false;
    }
}

bool FileList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view->viewport() && viewportEvent(event))
        return true;
    if (watched == m_view && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        emit removeRequested();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace glyphpress
