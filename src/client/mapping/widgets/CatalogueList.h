#pragma once
// One list of the function catalogue as a drop-down: its title shown while nothing is chosen,
// a chosen entry handed on and the choice reset.
#include <functional>

class QComboBox;
class QString;
class QWidget;

namespace vx::client {

struct TCatalogueList;

// `minimumLength` keeps long entries (the address patterns) from widening the window.
QComboBox *CreateCatalogueList(QWidget *parent, const TCatalogueList &list, int minimumLength,
                               std::function<void(const QString &entry)> chosen);

} // namespace vx::client
