#pragma once
// Names dragged from a grid onto a code editor: the rows of the source-column and reference
// grids carry their name; the editor inserts it where it is dropped.
#include <QString>
#include <Qt>

#include <functional>

class QAbstractItemView;
class QMimeData;

namespace vx::client {

// The drag format of a row's name (the name is the drag's plain text as well).
inline constexpr char kNameMime[] = "application/x-verantix-rule-name";

// A drag of the pressed row's name starts once the left button has moved `distance` pixels on
// the view; `nameOfRow` gives the name of a row (empty: no drag).
void MakeNameDragSource(QAbstractItemView *view, int distance, std::function<QString(int row)> nameOfRow);

// The name a drop carries; empty when the drop is not a row's name.
QString DroppedName(const QMimeData *mime);

} // namespace vx::client
