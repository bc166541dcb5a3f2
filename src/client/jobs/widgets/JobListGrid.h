#pragma once
// The read-only row grid of the job windows, in the main window's first colour scheme.
class QWidget;

namespace vx::client {

class TMyDBGrid;

TMyDBGrid *CreateJobListGrid(QWidget *parent, const char *objectName);

} // namespace vx::client
