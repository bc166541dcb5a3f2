#pragma once
// "Export List" of the maintenance lists: the save dialog, the replace question for an existing
// file, then the grid's visible columns and rows written as comma-delimited text.
#include <QString>

class QWidget;

namespace vx::client {

class Tdm_main;
class TMyDBGrid;

// `fileName` empty: the save dialog asks for it (filter as given, default extension "csv").
// False when nothing was written.
bool ExportListToCsv(QWidget *parent, TMyDBGrid *grid, Tdm_main &dm, const QString &filter,
                     QString fileName = QString());

} // namespace vx::client
