#pragma once

#include "util/CommandContext.h"

#include <QHash>
#include <QIcon>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QStyle>

#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

namespace glyphpress {

// The file list: the rows of the list view (one full path each) and the
// gestures on it. The list keeps the reorder gesture to itself (a press picks
// up a row, each move swaps it with the row under the pointer, a release puts
// it down) and tells the window what happened; the window decides what the
// pointer shows and what a removal or a drop does.
class FileList : public QObject, public FileRows {
    Q_OBJECT

public:
    // screenY gives the pointer's vertical screen position for the reorder's
    // scroll rule.
    FileList(QTreeWidget *view, std::function<int()> screenY);

    QTreeWidget *view() const { return m_view; }

    int rowCount() const override;
    QString rowText(int position) const override;
    void appendRow(const QString &path) override;
    void appendRows(const QStringList &paths) override;
    // A failed row shows a warning mark, and the reason as its tool tip.
    void markFailure(int position, const QString &source, const QString &reason) override;
    // A row that gave its PNG shows a mark; its tool tip then shows the
    // PNG's path, size and a preview of its top (resultToolTip).
    void markResult(int position, const QString &source, const QString &png, qint64 pages) override;
    // The PNGs a row gave: its one PNG, or its pages; empty when it gave
    // none, or they are no longer there.
    QStringList resultsOf(int position);
    void clearMarks() override;
    int takeNextRow() override;
    int rowsNotTaken() const override;
    // The reason a row carries; empty for a row without a mark.
    QString failureOf(int position) const;
    // The PNG a row gave, when it is still the file written; empty for a
    // row without one. A row whose PNG was removed or replaced since is
    // marked so on the way: no check mark, "no longer there" in its tool
    // tip and its accessible description, and its PNG under goneOf.
    QString resultOf(int position);
    QString goneOf(int position) const;
    // Looks at every row's PNG as resultOf does (when the list takes the
    // focus again, and when the program becomes active).
    void refreshResults();
    // The tool tip of a row with a PNG, as it stands now: its path and, once
    // made, its size and preview. Asks for the preview when it is not made
    // yet (previewMade tells when it is); never waits for it. Empty for a
    // row without a PNG, or whose PNG is no longer there.
    QString resultToolTip(int position);
    // Removes the selected row; a list with rows but none selected keeps them.
    void removeSelectedRow();
    void clear();

signals:
    // A row was picked up for the reorder, and put down again (every
    // release ends a reorder, whether a row was picked up or not).
    void rowPickedUp();
    void reorderEnded();
    // The travelling row's text moved from one position to another (1-based).
    void rowMoved(int from, int to);
    // The pointer moved over the list.
    void pointerMoved();
    // The user asked to remove the selected row (Delete, or a double-click).
    void removeRequested();
    // Local files and folders were dropped onto the list, in the order delivered.
    void pathsDropped(const QStringList &paths);
    // The user asked for a row's context menu (right click, the Menu key,
    // Shift+F10): position is the row's (1-based; 0 for the list's empty
    // part), globalPosition where the menu goes.
    void rowMenuRequested(int position, QPoint globalPosition);
    // A row's preview was made (or could not be): its tool tip is whole.
    void previewMade(const QString &png);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void pickUp(QTreeWidgetItem *item);
    void moveTravellingRow(QPoint position);
    bool viewportEvent(QEvent *event);
    // A context menu asked with the keyboard: for the current row.
    void requestMenuForCurrentRow();
    QTreeWidgetItem *itemOfSource(int position, const QString &source) const;
    bool resultStillThere(QTreeWidgetItem *item);
    void showResultToolTip(QTreeWidgetItem *item, QPoint globalPosition);
    void takePreview(const QString &png, const QString &toolTip);
    // The style's icon for a mark, made once per style: a style makes a new
    // icon, decoded anew when painted, on every call.
    QIcon markIcon(QStyle::StandardPixmap which);

    QTreeWidget *m_view;
    std::function<int()> m_screenY;
    // Every row above this index (0-based) holds a taken file: takeNextRow
    // looks from here. A change to the rows (a swap, a removal) moves it up
    // to the first row it touched.
    int m_takeFrom = 0;
    bool m_reorderArmed = false;
    // A row removed from the list no longer counts as the travelling row.
    QPersistentModelIndex m_travelling;
    // Previews being made, by PNG path; and where the last result tool tip
    // was asked, to show it again once its preview is made.
    QSet<QString> m_previewsPending;
    QPersistentModelIndex m_toolTipRow;
    QPoint m_toolTipAt;
    QPointer<QStyle> m_iconStyle;
    QHash<int, QIcon> m_icons;
};

} // namespace glyphpress
