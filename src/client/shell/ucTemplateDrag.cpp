/*
 * Turns a template row into MIME bytes and back, so that a drag carries its key and status.
 */
#include "ucTemplateDrag.h"

#include <QDataStream>
#include <QIODevice>

namespace vx::client {

QMimeData *EncodeTemplateRowDrag(const TTemplateRowDrag &row)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The stream holds no field names, so the decoder has to read these three in the same order
    // and types.
    out << row.iMainCode << row.iVerNum << row.sStatus;
    auto *data = new QMimeData;
    data->setData(kTemplateRowMimeType, bytes);
    return data;
}

std::optional<TTemplateRowDrag> DecodeTemplateRowDrag(const QMimeData *data)
{
    if (!data || !data->hasFormat(kTemplateRowMimeType))
        return std::nullopt;
    const QByteArray bytes = data->data(kTemplateRowMimeType);
    QDataStream in(bytes);
    TTemplateRowDrag row;
    in >> row.iMainCode >> row.iVerNum >> row.sStatus;
    // A payload that ends early fails here.
    if (in.status() != QDataStream::Ok)
        return std::nullopt;
    return row;
}

} // namespace vx::client
