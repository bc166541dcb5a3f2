#include "AdminWindowParts.h"

#include "client/common/ucPrompter.h"
#include "client/common/widgets/ClientLook.h"
#include "client/common/widgets/GridServices.h"
#include "client/common/widgets/MyDBGrid.h"

#include <QHeaderView>

namespace vx::client {

void ShowAdminGrid(TMyDBGrid *grid, const std::vector<TGridColumnInfo> &columns)
{
    grid->SetFixedColor(ClientLook().FirstSchemGridTopColor());
    grid->SetTitleFontColor(ClientLook().FirstSchemGridFontColor());
    grid->SetDefaultRowHeight(20);
    ApplyGridStyle(grid);
    SetGridFonts(grid);
    // The title row is sized for the title font: a grid given its data set after it was first
    // laid out would otherwise keep a header too low for its titles.
    grid->SetTitleRowHeight(22);
    TQueryDataSet *ds = grid->DataSet();
    if (!ds)
        return;
    for (int i = 0; i < ds->FieldCount(); ++i)
        grid->setColumnHidden(i, true);
    QHeaderView *header = grid->horizontalHeader();
    int visual = 0;
    for (const TGridColumnInfo &c : columns) {
        const int column = ds->FieldIndex(c.FieldName);
        if (column < 0)
            continue;
        header->moveSection(header->visualIndex(column), visual++);
        grid->SetColumnTitle(column, c.Title);
        grid->setColumnHidden(column, !c.Visible);
        if (c.Visible)
            grid->setColumnWidth(column, c.Width);
    }
}

void RunShowingError(const std::function<void()> &command)
{
    try {
        command();
    } catch (const std::exception &e) {
        DisplayErrorBox(QString::fromUtf8(e.what()));
    }
}

} // namespace vx::client
