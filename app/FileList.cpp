#include "app/FileList.h"

#include "app/PngPreview.h"
#include "intake/IntakeCommands.h"
#include "util/AppError.h"
#include "util/NativePath.h"
#include "util/naming/OutputNaming.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>
#include <QThreadPool>
#include <QToolTip>
#include <QTreeWidget>

#include <algorithm>

namespace glyphpress {

namespace {
// Where a row keeps the reason it gave no PNG; or the PNG it gave, that
// PNG's stamp when written, and its tool tip once the preview is made.
constexpr int kFailureRole = Qt::UserRole + 1;
constexpr int kResultRole = Qt::UserRole + 2;
constexpr int kStampRole = Qt::UserRole + 3;
constexpr int kPreviewRole = Qt::UserRole + 4;
// Whether the row's file was taken by the running (or last) batch.
constexpr int kTakenRole = Qt::UserRole + 5;
// The PNG a row gave that has since been removed or replaced.
constexpr int kGoneRole = Qt::UserRole + 6;
// A row that gave pages: how many, and the name they are named from (the
// result is the first page).
constexpr int kPagesRole = Qt::UserRole + 7;
constexpr int kPagesBaseRole = Qt::UserRole + 8;
// Every role a mark keeps: they travel with the row's file.
constexpr int kMarkRoles[] = {Qt::DecorationRole,
                              Qt::ToolTipRole,
                              kFailureRole,
                              kResultRole,
                              kStampRole,
                              kPreviewRole,
                              kTakenRole,
                              kGoneRole,
                              kPagesRole,
                              kPagesBaseRole,
                              Qt::AccessibleDescriptionRole};
// Taller than this, a picture is more than some viewers open (ImageMagick's
// standard limit).
constexpr int kTallestViewable = 16000;

// Page (from 1) of pages named from base.
QString pageOf(const QString &base, qint64 page, qint64 pages)
{
    return decodePath(QByteArray::fromStdString(
        OutputNaming::pageName(encodePath(base).toStdString(), std::uint64_t(page), std::uint64_t(pages))));
}
// How wide a preview is at most.
constexpr int kPreviewWidth = 320;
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
    // Rows whose files change place may bring a file not taken yet above
    // the point takeNextRow looks from.
    QAbstractItemModel *model = m_view->model();
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &first) { m_takeFrom = std::min(m_takeFrom, first.row()); });
    connect(model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex &, int first) { m_takeFrom = std::min(m_takeFrom, first); });
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first) { m_takeFrom = std::min(m_takeFrom, first); });
    connect(model, &QAbstractItemModel::layoutChanged, this, [this] { m_takeFrom = 0; });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { m_takeFrom = 0; });
    // Back from another program (a file manager, a viewer): PNGs removed
    // there show so.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            refreshResults();
    });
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

QTreeWidgetItem *FileList::itemOfSource(int position, const QString &source) const
{
    QTreeWidgetItem *item = m_view->topLevelItem(position - 1);
    if (!item || item->text(0) != source) {
        const QList<QTreeWidgetItem *> found = m_view->findItems(source, Qt::MatchExactly);
        item = found.isEmpty() ? nullptr : found.first();
    }
    return item;
}

void FileList::markFailure(int position, const QString &source, const QString &reason)
{
    QTreeWidgetItem *item = itemOfSource(position, source);
    if (!item)
        return;  // removed while it was converted
    item->setIcon(0, markIcon(QStyle::SP_MessageBoxWarning));
    item->setToolTip(0, QStringLiteral("No PNG: ") + reason);
    // What a screen reader says of the row beside its path.
    item->setData(0, Qt::AccessibleDescriptionRole, QStringLiteral("No PNG: ") + reason);
    item->setData(0, kFailureRole, reason);
}

