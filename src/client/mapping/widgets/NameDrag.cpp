/*
 * Lets a grid's rows be dragged by name and reads the name back on the drop side. A filter on the
 * view's viewport notes the left press and, once the pointer has moved far enough, asks the
 * callback for the row's name and runs the drag.
 */
#include "NameDrag.h"

#include <QAbstractItemView>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>

namespace vx::client {

namespace {

// Watches the view's viewport: remembers where the left button went down and starts the drag.
class TNameDragSource : public QObject {
public:
    TNameDragSource(QAbstractItemView *view, int distance, std::function<QString(int)> nameOfRow)
        : QObject(view), view_(view), distance_(distance), nameOfRow_(std::move(nameOfRow))
    {
        view->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            auto *press = static_cast<QMouseEvent *>(event);
            if (press->button() == Qt::LeftButton)
                pressedAt_ = press->position().toPoint();
            // Presses are passed on, so the view still selects rows as usual.
            return false;
        }
        if (event->type() != QEvent::MouseMove)
            return false;
        auto *move = static_cast<QMouseEvent *>(event);
        // The distance adds both axes: from (10, 10) to (13, 12) is 3 + 2 = 5, enough for a
        // distance of 5 but not of 6.
        if (!(move->buttons() & Qt::LeftButton) || (move->position().toPoint() - pressedAt_).manhattanLength() < distance_)
            return false;
        // The row comes from where the button went down, as the pointer may already be over
        // another row.
        const int row = view_->indexAt(pressedAt_).row();
        const QString name = row < 0 ? QString() : nameOfRow_(row);
        if (name.isEmpty())
            return false;
        auto *mime = new QMimeData;
        mime->setData(QString::fromLatin1(kNameMime), name.toUtf8());
        mime->setText(name);
        auto *drag = new QDrag(view_);
        drag->setMimeData(mime);
        drag->exec(Qt::CopyAction);
        return true;
    }

private:
    QAbstractItemView *view_;
    int distance_;
    std::function<QString(int)> nameOfRow_;
    QPoint pressedAt_;
};

} // namespace

void MakeNameDragSource(QAbstractItemView *view, int distance, std::function<QString(int row)> nameOfRow)
{
    // The view is the filter's parent and deletes it.
    new TNameDragSource(view, distance, std::move(nameOfRow));
}

QString DroppedName(const QMimeData *mime)
{
    return mime && mime->hasFormat(QString::fromLatin1(kNameMime))
               ? QString::fromUtf8(mime->data(QString::fromLatin1(kNameMime)))
               : QString();
}

} // namespace vx::client
