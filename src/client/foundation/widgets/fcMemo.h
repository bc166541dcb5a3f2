#pragma once
// The viewer of a long text or a blob value from a grid cell: texts in a read-only text area
// that wraps on request, blob values as a picture, with a switch that shows the same bytes as
// text. One instance serves the whole run; every showing starts afresh and every closing removes
// the blob files.
#include "client/foundation/ucBlobPicture.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

namespace vx::client {

class Tfc_Memo : public QDialog {
    Q_OBJECT
public:
    explicit Tfc_Memo(QWidget *parent = nullptr);

    // What the caller put in; set before showing.
    TDataViewType ViewType = vtMemo;
    // The file a caller writes a blob value to before showing it.
    QString BlobFileName() const { return blob_.BlobFileName(); }
    QString sImageFileName() const { return blob_.sImageFileName(); }

    QScrollArea *ScrollBox;
    QLabel *Image1;
    QPlainTextEdit *Memo1;
    QCheckBox *chbWraptext;
    // "Image" (0) and "Text" (1).
    QGroupBox *rb_imgText;
    QButtonGroup *rb_imgTextItems;
    QPushButton *btnClose;

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void applyWrap();
    void showPicture();
    void showText();
    void imageOrText(int item);

    TBlobPicture blob_;
};

// The run's instance (null until created).
extern Tfc_Memo *fc_Memo;
// Creates the run's instance at start-up (once; later calls return it).
Tfc_Memo &CreateMemoViewer(QWidget *parent = nullptr);

} // namespace vx::client