void FileList::markResult(int position, const QString &source, const QString &named, qint64 pages)
{
    QTreeWidgetItem *item = itemOfSource(position, source);
    if (!item || named.isEmpty())
        return;
    const QString png = pages > 1 ? pageOf(named, 1, pages) : named;
    const QString count = pages > 1 ? QStringLiteral(" (%1 pages)").arg(pages) : QString();
    item->setIcon(0, markIcon(QStyle::SP_DialogApplyButton));
    item->setToolTip(0, png + count);
    item->setData(0, Qt::AccessibleDescriptionRole, QStringLiteral("PNG: ") + png + count);
    item->setData(0, kPagesRole, pages > 1 ? QVariant(pages) : QVariant());
    item->setData(0, kPagesBaseRole, pages > 1 ? QVariant(named) : QVariant());
    item->setData(0, kResultRole, png);
    item->setData(0, kGoneRole, QVariant());
    // What the PNG is now, so that one removed or replaced later shows so.
    const std::optional<FileStamp> stamp = stampOf(png);
    item->setData(0, kStampRole, stamp ? QVariant::fromValue(*stamp) : QVariant());
    item->setData(0, kPreviewRole, QVariant());
}

QIcon FileList::markIcon(QStyle::StandardPixmap which)
{
    if (m_iconStyle != m_view->style()) {
        m_iconStyle = m_view->style();
        m_icons.clear();
    }
    auto it = m_icons.find(which);
    if (it == m_icons.end())
        it = m_icons.insert(which, m_view->style()->standardIcon(which));
    return *it;
}

void FileList::clearMarks()
{
    for (int i = 0; i < m_view->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_view->topLevelItem(i);
        if (item->data(0, kTakenRole).isNull() && item->data(0, kFailureRole).isNull()
            && item->data(0, kResultRole).isNull())
            continue;
        for (int role : kMarkRoles)
            item->setData(0, role, QVariant());
    }
    m_takeFrom = 0;
}

int FileList::takeNextRow()
{
    for (int i = m_takeFrom; i < m_view->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_view->topLevelItem(i);
        if (item->data(0, kTakenRole).toBool())
            continue;
        item->setData(0, kTakenRole, true);
        m_takeFrom = i + 1;
        return i + 1;
    }
    m_takeFrom = m_view->topLevelItemCount();
    return 0;
}

int FileList::rowsNotTaken() const
{
    int n = 0;
    for (int i = m_takeFrom; i < m_view->topLevelItemCount(); ++i)
        n += m_view->topLevelItem(i)->data(0, kTakenRole).toBool() ? 0 : 1;
    return n;
}

bool FileList::resultStillThere(QTreeWidgetItem *item)
{
    const QString png = item->data(0, kResultRole).toString();
    if (png.isEmpty())
        return false;
    const QVariant stamped = item->data(0, kStampRole);
    const std::optional<FileStamp> now = stampOf(png);
    if (stamped.isValid() && now && *now == stamped.value<FileStamp>())
        return true;
    // Removed or replaced since: the row no longer shows a PNG it has not.
    item->setIcon(0, QIcon());
    item->setToolTip(0, png + QStringLiteral("\nno longer there"));
    item->setData(0, Qt::AccessibleDescriptionRole, QStringLiteral("PNG no longer there: ") + png);
    for (int role : {kResultRole, kStampRole, kPreviewRole, kPagesRole, kPagesBaseRole})
        item->setData(0, role, QVariant());
    item->setData(0, kGoneRole, png);
    return false;
}

void FileList::refreshResults()
{
    for (int i = 0; i < m_view->topLevelItemCount(); ++i)
        resultStillThere(m_view->topLevelItem(i));
}

QString FileList::resultOf(int position)
{
    QTreeWidgetItem *item = m_view->topLevelItem(position - 1);
    return item && resultStillThere(item) ? item->data(0, kResultRole).toString() : QString();
}

