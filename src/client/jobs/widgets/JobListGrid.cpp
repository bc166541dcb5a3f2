/*
 * Creates the grid that job windows use for their lists, with colours from ClientLook and
 * whole-row, single-row selection; the parent widget owns it.
 */
#include "JobListGrid.h"

#include "client/common/widgets/ClientLook.h"
#include "client/common/widgets/MyDBGrid.h"

namespace vx::client {

TMyDBGrid *CreateJobListGrid(QWidget *parent, const char *objectName)
{
    auto *grid = new TMyDBGrid(parent);
    grid->setObjectName(QString::fromLatin1(objectName));
    grid->SetTopColor(ClientLook().FirstSchemGridTopColor());
    grid->SetBottomColor(ClientLook().FirstSchemGridTopColor());
    grid->SetFixedColor(ClientLook().FirstSchemGridTopColor());
    grid->SetTitleFontColor(ClientLook().FirstSchemGridFontColor());
    // Without edit triggers no key or click opens a cell editor, which keeps the rows read-only
    // for the user.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    return grid;
}

} // namespace vx::client
