#pragma once

#include "util/CommandContext.h"

#include <QObject>
#include <QPersistentModelIndex>
#include <QPoint>

#include <functional>

class QMimeData;
class QTreeWidget;
class QTreeWidgetItem;

namespace glyphpress {

// The file list: the rows of the list view (one full path each), the reorder
// gesture, and the translation of the view's raw input events into the
// list's events, which the window connects to its handlers.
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
    void clearMarks() override;
    // The reason a row carries; empty for a row without a mark.
    QString failureOf(int position) const;
    // Removes the selected row; a list with rows but none selected keeps them.
    void removeSelectedRow();
    void clear();

    // The reorder: a press arms it, a row click makes that row the travelling
    // one, each pointer move while armed swaps the travelling text with the
    // row under the pointer, a release disarms it.
    void armReorder() { m_reorderArmed = true; }
    void disarmReorder() { m_reorderArmed = false; }
    bool reorderArmed() const { return m_reorderArmed; }
    void setTravellingRow(QTreeWidgetItem *item);
    void moveTravellingRow(QPoint position);

    // Asked whether dragged data may be dropped on the list.
    std::function<bool(const QMimeData *)> acceptsDrop;

signals:
    void keyDown(int keyCode);
    void doubleClicked();
    void mouseDown();
    void mouseMoved(QPoint position);
    void mouseUp();
    void dropped(const QMimeData *data);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTreeWidget *m_view;
    std::function<int()> m_screenY;
    bool m_reorderArmed = false;
    // A row removed from the list no longer counts as the travelling row.
    QPersistentModelIndex m_travelling;
};

// The key code of the Delete key, whatever modifiers are held.
constexpr int kDeleteKey = 46;

} // namespace glyphpress
