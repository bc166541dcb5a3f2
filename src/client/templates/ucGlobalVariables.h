#pragma once
// The template's global variables as the variables dialog edits them: IMP_MAIN.sCustFld2 holds
// entries of a name, "=" and a value joined with ",", and is split back at every "," and each
// entry at its first "=". A name or value holding "," (or a name holding "=") would come back
// as other variables, so such input is refused, as is a variable beyond the 21 a template keeps.
#include <QString>
#include <QStringList>

namespace vx::client {

enum class TVariableRefusal {
    None,
    BlankName,       // nothing to add
    Duplicate,       // "Duplicate Variable Name!"
    HoldsSeparator,  // a "," in the name or value, or a "=" in the name
    Full,            // the template already keeps the most variables it can
};

class TGlobalVariables {
public:
    static constexpr int kMaxVariables = 21;

    // The entries of a stored text (SplitText at ",").
    void Load(const QString &sCustFld2);
    // The stored text: the entries with a name, joined with ",".
    QString Text() const;

    int Count() const { return int(items_.size()); }
    const QStringList &Items() const { return items_; }
    QString Name(int row) const;
    QString Value(int row) const;
    // The row of a name, letter case ignored; -1 when there is none.
    int IndexOfName(const QString &name) const;

    // Appends name "=" value; the name is trimmed first.
    TVariableRefusal Add(const QString &name, const QString &value);
    // Replaces the value of a row.
    TVariableRefusal SetValue(int row, const QString &value);
    void Delete(int row);

    // The error text of a refusal (empty for None and BlankName, which are told by the focus).
    static QString RefusalText(TVariableRefusal refusal);

private:
    QStringList items_;
};

} // namespace vx::client