QStringList FileList::resultsOf(int position)
{
    const QString png = resultOf(position);
    if (png.isEmpty())
        return {};
    const QTreeWidgetItem *item = m_view->topLevelItem(position - 1);
    const qint64 pages = item->data(0, kPagesRole).toLongLong();
    if (pages < 2)
        return {png};
    const QString base = item->data(0, kPagesBaseRole).toString();
    QStringList all;
    for (qint64 page = 1; page <= pages; ++page)
        all << pageOf(base, page, pages);
    return all;
}

QString FileList::goneOf(int position) const
{
    const QTreeWidgetItem *item = m_view->topLevelItem(position - 1);
    return item ? item->data(0, kGoneRole).toString() : QString();
}

QString FileList::resultToolTip(int position)
{
    QTreeWidgetItem *item = m_view->topLevelItem(position - 1);
    if (!item || !resultStillThere(item))
        return {};
    const QString png = item->data(0, kResultRole).toString();
    const QString path = png.toHtmlEscaped();
    const QVariant stamped = item->data(0, kStampRole);
    const QString made = item->data(0, kPreviewRole).toString();
    if (!made.isEmpty())
        return made;
    const qint64 pages = item->data(0, kPagesRole).toLongLong();
    if (!m_previewsPending.contains(png)) {
        // Made on a worker thread: a PNG of gigabytes, or one on a slow
        // disk, never holds up the window.
        m_previewsPending.insert(png);
        const FileStamp stamp = stamped.value<FileStamp>();
        QPointer<FileList> self(this);
        QThreadPool::globalInstance()->start([self, png, stamp, pages] {
            const PngPreview preview = readPngPreview(png, stamp, kPreviewWidth);
            QString tip = QStringLiteral("<p style='white-space:pre'>%1</p>").arg(png.toHtmlEscaped());
            if (!preview.there) {
                tip += QStringLiteral("<p>no longer there</p>");
            } else {
                if (pages > 1)
                    tip += QStringLiteral("<p>%1 pages; the first:</p>").arg(pages);
                tip += QStringLiteral("<p>%1 \u00d7 %2 pixels, %3 bytes</p>")
                           .arg(preview.width)
                           .arg(preview.height)
                           .arg(QLocale().toString(preview.bytes));
                if (pages < 2 && preview.height > kTallestViewable)
                    tip += QStringLiteral("<p>Taller than %1 pixels: some viewers cannot open it. Preferences can "
                                          "cut it into pages.</p>")
                               .arg(QLocale().toString(kTallestViewable));
                if (!preview.image.isNull()) {
                    QByteArray encoded;
                    QBuffer buffer(&encoded);
                    buffer.open(QIODevice::WriteOnly);
                    preview.image.save(&buffer, "PNG");
                    tip += QStringLiteral("<p><img src=\"data:image/png;base64,%1\" width=\"%2\" height=\"%3\"></p>")
                               .arg(QString::fromLatin1(encoded.toBase64()))
                               .arg(preview.image.width())
                               .arg(preview.image.height());
                }
            }
            QMetaObject::invokeMethod(
                qApp,
                [self, png, tip] {
                    if (self)
                        self->takePreview(png, tip);
                },
                Qt::QueuedConnection);
        });
    }
    return QStringLiteral("<p style='white-space:pre'>%1</p><p>making a preview\u2026</p>").arg(path);
}

void FileList::takePreview(const QString &png, const QString &toolTip)
{
    m_previewsPending.remove(png);
    for (int i = 0; i < m_view->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_view->topLevelItem(i);
        if (item->data(0, kResultRole).toString() == png)
            item->setData(0, kPreviewRole, toolTip);
    }
    // The tool tip still showing for such a row shows the preview now.
    if (QToolTip::isVisible() && m_toolTipRow.isValid()) {
        if (QTreeWidgetItem *item = m_view->topLevelItem(m_toolTipRow.row());
            item && item->data(0, kResultRole).toString() == png) {
            // Shown anew, so that it takes the preview's size.
            QToolTip::hideText();
            showResultToolTip(item, m_toolTipAt);
        }
    }
    emit previewMade(png);
}

