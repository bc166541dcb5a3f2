#pragma once
// The parameter list of a stored procedure run before or after a job: two texts joined with ","
// in parameter order (names in sBeforeParamName / sAfterParamName, types in sBeforeParamType /
// sAfterParamType), the n-th type belonging to the n-th name. A name holding "," would split
// into two parameters when the list is read again, so it is refused.
#include <QString>
#include <QStringList>

namespace vx::client {

// The types offered, in this order.
const QStringList &ProcParamTypes();

enum class TProcParamAdd {
    Added,
    Ignored,         // a blank name, or one the list holds already (same case): nothing happens
    HoldsSeparator,  // a "," in the name or type: refused with RefusalText
};

class TProcParamList {
public:
    // The lists of the two stored texts; missing types are empty, so each stays with its name.
    void Load(const QString &names, const QString &types);
    QString Names() const { return names_.join(QLatin1Char(',')); }
    QString Types() const { return types_.join(QLatin1Char(',')); }

    int Count() const { return int(names_.size()); }
    QString Name(int row) const { return names_.value(row); }
    QString Type(int row) const { return types_.value(row); }

    // Appends a parameter; an empty type keeps its place.
    TProcParamAdd Add(const QString &name, const QString &type);
    void Delete(int row);

    static QString RefusalText();

private:
    QStringList names_, types_;
};

} // namespace vx::client
