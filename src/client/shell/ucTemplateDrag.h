#pragma once
// A template row dragged out of the template list, as MIME data: the folder tree and the
// schedule grid accept it. The payload is the key and the status of the row.
#include <QByteArray>
#include <QMimeData>
#include <QString>
#include <optional>

namespace vx::client {

inline constexpr const char *kTemplateRowMimeType = "application/x-verantix-template-row";

struct TTemplateRowDrag {
    double iMainCode = 0;
    double iVerNum = 0;
    QString sStatus;
};

// The MIME data of a dragged row (the caller owns it, or hands it to QDrag).
QMimeData *EncodeTemplateRowDrag(const TTemplateRowDrag &row);
// The row a drop carries; none when the data is not a template row.
std::optional<TTemplateRowDrag> DecodeTemplateRowDrag(const QMimeData *data);

} // namespace vx::client
