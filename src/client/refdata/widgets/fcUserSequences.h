#pragma once
// "User Sequences": the counters mapping rules draw on, set to a new value or deleted while no
// rule names them. Thin over TUserSequences.
#include "client/common/widgets/fcbase.h"
#include "client/shell/widgets/ShellContext.h"

#include <memory>

class QPushButton;

namespace vx::client {

class TGridSearchBar;
class TMyDBGrid;
class TUserSequences;

class TfcUserSequences : public Tfc_base {
    Q_OBJECT
public:
    explicit TfcUserSequences(const TShellContext &context, QWidget *parent = nullptr);
    ~TfcUserSequences() override;

    TUserSequences &Sequences() { return *sequences_; }

    TMyDBGrid *dbgrdSource;
    TGridSearchBar *searchBar;
    QPushButton *btnEdit, *Button1;

    void btnEditClick();
    void Button1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showColumns();

    TShellContext context_;
    std::unique_ptr<TUserSequences> sequences_;
    bool shown_ = false;
};

} // namespace vx::client
