#pragma once
// What the processing-sequence editor and the XML table dialog use of the template window that
// opens them. They are opened by class name with the template window as the hand-over value
// "Ofc_Config" (a QObject that implements this interface); tests hand over a window of their own.
#include "client/templates/ucConfigSession.h"
#include "client/templates/ucXmlTables.h"
#include "common/ucAppConstants.h"

#include <QString>

class QWidget;

namespace vx::client {

class TSequenceEditorCaller {
public:
    virtual ~TSequenceEditorCaller() = default;

    // The template's datasets on the edit buffer, the open mode and the data module.
    virtual TConfigSession &Session() = 0;
    // The XML list and its staging tables (bXML_Created, BindXmlTables).
    virtual TXmlTables &XmlTables() = 0;
    virtual TMyTemplateType TemplateType() const = 0;
    // The window itself: the sequence editor is centred over it.
    virtual QWidget *Window() = 0;
    // The window is creating a new sequence (New).
    virtual bool bNewSeq() const { return false; }
    // The window's own server-side scripts button is visible and enabled.
    virtual bool ServerSideScriptsOn() const { return false; }
    // The window's status text (" Read only " and the like).
    virtual QString StatusText() const { return {}; }
    // The window's main panel hidden while the sequence editor is open, shown again after.
    virtual void SetMainPanelVisible(bool visible) { (void)visible; }
    // The source-column grid restyled.
    virtual void RestyleSourceColumns() {}
    // The Data Mapping page's sequences group shown and the window focused (after an error).
    virtual void ShowSequencesGroup() {}
    // The source connected (Set_Src_DB): the connection, null once a failure was shown.
    virtual DbConnection *SourceConnection() { return nullptr; }
    // The source columns window on the current sequence (after the source SQL was validated).
    virtual void OpenSourceColumnsWindow() {}
};

// The caller behind a hand-over value; null when it is none.
inline TSequenceEditorCaller *SequenceEditorCallerOf(const QVariant &handOver)
{
    return dynamic_cast<TSequenceEditorCaller *>(handOver.value<QObject *>());
}

} // namespace vx::client