void FileList::showResultToolTip(QTreeWidgetItem *item, QPoint globalPosition)
{
    m_toolTipRow = m_view->indexFromItem(item);
    m_toolTipAt = globalPosition;
    QToolTip::showText(globalPosition, resultToolTip(m_view->indexOfTopLevelItem(item) + 1), m_view->viewport(),
                       m_view->visualItemRect(item));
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
    // The text travels, and its mark with it.
    QList<int> roles{int(Qt::DisplayRole)};
    roles += QList<int>(std::begin(kMarkRoles), std::end(kMarkRoles));
    for (int role : roles) {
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
    case QEvent::MouseMove: {
        emit pointerMoved();
        const auto *move = static_cast<QMouseEvent *>(event);
        // A release the list never saw (it went to a context menu, or to
        // another window) still ends the reorder: a move with no button
        // held moves no row.
        if (move->buttons() == Qt::NoButton && m_reorderArmed) {
            m_reorderArmed = false;
            emit reorderEnded();
        }
        moveTravellingRow(move->position().toPoint());
        // While armed the reorder, not the view's own drag-selection, follows the pointer.
        return m_reorderArmed;
    }
    case QEvent::MouseButtonRelease:
        m_reorderArmed = false;
        emit reorderEnded();
        return false;
    case QEvent::ContextMenu: {
        // The menu takes the button's release: the reorder ends here.
        if (m_reorderArmed) {
            m_reorderArmed = false;
            emit reorderEnded();
        }
        auto *menu = static_cast<QContextMenuEvent *>(event);
        if (menu->reason() != QContextMenuEvent::Mouse) {
            requestMenuForCurrentRow();
            return true;
        }
        QTreeWidgetItem *item = m_view->itemAt(menu->pos());
        if (item)
            m_view->setCurrentItem(item);
        emit rowMenuRequested(item ? m_view->indexOfTopLevelItem(item) + 1 : 0, menu->globalPos());
        return true;
    }
    case QEvent::ToolTip: {
        // A row with a PNG shows it; the others the list's own tool tip.
        auto *help = static_cast<QHelpEvent *>(event);
        QTreeWidgetItem *item = m_view->itemAt(help->pos());
        if (!item || !resultStillThere(item))
            return false;
        showResultToolTip(item, help->globalPos());
        return true;
    }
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
        if (action == Qt::IgnoreAction || !offersFileList(drop->mimeData())) {
            drop->ignore();  // shows that nothing can be dropped here
            return true;
        }
        drop->setDropAction(action);
        drop->accept();
        if (event->type() == QEvent::Drop)
            emit pathsDropped(droppedPaths(drop->mimeData()));
        return true;
    }
    default:
        return false;
    }
}

void FileList::requestMenuForCurrentRow()
{
    QTreeWidgetItem *item = m_view->currentItem();
    if (item && !item->isSelected())
        item = nullptr;  // a list with rows but none selected: the list's own menu
    const QRect at = item ? m_view->visualItemRect(item) : QRect(QPoint(0, 0), QSize(1, 1));
    emit rowMenuRequested(item ? m_view->indexOfTopLevelItem(item) + 1 : 0,
                          m_view->viewport()->mapToGlobal(at.bottomLeft()));
}

bool FileList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view->viewport() && viewportEvent(event))
        return true;
    // Back to the list: PNGs removed meanwhile show so.
    if (watched == m_view && event->type() == QEvent::FocusIn)
        refreshResults();
    if (watched == m_view && event->type() == QEvent::ContextMenu) {
        requestMenuForCurrentRow();  // the Menu key, with the list focused
        return true;
    }
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Delete) {
            emit removeRequested();
            return true;
        }
        // Shift+F10 opens the context menu, as on the common desktops.
        if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier) {
            requestMenuForCurrentRow();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace glyphpress
